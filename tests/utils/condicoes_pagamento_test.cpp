// The purchase payment terms: what each label means, and the list kept on this computer.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "services/financeiro/condicoes_pagamento_service.h"

namespace {

// fromNome() derives each field from the label's text alone, so a row fixes the whole reading.
// "28/35/42 DDL" gives the code 283542 by joining its numbers and 3 instalments by counting them,
// while a plain "30 dias" pads its one number to three digits, 030.
TEST(CondicaoPagamentoInfo, EachLabelReadsAsItsKindCodeAndDueDays) {
  struct Caso {
    const char* nome;
    const char* tipo;
    const char* codigo;
    const char* prazo;
    const char* vencimentos;
    int parcelas;
  };
  // Some rows settle which rule wins. "Pagamento à VISTA 10" is a cash term despite its number and
  // its capitals, "30 60 dias" has no slash and so is Personalizada although it still counts 2
  // instalments, and "a/b" is split by its slash but has no numbers to build a code from, so it
  // gets PARC.
  const Caso casos[] = {
      {"À Vista", "À vista", "AVISTA", "0 dias", "No ato", 1},
      {"30/60 dias", "Parcelada", "3060", "2 parcelas", "30 e 60 dias", 2},
      {"30 dias", "Prazo fixo", "030", "1 parcela", "30 dias corridos", 1},
      {"28/35/42 DDL", "DDL", "283542", "3 parcelas", "28, 35 e 42 dias", 3},
      {"30/60/90 dias", "Parcelada", "306090", "3 parcelas", "30, 60 e 90 dias", 3},
      {"15 dias", "Prazo fixo", "015", "1 parcela", "15 dias corridos", 1},
      {"Entrada + 30 dias", "Parcelada", "30", "1 parcelas", "30 dias", 1},
      {"45 DDL", "DDL", "45", "1 parcelas", "45 dias", 1},
      {"DDL", "DDL", "DDL", "1 parcelas", "Data da liquidação", 1},
      {"7 dias", "Prazo fixo", "007", "1 parcela", "7 dias corridos", 1},
      {"Boleto", "Personalizada", "CUSTOM", "1 parcela", "A combinar", 1},
      {"30 60 dias", "Personalizada", "CUSTOM", "2 parcelas", "30, 60 dias", 2},
      {"Pagamento à VISTA 10", "À vista", "AVISTA", "0 dias", "No ato", 1},
      {"a/b", "Parcelada", "PARC", "2 parcelas", "Parcelado", 2},
  };
  for (const Caso& c : casos) {
    const CondicaoPagamentoInfo i = CondicaoPagamentoInfo::fromNome(QString::fromUtf8(c.nome));
    EXPECT_EQ(i.tipo, QString::fromUtf8(c.tipo)) << c.nome;
    EXPECT_EQ(i.codigo, QString::fromUtf8(c.codigo)) << c.nome;
    EXPECT_EQ(i.prazoParcelas, QString::fromUtf8(c.prazo)) << c.nome;
    EXPECT_EQ(i.vencimentos, QString::fromUtf8(c.vencimentos)) << c.nome;
    EXPECT_EQ(i.numeroParcelas, c.parcelas) << c.nome;
  }
  EXPECT_EQ(CondicaoPagamentoInfo::fromNome(QStringLiteral("Entrada + 30 dias")).descricao,
            QStringLiteral("Dividido em 1x com vencimentos aos 30 dias."));
  // The name is kept trimmed, so spaces around a label don't make it a different term.
  EXPECT_EQ(CondicaoPagamentoInfo::fromNome(QStringLiteral(" 30 dias ")).nome, QStringLiteral("30 dias"));
  // A code passed as the second argument replaces the derived one, which would have been 030.
  EXPECT_EQ(CondicaoPagamentoInfo::fromNome(QStringLiteral("30 dias"), QStringLiteral("X")).codigo, QStringLiteral("X"));
}

class CondicoesPagamentoTest : public ::testing::Test {
 protected:
  // Native user settings are sent to the temporary directory, so a run can't read or overwrite the
  // list of whoever runs the tests. setPath() affects only QSettings objects created after it, so
  // it has to come before the clear().
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().clear();
  }
  // Writes raw text under the service's key without going through the service, which is how a test
  // can store a value that salvarCondicoes() would not produce.
  static void gravar(const QString& valor) {
    QSettings().setValue(QLatin1String(CondicoesPagamentoService::kChave), valor);
  }
  QTemporaryDir dir_;
};

