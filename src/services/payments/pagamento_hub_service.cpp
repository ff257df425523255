#include "services/payments/pagamento_hub_service.h"

#include "core/utils/log.h"

PagamentoHubService& PagamentoHubService::instance() {
  static PagamentoHubService service;
  return service;
}

void PagamentoHubService::reconciliarTransacoesPendentesNaInicializacao() {
  Log::info(QStringLiteral("[PAGAMENTOS] Reconciliação de pagamentos integrados indisponível nesta versão."));
}

LoteReversaoResultado PagamentoHubService::reverterLoteTransacoes(const QList<PagamentoTransacaoModel>& transacoes,
                                                                  const QString& motivo, const Progresso&) {
  LoteReversaoResultado lote;
  lote.sucesso = transacoes.isEmpty();
  for (const auto& t : transacoes) {
    Log::warn(QStringLiteral("[PAGAMENTOS] Estorno indisponível nesta versão: transação %1 (%2)").arg(t.id, motivo));
    lote.resultados << ResultadoReversaoTransacao{
        t, false, QStringLiteral("Estorno junto à adquirente indisponível nesta versão.")};
  }
  return lote;
}
