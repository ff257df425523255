/*
 * Keeps one login session per terminal, mirrored in memory and in its auth_sessions row, from the
 * access-block check to the logout. While it is open, one timer refreshes the row and reports to
 * the central server, and another reads the local tables for revocations, deactivated users and
 * waiting commands. Commands from the server's reply and from the local table go through the same
 * processing, and a revocation from any source reaches tratarSessaoRevogada. Session state changes
 * on the service's own thread; workers get copies of what they send, and their heartbeat result
 * returns through a watcher.
 */
#include "services/session/session_manager_service.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_exception.h"
#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/session/session_command_model.h"
#include "models/session/session_time.h"
#include "models/usuario_model.h"
#include "platform/computador_local.h"
#include "services/session/central_server_client.h"
#include "services/terminal/terminal_service.h"

namespace {

const QString kEmpresaPadrao = QStringLiteral("empresa-principal");
const QString kTerminalLocal = QStringLiteral("TERMINAL-LOCAL");

QString agoraSessao() { return SessionTime::toText(QDateTime::currentDateTime()); }
// A null string becomes SQL NULL or JSON null, while an empty but non-null one stays an empty
// string.
QVariant nuloSessao(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }
QString json(const QVariantMap& m) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact));
}

}  // namespace

SessionManagerService& SessionManagerService::instance() {
  // The static initialiser runs once even if two threads ask at the same time. The object is never
  // deleted, so it takes no part in the destruction of statics at exit.
  static SessionManagerService* service = [] {
    auto* s = new SessionManagerService();
    // first asked for by a background login: its timers must still live on the UI thread, or they never run
    if (auto* app = QCoreApplication::instance(); app && s->thread() != app->thread()) s->moveToThread(app->thread());
    return s;
  }();
  return *service;
}

SessionManagerService::SessionManagerService() {
  // children, so that a move to another thread takes them along
  heartbeatTimer_.setParent(this);
  comandosTimer_.setParent(this);
  connect(&heartbeatTimer_, &QTimer::timeout, this, &SessionManagerService::executarHeartbeat);
  connect(&comandosTimer_, &QTimer::timeout, this, &SessionManagerService::verificarComandosLocais);
}

void SessionManagerService::setDatabase(std::shared_ptr<Database> database) { database_ = std::move(database); }

// Running timers are restarted so that the new intervals apply at once; with no session open the
// values just wait for the next login.
void SessionManagerService::setIntervalos(int heartbeatMs, int comandosMs) {
  heartbeatMs_ = heartbeatMs;
  comandosMs_ = comandosMs;
  if (heartbeatTimer_.isActive()) iniciarTimers();
}

std::shared_ptr<Database> SessionManagerService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The block check and the session row both take the terminal from here, so they agree on the
// fallback id when no computer is registered.
QString SessionManagerService::terminalId() const {
  const auto pc = TerminalService::instance().computadorAtual();
  return (pc && !pc->id.isEmpty()) ? pc->id : kTerminalLocal;
}

// A callback that is not set, or that throws, counts as online, so the server call is still tried.
bool SessionManagerService::offline() const {
  try {
    return sincronizacaoOffline && sincronizacaoOffline();
  } catch (...) {
    return false;
  }
}

bool SessionManagerService::podeChamarServidor() const {
  // an unpaired terminal has no credential: it works locally and calls nobody
  return !offline() && CentralServerClient::instance().pareado();
}

// Without a callback, or when it throws, no critical operation is assumed and a requested logout
// goes ahead immediately.
bool SessionManagerService::isOperacaoCriticaEmAndamento() const {
  if (!verificarOperacaoCritica) return false;
  try {
    return verificarOperacaoCritica();
  } catch (...) {
    return false;
  }
}

