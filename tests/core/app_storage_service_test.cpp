/*
 * Checks how the storage service chooses its data folder, lays out the folders around it and turns
 * image references into paths. Each test builds a Fixture whose candidate locations lie under one
 * temporary root, then puts on disk whatever should steer the choice before asking for the base
 * folder. The choice depends on which folder already holds pdv.db and on whether the central
 * folder can be created. The test of file modes also opens a real database and writes the settings
 * store; it changes process-wide state, so it puts the environment variable and the settings path
 * back itself.
 */
#include "core/storage/app_storage_service.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/owner_only.h"
#include "support/file_modes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <future>

namespace {

// Creates the parent folders first, because QFile::open does not. An existing file is truncated to
// the single byte. A failed ASSERT leaves this helper but not the calling test.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

struct Fixture {
  QTemporaryDir root;
  // Only names paths and creates none, so a candidate exists when a test or the service made it.
  // The Fixture must outlive the service, as QTemporaryDir deletes the tree when destroyed.
  AppStorageService::Locations loc() const {
    return {.centralDataDir = root.filePath(QStringLiteral("Balcora/data")),
            .currentDir = root.filePath(QStringLiteral("cwd")),
            .appSupportDir = root.filePath(QStringLiteral("support")),
            .documentsDir = root.filePath(QStringLiteral("docs")),
            .tempDir = root.filePath(QStringLiteral("tmp"))};
  }
};

TEST(AppStorageService, CentralFolderWithDatabaseAndItsParentAsApplicationFolder) {
  Fixture fx;
  touch(fx.root.filePath(QStringLiteral("Balcora/data/pdv.db")));
  AppStorageService s(fx.loc());
  EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("Balcora/data")));
  EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("Balcora")));
  // no probe file left behind
  EXPECT_EQ(QDir(s.getBaseDirPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pdv.db")});
  // The image and temp folders go inside the data folder; config, logs, backups and cache go
  // beside it, under the application folder.
  s.initialize();
  for (const char* sub :
       {"data/images/products", "data/images/ads", "data/temp/images", "config", "logs", "backups", "cache"}) {
    EXPECT_TRUE(QFileInfo(fx.root.filePath(QStringLiteral("Balcora/") + QString::fromLatin1(sub))).isDir()) << sub;
  }
}

TEST(AppStorageService, OldDatabaseIsCopiedOnceIntoTheCentralFolder) {
  Fixture fx;
  touch(fx.root.filePath(QStringLiteral("support/data/pdv.db")));
  AppStorageService s(fx.loc());
  EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("Balcora/data")));
  EXPECT_TRUE(QFile::exists(fx.root.filePath(QStringLiteral("Balcora/data/pdv.db"))));
  // The old file stays where it was: this is a copy, not a move.
  EXPECT_TRUE(QFile::exists(fx.root.filePath(QStringLiteral("support/data/pdv.db"))));
}

TEST(AppStorageService, FallsBackToTheProgramFolder) {
  Fixture fx;
  // a file where the central folder should be: it cannot be created
  touch(fx.root.filePath(QStringLiteral("Balcora")));
  {
    AppStorageService s(fx.loc());
    EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("cwd/data")));
    EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("cwd")));
  }
  // An existing "dados" folder is preferred to cwd/data. As it is not named "data", it is its own
  // application folder instead of handing that role to its parent. A second service is built so
  // that the choice is made anew.
  QDir().mkpath(fx.root.filePath(QStringLiteral("cwd/dados")));
  AppStorageService s(fx.loc());
  EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("cwd/dados")));
  EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("cwd/dados")));
}

// The data stays where it is: a folder holding pdv.db is the data folder even when it
// cannot be written (the database open then shows why); no other folder is made.
TEST(AppStorageService, AFolderWithDataIsNeverLeftForAnother) {
  Fixture fx;
  const QString central = fx.root.filePath(QStringLiteral("Balcora/data"));
  touch(central + QStringLiteral("/pdv.db"));
  // Asserted, because with a writable folder the test would prove nothing.
  ASSERT_TRUE(setMode(central, 0555));
  {
    WithoutModeOverride modes;  // the folder is read-only for this thread, also as root
    AppStorageService s(fx.loc());
    EXPECT_EQ(s.getBaseDirPath(), central);
  }
  // Write permission is given back so that the temporary tree can be deleted at the end.
  setMode(central, 0700);
  for (const char* other : {"cwd", "support", "docs"}) {
    EXPECT_FALSE(QFileInfo::exists(fx.root.filePath(QString::fromLatin1(other)))) << other;
  }

  // data left in a program folder by an earlier start is found there, not started afresh
  Fixture earlier;
  // Unlike the database in the support folder, one in the program folder is used in place and not
  // copied to the central folder.
  touch(earlier.root.filePath(QStringLiteral("cwd/data/pdv.db")));
  AppStorageService s(earlier.loc());
  EXPECT_EQ(s.getBaseDirPath(), earlier.root.filePath(QStringLiteral("cwd/data")));
  EXPECT_FALSE(QFileInfo::exists(earlier.root.filePath(QStringLiteral("Balcora/data/pdv.db"))));
}

