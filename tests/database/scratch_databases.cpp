#include "scratch_databases.h"

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/services/database_migration_manager.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <mutex>

namespace ScratchDatabases {

namespace {

struct Created {
  DatabaseType type;
  QString name;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}

QList<Created>& createdList() {
  static QList<Created> list;
  return list;
}

QString dropSql(DatabaseType type, const QString& name) {
  return type == DatabaseType::postgresql ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)
                                          : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name);
}

// Drops what this program created, after the last test.
class DropAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    std::lock_guard g(lock());
    const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
    for (const Created& c : createdList()) {
      try {
        auto conn = connect(shared(c.type));
        conn->execute(dropSql(c.type, c.name));
        conn->close();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "drop database " << c.name.toStdString() << ": " << e.what();
      }
    }
    createdList().clear();
  }
};

// Statements in the engine's own SQL, past the program's translation: the model's copy
// replays what the server itself reports of its tables.
class RawMySql : public MySqlConnection {
 public:
  DbRows rows(const QString& sql) { return runEngine(sql, {}, Kind::Query).rows; }
  void run(const QString& sql) { runEngine(sql, {}, Kind::Execute); }
};

// The model of this test program's build: a rebuilt program may migrate differently. Each kind
// of model has a prefix of its own, so that replacing an earlier build's models of one kind
// never reaches another kind's.
QString modelPrefix(const QString& kind) {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  return QStringLiteral("balcora_modelo_%1%2_")
      .arg(kind.isEmpty() ? QString() : kind + QLatin1Char('_'),
           exe.fileName().toLower().replace(QLatin1Char('-'), QLatin1Char('_')));
}

QString modelName(const QString& kind) {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(exe.absoluteFilePath().toUtf8());
  h.addData(QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
  h.addData(QByteArray::number(exe.size()));
  return modelPrefix(kind) + QString::fromLatin1(h.result().toHex().left(12));
}

// written last into a MariaDB model, which cannot be renamed into place: a model without it
// was left half made by a process that died
constexpr const char* kModelComplete = "_modelo_completo";

void migrateInto(const DatabaseConfiguration& c) {
  auto conn = connect(c);
  DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
  conn->close();
}

// Makes the model when this build has none yet; test programs run in parallel, so under the
// server's own lock.
QString ensureModel(DatabaseType type, const QString& kind,
                    const std::function<void(const DatabaseConfiguration&)>& build) {
  const QString name = modelName(kind);
  // the databases of the tests are the harness's own structure work
  const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
  DatabaseConfiguration admin = shared(type);
  auto conn = connect(admin);
  const QString lockKey = name;
  if (type == DatabaseType::postgresql) {
    conn->rawQuery(QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {lockKey});
  } else {
    const DbRows got = conn->rawQuery(QStringLiteral("SELECT GET_LOCK(?, 900) AS ok"), {lockKey});
    if (got.isEmpty() || got.first().value(QStringLiteral("ok")).toInt() != 1)
      throw std::runtime_error("modelo do servidor: trava não obtida");
  }
  const auto unlock = [&] {
    conn->rawQuery(type == DatabaseType::postgresql ? QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))")
                                                    : QStringLiteral("SELECT RELEASE_LOCK(?)"),
                   {lockKey});
    conn->close();
  };
  try {
    DatabaseConfiguration model = admin;
    model.database = name;
    if (type == DatabaseType::postgresql) {
      if (conn->rawQuery(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}).isEmpty()) {
        // made under another name and renamed: a model that exists is complete
        const QString work = name + QStringLiteral("_obra");
        conn->execute(dropSql(type, work));
        conn->execute(QStringLiteral("CREATE DATABASE %1").arg(work));
        DatabaseConfiguration w = admin;
        w.database = work;
        build(w);
        conn->execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(work, name));
        // earlier builds' models of this program are of no more use
        for (const DbRow& r : conn->rawQuery(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                             {modelPrefix(kind) + QLatin1Char('%')})) {
          const QString old = r.value(QStringLiteral("datname")).toString();
          if (old == name) continue;
          try {
            conn->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(old));
          } catch (const std::exception&) {
            // in use by a run of that build: left to the next one
          }
        }
      }
    } else {
      const bool complete =
          !conn->rawQuery(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND "
                                         "table_name = ?"),
                          {name, QString::fromLatin1(kModelComplete)})
               .isEmpty();
      if (!complete) {
        conn->execute(dropSql(type, name));
        conn->execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
        build(model);
        conn->execute(QStringLiteral("CREATE TABLE %1.%2 (id INTEGER)").arg(name, QLatin1String(kModelComplete)));
        for (const DbRow& r : conn->rawQuery(
                 QStringLiteral("SELECT schema_name FROM information_schema.schemata WHERE schema_name LIKE ?"),
                 {modelPrefix(kind) + QLatin1Char('%')})) {
          const QString old = r.value(QStringLiteral("schema_name")).toString();
          if (old == name) continue;
          try {
            conn->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(old));
          } catch (const std::exception&) {
            // in use by a run of that build: left to the next one
          }
        }
      }
    }
  } catch (...) {
    unlock();
    throw;
  }
  unlock();
  return name;
}