TEST_F(CondicoesPagamentoTest, UnreadableListsReadAsTheDefaults) {
  const QStringList padrao = CondicoesPagamentoService::padrao();
  // In turn: empty, blank, not JSON, JSON that is not an array, an array with only blank labels,
  // and an empty array. None leaves a usable label, so each falls back to the defaults.
  for (const char* v : {"", "   ", "não é json", "{\"a\": 1}", "[\"  \", \"\"]", "[]"}) {
    gravar(QString::fromUtf8(v));
    EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), padrao) << v;
  }
  // One bad entry doesn't spoil the list: " 10 dias " is trimmed, the number 20 is read as the
  // text "20" and the empty label is dropped.
  gravar(QStringLiteral("[\" 10 dias \", 20, \"\"]"));
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), (QStringList{"10 dias", "20"}));
  const auto detalhes = CondicoesPagamentoService::getCondicoesDetalhadas();
  EXPECT_EQ(detalhes.size(), 2);
  gravar({});
  // Starts false, so the test also fails when the label is missing from the detailed list.
  bool achou = false;
  for (const CondicaoPagamentoInfo& i : CondicoesPagamentoService::getCondicoesDetalhadas())
    if (i.nome == QLatin1String("28/35/42 DDL")) achou = i.codigo == QLatin1String("284254");
  EXPECT_TRUE(achou);
}

TEST_F(CondicoesPagamentoTest, AddEditRemoveAndReset) {
  QStringList l = CondicoesPagamentoService::adicionar(QStringLiteral("30 DIAS"));  // already there, other case
  EXPECT_EQ(l, CondicoesPagamentoService::padrao());
  // Has to be checked before the next call, which does write the key.
  EXPECT_FALSE(QSettings().contains(QLatin1String(CondicoesPagamentoService::kChave)));  // nothing written
  // A new label is trimmed and goes to the end of the list.
  l = CondicoesPagamentoService::adicionar(QStringLiteral("  45 DDL "));
  EXPECT_EQ(l.last(), QStringLiteral("45 DDL"));
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), l);
  // A rename that changes only the case must go through, although the new name equals an existing
  // label when case is ignored.
  l = CondicoesPagamentoService::editar(QStringLiteral("30 dias"), QStringLiteral("30 DIAS"));
  EXPECT_TRUE(l.contains(QStringLiteral("30 DIAS")));
  // A blank new name or an unknown old one changes nothing, and the current list is returned.
  EXPECT_EQ(CondicoesPagamentoService::editar(QStringLiteral("30 DIAS"), QStringLiteral("  ")), l);
  EXPECT_EQ(CondicoesPagamentoService::editar(QStringLiteral("nenhuma"), QStringLiteral("x")), l);
  l = CondicoesPagamentoService::remover(QStringLiteral("45 ddl"));
  EXPECT_FALSE(l.contains(QStringLiteral("45 DDL")));
  // Removing the last label leaves an empty list, which reads as the defaults, so callers still
  // get terms to choose from.
  for (const QString& c : CondicoesPagamentoService::getCondicoes()) CondicoesPagamentoService::remover(c);
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), CondicoesPagamentoService::padrao());
  // Gives the reset something to discard.
  CondicoesPagamentoService::adicionar(QStringLiteral("90 dias"));
  EXPECT_EQ(CondicoesPagamentoService::resetarParaPadrao(), CondicoesPagamentoService::padrao());
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), CondicoesPagamentoService::padrao());
  // Saving cleans the list too: " a " becomes "a", the second "a" is then a duplicate and is
  // dropped, and so is the empty label.
  CondicoesPagamentoService::salvarCondicoes({QStringLiteral(" a "), QStringLiteral("a"), QStringLiteral(""),
                                              QStringLiteral("b")});
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes(), (QStringList{"a", "b"}));
}

}  // namespace
