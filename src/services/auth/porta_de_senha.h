#pragma once

#include <QString>

#include <optional>

#include "models/usuario_model.h"

// Every door that checks a user's password after the login (the supervisor's release, the
// change of user) passes here: a count of failed attempts of its own per door and terminal
// (a cashier's wrong passwords at the counter lock that door there, not the back office's
// login), a look-up of the login within this
// company and store, the same answer for an unknown login as for a wrong password, and the
// login's audit rows. Blocking (the key derivation): call it from a worker.
class PortaDeSenha {
 public:
  struct Pedido {
    QString login;
    QString senha;
    QString empresaId;   // the company whose users are looked up; empty: this installation's
    QString filialId;    // empty: no store to check
    QString porta;       // the door's name in the audit rows: "Troca de usuário"
    QString emergencia;  // the emergency password's stored form, accepted for administrators only
  };
  struct Resultado {
    std::optional<UsuarioModel> usuario;  // set only when accepted
    QString mensagem;                     // the refusal, for the user
    bool propria = false;                 // accepted by the user's own password
  };

  static Resultado conferir(const Pedido& pedido);

  // The company the attempt count of this installation is kept under, as the login's.
  static QString empresaDaInstalacao(const QString& preferida = {});

  static inline const QString kMsgIncorretos = QStringLiteral("Usuário ou senha incorretos.");
  // Tests shorten the lock.
  static void setLimites(int tentativas, int bloqueioSegundos);
  static int limiteTentativas();
  static int bloqueioSegundos();
};
