#pragma once

// The counter's way into the checkout: the POS holder answered as the checkout's cart, and
// the app-wide holders put in the checkout's context.
#include <QObject>
#include <QPointer>

#include "screens/pdv/checkout/finalizar_venda_dialog.h"

class AppStateRegistry;
class PDVProvider;
struct VendaPagamentoModel;

class CheckoutPdvAdapter : public QObject, public CheckoutVendaPort {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CheckoutPdvAdapter)

 public:
  CheckoutPdvAdapter(PDVProvider* pdv, QObject* parent = nullptr);

  CheckoutValoresVenda valoresVenda() const override;
  int quantidadeItens() const override;
  std::optional<QString> vendaAtualId() const override;
  std::optional<QString> cpfAvulso() const override;
  void definirCpfAvulso(const std::optional<QString>& cpf) override;
  void definirCliente(const ClienteModel& cliente) override;
  void finalizarVenda(const PedidoFinalizacaoVenda& pedido, std::function<void(int, const QString&)> progresso,
                      std::function<void(std::optional<VendaConcluida>)> pronto) override;
  QString ultimoErro() const override;
  void limparCarrinho(bool descartarRascunho) override;

  // One sale payment row per checkout line.
  static VendaPagamentoModel paraVendaPagamento(const PagamentoItem& item);

 private:
  QPointer<PDVProvider> pdv_;
};

// Opens the checkout over `contexto` with the holders and hooks of `base`, the counter's cart
// put in as its sale.
FinalizarVendaDialog* abrirCheckoutDoPdv(QWidget* contexto, PDVProvider* pdv, CheckoutContexto base,
                                         const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                                         std::function<void(const ResultadoCheckout&)> aoFechar);
// Opens the checkout (F10 at the counter) over `contexto` with the holders of `registry`;
// returns at once, `aoFechar` runs once when it closes.
FinalizarVendaDialog* abrirCheckoutDoPdv(QWidget* contexto, PDVProvider* pdv, AppStateRegistry* registry,
                                         const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                                         std::function<void(const ResultadoCheckout&)> aoFechar);
