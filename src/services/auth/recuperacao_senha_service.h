#pragma once

#include <QString>

#include <memory>
#include <optional>

class Database;

// The three requests of the password recovery, each answered with the text the dialog
// shows. Blocking: call from a worker. The central server does the reset; the new password is
// then this till's too, for the one live user of that e-mail in the installation's company,
// with its trail row.
class RecuperacaoSenhaService {
 public:
  static inline const QString kPrefixo = QStringLiteral("/auth");

  struct Resultado {
    bool sucesso = false;
    QString mensagem;                     // set when not successful
    QString emailMascarado;               // forgot-password
    std::optional<int> segundosAguardar;  // forgot-password: countdown to start
    QString resetToken;                   // verify-code
  };

  // baseUrl: the central server's API base, without a trailing slash
  explicit RecuperacaoSenhaService(QString baseUrl);

  Resultado solicitarCodigo(const QString& email) const;
  Resultado verificarCodigo(const QString& email, const QString& codigo6) const;
  Resultado redefinirSenha(const QString& email, const QString& resetToken, const QString& novaSenha,
                           const QString& confirmacao) const;

  // Tests shorten the 12-second limit and point at a throw-away CA.
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  void setCaFile(const QString& path) { caFile_ = path; }
  // The database the new password is written to (default: the one in use).
  void setDatabase(std::shared_ptr<Database> db) { db_ = std::move(db); }

  // Local checks, shared with the dialog.
  static bool emailValido(const QString& emailTrimmed);
  static QString apenasDigitos(const QString& text);
  // Empty when the new password passes the local checks, else the message.
  static QString validarNovaSenha(const QString& nova, const QString& confirmacao);

 private:
  void gravarNestaMaquina(const QString& email, const QString& novaSenha) const;

  std::shared_ptr<Database> db_;
  QString baseUrl_;
  int timeoutMs_ = 12000;
  QString caFile_;
};
