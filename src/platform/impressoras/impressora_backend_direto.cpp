// Printers reached without the spooler: a device file and a network printer's raw port.
#include "platform/impressoras/impressora_backend.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using RelogioMonotonico = std::chrono::steady_clock;

// Clamped at zero because poll() and QTcpSocket read a negative timeout as waiting without limit.
// Callers pass one fixed deadline to every step, so espera bounds the whole send and not each
// wait.
int msRestantes(RelogioMonotonico::time_point limite) {
  const auto r = std::chrono::duration_cast<std::chrono::milliseconds>(limite - RelogioMonotonico::now()).count();
  return r < 0 ? 0 : static_cast<int>(r);
}

bool isNomeDispositivo(const QString& nome) {
  return nome.startsWith(QLatin1Char('/')) || nome.startsWith(QLatin1String("\\\\.\\"));
}

struct EnderecoTcp {
  QString host;
  quint16 porta = 9100;
};

// "tcp://host[:porta]" or "host:porta"; a bare name without a port is a spooler queue.
std::optional<EnderecoTcp> enderecoTcp(const QString& nome) {
  // Group 2 is the host and group 4 the port's digits without the colon; both the port and a final
  // slash are optional.
  static const QRegularExpression re(
      QStringLiteral(R"(^(tcp://)?([A-Za-z0-9._-]+|\[[0-9A-Fa-f:.]+\])(:(\d{1,5}))?/?$)"));
  const auto m = re.match(nome.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const bool prefixo = !m.captured(1).isEmpty();
  const QString porta = m.captured(4);
  if (!prefixo && porta.isEmpty()) return std::nullopt;
  EnderecoTcp e;
  e.host = m.captured(2);
  // The brackets only separate the colons of an IPv6 address from the port's: "[fe80::1]:9101"
  // gives host "fe80::1" and port 9101.
  if (e.host.startsWith(QLatin1Char('['))) e.host = e.host.mid(1, e.host.size() - 2);
  if (!porta.isEmpty()) {
    const int p = porta.toInt();
    // Five digits reach 99999, and the cast to quint16 would wrap: 70000 would become port 4464.
    if (p < 1 || p > 65535) return std::nullopt;
    e.porta = static_cast<quint16>(p);
  }
  return e;
}

// There is no queue behind a device file, so nothing can be listed, the title is ignored and jobId
// stays 0 even on success. Callers must judge the outcome by situacao.
class ImpressoraBackendDispositivo final : public ImpressoraBackend {
 public:
  QStringList listarImpressoras() override { return {}; }
  std::optional<QString> impressoraPadrao() override { return std::nullopt; }

  ResultadoImpressaoRaw imprimirRaw(const QString& impressora, const QByteArray& dados, const QString&,
                                    std::chrono::milliseconds espera) override {
    ResultadoImpressaoRaw r;
    const QString caminho = impressora.trimmed();
    r.impressora = caminho;
    const QByteArray nativo = caminho.toLocal8Bit();
    // no O_CREAT: a missing device must not turn into a new file; non-blocking so that a
    // dead device cannot hang the worker
    const int fd = ::open(nativo.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      r.mensagem = QStringLiteral("Não foi possível abrir a impressora %1: %2")
                       .arg(caminho, QString::fromLocal8Bit(std::strerror(errno)));
      return r;
    }
    const auto limite = RelogioMonotonico::now() + espera;
    qsizetype enviados = 0;
    QString erro;
    while (enviados < dados.size()) {
      // A write may take only part of the data. If 600 of 1000 bytes go through, the next round
      // offers the remaining 400 from offset 600.
      const ssize_t n = ::write(fd, dados.constData() + enviados, static_cast<size_t>(dados.size() - enviados));
      if (n > 0) {
        enviados += n;
        continue;
      }
      // A signal arrived before any byte was taken, so the same write is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        erro = QString::fromLocal8Bit(std::strerror(errno));
        break;
      }
      // Reached when the device takes nothing for now. The deadline is consulted only here, so a
      // device that keeps accepting data is not cut off.
      const int resta = msRestantes(limite);
      pollfd p{fd, POLLOUT, 0};
      // poll() returns 0 on a timeout. The error flags need their own test because they come with
      // a positive count, and going round again on them could spin without progress.
      if (resta == 0 || ::poll(&p, 1, resta) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        erro = QStringLiteral("o dispositivo não recebeu os dados a tempo");
        break;
      }
    }
    ::close(fd);
    // Bytes already written cannot be taken back, so the message tells how far the send got.
    if (!erro.isEmpty()) {
      r.mensagem = QStringLiteral("Falha ao enviar os dados para a impressora %1 (%2 de %3 bytes): %4")
                       .arg(caminho)
                       .arg(enviados)
                       .arg(dados.size())
                       .arg(erro);
      return r;
    }
    r.situacao = ResultadoImpressaoRaw::Situacao::concluido;
    r.mensagem = QStringLiteral("Impressão concluída em %1.").arg(caminho);
    return r;
  }
};

