#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "models/movimentacao_estoque_model.h"

// Kinds, statuses and fiscal actions of stock adjustments, stored as the upper-case name.
enum class TipoAjusteEstoque {
  ENTRADA_MANUAL,
  SAIDA_MANUAL,
  PERDA,
  AVARIA,
  VENCIMENTO,
  QUEBRA,
  FURTO,
  CONSUMO_INTERNO,
  DIFERENCA_INVENTARIO,
  CORRECAO_SALDO,
  DEVOLUCAO,
  TRANSFERENCIA,
};
enum class StatusAjusteEstoque { DRAFT, PENDING_APPROVAL, CONFIRMED, CANCELED, REVERSED };
enum class StatusFiscalAjuste { NONE, REVIEW_REQUIRED, PENDING_DOCUMENT, COMPLETED };
enum class FiscalActionAjuste { NONE, REVIEW_REQUIRED, GENERATE_FISCAL_DOCUMENT, ACCOUNTING_ONLY };

// Name of a value, and the value of a stored text (upper-cased; anything else is the default:
// PERDA, CONFIRMED, NONE, NONE).
namespace AjusteEnums {
QString nome(TipoAjusteEstoque v);
QString nome(StatusAjusteEstoque v);
QString nome(StatusFiscalAjuste v);
QString nome(FiscalActionAjuste v);
TipoAjusteEstoque tipoDe(const QVariant& v);
StatusAjusteEstoque statusDe(const QVariant& v);
StatusFiscalAjuste statusFiscalDe(const QVariant& v);
FiscalActionAjuste fiscalActionDe(const QVariant& v);
// Every adjustment kind, in declaration order.
QList<TipoAjusteEstoque> tipos();
}  // namespace AjusteEnums

// One reason of the catalogue (`motivos_ajuste_estoque`); seeded or synchronised, never written here.
struct MotivoAjusteEstoqueModel {
  QString id;  // a new UUID v7 when built empty
  QString codigo;
  QString descricao;
  TipoAjusteEstoque tipo = TipoAjusteEstoque::PERDA;
  bool ativo = true;
  bool exigeObservacao = false;
  bool exigeAprovacao = false;
  bool exigeLote = false;
  FiscalActionAjuste fiscalAction = FiscalActionAjuste::NONE;
  QString categoriaGerencial = QStringLiteral("Perdas Operacionais");

  MotivoAjusteEstoqueModel();
  static MotivoAjusteEstoqueModel fromMap(const QVariantMap& m);
};

// One line of an adjustment (`ajuste_estoque_itens`); the quantity is always positive.
struct AjusteEstoqueItemModel {
  QString id;  // a new UUID v7 when built empty
  QString ajusteId;
  QString produtoId;
  std::optional<QString> produtoDescricao;
  std::optional<QString> produtoCodigoInterno;
  std::optional<QString> produtoUnidade;
  std::optional<QString> lote;
  std::optional<QDate> dataValidade;
  double quantidade = 0;
  double saldoAnterior = 0;
  double novoSaldo = 0;
  qint64 precoCustoUnitarioCentavos = 0;
  qint64 custoTotalCentavos = 0;
  std::optional<qint64> potentialSalePriceCentavos;
  StatusFiscalAjuste fiscalStatus = StatusFiscalAjuste::NONE;

  explicit AjusteEstoqueItemModel(double quantidade = 0);
  static AjusteEstoqueItemModel fromMap(const QVariantMap& m);
};

// The adjustment header (`ajustes_estoque`). Times are local, as the clock gives them.
struct AjusteEstoqueModel {
  QString id;  // a new UUID v7 when built empty
  QString empresaId;
  QString filialId;
  QString armazemId;
  std::optional<QString> numeroDocumento;  // display only
  TipoAjusteEstoque tipo = TipoAjusteEstoque::PERDA;
  QString motivoId;
  QString motivoDescricao;  // display only
  StatusAjusteEstoque status = StatusAjusteEstoque::CONFIRMED;
  StatusFiscalAjuste fiscalStatus = StatusFiscalAjuste::NONE;
  qint64 custoTotalCentavos = 0;
  std::optional<QString> observacao;
  std::optional<QString> criadoPor;
  std::optional<QString> aprovadoPor;
  std::optional<QString> confirmadoPor;
  std::optional<QString> revertidoPor;
  std::optional<QString> reversalAdjustmentId;
  std::optional<QString> entradaOrigemId;
  std::optional<QString> anexoPath;
  std::optional<QDateTime> confirmadoEm;
  std::optional<QDateTime> revertidoEm;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QString> armazemNome;
  std::optional<QString> filialNome;
  QList<AjusteEstoqueItemModel> itens;

  AjusteEstoqueModel();

  // The loss kinds and SAIDA_MANUAL.
  static bool isSaida(TipoAjusteEstoque tipo);
  bool isSaida() const { return isSaida(tipo); }
  // What the adjustment does to the balance: every kind but ENTRADA_MANUAL takes stock out,
  // counts and corrections included (an upward correction is a manual entry or a count).
  static bool baixaEstoque(TipoAjusteEstoque tipo) { return tipo != TipoAjusteEstoque::ENTRADA_MANUAL; }
  // The ledger kind the adjustment writes. Returns and transfers booked as adjustments go out
  // as an adjustment exit: the ledger's plain AJUSTE is a count that sets the balance.
  static TipoMovimentacaoEstoque tipoMovimentacao(TipoAjusteEstoque tipo);

  static AjusteEstoqueModel fromMap(const QVariantMap& m);
  // The twenty columns written on insert.
  QVariantMap toMap() const;
};
