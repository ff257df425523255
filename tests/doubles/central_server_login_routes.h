#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace httplib {
class Server;
}

// The central server's company, administrator and password-recovery endpoints, on
// 127.0.0.1, in their wire format: POST /api/company/lookup, /api/company/auth-admin,
// /api/company/register, /auth/forgot-password, /auth/verify-code and
// /auth/reset-password. Tests register
// companies and users, and may script an answer (status, raw body, delay) per path to
// get slow, non-JSON or rate-limited replies.
class CentralServerLoginRoutes {
 public:
  struct Empresa {
    QString documento;  // canonical (a CNPJ keeps its letters)
    QString id;
    QString razaoSocial;
    QString nomeFantasia;
    QString situacao = QStringLiteral("ATIVA");
    QString apiToken;
  };
  struct Usuario {
    QString cnpj;  // the company's document, canonical
    QString id;
    QString login;
    QString senha;
    QString nome;
    QString email;
    QString role = QStringLiteral("Administrador");
    bool isAdmin = true;
  };
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
  };
  struct Pedido {
    QString path;
    QByteArray body;
    QByteArray contentType;
    QByteArray accept;
  };

  CentralServerLoginRoutes();
  ~CentralServerLoginRoutes();

  // Mounts the routes on a server run elsewhere (this object must outlive it).
  void mount(httplib::Server& server);
  // Or runs its own server on 127.0.0.1 with an ephemeral port.
  void start();
  void stop();
  QString baseUrl() const;

  void addEmpresa(const Empresa& e);
  void addUsuario(const Usuario& u);
  // Replaces the next answers of a path (until cleared) with a fixed one.
  void script(const QString& path, const Resposta& resposta);
  void clearScript(const QString& path);

  // recovery: the code sent to an e-mail, the seconds a new code must wait
  QString codigoEnviado(const QString& email) const;
  void setIntervaloReenvioSegundos(int s);
  std::optional<QString> senhaAtual(const QString& login) const;

  QList<Pedido> pedidos() const;
  QList<Pedido> pedidos(const QString& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
