#pragma once

// Defined in cadastro_empresa_service.cpp, beside the code it shares a door with.

#include <QString>

#include <optional>

#include "services/auth/liberacao_do_administrador.h"
#include "services/empresa/portas_dos_dados.h"

class DatabaseExecutor;

// A sign-up or a company switch over a registered company wipes it: every road that wipes asks
// that company's administrator here first, whoever is at the terminal (nobody logged in, at the
// login), and writes the grant's audit row in the wipe's own transaction.
namespace TrocaDeEmpresa {

// Whether this installation works for a registered company (not none, nor the demonstration one)
// other than `chegando` (the company taking the terminal, by its tenant; empty: any): a first
// access tried again for the company it already brought in wipes nothing of another.
bool empresaRegistrada(const QString& chegando = {});

// The registered company's administrator, checked now at `porta` (PortasDosDados::passar;
// blocking: the key derivation); no grant when no company other than `chegando` is registered.
// Throws AppException (LiberacaoDoAdministrador::kCodigoRecusa).
PortasDosDados::Passagem liberar(const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador,
                                 const QString& chegando, PortasDosDados::Porta porta);
std::optional<LiberacaoDoAdministrador::Concedida> exigirAdministrador(
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador, const QString& chegando = {},
    PortasDosDados::Porta porta = PortasDosDados::Porta::cadastroEmpresa);

// The grant's audit row through the wipe's transaction (nothing without a grant), with the
// unsent changes it discarded and the company that takes the terminal.
void registrar(DatabaseExecutor& transacao, const PortasDosDados::Passagem& liberacao, qint64 naoEnviadas,
               const QString& novaEmpresa);

inline const QString kAto = QStringLiteral("apagar os dados da empresa cadastrada neste computador");

}  // namespace TrocaDeEmpresa
