/*
 * Builds and seeds the tables for stores, their computers, warehouses, balances, transfers and
 * stock adjustments. The entry that takes a shared database pointer runs the full chain once per
 * database object, then on later calls just asks whether a seed row is lacking. The chain goes
 * from stores to warehouses to adjustments, because each stage has foreign keys into the one
 * before and seeds rows that the next one reads. Table statements use IF NOT EXISTS and seed
 * inserts ignore conflicts, so a repeated run keeps what is there. The memory of finished
 * databases is shared by the whole process and guarded by a mutex.
 */
#include "core/database/migrations/database_migrations.h"

#include <QDateTime>
#include <QMutex>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/database/company_tables.h"
#include "core/database/migrations/filiais_do_banco.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/database/sqlite/sqlite_database.h"

namespace DatabaseMigrations {

namespace {

const CompanyTables::Registro kTabelasDaEmpresaFiliais{CompanyTables::Papel::daEmpresa, {{"loja_computadores", 2}}};

// Branches, warehouses and adjustments stamp their rows with the local time, no zone.
QString agoraLocal() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Used here for indexes alone: a failed one costs speed, not data, so the structure goes on
// without it. Tables are created with db.execute instead, so that their failure reaches the caller
// and stops the stage.
void tryExecute(DatabaseExecutor& db, const QString& sql) {
  try {
    db.execute(sql);
  } catch (const std::exception&) {
  }
}

// Keeps null apart from empty text: null stays a null QVariant, while '' comes back as an empty
// string. seedHeadOffice depends on this to decide when its default city and state apply.
QVariant textOrNull(const DbRow& row, const char* column) {
  const QVariant v = row.value(QLatin1String(column));
  return v.isNull() ? QVariant() : QVariant(v.toString());
}

// Only null leads to the fallback id; an empty text is returned as it stands. The fallback must
// stay equal to the one in seedHeadOffice, or the computers and warehouses of a store would be
// filed under another company than the store itself.
QString companyOf(const DbRow& row) {
  const QVariant v = row.value(QStringLiteral("empresa_id"));
  return v.isNull() ? QStringLiteral("empresa-principal") : v.toString();
}

// Writes the first store under the fixed id 'filial-matriz', with whatever the company row offers.
// Its caller runs it only when filiais has no rows, so the user scopes below are also given out
// just that once.
void seedHeadOffice(DatabaseExecutor& db, const QString& agora) {
  DbRow company;
  try {
    // Selecting * names no column, so a company table without one of the fields read below does
    // not make the query fail. If the table is missing or empty, company stays empty and the
    // defaults take over.
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT * FROM empresa LIMIT 1"));
    if (!rows.isEmpty()) company = rows.first();
  } catch (const std::exception&) {
  }
  const bool hasCompany = !company.isEmpty();
  const QString empresaId = hasCompany && !company.value(QStringLiteral("id")).isNull()
                                ? company.value(QStringLiteral("id")).toString()
                                : QStringLiteral("empresa-principal");
  const QVariant ie = textOrNull(company, "inscricao_estadual");
  // The store starts with fiscal_ativo true only when the company has a non-empty state
  // registration: '123' gives true, null and '' give false. The result goes into the JSON as a
  // bare true or false, without quotes, so it reads as a boolean.
  const bool fiscalAtivo = !ie.isNull() && !ie.toString().isEmpty();
  const QVariant cidade = textOrNull(company, "cidade");
  const QVariant uf = textOrNull(company, "uf");
  // The city and state defaults replace null only. A company with cidade '' keeps the empty text,
  // while one with no cidade gets 'Belém'.
  QVariantMap row{{QStringLiteral("id"), QStringLiteral("filial-matriz")},
                  {QStringLiteral("empresa_id"), empresaId},
                  {QStringLiteral("nome"), QStringLiteral("Loja Principal")},
                  {QStringLiteral("codigo"), QStringLiteral("01")},
                  {QStringLiteral("is_matriz"), 1},
                  {QStringLiteral("complemento"), QVariant()},
                  {QStringLiteral("cidade"), cidade.isNull() ? QVariant(QStringLiteral("Belém")) : cidade},
                  {QStringLiteral("uf"), uf.isNull() ? QVariant(QStringLiteral("PA")) : uf},
                  {QStringLiteral("codigo_municipio_ibge"), QVariant()},
                  {QStringLiteral("telefone"), QVariant()},
                  {QStringLiteral("email"), QVariant()},
                  {QStringLiteral("ativo"), 1},
                  {QStringLiteral("configuracoes_json"),
                   QStringLiteral(R"({"fiscal_ativo":%1,"terminal_configurado":true,"usuarios_vinculados":1})")
                       .arg(fiscalAtivo ? QStringLiteral("true") : QStringLiteral("false"))},
                  {QStringLiteral("criado_em"), agora},
                  {QStringLiteral("atualizado_em"), agora}};
  // These columns have the same name in both tables, so one loop copies them, null included. They
  // are all nullable in filiais, which is why no default is needed.
  for (const char* col :
       {"cnpj", "inscricao_estadual", "inscricao_municipal", "cep", "logradouro", "numero", "bairro"}) {
    row.insert(QString::fromLatin1(col), textOrNull(company, col));
  }
  db.insert(QStringLiteral("filiais"), row, ConflictAlgorithm::Ignore);

  // Gives each existing user access to the new store. It has its own try because the store row is
  // already written: a failure here, such as a missing usuarios table, ends the loop and leaves
  // the store in place.
  try {
    for (const DbRow& user : db.rawQuery(QStringLiteral("SELECT id FROM usuarios"))) {
      db.insert(QStringLiteral("user_scopes"),
                {{QStringLiteral("id"), SchemaSupport::novoUuidV7()},
                 {QStringLiteral("user_id"), user.value(QStringLiteral("id")).toString()},
                 {QStringLiteral("scope_type"), QStringLiteral("FILIAL")},
                 {QStringLiteral("scope_value"), QStringLiteral("filial-matriz")},
                 {QStringLiteral("permitido"), 1},
                 {QStringLiteral("criado_em"), agora}},
                ConflictAlgorithm::Ignore);
    }
  } catch (const std::exception&) {
  }
}

// The rows every store needs: the head office when there is no store, and a first computer for
// each store without one.
void semearFiliais(DatabaseExecutor& db) {
  // The query does not filter on deletado_em, so a store that was soft-deleted still counts and
  // the head office is not created again in its place.
  if (db.rawQuery(QStringLiteral("SELECT id FROM filiais LIMIT 1")).isEmpty()) seedHeadOffice(db, agoraLocal());

  // A computer counts whatever its ativo or deletado_em says, so one that was soft-deleted is not
  // replaced. faltaSemente makes the same test; if the two differed, it would either miss a need
  // or report one that this loop never meets.
  try {
    const DbRows semTerminal =
        db.rawQuery(QStringLiteral("SELECT f.id, f.empresa_id, f.nome FROM filiais f WHERE NOT EXISTS (SELECT 1 FROM "
                                   "loja_computadores c WHERE c.filial_id = f.id)"));
    for (const DbRow& filial : semTerminal) {
      const QString agora = agoraLocal();
      // The id is a new UUID on each run, so the ignored conflict cannot recognise a computer
      // seeded earlier. The NOT EXISTS in the query above is what prevents a second one.
      db.insert(QStringLiteral("loja_computadores"),
                DatabaseMigrations::computadorPrincipal(SchemaSupport::novoUuidV7(), companyOf(filial),
                                                        filial.value(QStringLiteral("id")).toString(), agora),
                ConflictAlgorithm::Ignore);
    }
  } catch (const std::exception&) {
  }
}

// Each store's default warehouse: the first of its own marked default when none is, a new one
// holding the products' stock when it has none.
void semearArmazensDasFiliais(DatabaseExecutor& db) {
  const QString agora = agoraLocal();
  // Soft-deleted stores are left out here, unlike in the computer seed, and faltaSemente follows
  // the same split.
  const DbRows filiais = db.rawQuery(QStringLiteral("SELECT * FROM filiais WHERE deletado_em IS NULL"));
  for (const DbRow& filial : filiais) {
    const QString filialId = filial.value(QStringLiteral("id")).toString();
    const QString empresaId = companyOf(filial);
    const DbRows armazens = db.rawQuery(
        QStringLiteral("SELECT id, is_padrao FROM armazens WHERE filial_id = ? AND deletado_em IS NULL"), {filialId});
    if (!armazens.isEmpty()) {
      QString padrao;
      // The first live warehouse marked as default wins. If none is marked, padrao stays empty and
      // the first row returned is marked below, so the store leaves this branch with a marked
      // default in either case.
      for (const DbRow& a : armazens) {
        if (a.value(QStringLiteral("is_padrao")).toLongLong() == 1) {
          padrao = a.value(QStringLiteral("id")).toString();
          break;
        }
      }
      if (padrao.isEmpty()) {
        padrao = armazens.first().value(QStringLiteral("id")).toString();
        db.rawUpdate(QStringLiteral("UPDATE armazens SET is_padrao = 1 WHERE id = ?"), {padrao});
      }
      // Fills in the store's default only where it is null or empty. A store that already names
      // warehouse B keeps B, even when the loop above settled on warehouse A.
      db.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ? AND "
                                  "(default_warehouse_id IS NULL OR default_warehouse_id = '')"),
                   {padrao, filialId});
      continue;
    }
    // This must be built exactly as armazemPrincipal builds its id, since the insert uses that one
    // while the store and the balances use this one. For 'filial-matriz' both give
    // 'armazem-principal-filial-matriz'. A change to just one side would leave them pointing at a
    // warehouse that does not exist.
    const QString armazemId = QStringLiteral("armazem-principal-") + filialId;
    db.insert(QStringLiteral("armazens"),
              DatabaseMigrations::armazemPrincipal(
                  empresaId, filialId, QStringLiteral("Armazém padrão criado automaticamente pelo sistema"), agora),
              ConflictAlgorithm::Ignore);
    // Has no condition on the old value, unlike the update above: the store had no live warehouse,
    // so any default it still names is out of date.
    db.rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = ?"), {armazemId, filialId});
    try {
      const DbRows produtos = db.rawQuery(QStringLiteral("SELECT id, estoque FROM produtos WHERE deletado_em IS NULL"));
      for (const DbRow& p : produtos) {
        const QString produtoId = p.value(QStringLiteral("id")).toString();
        // A balance already recorded for this warehouse and product is left alone, so running the
        // seed again cannot put the product's stock figure over a quantity that has changed since.
        if (!db.rawQuery(QStringLiteral("SELECT id FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ? "
                                        "LIMIT 1"),
                         {armazemId, produtoId})
                 .isEmpty()) {
          continue;
        }
        // quantidade is NOT NULL, so a product without a stock figure enters with 0.0 instead of
        // having its row refused.
        const QVariant estoque = p.value(QStringLiteral("estoque"));
        db.insert(QStringLiteral("armazem_estoque_saldos"),
                  {{QStringLiteral("id"), SchemaSupport::novoUuidV7()},
                   {QStringLiteral("empresa_id"), empresaId},
                   {QStringLiteral("filial_id"), filialId},
                   {QStringLiteral("armazem_id"), armazemId},
                   {QStringLiteral("produto_id"), produtoId},
                   {QStringLiteral("quantidade"), estoque.isNull() ? 0.0 : estoque.toDouble()},
                   {QStringLiteral("atualizado_em"), agora}},
                  ConflictAlgorithm::Ignore);
      }
    } catch (const std::exception&) {
    }
  }
}

