// The dashboard's and the sales-by-hour analysis' read-only queries on every engine: a sale
// split between two methods counts each payment's own amount, the period and day figures,
// best sellers, the hourly figures and the option lists read the same everywhere.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <ctime>

#include "banco_do_programa.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "services/dashboard/dashboard_dados_service.h"
#include "services/relatorios/analise_vendas_horarios_service.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"

namespace {

// One engine of the run. The name becomes the suffix of the generated test's name, so it has to be
// unique in the list and made of letters, digits or underscores, or GoogleTest rejects it at
// start.
struct MotorPainel {
  const char* nome;
  DatabaseType tipo;
};

class PainelVendasEngineTest : public ::testing::TestWithParam<MotorPainel> {
 protected:
  // its rows are written straight, and what is under test only reads them
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    // Whether TZ existed is kept apart from its value: through qgetenv an unset variable and an
    // empty one both read as empty, and TearDown has to put back the right one of the two.
    hadTz_ = qEnvironmentVariableIsSet("TZ");
    oldTz_ = qgetenv("TZ");
    // The sales are written and judged in local hours (10:30, "10h - 11h"), so the zone is pinned
    // whatever the machine's own is. tzset makes the C library take up the changed variable, here
    // and again in TearDown.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // a server database is shared by the tests of a run: ids of this test, and a day no other test sells on
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // The dashboard takes its "hoje" from this clock: 15:00 local is 18:00 UTC on 20 May 2031,
    // later than the three sales of the test, so none of them lies in the future.
    relogio_.set(QDateTime(QDate(2031, 5, 20), QTime(15, 0)).toUTC());
    const QString agora = QStringLiteral("2031-05-01T08:00:00.000Z");
    // The cost of 400 is on the product alone, since the sale lines carry 0. The 1600 expected of
    // the dashboard is 4 units at 400, so it is the product's cost that has to be counted for such
    // lines.
    db_->insert("produtos", produto(pre_ + "p", 400));
    for (const char* f : {"din", "pix"})
      db_->insert("formas_pagamento", {{"id", pre_ + f},
                                       {"nome", QString::fromLatin1(f) == "din" ? "Dinheiro" : "PIX"},
                                       {"tipo", "OUTRO"},
                                       {"icone", "payments"},
                                       {"cor_hex", "#16A34A"},
                                       {"permite_troco", 0},
                                       {"exige_cliente", 0},
                                       {"tipo_taxa", "NENHUMA"},
                                       {"taxa_percentual", 0.0},
                                       {"usar_venda", 1},
                                       {"usar_compra", 1},
                                       {"ordem", 0},
                                       {"ativo", 1},
                                       {"version", 1},
                                       {"criado_em", agora}});
  }
  // db_ is still null when SetUp stopped before opening it, hence the check. On SQLite the file is
  // closed through the process-wide helper, and this comes before dir_ is destroyed with the
  // fixture and removes the files.
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
    if (hadTz_)
      qputenv("TZ", oldTz_);
    else
      qunsetenv("TZ");
    tzset();
  }
  QVariantMap produto(const QString& id, qint64 custo) {
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id},
                  {"preco_venda_centavos", 1000},
                  {"preco_custo_centavos", custo},
                  {"estoque", 10},
                  {"criado_em", "2031-05-01T08:00:00.000Z"},
                  {"atualizado_em", "2031-05-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    return p;
  }
  // Writes one sale with a single line of 2 units at half the total, and no payment row: a sale
  // whose payments matter gets them from pagamento(). Pass an even total, as total / 2 drops the
  // odd cent. The ids run pre_ + "1", pre_ + "2" and so on through seq_.
  QString venda(const QDateTime& quando, qint64 total, const QString& forma, const QString& status = "FINALIZADA") {
    const QString id = pre_ + QString::number(++seq_);
    db_->insert("vendas", {{"id", id},
                           {"numero_venda", id},
                           {"data_hora", DateFormatter::toIsoString(quando)},
                           {"subtotal_centavos", total},
                           {"desconto_centavos", 0},
                           {"acrescimo_centavos", 0},
                           {"total_centavos", total},
                           {"valor_recebido_centavos", total},
                           {"troco_centavos", 0},
                           {"forma_pagamento", forma},
                           {"status", status},
                           {"status_fiscal", "NAO_FISCAL"},
                           {"filial_id", pre_ + "loja"},
                           {"terminal_id", pre_ + "t1"},
                           {"terminal_nome", "Caixa " + pre_},
                           {"version", 1}});
    db_->insert("venda_itens", {{"id", id + "-i"},
                                {"venda_id", id},
                                {"produto_id", pre_ + "p"},
                                {"codigo_produto", "1"},
                                {"descricao_produto", "Produto " + pre_},
                                {"quantidade", 2.0},
                                {"preco_unitario_centavos", total / 2},
                                {"preco_custo_centavos", 0},
                                {"desconto_centavos", 0},
                                {"total_centavos", total},
                                {"desconto_promocao_centavos", 0},
                                {"percentual_desconto_promocao", 0.0},
                                {"is_promocao", 0},
                                {"version", 1}});
    return id;
  }
  // The payment's id is the sale's id followed by the method's suffix, so a sale can take one
  // payment of each method; the same suffix after pre_ gives the id of the method that SetUp
  // stored.
  void pagamento(const QString& venda, const char* forma, const QString& nome, qint64 valor) {
    db_->insert("venda_pagamentos", {{"id", venda + forma},
                                     {"venda_id", venda},
                                     {"forma_pagamento_id", pre_ + forma},
                                     {"forma_pagamento_nome", nome},
                                     {"valor_centavos", valor},
                                     {"valor_recebido_centavos", valor},
                                     {"troco_centavos", 0},
                                     {"data_hora", "2031-05-20T13:00:00.000Z"},
                                     {"acrescimo_centavos", 0},
                                     {"taxa_operadora_centavos", 0},
                                     {"valor_liquido_centavos", valor},
                                     {"parcelas", 1},
                                     {"tipo_integracao", "2"},
                                     {"version", 1}});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_;
  int seq_ = 0;
  ManualClock relogio_;

 private:
  bool hadTz_ = false;
  QByteArray oldTz_;
};

