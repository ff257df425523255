#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One delivery received against a purchase order (`pedido_compra_recebimentos`).
struct PedidoCompraRecebimentoModel {
  QString id;  // an empty one gets a new id
  QString pedidoId;
  std::optional<QString> numeroNotaFiscal;
  std::optional<QString> chaveAcessoNfe;  // positions 7-18 may hold letters
  QDateTime dataRecebimento;              // also the time of its stock movements
  qint64 valorTotalNotaCentavos = 0;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> observacoes;
  QDateTime criadoEm;

  PedidoCompraRecebimentoModel();
  static PedidoCompraRecebimentoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // the 10 columns
};

// One line of a receipt (`pedido_compra_recebimento_itens`).
struct PedidoCompraRecebimentoItemModel {
  QString id;
  QString recebimentoId;
  QString pedidoItemId;
  QString produtoId;
  double quantidadeRecebida = 0;
  qint64 precoCustoAplicadoCentavos = 0;
  bool atualizarCustoProduto = true;
  std::optional<QString> lote;
  std::optional<QDateTime> dataValidade;

  PedidoCompraRecebimentoItemModel();
  static PedidoCompraRecebimentoItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // the 9 columns
};
