#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One line of a sale (`venda_itens`). Money in centavos, quantity real.
struct VendaItemModel {
  QString id = UuidUtil::v7();
  std::optional<QString> vendaId;
  QString produtoId;
  QString codigoProduto;
  QString descricaoProduto;
  double quantidade = 1;
  qint64 precoUnitarioCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 totalCentavos = 0;
  qint64 precoCustoCentavos = 0;
  std::optional<QString> fotoPath;  // display only, never written
  std::optional<qint64> precoBaseCentavos;
  std::optional<QString> promocaoId;
  std::optional<QString> promocaoItemId;
  std::optional<QString> tipoPromocao;
  qint64 descontoPromocaoCentavos = 0;
  double percentualDescontoPromocao = 0;
  bool isPromocao = false;
  std::optional<QString> promocaoNome;
  bool etiquetaPreco = false;  // a price label's line: its total is the printed price, nothing merges into it

  // Portuguese columns first, the central server's keys as fallback. A value that is not
  // a number where one belongs fails the read with the column named.
  static VendaItemModel fromMap(const QVariantMap& map);
  // `venda_id` only when set; `preco_base_centavos` falls back to the unit price;
  // `etiqueta_preco` only on a price label's line.
  QVariantMap toMap() const;
};
