/*
 * Turns result rows, held as maps of column name to QVariant, into report records. The
 * RelatorioLeitura readers at the top absorb the differences between column types and nulls; the
 * short rl helpers wrap them and add averages and percentages; the fromMap factories use both to
 * fill one record per row and derive what the row lacks, such as ticket averages, margins and
 * stock status. Money stays in whole centavos and passes through double only where a quantity or a
 * cost is fractional. A share of a grand total needs that total from the caller, so it must be
 * known before the rows are converted.
 */
#include "models/relatorio_model.h"

#include "core/utils/dinheiro_exato.h"

#include <QDate>

#include <cmath>
#include <limits>

#include "core/utils/date_formatter.h"
#include "models/categoria_model.h"

namespace RelatorioLeitura {

// Integer types go straight through, so large ids and amounts never lose digits in a double. Only
// reals and text that is not a plain integer reach the truncating code at the end.
qint64 inteiro(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  const int tipo = v.metaType().id();
  if (tipo == QMetaType::Bool) return v.toBool() ? 1 : 0;
  if (tipo == QMetaType::LongLong || tipo == QMetaType::Int || tipo == QMetaType::UInt || tipo == QMetaType::Short ||
      tipo == QMetaType::Long || tipo == QMetaType::Char || tipo == QMetaType::SChar)
    return v.toLongLong();
  if (tipo == QMetaType::UShort || tipo == QMetaType::UChar) return v.toLongLong();
  if (tipo == QMetaType::ULongLong || tipo == QMetaType::ULong) {
    const qulonglong u = v.toULongLong();
    // An unsigned value above the signed maximum is held at that maximum, since a plain cast would
    // turn it negative.
    return u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : static_cast<qint64>(u);
  }
  double d = 0;
  if (tipo == QMetaType::Double || tipo == QMetaType::Float) {
    d = v.toDouble();
  } else {
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    // The exact parse comes first because a double holds only 53 bits: "9007199254740993" would
    // come back ending in 992. Text such as "12.7" fails here, parses as a double and is then cut
    // to 12; "-3.9" becomes -3.
    const qint64 exato = t.toLongLong(&ok);
    if (ok) return exato;
    d = t.toDouble(&ok);
    if (!ok) return 0;
  }
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  // Casting a double outside the qint64 range is undefined behaviour. The limit 9.2e18 lies just
  // under the real one, about 9.223e18, so whatever reaches the cast fits.
  if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(d);
}

// Types not listed take the text path, where unparsable text gives 0. Infinity and NaN also become
// 0 on both paths, so later sums and comparisons work on finite numbers.
double real(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  const int tipo = v.metaType().id();
  if (tipo == QMetaType::Double || tipo == QMetaType::Float || tipo == QMetaType::LongLong || tipo == QMetaType::Int ||
      tipo == QMetaType::UInt || tipo == QMetaType::ULongLong || tipo == QMetaType::Long || tipo == QMetaType::ULong ||
      tipo == QMetaType::Short) {
    const double d = v.toDouble();
    return std::isfinite(d) ? d : 0;
  }
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0;
}

// The fallback replaces only a null or missing value; an empty string comes back empty. Use
// rlTextoOuPadrao where blank text should take the default too.
QString texto(const QVariant& v, const QString& seNulo) {
  if (!v.isValid() || v.isNull()) return seNulo;
  return v.toString();
}

qint64 arredondar(double v) {
  // llround has no defined result for NaN or infinity, so they are turned into 0 before it.
  if (!std::isfinite(v)) return 0;
  return static_cast<qint64>(std::llround(v));
}

}  // namespace RelatorioLeitura

