#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// As root, file modes do not stop reading or writing: the capabilities that override them
// are dropped from the calling thread for the life of this object, so a read-only file or
// folder behaves for the code under test (on the same thread) as it does for a store's
// ordinary account. Linux keeps capabilities per thread; the rest of the process keeps them.
class WithoutModeOverride {
 public:
  WithoutModeOverride() {
#ifdef Q_OS_LINUX
    if (geteuid() != 0) {
      active_ = true;  // an ordinary account: modes already hold
      return;
    }
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    active_ = dropped_;
#endif
  }
  ~WithoutModeOverride() {
#ifdef Q_OS_LINUX
    if (dropped_) syscall(SYS_capset, &header_, saved_);
#endif
  }
  WithoutModeOverride(const WithoutModeOverride&) = delete;
  WithoutModeOverride& operator=(const WithoutModeOverride&) = delete;

  // False when modes could not be made to hold (the test then says why it skips).
  bool active() const { return active_; }

 private:
  bool active_ = false;
#ifdef Q_OS_LINUX
  bool dropped_ = false;
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
#endif
};

// The permission bits of a path (0644, 0700...).
inline int modeOf(const QString& path) {
  const QFileDevice::Permissions p = QFileInfo(path).permissions();
  int mode = 0;
  if (p & QFileDevice::ReadOwner) mode |= 0400;
  if (p & QFileDevice::WriteOwner) mode |= 0200;
  if (p & QFileDevice::ExeOwner) mode |= 0100;
  if (p & QFileDevice::ReadGroup) mode |= 0040;
  if (p & QFileDevice::WriteGroup) mode |= 0020;
  if (p & QFileDevice::ExeGroup) mode |= 0010;
  if (p & QFileDevice::ReadOther) mode |= 0004;
  if (p & QFileDevice::WriteOther) mode |= 0002;
  if (p & QFileDevice::ExeOther) mode |= 0001;
  return mode;
}

// Sets the permission bits given in octal (0644...).
inline bool setMode(const QString& path, int mode) {
  QFileDevice::Permissions p;
  if (mode & 0400) p |= QFileDevice::ReadOwner;
  if (mode & 0200) p |= QFileDevice::WriteOwner;
  if (mode & 0100) p |= QFileDevice::ExeOwner;
  if (mode & 0040) p |= QFileDevice::ReadGroup;
  if (mode & 0020) p |= QFileDevice::WriteGroup;
  if (mode & 0010) p |= QFileDevice::ExeGroup;
  if (mode & 0004) p |= QFileDevice::ReadOther;
  if (mode & 0002) p |= QFileDevice::WriteOther;
  if (mode & 0001) p |= QFileDevice::ExeOther;
  return QFile::setPermissions(path, p);
}

// Every file under a folder (relative path -> bytes), to show that nothing was written. The
// shared-memory index of a WAL file (-shm) is left out: every reader rebuilds it.
inline QMap<QString, QByteArray> snapshotFolder(const QString& root) {
  QMap<QString, QByteArray> out;
  QDir dir(root);
  for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (info.fileName().endsWith(QLatin1String("-shm"))) continue;
    if (info.isDir()) {
      const auto inner = snapshotFolder(info.filePath());
      for (auto it = inner.constBegin(); it != inner.constEnd(); ++it)
        out.insert(info.fileName() + '/' + it.key(), *it);
      out.insert(info.fileName() + '/', {});
      continue;
    }
    QFile f(info.filePath());
    out.insert(info.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
  }
  return out;
}