// The first row that applies decides the message, and the query sets no order, so with several
// blocks in force any of their texts may be the one returned. A COMPANY row without a company
// applies to every company; the other scopes need a match on their own id.
std::optional<QString> SessionManagerService::verificarBloqueioAcesso(const QString& empresaId, const QString& filialId,
                                                                      const QString& usuarioId) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString terminal = terminalId();
  for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT * FROM access_blocks WHERE enabled = 1"))) {
    const QDateTime fim = SessionTime::parse(r.value(QStringLiteral("ends_at")));
    const QString fimTexto = SessionTime::text(r.value(QStringLiteral("ends_at")));
    // An empty end means the block has no time limit. One that is set but already reached, or
    // cannot be read as a date, is skipped: a block ending at 18:00 no longer applies at 18:00
    // exactly.
    if (!fimTexto.trimmed().isEmpty() && (!fim.isValid() || fim <= now)) continue;
    QString motivo = SessionTime::text(r.value(QStringLiteral("reason")));
    if (motivo.isEmpty()) motivo = QStringLiteral("Acesso bloqueado pela administração.");
    const QString scope = r.value(QStringLiteral("scope")).toString();
    const QString empresa = SessionTime::text(r.value(QStringLiteral("empresa_id")));
    if (scope == QLatin1String("COMPANY") && (empresa.isEmpty() || empresa == empresaId))
      return QStringLiteral("Acessos bloqueados para esta empresa: ") + motivo;
    // The check for an empty branch matters because Qt treats null and empty strings as equal, so
    // a login without a branch could otherwise match a row that has none.
    if (scope == QLatin1String("BRANCH") && !filialId.isEmpty() &&
        SessionTime::text(r.value(QStringLiteral("filial_id"))) == filialId)
      return QStringLiteral("Acessos bloqueados para esta filial: ") + motivo;
    if (scope == QLatin1String("USER") && SessionTime::text(r.value(QStringLiteral("usuario_id"))) == usuarioId)
      return QStringLiteral("Seu usuário está bloqueado para novos acessos: ") + motivo;
    if (scope == QLatin1String("TERMINAL") && SessionTime::text(r.value(QStringLiteral("terminal_id"))) == terminal)
      return QStringLiteral("Este terminal está bloqueado para novos acessos: ") + motivo;
  }
  return std::nullopt;
}

AuthSessionModel SessionManagerService::iniciarSessao(const UsuarioModel& u, const QString& filialId,
                                                      const QString& filialNome) {
  comandosProcessados_.clear();
  revogacaoEmAndamento_ = false;
  const QString empresa = u.empresaId.isEmpty() ? kEmpresaPadrao : u.empresaId;
  // Checked before the previous session is ended, so a refused login throws while that session is
  // still the current one.
  if (const auto bloqueio = verificarBloqueioAcesso(empresa, filialId, u.id)) throw AppException(*bloqueio);
  // a change of user on this terminal ends the previous user's session: one person per terminal
  if (sessaoAtual_) encerrarSessao(QStringLiteral("Troca de usuário no terminal"));

  AuthSessionModel s;
  const QDateTime now = QDateTime::currentDateTime();
  s.id = UuidUtil::v7();
  s.startedAt = s.lastHeartbeatAt = s.lastActivityAt = now;
  s.empresaId = empresa;
  // The branch picked at login wins; the user's own branch is used only when none was given.
  s.filialId = filialId.isEmpty() ? u.filialId() : filialId;
  s.filialNome = filialNome.isEmpty() ? QString() : filialNome;
  s.usuarioId = u.id;
  s.usuarioLogin = u.login;
  s.usuarioNome = u.nome;
  s.usuarioCargo = u.cargo.isEmpty() ? QStringLiteral("Operador") : u.cargo;
  s.terminalId = terminalId();
  s.terminalNome = ComputadorLocal::nomeHost();
  s.terminalDescricao = QStringLiteral("Frente de Caixa");
  s.appVersion = AppVersion::version();
  s.osInfo = ComputadorLocal::sistemaOperacional();
  s.connectionType = offline() ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
  {
    // the terminal's own session: the program's work, whoever is (or was) logged in
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do terminal"));
    db()->insert(QStringLiteral("auth_sessions"), s.toMap(), ConflictAlgorithm::Replace);
  }

  // Set only after the row is stored: if the insert throws, no session becomes current. The steps
  // below depend on both, since registrarAtividade and executarHeartbeat return without a current
  // session and update the row by its id.
  sessaoAtual_ = s;
  emit changed();
  iniciarTimers();
  registrarAtividade(QStringLiteral("Login realizado"), QStringLiteral("Login efetuado no terminal ") + s.terminalNome);
  // Reports the session at once instead of waiting a whole interval for the first tick.
  executarHeartbeat();
  return *sessaoAtual_;
}