namespace {

QString rlTexto(const QVariant& v, const QString& seNulo = {}) { return RelatorioLeitura::texto(v, seNulo); }
qint64 rlInt(const QVariant& v) { return RelatorioLeitura::inteiro(v); }
double rlReal(const QVariant& v) { return RelatorioLeitura::real(v); }
qint64 rlArred(double v) { return RelatorioLeitura::arredondar(v); }

// A column absent from the map yields an invalid QVariant, which the readers treat the same as
// null.
QVariant rlCol(const QVariantMap& m, const char* nome) { return m.value(QLatin1String(nome)); }

// A count of zero or less gives an average of 0, so the division never sees a zero divisor.
qint64 rlMedia(qint64 total, qint64 qtd) { return qtd < 1 ? 0 : DinheiroExato::dividirArredondado(total, qtd); }

// The cast to double comes before the division; in integers 250 of 1000 would be 0 instead of
// 25.0. A total below 1 gives 0, while a negative part, such as a loss, gives a negative
// percentage.
double rlParte(qint64 valor, qint64 total) {
  return total < 1 ? 0.0 : static_cast<double>(valor) / static_cast<double>(total) * 100.0;
}

// Trimming serves only the blank test: text with content is returned with its spaces.
QString rlTextoOuPadrao(const QVariant& v, const QString& padrao) {
  const QString t = rlTexto(v);
  return t.trimmed().isEmpty() ? padrao : t;
}

}  // namespace

RelatorioVendaDetalheItem RelatorioVendaDetalheItem::fromMap(const QVariantMap& m) {
  RelatorioVendaDetalheItem r;
  r.id = rlTexto(rlCol(m, "id"));
  r.numeroVenda = rlTexto(rlCol(m, "numero_venda"));
  const QDateTime d = DateFormatter::parseIsoStringOrNull(rlTexto(rlCol(m, "data_hora")));
  // A date that cannot be read becomes the moment of conversion, so the record always carries a
  // valid date and one bad row does not stop the report.
  r.dataHora = d.isValid() ? d : QDateTime::currentDateTime();
  r.clienteNome = rlTextoOuPadrao(rlCol(m, "cliente_nome"), QStringLiteral("Consumidor Final"));
  r.vendedorNome = rlTextoOuPadrao(rlCol(m, "vendedor_nome"), QStringLiteral("Atendente"));
  const QVariant itens = rlCol(m, "itens_count");
  // Only a null or missing count becomes 1; a stored 0 stays 0.
  r.itensCount = itens.isNull() || !itens.isValid() ? 1 : rlInt(itens);
  r.subtotalCentavos = rlInt(rlCol(m, "subtotal_centavos"));
  r.descontoCentavos = rlInt(rlCol(m, "desconto_centavos"));
  r.totalCentavos = rlInt(rlCol(m, "total_centavos"));
  // Unlike the two names above, a blank payment method or status is kept as blank; the default
  // covers null alone.
  r.formaPagamento = rlTexto(rlCol(m, "forma_pagamento"), QStringLiteral("Dinheiro"));
  r.status = rlTexto(rlCol(m, "status"), QStringLiteral("FINALIZADA"));
  return r;
}

RelatorioVendaPeriodoItem RelatorioVendaPeriodoItem::fromMap(const QVariantMap& m, qint64 totalGeral) {
  RelatorioVendaPeriodoItem r;
  // Keeping ten characters drops any time part: "2024-03-15 10:20:00" is read as "2024-03-15". An
  // unreadable day falls back to today.
  QDate dia = QDate::fromString(rlTexto(rlCol(m, "dia")).left(10), QStringLiteral("yyyy-MM-dd"));
  if (!dia.isValid()) dia = QDate::currentDate();
  // Noon keeps the value away from midnight, an hour that may not exist on a day when clocks
  // change.
  r.dataFormatada = DateFormatter::formatDate(QDateTime(dia, QTime(12, 0)));
  r.qtdVendas = rlInt(rlCol(m, "qtd_vendas"));
  r.subtotalCentavos = rlInt(rlCol(m, "subtotal_centavos"));
  r.descontoCentavos = rlInt(rlCol(m, "desconto_centavos"));
  r.totalCentavos = rlInt(rlCol(m, "total_centavos"));
  r.ticketMedioCentavos = rlMedia(r.totalCentavos, r.qtdVendas);
  r.percentualParticipacao = rlParte(r.totalCentavos, totalGeral);
  return r;
}

