#include "core/storage/app_storage_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

struct Fixture {
  QTemporaryDir root;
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
  s.initialize();
  for (const char* sub : {"data/images/products", "data/images/ads", "data/temp/images", "config", "logs", "backups",
                          "cache"}) {
    EXPECT_TRUE(QFileInfo(fx.root.filePath(QStringLiteral("Balcora/") + QString::fromLatin1(sub))).isDir()) << sub;
  }
}

TEST(AppStorageService, OldDatabaseIsCopiedOnceIntoTheCentralFolder) {
  Fixture fx;
  touch(fx.root.filePath(QStringLiteral("support/data/pdv.db")));
  AppStorageService s(fx.loc());
  EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("Balcora/data")));
  EXPECT_TRUE(QFile::exists(fx.root.filePath(QStringLiteral("Balcora/data/pdv.db"))));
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
  QDir().mkpath(fx.root.filePath(QStringLiteral("cwd/dados")));
  AppStorageService s(fx.loc());
  EXPECT_EQ(s.getBaseDirPath(), fx.root.filePath(QStringLiteral("cwd/dados")));
  EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("cwd/dados")));
}

TEST(AppStorageService, UpperCaseDataFolderHasItsParentAsApplicationFolder) {
  Fixture fx;
  auto loc = fx.loc();
  loc.centralDataDir = fx.root.filePath(QStringLiteral("X/DATA"));
  AppStorageService s(loc);
  EXPECT_EQ(s.getAppRootDirPath(), fx.root.filePath(QStringLiteral("X")));
}

TEST(AppStorageService, ConcurrentCallersShareOneResolution) {
  Fixture fx;
  AppStorageService s(fx.loc());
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
  EXPECT_EQ(s.resolvePath(QStringLiteral("products\\7\\a.jpg")), d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePath(QStringLiteral("images/products/7/a.jpg")), d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("images/products/7/a.jpg")),
            d + QStringLiteral("/images/products/7/a.jpg"));
  EXPECT_EQ(s.resolvePath(QStringLiteral("nada/b.png")), d + QStringLiteral("/images/nada/b.png"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("nada/b.png")), d + QStringLiteral("/images/nada/b.png"));

  touch(d + QStringLiteral("/images/x.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("x.jpg"), true), d + QStringLiteral("/images/x.jpg"));
  touch(d + QStringLiteral("/images/y.jpg"));
  touch(d + QStringLiteral("/images/y.thumb.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("y.jpg"), true), d + QStringLiteral("/images/y.thumb.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("y.jpg")), d + QStringLiteral("/images/y.jpg"));

  // answers are remembered: a thumbnail written later is not preferred in this process
  touch(d + QStringLiteral("/images/x.thumb.jpg"));
  EXPECT_EQ(s.resolvePathSync(QStringLiteral("x.jpg"), true), d + QStringLiteral("/images/x.jpg"));
}

}  // namespace
