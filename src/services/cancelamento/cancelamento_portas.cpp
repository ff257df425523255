#include "services/cancelamento/cancelamento_portas.h"

#include "core/utils/log.h"
#include "services/payments/pagamento_hub_service.h"

PagamentoTransacaoModel EstornoPagamentoHub::estornarTransacao(const PagamentoTransacaoModel& t,
                                                               const std::optional<QString>& motivo) {
  return PagamentoHubService::instance().estornarTransacao(t, motivo);
}

bool EstornoPagamentoHub::cancelarTransacao(const PagamentoTransacaoModel& t) {
  return PagamentoHubService::instance().cancelarTransacao(t);
}

ResultadoCancelamentoFiscal CancelamentoFiscalIndisponivel::cancelarDocumento(const PedidoCancelamentoFiscal& pedido) {
  Log::warn(QStringLiteral("[Cancelamento] Evento de cancelamento fiscal indisponível nesta versão (chave ") +
            pedido.chaveAcesso + QStringLiteral(")."));
  ResultadoCancelamentoFiscal r;
  r.cStat = QStringLiteral("999");
  r.motivo = QStringLiteral("O envio do evento de cancelamento à SEFAZ ainda não está disponível nesta versão.");
  return r;
}
