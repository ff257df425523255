#include "services/payments/pagamento_hub_service.h"

#include "core/utils/log.h"

PagamentoHubService& PagamentoHubService::instance() {
  static PagamentoHubService service;
  return service;
}

void PagamentoHubService::reconciliarTransacoesPendentesNaInicializacao() {
  Log::info(QStringLiteral("[PAGAMENTOS] Reconciliação de pagamentos integrados indisponível nesta versão."));
}
