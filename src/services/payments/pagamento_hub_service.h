#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One payment transaction of the hub (`payment_transactions`) as the checkout shows it.
struct TransacaoPagamentoResumo {
  QString id;
  QString provider;  // PaymentProviderType name
  qint64 amountCents = 0;
  QString status;
  QString paymentMethodType;
  std::optional<QString> cardLastFour;
  std::optional<QString> nsu;
  std::optional<QString> authorizationCode;
};

struct ItemReversaoResultado {
  TransacaoPagamentoResumo transacao;
  bool sucesso = false;
  std::optional<QString> mensagem;
};

struct LoteReversaoResultado {
  bool sucesso = false;  // no item failed
  QList<ItemReversaoResultado> itens;
};

// Payment integrations hub. Least form: there are no integrated payments yet: no PIX
// provider, no compatible terminal, nothing pending to reconcile, and a reversal is
// answered as not done; the payment-integrations feature completes it.
class PagamentoHubService {
 public:
  static PagamentoHubService& instance();
  void reconciliarTransacoesPendentesNaInicializacao();

  bool isPixMercadoPagoDisponivel(const QString& empresaId) const;
  // Ids of the payment terminals that can charge that payment type.
  QStringList listarTerminaisCompativeis(const QString& tipoForma) const;
  // Reverses the transactions in order; never throws for a refusal (the item says why).
  LoteReversaoResultado reverterLoteTransacoes(const QList<TransacaoPagamentoResumo>& transacoes,
                                               const QString& motivo) const;
  // The stored transaction, or none (no table yet, or no row).
  std::optional<TransacaoPagamentoResumo> carregarTransacao(const QString& id) const;

  // "Stone / Ton", "Mercado Pago", ... by provider name; "Manual / Externo" for anything else.
  static QString rotuloProvedor(const QString& provider);

 private:
  PagamentoHubService() = default;
};
