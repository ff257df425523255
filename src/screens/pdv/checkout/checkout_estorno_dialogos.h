#pragma once

// What the checkout shows around the reversal of authorised payments: the payment receipt,
// the progress of a batch, its success or failure, and the failure of removing one line.
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "services/checkout/checkout_estado.h"
#include "services/payments/pagamento_hub_service.h"

class QLabel;

// "Comprovante de Pagamento": the customer's copy when the provider gave one, else the
// acquirer, NSU, authorisation and date of the payment.
class ComprovantePagamentoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ComprovantePagamentoDialog)

 public:
  ComprovantePagamentoDialog(QWidget* context, const PagamentoItem& linha,
                             const std::optional<TransacaoPagamentoResumo>& transacao);
  static void exibir(QWidget* context, const PagamentoItem& linha,
                     const std::optional<TransacaoPagamentoResumo>& transacao);
};

// "Cancelando Venda" / "Estornando Pagamentos": the hub's progress; the operator cannot close
// it, the checkout does when the batch ends.
class ProgressoEstornoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProgressoEstornoDialog)

 public:
  ProgressoEstornoDialog(QWidget* context, bool cancelarVenda);
  void definirTexto(const QString& texto);
  QString textoAtual() const;
  void encerrar();

 protected:
  void reject() override {}

 private:
  QLabel* texto_ = nullptr;
};

// The outcome of a batch reversal: "VENDA CANCELADA" / "RECEBIMENTO ESTORNADO" when every
// reversal was confirmed, else "ATENÇÃO — ESTORNO PENDENTE" with each item's result. Answers
// true for "Tentar Novamente".
class ResultadoEstornoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ResultadoEstornoDialog)

 public:
  ResultadoEstornoDialog(QWidget* context, const LoteReversaoResultado& lote, bool cancelarVenda,
                         std::function<void(bool tentarNovamente)> cb);

 protected:
  void reject() override { responder(false); }

 private:
  void responder(bool denovo);
  std::function<void(bool)> cb_;
  bool feito_ = false;
};

// "Falha no Estorno": one line's reversal was not confirmed; the line stays.
class FalhaEstornoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FalhaEstornoDialog)

 public:
  FalhaEstornoDialog(QWidget* context, const QString& motivo);
};
