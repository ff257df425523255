/*
 * Answers which company is the main one, through an installed reader or, without one, the company
 * repository. Failures and blank ids both come back as no id. It also connects the settings
 * store's hook to the repository's rebuild.
 */
#include "services/empresa/empresa_principal.h"

#include "core/utils/log.h"
#include "repositories/empresa_repository.h"
#include "services/empresa/empresa_configuracoes_hooks.h"

#include <mutex>
#include "core/utils/trava.h"

namespace EmpresaPrincipal {
namespace {
Trava g_empresaPrincipalMutex{"empresa_principal:g_empresaPrincipalMutex"};
LeitorFn g_leitor;
}  // namespace

void setLeitor(LeitorFn fn) {
  std::lock_guard lock(g_empresaPrincipalMutex);
  g_leitor = std::move(fn);
}

std::optional<QString> id() {
  LeitorFn leitor;
  {
    // The reader is copied under the lock and called after its release, so a slow reader, or one
    // that calls setLeitor, does not hold or re-enter the mutex.
    std::lock_guard lock(g_empresaPrincipalMutex);
    leitor = g_leitor;
  }
  try {
    std::optional<QString> v;
    if (leitor) {
      v = leitor();
    } else if (auto empresa = EmpresaRepository().getEmpresaPrincipal()) {
      v = empresa->id;
    }
    if (v && v->trimmed().isEmpty()) return std::nullopt;
    return v;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[EMPRESA] Falha ao ler a empresa principal: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

void instalarSincronizacao() {
  EmpresaConfiguracoesHooks::setSincronizarDeConfiguracoes([](const QVariantMap& configs, DatabaseExecutor* executor) {
    EmpresaRepository().sincronizarDeConfiguracoes(configs, executor);
  });
}

}  // namespace EmpresaPrincipal
