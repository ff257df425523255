#include "services/labels/etiqueta_render_service.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<EtiquetaRenderService> g_atual;
}  // namespace

EtiquetaRenderService::~EtiquetaRenderService() = default;

std::shared_ptr<EtiquetaRenderService> EtiquetaRenderService::atual() {
  std::lock_guard lock(g_mutex);
  return g_atual;
}

void EtiquetaRenderService::definir(std::shared_ptr<EtiquetaRenderService> r) {
  std::lock_guard lock(g_mutex);
  g_atual = std::move(r);
}
