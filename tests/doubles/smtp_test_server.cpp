/*
 * Plays the server side of an SMTP dialogue on a loopback port from one background thread, so that
 * a mail client can be tested over real sockets and real TLS. The constructor binds the port and
 * starts the thread; run() takes one connection at a time and hands it to serve(), which reads
 * commands through Conn until QUIT, a failed read or the stop flag. Conn hides whether bytes
 * travel over the plain socket or OpenSSL, so the dialogue code is the same before and after
 * STARTTLS. Received messages are shared with the test's thread under mutex_.
 */
#include "doubles/smtp_test_server.h"

#include "doubles/test_certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// One client connection, plain or under TLS after STARTTLS.
class Conn {
 public:
  // The descriptor is borrowed: run() closes it after serve() has returned, so it is still open
  // when the destructor sends the TLS shutdown.
  explicit Conn(int fd) : fd_(fd) {}
  ~Conn() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    if (ctx_) SSL_CTX_free(ctx_);
  }
  bool send(const QByteArray& line) {
    const QByteArray data = line + "\r\n";
    // On the plain socket MSG_NOSIGNAL turns a write to a client that hung up into a false result,
    // where SIGPIPE would end the test process.
    return ssl_ ? SSL_write(ssl_, data.constData(), static_cast<int>(data.size())) > 0
                : ::send(fd_, data.constData(), data.size(), MSG_NOSIGNAL) > 0;
  }
  // One read may bring half a command or several, so bytes past the first CRLF wait in buf_ for
  // the next call: "NOOP\r\nQU" gives "NOOP" and keeps "QU". False means the peer closed or the
  // read failed.
  bool readLine(QByteArray& line) {
    while (true) {
      const int nl = buf_.indexOf("\r\n");
      if (nl >= 0) {
        line = buf_.left(nl);
        buf_.remove(0, nl + 2);
        return true;
      }
      char tmp[4096];
      const int n = ssl_ ? SSL_read(ssl_, tmp, sizeof tmp) : static_cast<int>(::recv(fd_, tmp, sizeof tmp, 0));
      if (n <= 0) return false;
      buf_.append(tmp, n);
    }
  }
  bool startTls() {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    const auto& certs = TestCertificates::instance();
    BIO* cb = BIO_new_mem_buf(certs.serverCertPem.constData(), static_cast<int>(certs.serverCertPem.size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(certs.serverKeyPem.constData(), static_cast<int>(certs.serverKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    // The context takes its own references to the certificate and key, so the local ones can be
    // freed right after.
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    // Plain bytes that came in together with STARTTLS are dropped, so they can't be read as
    // commands sent under TLS.
    buf_.clear();
    return SSL_accept(ssl_) == 1;
  }
  bool tls() const { return ssl_ != nullptr; }

 private:
  int fd_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  QByteArray buf_;
};

// Keeps what follows the first colon, angle brackets included: "MAIL FROM:<a@b>" gives "<a@b>".
// Without a colon the result is empty.
QByteArray argOf(const QByteArray& line) {
  const int colon = line.indexOf(':');
  return colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
}

}  // namespace

SmtpTestServer::SmtpTestServer(Options options) : opt_(std::move(options)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
  addr.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 8);
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because run() needs the listening socket and port() must already have its value.
  thread_ = std::thread([this] { run(); });
}

SmtpTestServer::~SmtpTestServer() {
  // Set before the socket is shut down, so that the loop finds the flag when poll() wakes.
  stop_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  if (thread_.joinable()) thread_.join();
}

QList<SmtpTestServer::Mensagem> SmtpTestServer::mensagens() const {
  std::lock_guard lock(mutex_);
  return mensagens_;
}

void SmtpTestServer::run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms limit bounds how long an idle server goes without looking at stop_.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    if (opt_.silent) {
      // hold the connection open without a word until the test ends
      while (!stop_) {
        pollfd c{fd, POLLIN, 0};
        if (::poll(&c, 1, 100) > 0) {
          char tmp[256];
          if (::recv(fd, tmp, sizeof tmp, 0) <= 0) break;
        }
      }
      ::close(fd);
      continue;
    }
    serve(fd);
    ::close(fd);
  }
}

