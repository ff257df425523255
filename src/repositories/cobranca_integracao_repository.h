#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/cobranca_online_models.h"

class Database;
class DatabaseExecutor;

// The billing gateways' settings per company (`cobranca_integracoes`). The secret
// credentials (`api_key`, `client_secret`, `webhook_token`) are sealed at rest by
// CredentialEncryptionService, bound to table, column and row; a plain or legacy value
// reads as it is and is sealed at the next save; one that cannot be opened fails the read
// (AppException), so it is never used as a key. These rows stay in this database: no
// outbox entry, no audit row, nothing deleted.
class CobrancaIntegracaoRepository {
 public:
  explicit CobrancaIntegracaoRepository(std::shared_ptr<Database> database = {});

  // Ordered by gateway name; active or not.
  QList<CobrancaIntegracaoModel> getAll(const QString& empresaId) const;
  std::optional<CobrancaIntegracaoModel> getByProvedor(const QString& empresaId, CobrancaProvedor provedor) const;
  // The active gateway flagged for the modality ("BOLETO", "PIX", "CARTAO", "LINK",
  // "RECORRENCIA", "ASSINATURA"; any other reads the boleto flag), else any active gateway
  // of the company; never an inactive one.
  std::optional<CobrancaIntegracaoModel> getProvedorPadraoPara(const QString& empresaId,
                                                               const QString& modalidade) const;
  void save(const CobrancaIntegracaoModel& model) const;
  // Makes the gateway the company's only default of the modality, in one transaction;
  // "ASSINATURA" and unknown modalities change nothing.
  void setPadraoModalidade(const QString& empresaId, const QString& modalidade, CobrancaProvedor provedor) const;

  static const QStringList& colunasSecretas();
  static QByteArray contexto(const QString& coluna, const QString& id);

  // For a change of the protection passphrase: each sealed credential, opened under a
  // passphrase and rewritten under another in the caller's transaction.
  struct CredencialGuardada {
    QString id;
    QString coluna;
    QString guardado;
  };
  static QList<CredencialGuardada> credenciaisGuardadas(DatabaseExecutor& db);
  static std::optional<QString> abrirCom(const QString& passphrase, const CredencialGuardada& c);
  static void regravarCom(DatabaseExecutor& tx, const QString& passphrase, const CredencialGuardada& c,
                          const QString& claro);

 private:
  std::shared_ptr<Database> db() const;
  QList<CobrancaIntegracaoModel> ler(const QString& where, const QVariantList& args, const QString& sufixo) const;
  std::shared_ptr<Database> database_;
};
