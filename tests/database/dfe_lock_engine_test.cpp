// The DF-e distribution lock on every engine: terminals sharing one database take it with one
// conditional update, so that of several trying at the same moment exactly one holds it, and
// another owner takes it only after it expired.
#include "engine_suite.h"

#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "repositories/dfe_sync_state_repository.h"
#include "support/preparo_do_teste.h"

#include <atomic>
#include <thread>
#include <vector>

// Races four connections for one lock row, then takes that lock through refusal, expiry, takeover
// and release. Every repository here reads the same manual clock, so expiry comes from advancing
// it and no real time passes. The steps build on each other: the version checks count the
// successful lock changes made so far, so an added acquire or release shifts the later figures.
TEST_P(EngineSuite, DfeLockIsHeldByOneTerminalAndTakenOverOnlyAfterExpiry) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas DF-e";
  constexpr int kTerminais = 4;
  const char* ddl = R"(CREATE TABLE IF NOT EXISTS dfe_sincronizacao_estado (
  id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, ambiente TEXT NOT NULL,
  ultimo_nsu TEXT NOT NULL DEFAULT '000000000000000', maior_nsu TEXT NOT NULL DEFAULT '000000000000000',
  ultima_consulta_em TEXT, ultima_consulta_sucesso_em TEXT, ultimo_cstat TEXT, ultimo_xmotivo TEXT,
  status TEXT NOT NULL DEFAULT 'IDLE', versao INTEGER NOT NULL DEFAULT 1, lock_owner TEXT,
  lock_adquirido_em TEXT, lock_expira_em TEXT, criado_em TEXT NOT NULL, atualizado_em TEXT NOT NULL,
  UNIQUE (empresa_id, ambiente)))";
  db->execute(QString::fromLatin1(ddl));
  std::vector<std::shared_ptr<Database>> terminais{db};
  for (int i = 1; i < kTerminais; ++i) terminais.push_back(anotherConnection());
  ManualClock relogio(QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC));
  OutboxDeTeste outbox;
  // The row is created before the threads start, so they compete for the lock alone and not for
  // inserting the row.
  DfeSyncStateRepository(db, outbox, relogio).getOuCriarEstado("PRODUCAO", "emp-1");

  std::atomic<int> ganhos{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kTerminais; ++t)
    threads.emplace_back([&, t] {
      const auto preparo = preparoDoTeste();  // a thread holds its own
      OutboxDeTeste o;
      if (DfeSyncStateRepository(terminais[static_cast<std::size_t>(t)], o, relogio)
              .tentarAdquirirLock("PRODUCAO", "emp-1", QStringLiteral("PID_%1").arg(t)))
        ++ganhos;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(ganhos.load(), 1);

  DfeSyncStateRepository outro(terminais[1], outbox, relogio);
  const DfeSincronizacaoEstadoModel e = outro.getOuCriarEstado("PRODUCAO", "emp-1");
  ASSERT_TRUE(e.lockOwner.has_value());
  // The row starts at version 1 and the single winner raised it to 2; the three refused attempts
  // left it alone.
  EXPECT_EQ(e.versao, 2);
  EXPECT_EQ(e.status, StatusDfeSync::sincronizando);
  EXPECT_FALSE(outro.tentarAdquirirLock("PRODUCAO", "emp-1", "PID_outro"));
  // One second short of the limit the lock still holds; the further second below lands exactly on
  // kLockSegundos, which already counts as expired.
  relogio.advanceSecs(DfeSyncStateRepository::kLockSegundos - 1);
  EXPECT_FALSE(outro.tentarAdquirirLock("PRODUCAO", "emp-1", "PID_outro"));
  relogio.advanceSecs(1);
  EXPECT_TRUE(outro.tentarAdquirirLock("PRODUCAO", "emp-1", "PID_outro"));
  outro.liberarLock("PRODUCAO", "emp-1", StatusDfeSync::idle, "PID_outro");
  const DfeSincronizacaoEstadoModel livre =
      DfeSyncStateRepository(db, outbox, relogio).getOuCriarEstado("PRODUCAO", "emp-1");
  EXPECT_FALSE(livre.lockOwner.has_value());
  EXPECT_EQ(livre.status, StatusDfeSync::idle);
  // 2 after the race, 3 after the takeover by PID_outro, 4 after its release; the two refusals in
  // between added nothing.
  EXPECT_EQ(livre.versao, 4);
  EXPECT_TRUE(outbox.entradas.isEmpty());  // the state row stays on this database
}
