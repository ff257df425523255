/*
 * Turns a product, its price and the company data into a flat map of display-ready values, then
 * answers per label element what text to print, whether to show it and which barcode to draw. The
 * map is built first, and the text and visibility functions read it by string key, so keys must
 * match between the map, the field list and the elements. Values that do not apply are stored as
 * empty strings, which the hideIfEmpty rule relies on. Nothing here keeps state between calls
 * apart from the constant field list.
 */
#include "services/labels/etiqueta_campo_registro.h"

#include <QFileInfo>

#include <cmath>

#include "core/storage/app_storage_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "models/produto_model.h"
#include "services/labels/etiqueta_codigo_barras_helper.h"
#include "services/pricing/price_resolver.h"

namespace {

QString textoMoedaCampo(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

// Values within 1e-9 of an integer print without decimals, which hides floating-point residue:
// with two decimals, 10.0 gives "10" and 2.5 gives "2.50".
QString numeroCampo(double v, int decimais) {
  if (std::abs(v - std::round(v)) < 1e-9) return QString::number(static_cast<qint64>(std::llround(v)));
  return QString::number(v, 'f', decimais);
}

// "10.0", "2.5": at least one decimal place
QString decimalCampo(double v) {
  // Fifteen significant digits keep binary noise out of the text, so 0.1 stays "0.1". A result in
  // exponent form is left alone, because appending ".0" after the exponent would make it
  // malformed.
  QString s = QString::number(v, 'g', 15);
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

// Keeps ASCII digits only; digits of other scripts are dropped, so the check-digit arithmetic can
// subtract '0' from each character.
QString digitosCampo(const QString& s) {
  QString d;
  for (QChar c : s)
    if (c >= u'0' && c <= u'9') d += c;
  return d;
}

// Separators are removed before the length test, so "789-1234567895" counts as 13 digits. The
// check digit must be present: a 12-digit code fails for length 13.
bool gs1ValidoCampo(const QString& codigo, int tamanho) {
  const QString d = digitosCampo(codigo);
  if (d.size() != tamanho) return false;
  int soma = 0;
  // Weights alternate 3, 1, 3 from the digit just left of the check digit, since 4 - peso swaps
  // the two. For 7891234567895 the sum is 135.
  for (int i = tamanho - 2, peso = 3; i >= 0; --i, peso = 4 - peso) soma += (d[i].unicode() - '0') * peso;
  // A sum of 135 leaves 5 and needs check digit 10 - 5 = 5, which matches. The outer % 10 turns 10
  // into 0 when the sum is already a multiple of ten.
  return (10 - soma % 10) % 10 == d.back().unicode() - '0';
}

// An absent key and a null value both read as empty text, so callers need no separate test for an
// unknown field.
QString textoDoCampo(const QVariantMap& dados, const QString& chave) {
  const QVariant v = dados.value(chave);
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

}  // namespace

QVariantMap EtiquetaCampoRegistro::resolveProductData(const ProdutoModel& p, const std::optional<QString>& companyName,
                                                      const std::optional<QString>& companyCnpj,
                                                      const std::optional<PriceResolutionResult>& priceResult) {
  const QDateTime agora = QDateTime::currentDateTime();
  // A price passed in is used as it stands, without resolving again. Sale price, regular price and
  // promotion texts all come from this one result, so they agree with each other on the label.
  const PriceResolutionResult preco = priceResult ? *priceResult : PriceResolver::resolve(p, {}, 1, agora);
  const QString unidade = p.unidade.trimmed().isEmpty() ? QStringLiteral("UN") : p.unidade;

  QString imagem;
  if (p.fotoPath && !p.fotoPath->isEmpty()) {
    const QString caminho = AppStorageService::instance().resolvePathSync(*p.fotoPath);
    // The path is kept only if the file exists now; otherwise product.image stays empty and
    // hideIfEmpty drops the image element.
    if (!caminho.isEmpty() && QFileInfo::exists(caminho)) imagem = caminho;
  }

  const qint64 atacadoPreco = p.precoAtacadoCentavos.value_or(0);
  const double atacadoMin = p.quantidadeAtacado.value_or(0);
  // Wholesale needs both a positive price and a positive minimum quantity; with either one
  // missing, the flag is false and all wholesale texts are empty.
  const bool temAtacado = atacadoPreco > 0 && atacadoMin > 0;
  const QString estoque = numeroCampo(p.estoque, 2);
  const QString venda = textoMoedaCampo(preco.precoFinalCentavos);
  const bool promo = preco.isPromocao;

  QString cnpj;
  if (companyCnpj && !companyCnpj->trimmed().isEmpty())
    cnpj = DocumentFormatter::formatCpfCnpj(DocumentNormalizer::normalizeCpfCnpj(*companyCnpj));

  QVariantMap m;
  m.insert(QStringLiteral("product.id"), p.id);
  m.insert(QStringLiteral("product.name"), p.descricao);
  m.insert(QStringLiteral("product.internal_code"), p.codigoInterno);
  m.insert(QStringLiteral("product.code"), p.codigoInterno);
  m.insert(QStringLiteral("product.barcode"), p.codigoBarras ? *p.codigoBarras : p.codigoInterno);
  // An empty barcode string falls back to the internal code here, whereas product.barcode falls
  // back only when the barcode is absent. resolveBarcodeSafe deals with an empty value at drawing
  // time.
  m.insert(QStringLiteral("product.qrcode"),
           p.codigoBarras && !p.codigoBarras->isEmpty() ? *p.codigoBarras : p.codigoInterno);
  m.insert(QStringLiteral("product.unit"), unidade);
  m.insert(QStringLiteral("product.stock"), estoque);
  m.insert(QStringLiteral("product.stock_with_unit"), estoque + QLatin1Char(' ') + unidade);
  m.insert(QStringLiteral("product.quantity_label"), QStringLiteral("QTD: 1 ") + unidade);
  m.insert(QStringLiteral("product.category"), QString());
  m.insert(QStringLiteral("product.brand"), QString());
  m.insert(QStringLiteral("product.image"), imagem);
  m.insert(QStringLiteral("product.sale_price"), venda);
  m.insert(QStringLiteral("product.regular_price"), textoMoedaCampo(preco.precoBaseCentavos));
  m.insert(QStringLiteral("product.price_per_unit"), venda + QStringLiteral(" / ") + unidade);
  // Stored as a real bool, not text: shouldDisplayElement checks the variant's type and would
  // treat the string "true" as false.
  m.insert(QStringLiteral("product.is_promotional"), promo);
  m.insert(QStringLiteral("product.promotional_price"), promo ? venda : QString());
  // The percentage is rounded to a whole number, so a saving of 19.6 on a promotion shows as
  // "-20%".
  m.insert(QStringLiteral("product.discount_percent"),
           promo && preco.percentualEconomia > 0
               ? QStringLiteral("-%1%").arg(std::llround(preco.percentualEconomia))
               : QString());
  m.insert(QStringLiteral("product.discount_value"),
           promo && preco.economiaCentavos >= 1 ? QStringLiteral("Economize ") + textoMoedaCampo(preco.economiaCentavos)
                                                : QString());
  m.insert(QStringLiteral("product.promotion_name"), preco.promocaoNome.value_or(QString()));
  m.insert(QStringLiteral("product.promotion_valid_until"),
           preco.promocaoFim ? QStringLiteral("Válido até ") + DateFormatter::formatDate(*preco.promocaoFim)
                             : QString());
  m.insert(QStringLiteral("product.has_wholesale"), temAtacado);
  m.insert(QStringLiteral("product.wholesale_condition"),
           temAtacado ? QStringLiteral("A partir de %1 un: %2 cada")
                            .arg(numeroCampo(atacadoMin, 1), textoMoedaCampo(atacadoPreco))
                      : QString());
  m.insert(QStringLiteral("product.wholesale_price"), temAtacado ? textoMoedaCampo(atacadoPreco) : QString());
  // Unlike the condition text, this value keeps a decimal place: a minimum of 5 reads "5" there
  // and "5.0" here.
  m.insert(QStringLiteral("product.wholesale_min_qty"), temAtacado ? decimalCampo(atacadoMin) : QString());
  m.insert(QStringLiteral("product.lot_number"), p.lote.value_or(QString()));
  m.insert(QStringLiteral("product.expiry_date"),
           p.dataValidade ? DateFormatter::formatDate(*p.dataValidade) : QString());
  m.insert(QStringLiteral("company.trade_name"), companyName.value_or(QString()));
  m.insert(QStringLiteral("company.cnpj"), cnpj);
  return m;
}

// Text elements, and elements with no field key, print their static text and never look at the
// map. Format names match in any letter case, and an unknown format leaves the value unchanged.
QString EtiquetaCampoRegistro::resolveElementText(const EtiquetaElementoModel& e, const QVariantMap& dados) {
  if (e.elementType == LabelElementType::text || !e.fieldKey || e.fieldKey->isEmpty())
    return e.staticText.value_or(QString());
  const QString valor = textoDoCampo(dados, *e.fieldKey);
  if (valor.isEmpty()) return {};
  const QString formato = e.format.value_or(QString()).toUpper();
  if (formato == u"UPPERCASE") return valor.toUpper();
  // Cutting to 22 characters plus three dots gives exactly 25, so a 26-character value becomes 25
  // long and a 25-character one is untouched.
  if (formato == u"TRUNCATE" && valor.size() > 25) return valor.left(22) + QStringLiteral("...");
  return valor;
}

bool EtiquetaCampoRegistro::shouldDisplayElement(const EtiquetaElementoModel& e, const QVariantMap& dados) {
  switch (e.visibilityRule) {
    case LabelVisibilityRule::always:
      return true;
    case LabelVisibilityRule::onlyIfPromo: {
      const QVariant v = dados.value(QStringLiteral("product.is_promotional"));
      return v.typeId() == QMetaType::Bool && v.toBool();
    }
    case LabelVisibilityRule::onlyIfWholesale: {
      const QVariant v = dados.value(QStringLiteral("product.has_wholesale"));
      return v.typeId() == QMetaType::Bool && v.toBool();
    }
    // Either a lot number or an expiry date is enough to show the element.
    case LabelVisibilityRule::onlyIfLot:
      return !textoDoCampo(dados, QStringLiteral("product.lot_number")).isEmpty() ||
             !textoDoCampo(dados, QStringLiteral("product.expiry_date")).isEmpty();
    // Only field and image elements can be hidden by this rule; text, barcode and QR elements stay
    // visible. Images test product.image whatever their own key says, and whitespace alone counts
    // as empty.
    case LabelVisibilityRule::hideIfEmpty: {
      QString chave;
      if (e.elementType == LabelElementType::field)
        chave = e.fieldKey.value_or(QString());
      else if (e.elementType == LabelElementType::image)
        chave = QStringLiteral("product.image");
      else
        return true;
      return !textoDoCampo(dados, chave).trimmed().isEmpty();
    }
  }
  return true;
}

// Picks a code and format that always has something to draw. A value rejected for its EAN format
// is dropped, not redrawn as CODE128: the fallback code takes its place, for example "001042" in
// CODE128. Formats without a case of their own take the same route.
std::pair<QString, LabelBarcodeFormat> EtiquetaCampoRegistro::resolveBarcodeSafe(const QString& fallbackCode,
                                                                                 const std::optional<QString>& valor,
                                                                                 LabelBarcodeFormat formato) {
  const QString v = valor.value_or(QString()).trimmed();
  if (!v.isEmpty()) {
    switch (formato) {
      // a code typed without its check digit is completed when drawn, so it is kept too
      case LabelBarcodeFormat::ean13:
      case LabelBarcodeFormat::ean8:
        if (EtiquetaCodigoBarrasHelper::validate(formato, v).isValid) return {v, formato};
        break;
      case LabelBarcodeFormat::code128:
      case LabelBarcodeFormat::qrcode:
        return {v, formato};
      default:
        break;
    }
  }
  const QString f = fallbackCode.trimmed();
  if (!f.isEmpty()) return {f, LabelBarcodeFormat::code128};
  // With neither a usable value nor a fallback, zeros keep the returned code from being empty.
  return {QStringLiteral("000000"), LabelBarcodeFormat::code128};
}

// Stricter than resolveBarcodeSafe, which also keeps codes typed without their check digit.
bool EtiquetaCampoRegistro::isValidEan13(const QString& codigo) { return gs1ValidoCampo(codigo, 13); }
bool EtiquetaCampoRegistro::isValidEan8(const QString& codigo) { return gs1ValidoCampo(codigo, 8); }

// Apart from static.text, each key listed here is one that resolveProductData fills; a key added
// only here would print as empty text. The map also carries keys that are not listed, such as the
// promotion and wholesale flags.
const QList<LabelFieldDefinition>& EtiquetaCampoRegistro::fields() {
  using T = LabelElementType;
  // Built once on first use and shared afterwards, so the returned reference stays valid between
  // calls.
  static const QList<LabelFieldDefinition> lista = {
      {"product.name", "Nome do Produto", "Produto", T::field, "Arroz Tipo 1 5kg"},
      {"product.internal_code", "Código Interno", "Produto", T::field, "001042"},
      {"product.barcode", "Código de Barras (EAN / CODE128)", "Produto", T::barcode, "7891234567895"},
      {"product.qrcode", "QR Code", "Produto", T::qrcode, "https://loja.exemplo.com.br/p/001042"},
      {"product.unit", "Unidade de Medida", "Produto", T::field, "UN"},
      {"product.category", "Categoria", "Produto", T::field, "Alimentos"},
      {"product.brand", "Marca / Fornecedor", "Produto", T::field, "Tio João"},
      {"product.image", "Foto do Produto", "Produto", T::image, "local_storage/products/arroz.jpg"},
      {"product.sale_price", "Preço de Venda Vigente", "Preço", T::field, "R$ 24,90"},
      {"product.regular_price", "Preço Normal / Anterior", "Preço", T::field, "R$ 29,90"},
      {"product.price_per_unit", "Preço com Unidade (Ex: R$ 24,90 / UN)", "Preço", T::field, "R$ 24,90 / UN"},
      {"product.wholesale_condition", "Condição Atacado (A partir de X un: R$ Y)", "Preço", T::field,
       "A partir de 5 un: R$ 21,90 cada"},
      {"product.promotional_price", "Preço Promocional", "Promoção", T::field, "R$ 19,90"},
      {"product.discount_percent", "Desconto Percentual (-XX%)", "Promoção", T::field, "-20%"},
      {"product.discount_value", "Economia / Desconto em R$", "Promoção", T::field, "Economize R$ 5,00"},
      {"product.promotion_name", "Nome da Promoção", "Promoção", T::field, "Festival de Ofertas"},
      {"product.promotion_valid_until", "Validade da Promoção", "Promoção", T::field, "Válido até 30/09/2026"},
      {"product.lot_number", "Número do Lote", "Estoque / Lote", T::field, "L-20260901"},
      {"product.expiry_date", "Data de Validade", "Estoque / Lote", T::field, "15/12/2026"},
      {"product.stock", "Quantidade em Estoque", "Estoque / Lote", T::field, "25"},
      {"product.stock_with_unit", "Estoque com Unidade", "Estoque / Lote", T::field, "25 UN"},
      {"product.quantity_label", "Quantidade / Embalagem (Ex: QTD: 1 UN)", "Estoque / Lote", T::field, "QTD: 1 UN"},
      {"company.trade_name", "Nome Fantasia da Empresa", "Empresa", T::field, "Supermercado Central"},
      {"company.cnpj", "CNPJ da Empresa", "Empresa", T::field, "12.345.678/0001-90"},
      {"static.text", "Texto Fixo / Mensagem", "Personalizado", T::text, "OFERTA ESPECIAL"},
  };
  return lista;
}
