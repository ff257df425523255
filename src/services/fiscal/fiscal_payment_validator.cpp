/*
 * Checks that a payment group is complete and adds up to the document's total, collecting every
 * problem found instead of stopping at the first. An empty group is the exception: it returns at
 * once, since there is nothing to sum. Amounts stay in whole centavos and become text only for the
 * messages.
 */
#include "services/fiscal/fiscal_payment_validator.h"

#include <cstdlib>

#include "models/tipo_pagamento_fiscal.h"

namespace {

// 10050 -> "100.50", -5 -> "-0.05"
QString reaisPagamento(qint64 centavos) {
  // The sign is written separately because -5 / 100 is 0 in integer division and would lose it.
  const qint64 abs = std::llabs(centavos);
  return (centavos < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

bool vazioPagamento(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

}  // namespace

FiscalPaymentValidator& FiscalPaymentValidator::instance() {
  static FiscalPaymentValidator validador;
  return validador;
}

FiscalPaymentValidationResult FiscalPaymentValidator::validar(const QList<FiscalDocumentoPagamentoModel>& pagamentos,
                                                              qint64 valorTotalCentavos,
                                                              qint64 valorTrocoCentavos) const {
  FiscalPaymentValidationResult r;
  if (pagamentos.isEmpty()) {
    r.valido = false;
    r.erros << QStringLiteral("O documento fiscal não possui nenhum detalhamento de pagamento (detPag).");
    return r;
  }
  qint64 soma = 0;
  int n = 0;
  for (const FiscalDocumentoPagamentoModel& p : pagamentos) {
    ++n;
    const QString rotulo = QStringLiteral("#%1 (").arg(n) + p.descricaoForma + QLatin1Char(')');
    // An amount below 1 is reported but still enters the sum, so it can also cause the divergence
    // error.
    if (p.valorCentavos < 1)
      r.erros << QStringLiteral("O pagamento ") + rotulo + QStringLiteral(" possui valor zerado ou negativo.");
    if (TipoPagamentoFiscalTexto::isCodigoCartao(p.tPagSefaz) && p.tipoIntegracao == QLatin1String("1")) {
      if (vazioPagamento(p.cnpjCredenciadora))
        r.erros << QStringLiteral("Pagamento integrado ") + rotulo +
                       QStringLiteral(" não possui o CNPJ da instituição/adquirente.");
      if (vazioPagamento(p.numeroAutorizacao))
        r.erros << QStringLiteral("Pagamento integrado ") + rotulo +
                       QStringLiteral(" não possui código de autorização da transação.");
    }
    soma += p.valorCentavos;
  }
  // Change is money handed back: 10000 paid with 1500 of change is 8500 net, which matches a total
  // of 8500.
  const qint64 liquido = soma - valorTrocoCentavos;
  // The comparison is strict: a difference of 2 centavos passes, 3 is an error in either
  // direction.
  if (std::llabs(liquido - valorTotalCentavos) > kToleranciaCentavos)
    r.erros << QStringLiteral(
                   "Divergência entre a soma dos pagamentos e o valor total do documento fiscal: Total da "
                   "nota = R$ ") +
                   reaisPagamento(valorTotalCentavos) + QStringLiteral(", Total pago líquido = R$ ") +
                   reaisPagamento(liquido) + QLatin1Char('.');
  r.valido = r.erros.isEmpty();
  return r;
}
