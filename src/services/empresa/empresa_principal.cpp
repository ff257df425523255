#include "services/empresa/empresa_principal.h"

#include "core/utils/log.h"

#include <atomic>
#include <mutex>

namespace EmpresaPrincipal {
namespace {
std::mutex g_empresaPrincipalMutex;
LeitorFn g_leitor;
std::atomic_bool g_avisado{false};
}  // namespace

void setLeitor(LeitorFn fn) {
  std::lock_guard lock(g_empresaPrincipalMutex);
  g_leitor = std::move(fn);
}

std::optional<QString> id() {
  LeitorFn leitor;
  {
    std::lock_guard lock(g_empresaPrincipalMutex);
    leitor = g_leitor;
  }
  if (!leitor) {
    if (!g_avisado.exchange(true))
      Log::info(QStringLiteral("[EMPRESA] Leitura da empresa principal indisponível nesta versão."));
    return std::nullopt;
  }
  try {
    auto v = leitor();
    if (v && v->trimmed().isEmpty()) return std::nullopt;
    return v;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[EMPRESA] Falha ao ler a empresa principal: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace EmpresaPrincipal
