// The log of a WAL file is copied back into it by a thread of its own, never inside a
// commit of the connection that writes (the counter's), and the log stays bounded.
#include "core/database/sqlite/sqlite_checkpointer.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "support/preparo_do_teste.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

qint64 bytesOf(const QString& path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : 0; }

// Polls until `done` holds or the deadline passes; false when it never did.
bool ateQue(const std::function<bool()>& done, std::chrono::milliseconds limite = 10s) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!done()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A file in WAL mode with the program's durability, and a table that takes pages fast.
std::shared_ptr<SqliteDatabase> abrirWal(const QString& arquivo) {
  auto db = SqliteDatabase::open(arquivo);
  db->rawQuery(QStringLiteral("PRAGMA journal_mode = WAL"));
  db->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS blocos (id INTEGER PRIMARY KEY, dado BLOB)"));
  return db;
}

// One commit of `linhas` rows of 4,000 bytes: about one page each.
void gravar(Database& db, int linhas) {
  db.runInTransaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < linhas; ++i)
      tx.rawInsert(QStringLiteral("INSERT INTO blocos (dado) VALUES (randomblob(4000))"));
  });
}

// Frames in the log file of `arquivo` (page size 4096).
qint64 quadrosNoLog(const QString& arquivo) { return bytesOf(arquivo + QStringLiteral("-wal")) / (4096 + 24); }

SqliteCheckpointerSettings semPressa() {
  SqliteCheckpointerSettings s;
  s.thresholdPages = 1 << 30;
  s.ceilingPages = 1 << 30;
  s.quiet = std::chrono::hours(1);
  return s;
}

// A commit that takes the log past SQLite's 1,000-page mark: with the checkpointer nothing
// reaches the file inside that commit; without it (the fault) SQLite copies it right there.
TEST(SqliteCheckpointer, ACommitPastTheThresholdNeverCopiesTheLogItself) {
  const auto preparo = preparoDoTeste();
  struct Caso {
    const char* nome;
    bool comCheckpointer;
  };
  for (const Caso& caso : {Caso{"checkpoint em segundo plano", true}, Caso{"checkpoint do SQLite", false}}) {
    SCOPED_TRACE(caso.nome);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("c.db"));
    auto db = abrirWal(arquivo);
    if (caso.comCheckpointer) {
      ASSERT_TRUE(db->startCheckpointer(semPressa()));
    }
    gravar(*db, 10);
    db->rawQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 antes = bytesOf(arquivo);

    gravar(*db, 1200);
    const qint64 depois = bytesOf(arquivo);
    if (caso.comCheckpointer) {
      EXPECT_EQ(depois, antes);
      EXPECT_GE(quadrosNoLog(arquivo), 1200);
      EXPECT_EQ(db->backgroundCheckpoints(), 0);
      EXPECT_EQ(db->firstIntValue(QStringLiteral("PRAGMA wal_autocheckpoint")).value_or(-1), 0);
    } else {
      EXPECT_GT(depois, antes + 1000 * 4096);
    }
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos")).value_or(-1), 1210);
  }
}

// The program's file gets the checkpointer, and its thread copies the log once it has grown.
TEST(SqliteCheckpointer, TheProgramsFileIsCopiedBackByTheThread) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("pdv.db"));
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto db = DatabaseHelper::openLocal(arquivo);
  ASSERT_GE(db->backgroundCheckpoints(), 0);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("PRAGMA wal_autocheckpoint")).value_or(-1), 0);
  db->execute(QStringLiteral("CREATE TABLE blocos (id INTEGER PRIMARY KEY, dado BLOB)"));
  const qint64 antes = bytesOf(arquivo);
  gravar(*db, 1200);
  // the file grows while the thread's checkpoint runs; it is counted once it has ended
  EXPECT_TRUE(ateQue([&] { return bytesOf(arquivo) > antes + 1000 * 4096 && db->backgroundCheckpoints() >= 1; }))
      << "o registro não foi copiado para o arquivo pela linha de execução";
  db->close();
  EXPECT_EQ(db->backgroundCheckpoints(), -1);
}

// Commit after commit with no pause: the thread keeps up and the log stays far below what was
// written; once the writes stop, the log file is cut.
TEST(SqliteCheckpointer, TheLogStaysBoundedUnderManyCommits) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("c.db"));
  auto db = abrirWal(arquivo);
  SqliteCheckpointerSettings s;
  s.thresholdPages = 64;
  s.ceilingPages = 256;
  s.quiet = 100ms;
  ASSERT_TRUE(db->startCheckpointer(s));
  constexpr int kCommits = 1000;
  constexpr int kLinhas = 8;
  qint64 maior = 0;
  for (int i = 0; i < kCommits; ++i) {
    gravar(*db, kLinhas);
    maior = std::max(maior, quadrosNoLog(arquivo));
  }
  // unbounded it would hold every frame written: over 8,000
  EXPECT_LT(maior, 2000);
  EXPECT_GE(db->backgroundCheckpoints(), 1);
  EXPECT_TRUE(ateQue([&] { return bytesOf(arquivo + QStringLiteral("-wal")) == 0; }))
      << "o log não foi cortado no momento de calma: " << bytesOf(arquivo + QStringLiteral("-wal"));
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos")).value_or(-1), kCommits * kLinhas);
}

