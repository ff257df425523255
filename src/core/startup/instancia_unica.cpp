/*
 * Decides at start-up whether this process is the one for its data folder. reservar tries the lock
 * file first: the winner opens a local channel named after the folder, and a loser uses that same
 * name to send a short request. The lock settles ownership and the channel carries just the
 * request, so a failed channel still leaves the folder reserved. Requests arrive through the event
 * loop of the thread that called reservar.
 */
#include "core/startup/instancia_unica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "core/utils/log.h"
#include "platform/trava_exclusiva.h"

namespace {

// Applied to the connection and to the write separately, so a later start can wait up to about 3
// s.
constexpr int kEsperaMs = 1500;
InstanciaUnica* gAtual = nullptr;
const QByteArray kPedidoFrente = QByteArrayLiteral("frente\n");

}  // namespace

InstanciaUnica::InstanciaUnica(const QString& pastaDados, std::function<void()> aoPedirFrente)
    : pasta_(QFileInfo(pastaDados).absoluteFilePath()), aoPedirFrente_(std::move(aoPedirFrente)) {}

// Members go in reverse order of declaration, so the channel closes before the lock is dropped, as
// in liberar.
InstanciaUnica::~InstanciaUnica() {
  if (gAtual == this) gAtual = nullptr;
}

InstanciaUnica* InstanciaUnica::atual() { return gAtual; }

// The channel goes first: once another start can take the lock, this process no longer listens
// under the shared name.
void InstanciaUnica::liberar() {
  servidor_.reset();
  trava_.reset();
}

QString InstanciaUnica::nomeCanal(const QString& pastaDados) {
  // Cleaning makes /a/data/ and /a/./data one name; 24 hex digits of the hash keep it short and
  // free of path separators.
  const QByteArray chave = QDir::cleanPath(QFileInfo(pastaDados).absoluteFilePath()).toUtf8();
  return QStringLiteral("balcora-") +
         QString::fromLatin1(QCryptographicHash::hash(chave, QCryptographicHash::Sha256).toHex().left(24));
}

InstanciaUnica::Resultado InstanciaUnica::reservar() {
  if (trava_) return Resultado::primeira;
  // the file earlier versions held as a lock file: one of them still running holds it the same way
  auto trava = std::make_unique<TravaExclusiva>(QDir(pasta_).filePath(QStringLiteral(".balcora.lock")));
  const TravaExclusiva::Resultado obtida = trava->tentar();
  if (obtida == TravaExclusiva::Resultado::indisponivel) {
    // a folder where no lock can be made (read-only...): the database's own checks speak
    Log::warn(
        QStringLiteral("[INSTANCIA] Trava da pasta de dados indisponível (%1); seguindo sem ela.").arg(trava->erro()));
    // trava_ stays empty here, so no channel is opened and a later call tries the lock again.
    return Resultado::primeira;
  }
  if (obtida == TravaExclusiva::Resultado::ocupada) {
    QLocalSocket socket;
    socket.connectToServer(nomeCanal(pasta_));
    if (socket.waitForConnected(kEsperaMs)) {
      socket.write(kPedidoFrente);
      socket.waitForBytesWritten(kEsperaMs);
      socket.disconnectFromServer();
      Log::info(
          QStringLiteral("[INSTANCIA] O programa já está aberto com esta pasta de dados: janela trazida à "
                         "frente."));
      return Resultado::outraTrazidaFrente;
    }
    Log::warn(QStringLiteral("[INSTANCIA] O programa já está aberto com esta pasta de dados e não respondeu."));
    return Resultado::outraSemResposta;
  }
  trava_ = std::move(trava);
  if (!gAtual) gAtual = this;
  const QString canal = nomeCanal(pasta_);
  servidor_ = std::make_unique<QLocalServer>();
  // Takes effect at listen, so it must be set before it.
  servidor_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!servidor_->listen(canal)) {
    // a channel left by a program that died: ours now, since we hold the lock
    QLocalServer::removeServer(canal);
    if (!servidor_->listen(canal))
      Log::warn(
          QStringLiteral("[INSTANCIA] Canal para uma segunda abertura indisponível: %1").arg(servidor_->errorString()));
  }
  QObject::connect(servidor_.get(), &QLocalServer::newConnection, servidor_.get(), [this] {
    while (QLocalSocket* s = servidor_->nextPendingConnection()) {
      auto ler = [this, s] {
        if (!s->readAll().contains(kPedidoFrente.trimmed())) return;
        Log::info(QStringLiteral("[INSTANCIA] Uma segunda abertura pediu esta janela à frente."));
        if (aoPedirFrente_) aoPedirFrente_();
      };
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QLocalSocket::readyRead, s, ler);
      if (s->bytesAvailable() > 0) ler();  // what arrived with the connection
    }
  });
  return Resultado::primeira;
}
