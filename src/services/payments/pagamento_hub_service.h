#pragma once

// Payment integrations hub. Least form: there are no integrated payments yet, so there is
// nothing pending to reconcile; the payment-integrations feature completes it.
class PagamentoHubService {
 public:
  static PagamentoHubService& instance();
  void reconciliarTransacoesPendentesNaInicializacao();

 private:
  PagamentoHubService() = default;
};
