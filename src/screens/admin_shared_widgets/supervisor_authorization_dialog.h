#pragma once

#include "screens/main_layout/module_access.h"

#include <QString>

#include <functional>
#include <optional>

class AppOverlayDialog;
class QWidget;

struct ValidacaoSupervisor {
  std::optional<UsuarioDoTerminal> aprovador;
  QString erro;  // empty when approved
};

// The check behind "Autorizar": an active administrator, or an active user allowed the
// action, whose login or name matches and whose password matches. The password check
// answers later, so the result comes through `done`.
void validarSupervisor(const ModuleAccess& access, const QString& login, const QString& senha,
                       const std::optional<QString>& acaoNecessaria, std::function<void(ValidacaoSupervisor)> done);

// Lets a supervisor approve an action on the spot. `done` gets the approving user, or
// nothing when the dialog was cancelled or closed. Changes nothing itself.
AppOverlayDialog* solicitarAutorizacaoSuperior(QWidget* context, ModuleAccess access, const QString& acao,
                                               const QString& titulo, const std::optional<QString>& acaoNecessaria,
                                               std::function<void(std::optional<UsuarioDoTerminal>)> done);
