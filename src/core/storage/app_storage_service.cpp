/*
 * Finds the data folder once, under mutex_, and derives the program's other local paths from it.
 * getBaseDirPath is the entry: it runs resolveBaseDir at first need, has OwnerOnly restrict the
 * sensitive folders and keeps the answer in baseDirPath_. The folder getters without a parameter
 * and initialize build on that answer, so the first of them to be called triggers the resolution.
 * Image references take one of two ways: resolvePath resolves the folder if needed, while
 * resolvePathSync works with what is known so far and caches its answers in resolvedPaths_.
 */
#include "core/storage/app_storage_service.h"

#include "core/app_exception.h"
#include "core/storage/owner_only.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

void storageLogLine(const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); }

// An absolute second part wins: joining /d/images with /tmp/a.png gives /tmp/a.png. The image
// lookups rely on this to let absolute references through unchanged.
QString join(const QString& a, const QString& b) {
  if (QDir::isAbsolutePath(b)) return QDir::cleanPath(b);
  return QDir::cleanPath(a + QLatin1Char('/') + b);
}

void makeDir(const QString& path) {
  if (QFileInfo(path).isDir()) return;
  if (!QDir().mkpath(path)) throw AppException(QStringLiteral("não foi possível criar a pasta %1").arg(path));
}

// The folders that hold data, settings, logs and backups: the owner's only.
void makeOwnerOnlyDir(const QString& path) {
  makeDir(path);
  OwnerOnly::restrictFolder(path);
}

// Writes and removes a small file: a folder we cannot write is no data folder.
void probeWritable(const QString& dir) {
  // Process id and time in the name keep two programs probing the same folder from touching each
  // other's file.
  const QString name = QStringLiteral(".perm_test_%1_%2.tmp")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QDateTime::currentMSecsSinceEpoch() * 1000);
  QFile f(join(dir, name));
  if (!f.open(QIODevice::WriteOnly) || f.write("ok") != 2) {
    throw AppException(QStringLiteral("sem permissão de escrita em %1").arg(dir));
  }
  f.close();
  f.remove();  // a failed delete is harmless
}

// Puts .thumb before the extension, the form ImageStorageService gives its thumbnails:
// products/ab/x.jpg becomes products/ab/x.thumb.jpg. A dot that belongs to a folder does not
// count, so v1.2/foto becomes v1.2/foto.thumb.
QString thumbnailName(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash + 0 || dot < 0) return path + QStringLiteral(".thumb");
  return path.left(dot) + QStringLiteral(".thumb") + path.mid(dot);
}

bool isRemote(const QString& r) {
  return r.startsWith(QLatin1String("http://")) || r.startsWith(QLatin1String("https://")) ||
         r.startsWith(QLatin1String("data:image"));
}

bool fileExists(const QString& p) { return QFileInfo(p).isFile(); }

}  // namespace

AppStorageService::Locations AppStorageService::platformLocations() {
  Locations l;
#ifdef Q_OS_WIN
  l.centralDataDir = QStringLiteral("C:\\Balcora\\data");
#else
  // the stand-in for the machine's fixed folder: one per user on this platform
  l.centralDataDir = join(QDir::homePath(), QStringLiteral("Balcora/data"));
#endif
  l.currentDir = QDir::currentPath();
  l.appSupportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  l.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  l.tempDir = QDir::tempPath();
  // Any non-empty value turns this on, even 0.
  l.testRun = !qEnvironmentVariableIsEmpty("BALCORA_TEST_RUN");
  return l;
}

AppStorageService& AppStorageService::instance() {
  static AppStorageService service(platformLocations());
  return service;
}

AppStorageService::AppStorageService(Locations locations) : loc_(std::move(locations)) {}

QString AppStorageService::getBaseDirPath() {
  std::lock_guard lock(mutex_);  // one resolution; later callers wait for it
  if (!baseDirPath_) {
    // Called with mutex_ held; resolveBaseDir does not lock it itself. If it throws, baseDirPath_
    // stays empty and the next call starts over.
    const QString dir = resolveBaseDir();
    // existing folders of earlier versions were left open to every account
    OwnerOnly::restrictFolder(dir);
    const QString root = appRootFor(dir);
    for (const char* sub : {"config", "logs", "backups"}) OwnerOnly::restrictFolder(join(root, QLatin1String(sub)));
    baseDirPath_ = dir;
  }
  return *baseDirPath_;
}

// /home/u/Balcora/data gives /home/u/Balcora, while /srv/dados is its own root and holds config,
// logs and backups beside the database. The name is compared without regard to case.
QString AppStorageService::appRootFor(const QString& dataDir) {
  const QFileInfo info(dataDir);
  if (info.fileName().toLower() == QLatin1String("data")) return QDir::cleanPath(info.absolutePath());
  return QDir::cleanPath(dataDir);
}

