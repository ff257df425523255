#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Database;
class DatabaseExecutor;

// What a new protection passphrase would do to the secrets stored in the shared tables.
struct FraseProtecaoAnalise {
  int segredos = 0;       // stored protected values
  int legiveisAtual = 0;  // readable with this machine's passphrase
  int legiveisNova = 0;   // readable with the new one
  int perdidos = 0;       // readable now, unreadable under the new one
};

// The installation's protection passphrase (settings secrets and certificate passwords):
// shown to an administrator, entered on another terminal of the company, or changed with
// every stored secret re-encrypted in the same step. A change that would leave a readable
// secret unreadable is refused.
class FraseProtecaoService {
 public:
  // One protected value kept somewhere in the database.
  struct Segredo {
    std::function<std::optional<QString>(const QString& passphrase)> abrir;
    std::function<void(DatabaseExecutor&, const QString& passphrase, const QString& claro)> regravar;
  };
  using Fonte = std::function<QList<Segredo>(DatabaseExecutor&)>;

  explicit FraseProtecaoService(std::shared_ptr<Database> database = {});

  // Further kinds of stored secret, beside the protected settings.
  void adicionarFonte(Fonte fonte);

  static constexpr int kTamanhoMinimo = 12;
  // Throws AppException for a passphrase too short to protect anything.
  static void validar(const QString& nova);

  FraseProtecaoAnalise analisar(const QString& nova) const;
  // Makes `nova` this machine's passphrase. With `reencriptar`, every secret readable now
  // is re-encrypted under it in one transaction first; without, the change is refused
  // (AppException) while any secret would become unreadable.
  FraseProtecaoAnalise aplicar(const QString& nova, bool reencriptar);

 private:
  std::shared_ptr<Database> db() const;
  QList<Segredo> coletar(DatabaseExecutor& executor) const;
  std::shared_ptr<Database> database_;
  QList<Fonte> fontes_;
};
