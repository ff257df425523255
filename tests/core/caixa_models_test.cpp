// Reading cash rows from the local table and from the central server's payloads.
#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "models/caixa_model.h"
#include "models/movimentacao_caixa_model.h"
#include "models/turno_caixa_model.h"

#include <gtest/gtest.h>

namespace {
// Checks how the cash models turn loosely typed QVariantMap rows into fields, and what becomes of
// values that are absent, of another type or unreadable. The rows are built in memory, so no test
// here needs a database or depends on another. The session rows meant to parse carry this opening
// instant, because a bad date is refused rather than replaced.
const QString kAbertura = QStringLiteral("2026-03-01T12:00:00.000Z");
}

TEST(CaixaModel, ReadsLenientlyAndTakesTheFirstKeyHoldingAValue) {
  struct Caso {
    QVariantMap row;
    const char* status;
    qint64 abertura;
    bool estendido;
  };
  // With no status in the row, "aberto" 0 gives FECHADO, and 1 or an empty row gives ABERTO.
  // Amounts may be padded text (" 1500 " reads 1500) or fractional (2500.9 loses its fraction).
  // For horario_estendido the text "1" is true, while "true" and the number 2 are false.
  const Caso casos[] = {
      {{{"aberto", 0}}, "FECHADO", 0, false},
      {{{"aberto", 1}}, "ABERTO", 0, false},
      {{}, "ABERTO", 0, false},
      {{{"valor_abertura_centavos", " 1500 "}, {"horario_estendido", "1"}}, "ABERTO", 1500, true},
      // letters give the default, and the next key is not consulted
      {{{"valor_abertura_centavos", "abc"}, {"saldo_inicial_centavos", 900}, {"horario_estendido", "true"}},
       "ABERTO",
       0,
       false},
      {{{"opening_balance_cents", 2500.9}, {"horario_estendido", 2}}, "ABERTO", 2500, false},
  };
  for (const Caso& c : casos) {
    QVariantMap row = c.row;
    row.insert("data_abertura", kAbertura);
    const CaixaModel m = CaixaModel::fromMap(row);
    EXPECT_EQ(m.status, QString::fromLatin1(c.status));
    EXPECT_EQ(m.valorAberturaCentavos, c.abertura);
    EXPECT_EQ(m.horarioEstendido, c.estendido);
    // No case supplies an id, so fromMap has to provide one itself.
    EXPECT_FALSE(m.id.isEmpty());
  }
  EXPECT_THROW(CaixaModel::fromMap({{"data_abertura", "ontem"}}), AppException);
}

TEST(CaixaModel, ExpectedCashAndTotalsFollowTheStoredValueWhenThereIsOne) {
  TotalFormaPagamentoModel din;
  din.tipo = QStringLiteral("dinheiro");
  din.totalCentavos = 200;
  TotalFormaPagamentoModel pix;
  pix.tipo = QStringLiteral("PIX");
  pix.totalCentavos = 100;
  const QVariantMap base{{"data_abertura", kAbertura},      {"total_vendas_centavos", 999},
                         {"valor_abertura_centavos", 1000}, {"suprimentos_centavos", 50},
                         {"sangrias_centavos", 30},         {"devolucoes_centavos", 20}};
  // Given per-method totals, the sales total is their sum, 200 + 100 = 300, and the stored 999 is
  // ignored; without them the 999 stands.
  const CaixaModel calculado = CaixaModel::fromMap(base, {din, pix});
  EXPECT_EQ(calculado.totalVendasCentavos, 300);
  // Only cash counts towards the drawer, so the 100 of PIX stays out and the result is 1200.
  EXPECT_EQ(calculado.saldoEsperadoCentavos(), 1000 + 200 + 50 - 30 - 20);
  EXPECT_EQ(calculado.toMap().value("total_dinheiro_centavos").toLongLong(), 200);
  EXPECT_EQ(CaixaModel::fromMap(base).totalVendasCentavos, 999);

  QVariantMap zero = base;
  // A stored zero is a value, not an absence: the model must answer 0 instead of falling back to
  // the formula.
  zero.insert("valor_esperado_centavos", 0);
  const CaixaModel guardado = CaixaModel::fromMap(zero, {din});
  EXPECT_EQ(guardado.saldoEsperadoCentavos(), 0);

  // The difference is kept as passed: -700 stays, although 500 counted against an expected 0 would
  // give 500.
  const CaixaModel fechado = guardado.fechadoEm(QDateTime::currentDateTime(), 500, -700);
  EXPECT_TRUE(fechado.isFechado());
  EXPECT_EQ(fechado.devolucoesCentavos, 20);
  EXPECT_EQ(fechado.sangriasCentavos, 30);
  EXPECT_EQ(fechado.valorEsperadoCentavos, std::optional<qint64>(0));
  EXPECT_EQ(fechado.diferencaCentavos, std::optional<qint64>(-700));
}

TEST(MovimentacaoCaixaModel, KindsReasonsAndAmountsReadAsTheRowsHoldThem) {
  MovimentacaoCaixaModel m;
  m.caixaId = QStringLiteral("c1");
  m.descricao = QStringLiteral("  Troco  ");
  // The description is trimmed, and with no motivo set it is written as the reason too.
  const QVariantMap row = m.toMap();
  EXPECT_EQ(row.value("descricao").toString(), "Troco");
  EXPECT_EQ(row.value("motivo").toString(), "Troco");

  for (const QVariant& tipo : {QVariant("TRANSFERENCIA"), QVariant(3), QVariant()})
    EXPECT_EQ(MovimentacaoCaixaModel::fromMap({{"tipo", tipo}, {"valor_centavos", 1}}).tipo,
              TipoMovimentacaoCaixa::SANGRIA);
  EXPECT_EQ(MovimentacaoCaixaModel::fromMap({{"tipo", "ESTORNO"}}).tipo, TipoMovimentacaoCaixa::ESTORNO);
  // Amounts are strict here: text is refused, whereas CaixaModel reads it.
  EXPECT_THROW(MovimentacaoCaixaModel::fromMap({{"valor_centavos", "100"}}), AppException);
  EXPECT_EQ(textoTipoMovimentacao(TipoMovimentacaoCaixa::AJUSTE), "TipoMovimentacaoCaixa.AJUSTE");
}

TEST(TurnoCaixaModel, WeekdaysAndClosingRuleFallBackSafely) {
  const auto turno = [](const QVariant& dias, const QVariant& regra) {
    return TurnoCaixaModel::fromMap({{"ativo", 1}, {"dias_semana", dias}, {"regra_fechamento", regra}});
  };
  EXPECT_EQ(turno("[1,3,5]", {}).diasSemana, (QList<int>{1, 3, 5}));
  EXPECT_EQ(turno("segunda", {}).diasSemana.size(), 7);
  // One bad element discards the whole list, so the result is all seven days and not just day 1.
  EXPECT_EQ(turno("[1,\"x\"]", {}).diasSemana.size(), 7);
  EXPECT_EQ(turno({}, "exigir").regraFechamento, RegraFechamentoTurno::exigir);
  EXPECT_EQ(turno({}, "Sugerir").regraFechamento, RegraFechamentoTurno::sugerir);
  EXPECT_EQ(turno({}, "").regraFechamento, RegraFechamentoTurno::sugerir);
  EXPECT_THROW(TurnoCaixaModel::fromMap({{"ativo", "1"}}), AppException);
}
