/*
 * Feeds a live view of user sessions from the local tables and carries out forced logouts,
 * messages and access blocks. carregar is the hub: it refreshes this terminal's row, reads
 * sessions, activities and blocks, then, if the server may be called, merges its copy from a
 * background call before rebuilding the counters and the selection. The actions check a right,
 * write the local tables, post to the server without waiting and finish with a silent carregar; a
 * refusal ends up in recusa_. A timer repeats the silent load while auto refresh is on.
 */
#include "providers/monitor_usuarios_provider.h"

#include "services/auth/guarda_de_acesso.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "models/session/session_time.h"
#include "repositories/configuracao_repository.h"
#include "services/session/central_server_client.h"
#include "services/session/session_manager_service.h"
#include "services/terminal/terminal_service.h"

namespace {

const QString kMonitorEmpresaPadrao = QStringLiteral("empresa-principal");

QString textoJsonMonitor(const QVariantMap& m) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact));
}
// Empty ids are stored as NULL rather than as empty text, so a command without a terminal or user
// target reads as having none.
QVariant vazioComoNulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// One sample session. The three ints are ages in seconds counted back from the moment of seeding,
// not clock times: 16200 in `inicio` makes a session that began 4 h 30 min earlier.
struct SessaoDemo {
  const char* id;
  const char* usuarioId;
  const char* login;
  const char* nome;
  const char* cargo;
  const char* terminalId;
  const char* terminalNome;
  const char* descricao;
  const char* os;
  int inicio, heartbeat, atividade;
  const char* modulo;
  const char* rotina;
  const char* acao;
};

// The first row also owns the sample activities, since semearDemonstracao takes their session id
// from index 0, so the row they describe has to stay in front. The ids are fixed, so seeding again
// replaces these rows instead of adding more.
const SessaoDemo kSessoesDemo[] = {
    {"9f3c2d1e-554a-4b8a-9c21-7e9a8f3d2c1b", "usr-admin", "admin", "Administrador do sistema", "Administrador",
     "TERM-01", "DESKTOP-001", "Terminal 01 - PDV", "Windows 11 Pro", 22860, 0, 0, "Cadastros", "Cadastro de produtos",
     "Visualização"},
    {"caixa01-sessao-uuid-2026", "usr-caixa01", "caixa01", "Ana Souza", "Operador de Caixa", "TERM-02", "DESKTOP-002",
     "Caixa 01", "Windows 10 Pro", 16200, 15, 120, "PDV", "Frente de caixa", "Venda em andamento"},
    {"caixa02-sessao-uuid-2026", "usr-caixa02", "caixa02", "Bruno Lima", "Operador de Caixa", "TERM-03", "DESKTOP-003",
     "Caixa 02", "Windows 11 Home", 15300, 30, 300, "PDV", "Frente de caixa", "Tela de pagamento"},
    {"vendedor01-sessao-uuid-2026", "usr-vendedor01", "vendedor01", "Carla Mendes", "Vendedor", "TERM-04",
     "DESKTOP-004", "Terminal 04", "Windows 10 Pro", 10800, 40, 720, "Vendas", "Consulta de clientes", "Aguardando"},
    {"gerente-sessao-uuid-2026", "usr-gerente", "gerente", "Diego Rocha", "Gerente", "TERM-ESCRITORIO",
     "DESKTOP-ESCRITORIO", "Escritório", "Windows 11 Pro", 18000, 10, 60, "Relatórios", "Relatórios de gestão",
     "Relatório de vendas"},
    {"estoque-sessao-uuid-2026", "usr-estoque", "estoque", "Elisa Prado", "Operador de Estoque", "TERM-05",
     "DESKTOP-005", "Terminal 05", "Windows 10 Pro", 11400, 25, 1500, "Estoque", "Movimentação de estoque",
     "Aguardando"},
    {"fiscal-sessao-uuid-2026", "usr-fiscal", "fiscal", "Fábio Nunes", "Fiscal", "TERM-FISCAL", "DESKTOP-FISCAL",
     "Terminal Fiscal", "Windows 11 Pro", 24000, 15, 180, "Fiscal", "Emissão de documentos", "Emissão de NFC-e"},
    {"suporte-sessao-uuid-2026", "usr-suporte", "suporte", "Equipe de Suporte", "Suporte Técnico", "TERM-SUPORTE",
     "NOTEBOOK-SUPORTE", "Suporte", "Windows 11 Pro", 4200, 0, 0, "Configurações", "Manutenção",
     "Manutenção do sistema"},
};

struct AtividadeDemo {
  const char* id;
  const char* modulo;
  const char* rotina;
  const char* acao;
  const char* detalhes;
  int segundos;
};
// Ages in seconds, newest first. The login's 22860 equals the `inicio` of the first sample
// session, so its history begins exactly when the session does, 6 h 21 min back; the two values
// have to change together.
const AtividadeDemo kAtividadesDemo[] = {
    {"act-1", "Cadastros", "Cadastro de produtos", "Visualização", "Cadastro de produtos", 45},
    {"act-2", "Cadastros", "Cadastro de produtos", "Alteração", "Produto: REFRIGERANTE 2L", 258},
    {"act-3", "Relatórios", "Vendas", "Geração", "Relatório de vendas diárias", 1020},
    {"act-4", "Vendas", "Clientes", "Consulta", "Consulta de clientes", 3000},
    {"act-5", "Sistema", "Autenticação", "Login", "Login realizado com sucesso", 22860},
};

}  // namespace

MonitorUsuariosProvider::MonitorUsuariosProvider(std::shared_ptr<Database> database, QObject* parent)
    : AppStateHolder(parent), database_(std::move(database)) {
  // The timer passes no company or user, so carregar keeps those it was last given, and it asks
  // for the silent form so that the loading flag does not flicker at each interval.
  connect(&timer_, &QTimer::timeout, this, [this] { carregar({}, std::nullopt, true); });
  iniciarAutoRefresh();
}

MonitorUsuariosProvider::~MonitorUsuariosProvider() { timer_.stop(); }

