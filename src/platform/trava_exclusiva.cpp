#include "platform/trava_exclusiva.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#else
#include <QLockFile>
#endif

#ifdef Q_OS_UNIX
struct TravaExclusiva::Nativa {
  int fd = -1;
};
#else
// no advisory lock of the kind here: a lock file whose dead owner is recognised and replaced
struct TravaExclusiva::Nativa {
  std::unique_ptr<QLockFile> arquivo;
};
#endif

TravaExclusiva::TravaExclusiva(QString caminho) : caminho_(std::move(caminho)) {}

TravaExclusiva::~TravaExclusiva() { soltar(); }

bool TravaExclusiva::obtida() const { return nativa_ != nullptr; }

#ifdef Q_OS_UNIX

TravaExclusiva::Resultado TravaExclusiva::tentar() {
  if (nativa_) return Resultado::obtida;
  erro_.clear();
  // close-on-exec: a program started from this one (a restart, a printer's tool) must not hold it
  const int fd = ::open(QFile::encodeName(caminho_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    erro_ = QString::fromLocal8Bit(std::strerror(errno));
    return Resultado::indisponivel;
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Resultado::ocupada;
    erro_ = QString::fromLocal8Bit(std::strerror(e));
    return Resultado::indisponivel;
  }
  nativa_ = std::make_unique<Nativa>();
  nativa_->fd = fd;
  return Resultado::obtida;
}

void TravaExclusiva::soltar() {
  if (!nativa_) return;
  // closing drops the lock; the file is left for the next holder, never removed under it
  ::close(nativa_->fd);
  nativa_.reset();
}

#else

TravaExclusiva::Resultado TravaExclusiva::tentar() {
  if (nativa_) return Resultado::obtida;
  erro_.clear();
  auto arquivo = std::make_unique<QLockFile>(caminho_);
  // never stale by age while its program runs; a dead program's lock is taken over
  arquivo->setStaleLockTime(0);
  if (!arquivo->tryLock(0)) {
    if (arquivo->error() == QLockFile::LockFailedError) return Resultado::ocupada;
    erro_ = QStringLiteral("erro %1 da trava").arg(static_cast<int>(arquivo->error()));
    return Resultado::indisponivel;
  }
  nativa_ = std::make_unique<Nativa>();
  nativa_->arquivo = std::move(arquivo);
  return Resultado::obtida;
}

void TravaExclusiva::soltar() {
  if (!nativa_) return;
  nativa_->arquivo->unlock();
  nativa_.reset();
}

#endif
