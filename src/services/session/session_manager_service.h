#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "models/session/auth_session_model.h"

class Database;
class UsuarioModel;
struct SessionCommandModel;

// The login session of this terminal: access-block check, the session row, a heartbeat
// to the central server and a check for remote commands, executed at safe points. Runs on
// the UI thread; the server calls run on workers.
class SessionManagerService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SessionManagerService)

 public:
  static SessionManagerService& instance();

  // Filled by the main layout while it lives, empty otherwise.
  std::function<void(const QString& mensagem, const QString& remetente)> onMensagemRecebida;
  std::function<void(const QString& motivo, bool forcado)> onSolicitacaoLogout;
  std::function<void()> onLogoutRemoto;
  // The user was deactivated since the login: its session is already over (every write of it is
  // refused), so nothing waits for a safe point.
  std::function<void(const QString& motivo)> onContaDesativada;
  std::function<bool()> verificarOperacaoCritica;
  // The sync engine's view: true while it is offline (no server call is made then).
  std::function<bool()> sincronizacaoOffline;

  // Throws AppException with the block's text when an access block applies.
  AuthSessionModel iniciarSessao(const UsuarioModel& usuario, const QString& filialId = {},
                                 const QString& filialNome = {});
  void encerrarSessao(const QString& motivo = QStringLiteral("Logout efetuado pelo operador"));
  // Marks the commands still waiting for a session as done (the session ended).
  void encerrarComandosDaSessao(const QString& sessionId);
  void registrarAtividade(const QString& acao, const QString& detalhes);
  void verificarComandosAgora();
  bool isOperacaoCriticaEmAndamento() const;
  // The message of the first access block that applies, or none. Reads the local table.
  std::optional<QString> verificarBloqueioAcesso(const QString& empresaId, const QString& filialId,
                                                 const QString& usuarioId);

  const std::optional<AuthSessionModel>& sessaoAtual() const { return sessaoAtual_; }

  // Tests: their own database and short intervals.
  void setDatabase(std::shared_ptr<Database> database);
  void setIntervalos(int heartbeatMs, int comandosMs);

 signals:
  void changed();

 private:
  SessionManagerService();
  std::shared_ptr<Database> db() const;
  QString terminalId() const;
  bool offline() const;
  bool podeChamarServidor() const;
  void iniciarTimers();
  void executarHeartbeat();
  void tratarRespostaHeartbeat(const QVariantMap& json);
  void verificarComandosLocais();
  void processarComando(const SessionCommandModel& cmd);
  void processarUmComando(const SessionCommandModel& cmd);
  void atualizarStatusComando(const QString& id, const QString& status, const QVariantMap& result);
  void tratarSessaoRevogada(const QString& motivo, bool contaDesativada = false);
  bool emitidoPelaPropriaSessao(const SessionCommandModel& cmd) const;
  void postarSemEsperar(const QString& path, const QVariantMap& body, int timeoutMs);

  std::shared_ptr<Database> database_;
  std::optional<AuthSessionModel> sessaoAtual_;
  QTimer heartbeatTimer_;
  QTimer comandosTimer_;
  int heartbeatMs_ = 6000;
  int comandosMs_ = 3000;
  QSet<QString> comandosProcessados_;
  bool verificandoComandos_ = false;
  bool revogacaoEmAndamento_ = false;
  bool heartbeatEmCurso_ = false;
};
