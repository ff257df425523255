#pragma once

// Defined in guarda_de_acesso.cpp, beside the code it shares a door with.

#include <QString>

#include <optional>

#include "core/audit/audit_details.h"
#include "models/usuario_model.h"

class DatabaseExecutor;

// The acts that can lose the shop's data or hand it over (a sign-up or company switch over a
// registered company, the database's migration, activation or restore, another user's password,
// an administrator's record) ask an administrator at that moment: the stored password of an
// active administrator of this company, checked at the password door as the supervisor's release
// is (its own attempt count), whoever is logged in (an administrator too) and with nobody logged in.
// A refusal writes nothing of the act; a grant leaves its audit row in the act's transaction.
namespace LiberacaoDoAdministrador {

struct Credenciais {
  QString login;
  QString senha;
};

struct Concedida {
  UsuarioModel administrador;
  QString ato;  // what was released, in words: "alterar a senha de outro usuário"
};

inline const QString kCodigoRecusa = QStringLiteral("ACESSO_NEGADO");

// Checks `credenciais` for `ato` now. Blocking (the key derivation): call it before the act's
// transaction, off the UI thread where it can be. `empresaId`: the company whose administrator
// is asked (empty: this installation's). Throws AppException (kCodigoRecusa) on refusal.
Concedida conferir(const std::optional<Credenciais>& credenciais, const QString& ato, const QString& empresaId = {});

// The grant's audit row, written through the act's transaction: the administrator who released,
// the act and what it did (`detalhes`); the row carries the administrator's company, so a wipe of
// the company's data keeps it.
void registrar(DatabaseExecutor& transacao, const Concedida& concedida, const QString& evento,
               AuditDetails detalhes = {}, const QString& entidadeTipo = {}, const QString& entidadeId = {});

// The refusal's words when nothing was given.
QString mensagemPedido(const QString& ato);

}  // namespace LiberacaoDoAdministrador