// Whether semearFiliais or semearArmazensDasFiliais would write: no store at all, a store
// without a computer, or a store in use without a default warehouse of its own or without its
// default named. A read that fails is taken as a need, as the seeds were run on every call.
bool faltaSemente(DatabaseExecutor& db) {
  // Answers in a single round trip: CASE stops at the first condition that holds. A store in use
  // with a default named but no live warehouse with is_padrao = 1 gives 1, and so does one with
  // the warehouse but default_warehouse_id ''. A missing result counts as 1. Any change to what
  // the two seed functions fill in has to be matched here, or they will not be called for it.
  try {
    return db
               .firstIntValue(QStringLiteral(
                   "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM filiais) THEN 1 "
                   "WHEN EXISTS (SELECT 1 FROM filiais f WHERE NOT EXISTS (SELECT 1 FROM loja_computadores c "
                   "WHERE c.filial_id = f.id)) THEN 1 "
                   "WHEN EXISTS (SELECT 1 FROM filiais f WHERE f.deletado_em IS NULL AND (f.default_warehouse_id IS "
                   "NULL OR f.default_warehouse_id = '' OR NOT EXISTS (SELECT 1 FROM armazens a WHERE a.filial_id = "
                   "f.id AND a.deletado_em IS NULL AND a.is_padrao = 1))) THEN 1 ELSE 0 END AS falta"))
               .value_or(1) != 0;
  } catch (const std::exception&) {
    return true;
  }
}

