/*
 * Builds the SQL that nets sales against returns and sums it in centavos. One linhas overload
 * checks whether the return tables exist, then hands over to the other, which writes one SELECT
 * for sold lines and, if wanted, a second for returned ones. totais wraps that text as a subquery
 * and adds up its columns. receitaDasVendas goes around the lines and sums the amounts on the
 * sales and returns themselves. The statements bind by position, so each condition's text and its
 * arguments must be appended in the same order.
 */
#include "repositories/venda_liquida_sql.h"

#include "core/database/interfaces/database_executor.h"
#include "models/relatorio_model.h"

namespace {

// A line's share of an amount spread over its document's lines by their totals: the running
// share rounded less the running share before it, so that the lines' shares add up to the
// amount to the centavo.
QString vlRateio(const QString& valor, const QString& tabela, const QString& chave, const QString& alias) {
  // The running total goes by id and includes the line itself, so the ids must be unique within a
  // document for the shares to add up.
  const QString ate = QStringLiteral("(SELECT SUM(x.total_centavos) FROM %1 x WHERE x.%2 = %3.%2 AND x.id <= %3.id)")
                          .arg(tabela, chave, alias);
  // Lines that all total zero give NULL here instead of a division by zero, and the COALESCE below
  // turns that into a share of 0.
  const QString todos = QStringLiteral("NULLIF((SELECT SUM(x.total_centavos) FROM %1 x WHERE x.%2 = %3.%2), 0)")
                            .arg(tabela, chave, alias);
  // A discount of 100 over three lines of 333 has running shares of 33, 67 and 100 once rounded,
  // so the lines get 33, 34 and 33. Rounding each line alone would give 33 three times and lose a
  // centavo.
  return QStringLiteral(
             "CASE WHEN %1 = 0 THEN 0 ELSE COALESCE(ROUND(%1 * 1.0 * %2 / %3) - ROUND(%1 * 1.0 * (%2 - "
             "%4.total_centavos) / %3), 0) END")
      .arg(valor, ate, todos, alias);
}

// A stored cost of 0 counts as not recorded: the product's present cost stands in, and 0 only when
// that is missing too.
const QString kVlCustoUnitario =
    QStringLiteral("COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0)");

}  // namespace

