/*
 * Holds two replaceable functions, one that updates the company from settings and one that wipes
 * data for a new company, so callers need not know who implements them. Each must be set before
 * use.
 */
#include "services/empresa/empresa_configuracoes_hooks.h"

#include "core/app_exception.h"
#include "core/utils/log.h"

namespace EmpresaConfiguracoesHooks {
namespace {
SincronizarFn g_sincronizar;
LimparFn g_limpar;
}  // namespace

void setSincronizarDeConfiguracoes(SincronizarFn fn) { g_sincronizar = std::move(fn); }

// False means that nothing was installed; true means only that the function ran, and its
// exceptions pass through.
bool sincronizarDeConfiguracoes(const QVariantMap& configs, DatabaseExecutor* executor) {
  if (!g_sincronizar) {
    Log::warn(
        QStringLiteral("[EMPRESA] Atualização da empresa a partir das configurações ainda não disponível; "
                       "nada foi alterado."));
    return false;
  }
  g_sincronizar(configs, executor);
  return true;
}

void setLimparDadosParaNovaEmpresa(LimparFn fn) { g_limpar = std::move(fn); }

void limparDadosParaNovaEmpresa(const QVariantMap& iniciais,
                                const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // Throws where the other hook returns false: this one has no result, and a caller must not carry
  // on as if the data had been wiped.
  if (!g_limpar) {
    Log::warn(QStringLiteral("[EMPRESA] Limpeza de dados para nova empresa ainda não disponível."));
    throw AppException(QStringLiteral("A troca de empresa ainda não está disponível nesta versão."));
  }
  g_limpar(iniciais, administrador);
}

}  // namespace EmpresaConfiguracoesHooks
