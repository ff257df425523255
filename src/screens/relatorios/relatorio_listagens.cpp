/*
 * Turns the lists a `RelatorioProvider` has loaded into two outputs for the active report kind: a
 * styled table for the screen and a plain text listing for export. Both builders switch on the
 * same kind, write complete rows in heading order and format values through `RelatorioFormato`; at
 * the end both drop the columns the user's profile may not see, matched by heading. Figures of a
 * row arrive ready from the provider, and the sums made here are the export's totals. A new kind
 * needs a case in each switch, and a renamed heading has to be checked against the hidden set.
 */
#include "screens/relatorios/relatorio_listagens.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "models/tipo_forma_pagamento.h"

#include <QSet>

#include <functional>

namespace {

// Colours by role: green for profit, margin and net amounts, red for deductions and idle capital,
// amber for surcharges, yellow for days without a sale, blue for ranks and shares, greys for
// secondary values and zeros.
const QColor kRlVerde(0x16, 0xA3, 0x4A);
const QColor kRlVermelho(0xDC, 0x26, 0x26);
const QColor kRlAmbar(0xD9, 0x77, 0x06);
const QColor kRlAmarelo(0xEA, 0xB3, 0x08);
const QColor kRlAzul(0x02, 0x84, 0xC7);
const QColor kRlCinzaMudo(0x94, 0xA3, 0xB8);
const QColor kRlCinza(0x64, 0x74, 0x8B);
const QColor kRlTexto(0x33, 0x41, 0x55);
const QColor kRlForte(0x0F, 0x17, 0x2A);

// The base of the cell builders below; they differ in font weight, default colour or badge, so a
// change here reaches them too.
CelulaRelatorio rlCel(const QString& t, QColor cor = kRlTexto, int peso = 400) {
  CelulaRelatorio c;
  c.texto = t;
  c.cor = cor;
  c.peso = peso;
  return c;
}
// Without a colour argument the heavier cells also take the darker `kRlForte`, so emphasis comes
// from weight and tone together.
CelulaRelatorio rlNegrito(const QString& t, QColor cor = kRlForte) { return rlCel(t, cor, 700); }
CelulaRelatorio rlSemi(const QString& t, QColor cor = kRlForte) { return rlCel(t, cor, 600); }
CelulaRelatorio rlBadge(const QString& t, BadgeRelatorio b) {
  CelulaRelatorio c = rlCel(t);
  c.badge = b;
  return c;
}

// `peso` here is a column's share of the width, a small number such as 1 to 4, not the font weight
// that the field of the same name holds in a cell.
ColunaRelatorio rlColuna(const QString& t, int peso, Qt::Alignment a = Qt::AlignLeft) {
  ColunaRelatorio c;
  c.titulo = t;
  c.peso = peso;
  c.alinhamento = a;
  return c;
}
constexpr Qt::Alignment E = Qt::AlignLeft;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment D = Qt::AlignRight;

using namespace RelatorioFormato;

// The columns of the active kind that the profile of the last load does not show.
QSet<QString> rlColunasOcultas(const RelatorioProvider& p) {
  const GuardaDeAcesso::Visao& v = p.visao();
  // One set serves both the screen table and the export, so it may name a heading that just one of
  // them has: LUCRO BRUTO is found in the export alone, and a name without a match is ignored. The
  // titles are in capitals because `rlTirarColunas` compares in capitals. Renaming a heading in a
  // table without renaming it here would bring the hidden column back.
  switch (p.tipoAtivo()) {
    case TipoRelatorio::vendasProduto:
    case TipoRelatorio::maisVendidos:
      if (!v.lucroDaVenda) return {QStringLiteral("MARGEM %"), QStringLiteral("LUCRO BRUTO")};
      break;
    case TipoRelatorio::estoque:
    case TipoRelatorio::menosVendidos:
      // Besides the unit cost, the figures derived from it go too, since next to the stock or the
      // sale price they would let a reader work it out.
      if (!v.custoDoEstoque)
        return {QStringLiteral("PREÇO CUSTO"), QStringLiteral("TOTAL CUSTO"), QStringLiteral("CAPITAL PARADO"),
                QStringLiteral("MARGEM")};
      break;
    default:
      break;
  }
  return {};
}

// Takes the same position out of the headings and of each row, which keeps them aligned. `titulo`
// gets the text from either heading type. Callers name the template arguments because a lambda
// cannot be deduced as a `std::function`.
template <class Coluna, class Linha>
void rlTirarColunas(const QSet<QString>& ocultas, QList<Coluna>& colunas, QList<Linha>& linhas,
                    const std::function<QString(const Coluna&)>& titulo) {
  // Runs from the last column to the first so that a removal does not shift those still to be
  // checked. In the best-seller export, Lucro Bruto is at 6 and Margem % at 7: 7 goes first and 6
  // still points at the profit. Counting up, removing 6 would move the margin to 6 and the loop
  // would step over it. The index is signed so that it can reach -1.
  for (qsizetype i = colunas.size() - 1; i >= 0; --i) {
    // Upper-casing lets "Preço Custo" from the export and "PREÇO CUSTO" from the screen match the
    // same entry.
    if (!ocultas.contains(titulo(colunas.at(i)).toUpper())) continue;
    colunas.removeAt(i);
    // A row shorter than the headings is left as it is instead of being indexed past its end.
    for (Linha& l : linhas)
      if (i < l.size()) l.removeAt(i);
  }
}

// Plain digits without a thousands separator, 1234 as "1234". The 64-bit parameter takes list
// sizes as well as counts.
QString rlContagem(qint64 n) { return QString::number(n); }

}  // namespace