// After a first start only the owner reaches the data: folders 0700, database files and the
// per-machine store 0600; the same for what an earlier version left open.
TEST(AppStorageService, ModesAfterAFirstStart) {
  Fixture fx;
  const QString app = fx.root.filePath(QStringLiteral("Balcora"));
  // an earlier version's folders, open to everyone
  ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/data")));
  ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/logs")));
  // The modes are set explicitly because those mkpath gives depend on the process umask.
  for (const char* d : {"", "/data", "/logs"}) {
    setMode(app + QLatin1String(d), 0755);
  }
  AppStorageService s(fx.loc());
  const QString data = s.getBaseDirPath();
  s.initialize();
  // Covers both ways a folder gets its mode: data and logs existed with 0755 and must be
  // tightened, while config and backups are new.
  for (const char* d : {"/data", "/config", "/logs", "/backups"}) {
    EXPECT_EQ(modeOf(app + QLatin1String(d)), 0700) << d;
  }
  EXPECT_EQ(modeOf(s.getBackupsDirPath()), 0700);

  // Stays set for both opens below and is removed after them, so later tests in the process do not
  // see it.
  qputenv(InitialPassword::kEnvVar, "senha-de-teste");
  const QString db = QDir(data).filePath(AppStorageService::databaseFileName());
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto open = DatabaseHelper::openLocal(db);
  // Checked while the connection is open: SQLite normally removes the -wal and -shm files when the
  // last connection closes.
  for (const char* f : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(QFileInfo::exists(db + QLatin1String(f))) << f;
    EXPECT_EQ(modeOf(db + QLatin1String(f)), 0600) << f;
  }
  open->close();
  // a file an earlier version left readable by all is closed at the next start
  setMode(db, 0644);
  DatabaseMigrations::resetColumnsEnsuredCache();
  // Opening alone must restore the mode; nothing else touches the file between the two setMode
  // states.
  DatabaseHelper::openLocal(db)->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
  qunsetenv(InitialPassword::kEnvVar);
  EXPECT_EQ(modeOf(db), 0600);

  // the per-machine store with the protection passphrase, in a folder of this test
  const QString passphrase = ProtecaoSegredos::passphrase();
  // The passphrase was fetched under the former settings path and is written back under the new
  // one, so the process goes on with the same value.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fx.root.filePath(QStringLiteral("prefs")));
  ProtecaoSegredos::setPassphrase(passphrase);
  const QString store = QSettings().fileName();
  // Makes sure that the mode changes below act on a file of this test and not on the user's own
  // settings.
  EXPECT_TRUE(store.startsWith(fx.root.path()));
  EXPECT_EQ(modeOf(store), 0600);
  setMode(store, 0644);
  OwnerOnly::restrictMachineStore();
  EXPECT_EQ(modeOf(store), 0600);
  // The settings path is process-wide, so it is pointed back at the usual configuration folder for
  // the tests that follow.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST(AppStorageService, UpperCaseDataFolderHasItsParentAsApplicationFolder) {
  Fixture fx;
  auto loc = fx.loc();
  // The folder name is compared without regard to case: X/DATA gives X, just as Balcora/data gives
  // Balcora.
  loc.centralDataDir = fx.root.filePath(QStringLiteral("X/DATA"));
  AppStorageService s(loc);
  EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("X")));
}

TEST(AppStorageService, ConcurrentCallersShareOneResolution) {
  Fixture fx;
  AppStorageService s(fx.loc());
  // The async policy forces real threads; with the default one, both calls could run one after the
  // other inside get().
  auto a = std::async(std::launch::async, [&] { return s.getBaseDirPath(); });
  auto b = std::async(std::launch::async, [&] { return s.getBaseDirPath(); });
  EXPECT_EQ(a.get(), b.get());
}

TEST(AppStorageService, ResolvesImageReferences) {
  Fixture fx;
  AppStorageService s(fx.loc());
  const QString d = s.getBaseDirPath();
  touch(d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePath(QStringLiteral("   ")), QString());
  EXPECT_EQ(s.resolvePathSync(QString()), QString());
  EXPECT_EQ(s.resolvePath(QStringLiteral("  https://x.test/a.png ")), QStringLiteral("https://x.test/a.png"));
  // Backslashes become slashes and a missing "images/" prefix is added, so this reference and the
  // next one reach the same file.
  EXPECT_EQ(s.resolvePath(QStringLiteral("products\\7\\a.jpg")), d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePath(QStringLiteral("images/products/7/a.jpg")), d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("images/products/7/a.jpg")),
            d + QStringLiteral("/images/products/7/a.jpg"));
  // A file that does not exist still gets a path under images, so a non-empty answer does not mean
  // the file is there.
  EXPECT_EQ(s.resolvePath(QStringLiteral("nada/b.png")), d + QStringLiteral("/images/nada/b.png"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("nada/b.png")), d + QStringLiteral("/images/nada/b.png"));

  touch(d + QStringLiteral("/images/x.jpg"));
  // The flag asks for the thumbnail; without x.thumb.jpg the full picture is the answer. This call
  // also sets up the remembered answer tested at the end.
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("x.jpg"), true), d + QStringLiteral("/images/x.jpg"));
  touch(d + QStringLiteral("/images/y.jpg"));
  touch(d + QStringLiteral("/images/y.thumb.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("y.jpg"), true), d + QStringLiteral("/images/y.thumb.jpg"));
  // The same reference without the flag gives the full picture, so a remembered answer must be
  // kept apart for each value of the flag.
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("y.jpg")), d + QStringLiteral("/images/y.jpg"));

  // answers are remembered: a thumbnail written later is not preferred in this process
  touch(d + QStringLiteral("/images/x.thumb.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("x.jpg"), true), d + QStringLiteral("/images/x.jpg"));
}

}  // namespace
