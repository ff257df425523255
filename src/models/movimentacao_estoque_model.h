#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// Kinds of stock-ledger rows; stored as the value's name. The stock feature adds its own.
enum class TipoMovimentacaoEstoque {
  ENTRADA,
  VENDA,
  CANCELAMENTO_VENDA,  // goods of a cancelled sale back in stock
  AVARIA,              // returned goods that did not go back to available stock
};

// One stock-ledger row (`movimentacoes_estoque`); the quantity is negative for an exit.
struct MovimentacaoEstoqueModel {
  QString id = UuidUtil::v7();
  QString produtoId;
  TipoMovimentacaoEstoque tipo = TipoMovimentacaoEstoque::VENDA;
  // A kind written by another terminal, stored as it came (takes the place of `tipo`).
  std::optional<QString> tipoRecebido;
  double quantidade = 0;
  QString motivo;
  std::optional<QString> vendaId;
  std::optional<QString> filialId;
  std::optional<QString> armazemId;
  std::optional<QString> origemTipo;
  std::optional<QString> origemId;
  QDateTime dataHora = QDateTime::currentDateTime();

  static QString nomeTipo(TipoMovimentacaoEstoque tipo);
  QVariantMap toMap() const;
};