// Gives the heading and the navigation path of a kind; `listagemRelatorio` also takes the title of
// the exported document from here.
TipoRelatorioMeta TipoRelatorioMeta::de(TipoRelatorio tipo) {
  // `curto` is the last step of the path and may differ from the title: `estoque` gives "Relatório
  // de Estoque" and "Relatórios > Estoque". The arguments are plain char pointers with accented
  // text, hence `fromUtf8`.
  auto m = [](const char* titulo, const char* curto) {
    const QString t = QString::fromUtf8(titulo);
    return TipoRelatorioMeta{t, QStringLiteral("Relatórios > ") + QString::fromUtf8(curto)};
  };
  switch (tipo) {
    case TipoRelatorio::vendas:
      return m("Relatório de Vendas", "Relatório de Vendas");
    case TipoRelatorio::vendasPeriodo:
      return m("Vendas por Período", "Vendas por Período");
    case TipoRelatorio::vendasProduto:
      return m("Vendas por Produto", "Vendas por Produto");
    case TipoRelatorio::vendasCliente:
      return m("Vendas por Cliente", "Vendas por Cliente");
    case TipoRelatorio::vendasVendedor:
      return m("Vendas por Vendedor", "Vendas por Vendedor");
    case TipoRelatorio::formasPagamento:
      return m("Formas de Pagamento", "Formas de Pagamento");
    case TipoRelatorio::maisVendidos:
      return m("Produtos Mais Vendidos", "Mais Vendidos");
    case TipoRelatorio::menosVendidos:
      return m("Produtos Menos Vendidos", "Menos Vendidos");
    case TipoRelatorio::margemLucro:
      return m("Margem de Lucro", "Margem de Lucro");
    case TipoRelatorio::estoque:
      return m("Relatório de Estoque", "Estoque");
    case TipoRelatorio::indicadores:
      return m("Análises e Indicadores", "Análises e Indicadores");
    case TipoRelatorio::personalizados:
      return m("Relatórios Personalizados", "Personalizados");
    case TipoRelatorio::promocoes:
      return m("Desempenho de Promoções", "Promoções");
  }
  // Reached by a value that no case names; it is treated as the general sales report.
  return m("Relatório de Vendas", "Relatório de Vendas");
}

namespace RelatorioFormato {

// Appends the sign without scaling, so `v` must already be in percent: 12.5 stands for 12.5%, not
// 0.125.
QString percentual(double v) { return MaskUtils::formatarQuantidade(v, 1) + QLatin1Char('%'); }
QString quantidade(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }
QString quantidadeEnxuta(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }
// Amounts stay whole centavos until this point, so the sums of the export are exact and rounding
// cannot build up.
QString dinheiro(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }
QString dataHora(const QDateTime& d) { return DateFormatter::formatDateTime(d); }
QString data(const QDateTime& d) { return DateFormatter::formatDate(d); }
QString margemKpi(const std::optional<double>& margem) {
  // An absent margin is told apart from a margin of zero, which is printed as a percentage.
  return margem ? percentual(*margem) : QStringLiteral("sem dados");
}

QString capitalizarStatus(const QString& status) {
  // The early return protects `t[0]` below, which must not be used on an empty string.
  if (status.isEmpty()) return status;
  QString t = status.toLower();
  // Only the first letter of the whole text is raised: "FINALIZADA" gives "Finalizada", and a
  // second word would stay in small letters.
  t[0] = t[0].toUpper();
  return t;
}

BadgeRelatorio badgeStatus(const QString& status) {
  // Compares in capitals, so the case of the stored status does not matter. A status outside the
  // lists falls through to the neutral badge, which makes a new one visible without a colour that
  // claims a meaning.
  const QString s = status.toUpper();
  if (s == QLatin1String("FINALIZADA") || s == QLatin1String("CONCLUIDA") || s == QLatin1String("PAGO") ||
      s == QLatin1String("PAGA"))
    return BadgeRelatorio::success;
  if (s == QLatin1String("CANCELADA") || s == QLatin1String("CANCELADO") || s == QLatin1String("REJEITADA"))
    return BadgeRelatorio::danger;
  if (s == QLatin1String("PENDENTE") || s == QLatin1String("AGUARDANDO")) return BadgeRelatorio::warning;
  if (s == QLatin1String("PARCIAL")) return BadgeRelatorio::info;
  return BadgeRelatorio::neutral;
}

QString clienteExibido(const QString& nome) {
  // The trimmed copy serves the test only: blank text or the word "null" in any case becomes the
  // anonymous consumer, while a real name is returned as it came, outer spaces included.
  const QString t = nome.trimmed();
  if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Consumidor Final");
  return nome;
}

}  // namespace RelatorioFormato

bool tipoMostraVendas(TipoRelatorio tipo) {
  // These three kinds share the list of sales. The switches below group them the same way, so
  // moving a kind out of the group means changing all of them.
  return tipo == TipoRelatorio::vendas || tipo == TipoRelatorio::indicadores || tipo == TipoRelatorio::personalizados;
}