// Closing stops the thread and, unless the close was told to leave the log alone, leaves the
// last commit in the file itself: a copy of the file without its log still has it.
TEST(SqliteCheckpointer, CloseStopsTheThreadAndKeepsTheLastCommit) {
  const auto preparo = preparoDoTeste();
  struct Caso {
    const char* nome;
    bool copiarAoFechar;
  };
  for (const Caso& caso : {Caso{"fechamento normal", true}, Caso{"log preservado", false}}) {
    SCOPED_TRACE(caso.nome);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("c.db"));
    auto db = abrirWal(arquivo);
    ASSERT_TRUE(db->startCheckpointer(semPressa()));
    db->rawQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));  // the table itself in the file
    // another connection stays open: the closing one is not the last, so SQLite's own close
    // would copy nothing
    auto outra = SqliteDatabase::open(arquivo);
    EXPECT_EQ(outra->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos")).value_or(-1), 0);
    gravar(*db, 3);
    db->rawInsert(QStringLiteral("INSERT INTO blocos (id, dado) VALUES (999, x'2a')"));
    db->setCheckpointOnClose(caso.copiarAoFechar);
    db->close();
    EXPECT_EQ(db->backgroundCheckpoints(), -1);

    const QString copia = dir.filePath(QStringLiteral("copia.db"));
    ASSERT_TRUE(QFile::copy(arquivo, copia));
    auto lida = SqliteDatabase::open(copia);
    const qint64 naCopia =
        lida->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos WHERE id = 999")).value_or(-1);
    if (caso.copiarAoFechar) {
      EXPECT_EQ(bytesOf(arquivo + QStringLiteral("-wal")), 0);
      EXPECT_EQ(naCopia, 1);
    } else {
      EXPECT_GT(bytesOf(arquivo + QStringLiteral("-wal")), 0);
      EXPECT_EQ(naCopia, 0);
    }
    // through the log or the file, the last commit is there
    EXPECT_EQ(outra->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos")).value_or(-1), 4);
    lida->close();
    outra->close();
    auto reaberta = SqliteDatabase::open(arquivo);
    EXPECT_EQ(reaberta->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM blocos")).value_or(-1), 4);
  }
}

TEST(SqliteCheckpointer, NotStartedWhereThereIsNoLog) {
  const auto preparo = preparoDoTeste();
  auto memoria = SqliteDatabase::open(QStringLiteral(":memory:"));
  EXPECT_FALSE(memoria->startCheckpointer());
  QTemporaryDir dir;
  auto rollback = SqliteDatabase::open(dir.filePath(QStringLiteral("r.db")));
  rollback->execute(QStringLiteral("CREATE TABLE t (x)"));
  EXPECT_FALSE(rollback->startCheckpointer());
  EXPECT_EQ(rollback->backgroundCheckpoints(), -1);
}

// The checkpointer reads the journal mode on its own thread: on a file that turns out not to be
// in WAL mode it stands down, and the committing connection copies from SQLite's own mark on,
// instead of leaving the log to grow to the ceiling.
TEST(SqliteCheckpointer, AFileFoundNotInWalModeLeavesTheCopyToTheCommit) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  SqliteCheckpointerSettings s;
  s.thresholdPages = 1000;
  s.ceilingPages = 8000;
  s.quiet = std::chrono::hours(1);
  {
    const QString wal = dir.filePath(QStringLiteral("w.db"));
    abrirWal(wal)->close();
    SqliteCheckpointer c(wal, s);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(c.afterCommit(1000)) << "abaixo do teto o registro fica para a thread";
    EXPECT_TRUE(c.afterCommit(8000));
    c.stop(false);
  }
  const QString rollback = dir.filePath(QStringLiteral("r.db"));
  SqliteDatabase::open(rollback)->execute(QStringLiteral("CREATE TABLE t (x)"));
  SqliteCheckpointer c(rollback, s);
  EXPECT_TRUE(ateQue([&] { return c.afterCommit(1000); })) << "a thread não percebeu o modo do arquivo";
  EXPECT_FALSE(c.afterCommit(999));
  c.stop(false);
}

}  // namespace
