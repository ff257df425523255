#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class Database;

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
  // Every row, key -> value (text), secrets in clear.
  QVariantMap getAll() const;
  bool getPermitirEditarValoresNfe() const;

  // Keys whose values are passwords or tokens.
  static bool isSecretKey(const QString& chave);
  // The form a value takes in the table (encrypted for secret keys).
  static QString toStored(const QString& chave, const QString& valor);
  // The clear form of a stored value; an undecryptable secret gives an empty text.
  static QString fromStored(const QString& chave, const QString& stored);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