int totalItensParaTipo(const RelatorioProvider& p) {
  // Each kind must count the very list that `montarTabelaRelatorio` draws, or the count and the
  // rows would disagree. That is why `vendasProduto` counts `maisVendidos()`: both kinds show that
  // ranking.
  switch (p.tipoAtivo()) {
    case TipoRelatorio::vendas:
    case TipoRelatorio::indicadores:
    case TipoRelatorio::personalizados:
      return static_cast<int>(p.vendas().size());
    case TipoRelatorio::vendasPeriodo:
      return static_cast<int>(p.vendasPorPeriodo().size());
    case TipoRelatorio::vendasProduto:
    case TipoRelatorio::maisVendidos:
      return static_cast<int>(p.maisVendidos().size());
    case TipoRelatorio::vendasCliente:
      return static_cast<int>(p.vendasPorCliente().size());
    case TipoRelatorio::vendasVendedor:
      return static_cast<int>(p.vendasPorVendedor().size());
    case TipoRelatorio::formasPagamento:
      return static_cast<int>(p.meiosPagamento().size());
    case TipoRelatorio::menosVendidos:
      return static_cast<int>(p.menosVendidos().size());
    case TipoRelatorio::margemLucro:
      return static_cast<int>(p.margemLucro().size());
    case TipoRelatorio::estoque:
      return static_cast<int>(p.produtos().size());
    case TipoRelatorio::promocoes:
      return static_cast<int>(p.promocoes().size());
  }
  // A kind that no case names has no rows to count.
  return 0;
}