// Resolved on each call: without an injected database, the process-wide one is asked for again
// rather than cached here.
std::shared_ptr<Database> MonitorUsuariosProvider::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Stored stamps, the expiry of blocks and the computed statuses take their time from here, so an
// injected `relogio` moves them all together.
QDateTime MonitorUsuariosProvider::agora() const { return relogio ? relogio() : QDateTime::currentDateTime(); }

// This holder's own sincronizacaoOffline wins over the session manager's. A hook that throws
// counts as online, which leaves the pairing test to decide.
bool MonitorUsuariosProvider::podeChamarServidor() const {
  bool off = false;
  try {
    if (sincronizacaoOffline)
      off = sincronizacaoOffline();
    else if (SessionManagerService::instance().sincronizacaoOffline)
      off = SessionManagerService::instance().sincronizacaoOffline();
  } catch (...) {
    off = false;
  }
  // no token, no call: the local tables still carry every action
  return !off && CentralServerClient::instance().pareado();
}

// An action follows the company of the selected session, which can differ from the loaded one; a
// session without a company falls back to empresaId_.
QString MonitorUsuariosProvider::empresaDaAcao() const {
  if (selected_ && !selected_->empresaId.isEmpty()) return selected_->empresaId;
  return empresaId_;
}

// When set, the sessaoDoTerminal hook replaces the session manager completely: an empty answer
// from it means no session, and the manager is not asked. comandoLogout tests the same hook before
// it ends a session through the manager.
std::optional<AuthSessionModel> MonitorUsuariosProvider::sessaoLocal() const {
  return sessaoDoTerminal ? sessaoDoTerminal() : SessionManagerService::instance().sessaoAtual();
}

// The actions call this once their rows are stored, so that a command aimed at this very terminal
// can be found by the check.
void MonitorUsuariosProvider::verificarComandos() {
  if (verificarComandosDoTerminal)
    verificarComandosDoTerminal();
  else
    SessionManagerService::instance().verificarComandosAgora();
}

// The session's terminal comes first, then the registered computer, then a fixed name, so the
// answer is never empty. Seeding and the server merge compare rows with it to recognise this
// terminal's own.
QString MonitorUsuariosProvider::terminalLocalId() const {
  const auto s = sessaoLocal();
  if (s && !s->terminalId.isEmpty()) return s->terminalId;
  const auto pc = TerminalService::instance().computadorAtual();
  return (pc && !pc->id.isEmpty()) ? pc->id : QStringLiteral("TERMINAL-LOCAL");
}

// Stopping first lets one method serve both switching on and switching off: afterwards the timer
// runs only if autoRefresh_ is set, with a full interval ahead.
void MonitorUsuariosProvider::iniciarAutoRefresh() {
  timer_.stop();
  if (autoRefresh_) timer_.start(kIntervaloMs);
}

void MonitorUsuariosProvider::toggleAutoRefresh(bool on) {
  autoRefresh_ = on;
  iniciarAutoRefresh();
  emit changed();
}

// Tries the update first and lets the row count decide what follows. A live row is refreshed in
// place, a revoked or ended one is left as it is, and an insert happens only when the table has no
// row with this id.
void MonitorUsuariosProvider::atualizarSessaoLocal(Database& d) {
  // this terminal's own session and the demonstration's: the program's work
  const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessões do monitor"));
  const auto atual = sessaoLocal();
  if (!atual) return;
  const QString now = SessionTime::toText(agora());
  bool off = !podeChamarServidor();
  // refresh where the monitor is, never bring back a session that was revoked or ended meanwhile
  const int n = d.rawUpdate(
      QStringLiteral("UPDATE auth_sessions SET last_heartbeat_at = ?, last_activity_at = ?, current_module = ?, "
                     "current_routine = ?, current_action = ?, connection_type = ?, updated_at = ? WHERE id = ? AND "
                     "status = 'ACTIVE' AND (revoked_at IS NULL OR revoked_at = '')"),
      {now, now, QStringLiteral("Configurações"), QStringLiteral("Monitor de Usuários"),
       QStringLiteral("Visualização em tempo real"), off ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"), now,
       atual->id});
  if (n > 0) return;
  // No updated row although the id exists means the session was revoked or is no longer active. An
  // insert with Replace would overwrite that state and undo the logout.
  if (d.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE id = ?"), {atual->id}).value_or(0) > 0)
    return;
  // Works on a copy, so the session read from the manager or the hook stays as it was while
  // company, branch, times and current position are filled in for the table.
  AuthSessionModel s = *atual;
  s.empresaId = empresaId_;
  if (s.filialNome.isEmpty()) s.filialNome = QStringLiteral("Matriz");
  s.connectionType = off ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
  s.lastHeartbeatAt = s.lastActivityAt = agora();
  s.currentModule = QStringLiteral("Configurações");
  s.currentRoutine = QStringLiteral("Monitor de Usuários");
  s.currentAction = QStringLiteral("Visualização em tempo real");
  d.insert(QStringLiteral("auth_sessions"), s.toMap(), ConflictAlgorithm::Replace);
}

bool MonitorUsuariosProvider::empresaDemonstracao(Database& d) const {
  // A failure to read the configured document counts as not being the demonstration company, so an
  // error here leads to no sample rows.
  try {
    return AuditLogRepository::ehDocumentoDemonstracao(ConfiguracaoRepository(db()).get(QStringLiteral("cnpj_cpf")));
  } catch (...) {
    (void)d;
    return false;
  }
}

void MonitorUsuariosProvider::semearDemonstracao(Database& d) {
  // this terminal's own session and the demonstration's: the program's work
  const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessões do monitor"));
  // Two open sessions are enough to call the list populated. The company is matched exactly here,
  // unlike in lerSessoes, which also takes rows with an empty one.
  const qint64 abertas =
      d.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE status <> 'ENDED' AND empresa_id = ?"),
                      {empresaId_})
          .value_or(0);
  if (abertas >= 2) return;
  const QDateTime now = agora();
  const QString local = terminalLocalId();
  for (const SessaoDemo& x : kSessoesDemo) {
    // A sample with this terminal's id would pose as its own session, so it is left out: on a
    // machine registered as TERM-02, seven of the eight samples are stored.
    if (QString::fromUtf8(x.terminalId) == local) continue;
    AuthSessionModel s;
    s.id = QString::fromUtf8(x.id);
    s.empresaId = empresaId_;
    s.filialId = QStringLiteral("matriz");
    s.filialNome = QStringLiteral("Matriz");
    s.usuarioId = QString::fromUtf8(x.usuarioId);
    s.usuarioLogin = QString::fromUtf8(x.login);
    s.usuarioNome = QString::fromUtf8(x.nome);
    s.usuarioCargo = QString::fromUtf8(x.cargo);
    s.terminalId = QString::fromUtf8(x.terminalId);
    s.terminalNome = QString::fromUtf8(x.terminalNome);
    s.terminalDescricao = QString::fromUtf8(x.descricao);
    s.appVersion = AppVersion::version();
    s.osInfo = QString::fromUtf8(x.os);
    // Subtracting ages keeps the samples recent whenever they are seeded. With `heartbeat` 15 and
    // `atividade` 120, the terminal last reported 15 seconds ago and its user last acted 2 minutes
    // ago.
    s.startedAt = now.addSecs(-x.inicio);
    s.lastHeartbeatAt = now.addSecs(-x.heartbeat);
    s.lastActivityAt = now.addSecs(-x.atividade);
    s.currentModule = QString::fromUtf8(x.modulo);
    s.currentRoutine = QString::fromUtf8(x.rotina);
    s.currentAction = QString::fromUtf8(x.acao);
    // Caught for each row, so one failed insert costs that sample alone and the others are still
    // tried.
    try {
      d.insert(QStringLiteral("auth_sessions"), s.toMap(), ConflictAlgorithm::Replace);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MonitorUsuarios] Aviso ao inserir sessão demo: ") + QString::fromUtf8(e.what()));
    }
  }
  for (const AtividadeDemo& a : kAtividadesDemo) {
    SessionActivityModel m;
    m.id = QString::fromUtf8(a.id);
    m.sessionId = QString::fromUtf8(kSessoesDemo[0].id);
    m.empresaId = empresaId_;
    m.usuarioId = QStringLiteral("usr-admin");
    m.terminalId = QStringLiteral("TERM-01");
    m.terminalNome = QStringLiteral("Terminal 01");
    m.module = QString::fromUtf8(a.modulo);
    m.routine = QString::fromUtf8(a.rotina);
    m.action = QString::fromUtf8(a.acao);
    m.details = QString::fromUtf8(a.detalhes);
    m.occurredAt = now.addSecs(-a.segundos);
    try {
      d.insert(QStringLiteral("session_activity"), m.toMap(), ConflictAlgorithm::Replace);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MonitorUsuarios] Aviso ao inserir atividade demo: ") + QString::fromUtf8(e.what()));
    }
  }
}

