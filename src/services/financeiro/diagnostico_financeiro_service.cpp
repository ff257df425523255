/*
 * Gauges how far the stored data supports an income statement. executarDiagnostico runs four COUNT
 * queries over products, sold items and payables, then walks the chart of accounts once to learn
 * whether revenue, cost and expense accounts exist. The counts go through dfContar and the account
 * codes through dfNoGrupo. The service keeps no state besides its optional database, so each run
 * reads the data afresh.
 */
#include "services/financeiro/diagnostico_financeiro_service.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "services/financeiro/dre_service.h"

namespace {

// The query must name its count column total; a result without rows reads as 0.
int dfContar(DatabaseExecutor& db, const QString& sql) {
  const DbRows r = db.rawQuery(sql);
  return r.isEmpty() ? 0 : static_cast<int>(DreService::asInt(r.first().value(QStringLiteral("total"))));
}

// The dot after the group keeps sibling codes apart: for group 5.1, both 5.1 and 5.1.02 match
// while 5.10 does not.
bool dfNoGrupo(const QString& codigo, const char* grupo) {
  const QString g = QString::fromLatin1(grupo);
  return codigo == g || codigo.startsWith(g + QLatin1Char('.'));
}

}  // namespace

DiagnosticoFinanceiroService::DiagnosticoFinanceiroService(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

DiagnosticoFinanceiroService& DiagnosticoFinanceiroService::instance() {
  static DiagnosticoFinanceiroService s;
  return s;
}

std::shared_ptr<Database> DiagnosticoFinanceiroService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

DiagnosticoFinanceiroResultado DiagnosticoFinanceiroService::executarDiagnostico() const {
  auto d = db();
  DiagnosticoFinanceiroResultado r;
  r.totalProdutosAtivos = dfContar(
      *d, QStringLiteral("SELECT COUNT(*) AS total FROM produtos WHERE deletado_em IS NULL AND (ativo = 1 OR ativo IS "
                         "NULL)"));
  r.produtosSemCusto = dfContar(
      *d, QStringLiteral("SELECT COUNT(*) AS total FROM produtos WHERE deletado_em IS NULL AND (ativo = 1 OR ativo IS "
                         "NULL) AND (preco_custo_centavos IS NULL OR preco_custo_centavos = 0)"));
  // The LEFT JOIN keeps items whose product row is gone; such an item counts when it stores no
  // cost of its own.
  r.itensVendidosSemCusto = dfContar(
      *d, QStringLiteral("SELECT COUNT(*) AS total FROM venda_itens vi JOIN vendas v ON v.id = vi.venda_id LEFT JOIN "
                         "produtos p ON p.id = vi.produto_id WHERE UPPER(v.status) IN ('FINALIZADA', 'CONCLUIDA') AND "
                         "v.deletado_em IS NULL AND COALESCE(vi.preco_custo_centavos, p.preco_custo_centavos, 0) = 0"));
  r.contasPagarSemCategoria = dfContar(
      *d, QStringLiteral("SELECT COUNT(*) AS total FROM contas_pagar WHERE deletado_em IS NULL AND (plano_conta_id IS "
                         "NULL OR TRIM(plano_conta_id) = '')"));
  // the chart's groups: 4 revenue, 5 expenses with 5.1 the cost of goods; an entry of the
  // built-in chart counts by its group alone (its assets carry the type RECEITA and its
  // liabilities DESPESA), a store's own entry by its group or its type
  for (const DbRow& c : d->rawQuery(
           QStringLiteral("SELECT codigo, tipo, padrao_sistema FROM plano_contas WHERE deletado_em IS NULL"))) {
    const QString tipo = c.value(QStringLiteral("tipo")).toString().toUpper();
    const QString codigo = c.value(QStringLiteral("codigo")).isNull()
                               ? QString()
                               : c.value(QStringLiteral("codigo")).toString().trimmed();
    // Only a store's own entry may be judged by its type; for a built-in one porTipo is false and
    // the code alone decides.
    const bool porTipo = DreService::asInt(c.value(QStringLiteral("padrao_sistema"))) != 1;
    const bool custo = dfNoGrupo(codigo, "5.1") || (porTipo && tipo.contains(QLatin1String("CUSTO")));
    if (dfNoGrupo(codigo, "4") || (porTipo && tipo.contains(QLatin1String("RECEITA")))) r.temContaReceita = true;
    if (custo) r.temContaCusto = true;
    // A store's own account 5.1.9 typed DESPESA is already a cost, and !custo keeps it from
    // counting as an expense as well.
    if ((dfNoGrupo(codigo, "5") && !dfNoGrupo(codigo, "5.1")) ||
        (porTipo && !custo && tipo.contains(QLatin1String("DESPESA"))))
      r.temContaDespesa = true;
  }
  return r;
}
