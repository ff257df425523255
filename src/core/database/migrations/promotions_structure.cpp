/*
 * Creates the tables for promotions, their items and their branches, then brings older databases
 * up to that structure. The entry point at the end builds tables and indexes first, because the
 * two private steps depend on them or run beside them: one widens the sale lines with the
 * promotion data of each line, the other turns old per-product prices into promotions. Each of
 * those steps has its own try block, so a failure there is logged and the caller goes on. A
 * repeated call is expected: the SQL and the steps check what is already there.
 */
#include "core/database/migrations/database_migrations.h"

#include <QDateTime>

#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// Reads the existing columns once and adds the ones that are absent, since SQLite has no "add
// column if not exists" and refuses a duplicate. An error is left to the caller, which logs it.
void addSaleItemSnapshotColumns(DatabaseExecutor& db) {
  const QSet<QString> cols = _getTableColumns(db, QStringLiteral("venda_itens"));
  // SQLite accepts a NOT NULL column on an existing table only with a non-null default, so each
  // NOT NULL entry here carries one. Sale lines written earlier then read 0 for those, and NULL
  // for the columns without a default.
  static const QList<QPair<QString, QString>> snapshot = {
      {"preco_custo_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"preco_base_centavos", "INTEGER"},
      {"promocao_id", "TEXT"},
      {"promocao_item_id", "TEXT"},
      {"tipo_promocao", "TEXT"},
      {"desconto_promocao_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"percentual_desconto_promocao", "REAL NOT NULL DEFAULT 0.0"},
      {"is_promocao", "INTEGER NOT NULL DEFAULT 0"},
      {"promocao_nome", "TEXT"},
      {"etiqueta_preco", "INTEGER NOT NULL DEFAULT 0"},
  };
  for (const auto& [column, definition] : snapshot) {
    if (!cols.contains(column)) {
      db.execute(QStringLiteral("ALTER TABLE venda_itens ADD COLUMN %1 %2;").arg(column, definition));
    }
  }
  // Must follow the loop: on an older table promocao_id exists only after the ALTER above, and the
  // index would fail without it.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_itens_promocao ON venda_itens(promocao_id)"));
}

// Older versions kept one promotional price per product; it becomes a real promotion once,
// while no promotion exists yet.
void moveLegacyPromotions(DatabaseExecutor& db, const QString& agora) {
  // The count has no filter on deletado_em, so a promotion marked as deleted also stops the move
  // and old prices do not come back as new promotions.
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM promocoes")).value_or(0) != 0) return;
  // A products table without the old price column has nothing to move, and the SELECT below would
  // fail on it.
  if (!_getTableColumns(db, QStringLiteral("produtos")).contains(QStringLiteral("preco_promocional_centavos"))) return;
  const DbRows produtos = db.rawQuery(QStringLiteral(
      "SELECT id, descricao, preco_promocional_centavos, promocao_inicio, promocao_fim FROM produtos WHERE "
      "preco_promocional_centavos IS NOT NULL AND preco_promocional_centavos > 0 AND deletado_em IS NULL"));
  // Each product gets a promotion of its own with exactly one item; the old columns of the product
  // are left as they are.
  for (const DbRow& p : produtos) {
    const QString promocaoId = SchemaSupport::novoUuidV7();
    const QString promocaoUuid = SchemaSupport::novoUuidV7();
    const QString itemId = SchemaSupport::novoUuidV7();
    const QString itemUuid = SchemaSupport::novoUuidV7();
    const QVariant descricao = p.value(QStringLiteral("descricao"));
    // Only a NULL description falls back, giving "Promoção — Produto"; an empty text is kept.
    const QString nome = descricao.isNull() ? QStringLiteral("Produto") : descricao.toString();
    const qint64 preco = p.value(QStringLiteral("preco_promocional_centavos")).toLongLong();
    const QVariant inicioV = p.value(QStringLiteral("promocao_inicio"));
    const QVariant fimV = p.value(QStringLiteral("promocao_fim"));
    const QString inicio = inicioV.isNull() ? agora : inicioV.toString();
    // 2592000 seconds are 30 days of 86400, counted from the current UTC time. Both dates need a
    // fallback because data_inicio and data_fim are NOT NULL.
    const QString fim =
        fimV.isNull() ? QDateTime::currentDateTimeUtc().addSecs(2592000).toString(Qt::ISODateWithMs) : fimV.toString();
    // The promotion goes in before its item, whose promocao_id references it. The status is given
    // explicitly because the column default is DRAFT.
    db.insert(QStringLiteral("promocoes"),
              {{QStringLiteral("id"), promocaoId},
               {QStringLiteral("uuid"), promocaoUuid},
               {QStringLiteral("nome"), QStringLiteral("Promoção — ") + nome},
               {QStringLiteral("descricao"), QStringLiteral("Migrada automaticamente do cadastro de produto")},
               {QStringLiteral("data_inicio"), inicio},
               {QStringLiteral("data_fim"), fim},
               {QStringLiteral("prioridade"), 50},
               {QStringLiteral("status"), QStringLiteral("ACTIVE")},
               {QStringLiteral("ativo"), 1},
               {QStringLiteral("aplica_todas_filiais"), 1},
               {QStringLiteral("criado_em"), agora},
               {QStringLiteral("criado_por"), QStringLiteral("MIGRATION_SYSTEM")},
               {QStringLiteral("atualizado_em"), agora},
               {QStringLiteral("version"), 1}});
    // The old price is carried over unchanged in centavos as a fixed price; percentual_desconto is
    // left out and stays NULL.
    db.insert(QStringLiteral("promocao_itens"),
              {{QStringLiteral("id"), itemId},
               {QStringLiteral("uuid"), itemUuid},
               {QStringLiteral("promocao_id"), promocaoId},
               {QStringLiteral("produto_id"), p.value(QStringLiteral("id")).toString()},
               {QStringLiteral("tipo_promocao"), QStringLiteral("PRECO_FIXO")},
               {QStringLiteral("preco_promocional_centavos"), preco},
               {QStringLiteral("quantidade_minima"), 1.0},
               {QStringLiteral("criado_em"), agora},
               {QStringLiteral("criado_por"), QStringLiteral("MIGRATION_SYSTEM")},
               {QStringLiteral("atualizado_em"), agora},
               {QStringLiteral("version"), 1}});
    // The division serves the message alone: 1990 centavos are logged as 19.90.
    SchemaSupport::log(QStringLiteral("[Migration] Promoção legada migrada com sucesso para o produto: %1 (R$ %2)")
                           .arg(nome, QString::number(static_cast<double>(preco) / 100.0, 'f', 2)));
  }
}

}  // namespace

// Runs the tables in order of reference: promocoes before the two tables that point to it. These
// statements are outside the try blocks, so an error in one of them leaves the method at once.
void garantirEstruturaPromocoes(DatabaseExecutor& db) {
  // One timestamp is shared by the whole run, so all moved rows carry the same creation time.
  const QString agora = SchemaSupport::agoraIsoUtc();
  // An existing table is left untouched by IF NOT EXISTS: a column added to this text later needs
  // its own ALTER to reach older databases.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS promocoes (
  id TEXT PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  company_id TEXT,
  nome TEXT NOT NULL,
  descricao TEXT,
  data_inicio TEXT NOT NULL,
  data_fim TEXT NOT NULL,
  prioridade INTEGER NOT NULL DEFAULT 50,
  status TEXT NOT NULL DEFAULT 'DRAFT',
  ativo INTEGER NOT NULL DEFAULT 1,
  aplica_todas_filiais INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  criado_por TEXT,
  atualizado_em TEXT NOT NULL,
  atualizado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  motivo_delecao TEXT,
  version INTEGER NOT NULL DEFAULT 1
))"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_promocoes_vigencia ON promocoes(data_inicio, data_fim, status, ativo)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocoes_empresa ON promocoes(company_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocoes_uuid ON promocoes(uuid)"));
  // RESTRICT makes SQLite refuse to delete a promotion or product that still has items, when
  // foreign keys are enforced; deletado_em allows marking a row instead.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS promocao_itens (
  id TEXT PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  promocao_id TEXT NOT NULL REFERENCES promocoes(id) ON DELETE RESTRICT,
  produto_id TEXT NOT NULL REFERENCES produtos(id) ON DELETE RESTRICT,
  tipo_promocao TEXT NOT NULL DEFAULT 'PRECO_FIXO',
  preco_promocional_centavos INTEGER,
  percentual_desconto REAL,
  quantidade_minima REAL NOT NULL DEFAULT 1.0,
  quantidade_maxima REAL,
  criado_em TEXT NOT NULL,
  criado_por TEXT,
  atualizado_em TEXT NOT NULL,
  atualizado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  motivo_delecao TEXT,
  version INTEGER NOT NULL DEFAULT 1
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocao_itens_promocao ON promocao_itens(promocao_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocao_itens_produto ON promocao_itens(produto_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocao_itens_uuid ON promocao_itens(uuid)"));
  // Promotions moved from old prices get no rows here, as they are written with
  // aplica_todas_filiais set to 1.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS promocao_filiais (
  id TEXT PRIMARY KEY,
  promocao_id TEXT NOT NULL REFERENCES promocoes(id) ON DELETE RESTRICT,
  filial_id TEXT NOT NULL REFERENCES filiais(id) ON DELETE RESTRICT,
  criado_em TEXT NOT NULL,
  criado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocao_filiais_promocao ON promocao_filiais(promocao_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_promocao_filiais_filial ON promocao_filiais(filial_id)"));

  // Caught separately so that a failure on the sale lines does not keep the old prices from being
  // moved.
  try {
    addSaleItemSnapshotColumns(db);
  } catch (const std::exception& e) {
    SchemaSupport::log(QStringLiteral("[Migration] Aviso ao adicionar colunas de snapshot em venda_itens: %1")
                           .arg(GuardState::describe(e)));
  }
  // Runs last because it counts and fills the tables created above.
  try {
    moveLegacyPromotions(db, agora);
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Aviso ao migrar promoções legadas: %1").arg(GuardState::describe(e)));
  }
}

}  // namespace DatabaseMigrations
