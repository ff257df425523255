#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "models/session/auth_session_model.h"
#include "models/session/session_activity_model.h"
#include "models/session/session_command_model.h"
#include "models/usuario_model.h"
#include "providers/app_state_holder.h"

class Database;
class DatabaseExecutor;

// The connected-users monitor: the company's sessions from the local tables (and from the
// central server when this terminal is paired), counters, filters, the selected session,
// and the administrator's remote actions. Every action is written locally first, so that
// terminals on the same database see it at their next command check.
class MonitorUsuariosProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MonitorUsuariosProvider)

 public:
  static inline const QString kTodosStatus = QStringLiteral("Todos os status");
  static inline const QString kTodasFiliais = QStringLiteral("Todas as filiais");
  static inline const QString kTodosModulos = QStringLiteral("Todos os módulos");
  static constexpr int kIntervaloMs = 15000;

  explicit MonitorUsuariosProvider(std::shared_ptr<Database> database = {}, QObject* parent = nullptr);
  ~MonitorUsuariosProvider() override;

  // Reloads everything; `done` runs when the server step (if any) has finished. Never
  // starts a session: only this terminal's current one, when there is one, is refreshed.
  void carregar(const QString& empresaId = {}, const std::optional<UsuarioModel>& usuarioLogado = std::nullopt,
                bool silencioso = false, std::function<void()> done = {});
  void selecionarSessao(const std::optional<AuthSessionModel>& sessao);
  QList<AuthSessionModel> filteredSessions() const;

  void setSearchQuery(const QString& q);
  void setStatusFilter(const QString& v);
  void setFilialFilter(const QString& v);
  void setModuloFilter(const QString& v);
  void limparFiltros();
  void toggleAutoRefresh(bool on);

  bool forcarLogout(const QString& motivo, const QString& sessionId);
  bool forcarLogoutMultiplos(const QString& motivo, const QList<AuthSessionModel>& sessoes);
  bool solicitarLogout(const QString& sessionId);
  bool solicitarLogoutMultiplos(const QList<AuthSessionModel>& sessoes);
  struct Destino {
    bool paraTodos = false;
    QString targetSessionId, targetTerminalId, targetUserId;
    QList<AuthSessionModel> targetSessions;
  };
  bool enviarMensagem(const QString& emissor, const QString& texto, const Destino& destino);
  // scope: COMPANY, BRANCH, USER or TERMINAL
  bool bloquearNovosAcessos(const std::optional<QDateTime>& ate, const QString& scope, const QString& motivo,
                            const QString& alvoId);
  // Lifts only the blocks of the company of the action.
  bool liberarAcessos();

  const QString& empresaId() const { return empresaId_; }
  const std::optional<UsuarioModel>& usuarioLogado() const { return usuarioLogado_; }
  const QList<AuthSessionModel>& sessions() const { return sessions_; }
  const QList<SessionActivityModel>& recentActivities() const { return recentActivities_; }
  const std::optional<AuthSessionModel>& selectedSession() const { return selected_; }
  const QList<SessionActivityModel>& selectedSessionActivities() const { return selectedActivities_; }
  const QList<SessionCommandModel>& selectedSessionCommands() const { return selectedCommands_; }
  bool isLoading() const { return isLoading_; }
  bool autoRefresh() const { return autoRefresh_; }
  const QString& searchQuery() const { return searchQuery_; }
  const QString& statusFilter() const { return statusFilter_; }
  const QString& filialFilter() const { return filialFilter_; }
  const QString& moduloFilter() const { return moduloFilter_; }
  int connectedUsersCount() const { return connected_; }
  int inUseUsersCount() const { return inUse_; }
  int idleUsersCount() const { return idle_; }
  int activeTerminalsCount() const { return terminals_; }
  int unreachableSessionsCount() const { return unreachable_; }
  bool isBloqueado() const { return bloqueado_; }
  // Why the last command, message or block was refused for the user's rights; empty when it was
  // not (or failed for another reason).
  const QString& recusa() const { return recusa_; }

  // Tests and the shell: the sync engine's view (true while offline).
  std::function<bool()> sincronizacaoOffline;
  // This terminal's session and its command check; absent: the session manager's. Tests
  // point them elsewhere to play a second terminal on the same database.
  std::function<std::optional<AuthSessionModel>()> sessaoDoTerminal;
  std::function<void()> verificarComandosDoTerminal;
  // Tests: the time the counters are computed at.
  std::function<QDateTime()> relogio;

 private:
  std::shared_ptr<Database> db() const;
  QDateTime agora() const;
  bool podeChamarServidor() const;
  QString empresaDaAcao() const;
  QString terminalLocalId() const;
  std::optional<AuthSessionModel> sessaoLocal() const;
  void verificarComandos();
  void atualizarSessaoLocal(Database& d);
  bool empresaDemonstracao(Database& d) const;
  void semearDemonstracao(Database& d);
  void lerSessoes(Database& d);
  void lerAtividades(Database& d);
  bool lerBloqueio(Database& d);
  void atualizarKpis();
  void manterSelecao();
  void postar(const QString& path, const QVariantMap& body, int timeoutMs);
  void inserirComando(DatabaseExecutor& d, const QString& empresa, const QString& sessao, const QString& terminal,
                      const QString& usuario, const QString& tipo, const QVariantMap& payload, const QString& por);
  bool comandoLogout(const QString& sessionId, bool forcado, const QString& motivo);
  void iniciarAutoRefresh();

  std::shared_ptr<Database> database_;
  QString empresaId_ = QStringLiteral("empresa-principal");
  std::optional<UsuarioModel> usuarioLogado_;
  QList<AuthSessionModel> sessions_;
  QList<SessionActivityModel> recentActivities_;
  std::optional<AuthSessionModel> selected_;
  QList<SessionActivityModel> selectedActivities_;
  QList<SessionCommandModel> selectedCommands_;
  bool isLoading_ = false;
  bool autoRefresh_ = true;
  QTimer timer_;
  QString searchQuery_;
  QString statusFilter_ = kTodosStatus;
  QString filialFilter_ = kTodasFiliais;
  QString moduloFilter_ = kTodosModulos;
  int connected_ = 0, inUse_ = 0, idle_ = 0, terminals_ = 0, unreachable_ = 0;
  bool bloqueado_ = false;
  QString recusa_;
};