// Only ENDED is excluded, so revoked sessions stay in the list, and rows without a company show up
// whichever company is loaded. The latest activity comes first, which makes that session the one
// manterSelecao falls back to.
void MonitorUsuariosProvider::lerSessoes(Database& d) {
  sessions_.clear();
  for (const DbRow& r : d.rawQuery(QStringLiteral("SELECT * FROM auth_sessions WHERE status <> 'ENDED' AND "
                                                  "(empresa_id = ? OR empresa_id = '') ORDER BY last_activity_at DESC"),
                                   {empresaId_}))
    sessions_.append(AuthSessionModel::fromMap(r));
}

// The newest twenty activities of the whole company, whatever the session; selecionarSessao reads
// those of a single session into a list of its own.
void MonitorUsuariosProvider::lerAtividades(Database& d) {
  recentActivities_.clear();
  for (const DbRow& r :
       d.rawQuery(QStringLiteral("SELECT * FROM session_activity WHERE empresa_id = ? OR empresa_id = '' ORDER BY "
                                 "occurred_at DESC LIMIT 20"),
                  {empresaId_}))
    recentActivities_.append(SessionActivityModel::fromMap(r));
}

// Answers true at the first enabled block still in force. The end is stored as text, so it is
// parsed and compared here instead of in the query.
bool MonitorUsuariosProvider::lerBloqueio(Database& d) {
  const QDateTime now = agora();
  for (const DbRow& r : d.rawQuery(
           QStringLiteral(
               "SELECT ends_at FROM access_blocks WHERE enabled = 1 AND (empresa_id = ? OR empresa_id IS NULL OR "
               "empresa_id = '')"),
           {empresaId_})) {
    const QString fimTexto = SessionTime::text(r.value(QStringLiteral("ends_at"))).trimmed();
    // An empty end is a block without a time limit, which is what bloquearNovosAcessos stores when
    // `ate` is not given.
    if (fimTexto.isEmpty()) return true;
    const QDateTime fim = SessionTime::parse(r.value(QStringLiteral("ends_at")));
    // The end itself is outside the block: one ending at 10:00 still holds at 09:59 and is over at
    // 10:00 sharp.
    if (fim.isValid() && fim > now) return true;
  }
  return false;
}

// Counts from zero with a single `now` for all sessions. connected_ and unreachable_ split the
// list between them, while inUse_ and idle_ are parts of connected_: one session each of Ocupado,
// Ocioso and Sem comunicação gives 2 connected, 1 unreachable, 1 in use and 1 idle.
void MonitorUsuariosProvider::atualizarKpis() {
  connected_ = inUse_ = idle_ = unreachable_ = 0;
  QSet<QString> terminais;
  const QDateTime now = agora();
  for (const AuthSessionModel& s : sessions_) {
    const QString st = s.statusComputado(now);
    if (st == QStringLiteral("Sem comunicação"))
      ++unreachable_;
    else
      ++connected_;
    if (st == QLatin1String("Ocupado")) ++inUse_;
    if (st == QLatin1String("Ocioso")) ++idle_;
    // A set, so two sessions on the same terminal count it once.
    terminais.insert(s.terminalId);
  }
  terminals_ = terminais.size();
}