// The database objects whose branch and terminal tables and columns are made. Held weakly: an
// object that took the place of a closed one, even at its address, is not taken for it.
struct EstruturaFeita {
  // Must be held for every read or change of objetos, as the three functions that use the list do.
  QMutex mutex;
  std::vector<std::weak_ptr<Database>> objetos;
};

// Being a local static, the state is built on first use, with initialisation that the language
// makes thread-safe, so it does not depend on the order in which globals are constructed.
EstruturaFeita& estruturaFeita() {
  static EstruturaFeita e;
  return e;
}

// Drops the entries of closed databases first, so the list does not grow with each reopening. Two
// pointers match when neither is ordered before the other by owner, which compares control blocks
// and not addresses. A held weak_ptr keeps its control block allocated, so a new database cannot
// share it.
bool estruturaJaFeita(const std::shared_ptr<Database>& db) {
  QMutexLocker lock(&estruturaFeita().mutex);
  auto& objetos = estruturaFeita().objetos;
  std::erase_if(objetos, [](const std::weak_ptr<Database>& w) { return w.expired(); });
  return std::any_of(objetos.begin(), objetos.end(),
                     [&db](const std::weak_ptr<Database>& w) { return !w.owner_before(db) && !db.owner_before(w); });
}

// To be called only once the structure is complete, because from then on garantirFiliaisDoBanco
// skips the creation for this object. Two threads may both add the same object; the search needs
// just one match, so the second entry changes no answer.
void marcarEstruturaFeita(const std::shared_ptr<Database>& db) {
  QMutexLocker lock(&estruturaFeita().mutex);
  estruturaFeita().objetos.push_back(db);
}

}  // namespace

