#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/compra_configuracao_model.h"
#include "models/pedido_compra_model.h"
#include "models/pedido_compra_recebimento_model.h"
#include "models/produto_fornecedor_model.h"
#include "providers/app_state_holder.h"

class CompraConfiguracaoRepository;
class PedidoCompraRecebimentoRepository;
class PedidoCompraRepository;
class ProdutoFornecedorRepository;

// Purchasing state: the order list with its filters and counters, and the door of the
// screens to orders, receipts, settings and supplier links. Failures become false, none or
// an empty list and a console line; only the order-list load keeps its error for the screen.
class CompraProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CompraProvider)

 public:
  struct Dependencias {
    std::shared_ptr<PedidoCompraRepository> pedidos;
    std::shared_ptr<PedidoCompraRecebimentoRepository> recebimentos;
    std::shared_ptr<CompraConfiguracaoRepository> configuracao;
    std::shared_ptr<ProdutoFornecedorRepository> vinculos;
    // The store whose default warehouse takes received goods (the order carries none); none
    // leaves it to the repository (the logged-in user's store).
    std::function<std::optional<QString>()> filialAtual;
    // The operation policy's refusal of cancelling this order for the logged-in user, or none.
    std::function<std::optional<QString>(const QString& pedidoId)> recusaCancelamento;
  };

  explicit CompraProvider(Dependencias dependencias, QObject* parent = nullptr);
  ~CompraProvider() override;

  const QList<PedidoCompraModel>& pedidos() const { return pedidos_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& erro() const { return erro_; }
  // Why the last receipt was refused (none after one that went through).
  const std::optional<QString>& recusaRecebimento() const { return recusaRecebimento_; }
  // Why the last save or removal of a product-supplier link failed (none after one that went through).
  const std::optional<QString>& erroVinculo() const { return erroVinculo_; }
  // The last receipt was refused for lines beyond what the order still awaits: the screen asks
  // whether the supplier really sent more, and sends it again with that accepted.
  bool recebimentoAlemDoPendente() const { return alemDoPendente_; }
  // Why the last save of an order was refused (the order as stored, a bound), none after one that
  // went through.
  const std::optional<QString>& recusaPedido() const { return recusaPedido_; }
  static constexpr const char* kFalhaAoSalvarPedido = "Não foi possível salvar o pedido de compra. Tente novamente.";
  // Why the last change of an order's status was refused (a right, or the order as stored).
  const std::optional<QString>& recusaStatus() const { return recusaStatus_; }
  const QString& filtroStatus() const { return filtroStatus_; }
  const std::optional<QString>& filtroFornecedorId() const { return filtroFornecedorId_; }
  const std::optional<QDateTime>& dataInicio() const { return dataInicio_; }
  const std::optional<QDateTime>& dataFim() const { return dataFim_; }
  const QString& busca() const { return busca_; }
  const CompraConfiguracaoModel& configuracao() const { return configuracao_; }
  const QList<ProdutoFornecedorModel>& vinculos() const { return vinculos_; }
  bool isLoadingVinculos() const { return isLoadingVinculos_; }

  // Counted over the loaded (filtered) list.
  int totalPedidos() const { return static_cast<int>(pedidos_.size()); }
  int totalRascunho() const { return contar(StatusPedidoCompra::kRascunho); }
  int totalEnviados() const { return contar(StatusPedidoCompra::kEnviado); }
  int totalParciais() const { return contar(StatusPedidoCompra::kParcialmenteRecebido); }
  int totalRecebidos() const { return contar(StatusPedidoCompra::kRecebido); }
  int totalCancelados() const { return contar(StatusPedidoCompra::kCancelado); }
  // Every order but the cancelled ones.
  qint64 valorTotalPedidosCentavos() const;
  double valorTotalPedidosReais() const { return static_cast<double>(valorTotalPedidosCentavos()) / 100.0; }

  void carregarPedidos();
  void definirPeriodo(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
  void definirFiltroFornecedor(const std::optional<QString>& fornecedorId);
  void definirFiltroStatus(const QString& status);
  void definirBusca(const QString& texto);

  bool salvarPedido(const PedidoCompraModel& pedido, const QList<PedidoCompraItemModel>& itens);
  // Lets a failure through.
  QString gerarProximoNumero();
  // Over the status the caller read (`statusLido`).
  bool cancelarPedido(const QString& id, const QString& statusLido, const std::optional<QString>& motivo);
  bool atualizarStatus(const QString& id, const QString& statusLido, const QString& status,
                       const std::optional<QString>& motivoCancelamento = std::nullopt);
  // Closes the rest of a partly received order that will not come (PedidoCompraRepository::
  // encerrarSaldo), with the cancellation's right; the refusal in recusaStatus().
  bool encerrarSaldo(const QString& id, const QString& statusLido, const QString& motivo);
  std::optional<PedidoCompraModel> getPedidoDetalhe(const QString& id);
  QList<PedidoCompraRecebimentoModel> getRecebimentos(const QString& pedidoId);
  bool registrarRecebimento(const QList<PedidoCompraRecebimentoItemModel>& itens, const PedidoCompraModel& pedido,
                            const PedidoCompraRecebimentoModel& recebimento, bool alemDoPendenteAceito = false);

  void carregarConfiguracao();
  bool salvarConfiguracao(const CompraConfiguracaoModel& configuracao);

  void carregarVinculos(const std::optional<QString>& query = std::nullopt);
  bool salvarVinculo(const ProdutoFornecedorModel& vinculo);
  bool removerVinculo(const QString& id);

 private:
  int contar(const QString& status) const;

  Dependencias deps_;
  QList<PedidoCompraModel> pedidos_;
  bool isLoading_ = false;
  std::optional<QString> erro_;
  std::optional<QString> recusaRecebimento_;
  std::optional<QString> erroVinculo_;
  bool alemDoPendente_ = false;
  std::optional<QString> recusaStatus_;
  std::optional<QString> recusaPedido_;
  QString filtroStatus_ = StatusPedidoCompra::kTodos;
  std::optional<QString> filtroFornecedorId_;
  std::optional<QDateTime> dataInicio_;
  std::optional<QDateTime> dataFim_;
  QString busca_;
  CompraConfiguracaoModel configuracao_;
  QList<ProdutoFornecedorModel> vinculos_;
  bool isLoadingVinculos_ = false;
};
