#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/autorizacao_supervisor_model.h"

// What the frame of the main layout (sidebar, header, dialogs) reads from the app-wide
// holders, beyond the start-up roles of shell_holder_roles.h. A holder implements the
// roles that apply to it when its feature lands; until then the frame takes the safe
// reading (nothing allowed, nothing counted).

// One user as the frame and the supervisor / operator dialogs see it.
struct UsuarioDoTerminal {
  QString id;
  QString nome;
  QString login;
  QString cargo;
  QString fotoPath;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  bool ativo = true;
  bool isAdmin = false;
  bool somentePdv = false;
  bool podeSincronizarOuAdministrar = false;
};

// The users holder (UsuarioProvider): the module check, the loaded users and the switch.
class UsuariosDoTerminal {
 public:
  virtual ~UsuariosDoTerminal() = default;
  virtual std::optional<UsuarioDoTerminal> usuarioDoTerminal() const = 0;
  // The module check of a permission resource for the logged-in user.
  virtual bool podeAcessar(const QString& resource) const = 0;
  virtual QList<UsuarioDoTerminal> usuariosCarregados() const = 0;
  // Whether that user may perform an action code ("abrir_gaveta", "cancelar_venda"...).
  virtual bool temPermissaoAcao(const QString& usuarioId, const QString& acao) const = 0;
  // Makes that user the logged-in one with a new login session when the password matches;
  // answers whether the switch was made.
  virtual void trocarParaUsuario(const QString& usuarioId, const QString& senha, std::function<void(bool)> done) = 0;
  // The active user of that login as stored now, made one of the loaded ones: a user registered on
  // another terminal since the list was read can take over. None: no such active user.
  virtual std::optional<UsuarioDoTerminal> usuarioGuardado(const QString& /*login*/) { return std::nullopt; }
  // A supervisor's release of `acao` (none: an administrator's) for the logged-in user: the
  // supervisor authorisation service checks the login and password (the login's attempt
  // count, this company's users) and stores the release. `done` gets the approver, or none
  // and the refusal; it answers later, on the caller's thread.
  virtual void liberarPorSupervisor(const QString& login, const QString& senha, const std::optional<QString>& acao,
                                    std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) = 0;
  // The same release given for one document and amount only: spent on nothing else.
  virtual void liberarPorSupervisorPara(const QString& login, const QString& senha, const std::optional<QString>& acao,
                                        const AlvoDaLiberacao& /*alvo*/,
                                        std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) {
    liberarPorSupervisor(login, senha, acao, std::move(done));
  }
};

// The stores holder (FilialProvider), as the header's store switcher uses it.
struct LojaDoUsuario {
  QString id;
  QString nome;
  bool isMatriz = false;
};
struct TrocaLojaResultado {
  bool sucesso = false;
  QString motivo;
};
class LojasDisponiveis {
 public:
  virtual ~LojasDisponiveis() = default;
  virtual QList<LojaDoUsuario> lojas() const = 0;
  virtual std::optional<LojaDoUsuario> lojaAtual() const = 0;
  virtual bool isMultiLoja() const = 0;
  virtual void trocarLoja(const LojaDoUsuario& loja, bool caixaAberto, bool vendaEmAndamento,
                          std::function<void(TrocaLojaResultado)> done) = 0;
  virtual void limpar() = 0;
};

// The store-switch rule: the same store again succeeds, a store not loaded, a sale in
// progress and an open cash session refuse, in that order. Nullopt: the switch may go on.
std::optional<TrocaLojaResultado> regraTrocaLoja(const QList<LojaDoUsuario>& lojas,
                                                 const std::optional<LojaDoUsuario>& atual, const QString& lojaId,
                                                 bool caixaAberto, bool vendaEmAndamento);

// The cash register holder (CaixaProvider).
class EstadoDoCaixa {
 public:
  virtual ~EstadoDoCaixa() = default;
  virtual bool isCaixaAberto() const = 0;
};

// The notifications holder (NotificacaoProvider).
class ContadorDeNotificacoes {
 public:
  virtual ~ContadorDeNotificacoes() = default;
  virtual int naoLidas() const = 0;
  virtual void sincronizarContexto(const QString& empresaId, const std::optional<QString>& filialId,
                                   const std::optional<QString>& terminalId, const QString& usuarioId) = 0;
};
