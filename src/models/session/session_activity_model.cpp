/*
 * Converts a session activity between a database-style map and its struct. Reading fills gaps with
 * defaults and sends times through SessionTime; writing turns null optional texts back into NULL,
 * so filial_id and details survive a round trip as missing.
 */
#include "models/session/session_activity_model.h"

#include "models/session/session_time.h"

namespace {
// A missing key and a NULL column both yield an invalid or null variant, so both take def. Passing
// QString() as def keeps the field null, which nuloAtividade later recognises.
QString textoAtividade(const QVariantMap& m, const char* k, const QString& def = QStringLiteral("")) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return v.isNull() ? def : SessionTime::text(v);
}
// In Qt 6 a QVariant holding a null QString is not itself null, hence the explicit empty variant.
QVariant nuloAtividade(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }
}  // namespace

SessionActivityModel SessionActivityModel::fromMap(const QVariantMap& m) {
  SessionActivityModel a;
  a.id = textoAtividade(m, "id");
  a.sessionId = textoAtividade(m, "session_id");
  a.empresaId = textoAtividade(m, "empresa_id");
  a.filialId = textoAtividade(m, "filial_id", QString());
  a.usuarioId = textoAtividade(m, "usuario_id");
  a.terminalId = textoAtividade(m, "terminal_id");
  a.terminalNome = textoAtividade(m, "terminal_nome", QStringLiteral("Terminal"));
  a.module = textoAtividade(m, "module", QStringLiteral("Geral"));
  a.routine = textoAtividade(m, "routine", QStringLiteral("-"));
  a.action = textoAtividade(m, "action", QStringLiteral("-"));
  a.details = textoAtividade(m, "details", QString());
  a.occurredAt = SessionTime::parse(m.value(QStringLiteral("occurred_at")));
  // A missing or unreadable time becomes the moment of reading, so rereading such a row gives a
  // different time.
  if (!a.occurredAt.isValid()) a.occurredAt = QDateTime::currentDateTime();
  return a;
}

QVariantMap SessionActivityModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("session_id"), sessionId},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nuloAtividade(filialId)},
          {QStringLiteral("usuario_id"), usuarioId},
          {QStringLiteral("terminal_id"), terminalId},
          {QStringLiteral("terminal_nome"), terminalNome},
          {QStringLiteral("module"), module},
          {QStringLiteral("routine"), routine},
          {QStringLiteral("action"), action},
          {QStringLiteral("details"), nuloAtividade(details)},
          {QStringLiteral("occurred_at"), SessionTime::toText(occurredAt)}};
}
