/*
 * Converts remote commands between rows and structs, with the payload held as a map in memory and
 * as compact JSON text in the row. fromMap replaces missing texts with defaults and keeps absent
 * targets null; toMap writes those back as NULL. Optional times follow the same path through
 * SessionTime::parse and toValue.
 */
#include "models/session/session_command_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "models/session/session_time.h"

namespace {
QString textoComando(const QVariantMap& m, const char* k, const QString& def = QStringLiteral("")) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return v.isNull() ? def : SessionTime::text(v);
}
QVariant nuloComando(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }
}  // namespace

// Accepts both forms a payload can arrive in: an already decoded map is returned unchanged, other
// values are read as text and parsed as JSON. Valid JSON that is not an object is dropped too:
// {"a":1} gives one entry, [1] gives an empty map. The caller cannot tell a broken payload from an
// empty one.
QVariantMap SessionCommandModel::parsePayload(const QVariant& v) {
  if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
  const QString text = SessionTime::text(v);
  if (text.trimmed().isEmpty()) return {};
  QJsonParseError err{};
  const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !d.isObject()) return {};
  return d.object().toVariantMap();
}

SessionCommandModel SessionCommandModel::fromMap(const QVariantMap& m) {
  SessionCommandModel c;
  c.id = textoComando(m, "id");
  c.empresaId = textoComando(m, "empresa_id");
  c.targetSessionId = textoComando(m, "target_session_id", QString());
  c.targetTerminalId = textoComando(m, "target_terminal_id", QString());
  c.targetUserId = textoComando(m, "target_user_id", QString());
  c.commandType = textoComando(m, "command_type", QStringLiteral("MESSAGE"));
  c.payload = parsePayload(m.value(QStringLiteral("payload")));
  c.issuedBy = textoComando(m, "issued_by", QStringLiteral("ADMIN"));
  c.issuedAt = SessionTime::parse(m.value(QStringLiteral("issued_at")));
  // Only the issue time falls back to now; expiry, acknowledgement and execution stay invalid when
  // absent, so that toMap can write them as NULL.
  if (!c.issuedAt.isValid()) c.issuedAt = QDateTime::currentDateTime();
  c.expiresAt = SessionTime::parse(m.value(QStringLiteral("expires_at")));
  c.status = textoComando(m, "status", QStringLiteral("PENDING"));
  c.acknowledgedAt = SessionTime::parse(m.value(QStringLiteral("acknowledged_at")));
  c.executedAt = SessionTime::parse(m.value(QStringLiteral("executed_at")));
  return c;
}

QVariantMap SessionCommandModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("target_session_id"), nuloComando(targetSessionId)},
          {QStringLiteral("target_terminal_id"), nuloComando(targetTerminalId)},
          {QStringLiteral("target_user_id"), nuloComando(targetUserId)},
          {QStringLiteral("command_type"), commandType},
          {QStringLiteral("payload"),
           QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact))},
          {QStringLiteral("issued_by"), issuedBy},
          {QStringLiteral("issued_at"), SessionTime::toText(issuedAt)},
          {QStringLiteral("expires_at"), SessionTime::toValue(expiresAt)},
          {QStringLiteral("status"), status},
          {QStringLiteral("acknowledged_at"), SessionTime::toValue(acknowledgedAt)},
          {QStringLiteral("executed_at"), SessionTime::toValue(executedAt)}};
}
