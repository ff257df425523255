// A supplier's delivery is known by what names it in the world: the same note however its number
// was typed at a screen, another note when its series, number or issuer differ.
#include <gtest/gtest.h>

#include "nfe_entrada_xml.h"
#include "repositories/nota_entrada_unica.h"

namespace {

using NotaEntradaUnica::Encontro;

const QString kEmitenteNeu = QStringLiteral("12345678000195");

const char* neuNomeDoEncontro(Encontro e) {
  return e == Encontro::mesma ? "mesma" : e == Encontro::talvez ? "talvez" : "outra";
}

TEST(NotaEntradaUnicaTest, ANumberAsTypedMeetsTheNoteItNames) {
  // note 9001 of series 1, as its XML names it
  const NotaEntradaUnica::Identidade nota = NotaEntradaUnica::identidade(
      kEmitenteNeu, QStringLiteral("9001"), {}, NfeEntradaXml::chavePara(kEmitenteNeu, QStringLiteral("9001")));
  ASSERT_TRUE(nota.valida());
  EXPECT_EQ(nota.numero, QStringLiteral("9001"));
  EXPECT_EQ(nota.serie, QStringLiteral("1"));
  EXPECT_EQ(nota.modelo, QStringLiteral("55"));
  EXPECT_EQ(nota.emitente, kEmitenteNeu);

  struct Caso {
    const char* digitado;
    const char* cnpj;
    Encontro esperado;
  };
  const Caso casos[] = {
      // the DANFE's print, dots, prefixes, zeros, bare: the series not said
      {"000.009.001", "12.345.678/0001-95", Encontro::talvez},
      {"9.001", "12345678000195", Encontro::talvez},
      {"NF 9001", "12345678000195", Encontro::talvez},
      {"Nº 9001", "12345678000195", Encontro::talvez},
      {"nf-e 9001", "12345678000195", Encontro::talvez},
      {"0009001", "12345678000195", Encontro::talvez},
      {"9001", "12345678000195", Encontro::talvez},
      {"  9001  ", "12345678000195", Encontro::talvez},
      // with its series
      {"9001-1", "12345678000195", Encontro::mesma},
      {"9001/001", "12345678000195", Encontro::mesma},
      {"Nº 000.009.001 Série 001", "12345678000195", Encontro::mesma},
      {"9001 serie 1", "12345678000195", Encontro::mesma},
      {"Série 1 Nº 000.009.001", "12345678000195", Encontro::mesma},
      {"SÉRIE: 001 - NF-e 9001", "12345678000195", Encontro::mesma},
      // the key itself, typed in the number's field
      {"3526 1212 3456 7800 0195 5500 1000 0090 0111 2345 6780", "12345678000195", Encontro::mesma},
      // real other deliveries: another series, another number, another issuer
      {"9001-2", "12345678000195", Encontro::outra},
      {"Nº 9001 Série 2", "12345678000195", Encontro::outra},
      {"Série 2 Nº 9001", "12345678000195", Encontro::outra},
      {"Série 9001 Nº 2", "12345678000195", Encontro::outra},
      {"90010", "12345678000195", Encontro::outra},
      {"901", "12345678000195", Encontro::outra},
      {"9001", "11222333000181", Encontro::outra},
      // nothing to know it by
      {"", "12345678000195", Encontro::outra},
      {"S/N", "12345678000195", Encontro::outra},
      {"9001", "", Encontro::outra},
  };
  for (const Caso& c : casos) {
    const NotaEntradaUnica::Identidade digitada =
        NotaEntradaUnica::identidade(QString::fromUtf8(c.cnpj), QString::fromUtf8(c.digitado));
    const Encontro e = NotaEntradaUnica::comparar(digitada, nota);
    EXPECT_STREQ(neuNomeDoEncontro(e), neuNomeDoEncontro(c.esperado)) << c.digitado << " / " << c.cnpj;
    // the same either way round
    EXPECT_STREQ(neuNomeDoEncontro(NotaEntradaUnica::comparar(nota, digitada)), neuNomeDoEncontro(e)) << c.digitado;
  }
}

TEST(NotaEntradaUnicaTest, TheNumbersKeyIsOneForEverySpellingAndSeries) {
  const QString daNota = NotaEntradaUnica::chaveDoNumero(NotaEntradaUnica::identidade(
      kEmitenteNeu, {}, {}, NfeEntradaXml::chavePara(kEmitenteNeu, QStringLiteral("7101"), QStringLiteral("2"))));
  ASSERT_FALSE(daNota.isEmpty());
  for (const char* digitado : {"7.101", "NF 7101", "Nº 7101", "7101-1", "000.007.101", "7101"})
    EXPECT_EQ(NotaEntradaUnica::chaveDoNumero(
                  NotaEntradaUnica::identidade(QStringLiteral("12.345.678/0001-95"), QString::fromUtf8(digitado))),
              daNota)
        << digitado;
  EXPECT_NE(NotaEntradaUnica::chaveDoNumero(
                NotaEntradaUnica::identidade(QStringLiteral("11222333000181"), QStringLiteral("7101"))),
            daNota);
  EXPECT_TRUE(
      NotaEntradaUnica::chaveDoNumero(NotaEntradaUnica::identidade(kEmitenteNeu, QStringLiteral("S/N"))).isEmpty());
  // a series given apart counts as typed with the number
  EXPECT_EQ(NotaEntradaUnica::comparar(
                NotaEntradaUnica::identidade(kEmitenteNeu, QStringLiteral("7101"), QStringLiteral("002")),
                NotaEntradaUnica::identidade(kEmitenteNeu, QStringLiteral("7101-2"))),
            Encontro::mesma);
  // a supplier without a document is known by its row
  EXPECT_EQ(
      NotaEntradaUnica::comparar(NotaEntradaUnica::identidade(QStringLiteral("ID:f-1"), QStringLiteral("7101")),
                                 NotaEntradaUnica::identidade(QStringLiteral("ID:f-1"), QStringLiteral("007101"))),
      Encontro::talvez);
  EXPECT_EQ(NotaEntradaUnica::comparar(NotaEntradaUnica::identidade(QStringLiteral("ID:f-1"), QStringLiteral("7101")),
                                       NotaEntradaUnica::identidade(QStringLiteral("ID:f-2"), QStringLiteral("7101"))),
            Encontro::outra);
}

}  // namespace
