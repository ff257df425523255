#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Order statuses (`pedidos_compra.status`) and line statuses (`status_item`).
namespace StatusPedidoCompra {
inline const QString kRascunho = QStringLiteral("RASCUNHO");
inline const QString kEnviado = QStringLiteral("ENVIADO");
inline const QString kParcialmenteRecebido = QStringLiteral("PARCIALMENTE_RECEBIDO");
inline const QString kRecebido = QStringLiteral("RECEBIDO");
inline const QString kCancelado = QStringLiteral("CANCELADO");
inline const QString kTodos = QStringLiteral("TODOS");  // the list filter for every status
}  // namespace StatusPedidoCompra
namespace StatusItemPedidoCompra {
inline const QString kPendente = QStringLiteral("PENDENTE");
inline const QString kRecebidoParcial = QStringLiteral("RECEBIDO_PARCIAL");
inline const QString kRecebido = QStringLiteral("RECEBIDO");
inline const QString kCancelado = QStringLiteral("CANCELADO");
}  // namespace StatusItemPedidoCompra

// One line of a purchase order (`pedido_compra_itens`).
struct PedidoCompraItemModel {
  QString id;  // an empty one gets a new id
  QString pedidoId;
  QString produtoId;
  QString codigoProduto;
  std::optional<QString> codigoNoFornecedor;
  QString descricaoProduto;
  QString unidade = QStringLiteral("UN");
  double quantidadePedida = 0;
  double quantidadeRecebida = 0;
  qint64 precoCustoUnitarioCentavos = 0;
  qint64 totalItemCentavos = 0;  // kept as the caller computed it
  double multiploEmbalagem = 1;
  QString statusItem = StatusItemPedidoCompra::kPendente;

  PedidoCompraItemModel();
  // Ordered minus received, never below 0.
  double quantidadePendente() const;

  static PedidoCompraItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // the 13 columns
};

// A purchase order (`pedidos_compra`) and its lines, which are never part of the row.
struct PedidoCompraModel {
  QString id;
  QString numeroPedido;
  QString fornecedorId;
  QString fornecedorNome;
  QString status = StatusPedidoCompra::kRascunho;
  // The status as it was read, never stored: a save and a move are made over it.
  QString statusLido;
  QDateTime dataEmissao;
  std::optional<QDateTime> previsaoEntrega;
  qint64 totalItensCentavos = 0;
  qint64 freteCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 outrasDespesasCentavos = 0;
  qint64 totalPedidoCentavos = 0;
  std::optional<QString> formaPagamento;
  std::optional<QString> condicaoPagamento;
  std::optional<QString> observacoes;
  std::optional<QString> sugestaoOrigemId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  // The stored last-change stamp as it was read, never stored: a save is made over it.
  QString atualizadoEmLido;
  std::optional<QDateTime> canceladoEm;
  std::optional<QString> motivoCancelamento;
  QList<PedidoCompraItemModel> itens;
  // Lines counted by the list read, which leaves `itens` empty; never stored.
  std::optional<int> quantidadeLinhas;

  PedidoCompraModel();
  int numeroLinhas() const { return quantidadeLinhas.value_or(static_cast<int>(itens.size())); }

  bool isRascunho() const { return status == StatusPedidoCompra::kRascunho; }
  bool isEnviado() const { return status == StatusPedidoCompra::kEnviado; }
  bool isParcialmenteRecebido() const { return status == StatusPedidoCompra::kParcialmenteRecebido; }
  bool isRecebido() const { return status == StatusPedidoCompra::kRecebido; }
  bool isCancelado() const { return status == StatusPedidoCompra::kCancelado; }
  bool podeReceber() const { return isEnviado() || isParcialmenteRecebido(); }
  bool podeCancelar() const { return !isRecebido() && !isCancelado() && !isParcialmenteRecebido(); }
  QString statusFormatado() const;

  // A timestamp that is not one fails the read with the order named.
  static PedidoCompraModel fromMap(const QVariantMap& row, const QList<PedidoCompraItemModel>& itens = {});
  QVariantMap toMap() const;  // the 22 columns, without the lines
};
