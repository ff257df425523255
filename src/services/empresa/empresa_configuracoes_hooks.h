#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "services/auth/liberacao_do_administrador.h"

class DatabaseExecutor;

// Company-side operations the settings store calls. The company feature installs the real
// handlers; until it does, each call does nothing, logs, and reports that it was not done
// (never a pretended success).
namespace EmpresaConfiguracoesHooks {

// Copies names, document, registrations, address and tax regime into the company row, on
// the given executor (an open transaction) or, without one, on the process-wide database.
using SincronizarFn = std::function<void(const QVariantMap& configs, DatabaseExecutor* executor)>;
void setSincronizarDeConfiguracoes(SincronizarFn fn);
// False when no handler is installed (nothing was done).
bool sincronizarDeConfiguracoes(const QVariantMap& configs, DatabaseExecutor* executor = nullptr);

// Wipes the previous company's local data and stores the new company's initial settings; over a
// registered company only with its administrator's release (`administrador`, checked by the handler).
using LimparFn = std::function<void(const QVariantMap& iniciais,
                                    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador)>;
void setLimparDadosParaNovaEmpresa(LimparFn fn);
// Throws AppException when no handler is installed, or the release is refused.
void limparDadosParaNovaEmpresa(
    const QVariantMap& iniciais,
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);

}  // namespace EmpresaConfiguracoesHooks
