#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/pagamento_integracao_log_model.h"

class Clock;
class Database;

// The request log of the payment providers: one row per request in `integration_logs`
// (started, then completed) and its lines in the day's "payments-yyyy-MM-dd.log" in the
// program's logs folder. Secrets are masked at every depth before anything is kept. The
// log never stops the request it records.
class PagamentoLoggerService {
 public:
  static PagamentoLoggerService& instance();

  // For tests: another database, clock or logs folder (empty: the defaults).
  void configurar(std::shared_ptr<Database> database, Clock* clock, const QString& pastaLogs);

  // "REQ-" and the first twelve hexadecimal digits of a new UUID v7 (its millisecond).
  static QString gerarRequestId();
  // The masked summary of a request or response body: maps and lists at any depth, JSON
  // texts inside them, bearer tokens and access tokens in free text.
  static QString sanitizarPayload(const QVariant& payload);
  // The integrations' own secret values (API keys, tokens, wallet ids) as they are used: from
  // then on each is masked wherever it appears in any text this log or an attempt keeps
  // (a provider's error may echo the key it was sent). Values shorter than 6 are ignored.
  static void protegerValores(const QStringList& valores);
  // Free text with bearer tokens, access tokens and every protected value masked.
  static QString mascararTexto(const QString& texto);

  struct Inicio {
    std::optional<QString> empresaId;
    QString endpoint;
    QString httpMethod;
    QString operacao;
    QString provider;
    QString requestId;
    std::optional<QString> saleId;
    std::optional<QString> paymentAttemptId;
    std::optional<QString> terminalId;
    QVariant requestPayload;
  };
  PagamentoIntegracaoLogModel registrarInicioRequest(const Inicio& inicio);

  struct Fim {
    int httpStatus = 0;
    QString logId;
    bool success = false;
    std::optional<QString> providerStatus;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    QVariant responsePayload;
    bool isTimeout = false;
  };
  // The completed row; none when it does not exist or cannot be written.
  std::optional<PagamentoIntegracaoLogModel> registrarFimRequest(const Fim& fim);

  struct Completo {
    qint64 durationMs = 0;
    std::optional<QString> empresaId;
    QString endpoint;
    QDateTime finishedAt;
    int httpStatus = 0;
    QString operacao;
    QString provider;
    QString requestId;
    QDateTime startedAt;
    QString status;
    bool success = false;
    std::optional<QString> saleId;
    std::optional<QString> paymentAttemptId;
    std::optional<QString> terminalId;
    std::optional<QString> providerStatus;
    std::optional<QString> errorMessage;
    std::optional<QString> responseSummary;
  };
  // A finished local operation (TEF) in one step.
  PagamentoIntegracaoLogModel registrarLogCompleto(const Completo& c);

  // Newest first; each filter only when given (provider and operation trimmed, upper case).
  QList<PagamentoIntegracaoLogModel> listarLogs(int limite, const QString& empresaId = {}, const QString& provider = {},
                                                const QString& operacao = {});

  // The day's file for a local time.
  QString arquivoDoDia(const QDateTime& local) const;

 private:
  PagamentoLoggerService() = default;
  std::shared_ptr<Database> db() const;
  QDateTime agora() const;
  QString pasta() const;
  void escreverLinha(const QString& resto);

  mutable Trava mutex_{"pagamento_logger_service:mutex_"};
  std::shared_ptr<Database> database_;
  Clock* clock_ = nullptr;
  QString pastaLogs_;
};
