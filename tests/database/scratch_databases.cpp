#include "scratch_databases.h"

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/services/database_migration_manager.h"
#include "support/test_env.h"

#include <QCoreApplication>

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

DatabaseConfiguration fresh(DatabaseType type, const QString& tag) {
  registerDrop();
  DatabaseConfiguration c = shared(type);
  const QString name = QStringLiteral("balcora_%1_%2").arg(tag.toLower()).arg(QCoreApplication::applicationPid());
  auto conn = connect(c);
  conn->execute(dropSql(type, name));
  conn->execute(type == DatabaseType::mysql
                    ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name)
                    : QStringLiteral("CREATE DATABASE %1").arg(name));
  conn->close();
  {
    std::lock_guard g(lock());
    createdList().append({type, name});
  }
  c.database = name;
  return c;
}

bool migratedMode() { return !TestEnv::env("BALCORA_TEST_MIGRATED_SERVERS").isEmpty(); }

DatabaseConfiguration migrated(DatabaseType type) {
  static std::mutex m;
  static QHash<int, DatabaseConfiguration> done;
  std::lock_guard g(m);
  const int key = static_cast<int>(type);
  if (!done.contains(key)) {
    DatabaseConfiguration c = fresh(type, QStringLiteral("migrado"));
    auto conn = connect(c);
    DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
    conn->close();
    done.insert(key, c);
  }
  return done.value(key);
}

}  // namespace ScratchDatabases
