/*
 * Follows a database configuration through its life: compared for identity, saved to a settings
 * file, read back, completed with candidate passwords and used to open or switch the connection.
 * The fixture points the configuration store at a temporary folder and closes the process-wide
 * manager around each of its tests, because both are shared state that would carry over. The
 * failure cases need no server, as they aim at a local port that was just released. The two cases
 * that need PostgreSQL ask for it before doing any work.
 */
#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/adapters/sql_server_connection.h"
#include "core/database/models/identidade_do_banco.h"
#include "core/database/server_database_opener.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_environment_service.h"
#include "core/database/services/database_manager.h"
#include "scratch_databases.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  // Listening on port 0 makes the system pick a free port. Once the socket closes again, a
  // connection to that number is refused at once instead of waiting for a timeout.
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  // Read before close(), because a QTcpServer that is not listening reports port 0.
  const int port = s.serverPort();
  s.close();
  return port;
}

// Keeps the engine's defaults except for the port and the password. The password is a distinctive
// text, so that the failed-switch test can search the log for it.
DatabaseConfiguration unreachable(DatabaseType type) {
  DatabaseConfiguration c = DatabaseConfiguration::defaultFor(type);
  c.port = closedPort();
  c.password = QStringLiteral("segredo-de-teste");
  return c;
}

// gtest builds a new fixture object for each test, so each starts with an empty folder and no
// saved configuration. QTemporaryDir removes the folder with the object, after TearDown has moved
// the store's path away from it.
class ServerConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Set before the manager is touched, so that anything read from the store from here on comes
    // from this folder.
    DatabaseConfigurationStore::setSettingsPathForTests(dir.filePath(QStringLiteral("prefs.ini")));
    DatabaseManager::instance().close();
  }
  void TearDown() override {
    DatabaseManager::instance().close();
    DatabaseConfigurationStore::setSettingsPathForTests({});
  }
  // Reads the entry straight from the INI file, bypassing the store, to show the form on disk
  // instead of the decoded value. A missing entry gives an empty string.
  QString rawSaved() const {
    QSettings s(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    return s.value(QLatin1String(DatabaseConfigurationStore::kKey)).toString();
  }
  QTemporaryDir dir;
};

}  // namespace

// One database whatever names it: loopback names, the engine's default port, a file's path
// through "..", a link or its data-folder name; another name, port, engine or file is another.
TEST(IdentidadeDoBanco, NamesOfOneDatabaseAreOneDatabase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder has to exist for "sub/../pdv.db" to resolve on the file system.
  QDir(dir.path()).mkpath("sub");
  const auto arquivo = [&](const QString& caminho) {
    DatabaseConfiguration c = DatabaseConfiguration::defaultSqlite();
    c.database = caminho;
    return c;
  };
  const QString pdv = dir.filePath("pdv.db");
  // Creates the empty file that the link and the ".." path resolve to. The temporary QFile closes
  // it at the end of the statement.
  QFile(pdv).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(pdv, dir.filePath("atalho.db")));
  // The user name has a default because it is not part of a database's identity; the one row that
  // passes it still expects the same database.
  const auto servidor = [](DatabaseType t, const char* host, int porta, const char* nome, const char* usuario = "") {
    DatabaseConfiguration c;
    c.type = t;
    c.host = QString::fromLatin1(host);
    c.port = porta;
    c.database = QString::fromLatin1(nome);
    c.username = QString::fromLatin1(usuario);
    return c;
  };
  using T = DatabaseType;
  const DatabaseConfiguration pg = servidor(T::postgresql, "127.0.0.1", 5432, "mig_pg");
  const struct {
    const char* nome;
    DatabaseConfiguration a, b;
    bool mesmo;
  } casos[] = {
      {"localhost", pg, servidor(T::postgresql, "localhost", 5432, "mig_pg"), true},
      {"::1 e porta padrão", pg, servidor(T::postgresql, "::1", 0, "mig_pg"), true},
      {"[::1] e outro usuário", pg, servidor(T::postgresql, "[::1]", 5432, "mig_pg", "outro"), true},
      {"LOCALHOST com espaços", pg, servidor(T::postgresql, " LOCALHOST ", 5432, " mig_pg "), true},
      {"outra porta", pg, servidor(T::postgresql, "127.0.0.1", 5433, "mig_pg"), false},
      {"outro banco", pg, servidor(T::postgresql, "127.0.0.1", 5432, "mig_pg2"), false},
      {"outro motor", pg, servidor(T::mysql, "127.0.0.1", 5432, "mig_pg"), false},
      {"outro servidor", pg, servidor(T::postgresql, "10.0.0.9", 5432, "mig_pg"), false},
      {"nome vazio é o padrão", servidor(T::mysql, "127.0.0.1", 3306, "pdv"), servidor(T::mysql, "", 0, ""), true},
      {"arquivo por ..", arquivo(pdv), arquivo(dir.filePath("sub/../pdv.db")), true},
      {"arquivo por atalho", arquivo(pdv), arquivo(dir.filePath("atalho.db")), true},
      {"outro arquivo", arquivo(pdv), arquivo(dir.filePath("outro.db")), false},
      {"arquivo e servidor", arquivo(pdv), pg, false},
  };
  for (const auto& c : casos) EXPECT_EQ(IdentidadeDoBanco::mesmo(c.a, c.b), c.mesmo) << c.nome;
}