void SessionManagerService::iniciarTimers() {
  heartbeatTimer_.stop();
  comandosTimer_.stop();
  heartbeatTimer_.start(heartbeatMs_);
  comandosTimer_.start(comandosMs_);
}

// Returns without waiting and drops the call when the terminal is offline or unpaired. The
// settings are read here, on the caller's thread, so the worker uses only its copies and never
// opens the repository.
void SessionManagerService::postarSemEsperar(const QString& path, const QVariantMap& body, int timeoutMs) {
  if (!podeChamarServidor()) return;
  const QString base = CentralServerClient::instance().apiBase();
  const QString token = CentralServerClient::instance().terminalToken();
  (void)QtConcurrent::run([base, token, path, body, timeoutMs] {
    try {
      CentralServerClient::post(base, token, path, body, timeoutMs);
    } catch (...) {
      // acknowledgements and activities are best effort
    }
  });
}

// Stores the activity, copies it to the session row, then to the session in memory, and only then
// tells the server. A database error reaches the caller before the memory copy changes. Without a
// current session nothing is recorded, so a logout must be registered before the session is reset.
void SessionManagerService::registrarAtividade(const QString& acao, const QString& detalhes) {
  if (!sessaoAtual_) return;
  AuthSessionModel& s = *sessaoAtual_;
  const QDateTime now = QDateTime::currentDateTime();
  const QString id = UuidUtil::v7();
  db()->insert(QStringLiteral("session_activity"),
               {{QStringLiteral("id"), id},
                {QStringLiteral("session_id"), s.id},
                {QStringLiteral("empresa_id"), s.empresaId},
                {QStringLiteral("filial_id"), nuloSessao(s.filialId)},
                {QStringLiteral("usuario_id"), s.usuarioId},
                {QStringLiteral("terminal_id"), s.terminalId},
                {QStringLiteral("terminal_nome"), s.terminalNome},
                {QStringLiteral("module"), QStringLiteral("Sistema")},
                {QStringLiteral("routine"), QStringLiteral("Autenticação")},
                {QStringLiteral("action"), acao},
                {QStringLiteral("details"), detalhes},
                {QStringLiteral("occurred_at"), SessionTime::toText(now)},
                {QStringLiteral("metadata_sanitized"), QVariant()}},
               ConflictAlgorithm::Replace);
  {
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do terminal"));
    db()->update(QStringLiteral("auth_sessions"),
                 {{QStringLiteral("last_activity_at"), SessionTime::toText(now)},
                  {QStringLiteral("current_module"), QStringLiteral("Sistema")},
                  {QStringLiteral("current_routine"), QStringLiteral("Autenticação")},
                  {QStringLiteral("current_action"), acao},
                  {QStringLiteral("updated_at"), agoraSessao()}},
                 QStringLiteral("id = ?"), {s.id});
  }
  // The next heartbeat sends these fields from memory, so they have to follow what was just
  // written to the row.
  s.lastActivityAt = now;
  s.currentModule = QStringLiteral("Sistema");
  s.currentRoutine = QStringLiteral("Autenticação");
  s.currentAction = acao;
  emit changed();
  postarSemEsperar(QStringLiteral("/sessions/activity"),
                   {{QStringLiteral("sessionId"), s.id},
                    {QStringLiteral("empresaId"), s.empresaId},
                    {QStringLiteral("filialId"), nuloSessao(s.filialId)},
                    {QStringLiteral("usuarioId"), s.usuarioId},
                    {QStringLiteral("terminalId"), s.terminalId},
                    {QStringLiteral("terminalNome"), s.terminalNome},
                    {QStringLiteral("module"), QStringLiteral("Sistema")},
                    {QStringLiteral("routine"), QStringLiteral("Autenticação")},
                    {QStringLiteral("action"), acao},
                    {QStringLiteral("details"), detalhes},
                    {QStringLiteral("occurredAt"), SessionTime::toText(now)},
                    {QStringLiteral("metadataSanitized"), QVariant()}},
                   4000);
}

