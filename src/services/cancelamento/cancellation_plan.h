#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

#include "models/cancelamento_venda_model.h"
#include "models/fiscal_documento_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/venda_model.h"
#include "services/policy/operation_dependency.h"

// What earlier returns of a sale already gave back: its lines' quantities, and the money
// refunded or owed for them.
struct DevolucoesAnteriores {
  QHash<QString, double> quantidadePorLinha;  // sale line id -> quantity returned
  qint64 reembolsadoCentavos = 0;             // refunded from a drawer
  qint64 pendenteCentavos = 0;                // owed to the customer
};

// What undoing one sale involves, built from the sale's current data; nothing stored.
struct CancellationPlan {
  VendaModel venda;  // its lines with what is left of them after returns
  QList<VendaPagamentoModel> pagamentos;
  QList<PagamentoTransacaoModel> transacoes;  // all of the sale's, oldest first
  std::optional<FiscalDocumentoModel> documentoFiscal;
  qint64 valorCaixaCentavos = 0;             // given back from the drawer, less what returns gave back
  qint64 valorCrediarioCentavos = 0;         // paid on store credit or on account
  qint64 valorOutrasFormasCentavos = 0;      // card or PIX paid without integration, less returns
  bool outrasFormasEmDinheiro = false;       // the operator gives that part back from the drawer
  qint64 valorEstornoIntegradoCentavos = 0;  // asked back of the card/PIX providers
  // owed by earlier returns and given back by the card's full refund instead (settled when
  // the run ends with the money back)
  qint64 pendenteQuitadoPeloEstornoCentavos = 0;
  DevolucoesAnteriores devolucoes;            // as the plan was made; a run refuses a sale whose returns changed since
  QList<CancelamentoVendaEtapaModel> etapas;  // PENDING, without their run, in order
  OperationDependencyGraph dependencias;

  // the money the customer gets back, whichever way: what the refund ceilings bound
  qint64 valorDevolvidoCentavos() const {
    return valorCaixaCentavos + (outrasFormasEmDinheiro ? 0 : valorOutrasFormasCentavos) +
           valorEstornoIntegradoCentavos;
  }
  bool isBlocked() const { return dependencias.hasBlocking(); }
  QStringList blockingReasons() const { return dependencias.blockingReasons(); }
  bool temFiscalAutorizado() const {
    return documentoFiscal && documentoFiscal->statusFiscal == StatusDocumentoFiscal::autorizado;
  }
  // signed and not settled yet (an offline note waiting for the queue): it will reach the
  // authority, so the sale's cancellation waits for it and cancels it there
  bool temFiscalAguardandoSefaz() const {
    return documentoFiscal && StatusDocumentoFiscalTexto::aguardaSefaz(documentoFiscal->statusFiscal);
  }
};