// The password must be unreadable on disk, yet load() must return an equal configuration. Finding
// the engine's name in the stored text first shows that the entry exists, so the search for the
// password does not pass on an empty string.
TEST_F(ServerConfiguration, PasswordIsStoredSealedAndReadBack) {
  DatabaseConfiguration c = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  c.password = QStringLiteral("S3nh@-Secreta");
  DatabaseConfigurationStore::save(c);

  const QString raw = rawSaved();
  EXPECT_TRUE(raw.contains(QStringLiteral("postgresql")));
  EXPECT_FALSE(raw.contains(c.password));
  QFile file(dir.filePath(QStringLiteral("prefs.ini")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Searches the bytes of the whole file, so a copy of the password under another key would be
  // found too.
  EXPECT_FALSE(file.readAll().contains("S3nh@-Secreta"));
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // For a file that does not exist QFile::permissions has no owner bit, so the first check also
  // proves that both files were written. The second fails on a single group or other bit: 0600
  // passes, 0640 does not.
  for (const char* f : {"prefs.ini", "database.key"}) {
    const auto perms = QFile::permissions(dir.filePath(QString::fromLatin1(f)));
    EXPECT_TRUE(perms & QFileDevice::ReadOwner) << f;
    EXPECT_FALSE(perms & others) << f;
  }

  const auto back = DatabaseConfigurationStore::load();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c);
  EXPECT_EQ(ServerDatabaseOpener::activeEngine(), DatabaseType::postgresql);
}

TEST_F(ServerConfiguration, MissingOrBrokenConfigurationMeansTheLocalFile) {
  EXPECT_FALSE(DatabaseConfigurationStore::load().has_value());
  EXPECT_EQ(ServerDatabaseOpener::activeEngine(), DatabaseType::sqlite);
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().type, DatabaseType::sqlite);
  {
    // The inner scope matters: destroying the QSettings object writes the pending change to the
    // file before the store reads it again.
    QSettings s(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    // JSON cut off after a readable engine name. Keeping the readable part would select
    // PostgreSQL, so the checks below prove that the entry is rejected as a whole.
    s.setValue(QLatin1String(DatabaseConfigurationStore::kKey), QStringLiteral("{\"type\": \"postgresql\", "));
  }
  EXPECT_FALSE(DatabaseConfigurationStore::load().has_value());
  EXPECT_EQ(ServerDatabaseOpener::activeEngine(), DatabaseType::sqlite);
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().type, DatabaseType::sqlite);
  EXPECT_TRUE(DatabaseConfigurationStore::candidatePasswords().isEmpty());
}