// Refreshes the local row even when offline and calls the server only if that is possible. At most
// one call is in flight, and a tick that finds one pending does nothing at all: with a 1000 ms
// interval and a reply after 3500 ms, the three ticks in between are skipped and the fourth sends
// again.
void SessionManagerService::executarHeartbeat() {
  if (!sessaoAtual_ || heartbeatEmCurso_) return;
  const bool off = offline();
  try {
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do terminal"));
    db()->update(QStringLiteral("auth_sessions"),
                 {{QStringLiteral("last_heartbeat_at"), agoraSessao()},
                  {QStringLiteral("connection_type"), off ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE")},
                  {QStringLiteral("updated_at"), agoraSessao()}},
                 QStringLiteral("id = ?"), {sessaoAtual_->id});
  } catch (...) {
    return;  // the next tick tries again
  }
  sessaoAtual_->lastHeartbeatAt = QDateTime::currentDateTime();
  if (!podeChamarServidor()) return;

  const AuthSessionModel& s = *sessaoAtual_;
  // The connection type can be fixed as ONLINE because this point is reached only when the server
  // may be called.
  const QVariantMap body{{QStringLiteral("sessionId"), s.id},
                         {QStringLiteral("empresaId"), s.empresaId},
                         {QStringLiteral("filialId"), nuloSessao(s.filialId)},
                         {QStringLiteral("usuarioId"), s.usuarioId},
                         {QStringLiteral("usuarioLogin"), s.usuarioLogin},
                         {QStringLiteral("usuarioNome"), s.usuarioNome},
                         {QStringLiteral("usuarioCargo"), s.usuarioCargo},
                         {QStringLiteral("terminalId"), s.terminalId},
                         {QStringLiteral("terminalNome"), s.terminalNome},
                         {QStringLiteral("terminalDescricao"), nuloSessao(s.terminalDescricao)},
                         {QStringLiteral("appVersion"), s.appVersion},
                         {QStringLiteral("osInfo"), s.osInfo},
                         {QStringLiteral("connectionType"), QStringLiteral("ONLINE")},
                         {QStringLiteral("currentModule"), s.currentModule},
                         {QStringLiteral("currentRoutine"), s.currentRoutine},
                         {QStringLiteral("currentAction"), s.currentAction},
                         {QStringLiteral("status"), s.status}};
  // Copied because the session may end or change before the reply arrives, and the reply must be
  // matched to the session that asked.
  const QString sessaoId = s.id;
  heartbeatEmCurso_ = true;
  // The watcher belongs to this object's thread, so its finished handler runs there and may touch
  // the session without a lock. It is connected before it gets the future, so a quick result is
  // not missed.
  auto* watcher = new QFutureWatcher<std::pair<CentralServerClient::Resposta, QString>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sessaoId] {
    const auto [resposta, erro] = watcher->result();
    watcher->deleteLater();
    // Cleared before any of the returns below; left set after a failed call, it would stop all
    // later heartbeats.
    heartbeatEmCurso_ = false;
    if (!erro.isEmpty()) {
      Log::warn(QStringLiteral("[SessionManager] Heartbeat offline (SaaS inalcançável): ") + erro);
      return;
    }
    // A late reply for a session that is gone is dropped. Otherwise, if one user logs out and
    // another logs in while the call is pending, a revocation meant for the first would end the
    // second's session. Any status but 200 is ignored until the next tick.
    if (!sessaoAtual_ || sessaoAtual_->id != sessaoId || resposta.status != 200) return;
    if (!resposta.objetoJson) {
      Log::warn(
          QStringLiteral("[SessionManager] Heartbeat offline (SaaS inalcançável): resposta não é um objeto JSON"));
      return;
    }
    // Qt does not support exceptions leaving a slot, so whatever fails while the reply is handled
    // is logged here.
    try {
      tratarRespostaHeartbeat(resposta.json);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[SessionManager] Heartbeat offline (SaaS inalcançável): ") +
                QString::fromUtf8(e.what()));
    }
  });
  const QString base = CentralServerClient::instance().apiBase();
  const QString token = CentralServerClient::instance().terminalToken();
  watcher->setFuture(QtConcurrent::run([base, token, body]() -> std::pair<CentralServerClient::Resposta, QString> {
    try {
      return {CentralServerClient::post(base, token, QStringLiteral("/sessions/heartbeat"), body, 5000), QString()};
    } catch (const std::exception& e) {
      const QString msg = QString::fromUtf8(e.what());
      // An empty text means success to the finished handler, so an exception without a message
      // needs a substitute or it would pass for a valid reply.
      return {{}, msg.isEmpty() ? QStringLiteral("erro desconhecido") : msg};
    }
  }));
}

