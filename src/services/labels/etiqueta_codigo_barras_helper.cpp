/*
 * Checks barcode contents and turns them into rectangles with the zint library. The work is split
 * in two: validate cleans the code and reports problems in its result, while gerar encodes
 * whatever it is given and throws AppException on failure. gerar does not call validate, so
 * callers run that first and pass on the normalised code and chosen format. The rectangles start
 * at 0,0 and are scaled to the requested size, leaving placement to the caller.
 */
#include "services/labels/etiqueta_codigo_barras_helper.h"

#include <zint.h>

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <memory>

#include "core/app_exception.h"

namespace {

// Compares against ASCII 0 to 9 on purpose of range: digits of other scripts are dropped too, so
// subtracting '0' later always gives 0 to 9.
QString digitosDoCodigo(const QString& s) {
  QString d;
  for (QChar c : s)
    if (c >= u'0' && c <= u'9') d += c;
  return d;
}

// False for an empty string, which is why calcularDigitoVerificadorGS1 tests for emptiness
// separately.
bool temNaoDigitoNoCodigo(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c < u'0' || c > u'9'; });
}

BarcodeValidationResult resultadoValido(const QString& codigo, LabelBarcodeFormat fallback,
                               std::optional<QString> info = std::nullopt) {
  return {true, std::nullopt, std::move(info), codigo, fallback};
}
// A rejected code always names Code 128 as its fallback, since that format accepts letters and
// varying lengths.
BarcodeValidationResult resultadoInvalido(const QString& codigo, const QString& erro, std::optional<QString> info = std::nullopt) {
  return {false, erro, std::move(info), codigo, LabelBarcodeFormat::code128};
}

// tamanho is the full length including the check digit, 13 or 8. One digit short, the check digit
// is appended: 400638133393 becomes 4006381333931. At full length the last digit must match the
// computed one. The optional can be dereferenced because d holds only digits and is not empty in
// either branch.
BarcodeValidationResult validarCodigoGs1(const QString& t, int tamanho, const QString& nome) {
  const QString d = digitosDoCodigo(t);
  const qsizetype n = d.size();
  if (n == tamanho - 1) {
    const int c = *EtiquetaCodigoBarrasHelper::calcularDigitoVerificadorGS1(d);
    return resultadoValido(d + QString::number(c), tamanho == 13 ? LabelBarcodeFormat::ean13 : LabelBarcodeFormat::ean8,
                  QStringLiteral("Dígito verificador \"%1\" calculado automaticamente pelo padrão GS1.").arg(c));
  }
  if (n == tamanho) {
    const int c = *EtiquetaCodigoBarrasHelper::calcularDigitoVerificadorGS1(d.left(tamanho - 1));
    const int i = d.back().unicode() - '0';
    if (c == i) return resultadoValido(d, tamanho == 13 ? LabelBarcodeFormat::ean13 : LabelBarcodeFormat::ean8);
    return resultadoInvalido(d, QStringLiteral("Dígito verificador inválido para %1 (esperado: %2, informado: %3).")
                           .arg(nome)
                           .arg(c)
                           .arg(i));
  }
  if (tamanho == 13)
    return resultadoInvalido(d,
                    QStringLiteral("EAN-13 requer 12 ou 13 dígitos numéricos (código possui %1 dígitos).").arg(n),
                    QStringLiteral("Utilize Code 128 para códigos menores ou com outro formato."));
  return resultadoInvalido(d, QStringLiteral("EAN-8 requer 7 ou 8 dígitos numéricos (código possui %1 dígitos).").arg(n));
}

}  // namespace

// Both EAN sizes share one zint symbology, which tells them apart by the number of digits.
int EtiquetaCodigoBarrasHelper::getGenerator(LabelBarcodeFormat formato) {
  switch (formato) {
    case LabelBarcodeFormat::ean13:
    case LabelBarcodeFormat::ean8:
      return BARCODE_EANX;
    case LabelBarcodeFormat::code39:
      return BARCODE_CODE39;
    case LabelBarcodeFormat::upcA:
      return BARCODE_UPCA;
    case LabelBarcodeFormat::qrcode:
      return BARCODE_QRCODE;
    case LabelBarcodeFormat::code128:
      break;
  }
  return BARCODE_CODE128;
}

// Weights 3 and 1 alternate from the rightmost digit, and the result lifts the sum to the next
// multiple of ten. For 400638133393 the sum is 89, giving 1. For 1234567 it is 60, where the outer
// modulo turns 10 into 0.
std::optional<int> EtiquetaCodigoBarrasHelper::calcularDigitoVerificadorGS1(const QString& digitos) {
  if (digitos.isEmpty() || temNaoDigitoNoCodigo(digitos)) return std::nullopt;
  int soma = 0;
  int peso = 3;
  for (qsizetype i = digitos.size() - 1; i >= 0; --i, peso = 4 - peso) soma += (digitos[i].unicode() - '0') * peso;
  return (10 - soma % 10) % 10;
}

