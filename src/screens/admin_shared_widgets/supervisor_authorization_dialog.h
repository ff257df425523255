#pragma once

#include "core/widgets/app_overlay_dialog.h"
#include "models/autorizacao_supervisor_model.h"
#include "screens/main_layout/module_access.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppButton;
class AppPasswordField;
class AppTextField;
class QFrame;
class QLabel;
class QWidget;
class UsuarioProvider;

struct ValidacaoSupervisor {
  std::optional<UsuarioDoTerminal> aprovador;
  QString erro;  // empty when approved
};

// The check behind "Autorizar": the users holder's supervisor release (the supervisor
// service: the login's attempt count, this company's users, an active administrator or a
// user allowed the action), stored and audited. The result comes through `done`.
void validarSupervisor(const ModuleAccess& access, const QString& login, const QString& senha,
                       const std::optional<QString>& acaoNecessaria, std::function<void(ValidacaoSupervisor)> done,
                       const AlvoDaLiberacao& alvo = {});

// Lets a supervisor approve an action on the spot. `done` gets the approving user, or
// nothing when the dialog was cancelled or closed. Changes nothing itself.
AppOverlayDialog* solicitarAutorizacaoSuperior(QWidget* context, ModuleAccess access, const QString& acao,
                                               const QString& titulo, const std::optional<QString>& acaoNecessaria,
                                               std::function<void(std::optional<UsuarioDoTerminal>)> done,
                                               const AlvoDaLiberacao& alvo = {});

// A supervisor authorises, on the operator's terminal, a counter operation the operator
// may not do alone (item removal, cancelling the open sale, a discount over the limit).
// The grant is checked, stored and audited by the supervisor authorisation service on a
// worker; the dialog hands back the stored row. A click outside does not close it.
class SupervisorAuthDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SupervisorAuthDialog)

 public:
  struct Opcoes {
    QString parametroChave;                 // limit key of the supervisor's profile; empty: none
    QString targetDescription;              // what the operation acts on; empty: no "Alvo" line
    std::optional<double> valorSolicitado;  // the value checked against that limit
  };
  using Resultado = std::function<void(std::optional<AutorizacaoSupervisorModel>)>;

  // Opens the dialog over `context` and returns at once. `done` gets the stored grant, or
  // nothing when the dialog was cancelled or closed. The requester is the user logged in
  // on `usuarios` when "Autorizar Ação" is pressed.
  static SupervisorAuthDialog* prompt(QWidget* context, UsuarioProvider* usuarios, const QString& titulo,
                                      const QString& permissaoCodigo, const Opcoes& opcoes = {}, Resultado done = {});

  SupervisorAuthDialog(QWidget* context, UsuarioProvider* usuarios, const QString& titulo,
                       const QString& permissaoCodigo, const Opcoes& opcoes);

  // The error shown in the box; empty when none.
  QString erro() const { return erro_; }
  bool validando() const { return validando_; }
  const std::optional<AutorizacaoSupervisorModel>& autorizacao() const { return autorizacao_; }

  void autorizar();

 private:
  void setErro(const QString& erro);
  void setValidando(bool validando);
  QWidget* montarCabecalho();
  QWidget* montarResumo();

  QPointer<UsuarioProvider> usuarios_;
  QString titulo_;
  QString permissaoCodigo_;
  Opcoes opcoes_;

  AppTextField* login_ = nullptr;
  AppPasswordField* senha_ = nullptr;
  AppTextField* motivo_ = nullptr;
  QFrame* erroBox_ = nullptr;
  QLabel* erroTexto_ = nullptr;
  AppButton* cancelar_ = nullptr;
  AppButton* autorizar_ = nullptr;

  QString erro_;
  bool validando_ = false;
  std::optional<AutorizacaoSupervisorModel> autorizacao_;
};