// A revocation comes first and makes the rest of the reply irrelevant: pending commands that came
// with it are not run.
void SessionManagerService::tratarRespostaHeartbeat(const QVariantMap& json) {
  if (json.value(QStringLiteral("isRevoked")).toBool()) {
    QString motivo = SessionTime::text(json.value(QStringLiteral("revokeReason")));
    if (motivo.isEmpty()) motivo = QStringLiteral("Sessão revogada pelo administrador.");
    tratarSessaoRevogada(motivo);
    return;
  }
  const QVariant pend = json.value(QStringLiteral("pendingCommands"));
  if (pend.typeId() != QMetaType::QVariantList) return;
  for (const QVariant& v : pend.toList()) {
    // The session is tested for each item because an earlier command in the same list, such as a
    // logout, may have ended it.
    if (v.typeId() != QMetaType::QVariantMap || !sessaoAtual_) continue;
    const SessionCommandModel cmd = SessionCommandModel::fromMap(v.toMap());
    if (emitidoPelaPropriaSessao(cmd)) continue;
    try {
      // a command the server brought is kept as this terminal received it: the program's own work
      const EscopoDeOperacao recebido = EscopoDeOperacao::sistema(QStringLiteral("comando remoto recebido"));
      // The server may send a command again before it sees the acknowledgement. Ignoring the
      // conflict keeps the stored row and the status it has already reached.
      db()->insert(QStringLiteral("session_commands"), cmd.toMap(), ConflictAlgorithm::Ignore);
    } catch (...) {
      // executed all the same
    }
    processarUmComando(cmd);
  }
}

// Keeps users from being hit by their own commands, for instance a logout sent to a whole company
// by someone who belongs to it. Spaces and case do not count, so "ADMIN " matches "admin"; an
// empty issuer never matches.
bool SessionManagerService::emitidoPelaPropriaSessao(const SessionCommandModel& cmd) const {
  const QString por = cmd.issuedBy.trimmed();
  return sessaoAtual_ && !por.isEmpty() && por.compare(sessaoAtual_->usuarioLogin.trimmed(), Qt::CaseInsensitive) == 0;
}

void SessionManagerService::verificarComandosAgora() { verificarComandosLocais(); }