TEST_F(ServerConfiguration, UnreachableServersFailWithTheDriversMessage) {
  for (DatabaseType t : {DatabaseType::postgresql, DatabaseType::mysql, DatabaseType::sqlServer}) {
    auto adapter = DatabaseManager::createAdapterForType(t);
    EXPECT_THROW(adapter->open(unreachable(t)), DatabaseException) << DatabaseTypes::code(t).toStdString();
    EXPECT_FALSE(adapter->isConnected());
  }
  // Neither connection is opened, so the calls must fail on their own state check, with a message
  // that names the engine.
  MySqlConnection my;
  SqlServerConnection ms;
  try {
    my.rawQuery(QStringLiteral("SELECT 1"));
    // Reached only when nothing was thrown. The catch is written out because the message is
    // compared, which EXPECT_THROW cannot do.
    ADD_FAILURE() << "sem exceção";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.mensagem(), "MySQL não está conectado. Chame open() antes de executar operações.");
  }
  try {
    ms.rawInsert(QStringLiteral("INSERT INTO t VALUES (1)"));
    ADD_FAILURE() << "sem exceção";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.mensagem(), "SQL Server não está conectado. Chame open() antes de executar operações.");
  }
}

// openActive() has to let the exception out and leave the manager disconnected, so that its caller
// can choose the fallback.
TEST_F(ServerConfiguration, StartWithServerDownThrowsForTheFallback) {
  DatabaseConfigurationStore::save(unreachable(DatabaseType::postgresql));
  EXPECT_THROW(ServerDatabaseOpener::openActive(), DatabaseException);
  EXPECT_FALSE(DatabaseManager::instance().isConnected());
  try {
    DatabaseManager::instance().connection();
    ADD_FAILURE() << "sem exceção";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "DatabaseManager não foi inicializado. Chame initialize() primeiro.");
  }
}

TEST_F(ServerConfiguration, FailedSwitchRollsBackAndKeepsTheSavedConfiguration) {
  const DatabaseConfiguration down = unreachable(DatabaseType::mysql);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // the move as the administrator's release opens it
  const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
  EXPECT_THROW(DatabaseManager::instance().switchDatabase(down, true), DatabaseException);
  // Joins both streams, so the checks do not depend on which one the logger writes to.
  const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  // the shared logger masks the server's address
  EXPECT_NE(log.find("[DatabaseManager] Solicitada alternância para MySQL (***/"), std::string::npos) << log;
  // Covers the driver's error text as well, which can name the host it tried.
  EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("[DatabaseManager] Falha ao alternar para MySQL: "), std::string::npos) << log;
  EXPECT_EQ(log.find("segredo-de-teste"), std::string::npos);
  // Nothing was saved before the switch, so an empty result shows that the failed target was not
  // written.
  EXPECT_FALSE(DatabaseConfigurationStore::load().has_value());
  // nothing was left connected, so the local file was reopened
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().type, DatabaseType::sqlite);
}

TEST_F(ServerConfiguration, AutoConfigurationNeverThrowsAndTriesOnlyGivenPasswords) {
  const int port = closedPort();
  const DatabaseConfiguration c =
      DatabaseEnvironmentService::resolveAutoConfiguration(DatabaseType::postgresql, QString(), "x", port, QString());
  EXPECT_EQ(c.type, DatabaseType::postgresql);
  EXPECT_EQ(c.host, "127.0.0.1");
  EXPECT_EQ(c.port, port);
  EXPECT_EQ(c.username, "postgres");
  EXPECT_EQ(c.password, "x");
  EXPECT_EQ(DatabaseEnvironmentService::resolveAutoConfiguration(DatabaseType::sqlite, "h", "p", 1, "u"),
            DatabaseConfiguration::defaultSqlite());
  EXPECT_EQ(DatabaseEnvironmentService::resolveAutoConfiguration(DatabaseType::mysql, "", "", 0, "").port, 3306);
}

