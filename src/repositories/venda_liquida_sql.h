#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class DatabaseExecutor;

// What a period sold, net: the one reading of sold quantity, revenue and cost that the income
// statement, the dashboard and the sales reports share. A sale line counts in the period of
// its sale with its share of the sale's discount; a returned line counts against the period
// of its return (negative quantity and cost, its share of the refund as returned revenue),
// while its sale still counts. Costs are the ones the sale line stored, else the product's.
namespace VendaLiquida {

struct Consulta {
  QString sql;
  QVariantList args;
};

// A derived table, one row per sale line and per returned line, with the columns
// venda_id, cliente_id, produto_id, codigo_produto, descricao_produto, quantidade,
// bruto_centavos (the line's total), desconto_centavos (its share of the sale's discount),
// devolvido_centavos (its share of a refund), receita_centavos (bruto less both) and
// custo_centavos, and devolucao (1 on a returned row, else 0). `condicaoVenda` is a condition on the sale `v` (no
// period), bound with `args`; the bounds are UTC ISO texts, none for an open side, the period
// half-open: from `inicio` up to, not including, `fim` (the next period's start). Without return tables in the file
// the returned rows are left out.
Consulta linhas(const QString& condicaoVenda, const QVariantList& args, const std::optional<QString>& inicio,
                const std::optional<QString>& fim, bool comDevolucoes = true);

// The derived table for this file: returned rows only where it holds the return tables.
Consulta linhas(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
                const std::optional<QString>& inicio, const std::optional<QString>& fim);

struct Totais {
  double quantidade = 0;
  qint64 brutoCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 devolvidoCentavos = 0;
  qint64 receitaCentavos = 0;
  qint64 custoCentavos = 0;
  double custoExato = 0;  // the sum before it is made whole: the statements truncate it
  qint64 lucroCentavos() const { return receitaCentavos - custoCentavos; }
};

Totais totais(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
              const std::optional<QString>& inicio, const std::optional<QString>& fim);

// The sales' revenue of the period, net: what the sales charged (goods less discounts, plus
// the service and delivery fees they carried), less what the period's returns gave back.
// Sales without lines count too.
qint64 receitaDasVendas(DatabaseExecutor& db, const QString& condicaoVenda, const QVariantList& args,
                        const std::optional<QString>& inicio, const std::optional<QString>& fim);

// A finalised sale that was not discarded.
QString condicaoFinalizada();

}  // namespace VendaLiquida
