// The synchronisation cycle against the central server's stand-in process: the order of its
// steps, the outcome with the server down, the back-off after failures on a clock moved by
// hand, the outbox upkeep, the counts and the cycle a local change asks for.
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

class SyncCicloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // This has to precede the first QSettings object, since setPath does not touch objects that
    // already exist. On Windows and macOS the native format ignores the path, so there only the
    // removals here and in TearDown keep the stored value from passing between tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase("frase-de-teste-do-ciclo");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set("saas_api_url", servidor_->baseUrl());
    }
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    SyncService::TemposLimite t;
    t.pushMs = t.registroMs = t.pareamentoMs = t.terminaisMs = t.saudeMs = t.pullMs = 1500;
    sync_->definirTemposLimite(t);
    sync_->usarCircuitBreaker(&breaker_);
    sync_->usarRelogio(relogio_);
    ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001",
                                         SyncService::formatarTenantId("12.345.678/0001-90"), "Loja Teste"));
  }
  // The service goes first because it holds the database and a pointer to the breaker. The
  // fixture's own hold on the database is dropped before the shared helper closes it.
  void TearDown() override {
    sync_.reset();
    servidor_.reset();
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Seconds from the clock's now to the armed cycle.
  double segundosAteProximo() const {
    // Gives -1 when no cycle is armed, a value outside every window the tests check, so a missing
    // timer fails them instead of passing as a short wait.
    const auto quando = sync_->proximoCicloEm();
    return quando ? relogio_.now().msecsTo(*quando) / 1000.0 : -1;
  }
  DbRow entrada(const QString& id) {
    const DbRows r = db_->rawQuery("SELECT * FROM sync_outbox WHERE id = ?", {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // Writes the row directly instead of through adicionarOutbox, because the tests need states,
  // attempt counts and retry times that a new entry does not have. A null proxima leaves the entry
  // without a retry time.
  void entradaCrua(const QString& id, const QString& entity, const QString& status, int tentativas,
                   const QVariant& proxima) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert("sync_outbox", {{"id", id},
                                  {"entity", entity},
                                  {"entity_id", id + "-linha"},
                                  {"operation", "UPDATE"},
                                  {"payload", QStringLiteral("{\"id\":\"%1-linha\"}").arg(id)},
                                  {"status", status},
                                  {"attempts", tentativas},
                                  {"next_attempt_at", proxima},
                                  {"created_at", "2026-01-01T00:00:00.000Z"}});
    }
  }
  QStringList descricoes() const {
    QStringList out;
    // The local copy is needed so that both iterators belong to the same list.
    const QList<SyncLogItem> itens = sync_->itensLog();
    for (auto it = itens.crbegin(); it != itens.crend(); ++it) out << it->descricao;  // oldest first
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  // Declared after relogio_, which its initialiser uses, and before sync_, which keeps a pointer
  // to it. Members are destroyed in reverse order, so the service would go before the breaker even
  // without TearDown.
  SyncCircuitBreaker breaker_{relogio_};
  std::unique_ptr<SyncService> sync_;
};

TEST_F(SyncCicloTest, AGoodCycleRunsItsStepsInOrderSendsTheQueueAndWaitsFifteenSeconds) {
  sync_->adicionarOutbox(*db_, "clientes", "c-1", "INSERT", {{"id", "c-1"}, {"nome", "Ana"}});
  sync_->adicionarOutbox(*db_, "label_templates", "l-1", "INSERT", {{"id", "l-1"}});  // never sent
  QStringList etapas;
  SyncService::EtapasExternas externas;
  externas.enviarImagens = [&] {
    etapas << QStringLiteral("envio:%1").arg(sync_->etapaAtual());
    // The throw comes after the step is noted, so the list still shows the call. The cycle must go
    // on to the download at step 4 and end up to date.
    throw std::runtime_error("disco cheio");  // ignored
  };
  externas.baixarImagens = [&] { etapas << QStringLiteral("download:%1").arg(sync_->etapaAtual()); };
  sync_->definirEtapasExternas(externas);

  sync_->executarCiclo();

  EXPECT_EQ(sync_->status(), SyncStatusState::upToDate) << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(sync_->etapaAtual(), 5);
  EXPECT_EQ(sync_->falhasConsecutivas(), 0);
  EXPECT_EQ(sync_->duracaoUltimoCiclo(), 1);  // the clock stood still: never 0
  EXPECT_TRUE(sync_->ultimaSincronizacao().has_value());
  EXPECT_FALSE(sync_->sincronizando());
  // Compared before the later cycles of this test, since the hooks stay installed and write to
  // this same list.
  EXPECT_EQ(etapas, (QStringList{"envio:3", "download:4"}));
  EXPECT_EQ(descricoes(), (QStringList{"Iniciando sincronização", "Conexão estabelecida", "Verificando pendências",
                                       "Sincronização concluída"}));
  // The entry must be gone from the outbox altogether, not merely marked as sent.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'label_templates'").value_or(-1), 0);
  EXPECT_EQ(
      db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c-1' AND status = 'SYNCED'").value_or(-1),
      1);
  // the stand-in counts what the terminal sent: the pushed customer and the scan's rows
  EXPECT_EQ(sync_->contagemServidor().value("clientes"), sync_->contagemLocal().value("clientes") + 1);
  EXPECT_EQ(sync_->pendentes(), 0);
  EXPECT_NEAR(segundosAteProximo(), 15, 0.01);
  // the terminal got its block of sale numbers, and asks for no other while 100 are left
  const QString faixas = "SELECT COUNT(*) FROM vendas_numeracao_faixas WHERE fim - inicio + 1 = 500";
  EXPECT_EQ(db_->firstIntValue(faixas).value_or(-1), 1);
  {
    const auto preparo = preparoDoTeste();
    // The block is inclusive at both ends: with numbers 1 to 500, proximo becomes 401 and 401 to
    // 500 are 100 numbers, still enough.
    db_->rawUpdate("UPDATE vendas_numeracao_faixas SET proximo = fim - 99");
  }
  sync_->executarCiclo();
  EXPECT_EQ(db_->firstIntValue(faixas).value_or(-1), 1);
  {
    const auto preparo = preparoDoTeste();
    // One number fewer: proximo becomes 402 in the same example, 99 are left, and the next cycle
    // must fetch a second block.
    db_->rawUpdate("UPDATE vendas_numeracao_faixas SET proximo = fim - 98");
  }
  sync_->executarCiclo();
  EXPECT_EQ(db_->firstIntValue(faixas).value_or(-1), 2);
}

TEST_F(SyncCicloTest, WithTheServerDownTheCycleEndsOfflineWithoutCountingAFailure) {
  servidor_->matar();
  sync_->executarCiclo();
  EXPECT_EQ(sync_->status(), SyncStatusState::offline);
  EXPECT_EQ(sync_->etapaAtual(), 0);
  EXPECT_EQ(sync_->falhasConsecutivas(), 0);
  EXPECT_EQ(descricoes().last(), "Falha na conexão");
  // An offline end counts as zero failures, so the wait depends on the queue alone: 15 seconds
  // when it is empty, 3 once an entry waits, as below.
  EXPECT_NEAR(segundosAteProximo(), 15, 0.01);

  sync_->adicionarOutbox(*db_, "clientes", "c-2", "INSERT", {{"id", "c-2"}});
  sync_->executarCiclo();
  EXPECT_EQ(sync_->status(), SyncStatusState::offline);
  EXPECT_EQ(sync_->pendentes(), 1);
  EXPECT_NEAR(segundosAteProximo(), 3, 0.01);  // entries wait
}

TEST_F(SyncCicloTest, FailedPushesBackOffInTheWindowsOfTheirCount) {
  CentralServerProcesso::Falha f;
  f.status = 500;
  f.corpo = "{\"sucesso\":false}";
  f.tipo = "application/json";
  // Only the push fails; the other routes still answer, so the cycle gets past the connection
  // check and counts a failure instead of ending offline.
  servidor_->definirFalha("/api/sync/push", f);
  sync_->adicionarOutbox(*db_, "clientes", "c-3", "INSERT", {{"id", "c-3"}});
  // Each window is a base wait of 1, 2, 5, 10, 30 or 60 seconds plus up to 2 seconds of jitter.
  // The seventh failure repeats the sixth window, which shows the cap.
  const std::pair<int, int> janelas[] = {{1, 3}, {2, 4}, {5, 7}, {10, 12}, {30, 32}, {60, 62}, {60, 62}};
  int n = 0;
  for (const auto& [de, ate] : janelas) {
    SCOPED_TRACE(++n);
    relogio_.advanceSecs(120);  // past the breaker's cooling-off
    {
      const auto preparo = preparoDoTeste();
      db_->execute("UPDATE sync_outbox SET next_attempt_at = NULL");  // and the entry's own back-off
    }
    sync_->executarCiclo();
    EXPECT_EQ(sync_->status(), SyncStatusState::idle);  // a partial cycle
    EXPECT_EQ(sync_->falhasConsecutivas(), n);
    const double s = segundosAteProximo();
    EXPECT_GE(s, de);
    EXPECT_LE(s, ate);
  }
  // The cycles reached the server but none completed, so no synchronisation time may be recorded.
  EXPECT_FALSE(sync_->ultimaSincronizacao().has_value());

  servidor_->limparFalhas();
  relogio_.advanceSecs(120);
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
  }
  sync_->executarCiclo();
  EXPECT_EQ(sync_->status(), SyncStatusState::upToDate);
  // One good cycle clears all seven failures at once; the count does not step down.
  EXPECT_EQ(sync_->falhasConsecutivas(), 0);
}

TEST(SyncCicloAtraso, TheDelayTableHoldsForEveryCountOfFailures) {
  // With no failures, or a negative count, jitter is ignored and the queue decides between 3000
  // and 15000. With failures the queue is ignored: 2 failures, 5 pending and jitter 2 give 2000 +
  // 2000 = 4000. Forty failures stay at the 60000 base.
  struct Caso {
    int falhas, pendentes, jitter;
    qint64 ms;
  } casos[] = {{0, 1, 2, 3000}, {0, 0, 2, 15000}, {-1, 0, 0, 15000}, {1, 0, 0, 1000},  {2, 5, 2, 4000},
               {3, 0, 1, 6000}, {4, 0, 0, 10000}, {5, 0, 2, 32000},  {6, 0, 0, 60000}, {40, 0, 2, 62000}};
  for (const Caso& c : casos)
    EXPECT_EQ(SyncService::atrasoAdaptativoMs(c.falhas, c.pendentes, c.jitter), c.ms) << c.falhas << " " << c.jitter;
}

TEST_F(SyncCicloTest, TheCycleReturnsInterruptedEntriesToTheQueueKeepingTheirAttemptsAndRetryTimes) {
  // A retry time this far ahead keeps the cycle from sending the two entries, so what is read
  // afterwards is the work of the upkeep alone.
  const QString futuro = "2999-01-01T00:00:00.000Z";
  entradaCrua("enviando", "clientes", "SENDING", 3, futuro);
  entradaCrua("com-erro", "clientes", "ERROR", 2, futuro);
  // With no retry time to hold it back, only its status keeps this entry from being sent.
  entradaCrua("conflito", "clientes", "CONFLICT", 0, QVariant());
  sync_->executarCiclo();
  const DbRow enviando = entrada("enviando");
  EXPECT_EQ(enviando.value("status"), "PENDING");
  EXPECT_EQ(enviando.value("attempts").toInt(), 3);
  EXPECT_EQ(enviando.value("next_attempt_at"), futuro);
  const DbRow erro = entrada("com-erro");
  EXPECT_EQ(erro.value("status"), "ERROR");
  EXPECT_EQ(erro.value("attempts").toInt(), 2);
  EXPECT_EQ(entrada("conflito").value("status"), "CONFLICT");

  // only the operator's reprocess starts them again at once; a conflict, an edit the pull already
  // superseded, is never sent again (it would win on the server over the change taken here)
  {
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    sync_->reprocessarTodasPendencias();
  }
  // Reprocessing can return while its cycle is still running, so the statuses are read only after
  // the wait.
  sync_->aguardarCiclo();
  for (const char* id : {"enviando", "com-erro"}) {
    EXPECT_EQ(entrada(id).value("status"), "SYNCED") << id;
  }
  EXPECT_EQ(entrada("conflito").value("status"), "CONFLICT");
}

TEST_F(SyncCicloTest, ServerCountsAreTakenKeptOrReplacedByTheLocalOnesByTheAnswer) {
  sync_->carregarContagens();
  const QHash<QString, qint64> locais = sync_->contagemLocal();
  // Were the local counts all zero, matching the server's to them in the first case would prove
  // nothing.
  ASSERT_GT(locais.value("outros"), 0);  // the seeded payment methods and users
  EXPECT_EQ(sync_->contagemServidor().value("produtos"), 0);

  struct Caso {
    const char* nome;
    int status;
    const char* corpo;
    const char* esperado;  // "locais", "antes" or a JSON-given value of "produtos"
  } casos[] = {
      {"500", 500, "{}", "locais"},
      {"sem counts", 200, "{\"sucesso\":true}", "antes"},
      {"valores", 200, "{\"sucesso\":true,\"counts\":{\"produtos\":\"7\",\"clientes\":\"x\"}}", "7"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // a distinct value before each case, so that "kept" can be told from "replaced"
    CentralServerProcesso::Falha f;
    f.status = 200;
    f.tipo = "application/json";
    f.corpo = "{\"sucesso\":true,\"counts\":{\"produtos\":41}}";
    // Each prepared answer serves one request. The same f is reused below with this limit, so
    // every carregarContagens call meets exactly the answer set just before it.
    f.vezes = 1;
    servidor_->definirFalha("/api/sync/counts", f);
    sync_->carregarContagens();
    ASSERT_EQ(sync_->contagemServidor().value("produtos"), 41);
    f.status = c.status;
    f.corpo = c.corpo;
    servidor_->definirFalha("/api/sync/counts", f);
    sync_->carregarContagens();
    const QHash<QString, qint64> servidor = sync_->contagemServidor();
    // Wrapped in QByteArray so that the text is compared, not the pointers.
    if (QByteArray(c.esperado) == "locais") {
      EXPECT_EQ(servidor, sync_->contagemLocal());
    } else if (QByteArray(c.esperado) == "antes") {
      EXPECT_EQ(servidor.value("produtos"), 41);
    } else {
      // The count came as the JSON string "7", and must still be read as a number.
      EXPECT_EQ(servidor.value("produtos"), 7);
      EXPECT_EQ(servidor.value("clientes"), sync_->contagemLocal().value("clientes"));  // unreadable: local
      EXPECT_EQ(servidor.value("vendas"), 0);                                           // missing: 0
    }
  }
}

TEST_F(SyncCicloTest, ALocalChangeAsksForACycleAfterHalfASecondOfQuietAndOneRuns) {
  bool solicitada = false;
  bool concluido = false;
  QObject::connect(sync_.get(), &SyncService::sincronizacaoSolicitada, [&] { solicitada = true; });
  QObject::connect(sync_.get(), &SyncService::cicloConcluido, [&] { concluido = true; });
  sync_->adicionarOutbox(*db_, "clientes", "c-9", "INSERT", {{"id", "c-9"}, {"nome", "Caio"}});
  QElapsedTimer t;
  t.start();
  // The quiet period runs on a real timer that fires only while events are processed, so moving
  // the manual clock would not help. The 20 second limit keeps a cycle that never comes from
  // hanging the test.
  while (!concluido && t.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  EXPECT_TRUE(solicitada);
  ASSERT_TRUE(concluido);
  // The stopwatch starts after the change was queued, so part of the quiet period may already have
  // passed; the 50 ms allow for that.
  EXPECT_GE(t.elapsed(), SyncService::kDebounceMs - 50);
  EXPECT_EQ(
      db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c-9' AND status = 'SYNCED'").value_or(-1),
      1);
  sync_->cancelarTimers();
  EXPECT_FALSE(sync_->proximoCicloEm().has_value());
}

}  // namespace