// Looks for a revoked row, then a deactivated user, then waiting commands, and stops at the first
// of the two that ends the session. The flag blocks re-entry: a callback that opens a dialog with
// its own event loop would let the timer fire in the middle of the loop. Each early return has to
// clear it.
void SessionManagerService::verificarComandosLocais() {
  if (!sessaoAtual_ || verificandoComandos_) return;
  verificandoComandos_ = true;
  try {
    // A copy, because a command may reset sessaoAtual_ while the loop still needs the original
    // ids.
    const AuthSessionModel s = *sessaoAtual_;
    const DbRows linha = db()->rawQuery(QStringLiteral("SELECT * FROM auth_sessions WHERE id = ? LIMIT 1"), {s.id});
    if (!linha.isEmpty()) {
      const DbRow& r = linha.first();
      // Either mark is enough: the status or a filled revocation date.
      if (r.value(QStringLiteral("status")).toString() == QLatin1String("REVOKED") ||
          !SessionTime::text(r.value(QStringLiteral("revoked_at"))).isEmpty()) {
        QString motivo = SessionTime::text(r.value(QStringLiteral("revoke_reason")));
        if (motivo.isEmpty()) motivo = QStringLiteral("Sessão revogada administrativamente.");
        tratarSessaoRevogada(motivo);
        verificandoComandos_ = false;
        return;
      }
    }
    // a user deactivated since the login is refused at every act; its session ends too, as a revocation
    const DbRows usuario =
        db()->rawQuery(QStringLiteral("SELECT ativo FROM usuarios WHERE id = ? LIMIT 1"), {s.usuarioId});
    // Only a row that exists and is inactive ends the session; a user missing from the local table
    // is left alone.
    if (!usuario.isEmpty() && !usuario.first().value(QStringLiteral("ativo")).toBool()) {
      tratarSessaoRevogada(QStringLiteral("Sua conta de usuário foi desativada. A sessão foi encerrada."), true);
      verificandoComandos_ = false;
      return;
    }
    // Picks commands for this session, this user, this terminal when no user is named, or everyone
    // when no target is set. A command naming this terminal and another user is therefore not
    // taken through its terminal. The company must match too, unless it is null or either side is
    // 'empresa-principal'. Oldest go first, so they run in the order they were issued.
    const DbRows rows = db()->rawQuery(
        QStringLiteral("SELECT * FROM session_commands WHERE status IN ('PENDING', 'DELIVERED', 'AWAITING_SAFE_POINT') "
                       "AND (target_session_id = ? OR (target_user_id IS NOT NULL AND target_user_id = ?) OR "
                       "(target_terminal_id = ? AND target_user_id IS NULL) OR (target_session_id IS NULL AND "
                       "target_terminal_id IS NULL AND target_user_id IS NULL)) AND (empresa_id = ? OR empresa_id IS "
                       "NULL OR empresa_id = 'empresa-principal' OR ? = 'empresa-principal') ORDER BY issued_at ASC"),
        {s.id, s.usuarioId, s.terminalId, s.empresaId, s.empresaId});
    for (const DbRow& r : rows) {
      // A command may have logged the user out, or a callback may have started another session;
      // the remaining rows were chosen for the old one.
      if (!sessaoAtual_ || sessaoAtual_->id != s.id) break;
      const SessionCommandModel cmd = SessionCommandModel::fromMap(r);
      if (emitidoPelaPropriaSessao(cmd)) continue;
      // a command for another session of this user ended with it: it is not this one's
      if (!cmd.targetSessionId.isEmpty() && cmd.targetSessionId != s.id) continue;
      const QString alvo = cmd.targetUserId;
      // Still needed for rows chosen by their session id, whose target user the query does not
      // compare. The target may be given as an id or as a login.
      if (!alvo.isEmpty() && alvo != s.usuarioId && alvo.compare(s.usuarioLogin, Qt::CaseInsensitive) != 0) continue;
      processarUmComando(cmd);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SessionManager] Erro ao verificar comandos locais: ") + QString::fromUtf8(e.what()));
  }
  verificandoComandos_ = false;
}

void SessionManagerService::processarUmComando(const SessionCommandModel& cmd) {
  // one command's failure ends that command, logged; the commands after it still run
  try {
    processarComando(cmd);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SessionManager] Comando ") + cmd.id + QStringLiteral(" (") + cmd.commandType +
              QStringLiteral(") não concluído: ") + QString::fromUtf8(e.what()));
  }
}

