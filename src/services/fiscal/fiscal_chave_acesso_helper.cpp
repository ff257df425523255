/*
 * Builds the access key as one string of fixed-width parts and closes it with a modulo-11 check
 * digit. gerarChaveAcesso pads or trims its inputs, joins them in a fixed order and hands the 43
 * characters to calcularDigitoVerificador. validarChaveAcesso goes the other way: it strips
 * separators, checks the shape and recomputes the digit with that same method, so both sides share
 * one rule. No state is kept between calls.
 */
#include "services/fiscal/fiscal_chave_acesso_helper.h"

#include <QRandomGenerator>

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"

namespace {
bool chaveDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool chaveLetraMaiuscula(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

// Drops whatever is not 0 to 9, so "00-1" becomes "001" and a text without digits becomes empty.
QString chaveSoDigitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (chaveDigito(c)) r.append(c);
  return r;
}
}  // namespace

QString FiscalChaveAcessoHelper::gerarChaveAcesso(const QString& cnpj, const QString& codigoUf,
                                                  const QDateTime& dataEmissao, const QString& modelo, qint64 numero,
                                                  const QString& serie, const QString& tipoEmissao) {
  // Padded to two digits and then cut to two: "5" gives "05".
  const QString cUf = chaveSoDigitos(codigoUf).rightJustified(2, QLatin1Char('0')).left(2);
  const QDate data = dataEmissao.date();
  // Two-digit year, then month: March 2025 gives "2503".
  const QString aamm = QString::number(data.year() % 100).rightJustified(2, QLatin1Char('0')) +
                       QString::number(data.month()).rightJustified(2, QLatin1Char('0'));
  // An alphanumeric CNPJ keeps its letters (upper case); everything else keeps digits only.
  const QString cnpjChave = DocumentNormalizer::documentCharacters(cnpj).rightJustified(14, QLatin1Char('0'));
  // Padding mends a short CNPJ, so this refuses one that is longer than 14 characters.
  if (cnpjChave.size() != 14) throw AppException(QStringLiteral("CNPJ deve conter 14 dígitos. Recebido: ") + cnpj);
  const QString mod = chaveSoDigitos(modelo).rightJustified(2, QLatin1Char('0'));
  QString serieDigitos = chaveSoDigitos(serie);
  // A series without digits falls back to 1 and becomes "001" below.
  if (serieDigitos.isEmpty()) serieDigitos = QStringLiteral("1");
  const QString ser = serieDigitos.rightJustified(3, QLatin1Char('0')).left(3);
  // Padding never shortens: a number above 999999999 makes the body longer than 43 characters, and
  // the check digit call below throws.
  const QString nnf = QString::number(numero).rightJustified(9, QLatin1Char('0'));
  const QString tpEmis = tipoEmissao.isEmpty() ? QStringLiteral("1") : tipoEmissao.left(1);
  // bounded() yields 0 to 89999998, so the sum runs from 10000000 to 99999998 and has eight digits
  // without padding.
  const quint32 aleatorio = QRandomGenerator::global()->bounded(89999999u) + 10000000u;
  const QString corpo = cUf + aamm + cnpjChave + mod + ser + nnf + tpEmis + QString::number(aleatorio);
  return corpo + QString::number(calcularDigitoVerificador(corpo));
}

int FiscalChaveAcessoHelper::calcularDigitoVerificador(const QString& chave43) {
  if (chave43.size() != 43)
    throw AppException(QStringLiteral("A chave para cálculo do DV deve conter exatamente 43 dígitos. Recebido: ") +
                       QString::number(chave43.size()));
  int soma = 0;
  int peso = 2;
  // Weights go from the last character leftwards, 2 to 9 and then 2 again.
  for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
    const QChar c = chave43.at(i);
    if (!chaveDigito(c) && !chaveLetraMaiuscula(c))
      throw AppException(QStringLiteral("A chave para cálculo do DV contém um caractere inválido: ") + c);
    // A digit adds its own value and a letter its code minus 48: "5" at weight 2 adds 10, "A" (65
    // - 48 = 17) adds 34.
    soma += (c.unicode() - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int r = soma % 11;
  // A remainder of 0 or 1 gives 0, since 11 - r would have two digits. A sum of 35 leaves 2 and
  // gives 9.
  return r < 2 ? 0 : 11 - r;
}

bool FiscalChaveAcessoHelper::validarChaveAcesso(const QString& chave) {
  QString limpa;
  // Lower-case letters are dropped like separators, so a key typed with them comes out short and
  // is refused.
  for (QChar c : chave)
    if (chaveDigito(c) || chaveLetraMaiuscula(c)) limpa.append(c);
  if (limpa.size() != 44) return false;
  // Letters only in the CNPJ's first twelve positions.
  for (int i = 0; i < 44; ++i)
    if (!chaveDigito(limpa.at(i)) && (i < 6 || i >= 18)) return false;
  // The length and character tests above come first, so the calculation does not throw here and
  // position 43 is known to be a digit.
  return limpa.at(43).unicode() - '0' == calcularDigitoVerificador(limpa.left(43));
}