TabelaRelatorioMontada montarTabelaRelatorio(const RelatorioProvider& p) {
  // Each case sets the empty message whether or not there are rows, then the headings, then the
  // cells. Cells belong to headings purely by position, so a column added to one list needs its
  // cell at the same place in the other.
  TabelaRelatorioMontada t;
  switch (p.tipoAtivo()) {
    case TipoRelatorio::vendas:
    case TipoRelatorio::indicadores:
    case TipoRelatorio::personalizados: {
      t.mensagemVazia = QStringLiteral("Nenhuma venda encontrada no período selecionado.");
      t.colunas = {rlColuna(QStringLiteral("Nº VENDA"), 2),     rlColuna(QStringLiteral("DATA / HORA ↓"), 3),
                   rlColuna(QStringLiteral("CLIENTE"), 4),      rlColuna(QStringLiteral("VENDEDOR"), 3),
                   rlColuna(QStringLiteral("ITENS"), 1, C),     rlColuna(QStringLiteral("SUBTOTAL"), 2, D),
                   rlColuna(QStringLiteral("DESCONTO"), 2, D),  rlColuna(QStringLiteral("TOTAL"), 2, D),
                   rlColuna(QStringLiteral("PAGAMENTO"), 2, C), rlColuna(QStringLiteral("STATUS"), 2, C),
                   rlColuna(QStringLiteral("AÇÕES"), 1, C)};
      // The actions column holds nothing but an icon, so it gets a fixed width instead of its
      // share. `last()` relies on the actions heading closing the list above.
      t.colunas.last().larguraFixa = 48;
      // No sale is skipped and the order is kept, so row `i` of the table is sale `i` of
      // `p.vendas()`.
      for (const auto& v : p.vendas()) {
        // The cell carries an icon and a hint but no text.
        CelulaRelatorio acoes;
        acoes.icone = QStringLiteral("more_horiz");
        acoes.dica = QStringLiteral("Ver detalhes da venda");
        // The badge takes its text and its colour from the status separately: "CANCELADA" reads
        // "Cancelada", while the colour is chosen from the raw value and comes out as danger.
        t.linhas << QList<CelulaRelatorio>{rlNegrito(v.numeroVenda),
                                           rlCel(dataHora(v.dataHora)),
                                           rlCel(clienteExibido(v.clienteNome)),
                                           rlCel(v.vendedorNome),
                                           rlCel(rlContagem(v.itensCount)),
                                           rlCel(dinheiro(v.subtotalCentavos), kRlCinza),
                                           rlCel(dinheiro(v.descontoCentavos), kRlCinza),
                                           rlNegrito(dinheiro(v.totalCentavos)),
                                           rlCel(v.formaPagamento),
                                           rlBadge(capitalizarStatus(v.status), badgeStatus(v.status)),
                                           acoes};
      }
      break;
    }
    case TipoRelatorio::vendasPeriodo:
      t.mensagemVazia = QStringLiteral("Nenhuma movimentação no período.");
      t.colunas = {rlColuna(QStringLiteral("PERÍODO / DATA"), 3),    rlColuna(QStringLiteral("QTD VENDAS"), 2, C),
                   rlColuna(QStringLiteral("SUBTOTAL"), 3, D),       rlColuna(QStringLiteral("DESCONTO"), 2, D),
                   rlColuna(QStringLiteral("TOTAL FATURADO"), 3, D), rlColuna(QStringLiteral("TICKET MÉDIO"), 3, D),
                   rlColuna(QStringLiteral("% PARTICIPAÇÃO"), 2, C)};
      // The rows are already grouped by the provider; the average ticket and the share are printed
      // as they come, not worked out again from the totals beside them.
      for (const auto& v : p.vendasPorPeriodo())
        t.linhas << QList<CelulaRelatorio>{rlNegrito(v.dataFormatada),
                                           rlCel(rlContagem(v.qtdVendas)),
                                           rlCel(dinheiro(v.subtotalCentavos), kRlCinza),
                                           rlCel(dinheiro(v.descontoCentavos), kRlCinza),
                                           rlNegrito(dinheiro(v.totalCentavos)),
                                           rlCel(dinheiro(v.ticketMedioCentavos)),
                                           rlNegrito(percentual(v.percentualParticipacao), kRlAzul)};
      break;
    case TipoRelatorio::vendasProduto:
    case TipoRelatorio::maisVendidos:
      // Both kinds draw the same ranking with the same headings; what tells them apart is the
      // title from `TipoRelatorioMeta::de`.
      t.mensagemVazia = QStringLiteral("Nenhum dado de produto vendido encontrado.");
      t.colunas = {rlColuna(QStringLiteral("RANK"), 1, C),        rlColuna(QStringLiteral("CÓDIGO"), 2),
                   rlColuna(QStringLiteral("PRODUTO"), 4),        rlColuna(QStringLiteral("CATEGORIA"), 2),
                   rlColuna(QStringLiteral("QTD VENDIDA"), 2, D), rlColuna(QStringLiteral("FATURAMENTO"), 3, D),
                   rlColuna(QStringLiteral("MARGEM %"), 2, C),    rlColuna(QStringLiteral("% TOTAL"), 2, C)};
      // The rank is the provider's `posicao`, not a counter of this loop, so it stays right if the
      // list does not start at the first place. Position 1 is shown as "1º".
      for (const auto& v : p.maisVendidos())
        t.linhas << QList<CelulaRelatorio>{rlNegrito(QString::number(v.posicao) + QStringLiteral("º"), kRlAzul),
                                           rlCel(v.codigoProduto, kRlCinza),
                                           rlSemi(v.descricaoProduto),
                                           rlCel(v.categoriaNome),
                                           rlCel(quantidade(v.totalQuantidade)),
                                           rlNegrito(dinheiro(v.totalFaturamentoCentavos)),
                                           rlNegrito(percentual(v.margemPercentual), kRlVerde),
                                           rlCel(percentual(v.percentualParticipacao), kRlAzul)};
      break;
    case TipoRelatorio::vendasCliente:
      t.mensagemVazia = QStringLiteral("Nenhum registro de cliente encontrado.");
      t.colunas = {rlColuna(QStringLiteral("CLIENTE"), 4),         rlColuna(QStringLiteral("CPF / CNPJ"), 3),
                   rlColuna(QStringLiteral("QTD COMPRAS"), 2, C),  rlColuna(QStringLiteral("ÚLTIMA COMPRA"), 3),
                   rlColuna(QStringLiteral("TICKET MÉDIO"), 3, D), rlColuna(QStringLiteral("TOTAL GASTO"), 3, D),
                   rlColuna(QStringLiteral("STATUS"), 2, C)};
      // A client without a last purchase gets a dash; the optional must be tested before it is
      // dereferenced. The badge colour is fixed, and the classification changes just its text.
      for (const auto& v : p.vendasPorCliente())
        t.linhas << QList<CelulaRelatorio>{rlNegrito(v.clienteNome),
                                           rlCel(v.cpfCnpj, kRlCinza),
                                           rlCel(rlContagem(v.qtdCompras)),
                                           rlCel(v.ultimaCompra ? data(*v.ultimaCompra) : QStringLiteral("-")),
                                           rlCel(dinheiro(v.ticketMedioCentavos)),
                                           rlNegrito(dinheiro(v.totalGastoCentavos)),
                                           rlBadge(v.classificacao, BadgeRelatorio::success)};
      break;
    case TipoRelatorio::vendasVendedor:
      t.mensagemVazia = QStringLiteral("Nenhum vendedor com vendas registradas.");
      t.colunas = {
          rlColuna(QStringLiteral("VENDEDOR / ATENDENTE"), 4), rlColuna(QStringLiteral("TOTAL VENDAS"), 2, C),
          rlColuna(QStringLiteral("ITENS VENDIDOS"), 3, D),    rlColuna(QStringLiteral("TICKET MÉDIO"), 3, D),
          rlColuna(QStringLiteral("TOTAL FATURADO"), 4, D),    rlColuna(QStringLiteral("COMISSÃO EST."), 3, D)};
      // Sales are whole counts, while items sold go through `quantidade`, the format used for
      // amounts that may have decimals.
      for (const auto& v : p.vendasPorVendedor())
        t.linhas << QList<CelulaRelatorio>{rlNegrito(v.vendedorNome),
                                           rlCel(rlContagem(v.totalVendas)),
                                           rlCel(quantidade(v.itensVendidos)),
                                           rlCel(dinheiro(v.ticketMedioCentavos)),
                                           rlNegrito(dinheiro(v.totalFaturadoCentavos)),
                                           rlNegrito(dinheiro(0), kRlVerde)};
      break;
    case TipoRelatorio::formasPagamento:
      t.mensagemVazia = QStringLiteral("Nenhuma transação por meio de pagamento.");
      t.colunas = {rlColuna(QStringLiteral("FORMA DE PAGAMENTO"), 3),
                   rlColuna(QStringLiteral("TIPO"), 2),
                   rlColuna(QStringLiteral("QTD"), 1, C),
                   rlColuna(QStringLiteral("BRUTO"), 2, D),
                   rlColuna(QStringLiteral("ACRÉSCIMO (+)"), 2, D),
                   rlColuna(QStringLiteral("TAXA MDR (-)"), 2, D),
                   rlColuna(QStringLiteral("LÍQUIDO"), 2, D),
                   rlColuna(QStringLiteral("%"), 1, C)};
      // The surcharge and the operator's fee arrive as positive amounts, so the sign is added as
      // text. A surcharge of 150 centavos gets a "+" and amber, a fee of 150 a "-" and red. With
      // nothing to show, the cell has no sign and is muted, which lets the lines that do carry a
      // charge stand out.
      for (const auto& v : p.meiosPagamento())
        t.linhas << QList<CelulaRelatorio>{
            rlNegrito(v.formaNome),
            rlCel(TipoFormaPagamento::rotulo(v.tipoForma), kRlCinza),
            rlCel(rlContagem(v.qtdTransacoes)),
            rlNegrito(dinheiro(v.totalCentavos)),
            v.totalAcrescimoCentavos > 0 ? rlCel(QStringLiteral("+") + dinheiro(v.totalAcrescimoCentavos), kRlAmbar)
                                         : rlCel(QStringLiteral("R$ 0,00"), kRlCinzaMudo),
            v.totalTaxaOperadoraCentavos > 0
                ? rlCel(QStringLiteral("-") + dinheiro(v.totalTaxaOperadoraCentavos), kRlVermelho)
                : rlCel(QStringLiteral("R$ 0,00"), kRlCinzaMudo),
            rlNegrito(dinheiro(v.totalValorLiquidoCentavos), kRlVerde),
            rlNegrito(percentual(v.percentualParticipacao), kRlAzul)};
      break;
    case TipoRelatorio::menosVendidos:
      t.mensagemVazia = QStringLiteral("Nenhum produto sem giro identificado.");
      t.colunas = {rlColuna(QStringLiteral("CÓDIGO"), 2),
                   rlColuna(QStringLiteral("PRODUTO"), 4),
                   rlColuna(QStringLiteral("CATEGORIA"), 2),
                   rlColuna(QStringLiteral("ESTOQUE"), 2, D),
                   rlColuna(QStringLiteral("CAPITAL PARADO"), 3, D),
                   rlColuna(QStringLiteral("QTD VENDIDA"), 2, C),
                   rlColuna(QStringLiteral("DIAS SEM VENDA"), 2, C)};
      // `diasSemVenda` is tested for presence, not for value: 12 gives "12 dias", 0 still gives "0
      // dias", and an absent value gives a dash.
      for (const auto& v : p.menosVendidos())
        t.linhas << QList<CelulaRelatorio>{
            rlCel(v.codigoInterno, kRlCinza),
            rlNegrito(v.descricao),
            rlCel(v.categoriaNome),
            rlSemi(quantidade(v.estoque)),
            rlNegrito(dinheiro(v.capitalParadoCentavos), kRlVermelho),
            rlCel(quantidade(v.totalVendidoPeriodo)),
            rlNegrito(v.diasSemVenda ? QString::number(*v.diasSemVenda) + QStringLiteral(" dias") : QStringLiteral("-"),
                      kRlAmarelo)};
      break;
    case TipoRelatorio::margemLucro:
      t.mensagemVazia = QStringLiteral("Nenhum registro de margem de lucro disponível.");
      t.colunas = {rlColuna(QStringLiteral("CÓDIGO"), 2),         rlColuna(QStringLiteral("PRODUTO"), 4),
                   rlColuna(QStringLiteral("PREÇO CUSTO"), 2, D), rlColuna(QStringLiteral("PREÇO VENDA"), 2, D),
                   rlColuna(QStringLiteral("LUCRO UNIT."), 2, D), rlColuna(QStringLiteral("MARGEM %"), 2, C),
                   rlColuna(QStringLiteral("LUCRO TOTAL"), 3, D)};
      // Unit profit and total profit are separate values of the provider; the quantity that links
      // them is not among these columns but is in the export.
      for (const auto& v : p.margemLucro())
        t.linhas << QList<CelulaRelatorio>{rlCel(v.codigoInterno, kRlCinza),
                                           rlNegrito(v.descricao),
                                           rlCel(dinheiro(v.precoCustoCentavos), kRlCinza),
                                           rlCel(dinheiro(v.precoVendaCentavos)),
                                           rlSemi(dinheiro(v.lucroUnitarioCentavos), kRlVerde),
                                           rlNegrito(percentual(v.margemPercentual), kRlVerde),
                                           rlNegrito(dinheiro(v.lucroTotalCentavos))};
      break;
    case TipoRelatorio::estoque:
      t.mensagemVazia = QStringLiteral("Nenhum produto cadastrado no estoque.");
      t.colunas = {rlColuna(QStringLiteral("CÓDIGO"), 2),         rlColuna(QStringLiteral("PRODUTO"), 4),
                   rlColuna(QStringLiteral("CATEGORIA"), 2),      rlColuna(QStringLiteral("UN"), 1, C),
                   rlColuna(QStringLiteral("ESTOQUE"), 2, D),     rlColuna(QStringLiteral("PREÇO CUSTO"), 2, D),
                   rlColuna(QStringLiteral("PREÇO VENDA"), 2, D), rlColuna(QStringLiteral("TOTAL CUSTO"), 3, D),
                   rlColuna(QStringLiteral("STATUS"), 2, C)};
      // Only the exact text "NORMAL" gets the green badge. Any other stock status, one added later
      // included, shows as danger until it is given a case of its own.
      for (const auto& v : p.produtos())
        t.linhas << QList<CelulaRelatorio>{
            rlCel(v.codigoInterno, kRlCinza),
            rlNegrito(v.descricao),
            rlCel(v.categoriaNome),
            rlCel(v.unidade),
            rlSemi(quantidade(v.estoque)),
            rlCel(dinheiro(v.precoCustoCentavos), kRlCinza),
            rlCel(dinheiro(v.precoVendaCentavos)),
            rlNegrito(dinheiro(v.totalCustoCentavos)),
            rlBadge(v.statusEstoque,
                    v.statusEstoque == QLatin1String("NORMAL") ? BadgeRelatorio::success : BadgeRelatorio::danger)};
      break;
    case TipoRelatorio::promocoes:
      t.mensagemVazia = QStringLiteral("Nenhuma venda em promoção registrada no período selecionado.");
      t.colunas = {rlColuna(QStringLiteral("PROMOÇÃO / CAMPANHA"), 4), rlColuna(QStringLiteral("VENDAS"), 2, C),
                   rlColuna(QStringLiteral("QTD VENDIDA"), 2, C),      rlColuna(QStringLiteral("TOTAL BRUTO"), 2, D),
                   rlColuna(QStringLiteral("DESCONTOS DADOS"), 2, D),  rlColuna(QStringLiteral("TOTAL LÍQUIDO"), 2, D)};
      for (const auto& v : p.promocoes()) {
        // The name cell is built first because the `campaign` icon has to be set on it before it
        // goes into the row.
        CelulaRelatorio nome = rlSemi(v.promocaoNome);
        nome.icone = QStringLiteral("campaign");
        // The discount is held as a positive amount; the minus sign is part of the text on the
        // screen, and the export prints the amount without it.
        t.linhas << QList<CelulaRelatorio>{
            nome,
            rlCel(rlContagem(v.totalVendas)),
            rlCel(quantidadeEnxuta(v.quantidadeVendida)),
            rlCel(dinheiro(v.totalBrutoCentavos), kRlCinza),
            rlSemi(QStringLiteral("- ") + dinheiro(v.totalDescontoCentavos), kRlVermelho),
            rlNegrito(dinheiro(v.totalLiquidoCentavos), kRlVerde)};
      }
      break;
  }
  // Runs after the switch, when the rows are complete, so the cases above can write full rows
  // without knowing the profile. Under a profile without sale profit, the eight columns of the
  // ranking become seven.
  rlTirarColunas<ColunaRelatorio, QList<CelulaRelatorio>>(rlColunasOcultas(p), t.colunas, t.linhas,
                                                          [](const ColunaRelatorio& c) { return c.titulo; });
  return t;
}

