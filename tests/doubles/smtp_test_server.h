#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A small SMTP server on 127.0.0.1 for tests: EHLO, STARTTLS (with the throw-away test
// CA's certificate), AUTH PLAIN/LOGIN, MAIL, RCPT, DATA, QUIT. It keeps what it received.
class SmtpTestServer {
 public:
  struct Options {
    QString user = QStringLiteral("loja@teste.local");
    QString password = QStringLiteral("segredo");
    bool offerStartTls = false;
    bool requireTls = false;
    bool silent = false;  // accepts connections and never answers
  };
  struct Mensagem {
    QByteArray mailFrom;
    QList<QByteArray> rcptTo;
    QByteArray data;
    bool tls = false;
    QString authUser;
  };

  explicit SmtpTestServer(Options options);
  ~SmtpTestServer();

  int port() const { return port_; }
  QList<Mensagem> mensagens() const;

 private:
  void run();
  void serve(int fd);

  Options opt_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  QList<Mensagem> mensagens_;
};
