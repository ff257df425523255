#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "core/database/database_helper.h"
#include "core/database/dialects/database_dialect.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

#include <gtest/gtest.h>

// A fresh folder per test; each "process" is an open after forgetting what the previous
// one remembered.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // opens through the helper do not name their file to the creation, which would then
    // keep a generated password in the machine's data folder
    qputenv(InitialPassword::kEnvVar, "senha-de-teste");
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  void TearDown() override {
    qunsetenv(InitialPassword::kEnvVar);
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  QString path() const { return dir_.filePath(QStringLiteral("pdv.db")); }

  std::shared_ptr<SqliteDatabase> openAsNewProcess() {
    DatabaseMigrations::resetColumnsEnsuredCache();
    return DatabaseHelper::openLocal(path());
  }

  // The file as `opens` opens as new processes leave it (one: the creation; two: the full pass
  // after it), copied from one made once per build; the next open is again a new process's.
  void startAfterOpens(int opens) {
    const QString model =
        BancoModelo::arquivoModelo(QStringLiteral("esquema-%1-aberturas.db").arg(opens), [opens](const QString& file) {
          for (int i = 0; i < opens; ++i) {
            DatabaseMigrations::resetColumnsEnsuredCache();
            DatabaseHelper::openLocal(file)->close();
          }
        });
    ASSERT_TRUE(QFile::copy(model, path()));
    QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  static qint64 count(DatabaseExecutor& db, const QString& sql, const QVariantList& args = {}) {
    return db.firstIntValue(sql, args).value_or(-1);
  }

  static QStringList tableNames(DatabaseExecutor& db) {
    QStringList out;
    for (const auto& row : db.rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery())) {
      out.append(row.value(QStringLiteral("name")).toString());
    }
    return out;
  }

  // Every table's rows and columns, in a stable order, hashed.
  static QByteArray fingerprint(DatabaseExecutor& db) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : tableNames(db)) {
      hash.addData(table.toUtf8());
      for (const auto& row : db.rawQuery(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
          hash.addData(it.key().toUtf8());
          hash.addData(it.value().isNull() ? QByteArray("<null>") : it.value().toString().toUtf8());
        }
      }
    }
    for (const auto& row : db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
      hash.addData(row.value(QStringLiteral("sql")).toString().toUtf8());
    }
    return hash.result();
  }

  static bool hasTable(DatabaseExecutor& db, const QString& table) {
    return !DatabaseMigrations::_getTableColumns(db, table).isEmpty();
  }

  static bool hasColumn(DatabaseExecutor& db, const QString& table, const QString& column) {
    return DatabaseMigrations::_getTableColumns(db, table).contains(column);
  }

  static void expectHealthy(DatabaseExecutor& db) {
    const auto integrity = db.rawQuery(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_EQ(integrity.size(), 1);
    EXPECT_EQ(integrity.first().value(QStringLiteral("integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_TRUE(db.rawQuery(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
  }

  QTemporaryDir dir_;
  // these tests build older files and rows straight in SQL: the structure is their subject
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};
