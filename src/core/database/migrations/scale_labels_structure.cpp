/*
 * Prepares the database for reading scale labels: a table holding each store's label settings, and
 * two weighing columns on the product table. The function can run at every start, because each
 * step either tests for what exists or uses IF NOT EXISTS. Settings come first and do not depend
 * on products, so they are made even when produtos is not there yet.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"
#include "core/database/migrations/trava_da_estrutura.h"

namespace DatabaseMigrations {

namespace {

// each store's reading of its scale labels belongs to the company that owns the store
const CompanyTables::Registro kTabelasDaEmpresaEtiquetasBalanca{CompanyTables::Papel::daEmpresa,
                                                                {{"filial_etiqueta_balanca_config", 2}}};

}  // namespace

void garantirEstruturaEtiquetasBalanca(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  // Held in a named variable so that it lives until the function returns, by either exit.
  const TravaDaEstrutura trava(db);
  // The unique pair allows one settings row per store of a company. An existing table is left as
  // it is, so a column added to this text reaches only databases that do not have the table yet.
  db.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS filial_etiqueta_balanca_config ("
                     "id TEXT PRIMARY KEY, "
                     "empresa_id TEXT NOT NULL, "
                     "filial_id TEXT NOT NULL, "
                     "ativo INTEGER NOT NULL DEFAULT 0, "
                     "tamanho_codigo_produto INTEGER NOT NULL DEFAULT 6, "
                     "casas_decimais INTEGER NOT NULL DEFAULT 2, "
                     "tipo_conteudo TEXT NOT NULL DEFAULT 'PRECO', "
                     "tem_digito_verificador INTEGER NOT NULL DEFAULT 1, "
                     "modo_retrocompativel INTEGER NOT NULL DEFAULT 1, "
                     "prefixo TEXT NOT NULL DEFAULT '2', "
                     "criado_em TEXT NOT NULL, "
                     "atualizado_em TEXT NOT NULL, "
                     "atualizado_por TEXT, "
                     "UNIQUE (empresa_id, filial_id))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_etiqueta_balanca_filial ON filial_etiqueta_balanca_config "
                     "(empresa_id, filial_id)"));
  const QSet<QString> produtos = _getTableColumns(db, QStringLiteral("produtos"));
  // An empty column set stands for a table not created yet; altering it would fail, and a later
  // run adds the columns.
  if (produtos.isEmpty()) return;
  addColIfMissing(db, QStringLiteral("produtos"), QStringLiteral("codigo_balanca"), QStringLiteral("TEXT"));
  // NOT NULL needs the default here, since rows already stored take 'NORMAL'. The index below
  // reads this column, so it must come after.
  addColIfMissing(db, QStringLiteral("produtos"), QStringLiteral("tipo_pesagem"),
                  QStringLiteral("TEXT NOT NULL DEFAULT 'NORMAL'"));
  // the scale code's index is the open sequence's idx_produtos_codigo_balanca
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_tipo_pesagem ON produtos (tipo_pesagem)"));
}

}  // namespace DatabaseMigrations
