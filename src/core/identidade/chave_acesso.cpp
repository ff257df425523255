#include "core/identidade/chave_acesso.h"

namespace {

bool caDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool caLetra(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

}  // namespace

std::optional<ChaveAcesso> ChaveAcesso::ler(const QString& texto) {
  QString t;
  t.reserve(44);
  for (const QChar c : texto) {
    if (c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char('-')) continue;
    const QChar u = c.toUpper();
    if (!caDigito(u) && !caLetra(u)) return std::nullopt;
    t += u;
  }
  if (t.size() != 44) return std::nullopt;
  for (qsizetype i = 0; i < 44; ++i) {
    // the CNPJ's root and branch (7th to 18th) may hold letters; everything else is digits
    const bool alfanumerico = i >= 6 && i < 18;
    if (!caDigito(t.at(i)) && !(alfanumerico && caLetra(t.at(i)))) return std::nullopt;
  }
  return ChaveAcesso(t);
}