TEST_P(PainelVendasEngineTest, PainelEAnaliseLeemOsMesmosNumeros) {
  const QDate dia(2031, 5, 20);
  const QString dividida = venda(QDateTime(dia, QTime(10, 30)), 10000, "Múltiplas");
  pagamento(dividida, "din", "Dinheiro", 3000);
  pagamento(dividida, "pix", "PIX", 7000);
  venda(QDateTime(dia, QTime(10, 45)), 2000, "Cartão");
  // The cancelled sale is the latest of the three: it has to head the list of last sales yet stay
  // out of the sums, where its 5000 would turn 12000 into 17000 and 2 sales into 3.
  venda(QDateTime(dia, QTime(11, 0)), 5000, "Dinheiro", "CANCELADA");

  const DashboardDados d =
      DashboardDadosService(db_, &relogio_).carregar(DashboardPeriodo::hoje, QColor(0x25, 0x63, 0xEB), {});
  EXPECT_EQ(d.faturamentoCentavos, 12000);
  EXPECT_EQ(d.qtdVendas, 2);
  EXPECT_EQ(d.faturamentoHojeCentavos, 12000);
  EXPECT_EQ(d.ticketMedioCentavos, 6000);
  EXPECT_EQ(d.qtdItens, 2.0);  // the finished sales' lines, as the sales history counts them (four units)
  EXPECT_EQ(d.custoTotalCentavos, 1600);
  // Largest first: the split sale gives 7000 and 3000 under its two methods instead of 10000 under
  // "Múltiplas", and the sale that has no payment rows still gives its own 2000.
  ASSERT_EQ(d.mixPagamentos.size(), 3);
  EXPECT_EQ(d.mixPagamentos.at(0).nomeForma, QStringLiteral("PIX"));
  EXPECT_EQ(d.mixPagamentos.at(0).totalCentavos, 7000);
  EXPECT_EQ(d.mixPagamentos.at(1).nomeForma, QStringLiteral("Dinheiro"));
  EXPECT_EQ(d.mixPagamentos.at(1).totalCentavos, 3000);
  EXPECT_EQ(d.mixPagamentos.at(2).totalCentavos, 2000);
  ASSERT_FALSE(d.topProdutos.isEmpty());
  EXPECT_EQ(d.topProdutos.first().totalFaturadoCentavos, 12000);
  EXPECT_EQ(d.serieTemporal.at(1).totalCentavos, 12000);  // 10:00
  ASSERT_FALSE(d.ultimasVendas.isEmpty());
  EXPECT_EQ(d.ultimasVendas.first().status, QStringLiteral("CANCELADA"));

  AnaliseVendasHorariosService analise(db_);
  PedidoAnaliseVendas p;
  // Both ends are the same noon, yet the sales of 10:30 and 10:45 are expected below: the analysis
  // has to widen the request to the whole day.
  p.dataInicio = p.dataFim = QDateTime(dia, QTime(12, 0));
  p.filialId = pre_ + "loja";
  // The terminal is filtered by the name the sales carry, not by their terminal_id.
  p.terminalId = "Caixa " + pre_;
  const AnaliseVendasConsolidada a = analise.carregarAnalise(p);
  EXPECT_EQ(a.indicadores.quantidadeVendas, 2);
  EXPECT_EQ(a.indicadores.faturamentoCentavos, 12000);
  EXPECT_EQ(a.indicadores.horarioPico, QStringLiteral("10h - 11h"));
  // Items are units here, 2 + 2 in the hour of 10, whereas the dashboard's qtdItens above counts
  // the two lines.
  EXPECT_EQ(a.vendasPorHora.at(4).totalItens, 4);
  EXPECT_TRUE(analise.listarAnosComVendas(2026).contains(2031));
  // Lower bounds, because a server database shared with other tests may hold branches and
  // terminals of theirs.
  EXPECT_GE(analise.listarFiliaisDisponiveis().size(), 1);
  EXPECT_GE(analise.listarTerminaisDisponiveis(QStringLiteral("TODAS")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, PainelVendasEngineTest,
                         ::testing::Values(MotorPainel{"sqlite", DatabaseType::sqlite},
                                           MotorPainel{"postgresql", DatabaseType::postgresql},
                                           MotorPainel{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
