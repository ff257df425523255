#pragma once

#include <QString>

#include <memory>

class Database;

// The login's count of failed attempts per company and login, kept in the database so that
// every terminal on a shared server database counts together. An attempt takes its place
// in the count before the password is checked, in one conditional UPDATE (atomic on every
// engine): with the limit taken, further attempts are refused without a check. A right
// password gives the places back. The login is stored only as a keyed hash: people type
// passwords into the login field.
class LoginTentativas {
 public:
  LoginTentativas(std::shared_ptr<Database> db, int limite, int bloqueioSegundos);

  // True: this attempt may check the password (it counts as a failure until liberar).
  // False: the limit is taken or the lock runs; nothing was counted.
  bool reservar(const QString& chave) const;
  // Seconds left of the lock of this key (0: none).
  qint64 segundosDeBloqueio(const QString& chave) const;
  // A right password: the count of this key starts afresh.
  void liberar(const QString& chave) const;

  // The key of a company and a typed login (trimmed, case ignored): the login screen's count.
  QString chave(const QString& empresaId, const QString& login) const;
  // The count of another door (a supervisor's release, a change of user) at one terminal: what is
  // typed there locks that door on that terminal, never the login of the back office.
  QString chave(const QString& empresaId, const QString& login, const QString& porta, const QString& terminal) const;
  // A hash of a typed login keyed by this installation's secret, for the count's key and for
  // audit rows where the text itself must not go.
  QString hashCurto(const QString& login) const;
  // The installation's secret (kept in the settings, enciphered), made at first need.
  QByteArray segredo() const;
  static inline const QString kChaveSegredo = QStringLiteral("login_tentativas_secret");
  static QString mensagemBloqueio(qint64 segundos);

 private:
  void garantirTabela() const;

  std::shared_ptr<Database> db_;
  int limite_;
  int bloqueioSegundos_;
};