RelatorioVendaClienteItem RelatorioVendaClienteItem::fromMap(const QVariantMap& m) {
  RelatorioVendaClienteItem r;
  r.clienteNome = rlTexto(rlCol(m, "cliente_nome"));
  r.cpfCnpj = rlTexto(rlCol(m, "cpf_cnpj"));
  r.qtdCompras = rlInt(rlCol(m, "qtd_compras"));
  const QVariant ultima = rlCol(m, "ultima_compra");
  // Without a stored date the field stays empty, which tells no known purchase from a real one. A
  // stored date goes through the strict parser, unlike the sale detail above, which falls back to
  // now.
  if (ultima.isValid() && !ultima.isNull()) r.ultimaCompra = DateFormatter::parseIsoString(ultima.toString());
  r.totalGastoCentavos = rlInt(rlCol(m, "total_gasto_centavos"));
  r.ticketMedioCentavos = rlMedia(r.totalGastoCentavos, r.qtdCompras);
  // The limit is inclusive: 3 purchases are still "Casual", 4 are "Ativo / Frequente". Zero also
  // falls in the first group.
  r.classificacao = r.qtdCompras <= 3 ? QStringLiteral("Casual") : QStringLiteral("Ativo / Frequente");
  return r;
}

RelatorioVendaVendedorItem RelatorioVendaVendedorItem::fromMap(const QVariantMap& m) {
  RelatorioVendaVendedorItem r;
  r.vendedorNome = rlTexto(rlCol(m, "vendedor_nome"));
  r.totalVendas = rlInt(rlCol(m, "total_vendas"));
  // Read as a real because quantities can be fractional, as with goods sold by weight.
  r.itensVendidos = rlReal(rlCol(m, "itens_vendidos"));
  r.totalFaturadoCentavos = rlInt(rlCol(m, "total_faturado_centavos"));
  r.ticketMedioCentavos = rlMedia(r.totalFaturadoCentavos, r.totalVendas);
  return r;
}

RelatorioVendasMeioPagamento RelatorioVendasMeioPagamento::fromMap(const QVariantMap& m, qint64 totalGeral) {
  RelatorioVendasMeioPagamento r;
  r.formaNome = rlTexto(rlCol(m, "forma_nome"));
  r.tipoForma = rlTexto(rlCol(m, "tipo_forma"));
  r.qtdTransacoes = rlInt(rlCol(m, "qtd_transacoes"));
  r.totalCentavos = rlInt(rlCol(m, "total_centavos"));
  r.ticketMedioCentavos = rlMedia(r.totalCentavos, r.qtdTransacoes);
  r.percentualParticipacao = rlParte(r.totalCentavos, totalGeral);
  r.totalAcrescimoCentavos = rlInt(rlCol(m, "total_acrescimo_centavos"));
  r.totalTaxaOperadoraCentavos = rlInt(rlCol(m, "total_taxa_operadora_centavos"));
  // A stored net amount wins even when it is 0. Otherwise it is the total less the operator fee:
  // 10000 with a fee of 350 gives 9650. The surcharge takes no part in this.
  const QVariant liquido = rlCol(m, "total_valor_liquido_centavos");
  r.totalValorLiquidoCentavos =
      liquido.isValid() && !liquido.isNull() ? rlInt(liquido) : r.totalCentavos - r.totalTaxaOperadoraCentavos;
  return r;
}

