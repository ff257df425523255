// The purchase suggestion on every engine, on databases the program itself built: the demand
// from sales and returns at fixed times, and the conversion into draft orders in one
// transaction with its outbox rows, refused whole when one order fails.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "models/fornecedor_model.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/sugestao_compra_repository.h"
#include "scratch_databases.h"
#include "services/compras/sugestao_compra_service.h"
#include "support/compras_movimento.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// One engine to run on: nome becomes the last part of the test's name, where GoogleTest accepts
// letters, digits and underscores, and tipo picks the setup, the trigger's dialect and the way the
// database is closed.
struct MotorSugestao {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorSugestao& m, std::ostream* os) { *os << m.nome; }

// The sales are dated back from this instant and relogio_ starts at it, so a sale two days old
// stays two days old whatever day the test runs.
const QDateTime kAgoraMotor(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// SetUp opens a database of the program, arms the outbox guard and resets the purchase settings;
// TearDown checks the guard before it closes anything. The test reaches the engine through db_,
// and fila_ keeps the outbox entries it counts.
class SugestaoCompraEngineTest : public ::testing::TestWithParam<MotorSugestao> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    // Eight random hex digits and a dash open the ids, as in 1a2b3c4d-giro, which keeps this run's
    // rows apart from others in a shared server database.
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
    // the settings row is shared by the engine's other tests: the defaults, as a shop starts
    CompraConfiguracaoRepository(db_, fila_).salvarConfiguracao(CompraConfiguracaoModel{});
  }
  void TearDown() override {
    guarda_.verificar();
    // Still set when the test left before its own drop. The trigger goes while db_ is open, since
    // on a server the table outlives the test.
    if (!gatilho_.isEmpty()) tirarGatilho();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  QString id(const char* s) const { return pre_ + QString::fromLatin1(s); }
  // Points into s.itens, so the result holds while that model lives and its list is unchanged;
  // null when the product has no line.
  static const SugestaoCompraItemModel* linhaDe(const SugestaoCompraModel& s, const QString& produtoId) {
    for (const auto& l : s.itens)
      if (l.produtoId == produtoId) return &l;
    return nullptr;
  }
  // The orders of this suggestion whose supplier is the placeholder fail from now on.
  void recusarPedidoSemFornecedor(const QString& sugestaoId) {
    // All three dialects read NEW this way, so one condition serves them. The literal must equal
    // FornecedorPadrao::kId, which the order for solto carries, and the suggestion id lets other
    // rows in the table through.
    const QString quando = QStringLiteral("NEW.fornecedor_id = 'SEM_FORNECEDOR' AND NEW.sugestao_origem_id = '%1'")
                               .arg(sugestaoId);  // a test's own id, never outside text
    // The dash of pre_ is left out: recusa_1a2b3c4d is a plain identifier that needs no quotes.
    const QString nome = QStringLiteral("recusa_") + pre_.left(8);
    // a trigger the test plants is structure: a structure operation makes it
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("gatilho do teste"));
    switch (GetParam().tipo) {
      case DatabaseType::postgresql:
        // PostgreSQL triggers call a function. Its body is itself a quoted string, hence the
        // doubled quotes around the message.
        db_->execute("CREATE OR REPLACE FUNCTION " + nome +
                     "() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RAISE EXCEPTION ''pedido recusado pelo teste''; "
                     "END;'");
        db_->execute("CREATE TRIGGER " + nome + " BEFORE INSERT ON pedidos_compra FOR EACH ROW WHEN (" + quando +
                     ") EXECUTE FUNCTION " + nome + "()");
        gatilho_ = "DROP TRIGGER " + nome + " ON pedidos_compra";
        break;
      case DatabaseType::mysql:
        // This dialect has no WHEN clause on triggers, so the condition moves into an IF.
        db_->execute("CREATE TRIGGER " + nome + " BEFORE INSERT ON pedidos_compra FOR EACH ROW BEGIN IF " + quando +
                     " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'pedido recusado pelo teste'; END IF; END");
        gatilho_ = "DROP TRIGGER " + nome;
        break;
      default:
        // RAISE(ABORT) undoes the failing INSERT and leaves the transaction open, so orders
        // inserted before it go away only if the conversion rolls back.
        db_->execute("CREATE TRIGGER " + nome + " BEFORE INSERT ON pedidos_compra WHEN " + quando +
                     " BEGIN SELECT RAISE(ABORT, 'pedido recusado pelo teste'); END");
        gatilho_ = "DROP TRIGGER " + nome;
    }
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  ManualClock relogio_{kAgoraMotor};
  QString pre_;
  // the planted trigger goes as it came: as the program's structure work
  void tirarGatilho() {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("gatilho do teste"));
    db_->execute(gatilho_);
  }
  // The statement that drops the planted trigger, set after its creation succeeded; empty means
  // there is nothing to drop.
  QString gatilho_;
};

