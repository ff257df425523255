/*
 * Converts a logged provider request between its database row and the model. Absent columns fall
 * back to the member defaults or stay empty, and times that are read become local time. Reading is
 * strict about numbers and about the start and creation times, but lenient about the finish time
 * and the success flag.
 */
#include "models/pagamento_integracao_log_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {
// Passed to the strict readers along with the column name, to tell which kind of record failed.
constexpr const char* kRegistroLogIntegracao = "log de integração";
}

PagamentoIntegracaoLogModel PagamentoIntegracaoLogModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  PagamentoIntegracaoLogModel r;
  r.id = texto(valor(m, "id")).value_or(QString());
  // Covers both an absent and an empty id; the new id is not written back, so a second read of the
  // row gives another one.
  if (r.id.isEmpty()) r.id = UuidUtil::v7();
  r.empresaId = texto(valor(m, "empresa_id"));
  // Falling back to the member itself keeps the default in one place, the header: an absent
  // provider stays "DESCONHECIDO".
  r.provider = texto(valor(m, "provider")).value_or(r.provider);
  r.operacao = texto(valor(m, "operacao")).value_or(r.operacao);
  r.requestId = texto(valor(m, "request_id")).value_or(QString());
  r.saleId = texto(valor(m, "sale_id"));
  r.paymentAttemptId = texto(valor(m, "payment_attempt_id"));
  r.terminalId = texto(valor(m, "terminal_id"));
  if (auto d = dataHora(valor(m, "started_at"), "started_at", kRegistroLogIntegracao)) r.startedAt = d->toLocalTime();
  // Read apart from the other times: an absent or unreadable finish leaves finishedAt empty and
  // the rest of the entry is still read.
  const QDateTime fim = DateFormatter::parseIsoStringOrNull(valor(m, "finished_at").toString());
  if (fim.isValid()) r.finishedAt = fim.toLocalTime();
  // Taken only from its column; an absent duration is not worked out from the start and finish
  // times.
  r.durationMs = inteiro(valor(m, "duration_ms"), "duration_ms", kRegistroLogIntegracao);
  if (auto s = inteiro(valor(m, "http_status"), "http_status", kRegistroLogIntegracao))
    r.httpStatus = static_cast<int>(*s);
  r.httpMethod = texto(valor(m, "http_method")).value_or(r.httpMethod);
  r.endpoint = texto(valor(m, "endpoint")).value_or(QString());
  r.providerStatus = texto(valor(m, "provider_status"));
  r.status = texto(valor(m, "status")).value_or(r.status);
  // A boolean is used directly, and other types count only when their text is exactly "1". So
  // integer 1 gives true, while 2, the text "true" and an absent value give false.
  const QVariant ok = valor(m, "success");
  r.success =
      presente(ok) && (ok.metaType().id() == QMetaType::Bool ? ok.toBool() : ok.toString() == QLatin1String("1"));
  r.errorCode = texto(valor(m, "error_code"));
  r.errorMessage = texto(valor(m, "error_message"));
  r.requestSummary = texto(valor(m, "request_summary"));
  r.responseSummary = texto(valor(m, "response_summary"));
  if (auto d = dataHora(valor(m, "criado_em"), "criado_em", kRegistroLogIntegracao)) r.criadoEm = d->toLocalTime();
  return r;
}

// Success goes out as 1 or 0, which fromMap() reads back to the same flag. Required texts are
// written even when empty, while the optional ones go through ouNulo().
QVariantMap PagamentoIntegracaoLogModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), ouNulo(empresaId)},
          {QStringLiteral("provider"), provider},
          {QStringLiteral("operacao"), operacao},
          {QStringLiteral("request_id"), requestId},
          {QStringLiteral("sale_id"), ouNulo(saleId)},
          {QStringLiteral("payment_attempt_id"), ouNulo(paymentAttemptId)},
          {QStringLiteral("terminal_id"), ouNulo(terminalId)},
          {QStringLiteral("started_at"), DateFormatter::toIsoString(startedAt)},
          {QStringLiteral("finished_at"), ouNulo(finishedAt)},
          {QStringLiteral("duration_ms"), ouNulo(durationMs)},
          {QStringLiteral("http_method"), httpMethod},
          {QStringLiteral("endpoint"), endpoint},
          {QStringLiteral("http_status"), httpStatus ? QVariant(*httpStatus) : QVariant()},
          {QStringLiteral("provider_status"), ouNulo(providerStatus)},
          {QStringLiteral("status"), status},
          {QStringLiteral("success"), success ? 1 : 0},
          {QStringLiteral("error_code"), ouNulo(errorCode)},
          {QStringLiteral("error_message"), ouNulo(errorMessage)},
          {QStringLiteral("request_summary"), ouNulo(requestSummary)},
          {QStringLiteral("response_summary"), ouNulo(responseSummary)},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)}};
}
