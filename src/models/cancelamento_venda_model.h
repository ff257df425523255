#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Status of one cancellation run of a sale; stored by name. FAILED is stored for a run that
// found its sale gone or was closed as stopped; a blocked plan's FAILED only reaches the listener.
enum class StatusCancelamentoVenda {
  PROCESSING,
  COMPLETED,
  FAILED,
  PARTIALLY_REVERSED,
  RECONCILIATION_REQUIRED,
  REQUIRES_FISCAL_ACTION,
};

// Kinds of step, in the order a run carries them out.
enum class TipoEtapaCancelamentoVenda {
  VALIDATION,
  PAYMENT_CANCEL,
  PAYMENT_REFUND,
  FISCAL_CANCEL,
  STOCK_REVERSAL,
  CASH_REVERSAL,
  RECEIVABLES_REVERSAL,
  AUDIT,
};

enum class StatusEtapaCancelamentoVenda {
  PENDING,
  RUNNING,
  SUCCESS,
  FAILED,
  TIMEOUT_UNKNOWN,  // a refund whose outcome at the provider is uncertain
  SKIPPED,          // not applicable, or held back until a pending refund is resolved
};

namespace CancelamentoVendaTexto {
QString nome(StatusCancelamentoVenda s);
QString nome(TipoEtapaCancelamentoVenda t);
QString nome(StatusEtapaCancelamentoVenda s);
std::optional<StatusCancelamentoVenda> statusDeTexto(const QString& texto);
std::optional<TipoEtapaCancelamentoVenda> tipoDeTexto(const QString& texto);
std::optional<StatusEtapaCancelamentoVenda> statusEtapaDeTexto(const QString& texto);
}  // namespace CancelamentoVendaTexto

// One step of a run (`sale_cancellation_steps`), rewritten in place as it progresses.
struct CancelamentoVendaEtapaModel {
  QString id;
  QString cancellationId;
  int stepOrder = 0;
  TipoEtapaCancelamentoVenda type = TipoEtapaCancelamentoVenda::VALIDATION;
  std::optional<QString> referenceId;
  std::optional<QString> provider;
  QString description;
  StatusEtapaCancelamentoVenda status = StatusEtapaCancelamentoVenda::PENDING;
  std::optional<QDateTime> startedAt;
  std::optional<QDateTime> finishedAt;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  std::optional<QString> payloadJson;  // never set

  // An empty id becomes a new UUID v7.
  CancelamentoVendaEtapaModel(QString cancellationId, QString description, int stepOrder,
                              TipoEtapaCancelamentoVenda type, QString id = {},
                              std::optional<QString> referenceId = std::nullopt,
                              std::optional<QString> provider = std::nullopt,
                              StatusEtapaCancelamentoVenda status = StatusEtapaCancelamentoVenda::PENDING);

  // What a step may change once planned; the rest is kept.
  struct Alteracoes {
    std::optional<QString> cancellationId;
    std::optional<StatusEtapaCancelamentoVenda> status;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
  };
  CancelamentoVendaEtapaModel copyWith(const Alteracoes& a) const;

  QVariantMap toMap() const;
};

// One run of a sale's cancellation (`sale_cancellations`) with its steps.
struct CancelamentoVendaModel {
  QString id;
  QString companyId;
  QString saleId;
  StatusCancelamentoVenda status = StatusCancelamentoVenda::PROCESSING;
  QString reasonCode;
  QString reasonDescription;
  QString requestedBy;
  std::optional<QString> authorizedBy;
  QDateTime startedAt;
  std::optional<QDateTime> finishedAt;
  QDateTime createdAt;
  QList<CancelamentoVendaEtapaModel> steps;

  // An empty id becomes a new UUID v7; an absent creation time is now.
  CancelamentoVendaModel(QString id, QString companyId, QString saleId, StatusCancelamentoVenda status,
                         QString reasonCode, QString reasonDescription, QString requestedBy,
                         std::optional<QString> authorizedBy, QDateTime startedAt,
                         std::optional<QDateTime> finishedAt = std::nullopt,
                         std::optional<QDateTime> createdAt = std::nullopt,
                         QList<CancelamentoVendaEtapaModel> steps = {});

  struct Alteracoes {
    std::optional<StatusCancelamentoVenda> status;
    std::optional<QDateTime> finishedAt;
    std::optional<QList<CancelamentoVendaEtapaModel>> steps;
  };
  CancelamentoVendaModel copyWith(const Alteracoes& a) const;

  // The eleven columns, without the steps.
  QVariantMap toMap() const;
  // The finish time as the final status update stores it: local ISO-8601 without zone.
  static QString horaLocalSemZona(const QDateTime& instante);
};

// One line of a run's live log. Both flags false: an information line.
struct CancellationLogEntry {
  QDateTime timestamp = QDateTime::currentDateTime();
  QString message;
  bool isError = false;
  bool isSuccess = false;

  QString formattedTime() const;
};

// What a run hands its listener after each change.
struct CancellationProgressEvent {
  CancelamentoVendaModel cancelamento;
  std::optional<CancelamentoVendaEtapaModel> etapaAtual;  // none in the first and last event
  QList<CancellationLogEntry> logs;
  bool isFinished = false;
};