QString AppStorageService::backupsDirFor(const QString& dataDir) {
  return join(appRootFor(dataDir), QStringLiteral("backups"));
}

// Places searched for an existing database when the central folder has none. An empty location is
// left out, since joining onto it would produce a path at the root of the disk.
QStringList AppStorageService::fallbackCandidates() const {
  QStringList out;
  if (!loc_.currentDir.isEmpty()) {
    out << join(loc_.currentDir, QStringLiteral("dados")) << join(loc_.currentDir, QStringLiteral("data"));
  }
  if (!loc_.appSupportDir.isEmpty()) out << join(loc_.appSupportDir, QStringLiteral("data"));
  if (!loc_.documentsDir.isEmpty()) {
    out << join(join(loc_.documentsDir, QStringLiteral("Balcora")), QStringLiteral("data"));
  }
  return out;
}

// Existing data outranks a writable folder: test folder, central folder with a database, database
// copied from the support folder, fallback folder with a database, then an empty central folder,
// and last a new folder under the current, support or documents location. Changing this order
// could make the program open an empty database while the real one lies elsewhere.
QString AppStorageService::resolveBaseDir() {
  if (loc_.testRun) {
    const QString dir = join(loc_.tempDir, QStringLiteral("Balcora_Test_Data"));
    makeOwnerOnlyDir(dir);
    return dir;
  }
  const QString central = loc_.centralDataDir;
  // Where the data already is, the program stays, writable or not: the open of the
  // database reports a folder it cannot write instead of starting afresh elsewhere.
  if (fileExists(join(central, databaseFileName()))) return central;
  bool centralWritable = false;
  try {
    makeOwnerOnlyDir(central);
    probeWritable(central);
    centralWritable = true;
    const QString db = join(central, databaseFileName());
    const QString old = join(join(loc_.appSupportDir, QStringLiteral("data")), databaseFileName());
    // The old file is copied, not moved, and stays where it was. QFile::copy never overwrites, and
    // the check above found no database here. If the copy fails, the support folder is still among
    // the fallback candidates and its database is used in place, unless an earlier candidate has
    // one.
    if (!loc_.appSupportDir.isEmpty() && fileExists(old) && QFile::copy(old, db)) {
      storageLogLine(QStringLiteral("[AppStorageService] Banco migrado de ") + old + QStringLiteral(" para ") + db);
      return central;
    }
  } catch (const std::exception& e) {
    storageLogLine(QStringLiteral("[AppStorageService] ") + central + QStringLiteral(" não gravável (") +
                   QString::fromUtf8(e.what()) + QStringLiteral(")."));
  }
  for (const QString& candidate : fallbackCandidates()) {
    if (fileExists(join(candidate, databaseFileName()))) {
      storageLogLine(QStringLiteral("[AppStorageService] Usando os dados existentes em ") + candidate);
      return candidate;
    }
  }
  if (centralWritable) return central;

  // no data anywhere yet: the first folder that can be written
  if (!loc_.currentDir.isEmpty()) {
    try {
      const QString dados = join(loc_.currentDir, QStringLiteral("dados"));
      // An existing dados folder is kept in use; otherwise the new one is named data, which also
      // makes the current directory the application root.
      const QString candidate = QFileInfo(dados).isDir() ? dados : join(loc_.currentDir, QStringLiteral("data"));
      makeOwnerOnlyDir(candidate);
      probeWritable(candidate);
      return candidate;
    } catch (const std::exception& e) {
      storageLogLine(QStringLiteral("[AppStorageService] Pasta do aplicativo não é gravável (") +
                     QString::fromUtf8(e.what()) + QStringLiteral("). Usando pasta de dados do sistema operacional."));
    }
  }
  try {
    // Thrown to reach the documents folder through the same catch as a failed creation.
    if (loc_.appSupportDir.isEmpty()) throw AppException(QStringLiteral("pasta de suporte indisponível"));
    const QString dir = join(loc_.appSupportDir, QStringLiteral("data"));
    makeOwnerOnlyDir(dir);
    return dir;
  } catch (const std::exception&) {
  }
  const QString docs = join(join(loc_.documentsDir, QStringLiteral("Balcora")), QStringLiteral("data"));
  makeOwnerOnlyDir(docs);  // the last candidate: its failure reaches the caller
  return docs;
}

QString AppStorageService::getAppRootDirPath() { return appRootFor(getBaseDirPath()); }

