// A number a person types is read by one reader, so "1.500" is the same figure on every screen.
// The walk of the source tree holds that no part of the module turns a decimal comma into a
// point by hand (the way "1.5" became 15 on one screen and "1.500" became 1,5 on another):
// only the readers do it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "support/fontes_do_programa.h"

namespace {

TEST(LeitorDeNumeros, NoPartOfTheModuleConvertsADecimalCommaByHand) {
  // .replace(',', '.') in any spelling: a char, QLatin1Char, QChar, u',', or a one-comma string
  static const QRegularExpression aMao(
      QStringLiteral(R"(\.replace\(\s*(?:QLatin1Char\s*\(\s*|QChar\s*\(\s*)?u?','\s*\)?\s*,)"
                     R"(|\.replace\(\s*(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*)?u?",")"));
  static const QRegularExpression peloLeitor(QStringLiteral(R"(\bMaskUtils::parse(?:BrDecimal|BrInteiro)\s*\()"));
  // the readers themselves: typed numbers and machine numbers (mask_utils), money (currency_formatter)
  static const QSet<QString> leitores{QStringLiteral("src/core/utils/mask_utils.cpp"),
                                      QStringLiteral("src/core/utils/currency_formatter.cpp")};
  QStringList aMaoEm;
  int chamadasAoLeitor = 0;
  percorrerFontesDoPrograma([&](const QString& relativo, const QString& texto, bool lido) {
    EXPECT_TRUE(lido) << relativo.toStdString();
    if (leitores.contains(relativo)) return;
    for (auto m = aMao.globalMatch(texto); m.hasNext();) {
      const QRegularExpressionMatch d = m.next();
      aMaoEm << relativo + QLatin1Char(':') + QString::number(linhaDe(texto, d.capturedStart()));
    }
    for (auto m = peloLeitor.globalMatch(texto); m.hasNext(); m.next()) ++chamadasAoLeitor;
  });
  EXPECT_TRUE(aMaoEm.isEmpty()) << "convertem a vírgula decimal à mão, fora do leitor de números:\n"
                                << aMaoEm.join(QLatin1Char('\n')).toStdString();
  // the walk reads the screens and forms: a tree where it finds few calls of the reader proves nothing
  EXPECT_GE(chamadasAoLeitor, 50);
}

}  // namespace