namespace VendaLiquida {

// Names the sale by the alias `v`, so it fits only statements that call `vendas` that, and it has
// no placeholder to bind.
QString condicaoFinalizada() { return QStringLiteral("v.status = 'FINALIZADA' AND v.deletado_em IS NULL"); }

Consulta linhas(const QString& condicaoVenda, const QVariantList& args, const std::optional<QString>& inicio,
                const std::optional<QString>& fim, bool comDevolucoes) {
  Consulta c;
  // Adds the text and its value together, so an open side leaves neither a placeholder nor an
  // argument behind.
  const auto periodo = [&](const char* coluna, QVariantList& out) {
    QString s;
    if (inicio) {
      s += QStringLiteral(" AND %1 >= ?").arg(QLatin1String(coluna));
      out << *inicio;
    }
    if (fim) {
      s += QStringLiteral(" AND %1 < ?").arg(QLatin1String(coluna));
      out << *fim;
    }
    return s;
  };
  const QString desconto = vlRateio(QStringLiteral("v.desconto_centavos"), QStringLiteral("venda_itens"),
                                    QStringLiteral("venda_id"), QStringLiteral("vi"));
  c.args = args;
  // The three texts go in through one arg call, so a percent sign followed by a digit inside the
  // caller's condition is not taken for a placeholder. The parentheses keep an OR in that
  // condition from escaping the period added after it.
  c.sql = QStringLiteral(
              "SELECT v.id AS venda_id, v.cliente_id AS cliente_id, vi.produto_id AS produto_id, vi.codigo_produto AS "
              "codigo_produto, vi.descricao_produto AS descricao_produto, vi.quantidade AS quantidade, "
              "vi.total_centavos AS bruto_centavos, %1 AS desconto_centavos, 0 AS devolvido_centavos, "
              "vi.total_centavos - %1 AS receita_centavos, vi.quantidade * %2 AS custo_centavos, 0 AS devolucao FROM "
              "venda_itens vi "
              "JOIN vendas v ON v.id = vi.venda_id LEFT JOIN produtos p ON p.id = vi.produto_id WHERE (%3)")
              .arg(desconto, kVlCustoUnitario, condicaoVenda) +
          periodo("v.data_hora", c.args);
  // UNION ALL matches columns by position and keeps equal rows, so both SELECTs must list them in
  // the same order. Two units returned with a refund share of 500 and a unit cost of 150 give
  // quantity -2, revenue -500 and cost -300.
  if (comDevolucoes) {
    const QString devolvido = vlRateio(QStringLiteral("d.valor_total_centavos"), QStringLiteral("devolucao_itens"),
                                       QStringLiteral("devolucao_id"), QStringLiteral("di"));
    // The condition appears again in the second SELECT, so its arguments are bound again, ahead of
    // that SELECT's own period bounds.
    c.args << args;
    c.sql +=
        QStringLiteral(
            " UNION ALL SELECT v.id, v.cliente_id, di.produto_id, COALESCE(vi.codigo_produto, "
            "di.codigo_produto), COALESCE(vi.descricao_produto, di.descricao_produto), -di.quantidade_devolver, "
            "0, 0, %1, -(%1), -(di.quantidade_devolver * %2), 1 FROM devolucao_itens di JOIN devolucoes_venda d ON "
            "d.id = di.devolucao_id JOIN vendas v ON v.id = d.venda_id LEFT JOIN venda_itens vi ON vi.id = "
            "di.venda_item_id LEFT JOIN produtos p ON p.id = di.produto_id WHERE (%3)")
            .arg(devolvido, kVlCustoUnitario, condicaoVenda) +
        periodo("d.data_hora", c.args);
  }
  return c;
}

Consulta linhas(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
                const std::optional<QString>& inicio, const std::optional<QString>& fim) {
  // The returned rows join both tables, so one without the other is not enough.
  const bool devolucoes =
      db.hasTable(QStringLiteral("devolucoes_venda")) && db.hasTable(QStringLiteral("devolucao_itens"));
  return linhas(condicaoVenda, args, inicio, fim, devolucoes);
}

// Cost is summed with its fractions and made whole only at the end: two lines of 0.5 at 333 add
// 166.5 each and come to exactly 333.
Totais totais(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
              const std::optional<QString>& inicio, const std::optional<QString>& fim) {
  const Consulta c = linhas(db, condicaoVenda, args, inicio, fim);
  const DbRows r = db.rawQuery(
      QStringLiteral("SELECT COALESCE(SUM(l.quantidade), 0) AS quantidade, COALESCE(SUM(l.bruto_centavos), 0) AS "
                     "bruto, COALESCE(SUM(l.desconto_centavos), 0) AS desconto, COALESCE(SUM(l.devolvido_centavos), "
                     "0) AS devolvido, COALESCE(SUM(l.receita_centavos), 0) AS receita, COALESCE(SUM("
                     "l.custo_centavos), 0) AS custo FROM (") +
          c.sql + QStringLiteral(") l"),
      c.args);
  Totais t;
  if (r.isEmpty()) return t;
  const DbRow& x = r.first();
  t.quantidade = RelatorioLeitura::real(x.value(QStringLiteral("quantidade")));
  t.brutoCentavos = RelatorioLeitura::arredondar(RelatorioLeitura::real(x.value(QStringLiteral("bruto"))));
  t.descontoCentavos = RelatorioLeitura::arredondar(RelatorioLeitura::real(x.value(QStringLiteral("desconto"))));
  t.devolvidoCentavos = RelatorioLeitura::arredondar(RelatorioLeitura::real(x.value(QStringLiteral("devolvido"))));
  t.receitaCentavos = RelatorioLeitura::arredondar(RelatorioLeitura::real(x.value(QStringLiteral("receita"))));
  t.custoExato = RelatorioLeitura::real(x.value(QStringLiteral("custo")));
  t.custoCentavos = RelatorioLeitura::arredondar(t.custoExato);
  return t;
}

qint64 receitaDasVendas(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
                        const std::optional<QString>& inicio, const std::optional<QString>& fim) {
  // Works on a fresh copy of the arguments at each call, and expects a statement that ends inside
  // its WHERE, since the bounds are appended as further AND terms.
  const auto soma = [&](const QString& sql, const char* coluna) {
    QVariantList a = args;
    QString s = sql;
    if (inicio) {
      s += QStringLiteral(" AND %1 >= ?").arg(QLatin1String(coluna));
      a << *inicio;
    }
    if (fim) {
      s += QStringLiteral(" AND %1 < ?").arg(QLatin1String(coluna));
      a << *fim;
    }
    const DbRows r = db.rawQuery(s, a);
    return r.isEmpty() ? 0
                       : RelatorioLeitura::arredondar(RelatorioLeitura::real(r.first().value(QStringLiteral("total"))));
  };
  qint64 total = soma(
      QStringLiteral("SELECT COALESCE(SUM(v.total_centavos), 0) AS total FROM vendas v WHERE (%1)").arg(condicaoVenda),
      "v.data_hora");
  // Needs only the returns' header table, as no line is read. The result goes below zero when the
  // period gave back more than it sold: 10000 sold and 12000 returned leave -2000.
  if (db.hasTable(QStringLiteral("devolucoes_venda")))
    total -= soma(QStringLiteral("SELECT COALESCE(SUM(d.valor_total_centavos), 0) AS total FROM devolucoes_venda d "
                                 "JOIN vendas v ON v.id = d.venda_id WHERE (%1)")
                      .arg(condicaoVenda),
                  "d.data_hora");
  return total;
}

}  // namespace VendaLiquida
