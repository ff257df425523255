#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/usuario_model.h"
#include "providers/app_state_holder.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/shell_holder_roles.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/auth/liberacao_do_administrador.h"

class UsuarioRepository;
namespace EmpresaDaLoja {
class Seguidor;
}

// Who is logged in on this terminal, the users of the current company, and the user
// changes that keep the audit context, the permission cache and the login session in step.
class UsuarioProvider : public AppStateHolder, public SessaoDeUsuario, public UsuariosDoTerminal {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(UsuarioProvider)

 public:
  explicit UsuarioProvider(std::shared_ptr<UsuarioRepository> repository = {}, QObject* parent = nullptr);
  ~UsuarioProvider() override;

  const std::optional<UsuarioModel>& usuarioLogado() const { return usuarioLogado_; }
  const QList<UsuarioModel>& usuarios() const { return usuarios_; }
  bool carregando() const { return carregando_; }

  bool podeAcessar(const QString& modulo) const override;
  bool podeAcao(const QString& acao) const;
  // On refusal calls `avisar` with the popup's title and text and returns false.
  bool verificarOuAvisar(const QString& acao, const QString& descricao,
                         const std::function<void(const QString& titulo, const QString& mensagem)>& avisar) const;

  void carregarUsuarios(const QString& empresaId);
  // The shop's id on this till (its main company row's): `nomeada` when that is another company
  // row here; the tenant, the central's code or another till's id are the shop under other names.
  QString empresaDaLoja(const QString& nomeada = {}) const;
  // Throws the repository's failure (duplicate login, last administrator...).
  // Writes the user. A new password comes only as `novaSenha` (as typed): it must follow the
  // password rule (AppException otherwise, nothing written) and is stored hashed. Without
  // it an existing user keeps the stored password, and a new user is refused.
  // Another user's password and any field of an administrator's record (one stored, or one made
  // so) ask an administrator's release now, whoever is logged in: `administrador` (login and
  // password), checked before anything is written; its grant is audited with the write.
  bool salvarUsuario(const UsuarioModel& usuario, const std::optional<QString>& novaSenha = std::nullopt,
                     const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);
  // Whether saving `usuario` (with a new password or not) needs an administrator's release.
  bool pedeAdministrador(const UsuarioModel& usuario, bool novaSenha) const;
  void selecionarUsuarioDireto(const UsuarioModel& usuario);
  // The password is checked on a worker; `done` runs on this object's thread.
  // The password goes through the login's attempt count; the user taken is the one stored now.
  void trocarUsuarioLogado(const UsuarioModel& usuario, const QString& senha, std::function<void(bool)> done);
  // Why the last change of user was refused (empty after one accepted).
  const QString& ultimaRecusaTroca() const { return ultimaRecusaTroca_; }
  void atualizarFotoPerfil(const QString& fotoPath);

  // UsuariosDoTerminal: what the main layout's frame and its dialogs read.
  std::optional<UsuarioDoTerminal> usuarioDoTerminal() const override;
  QList<UsuarioDoTerminal> usuariosCarregados() const override;
  std::optional<UsuarioDoTerminal> usuarioGuardado(const QString& login) override;
  bool temPermissaoAcao(const QString& usuarioId, const QString& acao) const override;
  void trocarParaUsuario(const QString& usuarioId, const QString& senha, std::function<void(bool)> done) override;
  void liberarPorSupervisorPara(const QString& login, const QString& senha, const std::optional<QString>& acao,
                                const AlvoDaLiberacao& alvo,
                                std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) override;
  void liberarPorSupervisor(const QString& login, const QString& senha, const std::optional<QString>& acao,
                            std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) override;
  static UsuarioDoTerminal paraTerminal(const UsuarioModel& usuario);

  // SessaoDeUsuario
  std::optional<UsuarioAtualResumo> usuarioAtual() const override;
  void carregarUsuarios() override { carregarUsuarios(QString()); }
  void logout() override;

 private:
  void tornarAtual(const UsuarioModel& usuario);
  static std::vector<GuardaDeAcesso::Resultado> exigirDireitosDaGravacao(const UsuarioModel& usuario,
                                                                         const std::optional<UsuarioModel>& guardado);

  std::shared_ptr<UsuarioRepository> repository_;
  QList<UsuarioModel> usuarios_;
  std::optional<UsuarioModel> usuarioLogado_;
  QString empresaAtualId_;
  std::unique_ptr<EmpresaDaLoja::Seguidor> seguidor_;
  bool carregando_ = false;
  QString ultimaRecusaTroca_;
};
