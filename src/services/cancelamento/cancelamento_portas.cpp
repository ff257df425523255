/*
 * Connects the cancellation's ports to the services that do the work: payments go to the hub, the
 * note to the fiscal transmission service. The fiscal call unpacks the request into arguments and
 * copies the answer into the port's own type.
 */
#include "services/cancelamento/cancelamento_portas.h"

#include "services/fiscal/fiscal_transmission_service.h"
#include "services/payments/pagamento_hub_service.h"

// A hub held in `hub_` wins; with null, the shared instance is looked up at each call.
PagamentoHubService& EstornoPagamentoHub::hub() const { return hub_ ? *hub_ : PagamentoHubService::instance(); }

PagamentoTransacaoModel EstornoPagamentoHub::estornarTransacao(const PagamentoTransacaoModel& t,
                                                               const std::optional<QString>& motivo) {
  // The origin is fixed here, so callers of the port cannot pass another.
  return hub().estornarTransacao(t, OrigemReversao::cancelamentoDaVenda, motivo);
}

bool EstornoPagamentoHub::cancelarTransacao(const PagamentoTransacaoModel& t) {
  return hub().cancelarTransacao(t, OrigemReversao::cancelamentoDaVenda);
}

PagamentoTransacaoModel EstornoPagamentoHub::consultarTransacao(const PagamentoTransacaoModel& t) {
  return hub().atualizarStatusTransacao(t);
}

ResultadoCancelamentoFiscal CancelamentoFiscalSefaz::cancelarDocumento(const PedidoCancelamentoFiscal& pedido) {
  const SefazEventoResultado e = FiscalTransmissionService::instance().cancelarDocumentoCompleto(
      pedido.certificado, pedido.chaveAcesso, pedido.empresa, pedido.configuracao, pedido.justificativa, pedido.modelo,
      pedido.protocoloAutorizacao);
  ResultadoCancelamentoFiscal r;
  // Flag and code are copied without judgement; CancelamentoFiscalDaVenda::cancelar decides what
  // counts as cancelled.
  r.sucesso = e.sucesso;
  r.cStat = e.cStat;
  r.motivo = e.xMotivo;
  r.protocolo = e.protocolo;
  // An answer without return XML becomes an empty string here.
  r.xml = e.xmlRetorno.value_or(QString());
  r.dataEvento = e.dataEvento;
  r.xmlEnvio = e.xmlEnvio;
  r.xmlProc = e.xmlProc;
  return r;
}
