// The cancellation records on every engine: steps rewritten in place, two terminals starting
// the cancellation of one sale at once, of which exactly one goes on, and a run closed by
// another terminal that writes nothing more.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include <QDateTime>

#include <atomic>
#include <thread>

#include "core/app_exception.h"
#include "dois_terminais.h"
#include "repositories/cancelamento_venda_repository.h"
#include "support/preparo_do_teste.h"

namespace {

// Drives the cancellation repository on whichever engine the suite hands over, against three
// tables built by hand. Constructing CancelamentoBanco comes first in a test: it recreates the
// tables and stores the one sale, v1, that the records point to. The repository then starts a run,
// rewrites its steps and closes it, and a write names the status it expects to find, so a terminal
// acting on stale knowledge gets an AppException. Tests with two terminals use a second connection
// to the same database, with a guard of its own, and outcomes are mostly read back with plain SQL.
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
  // The CREATE statements have no IF NOT EXISTS, so tables left by an earlier test on the same
  // database must be dropped first. Prepending leaves the list reading steps, cancellations,
  // vendas: the reverse of the creation order and the same order as the drops here.
  CancelamentoBanco(Database& db, QStringList& created) {
    for (const char* t : {"sale_cancellation_steps", "sale_cancellations", "vendas"})
      db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
    for (const char* sql : kCancelamentoTabelas) db.execute(QString::fromLatin1(sql));
    for (const char* t : {"vendas", "sale_cancellations", "sale_cancellation_steps"})
      created.prepend(QString::fromLatin1(t));
    // The 'x' is a marker: a later test compares it to prove that a refused step left the sale
    // untouched.
    db.execute(QStringLiteral("INSERT INTO vendas (id, status, atualizado_em) VALUES ('v1', 'FINALIZADA', 'x')"));
  }

  // The id goes in empty and is read back from the model for the steps, so the record has to exist
  // before its steps are built. Static, so threads can each build a record without sharing the
  // fixture object.
  static CancelamentoVendaModel registro(const QDateTime& inicio) {
    CancelamentoVendaModel c({}, QStringLiteral("emp"), QStringLiteral("v1"), StatusCancelamentoVenda::PROCESSING,
                             QStringLiteral("Duplicidade"), QStringLiteral("Duplicidade"), QStringLiteral("Ana"),
                             std::nullopt, inicio);
    // The tests address the steps by position: steps[1] is the stock reversal they move, while
    // steps[0] stays as it was stored.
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
  // The second argument is the status the stored row must still have, so the calls have to follow
  // the chain PENDING, RUNNING, SUCCESS. Both copies start from the unchanged c.steps[1].
  repo.updateStep(c.steps[1].copyWith({.status = StatusEtapaCancelamentoVenda::RUNNING, .startedAt = agora}),
                  StatusEtapaCancelamentoVenda::PENDING);
  repo.updateStep(c.steps[1].copyWith({.status = StatusEtapaCancelamentoVenda::SUCCESS, .finishedAt = agora}),
                  StatusEtapaCancelamentoVenda::RUNNING);
  repo.updateCancellationStatus(c.id, StatusCancelamentoVenda::PROCESSING, StatusCancelamentoVenda::COMPLETED, agora);
  // Still two rows after two rewrites: an update that inserted would give more. The -1 makes a
  // query without a value fail.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellation_steps").value_or(-1), 2);
  EXPECT_EQ(
      db->rawQuery("SELECT status FROM sale_cancellations WHERE id = ?", {c.id}).value(0).value("status").toString(),
      QStringLiteral("COMPLETED"));
  // The validation step never left its first status, so only the stock reversal counts as done.
  const auto feitas = repo.etapasConcluidasDaVenda(QStringLiteral("v1"));
  ASSERT_EQ(feitas.size(), 1);
  EXPECT_EQ(feitas.first().first, TipoEtapaCancelamentoVenda::STOCK_REVERSAL);
}

TEST_P(EngineSuite, TwoTerminalsStartingOneSalesCancellationOnlyOneGoesOn) {
  CancelamentoBanco b(*db, created);
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  std::atomic<int> iniciadas{0};
  std::atomic<int> recusadas{0};
  // The connection is taken by value, so each thread keeps it alive. Each thread also builds its
  // own record for v1, which makes the sale the thing they compete for.
  auto terminal = [&](std::shared_ptr<Database> conexao) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    OutboxDeTeste fila;                     // one a terminal: its entries are its own
    CancelamentoVendaRepository repo(conexao, fila);
    // Only AppException counts as a refusal. Anything else would escape the thread function and
    // end the whole test program.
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
  // Both threads must be finished before the guard is checked and before db, which the first
  // thread was using, is queried again.
  a.join();
  c.join();
  guardaDaSegunda.verificar();
  EXPECT_EQ(iniciadas.load(), 1);
  EXPECT_EQ(recusadas.load(), 1);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = 'v1'").value_or(-1), 1);
  // Two steps in all, those of the accepted run: the refused start left none behind.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sale_cancellation_steps").value_or(-1), 2);
}

// A run left silent is closed by the terminal that resumes the sale; when the first one wakes,
// its step (with what the step did in its transaction) and its end are refused, and the record
// keeps what the second terminal stored.
TEST_P(EngineSuite, ARunClosedByAnotherTerminalWritesNothingMore) {
  CancelamentoBanco b(*db, created);
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  using StE = StatusEtapaCancelamentoVenda;
  // Starting an hour back leaves room for the whole story in the past: start at t0, the other
  // terminal at t0 + 1800 s, the late writes at t0 + 1900 s.
  const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-3600);
  CancelamentoVendaRepository repo(db, b.fila);
  const CancelamentoVendaModel parado = CancelamentoBanco::registro(t0);
  repo.iniciarExecucao(parado, t0, 300);
  const CancelamentoVendaEtapaModel rodando = parado.steps[1].copyWith({.status = StE::RUNNING, .startedAt = t0});
  repo.updateStep(rodando, StE::PENDING);

