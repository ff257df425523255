#include "core/storage/owner_only.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace OwnerOnly {

namespace {

// Takes away what the group and the others may do; the owner's own bits stay as they are,
// so a file or folder made read-only on purpose does not become writable.
void ownerBitsOnly(const QString& path) {
  const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const QFileDevice::Permissions now = QFile::permissions(path);
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (!(now & others)) return;
  QFile::setPermissions(path, now & owner);
}

}  // namespace

void restrictFolder(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) return;
  ownerBitsOnly(path);
}

void restrictFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  ownerBitsOnly(path);
}

void restrictDatabaseFiles(const QString& databasePath) {
  if (databasePath.isEmpty() || databasePath == QLatin1String(":memory:")) return;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) restrictFile(databasePath + QLatin1String(suffix));
}

void restrictMachineStore() {
  const QSettings prefs;
  restrictFile(prefs.fileName());  // a registry key (no file) is left to the system
}

}  // namespace OwnerOnly
