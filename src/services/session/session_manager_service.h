#pragma once

#include <QString>

#include <functional>

// The login session of this terminal and the remote commands that reach it. Least form:
// no session is opened and no commands arrive; the hooks are real so the main layout can
// be driven already. The login-sessions feature completes it.
class SessionManagerService {
 public:
  static SessionManagerService& instance();

  // Filled by the main layout while it lives, empty otherwise.
  std::function<void(const QString& mensagem, const QString& remetente)> onMensagemRecebida;
  std::function<void(const QString& motivo, bool revogada)> onSolicitacaoLogout;
  std::function<void()> onLogoutRemoto;
  std::function<bool()> verificarOperacaoCritica;

  void encerrarSessao(const QString& motivo = QStringLiteral("Logout efetuado pelo operador"));

 private:
  SessionManagerService() = default;
};
