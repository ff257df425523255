#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/produto_embalagem_model.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"
#include "services/pricing/price_resolver.h"

// One line of the counter's cart. Replaced, never shared.
struct PDVItemCart {
  ProdutoModel produto;
  std::optional<ProdutoEmbalagemModel> embalagem;  // kept while every entry used it
  double quantidade = 1;                           // in the product's own unit
  qint64 precoUnitarioCentavos = 0;
  qint64 descontoCentavos = 0;
  std::optional<PriceResolutionResult> resolucaoPreco;
  bool etiquetaDePreco = false;      // a price label's own line: it charges the printed price, nothing merges into it
  qint64 precoEtiquetaCentavos = 0;  // that price, the line's total whatever quantity x price rounds to

  PDVItemCart(ProdutoModel produto, std::optional<ProdutoEmbalagemModel> embalagem, double quantidade,
              qint64 descontoCentavos = 0, std::optional<qint64> precoUnitarioCentavos = std::nullopt,
              const std::optional<QList<PromocaoModel>>& promocoesVigentes = std::nullopt,
              const QDateTime& momento = {});

  // A custom price above 0 that differs from the product's stands; the resolution then
  // only supplies flags and savings. The promotions are judged at `momento` (invalid: now).
  void recalcularPrecoUnitario(const std::optional<QList<PromocaoModel>>& promocoesVigentes = std::nullopt,
                               const std::optional<QString>& filialId = std::nullopt,
                               std::optional<qint64> precoCustom = std::nullopt, const QDateTime& momento = {});

  // A price label's line at this unit price, no promotion, no discount.
  void marcarEtiquetaDePreco(qint64 precoImpressoCentavos, qint64 precoUnitario);

  bool isPromocao() const { return resolucaoPreco && resolucaoPreco->isPromocao; }
  bool isAtacadoAplicado() const { return resolucaoPreco && resolucaoPreco->isAtacado; }

  qint64 totalCentavos() const;
  // What one packaging of the product costs at the counter: its units priced as the cart prices
  // that quantity (the packaging's own stored price is not what a line charges), to the centavo.
  static qint64 precoDaEmbalagemCentavos(const ProdutoModel& produto, const ProdutoEmbalagemModel& embalagem,
                                         const QList<PromocaoModel>& promocoes = {});
  qint64 economiaPromocaoUnitarioCentavos() const;
  qint64 economiaAtacadoUnitarioCentavos() const;
  qint64 economiaTotalItemCentavos() const;
  bool isAtacadoElegivel() const;
  double faltamParaAtacado() const;
  qint64 economiaTotalPotencialCentavos() const;
};

// The savings the counter shows, derived from the lines at each drawing.
struct FigurasEconomiaPdv {
  qint64 descontosPromocao = 0;  // promotional savings, line discounts and the sale discount
  qint64 economiaAtacado = 0;
  qint64 totalEconomizado = 0;
  qint64 subtotalItens = 0;  // what the items cost before any saving
  int linhasComEconomia = 0;
};
FigurasEconomiaPdv calcularFigurasEconomia(const QList<PDVItemCart>& linhas, qint64 subtotalCentavos,
                                           qint64 descontoVendaCentavos);
