// A supplier's note is read by the document's own grammar: the number after its label, the series
// after its own, wherever each stands; the access key in any grouping, its issuer's CNPJ
// alphanumeric.
#include <gtest/gtest.h>

#include "core/identidade/chave_acesso.h"
#include "core/identidade/numero_nota.h"

namespace {

// Labelled notes are checked as a full cross product, so a new label, number form or joiner added
// to a list is tried against the rest in both orders. Notes with partial or absent labels are in
// the table after it.
TEST(NumeroNotaTest, TheLabelsNameNumberAndSeriesWhereverTheyStand) {
  // The last label has no trailing space, so the digits may touch it, as in "nº123".
  const QStringList rotulosNumero = {QStringLiteral("Nº "),      QStringLiteral("N° "),     QStringLiteral("Nº. "),
                                     QStringLiteral("No "),      QStringLiteral("N. "),     QStringLiteral("N.º "),
                                     QStringLiteral("Número: "), QStringLiteral("numero "), QStringLiteral("NF "),
                                     QStringLiteral("NF-e "),    QStringLiteral("nfe "),    QStringLiteral("nº")};
  // Each form must come out as "123": leading zeros drop, and a dot between digits groups them
  // without ending the number.
  const QStringList numeros = {QStringLiteral("123"), QStringLiteral("000.123"), QStringLiteral("000000123"),
                               QStringLiteral("000.000.123")};
  const QStringList rotulosSerie = {QStringLiteral("Série "), QStringLiteral("serie "), QStringLiteral("SÉRIE: "),
                                    QStringLiteral("Sér. "), QStringLiteral("Ser ")};
  const QStringList series = {QStringLiteral("2"), QStringLiteral("002")};
  // The dash matters most here: in "Série 2 - Nº 123" it only separates the two labelled parts,
  // and 123 must not be taken for a series.
  const QStringList juntas = {QStringLiteral(" "), QStringLiteral(", "), QStringLiteral(" - "), QStringLiteral("  ")};
  int lidos = 0;
  for (const QString& rn : rotulosNumero)
    for (const QString& n : numeros)
      for (const QString& rs : rotulosSerie)
        for (const QString& s : series)
          for (const QString& j : juntas)
            for (const bool serieAntes : {false, true}) {
              const QString texto = serieAntes ? rs + s + j + rn + n : rn + n + j + rs + s;
              const NumeroNota lido = NumeroNota::ler(texto);
              EXPECT_EQ(lido.numero, QStringLiteral("123")) << texto.toStdString();
              EXPECT_EQ(lido.serie, QStringLiteral("2")) << texto.toStdString();
              ++lidos;
            }
  // The lists give 12 × 4 × 5 × 2 × 4 × 2 = 3840 texts; the floor fails the test if an emptied
  // list leaves the loops with nothing to check.
  EXPECT_GT(lidos, 1000);

  // Zero is treated differently in the two fields: "Nº 000" gives no number, while "Nº 7101/0"
  // keeps "0" as its series. A labelled series is never reused as the number, so "Série 3" leaves
  // the number empty.
  const struct {
    const char* texto;
    const char* numero;
    const char* serie;
  } soltos[] = {
      // no labels: the first run of digits, the series after a dash or a slash
      {"123", "123", ""},
      {"000.009.001", "9001", ""},
      {"9001-1", "9001", "1"},
      {"9001 / 001", "9001", "1"},
      {"NF-e 7101-1", "7101", "1"},
      {"Nº 7101/0", "7101", "0"},
      {"Série 0 Nº 5", "5", "0"},
      {"Série 2 000.123", "123", "2"},
      {"Nota 123", "123", ""},
      // nothing to know it by
      {"S/N", "", ""},
      {"", "", ""},
      {"Nº 000", "", ""},
      {"Série 3", "", "3"},
  };
  for (const auto& c : soltos) {
    const NumeroNota lido = NumeroNota::ler(QString::fromUtf8(c.texto));
    // QString compares null and empty as equal, so either one satisfies a row that expects "".
    EXPECT_EQ(lido.numero, QString::fromUtf8(c.numero)) << c.texto;
    EXPECT_EQ(lido.serie, QString::fromUtf8(c.serie)) << c.texto;
  }
}

// every spelling a DANFE's print or a person gives of one key
QStringList caGrafias(const QString& chave) {
  QStringList quatros, pontos;
  // A 44-character key makes eleven groups of four here, and four groups of eleven in the next
  // loop.
  for (qsizetype i = 0; i < chave.size(); i += 4) quatros << chave.mid(i, 4);
  for (qsizetype i = 0; i < chave.size(); i += 11) pontos << chave.mid(i, 11);
  return {chave,
          chave.toLower(),
          quatros.join(QLatin1Char(' ')),
          quatros.join(QStringLiteral("  ")),
          quatros.join(QLatin1Char('.')),
          quatros.join(QLatin1Char('-')),
          pontos.join(QLatin1Char('.')),
          QStringLiteral("  ") + chave + QStringLiteral("\t"),
          quatros.join(QLatin1Char(' ')).toLower()};
}

TEST(ChaveAcessoTest, AKeyCountsInAnyGroupingItsIssuerAlphanumeric) {
  const QString numerica = QStringLiteral("35261212345678000195550010000090011123456780");
  // Characters 7 to 20 hold the issuer's CNPJ, AB1CD2EF000175: letters may fill its first twelve
  // places, but the last two stay digits.
  const QString alfanumerica = QStringLiteral("352612AB1CD2EF000175550020000001231123456785");
  for (const QString& chave : {numerica, alfanumerica})
    for (const QString& g : caGrafias(chave)) {
      const std::optional<ChaveAcesso> k = ChaveAcesso::ler(g);
      // ASSERT leaves the whole test on failure, so the dereference below it never meets an empty
      // optional.
      ASSERT_TRUE(k.has_value()) << g.toStdString();
      // The lower-case spellings must also return the upper-case key, without separators.
      EXPECT_EQ(k->texto(), chave) << g.toStdString();
    }
  // Index 2 is the spelling in fours split by single spaces, already read in the loop above, which
  // is why k is used without another check.
  const std::optional<ChaveAcesso> k = ChaveAcesso::ler(caGrafias(alfanumerica).at(2));
  EXPECT_EQ(k->cnpjEmitente(), QStringLiteral("AB1CD2EF000175"));
  // Unlike NumeroNota, the key's fields keep their fixed width and zeros: "002" and "000000123",
  // not "2" and "123".
  EXPECT_EQ(k->serie(), QStringLiteral("002"));
  EXPECT_EQ(k->numero(), QStringLiteral("000000123"));

  const QString errados[] = {
      numerica.left(43),                                               // short
      numerica + QLatin1Char('1'),                                     // long
      QStringLiteral("3526121234567800019555001000009001112345678A"),  // a letter in the check digit
      QStringLiteral("3A261212345678000195550010000090011123456780"),  // in the state
      QStringLiteral("352612123456780001AB550010000090011123456780"),  // in the CNPJ's check digits
      QStringLiteral("Chave 35261212345678000195550010000090011123456780"),
      QStringLiteral("3526/1212/3456/7800/0195/5500/1000/0090/0111/2345/6780"),
      QStringLiteral("9001"),
      QString(),
  };
  // Extra text is refused, not skipped: the "Chave " prefix spoils a full key, and a slash is no
  // separator although space, dot and dash are.
  for (const QString& e : errados) EXPECT_FALSE(ChaveAcesso::ler(e).has_value()) << e.toStdString();
}

}  // namespace
