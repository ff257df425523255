/*
 * Hands price-change recording to the history repository on the caller's executor, so the rows
 * share whatever transaction that executor carries.
 */
#include "services/precos/price_service.h"

#include "repositories/historico_preco_repository.h"

PriceService& PriceService::instance() {
  static PriceService service;
  return service;
}

void PriceService::registrarSePrecoMudou(const QVariantMap& novo, const QVariantMap& anterior, const QString& produtoId,
                                         DatabaseExecutor& executor) {
  HistoricoPrecoRepository::registrarSePrecoMudou(executor, novo, anterior, produtoId);
}