  OutboxDeTeste filaDaSegunda;
  // Starting a new run for the same sale is what closes the silent one; no separate call does it.
  CancelamentoVendaRepository(segunda, filaDaSegunda)
      .iniciarExecucao(CancelamentoBanco::registro(t0.addSecs(1800)), t0.addSecs(1800), 300);
  // A table name can't be a bound parameter, so it is put into the text; the callers pass literals
  // only. The id is bound.
  auto status = [&](const char* tabela, const QString& id) {
    return db->rawQuery(QStringLiteral("SELECT status FROM %1 WHERE id = ?").arg(QLatin1String(tabela)), {id})
        .value(0)
        .value(QStringLiteral("status"))
        .toString();
  };
  ASSERT_EQ(status("sale_cancellations", parado.id), QStringLiteral("FAILED"));

  // The exception has to leave the callback for the transaction to roll back, taking the sale's
  // update with it. ADD_FAILURE throws nothing, so an accepted write can't be mistaken for a
  // refusal.
  try {
    db->transaction([&](DatabaseTransaction& tx) {
      tx.rawUpdate(QStringLiteral("UPDATE vendas SET atualizado_em = 'efeito da etapa' WHERE id = 'v1'"));
      repo.updateStep(tx, rodando.copyWith({.status = StE::SUCCESS, .finishedAt = t0.addSecs(1900)}), StE::RUNNING);
    });
    ADD_FAILURE() << "the step of a closed run was written";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("encerrado em outro terminal"))) << e.mensagem().toStdString();
  }
  // Closing the run changed the record, not this step, which still shows what the first terminal
  // last stored.
  EXPECT_EQ(status("sale_cancellation_steps", rodando.id), QStringLiteral("RUNNING"));
  EXPECT_EQ(db->rawQuery("SELECT atualizado_em FROM vendas WHERE id = 'v1'").value(0).value("atualizado_em").toString(),
            QStringLiteral("x"));
  EXPECT_THROW(repo.updateCancellationStatus(parado.id, StatusCancelamentoVenda::PROCESSING,
                                             StatusCancelamentoVenda::COMPLETED, t0.addSecs(1900)),
               AppException);
  EXPECT_EQ(status("sale_cancellations", parado.id), QStringLiteral("FAILED"));
  guardaDaSegunda.verificar();
}

// Two windows ending one run at the same moment, each from the processing it read: one ends it,
// the other is refused, and the record holds the end that was not refused.
TEST_P(EngineSuite, ARunEndedTwiceAtOnceEndsOnce) {
  CancelamentoBanco b(*db, created);
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  // Each round starts a new run on the same sale, which also shows that a run ended either way
  // doesn't block the next start.
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const CancelamentoVendaModel c = CancelamentoBanco::registro(agora);
    CancelamentoVendaRepository(db, b.fila).iniciarExecucao(c, agora, 300);
    // Indexed by terminal number. The two ends differ so that the stored status tells whose write
    // stood.
    const StatusCancelamentoVenda fins[] = {StatusCancelamentoVenda::COMPLETED,
                                            StatusCancelamentoVenda::PARTIALLY_REVERSED};
    std::atomic<int> gravados{0}, recusados{0};
    std::atomic<int> vencedor{-1};
    emDoisTerminais(db, segunda, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste fila;
      try {
        CancelamentoVendaRepository(d, fila).updateCancellationStatus(c.id, StatusCancelamentoVenda::PROCESSING,
                                                                      fins[terminal], agora);
        ++gravados;
        vencedor = terminal;
      } catch (const AppException&) {
        ++recusados;
      }
    });
    EXPECT_EQ(gravados.load(), 1);
    EXPECT_EQ(recusados.load(), 1);
    // Stops here if nobody won, since -1 would index before the start of fins.
    ASSERT_GE(vencedor.load(), 0);
    EXPECT_EQ(
        db->rawQuery("SELECT status FROM sale_cancellations WHERE id = ?", {c.id}).value(0).value("status").toString(),
        CancelamentoVendaTexto::nome(fins[vencedor.load()]));
  }
  guardaDaSegunda.verificar();
}
