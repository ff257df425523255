/*
 * Derives the key, price and expiry texts of a product chosen for labels from its stored fields.
 * Prices stay in whole centavos until formatted, so comparisons and differences are exact.
 */
#include "models/etiqueta_selecao_produto_item.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"

QString EtiquetaSelecaoProdutoItem::uniqueKey() const {
  // An empty receipt line counts as none, so the key has no trailing "_".
  if (itemEntradaId && !itemEntradaId->isEmpty()) return produtoId + QLatin1Char('_') + *itemEntradaId;
  return produtoId;
}

QString EtiquetaSelecaoProdutoItem::formattedChange() const {
  if (!precoAnteriorCentavos || *precoAnteriorCentavos == precoCentavos) return {};
  const qint64 diferenca = precoCentavos - *precoAnteriorCentavos;
  const QString texto = CurrencyFormatter::formatCentavos(diferenca);
  // From 1000 to 1250 the difference is 250 and gets "+"; a drop is passed on as a negative
  // amount.
  return diferenca >= 1 ? QLatin1Char('+') + texto : texto;
}

QString EtiquetaSelecaoProdutoItem::formattedCurrentPrice() const {
  return CurrencyFormatter::formatCentavos(precoCentavos);
}

bool EtiquetaSelecaoProdutoItem::isPriceIncrease() const {
  return precoAnteriorCentavos && *precoAnteriorCentavos < precoCentavos;
}

QString EtiquetaSelecaoProdutoItem::formattedValidade() const {
  return dataValidade.isValid() ? DateFormatter::formatDate(dataValidade) : QString();
}

EtiquetaSelecaoProdutoItem EtiquetaSelecaoProdutoItem::copyWith(int novaQuantidade) const {
  EtiquetaSelecaoProdutoItem c = *this;
  c.quantidade = novaQuantidade;
  return c;
}