// Selecting the same id again is not redundant: it swaps the held copy for the row just read and
// rereads its activities and commands. If the selected session has left the list, the first one
// takes its place; with an empty list the old selection remains.
void MonitorUsuariosProvider::manterSelecao() {
  if (!selected_) {
    if (!sessions_.isEmpty()) selecionarSessao(sessions_.first());
    return;
  }
  for (const AuthSessionModel& s : sessions_)
    if (s.id == selected_->id) {
      selecionarSessao(s);
      return;
    }
  if (!sessions_.isEmpty()) selecionarSessao(sessions_.first());
}

// Reads the local tables on the calling thread and may return before the server has answered, so a
// caller that needs the final lists should wait for `done`. Empty arguments keep the company and
// user of an earlier call.
void MonitorUsuariosProvider::carregar(const QString& empresaId, const std::optional<UsuarioModel>& usuario,
                                       bool silencioso, std::function<void()> done) {
  if (!empresaId.isEmpty()) empresaId_ = empresaId;
  if (usuario) usuarioLogado_ = usuario;
  if (!silencioso) {
    isLoading_ = true;
    emit changed();
  }
  // Stays false if the local read throws, so a failed load finishes at once without contacting the
  // server.
  bool servidor = false;
  try {
    auto d = db();
    // Has to come first, because the steps after it read and write the session tables.
    DatabaseMigrations::garantirEstruturaMonitorSessoes(*d);
    // Caught separately: if this terminal's row cannot be refreshed, that is logged and the lists
    // are still read.
    try {
      atualizarSessaoLocal(*d);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MonitorUsuarios] Aviso na inicialização de sessão do terminal local: ") +
                QString::fromUtf8(e.what()));
    }
    lerSessoes(*d);
    // sample rows belong to the demonstration company only
    if (sessions_.size() <= 1 && empresaDemonstracao(*d)) {
      // The list was read before the samples existed, so it is read again for them to appear in
      // this same load.
      semearDemonstracao(*d);
      lerSessoes(*d);
    }
    lerAtividades(*d);
    bloqueado_ = lerBloqueio(*d);
    servidor = podeChamarServidor();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Erro ao carregar: ") + QString::fromUtf8(e.what()));
  }

  // The common ending of both paths, run right away without a server and from the reply's handler
  // otherwise. It owns `silencioso` and the moved `done`, because carregar has already returned by
  // the time the reply arrives.
  auto terminar = [this, silencioso, done = std::move(done)] {
    try {
      atualizarKpis();
      manterSelecao();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MonitorUsuarios] Erro ao carregar: ") + QString::fromUtf8(e.what()));
    }
    if (!silencioso) isLoading_ = false;
    emit changed();
    if (done) done();
  };
  if (!servidor) {
    terminar();
    return;
  }

  // What the worker brings back. Heartbeat and query fail independently, so each has its own error
  // text, and both are logged in the handler rather than in the worker.
  struct Respostas {
    QString erroHeartbeat;
    QString erroConsulta;
    std::optional<CentralServerClient::Resposta> consulta;
  };
  // What the worker needs is copied here. Its lambda captures no `this`, so it touches neither the
  // members nor the database while this thread goes on using them.
  const QString base = CentralServerClient::instance().apiBase();
  const QString token = CentralServerClient::instance().terminalToken();
  const auto atual = sessaoLocal();
  const std::optional<QVariantMap> heartbeat = atual ? std::optional<QVariantMap>(atual->toMap()) : std::nullopt;
  const QString empresa = empresaId_;
  runInBackground<Respostas>(
      this,
      [base, token, heartbeat, empresa]() {
        Respostas r;
        // Without a local session there is no heartbeat to send, but the query still runs, as it
        // does after a heartbeat that failed.
        if (heartbeat) {
          try {
            CentralServerClient::post(base, token, QStringLiteral("/sessions/heartbeat"), *heartbeat, 4000);
          } catch (const std::exception& e) {
            r.erroHeartbeat = QString::fromUtf8(e.what());
          }
        }
        try {
          // the id is one path segment, whatever it holds
          const QString segmento = QString::fromLatin1(QUrl::toPercentEncoding(empresa));
          r.consulta = CentralServerClient::get(base, token, QStringLiteral("/sessions/company/") + segmento, 4000);
        } catch (const std::exception& e) {
          r.erroConsulta = QString::fromUtf8(e.what());
        }
        return r;
      },
      [this, terminar](Respostas r, std::exception_ptr) {
        if (!r.erroHeartbeat.isEmpty())
          Log::warn(QStringLiteral("[MonitorUsuarios] Push de heartbeat ao servidor falhou (tolerante offline): ") +
                    r.erroHeartbeat);
        if (!r.erroConsulta.isEmpty())
          Log::warn(
              QStringLiteral("[MonitorUsuarios] Consulta de terminais no servidor falhou (usando SQLite local): ") +
              r.erroConsulta);
        // With another status, or a body that is not an object, the merge is skipped and the lists
        // read from the local tables before the call stand.
        if (r.consulta && r.consulta->status == 200 && r.consulta->objetoJson) {
          try {
            auto d = db();
            const QVariantMap& json = r.consulta->json;
            const QString local = terminalLocalId();
            // A missing list differs from an empty one: it leaves sessions_ alone. Received rows
            // are stored and then read back, so lerSessoes applies its company filter and its
            // order to them as well.
            if (json.value(QStringLiteral("sessions")).typeId() == QMetaType::QVariantList) {
              for (const QVariant& v : json.value(QStringLiteral("sessions")).toList()) {
                if (v.typeId() != QMetaType::QVariantMap) continue;
                const AuthSessionModel s = AuthSessionModel::fromMap(v.toMap());
                // the server's copy never overwrites this terminal's own row
                if (s.terminalId == local || s.id.isEmpty()) continue;
                const EscopoDeOperacao copia = EscopoDeOperacao::sistema(QStringLiteral("sessões do servidor"));
                d->insert(QStringLiteral("auth_sessions"), s.toMap(), ConflictAlgorithm::Replace);
              }
              lerSessoes(*d);
            }
            if (json.value(QStringLiteral("recent_activities")).typeId() == QMetaType::QVariantList) {
              for (const QVariant& v : json.value(QStringLiteral("recent_activities")).toList()) {
                if (v.typeId() != QMetaType::QVariantMap) continue;
                const SessionActivityModel a = SessionActivityModel::fromMap(v.toMap());
                // Replace needs the id to find an earlier copy of the same activity, so a row
                // without one is dropped.
                if (a.id.isEmpty()) continue;
                d->insert(QStringLiteral("session_activity"), a.toMap(), ConflictAlgorithm::Replace);
              }
              lerAtividades(*d);
            }
            const QVariant kpis = json.value(QStringLiteral("kpis"));
            // The server's value overrides what lerBloqueio found, but only if the key is present;
            // an absent key would read as false and hide a local block.
            if (kpis.typeId() == QMetaType::QVariantMap && kpis.toMap().contains(QStringLiteral("is_blocked")))
              bloqueado_ = kpis.toMap().value(QStringLiteral("is_blocked")).toBool();
          } catch (const std::exception& e) {
            Log::warn(
                QStringLiteral("[MonitorUsuarios] Consulta de terminais no servidor falhou (usando SQLite local): ") +
                QString::fromUtf8(e.what()));
          }
        }
        // Placed after the merge and its catch, so the loading flag drops and `done` runs even
        // when the server's answer could not be used.
        terminar();
      });
}

