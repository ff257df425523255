#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include "core/utils/trava.h"

// Where the program keeps its local files: the data folder (pdv.db, images) and the
// application folder (config, logs, backups, cache), and how stored image references
// become local paths.
class AppStorageService {
 public:
  // The candidate folders, in the order they are tried. The process-wide instance uses
  // the platform's; tests build their own.
  struct Locations {
    QString centralDataDir;  // the machine's fixed data folder
    QString currentDir;      // the process's current directory
    QString appSupportDir;   // the per-application support folder of the platform
    QString documentsDir;    // the user's documents folder
    QString tempDir;         // the system's temporary folder
    bool testRun = false;    // a test run keeps its data in tempDir/Balcora_Test_Data
  };

  static AppStorageService& instance();
  static Locations platformLocations();

  explicit AppStorageService(Locations locations);
  Q_DISABLE_COPY_MOVE(AppStorageService)

  // The data folder, resolved once. A folder that already holds pdv.db is kept even when
  // it cannot be written (the database open reports it); the fallback folders are only for
  // a machine without data. Throws AppException when no candidate can be used.
  QString getBaseDirPath();
  // The parent of the data folder when that is named "data", else the data folder itself.
  QString getAppRootDirPath();
  // Creates the whole folder tree. File-system failures reach the caller.
  void initialize();

  static QString getProductsImagesDirPath(const QString& baseDir);
  static QString getCompanyImagesDirPath(const QString& baseDir);
  static QString getAdsImagesDirPath(const QString& baseDir);
  static QString getCustomersImagesDirPath(const QString& baseDir);
  static QString getSuppliersImagesDirPath(const QString& baseDir);
  static QString getAttachmentsDirPath(const QString& baseDir);
  // Per-user files (profile photos): data/users under the data folder.
  static QString getUsersDirPath(const QString& baseDir);
  static QString getTempImagesDirPath(const QString& baseDir);

  QString getConfigDirPath();
  QString getLogsDirPath();
  QString getBackupsDirPath();
  QString getCacheDirPath();

  // The resolved data folder, or the current directory while none is resolved.
  QString currentBaseDir() const;

  // An image reference read from a row -> a local path, a URL or a data URI.
  QString resolvePath(const QString& reference);
  // The same for screens: never waits, tries the reference itself and thumbnails first,
  // and remembers every answer for the life of the process.
  QString resolvePathSync(const QString& reference, bool preferThumbnail = false);

  static QString databaseFileName() { return QStringLiteral("pdv.db"); }
  // The application folder and the backups folder that belong to a data folder.
  static QString appRootFor(const QString& dataDir);
  static QString backupsDirFor(const QString& dataDir);

 private:
  QString resolveBaseDir();
  QStringList fallbackCandidates() const;
  QString appSubFolder(const QString& name);

  Locations loc_;
  mutable Trava mutex_{"app_storage_service:mutex_"};
  std::optional<QString> baseDirPath_;
  QHash<QString, QString> resolvedPaths_;
};
