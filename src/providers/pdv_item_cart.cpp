/*
 * Prices one cart line and works out what it saves, then adds those savings up for the whole cart.
 * PriceResolver supplies the base and final unit prices with the promotion and wholesale flags,
 * and the result kept in resolucaoPreco drives the savings methods. A line marked as a price label
 * drops that result and charges its printed price. Money is held in integer centavos, and products
 * of price and quantity go through DinheiroExato.
 */
#include "providers/pdv_item_cart.h"

#include <algorithm>
#include <cmath>

#include "core/utils/dinheiro_exato.h"

PDVItemCart::PDVItemCart(ProdutoModel p, std::optional<ProdutoEmbalagemModel> e, double q, qint64 desconto,
                         std::optional<qint64> precoUnitario, const std::optional<QList<PromocaoModel>>& promocoes,
                         const QDateTime& momento)
    : produto(std::move(p)),
      embalagem(std::move(e)),
      quantidade(q),
      precoUnitarioCentavos(precoUnitario.value_or(0)),
      descontoCentavos(desconto) {
  // etiquetaDePreco is still false here, so a new line is always resolved first; a label line is
  // marked afterwards. No store is passed at this point, so the resolver gets an empty id.
  recalcularPrecoUnitario(promocoes, std::nullopt, precoUnitario, momento);
}

void PDVItemCart::recalcularPrecoUnitario(const std::optional<QList<PromocaoModel>>& promocoes,
                                          const std::optional<QString>& filialId, std::optional<qint64> precoCustom,
                                          const QDateTime& momento) {
  if (etiquetaDePreco) {
    // the label was priced at its unit price, whatever a promotion says now
    resolucaoPreco.reset();
    return;
  }
  const PriceResolutionResult r = PriceResolver::resolve(produto, promocoes.value_or(QList<PromocaoModel>{}),
                                                         quantidade, momento, filialId.value_or(QString()));
  resolucaoPreco = r;
  // With a sale price of 1000 and a promotion at 800, a custom price of 900 is charged as 900,
  // while 1000 counts as no custom price and the line charges 800.
  if (precoCustom && *precoCustom > 0 && *precoCustom != produto.precoVendaCentavos) {
    precoUnitarioCentavos = *precoCustom;
  } else {
    precoUnitarioCentavos = r.precoFinalCentavos;
  }
}

void PDVItemCart::marcarEtiquetaDePreco(qint64 precoImpresso, qint64 precoUnitario) {
  etiquetaDePreco = true;
  precoEtiquetaCentavos = precoImpresso;
  precoUnitarioCentavos = precoUnitario;
  descontoCentavos = 0;
  // Without a resolution isPromocao() and isAtacadoAplicado() are both false, so the line reports
  // no savings, and later recalculations leave its price alone.
  resolucaoPreco.reset();
}

qint64 PDVItemCart::totalCentavos() const {
  if (etiquetaDePreco) return precoEtiquetaCentavos;
  // A discount larger than the line brings it to 0, never below: 2 units at 500 with a discount of
  // 1200 total 0.
  return std::max<qint64>(0, DinheiroExato::totalLinha(quantidade, precoUnitarioCentavos) - descontoCentavos);
}

qint64 PDVItemCart::precoDaEmbalagemCentavos(const ProdutoModel& produto, const ProdutoEmbalagemModel& embalagem,
                                             const QList<PromocaoModel>& promocoes) {
  // the factor as a line applies it: one that is not above zero counts as one unit
  const double unidades = embalagem.fatorConversao > 0 ? embalagem.fatorConversao : 1.0;
  // The unit price is resolved for the whole packaging quantity, so a packaging of 12 can reach a
  // wholesale price that a single unit would not.
  return DinheiroExato::totalLinha(unidades, PriceResolver::resolve(produto, promocoes, unidades).precoFinalCentavos);
}

qint64 PDVItemCart::economiaPromocaoUnitarioCentavos() const {
  if (!isPromocao()) return 0;
  // isPromocao() being true implies that resolucaoPreco has a value. A final price above the base
  // counts as no saving.
  return std::max<qint64>(0, resolucaoPreco->precoBaseCentavos - resolucaoPreco->precoFinalCentavos);
}

