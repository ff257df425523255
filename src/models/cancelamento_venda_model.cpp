#include "models/cancelamento_venda_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace CancelamentoVendaTexto {

namespace {
template <typename E, size_t N>
std::optional<E> cvmDeNome(const QString& texto, const E (&valores)[N]) {
  const QString t = texto.trimmed().toUpper();
  for (E v : valores)
    if (nome(v) == t) return v;
  return std::nullopt;
}
}  // namespace

QString nome(StatusCancelamentoVenda s) {
  switch (s) {
    case StatusCancelamentoVenda::PROCESSING:
      return QStringLiteral("PROCESSING");
    case StatusCancelamentoVenda::COMPLETED:
      return QStringLiteral("COMPLETED");
    case StatusCancelamentoVenda::FAILED:
      return QStringLiteral("FAILED");
    case StatusCancelamentoVenda::PARTIALLY_REVERSED:
      return QStringLiteral("PARTIALLY_REVERSED");
    case StatusCancelamentoVenda::RECONCILIATION_REQUIRED:
      return QStringLiteral("RECONCILIATION_REQUIRED");
    case StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION:
      return QStringLiteral("REQUIRES_FISCAL_ACTION");
  }
  return {};
}

QString nome(TipoEtapaCancelamentoVenda t) {
  switch (t) {
    case TipoEtapaCancelamentoVenda::VALIDATION:
      return QStringLiteral("VALIDATION");
    case TipoEtapaCancelamentoVenda::PAYMENT_CANCEL:
      return QStringLiteral("PAYMENT_CANCEL");
    case TipoEtapaCancelamentoVenda::PAYMENT_REFUND:
      return QStringLiteral("PAYMENT_REFUND");
    case TipoEtapaCancelamentoVenda::FISCAL_CANCEL:
      return QStringLiteral("FISCAL_CANCEL");
    case TipoEtapaCancelamentoVenda::STOCK_REVERSAL:
      return QStringLiteral("STOCK_REVERSAL");
    case TipoEtapaCancelamentoVenda::CASH_REVERSAL:
      return QStringLiteral("CASH_REVERSAL");
    case TipoEtapaCancelamentoVenda::RECEIVABLES_REVERSAL:
      return QStringLiteral("RECEIVABLES_REVERSAL");
    case TipoEtapaCancelamentoVenda::AUDIT:
      return QStringLiteral("AUDIT");
  }
  return {};
}

QString nome(StatusEtapaCancelamentoVenda s) {
  switch (s) {
    case StatusEtapaCancelamentoVenda::PENDING:
      return QStringLiteral("PENDING");
    case StatusEtapaCancelamentoVenda::RUNNING:
      return QStringLiteral("RUNNING");
    case StatusEtapaCancelamentoVenda::SUCCESS:
      return QStringLiteral("SUCCESS");
    case StatusEtapaCancelamentoVenda::FAILED:
      return QStringLiteral("FAILED");
    case StatusEtapaCancelamentoVenda::TIMEOUT_UNKNOWN:
      return QStringLiteral("TIMEOUT_UNKNOWN");
    case StatusEtapaCancelamentoVenda::SKIPPED:
      return QStringLiteral("SKIPPED");
  }
  return {};
}

std::optional<StatusCancelamentoVenda> statusDeTexto(const QString& texto) {
  using S = StatusCancelamentoVenda;
  static constexpr S kTodos[] = {S::PROCESSING,
                                 S::COMPLETED,
                                 S::FAILED,
                                 S::PARTIALLY_REVERSED,
                                 S::RECONCILIATION_REQUIRED,
                                 S::REQUIRES_FISCAL_ACTION};
  return cvmDeNome(texto, kTodos);
}

std::optional<TipoEtapaCancelamentoVenda> tipoDeTexto(const QString& texto) {
  using T = TipoEtapaCancelamentoVenda;
  static constexpr T kTodos[] = {T::VALIDATION,     T::PAYMENT_CANCEL, T::PAYMENT_REFUND,       T::FISCAL_CANCEL,
                                 T::STOCK_REVERSAL, T::CASH_REVERSAL,  T::RECEIVABLES_REVERSAL, T::AUDIT};
  return cvmDeNome(texto, kTodos);
}

std::optional<StatusEtapaCancelamentoVenda> statusEtapaDeTexto(const QString& texto) {
  using S = StatusEtapaCancelamentoVenda;
  static constexpr S kTodos[] = {S::PENDING, S::RUNNING, S::SUCCESS, S::FAILED, S::TIMEOUT_UNKNOWN, S::SKIPPED};
  return cvmDeNome(texto, kTodos);
}

}  // namespace CancelamentoVendaTexto

namespace {
QVariant cvmTextoOuNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant cvmIsoOuNulo(const std::optional<QDateTime>& v) {
  return v ? QVariant(DateFormatter::toIsoStringOrNull(*v)) : QVariant();
}
}  // namespace