BarcodeValidationResult EtiquetaCodigoBarrasHelper::validate(LabelBarcodeFormat formato, const QString& codigo) {
  const QString t = codigo.trimmed();
  // An empty code still carries "000000", so a caller that draws the fallback has something to
  // encode.
  if (t.isEmpty()) return resultadoInvalido(QStringLiteral("000000"), QStringLiteral("O código de barras está vazio."));
  switch (formato) {
    case LabelBarcodeFormat::qrcode:
      return resultadoValido(t, LabelBarcodeFormat::qrcode);
    case LabelBarcodeFormat::code128:
      return resultadoValido(t, LabelBarcodeFormat::code128);
    case LabelBarcodeFormat::code39: {
      static const QRegularExpression kCode39(QStringLiteral("^[A-Z0-9\\-. $/+%]+$"));
      // Upper-casing comes before the match because the pattern has no lower-case letters;
      // "abc-12" is accepted as "ABC-12".
      const QString u = t.toUpper();
      if (kCode39.match(u).hasMatch()) return resultadoValido(u, LabelBarcodeFormat::code128);
      return resultadoInvalido(u, QStringLiteral("Código contém caracteres incompatíveis com Code 39."));
    }
    case LabelBarcodeFormat::upcA: {
      // Separators and letters are dropped here instead of rejected, so "0 36000-29145" counts as
      // 11 digits and gets check digit 2.
      const QString d = digitosDoCodigo(t);
      if (d.size() == 11) return resultadoValido(d + QString::number(*calcularDigitoVerificadorGS1(d)), LabelBarcodeFormat::upcA);
      if (d.size() != 12) return resultadoInvalido(d, QStringLiteral("UPC-A requer 11 ou 12 dígitos numéricos."));
      if (*calcularDigitoVerificadorGS1(d.left(11)) == d.back().unicode() - '0')
        return resultadoValido(d, LabelBarcodeFormat::code128);
      return resultadoInvalido(d, QStringLiteral("Dígito verificador inválido para UPC-A."));
    }
    case LabelBarcodeFormat::ean8:
      // Has to come before validarCodigoGs1, which keeps only the digits and would otherwise
      // accept a different code from the one typed.
      if (temNaoDigitoNoCodigo(t))
        return resultadoInvalido(t, QStringLiteral("O código \"%1\" contém letras. EAN-8 aceita apenas números.").arg(t));
      return validarCodigoGs1(t, 8, QStringLiteral("EAN-8"));
    case LabelBarcodeFormat::ean13:
      if (temNaoDigitoNoCodigo(t))
        return resultadoInvalido(t,
                        QStringLiteral("O código \"%1\" contém letras ou símbolos incompatíveis com EAN-13.").arg(t),
                        QStringLiteral("Recomendamos utilizar Code 128 para códigos com letras."));
      return validarCodigoGs1(t, 13, QStringLiteral("EAN-13"));
  }
  return resultadoValido(t, LabelBarcodeFormat::code128);
}

SimboloCodigoBarras EtiquetaCodigoBarrasHelper::gerar(LabelBarcodeFormat formato, const QString& codigo,
                                                      double largura, double altura, bool mostrarTexto,
                                                      double alturaTexto) {
  const QByteArray dados = codigo.toUtf8();
  if (dados.isEmpty()) throw AppException(QStringLiteral("Código de barras vazio."));
  // The deleter frees the zint symbol on every way out, including the throws below.
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
  if (!s) throw AppException(QStringLiteral("Gerador de códigos de barras indisponível."));
  s->symbology = getGenerator(formato);
  // Tells zint the bytes are UTF-8, matching the toUtf8 conversion above.
  s->input_mode = UNICODE_MODE;
  s->show_hrt = 0;
  s->whitespace_width = 0;
  s->border_width = 0;
  if (formato == LabelBarcodeFormat::qrcode) s->option_1 = 1;  // error correction L
  int r = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()),
                          static_cast<int>(dados.size()));
  // Results below ZINT_ERROR are at most warnings, so the symbol is still built. The vector output
  // exists only after this second call.
  if (r < ZINT_ERROR) r = ZBarcode_Buffer_Vector(s.get(), 0);
  if (r >= ZINT_ERROR || !s->vector || !s->vector->rectangles)
    throw AppException(QStringLiteral("Código não pode ser gerado: ") + QString::fromLatin1(s->errtxt));

  // Starting from the opposite extremes lets the first rectangle set all four bounds. They are
  // used to move the symbol to 0,0 and to scale it by its real extent.
  double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
  double minY = minX, maxY = maxX;
  for (const zint_vector_rect* b = s->vector->rectangles; b; b = b->next) {
    minX = std::min(minX, double(b->x));
    maxX = std::max(maxX, double(b->x + b->width));
    minY = std::min(minY, double(b->y));
    maxY = std::max(maxY, double(b->y + b->height));
  }
  SimboloCodigoBarras out;
  // Also guards the divisions below, which need a width and height above zero.
  if (maxX <= minX || maxY <= minY) throw AppException(QStringLiteral("Código de barras sem barras."));
  if (formato == LabelBarcodeFormat::qrcode) {
    const double lado = std::min(largura, altura);
    // One factor for both axes keeps the modules square: an extent of 42 units in a side of 84
    // gives 2 pixels per unit.
    const double k = lado / std::max(maxX - minX, maxY - minY);
    for (const zint_vector_rect* b = s->vector->rectangles; b; b = b->next)
      out.barras << QRectF((b->x - minX) * k, (b->y - minY) * k, b->width * k, b->height * k);
    return out;
  }
  // Text takes at most half the height. With a height of 20 and a requested 14, text and bars get
  // 10 each.
  const double texto = mostrarTexto ? std::min(alturaTexto, altura * 0.5) : 0;
  const double alturaBarras = std::max(altura - texto, 1.0);
  // Stretches the bars across the full width. Only the horizontal axis is scaled, so the ratios
  // between bars and gaps are kept.
  const double kx = largura / (maxX - minX);
  // 1-D symbols: every bar runs the full bar height (EAN guard extensions are dropped)
  for (const zint_vector_rect* b = s->vector->rectangles; b; b = b->next)
    out.barras << QRectF((b->x - minX) * kx, 0, b->width * kx, alturaBarras);
  if (mostrarTexto && texto > 0)
    out.textos << SimboloCodigoBarras::Texto{QString::fromUtf8(reinterpret_cast<const char*>(s->text)),
                                            QRectF(0, alturaBarras, largura, texto)};
  return out;
}
