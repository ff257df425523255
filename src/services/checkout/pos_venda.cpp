/*
 * Runs what follows a recorded sale: pending TEF approvals are confirmed, then the receipts are
 * handed to the print service. Both steps walk the same payment list and look each transaction up
 * again by its id, so they act on what the hub holds at that moment. Exceptions are caught around
 * each payment and each document, so one failure does not hold back the next. Nothing is returned
 * to the caller: the log is where a failure shows.
 */
#include "services/checkout/pos_venda.h"

#include "core/utils/log.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/printing/impressao_service.h"

namespace {

// Copies what the receipts of one sale have in common. The caller adds what its own type needs,
// such as transacaoId for the card receipt or valorPrazoCentavos for the on-account one.
PedidoImpressaoVenda pedidoBase(const PosVendaPedido& p, PedidoImpressaoVenda::Tipo tipo) {
  PedidoImpressaoVenda r;
  r.tipo = tipo;
  r.vendaId = p.venda.vendaId;
  r.numeroVenda = p.venda.numeroVenda;
  r.impressora = p.impressao.impressora;
  r.vias = p.impressao.vias;
  r.cortarPapel = p.impressao.cortarPapel;
  r.descricaoPagamento = p.descricaoPagamento;
  r.operador = p.operador;
  r.trocoCentavos = p.trocoCentavos;
  r.valorRecebidoCentavos = p.valorRecebidoCentavos;
  r.clienteNome = p.venda.clienteNome;
  r.clienteCpfCnpj = p.venda.clienteCpfCnpj;
  return r;
}

}  // namespace

void PosVenda::executar(const PosVendaPedido& p) { executar(p, PagamentoHubService::instance()); }

void PosVenda::executar(const PosVendaPedido& p, PagamentoHubService& hub) {
  // Both steps run on the calling thread, so this call lasts as long as the TEF client takes to
  // answer.
  confirmarTransacoesTef(p, hub);
  imprimir(p, hub);
}

void PosVenda::confirmarTransacoesTef(const PosVendaPedido& p, PagamentoHubService& hub) {
  for (const PagamentoItem& pag : p.pagamentos) {
    // A payment without a transaction id has nothing to look up at the hub.
    if (!pag.paymentTransactionId || pag.paymentTransactionId->isEmpty()) continue;
    try {
      // One no longer pending is passed over, so a second run over the same sale does not send its
      // confirmation again.
      const auto t = hub.transacoes().getById(*pag.paymentTransactionId);
      // the sale is recorded: the TEF client may now keep the payment
      if (!t || t->status != PaymentTransactionStatus::APPROVED || t->provider != PaymentProviderType::TEF ||
          !t->isPendenteConfirmacaoTef())
        continue;
      // False covers the two cases told apart below: the expected one is logged as information,
      // the other as a warning. Neither is retried here.
      if (hub.confirmarTransacao(*t)) continue;
      // a kept approval made at another computer's point is confirmed by that computer's client
      if (hub.pontoTefDeOutroComputador(*t))
        Log::info(QStringLiteral("[PDV Pós-Venda] Transação TEF %1 feita em outro computador: a confirmação fica "
                                 "para ele.")
                      .arg(t->id));
      else
        Log::warn(QStringLiteral("[PDV Pós-Venda] Transação TEF %1 não confirmada pelo cliente TEF.").arg(t->id));
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PDV Pós-Venda] Erro ao processar transação/comprovante TEF: %1")
                    .arg(QString::fromUtf8(e.what())));
    }
  }
}

void PosVenda::imprimir(const PosVendaPedido& p, PagamentoHubService& hub) {
  try {
    for (const PagamentoItem& pag : p.pagamentos) {
      if (!pag.paymentTransactionId || pag.paymentTransactionId->isEmpty()) continue;
      // Caught per payment, so a failed card receipt still leaves the other cards and the sale's
      // own document to be printed.
      try {
        const auto t = hub.transacoes().getById(*pag.paymentTransactionId);
        // Any provider counts here, unlike in the confirmation: approval alone earns the receipt.
        if (!t || t->status != PaymentTransactionStatus::APPROVED) continue;
        if (p.impressao.automatico) {
          PedidoImpressaoVenda r = pedidoBase(p, PedidoImpressaoVenda::Tipo::comprovanteCartao);
          r.transacaoId = t->id;
          ImpressaoService::instance().imprimirVenda(r);
        }
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[PDV Pós-Venda] Erro ao processar transação/comprovante TEF: %1")
                      .arg(QString::fromUtf8(e.what())));
      }
    }

    // One of two documents at most. An NFC-e in contingency with temDocumento true prints the
    // DANFE; with temDocumento false nothing is printed or logged.
    if (p.nfceTentada) {
      const auto& f = p.venda.fiscal;
      // A sale with no fiscal record counts as not authorised; the warning then shows an empty
      // status code.
      if (!f || !(f->autorizado || f->contingencia)) {
        Log::warn(QStringLiteral("[PDV FISCAL] Emissão fiscal da venda #%1 não autorizada (%2). Bloqueando cupom "
                                 "não-fiscal.")
                      .arg(p.venda.numeroVenda, f ? f->codigoStatus : QString()));
      } else if (p.impressao.automatico && f->temDocumento) {
        try {
          ImpressaoService::instance().imprimirVenda(pedidoBase(p, PedidoImpressaoVenda::Tipo::danfeNfce));
        } catch (const std::exception& e) {
          Log::warn(
              QStringLiteral("[PDV Pós-Venda] Erro ao imprimir DANFE NFC-e: %1").arg(QString::fromUtf8(e.what())));
        }
      }
    } else if (p.impressao.automatico) {
      try {
        ImpressaoService::instance().imprimirVenda(pedidoBase(p, PedidoImpressaoVenda::Tipo::cupomNaoFiscal));
      } catch (const std::exception& e) {
        Log::warn(
            QStringLiteral("[PDV Pós-Venda] Erro ao imprimir cupom não-fiscal: %1").arg(QString::fromUtf8(e.what())));
      }
    }

    // Independent of the fiscal outcome: the debt receipt is printed even when the coupon was
    // withheld.
    if (p.fiadoCentavos > 0 && p.impressao.automatico) {
      try {
        PedidoImpressaoVenda r = pedidoBase(p, PedidoImpressaoVenda::Tipo::comprovanteFiado);
        // One copy whatever the setting: with vias = 2 the coupon is requested twice and this
        // receipt once.
        r.vias = 1;
        r.valorPrazoCentavos = p.fiadoCentavos;
        ImpressaoService::instance().imprimirVenda(r);
      } catch (const std::exception& e) {
        Log::warn(
            QStringLiteral("[PDV Pós-Venda] Erro ao imprimir comprovante fiado: %1").arg(QString::fromUtf8(e.what())));
      }
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV Pós-Venda] Erro assíncrono pós-venda: %1").arg(QString::fromUtf8(e.what())));
  }
}
