// The integrity diagnostic's local checks on every engine, on databases the program itself
// built: the table list through the catalogue, the registry's counters, the outbox query.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/uuid_util.h"
#include "banco_do_programa.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_diagnostic_service.h"
#include "support/banco_modelo.h"
#include "support/test_env.h"

namespace {

// One engine per run of the suite: nome goes into the test's name and tipo picks the database. The
// "mariadb" entry runs as DatabaseType::mysql.
struct MotorDiagnostico {
  std::string nome;
  DatabaseType tipo;
};

// GoogleTest finds this by argument lookup and prints the engine's name in place of the struct's
// raw bytes.
void PrintTo(const MotorDiagnostico& m, std::ostream* os) { *os << m.nome; }

class SyncDiagnosticEngineTest : public ::testing::TestWithParam<MotorDiagnostico> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before the database is opened, because the path only affects QSettings objects created
    // after it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite)
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
  }
  // Runs even when SetUp stopped early, so db_ may still be null here.
  void TearDown() override {
    // Rows go by id, as a server database outlives the test and may hold rows of others.
    if (db_ && !ids_.isEmpty())
      for (const QString& id : ids_) db_->rawUpdate("DELETE FROM sync_outbox WHERE id = ?", {id});
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // Queues one outbox row under a fresh id, which is also its entity_id. The id is noted before
  // the insert so that TearDown can delete the row.
  void fila(const QString& status, int tentativas) {
    const QString id = UuidUtil::v4();
    ids_ << id;
    db_->insert("sync_outbox", {{"id", id},
                                {"tenant_id", "TENANT-DIAG"},
                                {"entity", "clientes"},
                                {"entity_id", id},
                                {"operation", "UPDATE"},
                                {"payload", "{}"},
                                {"status", status},
                                {"attempts", tentativas},
                                {"created_at", "2026-01-01T00:00:00.000Z"}});
  }
  // Reads the number after the label in one " | " part, counted from 0: with "x: 3 | y: 2", part 1
  // is "y: 2" and gives 2. A missing part or a text that is no number gives 0.
  static int numero(const QString& detalhes, int parte) {
    return detalhes.section(" | ", parte, parte).section(": ", 1).toInt();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QStringList ids_;
};

TEST_P(SyncDiagnosticEngineTest, TheLocalChecksRunOnTheEngineAndCountTheOutbox) {
  SyncHealthReport antes = SyncDiagnosticService::instance().executarDiagnosticoCompleto(db_);
  // Fatal on a mismatch, since steps[3] is indexed further down.
  ASSERT_EQ(antes.steps.size(), 5);
  // Three rows that must raise the first figure by 3 and the second by only 2.
  fila("PENDING", 12);
  fila("ERROR", 0);
  fila("PENDING", 1);
  const SyncHealthReport r = SyncDiagnosticService::instance().executarDiagnosticoCompleto(db_);
  ASSERT_EQ(r.steps.size(), 5);
  // the table list comes from the catalogue on every engine (unmapped tables are named in the log)
  EXPECT_EQ(r.steps[2].title, "Cobertura de Entidades");
  EXPECT_FALSE(r.steps[2].message.isEmpty());
  const DiagnosticStep& outbox = r.steps[3];
  // Holds whatever the database had before, as the rows just queued are enough to fail this step.
  EXPECT_FALSE(outbox.success);
  // other tests of this program may share the server database: count the difference
  EXPECT_EQ(numero(outbox.details, 0) - numero(antes.steps[3].details, 0), 3) << outbox.details.toStdString();
  EXPECT_EQ(numero(outbox.details, 1) - numero(antes.steps[3].details, 1), 2) << outbox.details.toStdString();
  EXPECT_FALSE(r.isHealthy);
}

// Becomes the suffix of the test's name, so each nome must be unique and made of letters, digits
// or underscores.
std::string nomeMotorDiagnostico(const ::testing::TestParamInfo<MotorDiagnostico>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncDiagnosticEngineTest,
                         ::testing::Values(MotorDiagnostico{"sqlite", DatabaseType::sqlite},
                                           MotorDiagnostico{"postgresql", DatabaseType::postgresql},
                                           MotorDiagnostico{"mariadb", DatabaseType::mysql}),
                         nomeMotorDiagnostico);

}  // namespace