void SessionManagerService::processarComando(const SessionCommandModel& cmd) {
  const QString& tipo = cmd.commandType;
  if (tipo == QLatin1String("MESSAGE")) {
    QString texto = SessionTime::text(cmd.payload.value(QStringLiteral("texto")));
    if (texto.isEmpty()) texto = SessionTime::text(cmd.payload.value(QStringLiteral("mensagem")));
    // The same message can arrive in a heartbeat and again from the local table, so its id is
    // remembered and it is shown once. One without text is completed without being shown.
    if (!texto.isEmpty() && !comandosProcessados_.contains(cmd.id)) {
      comandosProcessados_.insert(cmd.id);
      if (onMensagemRecebida) onMensagemRecebida(texto, cmd.issuedBy);
    }
    atualizarStatusComando(cmd.id, QStringLiteral("COMPLETED"), {{QStringLiteral("visualizado"), true}});
  } else if (tipo == QLatin1String("REQUEST_LOGOUT")) {
    QString motivo = SessionTime::text(cmd.payload.value(QStringLiteral("motivo")));
    if (motivo.isEmpty()) motivo = QStringLiteral("Solicitação administrativa de encerramento de sessão.");
    // During a critical operation the command is parked in a status that the local query still
    // selects, so later checks try it again. The user is told only the first time. With checks
    // every 3000 ms and a sale that ends after 7 seconds, the logout happens at the check around 9
    // seconds.
    if (isOperacaoCriticaEmAndamento()) {
      atualizarStatusComando(cmd.id, QStringLiteral("AWAITING_SAFE_POINT"),
                             {{QStringLiteral("motivo"), QStringLiteral("Aguardando finalização da venda")}});
      if (!comandosProcessados_.contains(cmd.id)) {
        comandosProcessados_.insert(cmd.id);
        if (onSolicitacaoLogout) onSolicitacaoLogout(motivo, false);
      }
    } else {
      // Must come before encerrarSessao, which completes the commands aimed at this session
      // without a result; this update would then find no waiting row and the result would be lost.
      atualizarStatusComando(cmd.id, QStringLiteral("COMPLETED"), {{QStringLiteral("sucesso"), true}});
      encerrarSessao(motivo);
      if (onLogoutRemoto) onLogoutRemoto();
    }
  } else if (tipo == QLatin1String("FORCE_LOGOUT")) {
    QString motivo = SessionTime::text(cmd.payload.value(QStringLiteral("motivo")));
    if (motivo.isEmpty()) motivo = QStringLiteral("Encerramento forçado por administrador.");
    // Unlike REQUEST_LOGOUT, this does not ask about a critical operation. It is marked first for
    // the same reason, since the revocation may end the session right away.
    atualizarStatusComando(cmd.id, QStringLiteral("COMPLETED"), {{QStringLiteral("sucesso"), true}});
    tratarSessaoRevogada(motivo);
  } else if (tipo == QLatin1String("BLOCK_LOGIN") || tipo == QLatin1String("MAINTENANCE_MODE")) {
    atualizarStatusComando(cmd.id, QStringLiteral("COMPLETED"), {{QStringLiteral("sucesso"), true}});
  }
}

void SessionManagerService::atualizarStatusComando(const QString& id, const QString& status,
                                                   const QVariantMap& result) {
  // the terminal that runs a command marks it as it ran, whoever is logged in here
  const EscopoDeOperacao execucao = EscopoDeOperacao::sistema(QStringLiteral("comando remoto executado"));
  // The status condition makes COMPLETED final: a repeated delivery cannot move a finished command
  // back to AWAITING_SAFE_POINT. The acknowledgement below is sent even when no row changed.
  db()->update(QStringLiteral("session_commands"),
               {{QStringLiteral("status"), status},
                {QStringLiteral("executed_at"), agoraSessao()},
                {QStringLiteral("result"), json(result)}},
               QStringLiteral("id = ? AND status IN ('PENDING', 'DELIVERED', 'AWAITING_SAFE_POINT')"), {id});
  postarSemEsperar(QStringLiteral("/sessions/command/") + id + QStringLiteral("/ack"),
                   {{QStringLiteral("status"), status}, {QStringLiteral("result"), result}}, 4000);
}

