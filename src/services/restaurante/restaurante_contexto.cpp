/*
 * Supplies the company id, the default outbox and a repository built from both; a missing or blank
 * company id is replaced by a fixed one.
 */
#include "services/restaurante/restaurante_contexto.h"

#include "services/empresa/empresa_principal.h"
#include "services/sync_service/sync_outbox_port.h"

namespace RestauranteContexto {

QString empresaAtual() {
  const auto id = EmpresaPrincipal::id();
  return id && !id->trimmed().isEmpty() ? *id : QStringLiteral("empresa-principal");
}

OutboxPort& outbox() { return SyncOutboxPort::padrao(); }

RestauranteRepository repositorio(std::shared_ptr<Database> database) {
  return RestauranteRepository(std::move(database), outbox(), empresaAtual());
}

}  // namespace RestauranteContexto