RelatorioProdutoMaisVendido RelatorioProdutoMaisVendido::fromMap(const QVariantMap& m, qint64 totalFaturamento,
                                                                 int posicao) {
  RelatorioProdutoMaisVendido r;
  r.posicao = posicao;
  r.produtoId = rlTexto(rlCol(m, "produto_id"));
  r.codigoProduto = rlTexto(rlCol(m, "codigo_produto"));
  r.descricaoProduto = rlTexto(rlCol(m, "descricao_produto"));
  r.categoriaNome = rlTexto(rlCol(m, "categoria_nome"), CategoriaModel::semCategoria());
  r.totalQuantidade = rlReal(rlCol(m, "total_quantidade"));
  r.totalFaturamentoCentavos = rlInt(rlCol(m, "total_faturamento_centavos"));
  // what the lines cost when sold, a later purchase changes nothing; a row without it takes the
  // product's cost
  const QVariant custoLinhas = rlCol(m, "custo_total_centavos");
  // The fallback multiplies in double, so a unit cost of 250 and a quantity of 1.5 give 375 with
  // no early rounding.
  const double custo = custoLinhas.isValid() && !custoLinhas.isNull()
                           ? rlReal(custoLinhas)
                           : static_cast<double>(rlInt(rlCol(m, "preco_custo_centavos"))) * r.totalQuantidade;
  // The margin is measured on revenue: 1000 sold at a cost of 600 leaves 400, or 40%. With no
  // revenue it is 0, even when there is a cost.
  r.lucroBrutoCentavos = r.totalFaturamentoCentavos - rlArred(custo);
  r.margemPercentual = rlParte(r.lucroBrutoCentavos, r.totalFaturamentoCentavos);
  r.percentualParticipacao = rlParte(r.totalFaturamentoCentavos, totalFaturamento);
  return r;
}

RelatorioProdutoSemGiro RelatorioProdutoSemGiro::fromMap(const QVariantMap& m, const QDateTime& agora) {
  RelatorioProdutoSemGiro r;
  r.id = rlTexto(rlCol(m, "id"));
  r.codigoInterno = rlTexto(rlCol(m, "codigo_interno"));
  r.descricao = rlTexto(rlCol(m, "descricao"));
  r.categoriaNome = rlTexto(rlCol(m, "categoria_nome"), CategoriaModel::semCategoria());
  r.estoque = rlReal(rlCol(m, "estoque"));
  r.precoCustoCentavos = rlInt(rlCol(m, "preco_custo_centavos"));
  // Rounded after the multiplication, so fractional stock is counted in full. Negative stock gives
  // a negative amount.
  r.capitalParadoCentavos = rlArred(static_cast<double>(r.precoCustoCentavos) * r.estoque);
  r.totalVendidoPeriodo = rlReal(rlCol(m, "total_vendido_periodo"));
  const QVariant ultima = rlCol(m, "ultima_venda_data");
  if (ultima.isValid() && !ultima.isNull()) {
    const QDateTime d = DateFormatter::parseIsoString(ultima.toString());
    // Counts full 24-hour periods, not calendar dates: 47 hours since the last sale give 1. With
    // no recorded sale the field stays empty rather than 0, which would mean sold today.
    r.diasSemVenda = d.secsTo(agora) / 86400;
  }
  return r;
}