TEST_F(ServerConfiguration, AutoConfigurationFindsACandidatePasswordAndSwitchesToIt) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  // the database the configuration names does not exist yet: finding the password makes it
  {
    // Connects to the "postgres" database because PostgreSQL cannot drop the database a session is
    // connected to.
    DatabaseConfiguration manutencao = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
    manutencao.host = TestEnv::env("BALCORA_TEST_PG_HOST");
    manutencao.port = TestEnv::env("BALCORA_TEST_PG_PORT").toInt();
    manutencao.username = TestEnv::env("BALCORA_TEST_PG_USER");
    manutencao.password = TestEnv::env("BALCORA_TEST_PG_PASSWORD");
    manutencao.database = QStringLiteral("postgres");
    PostgreSQLConnection pg;
    pg.open(manutencao);
    const EscopoDeOperacao fixture = EscopoDeOperacao::estrutura(QStringLiteral("banco do teste"));
    // FORCE ends sessions still connected to pdv, which would otherwise make the drop fail. IF
    // EXISTS covers a server that has no such database.
    pg.execute(QStringLiteral("DROP DATABASE IF EXISTS pdv WITH (FORCE)"));
    pg.close();
  }
  // The right password comes second, and the one passed directly below is wrong too, so the search
  // has to continue after failed attempts.
  DatabaseConfigurationStore::setCandidatePasswords(
      {QStringLiteral("errada"), TestEnv::env("BALCORA_TEST_PG_PASSWORD")});
  const DatabaseConfiguration c = DatabaseEnvironmentService::resolveAutoConfiguration(
      DatabaseType::postgresql, TestEnv::env("BALCORA_TEST_PG_HOST"), QStringLiteral("tambem-errada"),
      TestEnv::env("BALCORA_TEST_PG_PORT").toInt(), TestEnv::env("BALCORA_TEST_PG_USER"));
  EXPECT_EQ(c.password, TestEnv::env("BALCORA_TEST_PG_PASSWORD"));
  EXPECT_EQ(c.database, "pdv");

  // the move as the administrator's release opens it
  const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
  DatabaseManager::instance().switchDatabase(c, true);
  EXPECT_TRUE(DatabaseManager::instance().isConnected());
  EXPECT_EQ(DatabaseConfigurationStore::load()->password, c.password);
  auto db = ServerDatabaseOpener::openActive();
  // A query in SQLite's terms sent to PostgreSQL: a count of 1 shows both that the catalogue view
  // answers and that the migration table exists.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                              {QStringLiteral("_schema_migrations")}),
            1);
}

TEST_F(ServerConfiguration, AColdStartMigratesAndSeedsTheServerOnce) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  DatabaseConfigurationStore::save(ScratchDatabases::fresh(DatabaseType::postgresql, "abertura"));
  // Counts the migration start message in the captured output; continuing from at + 1 keeps a hit
  // from being found twice.
  const auto runs = [](const std::string& out) {
    int n = 0;
    for (size_t at = out.find("Iniciando verifica"); at != std::string::npos;
         at = out.find("Iniciando verifica", at + 1))
      ++n;
    return n;
  };
  ::testing::internal::CaptureStdout();
  auto db = ServerDatabaseOpener::openActive();
  const std::string cold = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(runs(cold), 1) << cold.substr(0, 2000);
  // The exact count of recorded migrations, so a change in that number has to be mirrored here.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM _schema_migrations")), 24);
  EXPECT_GT(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM formas_pagamento")).value_or(0), 0);

  // a manager already connected (a switch without migrations) gets one run from the opener
  ::testing::internal::CaptureStdout();
  db = ServerDatabaseOpener::openActive();
  EXPECT_EQ(runs(::testing::internal::GetCapturedStdout()), 1);
  DatabaseManager::instance().close();
}
