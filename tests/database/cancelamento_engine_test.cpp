// The cancellation records on every engine: steps rewritten in place, and two terminals
// starting the cancellation of one sale at once, of which exactly one goes on.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include <QDateTime>

#include <atomic>
#include <thread>

#include "core/app_exception.h"
#include "repositories/cancelamento_venda_repository.h"

namespace {

const char* const kCancelamentoTabelas[] = {
    "CREATE TABLE vendas (id VARCHAR(64) PRIMARY KEY, status TEXT NOT NULL, atualizado_em TEXT)",
    "CREATE TABLE sale_cancellations (id VARCHAR(64) PRIMARY KEY, company_id TEXT NOT NULL, sale_id VARCHAR(64) NOT "
    "NULL, status VARCHAR(32) NOT NULL, reason_code TEXT NOT NULL, reason_description TEXT, requested_by TEXT NOT "
    "NULL, authorized_by TEXT, started_at TEXT NOT NULL, finished_at TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE sale_cancellation_steps (id VARCHAR(64) PRIMARY KEY, cancellation_id VARCHAR(64) NOT NULL, "
    "step_order INTEGER NOT NULL DEFAULT 0, type TEXT NOT NULL, reference_id TEXT, provider TEXT, description TEXT, "
    "status VARCHAR(32) NOT NULL, started_at TEXT, finished_at TEXT, error_code TEXT, error_message TEXT, payload_json "
    "TEXT)",
    "CREATE INDEX idx_sale_canc_sale ON sale_cancellations(sale_id)",
};

class CancelamentoBanco {
 public:
  CancelamentoBanco(Database& db, QStringList& created) {
    for (const char* t : {"sale_cancellation_steps", "sale_cancellations", "vendas"})
      db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
    for (const char* sql : kCancelamentoTabelas) db.execute(QString::fromLatin1(sql));
    for (const char* t : {"vendas", "sale_cancellations", "sale_cancellation_steps"})
      created.prepend(QString::fromLatin1(t));
    db.execute(QStringLiteral("INSERT INTO vendas (id, status, atualizado_em) VALUES ('v1', 'FINALIZADA', 'x')"));
  }

  static CancelamentoVendaModel registro(const QDateTime& inicio) {
    CancelamentoVendaModel c({}, QStringLiteral("emp"), QStringLiteral("v1"), StatusCancelamentoVenda::PROCESSING,
                             QStringLiteral("Duplicidade"), QStringLiteral("Duplicidade"), QStringLiteral("Ana"),
                             std::nullopt, inicio);
    c.steps = {
        CancelamentoVendaEtapaModel(c.id, QStringLiteral("Validar"), 1, TipoEtapaCancelamentoVenda::VALIDATION),
        CancelamentoVendaEtapaModel(c.id, QStringLiteral("Estoque"), 2, TipoEtapaCancelamentoVenda::STOCK_REVERSAL)};
    return c;
  }

  OutboxDeTeste fila;
};

}  // namespace

TEST_P(EngineSuite, CancellationStepsAreRewrittenInPlace) {
  CancelamentoBanco b(*db, created);
  guarda.armar(db);
  CancelamentoVendaRepository repo(db, b.fila);
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  const CancelamentoVendaModel c = CancelamentoBanco::registro(agora);
  repo.iniciarExecucao(c, agora, 300);
  repo.updateStep(c.steps[1].copyWith({.status = StatusEtapaCancelamentoVenda::RUNNING, .startedAt = agora}));
  repo.updateStep(c.steps[1].copyWith({.status = StatusEtapaCancelamentoVenda::SUCCESS, .finishedAt = agora}));
  repo.updateCancellationStatus(c.id, StatusCancelamentoVenda::COMPLETED, agora);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellation_steps").value_or(-1), 2);
  EXPECT_EQ(
      db->rawQuery("SELECT status FROM sale_cancellations WHERE id = ?", {c.id}).value(0).value("status").toString(),
      QStringLiteral("COMPLETED"));
  const auto feitas = repo.etapasConcluidasDaVenda(QStringLiteral("v1"));
  ASSERT_EQ(feitas.size(), 1);
  EXPECT_EQ(feitas.first().first, TipoEtapaCancelamentoVenda::STOCK_REVERSAL);
}

TEST_P(EngineSuite, TwoTerminalsStartingOneSalesCancellationOnlyOneGoesOn) {
  CancelamentoBanco b(*db, created);
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  std::atomic<int> iniciadas{0};
  std::atomic<int> recusadas{0};
  auto terminal = [&](std::shared_ptr<Database> conexao) {
    OutboxDeTeste fila;  // one a terminal: its entries are its own
    CancelamentoVendaRepository repo(conexao, fila);
    try {
      repo.iniciarExecucao(CancelamentoBanco::registro(agora), agora, 300);
      ++iniciadas;
    } catch (const AppException&) {
      ++recusadas;
    }
  };
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  std::thread a(terminal, db);
  std::thread c(terminal, segunda);
  a.join();
  c.join();
  guardaDaSegunda.verificar();
  EXPECT_EQ(iniciadas.load(), 1);
  EXPECT_EQ(recusadas.load(), 1);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = 'v1'").value_or(-1), 1);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellation_steps").value_or(-1), 2);
}