TEST_P(SugestaoCompraEngineTest, DemandWeighsSalesNetOfReturnsAndTheConversionIsAllOrNothing) {
  const QString giro = id("giro"), alerta = id("alerta"), solto = id("solto");
  // the shop's history, as if sold and returned at the counter
  guarda_.semVigiar([&] {
    ComprasMovimento::produto(*db_, {giro, 2, 0, 1999});
    ComprasMovimento::produto(*db_, {alerta, 5, 10, 300});
    ComprasMovimento::produto(*db_, {solto, 5, 10, 50});
    const QString semana = ComprasMovimento::venda(*db_, giro, 7, kAgoraMotor.addDays(-2));
    ComprasMovimento::venda(*db_, giro, 30, kAgoraMotor.addDays(-20));
    ComprasMovimento::venda(*db_, giro, 90, kAgoraMotor.addDays(-60));
    // Older than the longest window of 90 days, and the next sale is cancelled; were either
    // counted, the demand expected below would not match.
    ComprasMovimento::venda(*db_, giro, 500, kAgoraMotor.addDays(-100));
    ComprasMovimento::venda(*db_, giro, 300, kAgoraMotor.addDays(-1), QStringLiteral("CANCELADA"), true);
    ComprasMovimento::devolucao(*db_, semana, giro, 3, kAgoraMotor.addDays(-1));
  });
  FornecedorRepository fornecedores(db_, fila_);
  FornecedorModel fa(QStringLiteral("Alfa ") + pre_, id("fa")), fb(QStringLiteral("Beta ") + pre_, id("fb"));
  {
    const auto preparo = preparoDoTeste();
    fornecedores.insert(fa);
    fornecedores.insert(fb);
  }
  guarda_.semVigiar([&] {
    // solto gets no supplier, which sends it to the placeholder order. The zero cost stored here
    // does not reach the totals: giro is still ordered at the 1999 of its product.
    for (const auto& [produto, fornecedor] : {std::pair{giro, fa.id}, {alerta, fb.id}})
      db_->insert("produto_fornecedor", {{"id", UuidUtil::v7()},
                                         {"produto_id", produto},
                                         {"fornecedor_id", fornecedor},
                                         {"preco_custo_centavos", 0},
                                         {"prazo_entrega_dias", 3},
                                         {"multiplo_embalagem", 1.0},
                                         {"quantidade_minima_compra", 1.0},
                                         {"preferencial", 1},
                                         {"criado_em", "2026-01-01T00:00:00.000Z"},
                                         {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  });

  // the act its provider opens around the service, at every terminal
  const AtoDosTerminais ato({QStringLiteral("PURCHASE_ORDER_CREATE")});
  SugestaoCompraService servico(db_, fila_, relogio_);
  SugestaoCompraModel s = servico.gerarSugestao(QStringLiteral("u-1"));
  // Net units per window: 7 - 3 = 4 in 7 days, 4 + 30 = 34 in 30 days, 34 + 90 = 124 in 90 days.
  // The daily averages weigh 0.50, 0.35 and 0.15, which gives about 0.889 units a day.
  const double demanda = 4 / 7.0 * 0.50 + 34 / 30.0 * 0.35 + 124 / 90.0 * 0.15;
  const auto* g = linhaDe(s, giro);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->vendaMediaDiaria, demanda, 1e-9);
  EXPECT_EQ(g->criticidade, CriticidadeSugestao::kRuptura);
  EXPECT_EQ(g->fornecedorId, fa.id);
  EXPECT_EQ(linhaDe(s, alerta)->criticidade, CriticidadeSugestao::kAlerta);
  EXPECT_DOUBLE_EQ(linhaDe(s, alerta)->quantidadeSugerida, 5);
  EXPECT_FALSE(linhaDe(s, solto)->fornecedorId);
  EXPECT_EQ(linhaDe(s, solto)->custoTotalCentavos, 250);

  // only this test's lines are ordered, one of them 2.5 at 19.99
  for (auto& l : s.itens) {
    // On a shared server the suggestion can hold products of other tests; left approved, they
    // would add orders to the three expected.
    if (l.produtoId == giro)
      l.atualizarQuantidadeAprovada(2.5);
    else if (l.produtoId != alerta && l.produtoId != solto)
      l.aprovadoParaPedido = false;
  }
  SugestaoCompraRepository sugestoes(db_, fila_);
  ASSERT_TRUE(sugestoes.salvarSugestao(s, s.itens));
  auto pedidosDaSugestao = [&] {
    return db_->firstIntValue("SELECT COUNT(*) FROM pedidos_compra WHERE sugestao_origem_id = ?", {s.id}).value_or(-1);
  };
  auto statusDaSugestao = [&] {
    return db_->rawQuery("SELECT status FROM sugestao_compra WHERE id = ?", {s.id}).value(0).value("status").toString();
  };

  recusarPedidoSemFornecedor(s.id);
  // The trigger lets the orders of both real suppliers in and refuses the placeholder's. No order
  // left and the status still kGerada show that the whole conversion was undone, and the same s is
  // converted again below.
  EXPECT_ANY_THROW(servico.converterSugestaoEmPedidos(s, QString("u-1"), QString("Ana")));
  EXPECT_EQ(pedidosDaSugestao(), 0);
  EXPECT_EQ(statusDaSugestao(), StatusSugestaoCompra::kGerada);
  tirarGatilho();
  gatilho_.clear();

  // Drops what the setup and the refused attempt queued, so the counts below belong to the
  // successful conversion.
  fila_.entradas.clear();
  const QList<PedidoCompraModel> p = servico.converterSugestaoEmPedidos(s, QString("u-1"), QString("Ana"));
  ASSERT_EQ(p.size(), 3);
  EXPECT_EQ(p[0].fornecedorId, fa.id);
  EXPECT_EQ(p[1].fornecedorId, fb.id);
  EXPECT_EQ(p[2].fornecedorId, FornecedorPadrao::kId);
  EXPECT_EQ(p[2].fornecedorNome, FornecedorPadrao::kNome);
  // numbered one after the other
  const auto seq = [](const QString& n) { return n.section(QLatin1Char('-'), 2).toInt(); };
  // seq reads what follows the second dash: for a number shaped A-B-0007 it gives 7.
  EXPECT_EQ(seq(p[1].numeroPedido), seq(p[0].numeroPedido) + 1);
  EXPECT_EQ(seq(p[2].numeroPedido), seq(p[1].numeroPedido) + 1);
  const auto lido = PedidoCompraRepository(db_, fila_).getPedidoPorId(p[0].id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->status, StatusPedidoCompra::kRascunho);
  ASSERT_EQ(lido->itens.size(), 1);
  // 2.5 x 1999 = 4997.5 cents, rounded up to 4998.
  EXPECT_EQ(lido->itens[0].totalItemCentavos, 4998);
  EXPECT_EQ(lido->totalPedidoCentavos, 4998);
  EXPECT_EQ(pedidosDaSugestao(), 3);
  EXPECT_EQ(statusDaSugestao(), StatusSugestaoCompra::kProcessada);
  int pedidos = 0, itens = 0, marca = 0;
  for (const auto& e : fila_.entradas) {
    pedidos += e.entity == "pedidos_compra";
    itens += e.entity == "pedido_compra_itens";
    marca += e.entity == "sugestao_compra" && e.row.value("status").toString() == StatusSugestaoCompra::kProcessada;
  }
  EXPECT_EQ(pedidos, 3);
  EXPECT_EQ(itens, 3);
  EXPECT_EQ(marca, 1);

  // a line change is stored and queued on the engine too
  fila_.entradas.clear();
  // The suggestion read here is a temporary; the line is copied out before it is destroyed, so no
  // pointer into it is kept.
  SugestaoCompraItemModel linha = *linhaDe(*sugestoes.getSugestaoPorId(s.id), alerta);
  linha.atualizarQuantidadeAprovada(7);
  EXPECT_TRUE(sugestoes.atualizarItem(linha));
  EXPECT_DOUBLE_EQ(linhaDe(*sugestoes.getSugestaoPorId(s.id), alerta)->quantidadeAprovada, 7);
  ASSERT_EQ(fila_.entradas.size(), 1);
  EXPECT_EQ(fila_.entradas.first().entity, QStringLiteral("sugestao_compra_itens"));

  // one suggestion converted on two terminals at once, from copies read before either: its orders
  // are made once, and the other is told it was converted
  SugestaoCompraModel nova = servico.gerarSugestao(QStringLiteral("u-1"));
  for (auto& l : nova.itens)
    if (l.produtoId == giro)
      l.atualizarQuantidadeAprovada(2.5);
    else
      l.aprovadoParaPedido = false;
  ASSERT_TRUE(sugestoes.salvarSugestao(nova, nova.itens));
  // The path must be the one SetUp opened, so that both connections reach the same database.
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  std::mutex m;
  int convertidas = 0;
  QStringList recusas;
  // Each terminal has its own connection, outbox and service. The lock is taken after the
  // conversion returns or throws, so it guards the shared counters without making the two
  // conversions take turns.
  emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
    OutboxDeTeste o;
    try {
      SugestaoCompraService(d, o, relogio_).converterSugestaoEmPedidos(nova, QString("u-1"), QString("Ana"));
      std::lock_guard lock(m);
      ++convertidas;
    } catch (const AppException& e) {
      std::lock_guard lock(m);
      recusas << e.codigo();
    }
  });
  EXPECT_EQ(convertidas, 1);
  // Both calls were given the same nova, not yet marked as converted, so the refusal has to come
  // from the state in the database. A refusal with any other code fails here.
  EXPECT_EQ(recusas, QStringList{SugestaoCompraService::kCodigoJaProcessada});
  EXPECT_EQ(
      db_->firstIntValue("SELECT COUNT(*) FROM pedidos_compra WHERE sugestao_origem_id = ?", {nova.id}).value_or(-1),
      1);
  EXPECT_EQ(db_->rawQuery("SELECT status FROM sugestao_compra WHERE id = ?", {nova.id}).value(0).value("status"),
            StatusSugestaoCompra::kProcessada);
  outro->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, SugestaoCompraEngineTest,
                         ::testing::Values(MotorSugestao{"sqlite", DatabaseType::sqlite},
                                           MotorSugestao{"postgresql", DatabaseType::postgresql},
                                           MotorSugestao{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
