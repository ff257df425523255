/*
 * Checks how the service decides whether a terminal still needs its first synchronisation. Each
 * case gets a new SQLite file with the two tables the decision depends on, fills the settings and
 * perhaps one sync_state row, and compares the answer. A second test covers a database that cannot
 * be read, or none at all, where the answer is yes.
 */
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "services/sync_service/sync_bootstrap_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

// The scope object stays alive until the function returns, so it covers the creation of the tables
// but not the caller's later inserts.
std::shared_ptr<SqliteDatabase> freshDatabase(const QTemporaryDir& dir) {
  auto db = SqliteDatabase::open(dir.filePath(QStringLiteral("pdv.db")));
  const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
  db->execute(QStringLiteral(
      "CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT);"
      "CREATE TABLE sync_state (empresa_id TEXT NOT NULL, filial_id TEXT NOT NULL, installation_id TEXT NOT NULL, "
      "terminal_id TEXT NOT NULL, initial_sync_completed INTEGER, PRIMARY KEY (empresa_id, filial_id));"));
  return db;
}

}  // namespace

TEST(ShellBootstrapCheck, DecidesFromTheSettingsAndTheSyncState) {
  struct Case {
    const char* nome;
    QList<QPair<QString, QVariant>> settings;
    // Two kinds of nothing are told apart: std::nullopt inserts no row, while an empty QVariant
    // inserts a row whose flag is NULL.
    std::optional<QVariant> syncRow;  // initial_sync_completed of the tenant's row
    QString rowStore;
    bool expected;
  };
  const QString tenant = QStringLiteral("saas_tenant_id");
  // Without saas_store_id the row of STORE-001 is the one that counts, so "linha concluída"
  // answers no. "outra loja" sets S2, and the same finished row no longer answers for it. A
  // document made of zeros gives no even with a tenant set.
  const QList<Case> cases = {
      {"sem empresa", {}, std::nullopt, {}, false},
      {"tenant padrão", {{tenant, QStringLiteral("TENANT-DEFAULT-001")}}, std::nullopt, {}, false},
      {"tenant em branco",
       {{tenant, QStringLiteral("  ")}, {QStringLiteral("cnpj_cpf"), QStringLiteral("123")}},
       std::nullopt,
       {},
       false},
      {"concluída nas configurações",
       {{tenant, QStringLiteral("t1")}, {QStringLiteral("initial_sync_completed"), "1"}},
       std::nullopt,
       {},
       false},
      {"documento só de zeros",
       {{tenant, QStringLiteral("t1")}, {QStringLiteral("cnpj_cpf"), "00.000.000/0000-00"}},
       std::nullopt,
       {},
       false},
      {"sem linha", {{tenant, QStringLiteral("t1")}}, std::nullopt, {}, true},
      {"linha concluída", {{tenant, QStringLiteral("t1")}}, QVariant(1), QStringLiteral("STORE-001"), false},
      {"linha pendente", {{tenant, QStringLiteral("t1")}}, QVariant(0), QStringLiteral("STORE-001"), true},
      {"linha nula", {{tenant, QStringLiteral("t1")}}, QVariant(), QStringLiteral("STORE-001"), true},
      {"outra loja",
       {{tenant, QStringLiteral("t1")}, {QStringLiteral("saas_store_id"), "S2"}},
       QVariant(1),
       QStringLiteral("STORE-001"),
       true},
      {"cnpj como tenant", {{QStringLiteral("cnpj_cpf"), QStringLiteral("12345678000199")}}, std::nullopt, {}, true},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    auto db = freshDatabase(dir);
    for (const auto& [k, v] : c.settings) {
      const auto preparo = preparoDoTeste();
      db->rawInsert(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, ?)"), {k, v});
    }
    if (c.syncRow) {
      // The row takes its company from the first setting, so a case with a row must list the
      // tenant first.
      const QString empresa = c.settings.isEmpty() ? QString() : c.settings.first().second.toString();
      db->rawInsert(QStringLiteral("INSERT INTO sync_state (empresa_id, filial_id, installation_id, terminal_id, "
                                   "initial_sync_completed) VALUES (?, ?, 'i', 't', ?)"),
                    {empresa, c.rowStore, *c.syncRow});
    }
    EXPECT_EQ(SyncBootstrapService::instance().verificarNecessidadeBootstrap(db), c.expected) << c.nome;
    // Closed before dir goes out of scope and removes the folder holding the file.
    db->close();
  }
}

TEST(ShellBootstrapCheck, AFailingCheckAnswersYesAndSaysWhy) {
  QTemporaryDir dir;
  auto db = SqliteDatabase::open(dir.filePath(QStringLiteral("vazio.db")));  // no tables at all
  testing::internal::CaptureStderr();
  // A query on a missing table fails, and the failure becomes a yes with its reason on stderr, so
  // a broken check leads to a synchronisation instead of skipping it.
  EXPECT_TRUE(SyncBootstrapService::instance().verificarNecessidadeBootstrap(db));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[BOOTSTRAP-CHECK] Erro ao verificar necessidade: "), std::string::npos) << err;
  // Outside the captured output: for a null database only the answer is checked.
  EXPECT_TRUE(SyncBootstrapService::instance().verificarNecessidadeBootstrap(nullptr));
}