ExportService::Listagem listagemRelatorio(const RelatorioProvider& p) {
  ExportService::Listagem l;
  // The title follows the kind even where the file name does not: `vendasProduto` and
  // `maisVendidos` share a file name but keep their own titles.
  l.titulo = TipoRelatorioMeta::de(p.tipoAtivo()).titulo;
  // The cases mirror those of the screen table but hold text alone, with some extra columns that
  // the screen has no room for. Totals are set for the sales, period and promotion kinds; in the
  // others `totais` stays empty.
  switch (p.tipoAtivo()) {
    case TipoRelatorio::vendas:
    case TipoRelatorio::indicadores:
    case TipoRelatorio::personalizados: {
      l.nomeArquivo = QStringLiteral("relatorio_vendas");
      // Ten headings against the screen's eleven, since the actions column has no use on paper.
      // The status is written as stored, without the screen's capitalisation.
      l.colunas = {QStringLiteral("Nº Venda"), QStringLiteral("Data / Hora"), QStringLiteral("Cliente"),
                   QStringLiteral("Vendedor"), QStringLiteral("Itens"),       QStringLiteral("Subtotal"),
                   QStringLiteral("Desconto"), QStringLiteral("Total"),       QStringLiteral("Pagamento"),
                   QStringLiteral("Status")};
      // Sums in centavos. A finished sale of 10000 with a discount of 500 and a cancelled one of
      // 3000 give `total` 10000, `desconto` 500 and `fora` 3000; the discount of the cancelled
      // sale is not counted.
      qint64 total = 0, desconto = 0, fora = 0;
      for (const auto& v : p.vendas()) {
        l.linhas << QStringList{v.numeroVenda,
                                dataHora(v.dataHora),
                                v.clienteNome,
                                v.vendedorNome,
                                rlContagem(v.itensCount),
                                dinheiro(v.subtotalCentavos),
                                dinheiro(v.descontoCentavos),
                                dinheiro(v.totalCentavos),
                                v.formaPagamento,
                                v.status};
        // a cancelled sale is listed with its status and summed apart
        if (v.status == QLatin1String("FINALIZADA")) {
          total += v.totalCentavos;
          desconto += v.descontoCentavos;
        } else {
          fora += v.totalCentavos;
        }
      }
      // the revenue is the screen's: the sales net of the period's returns
      l.totais = {{QStringLiteral("Total de Registros"), rlContagem(p.vendas().size())},
                  {QStringLiteral("Faturamento Total"), dinheiro(p.kpis().faturamentoCentavos)},
                  {QStringLiteral("Vendas Finalizadas Listadas"), dinheiro(total)},
                  {QStringLiteral("Total de Descontos"), dinheiro(desconto)}};
      // The line is left out when there is nothing to report. The record count above includes
      // these sales, so it can be higher than the number of sales behind the finished total.
      if (fora != 0) l.totais << qMakePair(QStringLiteral("Canceladas (fora do faturamento)"), dinheiro(fora));
      break;
    }
    case TipoRelatorio::vendasPeriodo: {
      l.nomeArquivo = QStringLiteral("relatorio_vendas_periodo");
      l.colunas = {QStringLiteral("Período / Data"), QStringLiteral("Qtd. Vendas"),    QStringLiteral("Subtotal"),
                   QStringLiteral("Desconto"),       QStringLiteral("Total Faturado"), QStringLiteral("Ticket Médio"),
                   QStringLiteral("% Participação")};
      // Added up from the listed rows, so the total at the foot matches the column above it.
      qint64 total = 0;
      for (const auto& v : p.vendasPorPeriodo()) {
        l.linhas << QStringList{v.dataFormatada,
                                rlContagem(v.qtdVendas),
                                dinheiro(v.subtotalCentavos),
                                dinheiro(v.descontoCentavos),
                                dinheiro(v.totalCentavos),
                                dinheiro(v.ticketMedioCentavos),
                                percentual(v.percentualParticipacao)};
        total += v.totalCentavos;
      }
      l.totais = {{QStringLiteral("Total Geral Faturado"), dinheiro(total)}};
      break;
    }
    case TipoRelatorio::vendasCliente:
      l.nomeArquivo = QStringLiteral("relatorio_vendas_clientes");
      l.colunas = {QStringLiteral("Cliente"),       QStringLiteral("CPF / CNPJ"),   QStringLiteral("Qtd Compras"),
                   QStringLiteral("Última Compra"), QStringLiteral("Ticket Médio"), QStringLiteral("Total Gasto"),
                   QStringLiteral("Status")};
      // The dash for a client without a last purchase is the same as on the screen, so both read
      // alike.
      for (const auto& v : p.vendasPorCliente())
        l.linhas << QStringList{v.clienteNome,
                                v.cpfCnpj,
                                rlContagem(v.qtdCompras),
                                v.ultimaCompra ? data(*v.ultimaCompra) : QStringLiteral("-"),
                                dinheiro(v.ticketMedioCentavos),
                                dinheiro(v.totalGastoCentavos),
                                v.classificacao};
      break;
    case TipoRelatorio::vendasVendedor:
      l.nomeArquivo = QStringLiteral("relatorio_vendas_vendedores");
      l.colunas = {QStringLiteral("Vendedor / Atendente"), QStringLiteral("Total Vendas"),
                   QStringLiteral("Itens Vendidos"),       QStringLiteral("Ticket Médio"),
                   QStringLiteral("Total Faturado"),       QStringLiteral("Comissão Estimada")};
      // The cells follow the order of the six headings above; amounts and counts are formatted
      // just as in the screen table.
      for (const auto& v : p.vendasPorVendedor())
        l.linhas << QStringList{v.vendedorNome,
                                rlContagem(v.totalVendas),
                                quantidade(v.itensVendidos),
                                dinheiro(v.ticketMedioCentavos),
                                dinheiro(v.totalFaturadoCentavos),
                                dinheiro(0)};
      break;
    case TipoRelatorio::formasPagamento:
      l.nomeArquivo = QStringLiteral("relatorio_formas_pagamento");
      // Has the average ticket, which the screen table leaves out.
      l.colunas = {QStringLiteral("Forma de Pagamento"),   QStringLiteral("Tipo"),
                   QStringLiteral("Transações"),           QStringLiteral("Ticket Médio"),
                   QStringLiteral("Faturamento Bruto"),    QStringLiteral("Acréscimo (+)"),
                   QStringLiteral("Taxa Operadora (MDR)"), QStringLiteral("Líquido a Receber"),
                   QStringLiteral("% Participação")};
      // Surcharge and fee go out as plain amounts, zero included: the signs and colours of the
      // screen are not repeated here.
      for (const auto& v : p.meiosPagamento())
        l.linhas << QStringList{v.formaNome,
                                TipoFormaPagamento::rotulo(v.tipoForma),
                                rlContagem(v.qtdTransacoes),
                                dinheiro(v.ticketMedioCentavos),
                                dinheiro(v.totalCentavos),
                                dinheiro(v.totalAcrescimoCentavos),
                                dinheiro(v.totalTaxaOperadoraCentavos),
                                dinheiro(v.totalValorLiquidoCentavos),
                                percentual(v.percentualParticipacao)};
      break;
    case TipoRelatorio::vendasProduto:
    case TipoRelatorio::maisVendidos:
      l.nomeArquivo = QStringLiteral("relatorio_produtos_mais_vendidos");
      // "Lucro Bruto" and "Margem %" must keep this wording: in capitals they are the keys of the
      // hidden set. For a profile without sale profit, the nine columns become seven.
      l.colunas = {QStringLiteral("Posição"),     QStringLiteral("Código"),      QStringLiteral("Descrição do Produto"),
                   QStringLiteral("Categoria"),   QStringLiteral("Qtd Vendida"), QStringLiteral("Total Faturamento"),
                   QStringLiteral("Lucro Bruto"), QStringLiteral("Margem %"),    QStringLiteral("% Participação")};
      for (const auto& v : p.maisVendidos())
        l.linhas << QStringList{QString::number(v.posicao) + QStringLiteral("º"),
                                v.codigoProduto,
                                v.descricaoProduto,
                                v.categoriaNome,
                                quantidade(v.totalQuantidade),
                                dinheiro(v.totalFaturamentoCentavos),
                                dinheiro(v.lucroBrutoCentavos),
                                percentual(v.margemPercentual),
                                percentual(v.percentualParticipacao)};
      break;
    case TipoRelatorio::menosVendidos:
      l.nomeArquivo = QStringLiteral("relatorio_produtos_sem_giro");
      // For a profile without stock cost, "Preço Custo" and "Capital Parado" are dropped at the
      // end and eight columns become six.
      l.colunas = {QStringLiteral("Código"),
                   QStringLiteral("Descrição do Produto"),
                   QStringLiteral("Categoria"),
                   QStringLiteral("Estoque Atual"),
                   QStringLiteral("Preço Custo"),
                   QStringLiteral("Capital Parado"),
                   QStringLiteral("Vendido no Período"),
                   QStringLiteral("Dias sem Venda")};
      // A product with no known last sale is spelled out as "Sem histórico" here, where the screen
      // shows a dash.
      for (const auto& v : p.menosVendidos())
        l.linhas << QStringList{v.codigoInterno,
                                v.descricao,
                                v.categoriaNome,
                                quantidade(v.estoque),
                                dinheiro(v.precoCustoCentavos),
                                dinheiro(v.capitalParadoCentavos),
                                quantidade(v.totalVendidoPeriodo),
                                v.diasSemVenda ? QString::number(*v.diasSemVenda) + QStringLiteral(" dias")
                                               : QStringLiteral("Sem histórico")};
      break;
    case TipoRelatorio::margemLucro:
      l.nomeArquivo = QStringLiteral("relatorio_margem_lucro");
      l.colunas = {
          QStringLiteral("Código"),      QStringLiteral("Descrição do Produto"), QStringLiteral("Categoria"),
          QStringLiteral("Preço Custo"), QStringLiteral("Preço Venda"),          QStringLiteral("Lucro Unitário"),
          QStringLiteral("Margem %"),    QStringLiteral("Qtd Vendida"),          QStringLiteral("Lucro Total")};
      // Carries the category and the quantity sold besides the screen's columns, so the total
      // profit can be read next to the quantity it refers to.
      for (const auto& v : p.margemLucro())
        l.linhas << QStringList{v.codigoInterno,
                                v.descricao,
                                v.categoriaNome,
                                dinheiro(v.precoCustoCentavos),
                                dinheiro(v.precoVendaCentavos),
                                dinheiro(v.lucroUnitarioCentavos),
                                percentual(v.margemPercentual),
                                quantidade(v.qtdVendida),
                                dinheiro(v.lucroTotalCentavos)};
      break;
    case TipoRelatorio::estoque:
      l.nomeArquivo = QStringLiteral("relatorio_estoque_inventario");
      // The fullest of the stock views, with minimum stock, margin and total at sale price added.
      // Without stock cost, "Preço Custo", "Margem" and "Total Custo" go and twelve columns become
      // nine.
      l.colunas = {QStringLiteral("Código"),      QStringLiteral("Descrição do Produto"),
                   QStringLiteral("Categoria"),   QStringLiteral("UN"),
                   QStringLiteral("Estoque"),     QStringLiteral("Est. Mín."),
                   QStringLiteral("Preço Custo"), QStringLiteral("Preço Venda"),
                   QStringLiteral("Margem"),      QStringLiteral("Total Custo"),
                   QStringLiteral("Total Venda"), QStringLiteral("Status")};
      // The row is written in full whatever the profile; the cost cells leave it in the last step,
      // together with their headings.
      for (const auto& v : p.produtos())
        l.linhas << QStringList{v.codigoInterno,
                                v.descricao,
                                v.categoriaNome,
                                v.unidade,
                                quantidade(v.estoque),
                                quantidade(v.estoqueMinimo),
                                dinheiro(v.precoCustoCentavos),
                                dinheiro(v.precoVendaCentavos),
                                percentual(v.margemPercentual),
                                dinheiro(v.totalCustoCentavos),
                                dinheiro(v.totalVendaCentavos),
                                v.statusEstoque};
      break;
    case TipoRelatorio::promocoes: {
      l.nomeArquivo = QStringLiteral("relatorio_desempenho_promocoes");
      l.colunas = {QStringLiteral("Promoção / Campanha"),  QStringLiteral("Qtd Vendas"),
                   QStringLiteral("Qtd Vendida"),          QStringLiteral("Total Bruto"),
                   QStringLiteral("Descontos Concedidos"), QStringLiteral("Total Líquido")};
      // The net total is the sum of the rows' own net values, not `bruto` less `desc`, so it
      // agrees with the net column as listed.
      qint64 bruto = 0, desc = 0, liq = 0;
      for (const auto& v : p.promocoes()) {
        l.linhas << QStringList{v.promocaoNome,
                                rlContagem(v.totalVendas),
                                quantidadeEnxuta(v.quantidadeVendida),
                                dinheiro(v.totalBrutoCentavos),
                                dinheiro(v.totalDescontoCentavos),
                                dinheiro(v.totalLiquidoCentavos)};
        bruto += v.totalBrutoCentavos;
        desc += v.totalDescontoCentavos;
        liq += v.totalLiquidoCentavos;
      }
      // The campaign count is the number of rows, while the sales of each campaign stay in their
      // column and are not added up.
      l.totais = {{QStringLiteral("Total de Campanhas"), rlContagem(p.promocoes().size())},
                  {QStringLiteral("Total Bruto"), dinheiro(bruto)},
                  {QStringLiteral("Total Descontos"), dinheiro(desc)},
                  {QStringLiteral("Total Líquido"), dinheiro(liq)}};
      break;
    }
  }
  // Here the headings are the strings themselves, so the title function returns its argument.
  // Totals are not filtered by this step: the kinds with hidden columns set none, and a total
  // added to one of them would need its own check of the profile.
  rlTirarColunas<QString, QStringList>(rlColunasOcultas(p), l.colunas, l.linhas, [](const QString& c) { return c; });
  return l;
}
