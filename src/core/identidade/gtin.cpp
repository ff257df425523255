/*
 * Reads barcodes into GTINs and lists the spellings a look-up must try. ler filters the text, then
 * tests length, zeros and check digit; grafias, grafiasDaBusca and listaDaBusca build on its
 * result, each on the one before.
 */
#include "core/identidade/gtin.h"

namespace {

bool separador(QChar c) { return c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char('-'); }

}  // namespace

int Gtin::digitoVerificador(const QString& digitos) {
  if (digitos.isEmpty()) return -1;
  int soma = 0;
  bool tres = true;
  // Weights 3 and 1 alternate from the right, so zeros padded on the left never change the check
  // digit.
  for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
    const char16_t u = digitos.at(i).unicode();
    if (u < '0' || u > '9') return -1;
    soma += (u - '0') * (tres ? 3 : 1);
    tres = !tres;
  }
  // 1234567 sums to 60; the outer % 10 turns 10 into 0, giving 12345670.
  return (10 - soma % 10) % 10;
}

const QList<int>& Gtin::comprimentos() {
  static const QList<int> k{8, 12, 13, 14};
  return k;
}

std::optional<Gtin> Gtin::ler(const QString& texto) {
  QString d;
  for (const QChar c : texto) {
    if (separador(c)) continue;
    if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
    d += c;
  }
  const qsizetype n = d.size();
  if (!comprimentos().contains(static_cast<int>(n))) return std::nullopt;
  // All zeros would pass the check digit, since their sum is 0.
  if (d.count(QLatin1Char('0')) == n) return std::nullopt;
  if (digitoVerificador(d.left(n - 1)) != d.back().unicode() - '0') return std::nullopt;
  return Gtin(d);
}

bool Gtin::semCodigo(const QString& texto) {
  QString t;
  for (const QChar c : texto)
    if (c.isLetterOrNumber()) t += c.toUpper();
  if (t.isEmpty()) return true;
  if (t.count(QLatin1Char('0')) == t.size()) return true;
  return t == QLatin1String("SEMGTIN") || t == QLatin1String("SGTIN");
}

QStringList Gtin::grafias() const {
  QStringList out{normal_};
  for (const int tamanho : {13, 12, 8}) {
    const qsizetype zeros = 14 - tamanho;
    // 12345670 is held as 00000012345670; its six leading zeros allow the 13, 12 and 8 digit forms
    // too.
    if (normal_.left(zeros).count(QLatin1Char('0')) == zeros) out << normal_.mid(zeros);
  }
  return out;
}

QStringList Gtin::grafiasDaBusca(const QString& texto) {
  const QString t = texto.trimmed();
  if (semCodigo(t)) return {};
  QStringList out;
  if (const std::optional<Gtin> g = ler(t)) out = g->grafias();
  // Keeps a spelling such as "1234-5670", which grafias never produces.
  if (!out.contains(t)) out << t;
  return out;
}

Gtin::ListaDaBusca Gtin::listaDaBusca(const QString& texto) {
  const QStringList grafias = grafiasDaBusca(texto);
  ListaDaBusca l;
  l.marcas = QStringList(grafias.size(), QStringLiteral("?")).join(QStringLiteral(", "));
  for (const QString& g : grafias) l.valores << g;
  return l;
}

QString Gtin::chave(const QString& texto) {
  const std::optional<Gtin> g = ler(texto);
  return g ? g->normal() : QString();
}