// getBaseDirPath has already restricted the folders at its first run; config, logs and backups may
// be created just here, so they are restricted again after creation.
void AppStorageService::initialize() {
  const QString d = getBaseDirPath();
  const QString a = getAppRootDirPath();
  for (const QString& p :
       {join(d, QStringLiteral("images")), getProductsImagesDirPath(d), getCompanyImagesDirPath(d),
        getAdsImagesDirPath(d), getCustomersImagesDirPath(d), getSuppliersImagesDirPath(d), getAttachmentsDirPath(d),
        getTempImagesDirPath(d), join(a, QStringLiteral("config")), join(a, QStringLiteral("logs")),
        join(a, QStringLiteral("backups")), join(a, QStringLiteral("cache"))}) {
    makeDir(p);
  }
  for (const char* sub : {"config", "logs", "backups"}) OwnerOnly::restrictFolder(join(a, QLatin1String(sub)));
}

QString AppStorageService::getProductsImagesDirPath(const QString& b) {
  return join(b, QStringLiteral("images/products"));
}
QString AppStorageService::getCompanyImagesDirPath(const QString& b) {
  return join(b, QStringLiteral("images/company"));
}
QString AppStorageService::getAdsImagesDirPath(const QString& b) { return join(b, QStringLiteral("images/ads")); }
QString AppStorageService::getCustomersImagesDirPath(const QString& b) {
  return join(b, QStringLiteral("images/customers"));
}
QString AppStorageService::getSuppliersImagesDirPath(const QString& b) {
  return join(b, QStringLiteral("images/suppliers"));
}
QString AppStorageService::getAttachmentsDirPath(const QString& b) {
  return join(b, QStringLiteral("images/attachments"));
}
// Relative to the data folder, so for /srv/Balcora/data the result is
// /srv/Balcora/data/data/users.
QString AppStorageService::getUsersDirPath(const QString& b) { return join(b, QStringLiteral("data/users")); }
QString AppStorageService::getTempImagesDirPath(const QString& b) { return join(b, QStringLiteral("temp/images")); }

// Creates the folder at each request, so a getter works without initialize; cache is the one that
// is not restricted to the owner.
QString AppStorageService::appSubFolder(const QString& name) {
  const QString p = join(getAppRootDirPath(), name);
  if (name == QLatin1String("cache")) {
    makeDir(p);
  } else {
    makeOwnerOnlyDir(p);
  }
  return p;
}
QString AppStorageService::getConfigDirPath() { return appSubFolder(QStringLiteral("config")); }
QString AppStorageService::getLogsDirPath() { return appSubFolder(QStringLiteral("logs")); }
QString AppStorageService::getBackupsDirPath() { return appSubFolder(QStringLiteral("backups")); }
QString AppStorageService::getCacheDirPath() { return appSubFolder(QStringLiteral("cache")); }

QString AppStorageService::currentBaseDir() const {
  std::lock_guard lock(mutex_);
  return baseDirPath_ ? *baseDirPath_ : loc_.currentDir;
}

// Tries the images folder first, then images/ and temp/ references under the data folder, then the
// reference as it stands: products/ab/x.jpg is looked up as images/products/ab/x.jpg.
QString AppStorageService::resolvePath(const QString& reference) {
  const QString r = reference.trimmed();
  if (r.isEmpty()) return {};
  if (isRemote(r)) return r;
  const QString d = getBaseDirPath();
  const QString images = join(d, QStringLiteral("images"));
  QString n = r;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (fileExists(join(images, n))) return join(images, n);
  if (n.startsWith(QLatin1String("images/")) && fileExists(join(d, n))) return join(d, n);
  if (n.startsWith(QLatin1String("temp/")) && fileExists(join(d, n))) return join(d, n);
  if (fileExists(r)) return r;
  // Nothing was found: the caller gets the place where the file would be, so a returned path is no
  // proof that the file exists.
  return join(images, n);
}

QString AppStorageService::resolvePathSync(const QString& reference, bool preferThumbnail) {
  const QString r = reference.trimmed();
  if (r.isEmpty()) return {};
  if (isRemote(r)) return r;
  // The same reference can have two answers, full picture and thumbnail, so the preference is part
  // of the key.
  const QString key = (preferThumbnail ? QStringLiteral("true:") : QStringLiteral("false:")) + r;
  // Read before the lock below, because currentBaseDir takes the same mutex_.
  const QString base = currentBaseDir();
  std::lock_guard lock(mutex_);
  if (auto it = resolvedPaths_.constFind(key); it != resolvedPaths_.constEnd()) return it.value();
  const QString images = join(base, QStringLiteral("images"));
  QString n = r;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString result;
  if (fileExists(r)) {
    result = r;
    if (preferThumbnail && fileExists(thumbnailName(r))) result = thumbnailName(r);
  }
  if (result.isEmpty() && preferThumbnail && fileExists(join(images, thumbnailName(n)))) {
    result = join(images, thumbnailName(n));
  }
  if (result.isEmpty() && fileExists(join(images, n))) result = join(images, n);
  if (result.isEmpty() && fileExists(join(base, n))) result = join(base, n);
  if (result.isEmpty()) result = join(images, n);
  resolvedPaths_.insert(key, result);
  return result;
}