// The lock lasts until the end of the function and so covers the warehouse and adjustment stages
// called from here. Each of them takes it again on the same executor, so TravaDaEstrutura has to
// allow nesting.
void garantirEstruturaFiliais(DatabaseExecutor& db) {
  const TravaDaEstrutura trava(db);
  // Comes first because loja_computadores, armazens and ajustes_estoque refer to it. IF NOT EXISTS
  // leaves an existing table untouched, so a column added to this text would not reach older
  // databases; it needs addColumnIfNotExists, as default_warehouse_id has in the warehouse stage.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS filiais (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  nome TEXT NOT NULL,
  codigo TEXT NOT NULL DEFAULT '01',
  is_matriz INTEGER NOT NULL DEFAULT 0,
  cnpj TEXT,
  inscricao_estadual TEXT,
  inscricao_municipal TEXT,
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  cidade TEXT,
  uf TEXT,
  codigo_municipio_ibge TEXT,
  telefone TEXT,
  email TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  configuracoes_json TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_filiais_empresa ON filiais(empresa_id)"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_filiais_ativo ON filiais(ativo)"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_filiais_matriz ON filiais(is_matriz)"));

  // asked first: a refused ALTER is an exception, and this runs at every start
  addColumnIfNotExists(db, QStringLiteral("caixas"), QStringLiteral("filial_id"), QStringLiteral("TEXT"));
  // The column has neither NOT NULL nor a default, so sales recorded before it existed hold null,
  // and readers must expect that.
  addColumnIfNotExists(db, QStringLiteral("vendas"), QStringLiteral("filial_id"), QStringLiteral("TEXT"));

  // Where foreign keys are enforced, physically deleting a store takes its computers along.
  // Setting deletado_em on the store does not touch them.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS loja_computadores (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT NOT NULL REFERENCES filiais(id) ON DELETE CASCADE,
  nome TEXT NOT NULL,
  descricao TEXT,
  tipo TEXT NOT NULL DEFAULT 'PDV',
  device_id TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_computadores_filial ON loja_computadores(filial_id)"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_computadores_ativo ON loja_computadores(ativo)"));

  // Placed after loja_computadores, which it queries and fills, and before the warehouse stage,
  // which creates one warehouse per store. On a new database the reverse order would find no store
  // and create no warehouse.
  semearFiliais(db);

  garantirEstruturaArmazens(db);
}

