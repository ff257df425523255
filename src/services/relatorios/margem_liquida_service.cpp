/*
 * Works out the net margin of each product sold in a period, after its cost and its share of card
 * fees and expenses. calcularMargemLiquida checks the user's right, reads fees, expenses, stock
 * losses and net sale lines, and hands them to calcular, which does the arithmetic without the
 * database. Fees and expenses are known only as totals, so they are spread over the products in
 * proportion to revenue. The break-even figures are then replaced by those of the income
 * statement, so the two reports agree.
 */
#include "services/relatorios/margem_liquida_service.h"

#include <exception>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "models/categoria_model.h"
#include "models/dre_model.h"
#include "models/relatorio_model.h"
#include "repositories/despesa_operacional_sql.h"
#include "repositories/venda_liquida_sql.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/financeiro/dre_service.h"
#include "services/relatorios/curva_abc_service.h"

namespace {

// The sums below have no GROUP BY and so return one row; the empty check keeps the index valid in
// any case. The column name must match the alias in the statement.
qint64 mlsSomaUnica(const DbRows& rows, const char* coluna) {
  return rows.isEmpty() ? 0 : CurvaAbcService::lerInteiro(rows[0].value(QLatin1String(coluna)));
}

QString mlsTexto(const QVariantMap& r, const char* nome, const QString& seNulo = {}) {
  return RelatorioLeitura::texto(r.value(QLatin1String(nome)), seNulo);
}

}  // namespace