qint64 PDVItemCart::economiaAtacadoUnitarioCentavos() const {
  if (!isAtacadoAplicado()) return 0;
  return std::max<qint64>(0, resolucaoPreco->precoBaseCentavos - resolucaoPreco->precoFinalCentavos);
}

qint64 PDVItemCart::economiaTotalItemCentavos() const {
  return DinheiroExato::multiplicarPorQuantidade(economiaPromocaoUnitarioCentavos(), quantidade) +
         DinheiroExato::multiplicarPorQuantidade(economiaAtacadoUnitarioCentavos(), quantidade) + descontoCentavos;
}

// True only while the line is still short of the wholesale minimum: with a minimum of 10, a
// quantity of 7 qualifies and 10 no longer does. Quantities are compared as integer thousandths,
// which avoids comparing doubles directly.
bool PDVItemCart::isAtacadoElegivel() const {
  const auto preco = produto.precoAtacadoCentavos;
  const auto minimo = produto.quantidadeAtacado;
  return !etiquetaDePreco && preco && *preco > 0 && minimo && *minimo > 0 && !isPromocao() &&
         PriceResolver::milesimos(quantidade) < PriceResolver::milesimos(*minimo) &&
         *preco < produto.precoVendaCentavos;
}

double PDVItemCart::faltamParaAtacado() const {
  const auto preco = produto.precoAtacadoCentavos;
  const auto minimo = produto.quantidadeAtacado;
  if (etiquetaDePreco || !preco || *preco <= 0 || !minimo || *minimo <= 0 || isPromocao()) return 0;
  // With a minimum of 10 and a quantity of 7.5 this is 10000 - 7500 = 2500 thousandths, returned
  // as 2.5.
  const qint64 falta = PriceResolver::milesimos(*minimo) - PriceResolver::milesimos(quantidade);
  return falta > 0 ? static_cast<double>(falta) / 1000.0 : 0;
}

qint64 PDVItemCart::economiaTotalPotencialCentavos() const {
  if (!isAtacadoElegivel()) return 0;
  const double minimo = *produto.quantidadeAtacado;
  // The saving is measured at the minimum quantity, not the current one: a minimum of 10 at 450
  // instead of 500 gives 5000 - 4500 = 500.
  const qint64 diferenca = DinheiroExato::multiplicarPorQuantidade(produto.precoVendaCentavos, minimo) -
                           DinheiroExato::multiplicarPorQuantidade(*produto.precoAtacadoCentavos, minimo);
  return diferenca < 1 ? 0 : diferenca;
}

FigurasEconomiaPdv calcularFigurasEconomia(const QList<PDVItemCart>& linhas, qint64 subtotalCentavos,
                                           qint64 descontoVendaCentavos) {
  FigurasEconomiaPdv f;
  for (const PDVItemCart& l : linhas) {
    // The branches exclude each other, so a line adds at most one to linhasComEconomia even when
    // it has both a resolved saving and a discount.
    if (l.isPromocao()) {
      f.descontosPromocao +=
          DinheiroExato::multiplicarPorQuantidade(l.economiaPromocaoUnitarioCentavos(), l.quantidade) +
          l.descontoCentavos;
      ++f.linhasComEconomia;
    } else if (l.isAtacadoAplicado()) {
      f.economiaAtacado += DinheiroExato::multiplicarPorQuantidade(l.economiaAtacadoUnitarioCentavos(), l.quantidade);
      if (l.descontoCentavos > 0) f.descontosPromocao += l.descontoCentavos;
      ++f.linhasComEconomia;
    } else if (l.descontoCentavos > 0) {
      f.descontosPromocao += l.descontoCentavos;
      ++f.linhasComEconomia;
    }
  }
  f.descontosPromocao += descontoVendaCentavos;
  f.totalEconomizado = f.descontosPromocao + f.economiaAtacado;
  // Takes the sale discount back out, since subtotalCentavos is treated as not yet reduced by it.
  // Two units cut from 1000 to 800 with a sale discount of 100 give 1600 + 500 - 100 + 0 = 2000,
  // the full price.
  f.subtotalItens = subtotalCentavos + f.descontosPromocao - descontoVendaCentavos + f.economiaAtacado;
  return f;
}