// Emits twice: first with the new selection and empty lists, so the previous session's details
// disappear at once, then with the lists that were read. Clearing the selection stops after the
// first. A failed read is logged and keeps the rows gathered up to then.
void MonitorUsuariosProvider::selecionarSessao(const std::optional<AuthSessionModel>& sessao) {
  selected_ = sessao;
  selectedActivities_.clear();
  selectedCommands_.clear();
  emit changed();
  if (!sessao) return;
  try {
    auto d = db();
    for (const DbRow& r : d->rawQuery(
             QStringLiteral("SELECT * FROM session_activity WHERE session_id = ? ORDER BY occurred_at DESC LIMIT 50"),
             {sessao->id}))
      selectedActivities_.append(SessionActivityModel::fromMap(r));
    // Matching by terminal as well brings in commands that were sent to an earlier session on the
    // same machine.
    for (const DbRow& r : d->rawQuery(QStringLiteral("SELECT * FROM session_commands WHERE target_session_id = ? OR "
                                                     "target_terminal_id = ? ORDER BY issued_at DESC LIMIT 20"),
                                      {sessao->id, sessao->terminalId}))
      selectedCommands_.append(SessionCommandModel::fromMap(r));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Erro ao carregar: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

// Works on sessions_ as last loaded, without a query. Search, status, branch and module must all
// agree for a session to pass, and each has a neutral value that lets everything through.
QList<AuthSessionModel> MonitorUsuariosProvider::filteredSessions() const {
  QList<AuthSessionModel> out;
  const QString q = searchQuery_.toLower();
  const QDateTime now = agora();
  for (const AuthSessionModel& s : sessions_) {
    // Dropped only if none of the five fields contains the text: searching "pdv" finds a session
    // through its module as well as through its terminal description.
    if (!q.isEmpty() && !s.usuarioLogin.toLower().contains(q) && !s.usuarioNome.toLower().contains(q) &&
        !s.terminalNome.toLower().contains(q) && !s.terminalDescricao.toLower().contains(q) &&
        !s.currentModule.toLower().contains(q))
      continue;
    // Compares the status computed for this moment, not the stored column, so a session can enter
    // or leave the filtered list as time passes without its row changing.
    if (statusFilter_ != QLatin1String("Todos") && statusFilter_ != kTodosStatus &&
        statusFilter_ != s.statusComputado(now))
      continue;
    // Sessions without a branch name are filed under Matriz, so choosing that branch finds them
    // too.
    const QString filial = s.filialNome.isEmpty() ? QStringLiteral("Matriz") : s.filialNome;
    if (filialFilter_ != kTodasFiliais && filialFilter_ != filial) continue;
    if (moduloFilter_ != kTodosModulos && !s.currentModule.toLower().contains(moduloFilter_.toLower())) continue;
    out.append(s);
  }
  return out;
}

// The filter setters start no load and touch no table; changed is the signal to ask
// filteredSessions again.
void MonitorUsuariosProvider::setSearchQuery(const QString& q) {
  searchQuery_ = q;
  emit changed();
}
void MonitorUsuariosProvider::setStatusFilter(const QString& v) {
  statusFilter_ = v;
  emit changed();
}
void MonitorUsuariosProvider::setFilialFilter(const QString& v) {
  filialFilter_ = v;
  emit changed();
}
void MonitorUsuariosProvider::setModuloFilter(const QString& v) {
  moduloFilter_ = v;
  emit changed();
}
void MonitorUsuariosProvider::limparFiltros() {
  searchQuery_.clear();
  statusFilter_ = kTodosStatus;
  filialFilter_ = kTodasFiliais;
  moduloFilter_ = kTodosModulos;
  emit changed();
}

// Returns without waiting and reports nothing, so a caller learns neither of a skipped call nor of
// a failed one. Address and token are copied before the worker starts, and it does not use this
// object afterwards.
void MonitorUsuariosProvider::postar(const QString& path, const QVariantMap& body, int timeoutMs) {
  if (!podeChamarServidor()) return;
  const QString base = CentralServerClient::instance().apiBase();
  const QString token = CentralServerClient::instance().terminalToken();
  (void)QtConcurrent::run([base, token, path, body, timeoutMs] {
    try {
      CentralServerClient::post(base, token, path, body, timeoutMs);
    } catch (...) {
      // the local row already carries the action
    }
  });
}

namespace {
// the guard's refusal, in the user's words, for the screen; other failures only to the log
QString recusaDe(const std::exception& e) {
  // Only an AppException with the guard's own code gives a text. Anything else, such as a database
  // error, gives an empty one, and the action then answers false with no refusal to show.
  const auto* app = dynamic_cast<const AppException*>(&e);
  return app && app->codigo() == GuardaDeAcesso::kCodigoRecusa ? app->mensagem() : QString();
}
}  // namespace

// Takes the executor as a parameter so that enviarMensagem can pass its transaction and have the
// rows of one message stored together or not at all.
void MonitorUsuariosProvider::inserirComando(DatabaseExecutor& d, const QString& empresa, const QString& sessao,
                                             const QString& terminal, const QString& usuario, const QString& tipo,
                                             const QVariantMap& payload, const QString& por) {
  d.insert(QStringLiteral("session_commands"), {{QStringLiteral("id"), UuidUtil::v7()},
                                                {QStringLiteral("empresa_id"), empresa},
                                                {QStringLiteral("target_session_id"), vazioComoNulo(sessao)},
                                                {QStringLiteral("target_terminal_id"), vazioComoNulo(terminal)},
                                                {QStringLiteral("target_user_id"), vazioComoNulo(usuario)},
                                                {QStringLiteral("command_type"), tipo},
                                                {QStringLiteral("payload"), textoJsonMonitor(payload)},
                                                {QStringLiteral("issued_by"), por},
                                                {QStringLiteral("issued_at"), SessionTime::toText(agora())},
                                                {QStringLiteral("status"), QStringLiteral("PENDING")}});
}

// Serves both kinds of logout. A request leaves a command for the target and changes nothing else
// about the session, while a forced one also revokes the session row. False covers a refusal and a
// failure alike; recusa_ has text only for the refusal.
bool MonitorUsuariosProvider::comandoLogout(const QString& sessionId, bool forcado, const QString& motivo) {
  recusa_.clear();
  try {
    auto d = db();
    // ending another user's session blocks their access: the right of whoever blocks users
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("USER_DISABLE"), .descricao = QStringLiteral("encerrar a sessão de outro usuário")},
        d);
    // These values hold for a session that is not in the table: the company comes from the
    // selection or the loaded one, and terminal and user stay empty and are stored as NULL. A row
    // found below supplies its own.
    QString empresa = empresaDaAcao(), terminal, usuario;
    const DbRows alvo = d->rawQuery(QStringLiteral("SELECT * FROM auth_sessions WHERE id = ? LIMIT 1"), {sessionId});
    if (!alvo.isEmpty()) {
      terminal = SessionTime::text(alvo.first().value(QStringLiteral("terminal_id")));
      usuario = SessionTime::text(alvo.first().value(QStringLiteral("usuario_id")));
      const QString e = SessionTime::text(alvo.first().value(QStringLiteral("empresa_id")));
      if (!e.isEmpty()) empresa = e;
    }
    const QVariantMap payload{{QStringLiteral("motivo"), motivo}};
    // the command names who sent it: the login of this terminal's session, else the audit's user
    const auto propria = sessaoLocal();
    const QString emissor = propria && !propria->usuarioLogin.isEmpty()        ? propria->usuarioLogin
                            : !AuditContext::current().usuarioNome().isEmpty() ? AuditContext::current().usuarioNome()
                                                                               : QStringLiteral("ADMIN");
    QString alvoNome;
    if (!alvo.isEmpty()) alvoNome = SessionTime::text(alvo.first().value(QStringLiteral("usuario_nome")));
    const QString tipo = forcado ? QStringLiteral("FORCE_LOGOUT") : QStringLiteral("REQUEST_LOGOUT");
    // Revocation, command and audit entry commit together. If one of them throws, none is kept,
    // the server is not contacted and the answer is false.
    d->transaction([&](DatabaseTransaction& tx) {
      if (forcado) {
        const QString now = SessionTime::toText(agora());
        // atualizarSessaoLocal updates only rows that are ACTIVE and have no revoked_at, so either
        // of these columns keeps a later refresh from bringing the session back.
        tx.update(QStringLiteral("auth_sessions"),
                  {{QStringLiteral("status"), QStringLiteral("REVOKED")},
                   {QStringLiteral("revoked_at"), now},
                   {QStringLiteral("revoke_reason"), motivo},
                   {QStringLiteral("updated_at"), now}},
                  QStringLiteral("id = ?"), {sessionId});
      }
      tx.insert(QStringLiteral("session_commands"), {{QStringLiteral("id"), UuidUtil::v7()},
                                                     {QStringLiteral("empresa_id"), empresa},
                                                     {QStringLiteral("target_session_id"), sessionId},
                                                     {QStringLiteral("target_terminal_id"), vazioComoNulo(terminal)},
                                                     {QStringLiteral("target_user_id"), vazioComoNulo(usuario)},
                                                     {QStringLiteral("command_type"), tipo},
                                                     {QStringLiteral("payload"), textoJsonMonitor(payload)},
                                                     {QStringLiteral("issued_by"), emissor},
                                                     {QStringLiteral("issued_at"), SessionTime::toText(agora())},
                                                     {QStringLiteral("status"), QStringLiteral("PENDING")}});
      AuditLogEventOptions o;
      // Passes the open transaction on, so the audit entry is kept or rolled back with the command
      // it records.
      o.executor = &tx;
      o.empresaId = empresa;
      o.entidadeTipo = QStringLiteral("sessao");
      o.entidadeId = sessionId;
      // the sender, as logged in on this terminal
      const AuditContext quem = AuditContext::current();
      if (quem.usuarioId()) o.usuarioId = *quem.usuarioId();
      if (!quem.usuarioNome().isEmpty()) o.usuarioNome = quem.usuarioNome();
      o.detalhes =
          AuditDetails{{QStringLiteral("sessao_id"), sessionId},        {QStringLiteral("usuario_alvo_id"), usuario},
                       {QStringLiteral("usuario_alvo_nome"), alvoNome}, {QStringLiteral("terminal_id"), terminal},
                       {QStringLiteral("emitido_por"), emissor},        {QStringLiteral("motivo"), motivo}};
      // The summary names the target by the user name in the session row, or by the user id when
      // that name is empty.
      AuditLogRepository().logEvent(
          forcado ? QStringLiteral("SESSAO_LOGOUT_FORCADO") : QStringLiteral("SESSAO_LOGOUT_SOLICITADO"),
          (forcado ? QStringLiteral("Encerramento forçado da sessão de ") : QStringLiteral("Pedido de logout para ")) +
              (alvoNome.isEmpty() ? usuario : alvoNome) + QStringLiteral(": ") + motivo,
          o);
    });
    // Comes after the commit, so the server does not hear of a command that was rolled back. The
    // payload travels as a nested map here, while the table holds it as JSON text.
    postar(QStringLiteral("/sessions/command"),
           {{QStringLiteral("empresaId"), empresa},
            {QStringLiteral("targetSessionId"), sessionId},
            {QStringLiteral("targetTerminalId"), terminal},
            {QStringLiteral("targetUserId"), usuario},
            {QStringLiteral("commandType"), tipo},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("issuedBy"), emissor}},
           forcado ? 5000 : 4000);
    const auto local = sessaoLocal();
    // Forcing out this terminal's own session ends it directly and calls onLogoutRemoto. With the
    // sessaoDoTerminal hook set, the session did not come from the manager, so the ordinary
    // command check runs instead.
    if (forcado && local && local->id == sessionId && !sessaoDoTerminal) {
      auto& mgr = SessionManagerService::instance();
      mgr.encerrarSessao(motivo);
      if (mgr.onLogoutRemoto) mgr.onLogoutRemoto();
    } else {
      verificarComandos();
    }
    carregar({}, std::nullopt, true);
    return true;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Falha no comando de logout: ") + QString::fromUtf8(e.what()));
    recusa_ = recusaDe(e);
    emit changed();
    return false;
  }
}

