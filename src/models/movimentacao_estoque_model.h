#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// Kinds of stock-ledger rows, stored as the value's name.
enum class TipoMovimentacaoEstoque {
  ENTRADA,
  SAIDA,
  AJUSTE,  // a count: the row holds the balance that was set, and the one it found
  VENDA,
  CANCELAMENTO_VENDA,  // goods of a cancelled sale back in stock
  RECEBIMENTO_COMPRA,
  PERDA,
  AVARIA,  // also returned goods that did not go back to available stock
  VENCIMENTO,
  QUEBRA,
  FURTO,
  CONSUMO_INTERNO,
  DIFERENCA_INVENTARIO,
  CORRECAO_SALDO,
  AJUSTE_ENTRADA,
  AJUSTE_SAIDA,
};

// What wrote a ledger row (`origem_tipo`).
namespace OrigemMovimentacao {
inline const QString kManual = QStringLiteral("MANUAL");
inline const QString kEstorno = QStringLiteral("ESTORNO");
inline const QString kTransferencia = QStringLiteral("TRANSFERENCIA");
inline const QString kAjusteEstoque = QStringLiteral("STOCK_ADJUSTMENT");
inline const QString kVenda = QStringLiteral("VENDA");
inline const QString kCancelamentoVenda = QStringLiteral("CANCELAMENTO_VENDA");
inline const QString kDevolucao = QStringLiteral("DEVOLUCAO");
inline const QString kEntradaNfe = QStringLiteral("ENTRADA_NFE");
// a new product's opening stock; `origem_id` is the product
inline const QString kCadastroProduto = QStringLiteral("CADASTRO_PRODUTO");
// goods received against a purchase order; `origem_id` is the receipt
inline const QString kRecebimentoPedidoCompra = QStringLiteral("RECEBIMENTO_PEDIDO_COMPRA");
}  // namespace OrigemMovimentacao

// One stock-ledger row (`movimentacoes_estoque`). The quantity is the signed change of the
// balance (negative for an exit), except for AJUSTE, where it is the balance that was set and
// `saldoAnterior` the balance the count found: its effect on the ledger is the difference.
struct MovimentacaoEstoqueModel {
  QString id = UuidUtil::v7();
  QString produtoId;
  TipoMovimentacaoEstoque tipo = TipoMovimentacaoEstoque::VENDA;
  // A kind written by another terminal, stored as it came (takes the place of `tipo`).
  std::optional<QString> tipoRecebido;
  double quantidade = 0;
  // A count's balance before it (`saldo_anterior`). Empty on a count being made (the writer
  // reads it) and on one of an older release, which then sets the balance as it did.
  std::optional<double> saldoAnterior;
  QString motivo;
  std::optional<QString> vendaId;
  std::optional<QString> filialId;
  std::optional<QString> armazemId;
  std::optional<QString> origemTipo;
  std::optional<QString> origemId;
  // Who made the movement (`usuarios.id`); rows of older releases have none.
  std::optional<QString> usuarioId;
  QDateTime dataHora = QDateTime::currentDateTime();
  // Read with the product joined (history); never written.
  std::optional<QString> produtoDescricao;
  std::optional<QString> produtoCodigoInterno;
  std::optional<QString> produtoUnidade;
  // Read with the sale and the user joined (history); never written: the sale's number and
  // the name of the movement's user, else of the sale's operator.
  std::optional<QString> vendaNumero;
  std::optional<QString> usuarioNome;

  static QString nomeTipo(TipoMovimentacaoEstoque tipo);
  // Exact name first; then the legacy texts by what they contain; ENTRADA otherwise.
  static TipoMovimentacaoEstoque tipoDoTexto(const QString& texto);
  static QString label(TipoMovimentacaoEstoque tipo);
  static bool isEntrada(TipoMovimentacaoEstoque tipo);
  static bool isSaida(TipoMovimentacaoEstoque tipo);
  static bool isAjuste(TipoMovimentacaoEstoque tipo);
  // Every kind of the ledger, in declaration order.
  static QList<TipoMovimentacaoEstoque> tipos();
  // The stored kinds that take stock out whatever sign a row of them carries: this ledger's
  // exits, every kind the stock adjustments write to lower stock, and the exit texts of older
  // releases. One list with the writers, so a new exit kind cannot be missed by a reader.
  static const QSet<QString>& tiposDeSaida();

  // The stored kind text (the received one when there is one).
  QString tipoTexto() const;
  // The kind as the lists name it: a warehouse transfer's two rows as the transfer they are.
  QString rotulo() const;
  // A count sets the balance instead of moving it.
  bool defineSaldo() const;

  QVariantMap toMap() const;
  // A local row, a history row with its product joined, or a server row (English keys).
  static MovimentacaoEstoqueModel fromMap(const QVariantMap& m);
};
