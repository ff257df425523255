#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/price_label_status.h"

// The criterion that selects products for labels.
class LabelProductSource {
 public:
  enum Valor : int {
    manual,
    priceChange,
    promotion,
    purchaseEntry,
    category,
    brand,
    supplier,
    stock,
    lotExpiry,
    newProducts,
    withoutLabel
  };
  constexpr LabelProductSource(Valor v = manual) : valor_(v) {}  // NOLINT
  constexpr operator Valor() const { return valor_; }            // NOLINT

 private:
  Valor valor_;
};

// A product chosen for labels, with what a label needs and why it was chosen.
struct EtiquetaSelecaoProdutoItem {
  QString produtoId;
  QString descricao;
  std::optional<QString> codigoBarras;
  QString codigoInterno;
  qint64 precoCentavos = 0;
  std::optional<qint64> precoAnteriorCentavos;
  double estoque = 0.0;
  QString unidade = QStringLiteral("UN");
  std::optional<QString> origemId;
  LabelProductSource source = LabelProductSource::manual;
  std::optional<QString> itemEntradaId;  // goods-receipt line
  std::optional<QString> lote;
  QDateTime dataValidade;  // invalid: none
  std::optional<QString> supplierId;
  std::optional<QString> supplierName;
  std::optional<QString> promocaoId;
  std::optional<QString> promocaoNome;
  std::optional<QString> historyId;
  int quantidade = 1;  // label copies
  std::optional<PriceLabelStatus> labelStatus;
  QDateTime changedAt;  // invalid: none
  std::optional<QString> changedByUserName;
  std::optional<QString> notes;
  QVariantMap extraData;

  // The product id, plus "_" and the receipt line when there is one: two lines of one
  // product are two entries.
  QString uniqueKey() const;
  // Empty without a different previous price; else the difference as money, "+" when up.
  QString formattedChange() const;
  QString formattedCurrentPrice() const;
  bool isPriceIncrease() const;
  // "dd/MM/yyyy", or empty without an expiry date.
  QString formattedValidade() const;
  EtiquetaSelecaoProdutoItem copyWith(int novaQuantidade) const;
};
