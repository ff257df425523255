// The engine suite on the local SQLite file engine.
#include "engine_suite.h"

#include "core/database/sqlite/sqlite_database.h"

#include <QTemporaryDir>

std::shared_ptr<Database> openSqliteSuiteFile(const QString& path) {
  return SqliteDatabase::open(
      path, {.onConfigure = [](SqliteDatabase& d) { d.execute(QStringLiteral("PRAGMA foreign_keys = ON")); }});
}

namespace {
std::shared_ptr<Database> openSqliteFile() {
  static QTemporaryDir dir;  // one folder for the run; each test gets its own file
  static int n = 0;
  return openSqliteSuiteFile(dir.filePath(QStringLiteral("suite_%1.db").arg(++n)));
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(SqliteFile, EngineSuite, ::testing::Values(EngineCase{"sqlite", "", openSqliteFile}),
                         EngineCaseName());