// When the structure is left for the opening, this returns before the seeds and the adjustment
// stage too, so a caller cannot count on any of them having run.
void garantirEstruturaArmazens(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  const TravaDaEstrutura trava(db);
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS armazens (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT NOT NULL REFERENCES filiais(id),
  codigo TEXT NOT NULL,
  nome TEXT NOT NULL,
  tipo TEXT NOT NULL DEFAULT 'PRINCIPAL',
  is_padrao INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1,
  descricao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_armazens_filial ON armazens(filial_id)"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_armazens_ativo ON armazens(ativo)"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_armazens_padrao ON armazens(is_padrao)"));

  // default_warehouse_id has to exist before semearArmazensDasFiliais reads and updates it at the
  // end of this function, and origem_id before the index created just below the loop.
  for (const auto& [tabela, coluna] :
       {std::pair{"filiais", "default_warehouse_id"}, std::pair{"vendas", "armazem_id"},
        std::pair{"movimentacoes_estoque", "filial_id"}, std::pair{"movimentacoes_estoque", "armazem_id"},
        std::pair{"movimentacoes_estoque", "origem_tipo"}, std::pair{"movimentacoes_estoque", "origem_id"}}) {
    addColumnIfNotExists(db, QString::fromLatin1(tabela), QString::fromLatin1(coluna), QStringLiteral("TEXT"));
  }

  // a manual reversal looks for the reversal already pointing at its row
  tryExecute(db,
             QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mov_estoque_origem ON movimentacoes_estoque(origem_id)"));

  // The UNIQUE pair allows one balance row per product in each warehouse, so a change of stock
  // must update that row and not add another. REAL admits fractional quantities such as 0.5.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS armazem_estoque_saldos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT NOT NULL,
  armazem_id TEXT NOT NULL REFERENCES armazens(id),
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  quantidade REAL NOT NULL DEFAULT 0.0,
  atualizado_em TEXT NOT NULL,
  UNIQUE(armazem_id, produto_id)
))"));
  tryExecute(
      db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_armazem_saldos_prod ON armazem_estoque_saldos(produto_id)"));
  tryExecute(db,
             QStringLiteral("CREATE INDEX IF NOT EXISTS idx_armazem_saldos_arm ON armazem_estoque_saldos(armazem_id)"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS transferencias_armazem (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_origem_id TEXT NOT NULL,
  armazem_origem_id TEXT NOT NULL,
  filial_destino_id TEXT NOT NULL,
  armazem_destino_id TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'CONCLUIDA',
  observacao TEXT,
  usuario_id TEXT,
  criado_em TEXT NOT NULL,
  concluido_em TEXT
))"));
  // RESTRICT keeps a transfer from being deleted while it has items, where foreign keys are
  // enforced; the items have to go first.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS transferencia_armazem_itens (
  id TEXT PRIMARY KEY,
  transferencia_id TEXT NOT NULL REFERENCES transferencias_armazem(id) ON DELETE RESTRICT,
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  quantidade REAL NOT NULL
))"));
  tryExecute(
      db, QStringLiteral(
              "CREATE INDEX IF NOT EXISTS idx_transf_itens_transf ON transferencia_armazem_itens(transferencia_id)"));

  SchemaSupport::seedPermissions(db, SecurityCatalog::warehouseSeeds());

  // Runs once armazens, armazem_estoque_saldos and the added columns exist, since it touches them
  // all. The adjustment stage follows because its tables refer to armazens.
  semearArmazensDasFiliais(db);

  garantirEstruturaAjustePerdas(db);
}