bool MonitorUsuariosProvider::forcarLogout(const QString& motivo, const QString& sessionId) {
  return comandoLogout(sessionId, true, motivo);
}

bool MonitorUsuariosProvider::solicitarLogout(const QString& sessionId) {
  return comandoLogout(sessionId, false, QStringLiteral("Solicitação administrativa de encerramento de sessão"));
}

// Each single logout clears recusa_, so the first refusal is kept aside and put back at the end;
// otherwise a later success would erase it. An empty list answers true.
bool MonitorUsuariosProvider::forcarLogoutMultiplos(const QString& motivo, const QList<AuthSessionModel>& sessoes) {
  bool ok = true;
  QString primeira;
  for (const AuthSessionModel& s : sessoes) {
    // The call stands to the left of && so that it runs even after a failure: with three sessions
    // and the first one failing, the other two are still tried and the result is false.
    ok = forcarLogout(motivo, s.id) && ok;
    if (primeira.isEmpty()) primeira = recusa_;
  }
  recusa_ = primeira;
  return ok;
}

bool MonitorUsuariosProvider::solicitarLogoutMultiplos(const QList<AuthSessionModel>& sessoes) {
  bool ok = true;
  QString primeira;
  for (const AuthSessionModel& s : sessoes) {
    // The order of the operands matters here too: with `ok` first, one failure would leave the
    // remaining sessions without their request.
    ok = solicitarLogout(s.id) && ok;
    if (primeira.isEmpty()) primeira = recusa_;
  }
  recusa_ = primeira;
  return ok;
}

