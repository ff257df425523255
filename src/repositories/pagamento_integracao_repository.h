#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/pagamento_integracao_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The payment providers' settings per company (`payment_integrations`). Credentials are
// enciphered at rest (CredentialEncryptionService) and each row is queued for the central
// server in the transaction that writes it.
//
// A company sees its own rows and the rows of the placeholder companies the first
// versions wrote (no company, "emp_teste_01", "empresa-principal"); never another's.
class PagamentoIntegracaoRepository {
 public:
  // outbox: required by the writes.
  explicit PagamentoIntegracaoRepository(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr);

  // Credentials in plain text; AppException when one cannot be deciphered.
  std::optional<PagamentoIntegracaoModel> getByProvider(const QString& empresaId, PaymentProviderType provider) const;
  // Ordered by provider; every row without a company id. `comCredenciais` false leaves the
  // credentials out (lists that show no secret need not decipher them).
  QList<PagamentoIntegracaoModel> getAll(const QString& empresaId, bool comCredenciais = true) const;
  void save(const PagamentoIntegracaoModel& model) const;
  // Switches the company's row of the provider; creates it when the company has none.
  void setProvedorAtivo(PaymentProviderType provider, bool ativo, const QString& empresaId) const;

  // The stored credentials enciphered under the protection passphrase, for its change:
  // each readable under a passphrase, and rewritten under another in the caller's transaction.
  struct CredencialGuardada {
    QString id;
    QString coluna;
    QString guardado;
  };
  static QList<CredencialGuardada> credenciaisGuardadas(DatabaseExecutor& db);
  static std::optional<QString> abrirCom(const QString& passphrase, const CredencialGuardada& c);
  static void regravarCom(DatabaseExecutor& tx, const QString& passphrase, const CredencialGuardada& c,
                          const QString& claro);

  // Where a credential is bound: table, column and row.
  static QByteArray contexto(const QString& coluna, const QString& id);

 private:
  std::shared_ptr<Database> db() const;
  QList<PagamentoIntegracaoModel> ler(const QString& where, const QVariantList& args, bool comCredenciais) const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
};