void SmtpTestServer::serve(int fd) {
  Conn c(fd);
  Mensagem m;
  QString authed;
  c.send("220 teste.local ESMTP pronto");
  QByteArray line;
  while (!stop_ && c.readLine(line)) {
    const QByteArray cmd = line.left(4).toUpper();
    if (cmd == "EHLO" || cmd == "HELO") {
      c.send("250-teste.local");
      // "250-" marks a line with more to follow and "250 " the last one. STARTTLS is no longer
      // offered once the connection is encrypted.
      if (opt_.offerStartTls && !c.tls()) c.send("250-STARTTLS");
      c.send("250-AUTH PLAIN LOGIN");
      c.send("250 8BITMIME");
    } else if (line.toUpper() == "STARTTLS") {
      c.send("220 Pode iniciar o TLS");
      if (!c.startTls()) return;
    } else if (cmd == "AUTH") {
      if (opt_.requireTls && !c.tls()) {
        c.send("530 5.7.0 Use STARTTLS primeiro");
        continue;
      }
      const QList<QByteArray> parts = line.split(' ');
      QByteArray user, pass;
      if (parts.value(1).toUpper() == "PLAIN") {
        // The credentials may come on the AUTH line itself or, after an empty 334 prompt, on the
        // next one.
        QByteArray b64 = parts.value(2);
        if (b64.isEmpty()) {
          c.send("334 ");
          if (!c.readLine(b64)) return;
        }
        // The decoded form is identity, NUL, user, NUL, password, so "\0ana\0x" splits into "",
        // "ana" and "x". value() gives an empty array for a part that is absent.
        const QList<QByteArray> f = QByteArray::fromBase64(b64).split('\0');
        user = f.value(1);
        pass = f.value(2);
      } else {
        c.send("334 VXNlcm5hbWU6");
        QByteArray u, pw;
        if (!c.readLine(u)) return;
        c.send("334 UGFzc3dvcmQ6");
        if (!c.readLine(pw)) return;
        user = QByteArray::fromBase64(u);
        pass = QByteArray::fromBase64(pw);
      }
      if (QString::fromUtf8(user) == opt_.user && QString::fromUtf8(pass) == opt_.password) {
        authed = QString::fromUtf8(user);
        c.send("235 2.7.0 Autenticado");
      } else {
        c.send("535 5.7.8 Usuario ou senha invalidos");
      }
    } else if (cmd == "MAIL") {
      if (authed.isEmpty()) {
        c.send("530 5.7.0 Autenticacao obrigatoria");
        continue;
      }
      // A new MAIL starts from an empty message, so recipients of an earlier one on the same
      // connection don't carry over.
      m = Mensagem{};
      m.mailFrom = argOf(line);
      c.send("250 OK");
    } else if (cmd == "RCPT") {
      m.rcptTo << argOf(line);
      c.send("250 OK");
    } else if (cmd == "DATA") {
      c.send("354 Envie a mensagem");
      QByteArray data;
      while (c.readLine(line) && line != ".") {
        // Undoes SMTP dot-stuffing: "..fim" becomes ".fim", while a lone "." has already ended the
        // loop.
        if (line.startsWith("..")) line.remove(0, 1);
        data += line + "\r\n";
      }
      m.data = data;
      m.tls = c.tls();
      m.authUser = authed;
      {
        // Stored before the 250 goes out, so a client that has seen its message accepted finds it
        // in mensagens().
        std::lock_guard lock(mutex_);
        mensagens_ << m;
      }
      c.send("250 2.0.0 Aceita");
    } else if (cmd == "QUIT") {
      c.send("221 Ate logo");
      return;
    } else if (cmd == "RSET" || cmd == "NOOP") {
      c.send("250 OK");
    } else {
      c.send("502 Comando desconhecido");
    }
  }
}
