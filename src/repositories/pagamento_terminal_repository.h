#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "models/pagamento_terminal_model.h"

class Clock;
class Database;
class DatabaseExecutor;
class OutboxPort;

// The card machines and TEF points of each provider (`payment_terminals`) and the log of
// their operating-mode changes. Every synchronised write queues its outbox entry in its
// own transaction.
//
// A company sees its machines and those of the placeholder companies of the first
// versions (no company, "emp_teste_01", "empresa-principal"); never another's.
class PagamentoTerminalRepository {
 public:
  // outbox: required by the writes.
  explicit PagamentoTerminalRepository(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr);

  // Not deleted; ordered by provider and nickname; every company's without a company id.
  QList<PagamentoTerminalModel> getAll(bool apenasAtivos, const QString& empresaId) const;
  // Deleted machines too.
  std::optional<PagamentoTerminalModel> getById(const QString& id) const;
  void save(const PagamentoTerminalModel& m) const;
  // Merges a provider's device list into the company's register in one transaction with
  // its outbox entries: "novos", "atualizados", "total". Machines the list lacks are kept.
  QMap<QString, int> upsertBatch(const QString& empresaId, PaymentProviderType provider,
                                 const QList<PagamentoTerminalModel>& registros) const;
  // Soft delete with its audit row and the deletion queued.
  void remove(const QString& id) const;
  // Deletes the company's machines for good (every machine without a company id).
  void purgeAll(const QString& empresaId) const;
  // Makes the machine the point of sale's default of its provider (null unbinds it).
  void setCaixaPadrao(const QString& terminalId, const std::optional<QString>& caixaId,
                      PaymentProviderType provider) const;
  // The same inside an open transaction (a binding that also writes the computers); every
  // machine whose binding changed is queued there.
  static void setCaixaPadrao(DatabaseExecutor& executor, OutboxPort& fila, const QString& terminalId,
                             const std::optional<QString>& caixaId, PaymentProviderType provider);
  void atualizarModoOperacao(const QDateTime& consultadoEm, const QString& modo, const QString& terminalId) const;

  struct LogModo {
    QString id;
    QString empresaId;
    std::optional<QString> caixaId;
    std::optional<QString> lojaId;
    std::optional<QString> modoAnterior;
    std::optional<QString> modoSolicitado;
    std::optional<QString> modoRetornado;
    QString situacaoOperacao;
    QString terminalId;
    QString terminalIdExterno;
    std::optional<int> codigoHttp;
    std::optional<QString> erroSanitizado;
    bool confirmacaoManualReinicializacao = false;
  };
  void registrarLogModoOperacao(const LogModo& log) const;

 private:
  std::shared_ptr<Database> db() const;
  OutboxPort& outbox() const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
};
