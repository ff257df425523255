/*
 * Settles one unit price for a product line, with prices in centavos and quantities in integer
 * thousandths. It gathers the promotion items that fit the product and quantity, sorts them and
 * keeps the first, then sets that one against the wholesale price. When neither lowers the price,
 * the result is the plain base price.
 */
#include "services/pricing/price_resolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Points into the caller's promotion list, so a candidate must not outlive the resolve call.
// economia is base minus preco and falls below 1 when the item does not lower the price.
struct CandidatoPreco {
  const PromocaoModel* promocao;
  const PromocaoItemModel* item;
  qint64 preco;
  qint64 economia;
};

double percentualDe(qint64 economia, qint64 base) {
  // Avoids dividing by zero for a product without a price; otherwise 250 saved on 1000 gives 25.0.
  if (base < 1) return 0.0;
  return static_cast<double>(economia) / static_cast<double>(base) * 100.0;
}

}  // namespace

PriceResolutionResult PriceResolutionResult::plain(qint64 base) {
  PriceResolutionResult r;
  r.precoBaseCentavos = base;
  r.precoFinalCentavos = base;
  return r;
}

qint64 PriceResolver::milesimos(double quantidade) {
  if (!std::isfinite(quantidade)) return 0;
  const double m = quantidade * 1000.0;
  // llround has no defined result outside the qint64 range, so huge quantities saturate first;
  // 9.0e18 lies just below the limit of about 9.22e18.
  if (m >= 9.0e18) return std::numeric_limits<qint64>::max();
  if (m <= -9.0e18) return std::numeric_limits<qint64>::min();
  return std::llround(m);
}

double PriceResolver::tresCasas(double quantidade) {
  // a quantity no cart takes stays as it is, for its refusal to show it
  if (!std::isfinite(quantidade) || std::fabs(quantidade) >= 1e12) return quantidade;
  return static_cast<double>(milesimos(quantidade)) / 1000.0;
}

PriceResolutionResult PriceResolver::resolve(const ProdutoModel& produto, const QList<PromocaoModel>& promocoes,
                                             double quantidade, const QDateTime& dataHora, const QString& filialId) {
  const qint64 base = produto.precoVendaCentavos;
  // the clock is read only when a promotion's item fits the line: most scans meet none
  std::optional<QDateTime> momento;
  if (dataHora.isValid()) momento = dataHora;
  const bool comLoja = !filialId.isEmpty();
  // a summed weight is not exact in binary: judged in the thousandths it is shown in
  const qint64 qtd = milesimos(quantidade);

  std::vector<CandidatoPreco> candidatos;
  for (const PromocaoModel& p : promocoes) {
    // the promotion itself is judged only once one of its items fits: most hold other products
    std::optional<bool> elegivel;
    for (const PromocaoItemModel& item : p.itens) {
      if (item.deletado() || item.produtoId != produto.id) continue;
      if (qtd < milesimos(item.quantidadeMinima)) continue;
      // Both bounds are inclusive: with a minimum of 3 and a maximum of 5, 3000 and 5000
      // thousandths fit and 5001 does not.
      if (item.quantidadeMaxima && qtd > milesimos(*item.quantidadeMaxima)) continue;
      if (!elegivel) {
        // Once read, the moment is kept for the remaining promotions, so all are judged at the
        // same instant.
        if (!momento) momento = QDateTime::currentDateTime();
        elegivel = p.getSituacaoEm(*momento) == StatusPromocao::active &&
                   (p.aplicaTodasFiliais || !comLoja || p.filialIds.contains(filialId));
      }
      if (!*elegivel) break;
      const qint64 preco = item.calcularPrecoFinal(base);
      candidatos.push_back({&p, &item, preco, base - preco});
    }
  }

  std::optional<CandidatoPreco> escolhido;
  if (!candidatos.empty()) {
    // Priority outranks saving: priority 100 saving 50 comes before priority 50 saving 300. The
    // stable sort leaves complete ties in the order of the caller's lists.
    std::stable_sort(candidatos.begin(), candidatos.end(), [](const CandidatoPreco& a, const CandidatoPreco& b) {
      if (a.promocao->prioridade != b.promocao->prioridade) return a.promocao->prioridade > b.promocao->prioridade;
      if (a.economia != b.economia) return a.economia > b.economia;
      return a.promocao->criadoEm < b.promocao->criadoEm;
    });
    escolhido = candidatos.front();
  }
  const qint64 precoPromo = escolhido ? escolhido->preco : base;

  // hasAtacado() has to stay ahead of the dereferences of precoAtacadoCentavos, since nothing else
  // here checks that it holds a value.
  const bool atacado = produto.hasAtacado() && produto.quantidadeAtacado &&
                       qtd >= milesimos(*produto.quantidadeAtacado) && *produto.precoAtacadoCentavos > 0 &&
                       *produto.precoAtacadoCentavos < base;
  if (atacado) {
    const qint64 w = *produto.precoAtacadoCentavos;
    // With base 1000 and a promotion at 800, wholesale at 750 wins, while wholesale at 800 leaves
    // the promotion in place.
    if (!escolhido || w < precoPromo) {
      PriceResolutionResult r = PriceResolutionResult::plain(base);
      r.precoFinalCentavos = w;
      r.isAtacado = true;
      r.economiaCentavos = base - w;
      r.percentualEconomia = percentualDe(base - w, base);
      return r;
    }
  }
  // Only the first candidate is considered; if it saves nothing, the line gets the plain price.
  if (escolhido && escolhido->economia >= 1) {
    PriceResolutionResult r = PriceResolutionResult::plain(base);
    r.precoFinalCentavos = escolhido->preco;
    r.isPromocao = true;
    r.promocaoId = escolhido->promocao->id;
    r.promocaoItemId = escolhido->item->id;
    r.tipoPromocao = escolhido->item->tipoPromocao;
    r.promocaoNome = escolhido->promocao->nome;
    r.economiaCentavos = escolhido->economia;
    r.percentualEconomia = percentualDe(escolhido->economia, base);
    r.promocaoFim = escolhido->promocao->dataFim;
    return r;
  }
  return PriceResolutionResult::plain(base);
}