QString MargemLiquidaItemModel::faturamentoLiquidoFormatado() const {
  return CurrencyFormatter::formatCentavos(faturamentoLiquidoCentavos);
}
QString MargemLiquidaItemModel::lucroLiquidoFormatado() const {
  return CurrencyFormatter::formatCentavos(lucroLiquidoCentavos);
}
// Shown with one decimal and a comma: 12.5 gives "12,5%". A loss keeps its minus sign.
QString MargemLiquidaItemModel::margemLiquidaFormatada() const {
  return QString::number(margemLiquida, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

MargemLiquidaService& MargemLiquidaService::instance() {
  static MargemLiquidaService s;
  return s;
}

MargemLiquidaService::MargemLiquidaService(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// A database given to the constructor wins; otherwise the process-wide one is looked up at each
// call, so a calculation should fetch it once and pass it on.
std::shared_ptr<Database> MargemLiquidaService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Each limit belongs to the better status, and the tests must stay in descending order: 25 is
// alta, 24.9 is media, 10 is media, 0 is baixa, and only a negative margin is prejuizo.
StatusRentabilidade MargemLiquidaService::statusPorMargem(double margem) {
  if (margem >= 25) return StatusRentabilidade::alta;
  if (margem >= 10) return StatusRentabilidade::media;
  if (margem >= 0) return StatusRentabilidade::baixa;
  return StatusRentabilidade::prejuizo;
}

// For example, revenue 10000, cost 6000, fees 200 and expenses 1800 give a gross profit of 4000
// (40 %) and a net profit of 2000 (20 %). A product with revenue 2500 and cost 1500 then bears 50
// of fees and 450 of expenses, keeps 500, and at 20 % is media.
MargemLiquidaResumoModel MargemLiquidaService::calcular(const QList<Linha>& linhas, qint64 taxas, qint64 despesas,
                                                        const QString& filtroStatus) {
  MargemLiquidaResumoModel r;
  qint64 receita = 0, cmv = 0;
  for (const Linha& l : linhas) {
    receita += l.faturamentoCentavos;
    cmv += l.custoCentavos;
  }
  r.faturamentoLiquidoCentavos = receita;
  r.custoTotalCentavos = cmv;
  r.taxasCartaoCentavos = taxas;
  r.despesasCentavos = despesas;
  r.lucroBrutoCentavos = receita - cmv;
  r.lucroLiquidoCentavos = receita - cmv - taxas - despesas;
  double razaoTaxas = 0, razaoDespesas = 0;
  // With less than one cent of revenue the margins and both ratios stay 0, so there is no division
  // by zero and no fee or expense is charged to a product, though the total net profit still
  // deducts them.
  if (receita >= 1) {
    const double R = static_cast<double>(receita);
    r.margemBruta = static_cast<double>(r.lucroBrutoCentavos) / R * 100.0;
    r.margemLiquida = static_cast<double>(r.lucroLiquidoCentavos) / R * 100.0;
    razaoTaxas = static_cast<double>(taxas) / R;
    razaoDespesas = static_cast<double>(despesas) / R;
  }
  // Markup is measured against cost and not revenue: a gross profit of 4000 on a cost of 6000 is
  // about 66.7 %, where the gross margin is 40 %. Without a cost it is 0.
  r.markup = cmv >= 1 ? static_cast<double>(r.lucroBrutoCentavos) / static_cast<double>(cmv) * 100.0 : 0.0;
  // The revenue whose gross margin just covers the expenses: 1800 at 40 % needs 4500. A 0 can also
  // mean that the margin is not positive, which is why equilibrioAtingivel is kept beside it.
  r.pontoEquilibrioCentavos =
      r.margemBruta > 0 ? RelatorioLeitura::arredondar(static_cast<double>(despesas) / (r.margemBruta / 100.0)) : 0;
  r.equilibrioAtingivel = DreDemonstrativoModel::equilibrioAlcancavel(r.lucroBrutoCentavos, despesas);

  // Stays empty for any text other than these four, and then every product is listed.
  std::optional<StatusRentabilidade> filtro;
  if (filtroStatus == QLatin1String("ALTA")) filtro = StatusRentabilidade::alta;
  if (filtroStatus == QLatin1String("MEDIA")) filtro = StatusRentabilidade::media;
  if (filtroStatus == QLatin1String("BAIXA")) filtro = StatusRentabilidade::baixa;
  if (filtroStatus == QLatin1String("PREJUIZO")) filtro = StatusRentabilidade::prejuizo;

  for (const Linha& l : linhas) {
    MargemLiquidaItemModel i;
    i.idProduto = l.idProduto;
    i.codigo = l.codigo;
    i.descricao = l.descricao;
    i.categoria = l.categoria;
    i.precoCustoCentavos = l.precoCustoCentavos;
    i.precoVendaCentavos = l.precoVendaCentavos;
    i.quantidade = l.quantidade;
    i.faturamentoLiquidoCentavos = l.faturamentoCentavos;
    i.custoTotalCentavos = l.custoCentavos;
    const double rr = static_cast<double>(l.faturamentoCentavos);
    // Each share is rounded to whole cents on its own, so the shares of all products may differ
    // from the total by a few cents. The summary takes its totals from the amounts passed in, not
    // from these.
    i.taxasCartaoCentavos = RelatorioLeitura::arredondar(rr * razaoTaxas);
    i.despesasRateadasCentavos = RelatorioLeitura::arredondar(rr * razaoDespesas);
    i.lucroLiquidoCentavos =
        l.faturamentoCentavos - l.custoCentavos - i.taxasCartaoCentavos - i.despesasRateadasCentavos;
    // The guard avoids dividing by zero; a product with no positive revenue gets a margin of 0.
    i.margemLiquida = l.faturamentoCentavos >= 1 ? static_cast<double>(i.lucroLiquidoCentavos) / rr * 100.0 : 0.0;
    i.rentabilidade = statusPorMargem(i.margemLiquida);
    // Counted before the filter, so the number of loss-making products stays the same whichever
    // status is listed. The filter narrows only the list, never the totals.
    if (i.rentabilidade == StatusRentabilidade::prejuizo) ++r.qtdProdutosPrejuizo;
    if (!filtro || *filtro == i.rentabilidade) r.itens << i;
  }
  return r;
}

MargemLiquidaResumoModel MargemLiquidaService::calcularMargemLiquida(const QString& busca,
                                                                     const std::optional<QString>& categoriaId,
                                                                     const QDateTime& inicio, const QDateTime& fim,
                                                                     const QString& filtroStatus) const {
  auto d = db();
  // Comes before any query. The whole report is about profit, so it is refused outright, whereas
  // the ABC curve merely blanks its profit columns.
  GuardaDeAcesso::exigir({GuardaDeAcesso::kVerRelatorioDeLucro, QStringLiteral("ver o relatório de margem líquida")},
                         d);
  // [start, next start), as every report reads a period
  const QString fimIso = DateFormatter::toIsoString(DateFormatter::fimExclusivo(fim));
  // The three sums below each take these same two placeholders, start first and exclusive end
  // second.
  const QVariantList limites{DateFormatter::toIsoString(inicio), fimIso};
  qint64 taxas = 0, despesas = 0;
  // A failed read stops the report with a message naming the step; going on with fees of 0 would
  // overstate the profit.
  try {
    taxas =
        mlsSomaUnica(d->rawQuery(QStringLiteral("SELECT COALESCE(SUM(vp.taxa_operadora_centavos), 0) AS total_taxas "
                                                "FROM venda_pagamentos vp JOIN vendas v ON v.id = vp.venda_id WHERE "
                                                "v.status = 'FINALIZADA' AND v.deletado_em IS NULL AND v.data_hora "
                                                ">= ? AND v.data_hora < ?"),
                                 limites),
                     "total_taxas");
  } catch (const std::exception& e) {
    throw AppException(QStringLiteral("Não foi possível apurar as taxas de cartão do período: ") +
                       QString::fromUtf8(e.what()));
  }
  qint64 perdas = 0;
  // Stock losses are read in the same block, so a failure there is also reported as one of the
  // expenses. Expenses are placed in the period by due date, and cancelled or deleted ones are
  // left out.
  try {
    // goods bought for resale reach the result as their cost when sold, and a refund as the
    // return the revenue deducts: neither is an expense
    despesas = mlsSomaUnica(
        d->rawQuery(QStringLiteral("SELECT COALESCE(SUM(cp.valor_centavos), 0) AS total_despesas FROM contas_pagar cp "
                                   "WHERE cp.deletado_em IS NULL AND COALESCE(cp.status, '') <> 'CANCELADO' AND ") +
                        DespesaOperacional::condicaoSemJuncao() +
                        QStringLiteral(" AND cp.data_vencimento >= ? AND cp.data_vencimento < ?"),
                    limites),
        "total_despesas");
    // Where the table does not exist the losses stay 0. An adjustment counts on its confirmation
    // date, or on its creation date when it has none.
    if (d->hasTable(QStringLiteral("ajustes_estoque")))
      perdas = mlsSomaUnica(
          d->rawQuery(QStringLiteral("SELECT COALESCE(SUM(a.valor_total_custo_centavos), 0) AS total FROM "
                                     "ajustes_estoque a WHERE a.status = 'CONFIRMED' AND a.tipo IN ('PERDA', 'AVARIA', "
                                     "'VENCIMENTO', 'QUEBRA', 'FURTO') AND COALESCE(a.confirmed_at, a.created_at) >= ? "
                                     "AND COALESCE(a.confirmed_at, a.created_at) < ?"),
                      limites),
          "total");
  } catch (const std::exception& e) {
    throw AppException(QStringLiteral("Não foi possível apurar as despesas do período: ") +
                       QString::fromUtf8(e.what()));
  }

  // what the period sold net of its discounts and returns, as the income statement reads it
  const VendaLiquida::Consulta vendido =
      VendaLiquida::linhas(*d, VendaLiquida::condicaoFinalizada(), {}, DateFormatter::toIsoString(inicio), fimIso);
  // The arguments must be appended in the order in which their placeholders appear: those of the
  // subquery, then the category, then the search.
  QVariantList args = vendido.args;
  QStringList condicoes;
  if (categoriaId && !categoriaId->isEmpty() && *categoriaId != QLatin1String("TODAS")) {
    condicoes << QStringLiteral("p.categoria_id = ?");
    args << *categoriaId;
  }
  const QString termo = busca.trimmed();
  if (!termo.isEmpty()) {
    // The parentheses keep the OR from escaping the AND with the category. The description is
    // compared with the folded term and the internal code with the term as typed, hence two
    // arguments: "abc" goes to the code as "%abc%".
    condicoes << QStringLiteral("(%1 OR p.codigo_interno LIKE ?)")
                     .arg(TextoDobradoSql::contem(*d, QStringLiteral("p.descricao")));
    args << TextoDobradoSql::contendo(termo) << QStringLiteral("%") + termo + QStringLiteral("%");
  }
  const QString where =
      condicoes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
  // No row limit, because calcular takes its totals from these rows and a cut list would lower
  // them. The subquery is joined with plus signs, so percent signs inside it are not taken for
  // markers.
  const DbRows rows = d->rawQuery(
      QStringLiteral(
          "SELECT l.produto_id, COALESCE(MAX(p.codigo_interno), MAX(p.codigo_barras), '') AS "
          "codigo_produto, COALESCE(MAX(p.descricao), 'Produto') AS descricao_produto, "
          "COALESCE(MAX(c.nome), 'Sem Categoria') AS categoria_nome, COALESCE(MAX(p.preco_custo_centavos), 0) AS "
          "preco_custo_centavos, COALESCE(MAX(p.preco_venda_centavos), 0) AS preco_venda_centavos, "
          "SUM(l.quantidade) AS quantidade_vendida, SUM(l.receita_centavos) AS "
          "faturamento_liquido_centavos, SUM(l.custo_centavos) AS custo_total_centavos FROM (") +
          vendido.sql +
          QStringLiteral(") l LEFT JOIN produtos p ON p.id = l.produto_id LEFT JOIN categorias c ON c.id = "
                         "p.categoria_id") +
          where + QStringLiteral(" GROUP BY l.produto_id ORDER BY SUM(l.receita_centavos) DESC"),
      args);
  QList<Linha> linhas;
  linhas.reserve(rows.size());
  for (const DbRow& r : rows) {
    Linha l;
    l.idProduto = mlsTexto(r, "produto_id");
    l.codigo = mlsTexto(r, "codigo_produto");
    l.descricao = mlsTexto(r, "descricao_produto");
    l.categoria = mlsTexto(r, "categoria_nome", CategoriaModel::semCategoria());
    // The two prices are the product's current ones and are only displayed. The profit uses the
    // cost carried by the sale lines, so a later price change in the register does not enter
    // through here.
    l.precoCustoCentavos = CurvaAbcService::lerInteiro(r.value(QStringLiteral("preco_custo_centavos")));
    l.precoVendaCentavos = CurvaAbcService::lerInteiro(r.value(QStringLiteral("preco_venda_centavos")));
    l.quantidade = CurvaAbcService::_asDouble(r.value(QStringLiteral("quantidade_vendida")));
    l.faturamentoCentavos = RelatorioLeitura::arredondar(
        CurvaAbcService::_asDouble(r.value(QStringLiteral("faturamento_liquido_centavos"))));
    l.custoCentavos =
        RelatorioLeitura::arredondar(CurvaAbcService::_asDouble(r.value(QStringLiteral("custo_total_centavos"))));
    linhas << l;
  }
  // Losses go in as part of the expenses, so they are spread over the products too.
  // perdasEstoqueCentavos only shows how much of that total they are and must not be subtracted
  // again.
  MargemLiquidaResumoModel r = calcular(linhas, taxas, despesas + perdas, filtroStatus);
  r.perdasEstoqueCentavos = perdas;
  // Replaces both break-even values set by calcular. The income statement receives only the
  // period, so these two do not change with the search, category or status chosen.
  const DreDemonstrativoModel dre = DreService(d).calcularDre(inicio, fim, QStringLiteral("COMPETENCIA"));
  r.pontoEquilibrioCentavos = dre.pontoEquilibrioCentavos;
  r.equilibrioAtingivel = dre.equilibrioAtingivel;
  return r;
}