// The model's tables (rows included), its catalogue view and its status triggers into the empty
// database `c`. The server migrations make no other trigger and no routine; a model that has them
// is refused rather than copied short.
void copyMySqlModel(const QString& model, const DatabaseConfiguration& c) {
  RawMySql raw;
  raw.open(c);
  const DbRows extra = raw.rows(
      QStringLiteral("SELECT (SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = '%1' AND "
                     "trigger_name NOT LIKE 'trg\\_mov\\_%%') + (SELECT COUNT(*) FROM information_schema.routines "
                     "WHERE routine_schema = '%1') AS n")
          .arg(model));
  if (extra.isEmpty() || extra.first().value(QStringLiteral("n")).toInt() != 0)
    throw std::runtime_error("modelo do servidor com gatilhos ou rotinas: a cópia não os leva");
  raw.run(QStringLiteral("SET FOREIGN_KEY_CHECKS = 0"));
  // the server's own text of a table escapes a backslash of a default: read and replayed in the
  // server's usual mode, not the program's literal one, or the copy's default gets it twice
  raw.run(QStringLiteral("SET SESSION sql_mode = REPLACE(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"));
  const DbRows tables = raw.rows(QStringLiteral("SELECT table_name AS nome, table_type AS tipo FROM "
                                                "information_schema.tables WHERE table_schema = '%1' ORDER BY "
                                                "table_type, table_name")
                                     .arg(model));
  for (const DbRow& t : tables) {
    const QString table = t.value(QStringLiteral("nome")).toString();
    if (table == QLatin1String(kModelComplete)) continue;
    const QString source = QStringLiteral("`%1`.`%2`").arg(model, table);
    try {
      if (t.value(QStringLiteral("tipo")).toString() != QLatin1String("BASE TABLE")) {
        // the one view the migrations make, made as they make it (the server's own text of it
        // names the model's database)
        if (table != QLatin1String("sqlite_master")) throw std::runtime_error("visão que a cópia não conhece");
        raw.run(DatabaseMigrationManager::sqliteMasterViewSql(DatabaseType::mysql));
        continue;
      }
      const QString ddl = raw.rows(QStringLiteral("SHOW CREATE TABLE ") + source)
                              .value(0)
                              .value(QStringLiteral("Create Table"))
                              .toString();
      if (ddl.isEmpty()) throw std::runtime_error("tabela sem definição");
      raw.run(ddl);
      raw.run(QStringLiteral("INSERT INTO `%1` SELECT * FROM %2").arg(table, source));
    } catch (const std::exception& e) {
      throw std::runtime_error("cópia do modelo do servidor, " + table.toStdString() + ": " + e.what());
    }
  }
  raw.run(QStringLiteral("SET FOREIGN_KEY_CHECKS = 1"));
  // made as the migrations make them
  GatilhosMovimentos::garantir(raw);
  raw.close();
}

void registerDrop() {
  static std::once_flag once;
  std::call_once(once, [] { ::testing::AddGlobalTestEnvironment(new DropAtEnd); });
}

}  // namespace

const char* envPrefix(DatabaseType type) {
  return type == DatabaseType::postgresql ? "BALCORA_TEST_PG_" : "BALCORA_TEST_MYSQL_";
}

const char* requiredEnv(DatabaseType type) {
  return type == DatabaseType::postgresql ? "BALCORA_TEST_PG_HOST" : "BALCORA_TEST_MYSQL_HOST";
}

DatabaseConfiguration shared(DatabaseType type) {
  const std::string prefix = envPrefix(type);
  const auto env = [&](const char* k) { return TestEnv::env((prefix + k).c_str()); };
  DatabaseConfiguration c;
  c.type = type;
  c.host = env("HOST");
  c.port = env("PORT").toInt();
  c.username = env("USER");
  c.password = env("PASSWORD");
  c.database = env("DB");
  return c;
}

std::shared_ptr<DatabaseConnection> connect(const DatabaseConfiguration& c) {
  std::shared_ptr<DatabaseConnection> conn;
  if (c.type == DatabaseType::postgresql) {
    conn = std::make_shared<PostgreSQLConnection>();
  } else {
    conn = std::make_shared<MySqlConnection>();
  }
  conn->open(c);
  return conn;
}

namespace {

DatabaseConfiguration created(DatabaseType type, const QString& tag, const QString& pgTemplate) {
  registerDrop();
  DatabaseConfiguration c = shared(type);
  const QString name = QStringLiteral("balcora_%1_%2").arg(tag.toLower()).arg(QCoreApplication::applicationPid());
  const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
  auto conn = connect(c);
  conn->execute(dropSql(type, name));
  conn->execute(type == DatabaseType::mysql
                    ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name)
                : pgTemplate.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                                       : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, pgTemplate));
  conn->close();
  {
    std::lock_guard g(lock());
    createdList().append({type, name});
  }
  c.database = name;
  return c;
}

}  // namespace

DatabaseConfiguration fresh(DatabaseType type, const QString& tag) { return created(type, tag, {}); }

DatabaseConfiguration migratedCopy(DatabaseType type, const QString& tag) {
  const QString model = ensureModel(type, {}, migrateInto);
  if (type == DatabaseType::postgresql) return created(type, tag, model);
  DatabaseConfiguration c = created(type, tag, {});
  copyMySqlModel(model, c);
  return c;
}

QString model(DatabaseType type, const QString& kind, const std::function<void(const DatabaseConfiguration&)>& build) {
  return ensureModel(type, kind, build);
}

void copyModelInto(const QString& model, const DatabaseConfiguration& c) { copyMySqlModel(model, c); }

bool migratedMode() { return !TestEnv::env("BALCORA_TEST_MIGRATED_SERVERS").isEmpty(); }

DatabaseConfiguration migrated(DatabaseType type) {
  static std::mutex m;
  static QHash<int, DatabaseConfiguration> done;
  std::lock_guard g(m);
  const int key = static_cast<int>(type);
  if (!done.contains(key)) {
    done.insert(key, migratedCopy(type, QStringLiteral("migrado")));
  }
  return done.value(key);
}

}  // namespace ScratchDatabases
