#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Database;
class DatabaseExecutor;

// The key/value rows of `configuracoes`. Values of secret keys (passwords, tokens) are
// kept encrypted at rest: every read and write of them goes through here. A secret that
// cannot be decrypted reads as not configured (empty). Clear legacy values are read as they
// are and encrypted on their next save.
class ConfiguracaoRepository {
 public:
  // Uses the process-wide database.
  ConfiguracaoRepository();
  explicit ConfiguracaoRepository(std::shared_ptr<Database> database);

  QString get(const QString& chave, const QString& defaultValue = {}) const;
  void set(const QString& chave, const QString& valor);
  // Every pair in one transaction: all written or none.
  void setAll(const QVariantMap& valores);
  // Writes on the caller's executor (an open transaction), secrets encrypted.
  static void set(DatabaseExecutor& executor, const QString& chave, const QString& valor);
  static void setAll(DatabaseExecutor& executor, const QVariantMap& valores);
  // Every row, key -> value (text), secrets in clear.
  QVariantMap getAll() const;
  bool getPermitirEditarValoresNfe() const;

  // Keys whose values are passwords or tokens.
  static bool isSecretKey(const QString& chave);
  // The form a value takes in the table (encrypted for secret keys).
  static QString toStored(const QString& chave, const QString& valor);
  // The clear form of a stored value; an undecryptable secret gives an empty text.
  static QString fromStored(const QString& chave, const QString& stored);
  // The same under a given passphrase (a passphrase change re-encrypts with these); the
  // clear text is nullopt when the stored secret cannot be opened with it.
  static QString toStoredWith(const QString& passphrase, const QString& chave, const QString& valor);
  static std::optional<QString> fromStoredWith(const QString& passphrase, const QString& chave, const QString& stored);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