// `destino` is read in a fixed order: a list of sessions wins, then paraTodos, then the single
// session, terminal and user ids. A list that holds only the sender's own sessions stores nothing
// and still answers true.
bool MonitorUsuariosProvider::enviarMensagem(const QString& emissor, const QString& texto, const Destino& destino) {
  recusa_.clear();
  try {
    auto d = db();
    // a message shows on another user's terminal under the sender's name: whoever manages the users
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("USER_MANAGE"), .descricao = QStringLiteral("enviar mensagens a outras sessões")}, d);
    const QVariantMap payload{{QStringLiteral("texto"), texto}};
    // The sender is recognised by login, ignoring case and outer spaces, so " Admin" equals
    // "admin". This goes by user, not by terminal: the sender's sessions on other machines are
    // skipped as well.
    auto proprio = [&emissor](const AuthSessionModel& s) {
      return s.usuarioLogin.trimmed().compare(emissor.trimmed(), Qt::CaseInsensitive) == 0;
    };
    auto corpo = [&](const QString& empresa, const QVariant& sessao, const QVariant& terminal,
                     const QVariant& usuario) {
      return QVariantMap{{QStringLiteral("empresaId"), empresa},
                         {QStringLiteral("targetSessionId"), sessao},
                         {QStringLiteral("targetTerminalId"), terminal},
                         {QStringLiteral("targetUserId"), usuario},
                         {QStringLiteral("commandType"), QStringLiteral("MESSAGE")},
                         {QStringLiteral("payload"), payload},
                         {QStringLiteral("issuedBy"), emissor}};
    };
    // every row of one message in one write; the server hears of it once it is stored
    QList<QVariantMap> corpos;
    d->transaction([&](DatabaseTransaction& tx) {
      if (!destino.targetSessions.isEmpty()) {
        for (const AuthSessionModel& s : destino.targetSessions) {
          if (proprio(s)) continue;
          const QString empresa = s.empresaId.isEmpty() ? empresaId_ : s.empresaId;
          inserirComando(tx, empresa, s.id, s.terminalId, s.usuarioId, QStringLiteral("MESSAGE"), payload, emissor);
          corpos << corpo(empresa, s.id, s.terminalId, s.usuarioId);
        }
      } else if (destino.paraTodos) {
        // Goes through sessions_ and not filteredSessions, so the screen's filters do not narrow a
        // message to everyone. lerSessoes also loads revoked sessions, which is why the status is
        // tested here.
        for (const AuthSessionModel& s : sessions_) {
          if (s.status == QLatin1String("ENDED") || s.status == QLatin1String("REVOKED") || proprio(s)) continue;
          const QString empresa = s.empresaId.isEmpty() ? empresaId_ : s.empresaId;
          inserirComando(tx, empresa, s.id, s.terminalId, s.usuarioId, QStringLiteral("MESSAGE"), payload, emissor);
        }
        // One body without a target stands for the whole company, while the table gets a row per
        // session: five loaded sessions, one revoked and one the sender's, make three rows and a
        // single post.
        corpos << corpo(empresaId_, QVariant(), QVariant(), QVariant());
      } else {
        // The ids are taken as given: no session is looked up, and the sender is not filtered out
        // on this path.
        const QString empresa = empresaDaAcao();
        inserirComando(tx, empresa, destino.targetSessionId, destino.targetTerminalId, destino.targetUserId,
                       QStringLiteral("MESSAGE"), payload, emissor);
        corpos << corpo(empresa, vazioComoNulo(destino.targetSessionId), vazioComoNulo(destino.targetTerminalId),
                        vazioComoNulo(destino.targetUserId));
      }
    });
    for (const QVariantMap& c : corpos) postar(QStringLiteral("/sessions/command"), c, 4000);
    verificarComandos();
    carregar({}, std::nullopt, true);
    return true;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Falha ao enviar mensagem: ") + QString::fromUtf8(e.what()));
    recusa_ = recusaDe(e);
    emit changed();
    return false;
  }
}

