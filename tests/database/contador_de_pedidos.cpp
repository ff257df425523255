/*
 * Accepts connections on a loopback port, opens one to the real server for each, and copies bytes
 * both ways with two threads per pair. The thread running aceitar hands each client to levar,
 * whose client-to-server thread forwards a chunk and then gives the same bytes to contar, which
 * cuts them into protocol frames and raises pedidos_. The destructor ends these threads by
 * shutting their sockets down.
 */
#include "contador_de_pedidos.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

quint32 be32(const unsigned char* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool enviarTudo(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the process.
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

void semAtraso(int fd) {
  int um = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

}  // namespace

ContadorDePedidos::ContadorDePedidos(DatabaseType tipo, const QString& host, int porta)
    : tipo_(tipo), host_(host.isEmpty() ? QStringLiteral("127.0.0.1") : host), portaServidor_(porta) {
  escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname then writes back into a.
  a.sin_port = 0;
  socklen_t n = sizeof a;
  if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0 ||
      ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return;
  porta_ = ntohs(a.sin_port);
  aceitador_ = std::thread([this] { aceitar(); });
}

// The order matters: shutting the listener down unblocks accept, and once that thread is joined
// nothing more is added to sockets_ or fios_. Shutting the pairs down wakes threads blocked in
// recv, and descriptors are closed only after the joins, so no thread uses a reused number.
ContadorDePedidos::~ContadorDePedidos() {
  fim_ = true;
  if (escuta_ >= 0) ::shutdown(escuta_, SHUT_RDWR);
  if (aceitador_.joinable()) aceitador_.join();
  {
    std::lock_guard lock(m_);
    for (int s : sockets_) ::shutdown(s, SHUT_RDWR);
  }
  for (std::thread& t : fios_) t.join();
  for (int s : sockets_) ::close(s);
  if (escuta_ >= 0) ::close(escuta_);
}

void ContadorDePedidos::aceitar() {
  while (!fim_) {
    const int cliente = ::accept(escuta_, nullptr, nullptr);
    if (cliente < 0) return;
    if (fim_) {
      ::close(cliente);
      return;
    }
    levar(cliente);
  }
}

void ContadorDePedidos::levar(int cliente) {
  const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<quint16>(portaServidor_));
  ::inet_pton(AF_INET, host_.toLatin1().constData(), &a.sin_addr);
  if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(cliente);
    if (servidor >= 0) ::close(servidor);
    return;
  }
  semAtraso(cliente);
  semAtraso(servidor);
  std::lock_guard lock(m_);
  sockets_.push_back(cliente);
  sockets_.push_back(servidor);
  // the client's bytes go on as they come and are read for their requests; the server's go back
  fios_.emplace_back([this, cliente, servidor] {
    std::vector<unsigned char> pendente;
    bool inicio = true;
    unsigned char buf[16384];
    for (;;) {
      const ssize_t k = ::recv(cliente, buf, sizeof buf, 0);
      if (k <= 0 || !enviarTudo(servidor, buf, static_cast<size_t>(k))) break;
      pendente.insert(pendente.end(), buf, buf + k);
      contar(pendente, inicio);
    }
    ::shutdown(servidor, SHUT_WR);
  });
  fios_.emplace_back([cliente, servidor] {
    unsigned char buf[16384];
    for (;;) {
      const ssize_t k = ::recv(servidor, buf, sizeof buf, 0);
      if (k <= 0 || !enviarTudo(cliente, buf, static_cast<size_t>(k))) break;
    }
    ::shutdown(cliente, SHUT_WR);
  });
}

// Consumes the whole frames at the front of pendente and keeps a partial one for the next call,
// since one recv can end mid-frame or hold several.
void ContadorDePedidos::contar(std::vector<unsigned char>& pendente, bool& inicio) const {
  size_t pos = 0;
  for (;;) {
    const size_t resta = pendente.size() - pos;
    const unsigned char* p = pendente.data() + pos;
    size_t quadro = 0;
    if (tipo_ == DatabaseType::postgresql) {
      if (inicio) {
        // the startup message has no type byte; an SSL or GSS request is answered by one byte and
        // followed by the real startup
        if (resta < 8) break;
        quadro = be32(p);
        if (resta < quadro) break;
        const quint32 codigo = be32(p + 4);
        if (codigo != 80877103u && codigo != 80877104u) inicio = false;
      } else {
        if (resta < 5) break;
        // The length counts its own four bytes but not the type byte: a Sync, 'S' 00 00 00 04,
        // gives 1 + 4 = 5.
        quadro = 1 + be32(p + 1);
        if (resta < quadro) break;
        if (p[0] == 'Q' || p[0] == 'S') ++pedidos_;
      }
    } else {
      if (resta < 4) break;
      // The little-endian length leaves out the four-byte header: 05 00 00 00 gives 4 + 5 = 9,
      // with the sequence number in p[3].
      quadro = 4 + (size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16));
      if (resta < quadro) break;
      // a command starts its packet sequence; quit, long data and a statement's close get no reply
      if (p[3] == 0 && quadro > 4 && p[4] != 0x01 && p[4] != 0x18 && p[4] != 0x19) ++pedidos_;
    }
    pos += quadro;
  }
  pendente.erase(pendente.begin(), pendente.begin() + static_cast<std::ptrdiff_t>(pos));
}
