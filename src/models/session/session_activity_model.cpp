#include "models/session/session_activity_model.h"

#include "models/session/session_time.h"

namespace {
QString t(const QVariantMap& m, const char* k, const QString& def = QStringLiteral("")) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return v.isNull() ? def : SessionTime::text(v);
}
QVariant nulo(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }
}  // namespace

SessionActivityModel SessionActivityModel::fromMap(const QVariantMap& m) {
  SessionActivityModel a;
  a.id = t(m, "id");
  a.sessionId = t(m, "session_id");
  a.empresaId = t(m, "empresa_id");
  a.filialId = t(m, "filial_id", QString());
  a.usuarioId = t(m, "usuario_id");
  a.terminalId = t(m, "terminal_id");
  a.terminalNome = t(m, "terminal_nome", QStringLiteral("Terminal"));
  a.module = t(m, "module", QStringLiteral("Geral"));
  a.routine = t(m, "routine", QStringLiteral("-"));
  a.action = t(m, "action", QStringLiteral("-"));
  a.details = t(m, "details", QString());
  a.occurredAt = SessionTime::parse(m.value(QStringLiteral("occurred_at")));
  if (!a.occurredAt.isValid()) a.occurredAt = QDateTime::currentDateTime();
  return a;
}

QVariantMap SessionActivityModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("session_id"), sessionId},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nulo(filialId)},
          {QStringLiteral("usuario_id"), usuarioId},
          {QStringLiteral("terminal_id"), terminalId},
          {QStringLiteral("terminal_nome"), terminalNome},
          {QStringLiteral("module"), module},
          {QStringLiteral("routine"), routine},
          {QStringLiteral("action"), action},
          {QStringLiteral("details"), nulo(details)},
          {QStringLiteral("occurred_at"), SessionTime::toText(occurredAt)}};
}