RelatorioMargemLucroItem RelatorioMargemLucroItem::fromMap(const QVariantMap& m) {
  RelatorioMargemLucroItem r;
  r.codigoInterno = rlTexto(rlCol(m, "codigo_interno"));
  r.descricao = rlTexto(rlCol(m, "descricao"));
  r.categoriaNome = rlTexto(rlCol(m, "categoria_nome"), CategoriaModel::semCategoria());
  r.precoCustoCentavos = rlInt(rlCol(m, "preco_custo_centavos"));
  r.precoVendaCentavos = rlInt(rlCol(m, "preco_venda_centavos"));
  // Unit profit comes from the two prices in the row, while total profit below comes from recorded
  // revenue, so total need not equal unit profit times quantity.
  r.lucroUnitarioCentavos = r.precoVendaCentavos - r.precoCustoCentavos;
  r.qtdVendida = rlReal(rlCol(m, "qtd_vendida"));
  const qint64 faturamento = rlInt(rlCol(m, "faturamento_total_centavos"));
  const QVariant custoLinhas = rlCol(m, "custo_total_centavos");
  const double custo = custoLinhas.isValid() && !custoLinhas.isNull()
                           ? rlReal(custoLinhas)
                           : static_cast<double>(r.precoCustoCentavos) * r.qtdVendida;
  // The subtraction is done before the single rounding: revenue 1000 and cost 333.5 give 666.5,
  // then 667.
  r.lucroTotalCentavos = rlArred(static_cast<double>(faturamento) - custo);
  r.margemPercentual = rlParte(r.lucroTotalCentavos, faturamento);
  return r;
}

RelatorioProdutoItem RelatorioProdutoItem::fromMap(const QVariantMap& m) {
  RelatorioProdutoItem r;
  r.id = rlTexto(rlCol(m, "id"));
  r.codigoInterno = rlTexto(rlCol(m, "codigo_interno"));
  r.descricao = rlTexto(rlCol(m, "descricao"));
  r.categoriaNome = rlTexto(rlCol(m, "categoria_nome"), QStringLiteral("Sem Categoria"));
  r.unidade = rlTexto(rlCol(m, "unidade"), QStringLiteral("UN"));
  r.estoque = rlReal(rlCol(m, "estoque"));
  r.estoqueMinimo = rlReal(rlCol(m, "estoque_minimo"));
  r.precoCustoCentavos = rlInt(rlCol(m, "preco_custo_centavos"));
  r.precoVendaCentavos = rlInt(rlCol(m, "preco_venda_centavos"));
  // Here the percentage is measured on cost, not on the sale price as in the margin records above:
  // cost 600 and price 1000 give about 66.7, not 40. A cost below 1 gives 0 and avoids dividing by
  // zero.
  r.margemPercentual = r.precoCustoCentavos < 1 ? 0.0
                                                : static_cast<double>(r.precoVendaCentavos - r.precoCustoCentavos) /
                                                      static_cast<double>(r.precoCustoCentavos) * 100.0;
  r.totalCustoCentavos = rlArred(static_cast<double>(r.precoCustoCentavos) * r.estoque);
  r.totalVendaCentavos = rlArred(static_cast<double>(r.precoVendaCentavos) * r.estoque);
  // The order of tests matters: negative and zero stock are settled before the minimum is looked
  // at, so zero stock with a minimum of 0 is "ZERADO". Stock equal to the minimum counts as
  // "BAIXO", since "NORMAL" needs strictly more.
  if (r.estoque < 0)
    r.statusEstoque = QStringLiteral("NEGATIVO");
  else if (r.estoque == 0)
    r.statusEstoque = QStringLiteral("ZERADO");
  else if (r.estoque > r.estoqueMinimo)
    r.statusEstoque = QStringLiteral("NORMAL");
  else
    r.statusEstoque = QStringLiteral("BAIXO");
  return r;
}

RelatorioPromocaoItem RelatorioPromocaoItem::fromMap(const QVariantMap& m) {
  RelatorioPromocaoItem r;
  r.promocaoNome = rlTexto(rlCol(m, "promocao_nome"), QStringLiteral("Promoção"));
  r.totalVendas = rlInt(rlCol(m, "total_vendas"));
  r.quantidadeVendida = rlReal(rlCol(m, "quantidade_vendida"));
  // Gross, discount and net are taken as the row gives them; none is recomputed from the others.
  r.totalBrutoCentavos = rlInt(rlCol(m, "total_bruto_centavos"));
  r.totalDescontoCentavos = rlInt(rlCol(m, "total_desconto_centavos"));
  r.totalLiquidoCentavos = rlInt(rlCol(m, "total_liquido_centavos"));
  return r;
}