// `scope` decides which column receives alvoId. USER with "u1" stores u1 in usuario_id and NULL
// for terminal and branch; a scope other than USER, TERMINAL and BRANCH leaves all three NULL.
// Without `ate` the end is NULL, and the block lasts until it is switched off.
bool MonitorUsuariosProvider::bloquearNovosAcessos(const std::optional<QDateTime>& ate, const QString& scope,
                                                   const QString& motivo, const QString& alvoId) {
  recusa_.clear();
  try {
    // a block stops users' logins: the right of whoever blocks users
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("USER_DISABLE"), .descricao = QStringLiteral("bloquear novos acessos")}, db());
    const QString empresa = empresaDaAcao();
    // One text serves starts_at, created_at and updated_at, so the three agree exactly.
    const QString now = SessionTime::toText(agora());
    db()->insert(
        QStringLiteral("access_blocks"),
        {{QStringLiteral("id"), UuidUtil::v7()},
         {QStringLiteral("empresa_id"), empresa},
         {QStringLiteral("scope"), scope},
         {QStringLiteral("usuario_id"), scope == QLatin1String("USER") ? vazioComoNulo(alvoId) : QVariant()},
         {QStringLiteral("terminal_id"), scope == QLatin1String("TERMINAL") ? vazioComoNulo(alvoId) : QVariant()},
         {QStringLiteral("filial_id"), scope == QLatin1String("BRANCH") ? vazioComoNulo(alvoId) : QVariant()},
         {QStringLiteral("reason"), motivo},
         {QStringLiteral("starts_at"), now},
         {QStringLiteral("ends_at"), ate ? QVariant(SessionTime::toText(*ate)) : QVariant()},
         {QStringLiteral("enabled"), 1},
         {QStringLiteral("created_by"), QStringLiteral("ADMIN")},
         {QStringLiteral("created_at"), now},
         {QStringLiteral("updated_at"), now}});
    // Set as soon as the row is stored; the silent carregar below then works it out again from the
    // table.
    bloqueado_ = true;
    postar(QStringLiteral("/sessions/blocks"),
           {{QStringLiteral("empresaId"), empresa},
            {QStringLiteral("scope"), scope},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("targetId"), vazioComoNulo(alvoId)},
            {QStringLiteral("reason"), motivo},
            {QStringLiteral("endsAt"), ate ? QVariant(SessionTime::toText(*ate)) : QVariant()},
            {QStringLiteral("issuedBy"), QStringLiteral("ADMIN")}},
           5000);
    verificarComandos();
    carregar({}, std::nullopt, true);
    return true;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Falha ao bloquear acessos: ") + QString::fromUtf8(e.what()));
    recusa_ = recusaDe(e);
    emit changed();
    return false;
  }
}

// Switches blocks off rather than deleting them, so the rows remain. The update does not look at
// the scope: blocks on a single user, terminal or branch go off together with company-wide ones.
bool MonitorUsuariosProvider::liberarAcessos() {
  recusa_.clear();
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("USER_DISABLE"), .descricao = QStringLiteral("liberar os acessos bloqueados")}, db());
    const QString empresa = empresaDaAcao();
    // this company's blocks and those without a company (they stop this company's logins
    // too); other companies of a shared database keep theirs
    db()->rawUpdate(QStringLiteral("UPDATE access_blocks SET enabled = 0, updated_at = ? WHERE empresa_id = ? OR "
                                   "empresa_id IS NULL OR empresa_id = ''"),
                    {SessionTime::toText(agora()), empresa});
    // "liberados" is read from the table: a block still on is a failure
    const qint64 ativos =
        db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM access_blocks WHERE enabled = 1 AND (empresa_id = ? "
                                           "OR empresa_id IS NULL OR empresa_id = '')"),
                            {empresa})
            .value_or(-1);
    // A count that came back empty arrives as -1 and fails too. The throw leaves bloqueado_ as it
    // was, skips the post to the server and gives an empty recusa_, since it is not an
    // AppException.
    if (ativos != 0) throw std::runtime_error("bloqueios de acesso ainda ativos depois da liberação");
    bloqueado_ = false;
    postar(QStringLiteral("/sessions/blocks"),
           {{QStringLiteral("empresaId"), empresa},
            {QStringLiteral("scope"), QStringLiteral("COMPANY")},
            {QStringLiteral("enabled"), false},
            {QStringLiteral("reason"), QStringLiteral("Liberação manual pelo administrador")},
            {QStringLiteral("issuedBy"), QStringLiteral("ADMIN")}},
           5000);
    verificarComandos();
    carregar({}, std::nullopt, true);
    return true;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MonitorUsuarios] Falha ao liberar acessos: ") + QString::fromUtf8(e.what()));
    recusa_ = recusaDe(e);
    emit changed();
    return false;
  }
}
