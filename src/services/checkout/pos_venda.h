#pragma once

#include <QList>
#include <QString>

#include "services/checkout/checkout_venda_port.h"

// How the receipts of a sale are printed (the current terminal's values first).
struct ConfigImpressaoVenda {
  bool automatico = true;
  QString impressora;  // empty: the system default
  int vias = 1;
  bool cortarPapel = true;
};

struct PosVendaPedido {
  VendaConcluida venda;
  bool nfceTentada = false;
  QList<PagamentoItem> pagamentos;
  QString descricaoPagamento;
  QString operador = QStringLiteral("Operador");
  qint64 fiadoCentavos = 0;
  qint64 trocoCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  ConfigImpressaoVenda impressao;
};

// The work after the checkout closed: TEF confirmations and card receipts, then the DANFE NFC-e or, when no
// fiscal document was attempted, the non-fiscal coupon, then the on-account receipt.
// An attempted NFC-e that was neither authorised nor put in contingency prints no coupon.
// Failures are only printed to the console.
class PagamentoHubService;
namespace PosVenda {
// Both steps below, one after the other.
void executar(const PosVendaPedido& pedido);
void executar(const PosVendaPedido& pedido, PagamentoHubService& hub);
// The approved TEF payments still pending confirmation are confirmed with the TEF client.
// Blocking (the client answers in its own time): run it on a worker.
void confirmarTransacoesTef(const PosVendaPedido& pedido, PagamentoHubService& hub);
// The receipts, queued on the print queue; reads the print settings, so on the UI thread.
void imprimir(const PosVendaPedido& pedido, PagamentoHubService& hub);
}  // namespace PosVenda
