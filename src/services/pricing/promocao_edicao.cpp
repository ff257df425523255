/*
 * Builds and measures promotions as plain values: prefilled items and promotions, discounted and
 * label prices, average savings, counts by state and parsed form input. It keeps no state and does
 * not read the clock, so the current moment arrives as an argument. New items start in
 * itemParaProduto, and the category and single-product variants then replace the price it set
 * where they have their own.
 */
#include "services/pricing/promocao_edicao.h"

#include <cmath>

#include "core/utils/dinheiro_exato.h"

namespace PromocaoEdicao {

// Passes on the share that remains, not the discount: 15 % off 1000 asks for 85 % and gives 850.
qint64 precoComDesconto(qint64 base, double percentual) {
  // the price left in integers, rounded once, halves away from zero
  return DinheiroExato::percentualDe(base, 100.0 - percentual);
}

PromocaoItemModel itemParaProduto(const ProdutoModel& produto, const QString& promocaoId) {
  PromocaoItemModel item;
  item.tipoPromocao = TipoPromocaoItem::precoFixo;
  // A sale price of 1999 gives 1799.1, stored as 1799.
  item.precoPromocionalCentavos = std::llround(static_cast<double>(produto.precoVendaCentavos) * 0.9);
  item.produtoId = produto.id;
  item.produtoCodigo = produto.codigoInterno;
  item.produtoDescricao = produto.descricao;
  item.produtoFotoPath = produto.fotoPath;
  // economiaMedia later uses this copy as the base price; an item without it is measured there
  // from a base of 0.
  item.precoVendaCentavos = produto.precoVendaCentavos;
  item.promocaoId = promocaoId;
  item.quantidadeMinima = 1.0;
  return item;
}

PromocaoItemModel itemDeCategoria(const ProdutoModel& produto, double desconto, const QString& promocaoId) {
  // The default price is overwritten below: for a product at 2000 and a discount of 25, 1800 gives
  // way to 1500.
  PromocaoItemModel item = itemParaProduto(produto, promocaoId);
  item.precoPromocionalCentavos = precoComDesconto(produto.precoVendaCentavos, desconto);
  item.percentualDesconto = desconto;
  return item;
}

PromocaoModel promocaoParaProduto(const ProdutoModel& produto, const QDateTime& agora) {
  // The item gets an empty promotion id because the promotion around it is only being built.
  PromocaoItemModel item = itemParaProduto(produto, {});
  // the product's own promotional price, when it has one, instead of 10 % off
  if (produto.precoPromocionalCentavos && *produto.precoPromocionalCentavos > 0)
    item.precoPromocionalCentavos = *produto.precoPromocionalCentavos;
  PromocaoModel p;
  p.nome = QStringLiteral("Promoção — ") + produto.descricao;
  p.dataInicio = agora;
  // This is 7 x 24 hours of elapsed time, so a clock change within the week shifts the local hour
  // at which it ends.
  p.dataFim = agora.addSecs(604800);
  p.status = StatusPromocao::active;
  p.itens = {item};
  return p;
}

bool contemProduto(const QList<PromocaoItemModel>& itens, const QString& produtoId) {
  // Deleted items are skipped, so a product whose item was removed can be added again.
  for (const PromocaoItemModel& i : itens)
    if (!i.deletado() && i.produtoId == produtoId) return true;
  return false;
}

qint64 economiaMedia(const QList<PromocaoItemModel>& itens) {
  qint64 soma = 0;
  int vivos = 0;
  for (const PromocaoItemModel& i : itens) {
    if (i.deletado()) continue;
    ++vivos;
    const qint64 base = i.precoVendaCentavos.value_or(0);
    const qint64 diferenca = base - i.calcularPrecoFinal(base);
    // An item that saves nothing adds nothing to the sum but still counts in the divisor: savings
    // of 300 and 0 average 150.
    if (diferenca > 0) soma += diferenca;
  }
  if (vivos == 0) return 0;
  return std::llround(static_cast<double>(soma) / vivos);
}

QString rotuloPrioridade(int prioridade) {
  if (prioridade >= 100) return QStringLiteral("Alta");
  if (prioridade >= 50) return QStringLiteral("Normal");
  return QStringLiteral("Baixa");
}

Totais totais(const QList<PromocaoModel>& todas, const QDateTime& agora) {
  Totais t;
  t.total = static_cast<int>(todas.size());
  for (const PromocaoModel& p : todas) {
    switch (p.getSituacaoEm(agora)) {
      case StatusPromocao::active:
        ++t.ativas;
        break;
      case StatusPromocao::scheduled:
        ++t.programadas;
        break;
      case StatusPromocao::finished:
        ++t.finalizadas;
        break;
      case StatusPromocao::canceled:
        ++t.canceladas;
        break;
      // A promotion in any other state still counts in total, so the four counters can add up to
      // less than it.
      default:
        break;
    }
  }
  // Multiplying by 100.0 keeps the division in floating point: 1 active of 3 gives 33 and 2 of 3
  // give 67. An empty list gives 0 instead of dividing by zero.
  t.percentualAtivas = t.total == 0 ? 0 : static_cast<int>(std::llround(t.ativas * 100.0 / t.total));
  return t;
}

QDateTime inicioCompleto(const QDate& dia, const QTime& hora) {
  return QDateTime(dia, QTime(hora.hour(), hora.minute(), 0));
}

// Ending on second 59 keeps the chosen minute inside the period: 18:00 becomes 18:00:59.
QDateTime fimCompleto(const QDate& dia, const QTime& hora) {
  return QDateTime(dia, QTime(hora.hour(), hora.minute(), 59));
}

qint64 precoPromocionalEtiqueta(const PromocaoItemModel& item, qint64 normal) {
  qint64 p = item.precoPromocionalCentavos.value_or(0);
  const double pct = item.percentualDesconto.value_or(0);
  // With normal at 1000, no fixed price and 20 % give 800, while a fixed price of 700 is kept
  // despite the percentage. The check after this also catches a discount that leaves less than 1
  // centavo, such as 100 %.
  if (p < 1 && pct > 0) p = precoComDesconto(normal, pct);
  if (p < 1) p = normal;
  return p;
}

std::optional<double> lerNumero(const QString& texto) {
  QString t = texto.trimmed();
  // "12,5" reads as 12.5, but "1.234,56" becomes "1.234.56" and is rejected, so thousands
  // separators are not accepted.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace PromocaoEdicao
