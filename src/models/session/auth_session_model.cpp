#include "models/session/auth_session_model.h"

#include "core/constants/app_version.h"
#include "models/session/session_time.h"

namespace {

QString textoOu(const QVariantMap& m, const char* k, const QString& def) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return v.isNull() ? def : SessionTime::text(v);
}
QString textoOuNulo(const QVariantMap& m, const char* k) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return v.isNull() ? QString() : SessionTime::text(v);
}
QDateTime dataOuAgora(const QVariantMap& m, const char* k) {
  const QDateTime t = SessionTime::parse(m.value(QString::fromLatin1(k)));
  return t.isValid() ? t : QDateTime::currentDateTime();
}
QVariant nulo(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }

}  // namespace

AuthSessionModel AuthSessionModel::fromMap(const QVariantMap& m) {
  AuthSessionModel s;
  s.id = textoOu(m, "id", QStringLiteral(""));
  s.empresaId = textoOu(m, "empresa_id", QStringLiteral(""));
  s.filialId = textoOuNulo(m, "filial_id");
  s.filialNome = textoOuNulo(m, "filial_nome");
  s.usuarioId = textoOu(m, "usuario_id", QStringLiteral(""));
  s.usuarioLogin = textoOu(m, "usuario_login", QStringLiteral("usuario"));
  s.usuarioNome = textoOu(m, "usuario_nome", QStringLiteral("Usuário"));
  s.usuarioCargo = textoOu(m, "usuario_cargo", QStringLiteral("Operador"));
  s.terminalId = textoOu(m, "terminal_id", QStringLiteral(""));
  s.terminalNome = textoOu(m, "terminal_nome", QStringLiteral("Terminal"));
  s.terminalDescricao = textoOuNulo(m, "terminal_descricao");
  const QString v = textoOuNulo(m, "app_version");
  s.appVersion = (v.isEmpty() || v == QLatin1String("2.3.1")) ? AppVersion::version() : v;
  s.osInfo = textoOu(m, "os_info", QStringLiteral("Windows"));
  s.connectionType = textoOu(m, "connection_type", QStringLiteral("ONLINE"));
  s.startedAt = dataOuAgora(m, "started_at");
  s.lastHeartbeatAt = dataOuAgora(m, "last_heartbeat_at");
  s.lastActivityAt = dataOuAgora(m, "last_activity_at");
  s.currentModule = textoOu(m, "current_module", QStringLiteral("PDV"));
  s.currentRoutine = textoOu(m, "current_routine", QStringLiteral("Frente de caixa"));
  s.currentAction = textoOu(m, "current_action", QStringLiteral("Ativo"));
  s.endedAt = SessionTime::parse(m.value(QStringLiteral("ended_at")));
  s.status = textoOu(m, "status", QStringLiteral("ACTIVE"));
  s.revokedAt = SessionTime::parse(m.value(QStringLiteral("revoked_at")));
  s.revokeReason = textoOuNulo(m, "revoke_reason");
  return s;
}

QVariantMap AuthSessionModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nulo(filialId)},
          {QStringLiteral("filial_nome"), nulo(filialNome)},
          {QStringLiteral("usuario_id"), usuarioId},
          {QStringLiteral("usuario_login"), usuarioLogin},
          {QStringLiteral("usuario_nome"), usuarioNome},
          {QStringLiteral("usuario_cargo"), usuarioCargo},
          {QStringLiteral("terminal_id"), terminalId},
          {QStringLiteral("terminal_nome"), terminalNome},
          {QStringLiteral("terminal_descricao"), nulo(terminalDescricao)},
          {QStringLiteral("app_version"), appVersion},
          {QStringLiteral("os_info"), osInfo},
          {QStringLiteral("connection_type"), connectionType},
          {QStringLiteral("started_at"), SessionTime::toText(startedAt)},
          {QStringLiteral("last_heartbeat_at"), SessionTime::toText(lastHeartbeatAt)},
          {QStringLiteral("last_activity_at"), SessionTime::toText(lastActivityAt)},
          {QStringLiteral("current_module"), currentModule},
          {QStringLiteral("current_routine"), currentRoutine},
          {QStringLiteral("current_action"), currentAction},
          {QStringLiteral("ended_at"), SessionTime::toValue(endedAt)},
          {QStringLiteral("status"), status},
          {QStringLiteral("revoked_at"), SessionTime::toValue(revokedAt)},
          {QStringLiteral("revoke_reason"), nulo(revokeReason)},
          {QStringLiteral("created_at"), SessionTime::toText(startedAt)},
          {QStringLiteral("updated_at"), SessionTime::toText(QDateTime::currentDateTime())}};
}

QString AuthSessionModel::statusComputado(const QDateTime& agora) const {
  if (status == QLatin1String("REVOKED") || revokedAt.isValid()) return QStringLiteral("Revogado");
  if (status == QLatin1String("ENDED") || endedAt.isValid()) return QStringLiteral("Encerrado");
  if (lastHeartbeatAt.secsTo(agora) > 180) return QStringLiteral("Sem comunicação");
  if (lastActivityAt.secsTo(agora) / 60 >= 10) return QStringLiteral("Ocioso");
  const QString acao = currentAction.toLower();
  if (acao.contains(QLatin1String("venda")) || acao.contains(QLatin1String("pagamento")) ||
      acao.contains(QStringLiteral("emissão")))
    return QStringLiteral("Ocupado");
  return QStringLiteral("Ativo");
}

QString AuthSessionModel::duracaoFormatada(const QDateTime& agora) const {
  const qint64 min = startedAt.secsTo(endedAt.isValid() ? endedAt : agora) / 60;
  if (min < 60) return QStringLiteral("%1min").arg(min);
  return QStringLiteral("%1h %2min").arg(min / 60).arg(min % 60);
}

QString AuthSessionModel::ultimaAtividadeRelativa(const QDateTime& agora) const {
  const qint64 s = lastActivityAt.secsTo(agora);
  if (s < 60) return QStringLiteral("Agora");
  const qint64 m = s / 60;
  if (m < 60) return QStringLiteral("%1 min atrás").arg(m);
  const qint64 h = m / 60;
  if (h < 24) return QStringLiteral("%1 h atrás").arg(h);
  return QStringLiteral("%1 dias atrás").arg(h / 24);
}
