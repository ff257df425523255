#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "models/pagamento_transacao_model.h"

// One attempt of a reversal batch and how it ended.
struct ResultadoReversaoTransacao {
  PagamentoTransacaoModel transacao;
  bool sucesso = false;
  QString erro;
};

// The batch: a success only when no attempt failed.
struct LoteReversaoResultado {
  bool sucesso = false;
  QList<ResultadoReversaoTransacao> resultados;
};

// Payment integrations hub. Least form: there are no integrated payments yet, so there is
// nothing pending to reconcile and no provider to reverse at; the payment-integrations
// feature completes it.
class PagamentoHubService {
 public:
  static PagamentoHubService& instance();
  void reconciliarTransacoesPendentesNaInicializacao();

  using Progresso = std::function<void(const PagamentoTransacaoModel&, const QString&)>;
  // Reverses the attempts one by one, in order. Without providers every reversal is
  // reported as not done, so that nothing is discarded as if it had been refunded.
  LoteReversaoResultado reverterLoteTransacoes(const QList<PagamentoTransacaoModel>& transacoes, const QString& motivo,
                                               const Progresso& onProgresso = {});

 private:
  PagamentoHubService() = default;
};
