#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "models/fiscal_documento_pagamento_model.h"

struct FormaPagamentoModel;
struct PagamentoTransacaoModel;
struct VendaModel;
struct VendaPagamentoModel;
class PagamentoTransacaoRepository;

// Turns a sale's payments into a fiscal document's payment group: the tPag of each payment
// (from its method, else from its name), whether it went through a payment integration, and
// for card-like payments the acquirer's CNPJ, the brand code and the authorisation code.
// Stateless.
class FiscalPaymentResolver {
 public:
  static FiscalPaymentResolver& instance();

  // One entry per sale payment, in order. `formas` by method id (every method not deleted);
  // `transacoes` by transaction id (the attempts those payments name).
  QList<FiscalDocumentoPagamentoModel> resolverPagamentos(
      const QHash<QString, FormaPagamentoModel>& formas, const QList<VendaPagamentoModel>& pagamentos,
      const QHash<QString, PagamentoTransacaoModel>& transacoes) const;

  // The sale's payments with the sale's stored payment attempts (`payment_transactions`).
  QList<FiscalDocumentoPagamentoModel> resolverPagamentosDaVenda(const VendaModel& venda,
                                                                 const QList<FormaPagamentoModel>& formas,
                                                                 const PagamentoTransacaoRepository& transacoes) const;

  // The tBand code of a free brand text; "99" when blank or unknown.
  static QString resolverCodigoBandeiraSefaz(const std::optional<QString>& bandeira);
  // The acquirer's CNPJ for a keyword text (provider, beneficiary, brand), if one matches.
  static std::optional<QString> cnpjCredenciadoraPorPalavraChave(const QString& texto);

  // Keyed by id, as resolverPagamentos takes them.
  static QHash<QString, FormaPagamentoModel> formasPorId(const QList<FormaPagamentoModel>& formas);
  static QHash<QString, PagamentoTransacaoModel> transacoesPorId(const QList<PagamentoTransacaoModel>& transacoes);

 private:
  FiscalPaymentResolver() = default;
};
