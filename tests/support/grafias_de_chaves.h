#pragma once
// Generated keys of the world and the ways people and peers spell them: GTINs of each length,
// CPFs, numeric and alphanumeric CNPJs, each with masks, blanks, leading zeros and case, and the
// texts that look like one but are no key (placeholders, zeros, a changed check digit). The check
// digits are computed here from the published rules, apart from the code under test.
#include <QString>
#include <QStringList>

#include <random>

namespace GrafiasDeChaves {

inline int digitoGs1(const QString& semDigito) {
  int soma = 0;
  for (qsizetype i = 0; i < semDigito.size(); ++i) {
    // weight 3 on the digit next to the check digit, then 1, 3, ...
    const qsizetype daDireita = semDigito.size() - i;
    soma += (semDigito.at(i).unicode() - '0') * (daDireita % 2 == 1 ? 3 : 1);
  }
  return (10 - soma % 10) % 10;
}

inline QString digitosCpf(const QString& base9) {
  auto dv = [](const QString& d, int pesoInicial) {
    int soma = 0;
    for (qsizetype i = 0; i < d.size(); ++i) soma += (d.at(i).unicode() - '0') * (pesoInicial - static_cast<int>(i));
    const int r = soma * 10 % 11;
    return r == 10 ? 0 : r;
  };
  const int d1 = dv(base9, 10);
  const int d2 = dv(base9 + QString::number(d1), 11);
  return QString::number(d1) + QString::number(d2);
}

inline QString digitosCnpj(const QString& base12) {
  static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int soma = 0;
  for (int i = 0; i < 12; ++i) soma += (base12.at(i).unicode() - 48) * w1[i];
  const int d1 = soma % 11 < 2 ? 0 : 11 - soma % 11;
  soma = 0;
  for (int i = 0; i < 12; ++i) soma += (base12.at(i).unicode() - 48) * w2[i];
  soma += d1 * w2[12];
  const int d2 = soma % 11 < 2 ? 0 : 11 - soma % 11;
  return QString::number(d1) + QString::number(d2);
}

inline QString digitos(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> d(0, 9);
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(static_cast<char16_t>('0' + d(rng)));
  return s;
}

// A valid GTIN of `tamanho` digits; its first digit is not zero, so its length is its own.
inline QString gtin(std::mt19937& rng, int tamanho) {
  QString base = QString::number(std::uniform_int_distribution<int>(1, 9)(rng)) + digitos(rng, tamanho - 2);
  return base + QString::number(digitoGs1(base));
}

// The ways a GTIN is written: as is, with the zeros that make it 13 or 14 digits, in groups
// with blanks or dashes, with blanks around.
inline QStringList grafiasDeGtin(const QString& g) {
  QStringList out{g, QStringLiteral("  ") + g + QStringLiteral(" ")};
  for (const int n : {12, 13, 14})
    if (n > g.size()) out << g.rightJustified(n, QLatin1Char('0'));
  QString grupos;
  for (qsizetype i = 0; i < g.size(); ++i) grupos += (i > 0 && i % 4 == 0 ? QStringLiteral(" ") : QString()) + g.at(i);
  out << grupos << g.left(1) + QLatin1Char('-') + g.mid(1, g.size() - 2) + QLatin1Char('-') + g.right(1);
  return out;
}

// Texts standing for no barcode.
inline QStringList semGtin() {
  QStringList out{QStringLiteral("SEM GTIN"),
                  QStringLiteral("sem gtin"),
                  QStringLiteral("Sem Gtin"),
                  QStringLiteral(" SEM  GTIN "),
                  QStringLiteral("SEM-GTIN"),
                  QStringLiteral("S/ GTIN"),
                  QString(),
                  QStringLiteral("   ")};
  for (const int n : {8, 12, 13, 14}) out << QString(n, QLatin1Char('0'));
  return out;
}

// A key's text with its last check character replaced by each other digit.
inline QStringList digitoTrocado(const QString& chave) {
  QStringList out;
  for (int d = 0; d <= 9; ++d) {
    const QChar c(static_cast<char16_t>('0' + d));
    if (c != chave.back()) out << chave.left(chave.size() - 1) + c;
  }
  return out;
}

inline QString cpf(std::mt19937& rng) {
  for (;;) {
    const QString base = digitos(rng, 9);
    if (base.count(base.at(0)) != base.size()) return base + digitosCpf(base);
  }
}

inline QString mascaraCpf(const QString& c) {
  return c.left(3) + '.' + c.mid(3, 3) + '.' + c.mid(6, 3) + '-' + c.right(2);
}
inline QString mascaraCnpj(const QString& c) {
  return c.left(2) + '.' + c.mid(2, 3) + '.' + c.mid(5, 3) + '/' + c.mid(8, 4) + '-' + c.right(2);
}

// A valid CNPJ; with `letras`, three of its first twelve characters are letters.
inline QString cnpj(std::mt19937& rng, bool letras) {
  QString base = digitos(rng, 12);
  if (letras)
    for (int i = 0; i < 3; ++i)
      base[std::uniform_int_distribution<int>(0, 11)(rng)] =
          QChar(static_cast<char16_t>('A' + std::uniform_int_distribution<int>(0, 25)(rng)));
  return base + digitosCnpj(base);
}

// The ways a document is written: bare, masked, with blanks, lower case, a mark left out.
inline QStringList grafiasDeDocumento(const QString& d) {
  const QString mascara = d.size() == 11 ? mascaraCpf(d) : mascaraCnpj(d);
  QStringList out{d,
                  mascara,
                  QStringLiteral(" ") + mascara + QStringLiteral("  "),
                  mascara.toLower(),
                  d.toLower(),
                  mascara.left(mascara.size() - 3) + mascara.right(2)};
  out.removeDuplicates();
  return out;
}

// Documents that look like `d` but fail their check digits, or repeat one digit.
inline QStringList documentosInvalidos(const QString& d) {
  QStringList out = digitoTrocado(d);
  const qsizetype p = d.size() - 2;
  for (int x = 0; x <= 9; ++x) {
    const QChar c(static_cast<char16_t>('0' + x));
    if (c != d.at(p)) out << d.left(p) + c + d.right(1);
  }
  out << QString(d.size(), QLatin1Char('1')) << QString(d.size(), QLatin1Char('0'));
  return out;
}

// An alphanumeric CNPJ whose digits, the letters dropped, spell a valid CPF (given in `cpfOut`).
inline QString cnpjQueSoletraCpf(std::mt19937& rng, QString* cpfOut) {
  for (;;) {
    const QString nove = digitos(rng, 9);
    QString base;
    int k = 0;
    for (int i = 0; i < 12; ++i) {
      // letters at three fixed places, the CPF's first nine digits in the others
      if (i == 2 || i == 5 || i == 9)
        base += QChar(static_cast<char16_t>('A' + std::uniform_int_distribution<int>(0, 25)(rng)));
      else
        base += nove.at(k++);
    }
    const QString dv = digitosCnpj(base);
    if (dv == digitosCpf(nove)) {
      *cpfOut = nove + dv;
      return base + dv;
    }
  }
}

// The i-th of a run of valid keys, for registers built in bulk: a numeric CNPJ, a GTIN-13
inline QString cnpjNumerado(int i) {
  const QString base = QStringLiteral("%1").arg(100000000000LL + i, 12, 10, QLatin1Char('0'));
  return base + digitosCnpj(base);
}
inline QString gtin13Numerado(int i) {
  const QString d = QStringLiteral("789%1").arg(i, 9, 10, QLatin1Char('0'));
  return d + QString::number(digitoGs1(d));
}

}  // namespace GrafiasDeChaves