void garantirEstruturaAjustePerdas(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  const TravaDaEstrutura trava(db);
  const QString agora = agoraLocal();
  // Reasons carry a fixed id and a unique codigo, and either one is enough to make the seed below
  // skip a reason that is already present.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS motivos_ajuste_estoque (
  id TEXT PRIMARY KEY,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  tipo TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  exige_observacao INTEGER NOT NULL DEFAULT 0,
  exige_aprovacao INTEGER NOT NULL DEFAULT 0,
  exige_lote INTEGER NOT NULL DEFAULT 0,
  fiscal_action TEXT NOT NULL DEFAULT 'NONE',
  categoria_gerencial TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_motivos_ajuste_tipo ON motivos_ajuste_estoque(tipo)"));
  tryExecute(db,
             QStringLiteral("CREATE INDEX IF NOT EXISTS idx_motivos_ajuste_ativo ON motivos_ajuste_estoque(ativo)"));
  // An adjustment starts as 'DRAFT', so the approval, confirmation and reversal columns are
  // nullable and can be filled in later. The requester, reason, store and warehouse are required
  // from the first insert.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS ajustes_estoque (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT NOT NULL REFERENCES filiais(id),
  armazem_id TEXT NOT NULL REFERENCES armazens(id),
  tipo TEXT NOT NULL,
  motivo_id TEXT NOT NULL REFERENCES motivos_ajuste_estoque(id),
  status TEXT NOT NULL DEFAULT 'DRAFT',
  fiscal_status TEXT NOT NULL DEFAULT 'NONE',
  requested_by TEXT NOT NULL,
  approved_by TEXT,
  confirmed_by TEXT,
  reversed_by TEXT,
  reversal_adjustment_id TEXT,
  entrada_origem_id TEXT,
  notes TEXT,
  anexo_path TEXT,
  valor_total_custo_centavos INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  confirmed_at TEXT,
  reversed_at TEXT,
  updated_at TEXT
))"));
  for (const char* idx : {"CREATE INDEX IF NOT EXISTS idx_ajustes_filial ON ajustes_estoque(filial_id)",
                          "CREATE INDEX IF NOT EXISTS idx_ajustes_armazem ON ajustes_estoque(armazem_id)",
                          "CREATE INDEX IF NOT EXISTS idx_ajustes_status ON ajustes_estoque(status)",
                          "CREATE INDEX IF NOT EXISTS idx_ajustes_fiscal_status ON ajustes_estoque(fiscal_status)",
                          "CREATE INDEX IF NOT EXISTS idx_ajustes_created_at ON ajustes_estoque(created_at)"}) {
    tryExecute(db, QString::fromLatin1(idx));
  }
  // Each item must bring the balance before and after it, as both are NOT NULL without a default.
  // lot_id may be null, since only some reasons set exige_lote.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS ajuste_estoque_itens (
  id TEXT PRIMARY KEY,
  adjustment_id TEXT NOT NULL REFERENCES ajustes_estoque(id) ON DELETE RESTRICT,
  product_id TEXT NOT NULL REFERENCES produtos(id),
  lot_id TEXT,
  quantidade REAL NOT NULL,
  previous_balance REAL NOT NULL,
  new_balance REAL NOT NULL,
  unit_cost_centavos INTEGER NOT NULL DEFAULT 0,
  total_cost_centavos INTEGER NOT NULL DEFAULT 0,
  potential_sale_price_centavos INTEGER,
  fiscal_status TEXT NOT NULL DEFAULT 'NONE'
))"));
  tryExecute(db,
             QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ajuste_itens_adj ON ajuste_estoque_itens(adjustment_id)"));
  tryExecute(db,
             QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ajuste_itens_prod ON ajuste_estoque_itens(product_id)"));

  // The entries below fill this by position, so the order of the three integers matters: note,
  // approval, lot. VENCIMENTO with 0, 0, 1 requires only a lot, while FURTO with 1, 1, 0 requires
  // a note and an approval.
  struct Reason {
    const char* id;
    const char* codigo;
    const char* descricao;
    const char* tipo;
    int observacao, aprovacao, lote;
    const char* fiscal;
    const char* categoria;
  };
  // codigo and tipo are separate values even where they match: PERDA_GERAL has the type PERDA, so
  // one cannot be derived from the other.
  static const Reason reasons[] = {
      {"motivo-vencimento", "VENCIMENTO", "Produto Vencido", "VENCIMENTO", 0, 0, 1, "REVIEW_REQUIRED", "Vencimentos"},
      {"motivo-avaria", "AVARIA", "Produto Avariado / Danificado", "AVARIA", 1, 0, 0, "REVIEW_REQUIRED", "Avarias"},
      {"motivo-quebra", "QUEBRA", "Quebra Operacional", "QUEBRA", 0, 0, 0, "NONE", "Quebras"},
      {"motivo-furto", "FURTO", "Furto / Extravio", "FURTO", 1, 1, 0, "REVIEW_REQUIRED", "Furtos e Extravios"},
      {"motivo-consumo-interno", "CONSUMO_INTERNO", "Consumo Interno / Uso Operacional", "CONSUMO_INTERNO", 1, 0, 0,
       "ACCOUNTING_ONLY", "Consumo Interno"},
      {"motivo-diferenca-inventario", "DIFERENCA_INVENTARIO", "Diferença de Inventário", "DIFERENCA_INVENTARIO", 0, 1,
       0, "REVIEW_REQUIRED", "Diferenças de Inventário"},
      {"motivo-correcao-saldo", "CORRECAO_SALDO", "Correção de Saldo Físico", "CORRECAO_SALDO", 1, 0, 0, "NONE",
       "Correção de Cadastro"},
      {"motivo-perda-geral", "PERDA_GERAL", "Perda Operacional Geral", "PERDA", 1, 0, 0, "NONE", "Perdas Operacionais"},
  };
  // The try is inside the loop so that one refused reason does not hold back the rest. Existing
  // rows are ignored, not updated: a text changed in the list reaches only databases that lack
  // that reason. The accented descriptions need fromUtf8, as fromLatin1 would garble them.
  for (const Reason& r : reasons) {
    try {
      db.insert(QStringLiteral("motivos_ajuste_estoque"),
                {{QStringLiteral("id"), QString::fromUtf8(r.id)},
                 {QStringLiteral("codigo"), QString::fromUtf8(r.codigo)},
                 {QStringLiteral("descricao"), QString::fromUtf8(r.descricao)},
                 {QStringLiteral("tipo"), QString::fromUtf8(r.tipo)},
                 {QStringLiteral("ativo"), 1},
                 {QStringLiteral("exige_observacao"), r.observacao},
                 {QStringLiteral("exige_aprovacao"), r.aprovacao},
                 {QStringLiteral("exige_lote"), r.lote},
                 {QStringLiteral("fiscal_action"), QString::fromUtf8(r.fiscal)},
                 {QStringLiteral("categoria_gerencial"), QString::fromUtf8(r.categoria)},
                 {QStringLiteral("criado_em"), agora},
                 {QStringLiteral("atualizado_em"), agora}},
                ConflictAlgorithm::Ignore);
    } catch (const std::exception&) {
    }
  }

  SchemaSupport::seedPermissions(db, SecurityCatalog::stockAdjustmentSeeds());
}

namespace GuardState {
// Forgets which databases are done but changes nothing in them. The next garantirFiliaisDoBanco
// call for each one goes through the structure check again.
void resetBranchesMemo() {
  QMutexLocker lock(&estruturaFeita().mutex);
  estruturaFeita().objetos.clear();
}
}  // namespace GuardState

// The first call for an object settles the structure; later ones cost one list search and one
// query. Inside a server's transaction the object is not marked, so the structure question comes
// up again on the next call.
void garantirFiliaisDoBanco(const std::shared_ptr<Database>& db) {
  // inside a server's transaction the structure waits for the opening, which makes it
  if (!estruturaJaFeita(db) && !estruturaFicaParaAbertura(*db)) {
    // a local file at the current structure revision has them from the column pass that recorded it
    auto* arquivo = dynamic_cast<SqliteDatabase*>(db.get());
    // Any database that is not a local SQLite file gives a null arquivo and takes the full
    // creation; the null test must stay first, as the second operand dereferences the pointer. A
    // file at the current revision skips the creation but still goes on to the seed check.
    if (!arquivo || !structureIsCurrent(*arquivo)) {
      garantirEstruturaFiliais(*db);
      garantirEstruturaTerminaisEControleFiscal(*db);
      // Reached only when both stages returned without an exception. If one throws, the object
      // stays unmarked and the next call tries again. The return skips the seed check because the
      // creation has already run both seeds.
      marcarEstruturaFeita(db);
      return;
    }
    marcarEstruturaFeita(db);
  }
  // asked in one statement, without the lock: the seeds run (in turn with the other terminals)
  // only when a store lacks what they give
  if (!faltaSemente(*db)) return;
  // Another terminal may have seeded between the check and the lock. That does no harm, because
  // both functions look again at what is missing before they write. Stores come first, so that a
  // head office created here gets its warehouse in the same call.
  const TravaDaEstrutura trava(*db);
  semearFiliais(*db);
  semearArmazensDasFiliais(*db);
}

// The id depends only on the store, so a second insert for the same store conflicts and can be
// ignored. The code 'ARM001' is the same for every store, so it identifies a warehouse only
// together with filial_id.
QVariantMap armazemPrincipal(const QString& empresaId, const QString& filialId, const QString& descricao,
                             const QString& agora) {
  return {{QStringLiteral("id"), QStringLiteral("armazem-principal-") + filialId},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), filialId},
          {QStringLiteral("codigo"), QStringLiteral("ARM001")},
          {QStringLiteral("nome"), QStringLiteral("Armazém Principal")},
          {QStringLiteral("tipo"), QStringLiteral("PRINCIPAL")},
          {QStringLiteral("is_padrao"), 1},
          {QStringLiteral("ativo"), 1},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("criado_em"), agora},
          {QStringLiteral("atualizado_em"), agora}};
}

// Takes the id from the caller, unlike armazemPrincipal, so nothing in the row itself marks it as
// the store's first computer; callers must check for an existing one beforehand. device_id starts
// as null, with no device tied to the row.
QVariantMap computadorPrincipal(const QString& id, const QString& empresaId, const QString& filialId,
                                const QString& agora) {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), filialId},
          {QStringLiteral("nome"), QStringLiteral("Caixa 01")},
          {QStringLiteral("descricao"), QStringLiteral("Frente de caixa principal")},
          {QStringLiteral("tipo"), QStringLiteral("PDV")},
          {QStringLiteral("device_id"), QVariant()},
          {QStringLiteral("ativo"), 1},
          {QStringLiteral("criado_em"), agora},
          {QStringLiteral("atualizado_em"), agora}};
}

}  // namespace DatabaseMigrations
