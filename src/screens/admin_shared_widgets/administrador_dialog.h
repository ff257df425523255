#pragma once

// Defined in supervisor_authorization_dialog.cpp, beside the code it shares a door with.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "services/auth/liberacao_do_administrador.h"

class AppOverlayDialog;
class QWidget;

// Asks, over `context`, the login and password of an administrator for `ato` ("alterar a senha de
// outro usuário"). Changes nothing itself: `done` gets what was typed, or nothing when cancelled;
// the act's service checks it (LiberacaoDoAdministrador) and refuses with its own words.
AppOverlayDialog* pedirAdministrador(QWidget* context, const QString& ato,
                                     std::function<void(std::optional<LiberacaoDoAdministrador::Credenciais>)> done);

// Over a registered company (other than `chegando`, the tenant taking the terminal, when given),
// asks its administrator for the wipe of a sign-up or a company switch, naming the unsent changes
// it would discard, and returns true (`done` follows); false when no such company is registered
// (nothing asked, `done` not called).
bool pedirAdministradorDaTroca(QWidget* context,
                               std::function<void(std::optional<LiberacaoDoAdministrador::Credenciais>)> done,
                               const QString& chegando = {});

// The refusal's words when `erro` is an administrator's release refused (or another right's
// refusal): shown as they are, never as a connection failure.
std::optional<QString> recusaDaLiberacao(std::exception_ptr erro);