// Uses the blocking waitFor calls of a socket local to the call, so the calling thread needs no
// event loop. As with a device file, jobId stays 0.
class ImpressoraBackendTcp final : public ImpressoraBackend {
 public:
  QStringList listarImpressoras() override { return {}; }
  std::optional<QString> impressoraPadrao() override { return std::nullopt; }

  ResultadoImpressaoRaw imprimirRaw(const QString& impressora, const QByteArray& dados, const QString&,
                                    std::chrono::milliseconds espera) override {
    ResultadoImpressaoRaw r;
    r.impressora = impressora.trimmed();
    // Parsed again here because the backend can also be created and called without going through
    // paraImpressora().
    const auto endereco = enderecoTcp(impressora);
    if (!endereco) {
      r.mensagem = QStringLiteral("Endereço de impressora de rede inválido: %1").arg(r.impressora);
      return r;
    }
    const auto limite = RelogioMonotonico::now() + espera;
    QTcpSocket socket;
    socket.connectToHost(endereco->host, endereco->porta);
    if (!socket.waitForConnected(msRestantes(limite))) {
      r.mensagem = QStringLiteral("A impressora %1 não aceitou a conexão: %2").arg(r.impressora, socket.errorString());
      return r;
    }
    // This only fills the socket's own buffer; the loop below does the actual sending.
    if (socket.write(dados) != dados.size()) {
      r.mensagem =
          QStringLiteral("Falha ao enviar os dados para a impressora %1: %2").arg(r.impressora, socket.errorString());
      return r;
    }
    // waitForBytesWritten() returns after each portion, so it is repeated until the buffer is
    // empty.
    while (socket.bytesToWrite() > 0) {
      if (!socket.waitForBytesWritten(msRestantes(limite))) {
        r.mensagem =
            QStringLiteral("A impressora %1 não recebeu todos os dados: %2").arg(r.impressora, socket.errorString());
        return r;
      }
    }
    socket.disconnectFromHost();
    // The socket may already be unconnected at this point, and waitForDisconnected() would then
    // return false and turn a finished print into a failure.
    if (socket.state() != QAbstractSocket::UnconnectedState && !socket.waitForDisconnected(msRestantes(limite))) {
      r.mensagem =
          QStringLiteral("A impressora %1 não confirmou o fim do envio: %2").arg(r.impressora, socket.errorString());
      return r;
    }
    r.situacao = ResultadoImpressaoRaw::Situacao::concluido;
    r.mensagem = QStringLiteral("Impressão concluída em %1.").arg(r.impressora);
    return r;
  }
};

}  // namespace

std::shared_ptr<ImpressoraBackend> criarImpressoraBackendDispositivo() {
  return std::make_shared<ImpressoraBackendDispositivo>();
}

std::shared_ptr<ImpressoraBackend> criarImpressoraBackendTcp() { return std::make_shared<ImpressoraBackendTcp>(); }

// Picks by the form of the name alone, without contacting anything. Only names that are neither a
// path nor an address reach atual(), the empty one included, so a backend installed with definir()
// does not see device or network prints.
std::shared_ptr<ImpressoraBackend> ImpressoraBackend::paraImpressora(const QString& nome) {
  const QString n = nome.trimmed();
  if (isNomeDispositivo(n)) {
    // Initialised once even when several threads arrive together. The class has no fields, so one
    // instance can serve simultaneous calls.
    static const auto dispositivo = criarImpressoraBackendDispositivo();
    return dispositivo;
  }
  if (enderecoTcp(n)) {
    static const auto tcp = criarImpressoraBackendTcp();
    return tcp;
  }
  return atual();
}
