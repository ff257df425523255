#include "core/database/migrations/database_migrations.h"

#include <QSet>

#include "core/database/company_tables.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/sync_entity_registry.h"

namespace DatabaseMigrations {

namespace {

const CompanyTables::Registro kTabelasDaEmpresaSync{CompanyTables::Papel::daEmpresa,
                                                    {{"sync_processed_events", 8},
                                                     {"sync_inconsistencias", 8},
                                                     {"sync_versoes_base", 8},
                                                     {"sync_conflitos_campos", 8},
                                                     {"sync_fusoes", 8},
                                                     {"sync_fusoes_referencias", 8}}};

// Tables that get a sync identity when the registry does not know them.
const QSet<QString>& fallbackTables() {
  static const QSet<QString> s = {"produtos",
                                  "categorias",
                                  "produto_embalagens",
                                  "produto_fornecedor",
                                  "product_images",
                                  "clientes",
                                  "fornecedores",
                                  "formas_pagamento",
                                  "contas_pagar",
                                  "contas_receber",
                                  "livro_caixa",
                                  "plano_contas",
                                  "locais_conta",
                                  "promocoes",
                                  "promocao_itens",
                                  "promocao_filiais",
                                  "armazens",
                                  "armazem_estoque_saldos",
                                  "transferencias_armazem",
                                  "transferencia_armazem_itens",
                                  "ajustes_estoque",
                                  "ajuste_estoque_itens",
                                  "motivos_ajuste_estoque",
                                  "servicos",
                                  "ordens_servico",
                                  "ordem_servico_itens",
                                  "pedidos_compra",
                                  "pedido_compra_itens",
                                  "pedido_compra_recebimentos",
                                  "pedido_compra_recebimento_itens",
                                  "sugestao_compra",
                                  "sugestao_compra_itens",
                                  "restaurante_mesas",
                                  "restaurante_ambientes",
                                  "restaurante_comandas",
                                  "restaurante_pedidos",
                                  "restaurante_pedido_itens"};
  return s;
}

bool synchronised(const QString& table) {
  if (const auto def = SyncRegistry::instance().obter(table)) return def->sincroniza();
  return fallbackTables().contains(table);
}

QString quotedSyncName(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

void garantirIdentidadeGlobalSync(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_processed_events (
  event_id TEXT PRIMARY KEY,
  server_sequence INTEGER,
  entity TEXT,
  entity_id TEXT,
  operation TEXT,
  processed_at TEXT NOT NULL
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_proc_events_entity ON sync_processed_events(entity, entity_id)"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_inconsistencias (
  id TEXT PRIMARY KEY,
  entity TEXT NOT NULL,
  entity_sync_id TEXT NOT NULL,
  event_id TEXT,
  operation TEXT NOT NULL,
  tipo_inconsistencia TEXT NOT NULL,
  detalhes TEXT,
  resolvido INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  resolvido_em TEXT
))"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_inconsistencias_entity ON sync_inconsistencias(entity, entity_sync_id)"));
  // a pulled change held until its parent arrives, as received (JSON), applied from here then
  addColumnIfNotExists(db, QStringLiteral("sync_inconsistencias"), QStringLiteral("alteracao"), QStringLiteral("TEXT"));
  garantirSeriesOutrosTerminais(db);
  // the row as last agreed with the server (applied from a pull or acknowledged after a push),
  // kept apart from the outbox: the merge of a conflict compares both sides against it
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_versoes_base (
  tabela TEXT NOT NULL,
  registro_id TEXT NOT NULL,
  versao INTEGER,
  dados TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  anteriores TEXT,
  PRIMARY KEY (tabela, registro_id)
))"));
  // the last few agreed rows before it (a JSON list of {versao, dados}): an edit saved from a
  // form opened before a pull started from one of them
  addColumnIfNotExists(db, QStringLiteral("sync_versoes_base"), QStringLiteral("anteriores"), QStringLiteral("TEXT"));
  // a field both sides changed: the server's value stayed, this terminal's is kept here to be shown
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_conflitos_campos (
  id TEXT PRIMARY KEY,
  tabela TEXT NOT NULL,
  registro_id TEXT NOT NULL,
  campo TEXT NOT NULL,
  valor_local TEXT,
  valor_servidor TEXT,
  criado_em TEXT NOT NULL
))"));
  // what the row records (a field merged, a twin, an account, a repeated code, a revival): what
  // each value is depends on it
  addColumnIfNotExists(db, QStringLiteral("sync_conflitos_campos"), QStringLiteral("tipo"), QStringLiteral("TEXT"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_conflitos_campos_registro ON sync_conflitos_campos(tabela, registro_id)"));
  // a copy of a record made on two terminals before they exchanged it, merged into the one kept:
  // what still names the copy (a later change of it, a screen opened before) finds the one kept
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_fusoes (
  tabela TEXT NOT NULL,
  registro_id TEXT NOT NULL,
  fundido_em_id TEXT NOT NULL,
  criado_em TEXT NOT NULL,
  PRIMARY KEY (tabela, registro_id)
))"));
  // a row a product's merge made name the one kept, and the product it named before: a merge
  // undone (a code found to join products of different barcodes) gives each its own rows back
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_fusoes_referencias (
  tabela TEXT NOT NULL,
  registro_id TEXT NOT NULL,
  coluna TEXT NOT NULL,
  original_id TEXT NOT NULL,
  criado_em TEXT NOT NULL,
  PRIMARY KEY (tabela, registro_id, coluna)
))"));

  const DbRows tables =
      db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';"));
  for (const DbRow& row : tables) {
    const QString table = row.value(QStringLiteral("name")).toString();
    if (!synchronised(table)) continue;
    try {
      QSet<QString> cols;
      for (const DbRow& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(quotedSyncName(table)))) {
        cols.insert(c.value(QStringLiteral("name")).toString().toLower());
      }
      if (!cols.contains(QStringLiteral("sync_id"))) {
        db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN sync_id TEXT;").arg(quotedSyncName(table)));
        const QString source = cols.contains(QStringLiteral("id"))       ? QStringLiteral("id")
                               : cols.contains(QStringLiteral("codigo")) ? QStringLiteral("codigo")
                                                                         : QString();
        if (!source.isEmpty()) {
          db.execute(QStringLiteral("UPDATE %1 SET sync_id = %2 WHERE sync_id IS NULL OR TRIM(sync_id) = '';")
                         .arg(quotedSyncName(table), source));
        }
      }
      db.execute(
          QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(sync_id);")
              .arg(quotedSyncName(QStringLiteral("idx_") + table + QStringLiteral("_sync_id")), quotedSyncName(table)));
    } catch (const std::exception& e) {
      SchemaSupport::log(QStringLiteral("[Migration][garantirIdentidadeGlobalSync] Aviso ao processar tabela %1: %2")
                             .arg(table, GuardState::describe(e)));
    }
  }
}

}  // namespace DatabaseMigrations