// Marks the row as revoked, then starts the logout once. With a handler set, closing the session
// is left to that handler; without one it is closed here and onLogoutRemoto follows. A failed
// write is ignored so that it cannot hold back the logout.
void SessionManagerService::tratarSessaoRevogada(const QString& motivo, bool contaDesativada) {
  if (!sessaoAtual_) return;
  try {
    // the terminal's own session: the program's work, whoever is (or was) logged in
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do terminal"));
    db()->update(QStringLiteral("auth_sessions"),
                 {{QStringLiteral("status"), QStringLiteral("REVOKED")},
                  {QStringLiteral("revoked_at"), agoraSessao()},
                  {QStringLiteral("revoke_reason"), motivo},
                  {QStringLiteral("updated_at"), agoraSessao()}},
                 QStringLiteral("id = ?"), {sessaoAtual_->id});
  } catch (...) {
  }
  // While the handler has not yet closed the session, each local check finds the REVOKED row and
  // comes back here. The flag keeps it from being called every time, until encerrarSessao or a new
  // login clears it.
  if (revogacaoEmAndamento_) return;
  revogacaoEmAndamento_ = true;
  if (contaDesativada && onContaDesativada) {
    onContaDesativada(motivo);
  } else if (contaDesativada) {
    encerrarSessao(motivo);
    if (onLogoutRemoto) onLogoutRemoto();
  } else if (onSolicitacaoLogout) {
    onSolicitacaoLogout(motivo, true);
  } else {
    encerrarSessao(motivo);
    if (onLogoutRemoto) onLogoutRemoto();
  }
}

// Covers only commands that name this session; those for the user, the terminal or everyone keep
// waiting for a later session. A failure is logged and not thrown, so the logout goes on.
void SessionManagerService::encerrarComandosDaSessao(const QString& sessionId) {
  try {
    const EscopoDeOperacao fim = EscopoDeOperacao::sistema(QStringLiteral("comandos da sessão encerrada"));
    db()->rawUpdate(
        QStringLiteral("UPDATE session_commands SET status = 'COMPLETED', executed_at = ? WHERE "
                       "target_session_id = ? AND status IN ('PENDING', 'DELIVERED', 'AWAITING_SAFE_POINT')"),
        {agoraSessao(), sessionId});
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SessionManager] Comandos da sessão encerrada não concluídos: ") +
              QString::fromUtf8(e.what()));
  }
}

// The timers stop first so that no tick works on a session being closed. The processed ids and the
// revocation flag are cleared even when no session is open, and the call then ends without writing
// anything.
void SessionManagerService::encerrarSessao(const QString& motivo) {
  heartbeatTimer_.stop();
  comandosTimer_.stop();
  comandosProcessados_.clear();
  revogacaoEmAndamento_ = false;
  if (!sessaoAtual_) return;
  // what was still waiting for this session ends with it
  encerrarComandosDaSessao(sessaoAtual_->id);
  {
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do terminal"));
    db()->update(QStringLiteral("auth_sessions"),
                 {{QStringLiteral("status"), QStringLiteral("ENDED")},
                  {QStringLiteral("ended_at"), agoraSessao()},
                  {QStringLiteral("updated_at"), agoraSessao()}},
                 QStringLiteral("id = ?"), {sessaoAtual_->id});
  }
  // Needs the session still in place, so the reset comes after it. Listeners get changed() twice:
  // here with the session still set, then below with none.
  registrarAtividade(QStringLiteral("Logout realizado"), motivo);
  sessaoAtual_.reset();
  emit changed();
}