CancelamentoVendaEtapaModel::CancelamentoVendaEtapaModel(QString cancellationId_, QString description_, int stepOrder_,
                                                         TipoEtapaCancelamentoVenda type_, QString id_,
                                                         std::optional<QString> referenceId_,
                                                         std::optional<QString> provider_,
                                                         StatusEtapaCancelamentoVenda status_)
    : id(id_.isEmpty() ? UuidUtil::v7() : std::move(id_)),
      cancellationId(std::move(cancellationId_)),
      stepOrder(stepOrder_),
      type(type_),
      referenceId(std::move(referenceId_)),
      provider(std::move(provider_)),
      description(std::move(description_)),
      status(status_) {}

CancelamentoVendaEtapaModel CancelamentoVendaEtapaModel::copyWith(const Alteracoes& a) const {
  CancelamentoVendaEtapaModel c = *this;
  if (a.cancellationId) c.cancellationId = *a.cancellationId;
  if (a.status) c.status = *a.status;
  if (a.startedAt) c.startedAt = *a.startedAt;
  if (a.finishedAt) c.finishedAt = *a.finishedAt;
  if (a.errorCode) c.errorCode = *a.errorCode;
  if (a.errorMessage) c.errorMessage = *a.errorMessage;
  return c;
}

QVariantMap CancelamentoVendaEtapaModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("cancellation_id"), cancellationId},
          {QStringLiteral("step_order"), stepOrder},
          {QStringLiteral("type"), CancelamentoVendaTexto::nome(type)},
          {QStringLiteral("reference_id"), cvmTextoOuNulo(referenceId)},
          {QStringLiteral("provider"), cvmTextoOuNulo(provider)},
          {QStringLiteral("description"), description},
          {QStringLiteral("status"), CancelamentoVendaTexto::nome(status)},
          {QStringLiteral("started_at"), cvmIsoOuNulo(startedAt)},
          {QStringLiteral("finished_at"), cvmIsoOuNulo(finishedAt)},
          {QStringLiteral("error_code"), cvmTextoOuNulo(errorCode)},
          {QStringLiteral("error_message"), cvmTextoOuNulo(errorMessage)},
          {QStringLiteral("payload_json"), cvmTextoOuNulo(payloadJson)}};
}

CancelamentoVendaModel::CancelamentoVendaModel(QString id_, QString companyId_, QString saleId_,
                                               StatusCancelamentoVenda status_, QString reasonCode_,
                                               QString reasonDescription_, QString requestedBy_,
                                               std::optional<QString> authorizedBy_, QDateTime startedAt_,
                                               std::optional<QDateTime> finishedAt_,
                                               std::optional<QDateTime> createdAt_,
                                               QList<CancelamentoVendaEtapaModel> steps_)
    : id(id_.isEmpty() ? UuidUtil::v7() : std::move(id_)),
      companyId(std::move(companyId_)),
      saleId(std::move(saleId_)),
      status(status_),
      reasonCode(std::move(reasonCode_)),
      reasonDescription(std::move(reasonDescription_)),
      requestedBy(std::move(requestedBy_)),
      authorizedBy(std::move(authorizedBy_)),
      startedAt(std::move(startedAt_)),
      finishedAt(std::move(finishedAt_)),
      createdAt(createdAt_.value_or(QDateTime::currentDateTime())),
      steps(std::move(steps_)) {}

CancelamentoVendaModel CancelamentoVendaModel::copyWith(const Alteracoes& a) const {
  CancelamentoVendaModel c = *this;
  if (a.status) c.status = *a.status;
  if (a.finishedAt) c.finishedAt = *a.finishedAt;
  if (a.steps) c.steps = *a.steps;
  return c;
}

QString CancelamentoVendaModel::horaLocalSemZona(const QDateTime& instante) {
  if (!instante.isValid()) return {};
  return instante.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariantMap CancelamentoVendaModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("company_id"), companyId},
          {QStringLiteral("sale_id"), saleId},
          {QStringLiteral("status"), CancelamentoVendaTexto::nome(status)},
          {QStringLiteral("reason_code"), reasonCode},
          {QStringLiteral("reason_description"), reasonDescription},
          {QStringLiteral("requested_by"), requestedBy},
          {QStringLiteral("authorized_by"), cvmTextoOuNulo(authorizedBy)},
          {QStringLiteral("started_at"), DateFormatter::toIsoString(startedAt)},
          {QStringLiteral("finished_at"), cvmIsoOuNulo(finishedAt)},
          {QStringLiteral("created_at"), DateFormatter::toIsoString(createdAt)}};
}

QString CancellationLogEntry::formattedTime() const { return DateFormatter::formatTime(timestamp); }
