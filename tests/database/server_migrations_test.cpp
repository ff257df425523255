// The numbered server migrations: their statements per engine, the run and its records on
// SQLite, and on empty PostgreSQL and MariaDB databases of this test program.
#include <gtest/gtest.h>

#include "core/database/adapters/sqlite_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/services/indices_desempenho_servidor.h"
#include "core/database/services/postgres_full_schema_sync.h"
#include "core/database/services/schema_parity_sync.h"
#include "models/tipo_pagamento_fiscal.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using Mgr = DatabaseMigrationManager;
constexpr DatabaseType kLite = DatabaseType::sqlite;
constexpr DatabaseType kPg = DatabaseType::postgresql;
constexpr DatabaseType kMy = DatabaseType::mysql;
constexpr DatabaseType kMs = DatabaseType::sqlServer;

QMap<int, QString> recorded(DatabaseConnection& c) {
  QMap<int, QString> out;
  for (const DbRow& row : c.rawQuery(QStringLiteral("SELECT version, checksum FROM _schema_migrations")))
    out.insert(row.value("version").toInt(), row.value("checksum").toString());
  return out;
}

}  // namespace

TEST(ServerMigrationStatements, CountPerVersionAndEngine) {
  // version -> SQLite, PostgreSQL, MySQL, SQL Server
  const QMap<int, std::array<int, 4>> golden = {
      {1, {7, 7, 7, 7}},      {2, {7, 7, 7, 7}},      {3, {3, 3, 3, 3}},      {4, {4, 4, 4, 4}},
      {5, {0, 22, 18, 18}},   {6, {0, 25, 18, 18}},   {7, {6, 6, 6, 6}},      {8, {0, 10, 10, 10}},
      {9, {8, 26, 26, 26}},   {10, {0, 53, 53, 53}},  {11, {0, 12, 12, 12}},  {12, {6, 22, 22, 22}},
      {13, {0, 1, 1, 1}},     {14, {11, 11, 11, 11}}, {15, {28, 28, 28, 28}}, {16, {7, 7, 7, 7}},
      {17, {15, 15, 15, 15}}, {18, {25, 25, 25, 25}}, {19, {17, 23, 17, 17}}, {20, {36, 38, 36, 36}},
      {21, {11, 11, 11, 11}}, {22, {82, 97, 82, 82}}};
  for (auto it = golden.cbegin(); it != golden.cend(); ++it) {
    for (int e = 0; e < 4; ++e) {
      const auto type = static_cast<DatabaseType>(e);
      EXPECT_EQ(Mgr::statementsFor(it.key(), type).size(), it.value()[e]) << "v" << it.key() << " engine " << e;
      EXPECT_EQ(Mgr::statementsFor(it.key(), type), Mgr::statementsFor(it.key(), type));
    }
  }
  for (DatabaseType type : {kLite, kMy, kMs}) {
    EXPECT_TRUE(Mgr::statementsFor(23, type).isEmpty());
    EXPECT_TRUE(Mgr::statementsFor(24, type).isEmpty());
  }
  const QList<Mgr::Migration> all = Mgr::allMigrations();
  ASSERT_EQ(all.size(), 24);
  for (int i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].version, i + 1);
  EXPECT_EQ(all[0].description, QStringLiteral("Estrutura Inicial: Empresas, Usuários, Categorias e Produtos"));
  EXPECT_EQ(all[12].description, QStringLiteral("Flexibilização de updated_at em sync_outbox"));
}

TEST(ServerMigrationStatements, EngineFormsOfTablesIndexesAndColumns) {
  struct Case {
    int version;
    DatabaseType type;
    int index;
    const char* text;
  };
  const Case cases[] = {
      {1, kMy, 0, "CREATE TABLE IF NOT EXISTS empresa (id VARCHAR(64) PRIMARY KEY, cnpj VARCHAR(64), "},
      {1, kMs, 0,
       "IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = 'empresa') CREATE TABLE [empresa] (id "
       "NVARCHAR(64) PRIMARY KEY, "},
      {1, kLite, 4, "CREATE INDEX IF NOT EXISTS idx_produtos_codigo_interno ON produtos(codigo_interno);"},
      {1, kMy, 4, "CREATE INDEX idx_produtos_codigo_interno ON produtos(codigo_interno);"},
      {1, kMs, 4,
       "IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = 'idx_produtos_codigo_interno') CREATE INDEX "
       "[idx_produtos_codigo_interno] ON [produtos](codigo_interno);"},
      {5, kPg, 0, "ALTER TABLE caixas ALTER COLUMN numero DROP NOT NULL;"},
      {5, kMy, 0, "ALTER TABLE caixas MODIFY numero INT NULL;"},
      {5, kMs, 1, "ALTER TABLE caixas ALTER COLUMN usuario_abertura_id NVARCHAR(64) NULL;"},
      {6, kPg, 0, "ALTER TABLE vendas ALTER COLUMN numero TYPE BIGINT;"},
      {6, kMy, 1, "ALTER TABLE vendas MODIFY subtotal_centavos BIGINT NOT NULL DEFAULT 0;"},
      {6, kMs, 1, "ALTER TABLE vendas ALTER COLUMN subtotal_centavos BIGINT NOT NULL;"},
      {8, kPg, 7, "ALTER TABLE empresa ADD COLUMN IF NOT EXISTS crt VARCHAR(64) DEFAULT '1';"},
      {8, kMy, 7, "ALTER TABLE empresa ADD COLUMN crt VARCHAR(64) NULL DEFAULT '1';"},
      {8, kMs, 7,
       "IF COL_LENGTH('empresa', 'crt') IS NULL ALTER TABLE [empresa] ADD [crt] NVARCHAR(64) NULL DEFAULT "
       "'1';"},
      {9, kPg, 25,
       "INSERT INTO roles (id, nome, descricao, ativo, is_system, criado_em) VALUES ('role-admin', "
       "'Administrador', 'Acesso total ao sistema', 1, 1, '2026-01-01T00:00:00Z') ON CONFLICT (id) DO "
       "NOTHING;"},
      {9, kMy, 25,
       "INSERT IGNORE INTO roles (id, nome, descricao, ativo, is_system, criado_em) VALUES ('role-admin', "
       "'Administrador', 'Acesso total ao sistema', 1, 1, '2026-01-01T00:00:00Z');"},
      {9, kMs, 25, "IF NOT EXISTS (SELECT 1 FROM roles WHERE id = 'role-admin') INSERT INTO roles"},
      {10, kPg, 1, "ALTER TABLE usuarios ADD COLUMN IF NOT EXISTS perfil VARCHAR(64) DEFAULT 'operador';"},
      {10, kMy, 1, "ALTER TABLE usuarios ADD COLUMN perfil VARCHAR(64) NOT NULL DEFAULT 'operador';"},
      {10, kMs, 1,
       "IF COL_LENGTH('usuarios', 'perfil') IS NULL ALTER TABLE [usuarios] ADD [perfil] NVARCHAR(64) NULL "
       "DEFAULT 'operador';"},
      {12, kMs, 11,
       "IF COL_LENGTH('sync_outbox', 'base_version') IS NULL ALTER TABLE [sync_outbox] ADD "
       "[base_version] INT NOT NULL DEFAULT 1;"},
      {13, kMs, 0, "ALTER TABLE [sync_outbox] ALTER COLUMN [updated_at] NVARCHAR(64) NULL;"},
      {14, kMs, 1,
       "IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = 'idx_livro_caixa_data') CREATE INDEX "
       "[idx_livro_caixa_data] ON [livro_caixa](data_movimento);"},
      {15, kLite, 22, "ALTER TABLE estados ADD COLUMN ativo INTEGER DEFAULT 1;"},
      {19, kPg, 2, "CREATE SEQUENCE IF NOT EXISTS municipios_id_seq;"},
      {19, kLite, 4, "ALTER TABLE municipios ADD COLUMN ativo INTEGER DEFAULT 1;"},
      {20, kPg, 12, "CREATE INDEX IF NOT EXISTS idx_produtos_fornecedor_id ON produtos(fornecedor_id);"},
      {22, kLite, 6, "ALTER TABLE caixas ADD COLUMN valor_abertura_centavos INTEGER NOT NULL DEFAULT 0;"},
      {22, kMs, 51,
       "UPDATE vendas SET numero_venda = CAST(numero AS NVARCHAR(64)) WHERE numero_venda IS NULL AND "
       "numero IS NOT NULL;"},
  };
  for (const Case& c : cases) {
    const QStringList list = Mgr::statementsFor(c.version, c.type);
    ASSERT_GT(list.size(), c.index) << c.text;
    EXPECT_TRUE(list[c.index].startsWith(QString::fromUtf8(c.text))) << list[c.index].toStdString();
  }
  // keys: text everywhere but the two integer catalogues and the serial one; composite keys last
  const QStringList v9 = Mgr::statementsFor(9, kPg);
  EXPECT_TRUE(v9[5].contains("id BIGINT PRIMARY KEY, sigla VARCHAR(64) NOT NULL")) << v9[5].toStdString();
  EXPECT_TRUE(v9[6].contains("id SERIAL PRIMARY KEY")) << v9[6].toStdString();
  EXPECT_TRUE(v9[2].endsWith(", PRIMARY KEY (role_id, permission_code));")) << v9[2].toStdString();
  EXPECT_TRUE(
      Mgr::statementsFor(9, kMy)[0].endsWith(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;"));
  EXPECT_TRUE(Mgr::statementsFor(15, kMs)[0].contains("id BIGINT IDENTITY(1,1) PRIMARY KEY"));
  EXPECT_TRUE(Mgr::statementsFor(9, kPg)[1].contains("code VARCHAR(128) NOT NULL UNIQUE"));
}

// ---- the run on SQLite ------------------------------------------------------------

namespace {

// A real SQLite connection whose statements fail from a chosen one on, as a server that
// went away or refused the right to change its schema would.
class FailingSqlite : public SqliteConnection {
 public:
  QString failFrom;    // the first statement (start of its text) that fails
  int passBefore = 0;  // matching statements that still run before the failure
  QString code;        // the engine code of the failure
  bool dropsConnection = false;
  bool failing = false;

  bool isConnected() const override { return !(failing && dropsConnection) && SqliteConnection::isConnected(); }

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override {
    if (!failFrom.isEmpty() && sql.startsWith(failFrom) && passBefore-- <= 0) failing = true;
    if (failing) throw DatabaseException(QStringLiteral("falha simulada"), code);
    return SqliteConnection::runEngine(sql, args, kind);
  }
};

class SqliteMigrationsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  template <typename C = SqliteConnection>
  std::shared_ptr<C> open() {
    auto c = std::make_shared<C>();
    DatabaseConfiguration cfg;
    cfg.type = kLite;
    cfg.database = dir.filePath("alvo.db");
    c->open(cfg);
    {
      const EscopoDeOperacao ajuste = EscopoDeOperacao::sistema(QStringLiteral("ajuste do teste"));
      c->execute("PRAGMA synchronous = OFF");  // hundreds of single statements: no disk flush each
    }
    return c;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(SqliteMigrationsTest, EveryVersionRecordedWithItsChecksumAndNothingTwice) {
  auto c = open();
  const auto first = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(first.applied.size(), 24);
  // versions 19 and 22 add again, unguarded, columns that versions 15 and 19 added
  EXPECT_EQ(first.warnings, 16);
  EXPECT_FALSE(first.parityRan);
  const QMap<int, QString> rows = recorded(*c);
  ASSERT_EQ(rows.size(), 24);
  for (int v = 1; v <= 24; ++v) EXPECT_EQ(rows.value(v), Mgr::checksumOf(v, kLite)) << v;
  // engine-only versions are empty here, and still recorded
  EXPECT_EQ(rows.value(5), rows.value(23));
  EXPECT_NE(rows.value(1), rows.value(2));
  // no catalogue view on SQLite, and the tables of the SQLite forms are there
  EXPECT_TRUE(c->rawQuery("SELECT name FROM sqlite_master WHERE type = 'view'").isEmpty());
  EXPECT_EQ(c->rawQuery("SELECT name FROM sqlite_master WHERE name = 'cobranca_transacoes'").size(), 1);

  const auto second = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_TRUE(second.applied.isEmpty());
  EXPECT_EQ(second.warnings, 0);
}

TEST_F(SqliteMigrationsTest, ALostConnectionARefusalOrAFailedRecordEndsTheRunAndTheVersionRunsAgainNextTime) {
  struct Case {
    const char* name;
    const char* from;
    int passBefore;
    const char* code;
    bool drops;
  };
  const char* v7 = "CREATE TABLE IF NOT EXISTS configuracoes ";  // the first statement of version 7
  const char* record = "INSERT OR REPLACE INTO _schema_migrations";
  // a connection that is gone; a read-only file (SQLITE_READONLY, extended); the 7th record refused
  for (const Case& k : {Case{"perdida", v7, 0, "1", true}, Case{"somente_leitura", v7, 0, "1032", false},
                        Case{"registro", record, 6, "19", false}}) {
    SCOPED_TRACE(k.name);
    QFile::remove(dir.filePath("alvo.db"));
    auto c = open<FailingSqlite>();
    c->failFrom = QString::fromLatin1(k.from);
    c->passBefore = k.passBefore;
    c->code = QString::fromLatin1(k.code);
    c->dropsConnection = k.drops;
    EXPECT_THROW(Mgr::instance().migrateAll(*c, c->dialect()), DatabaseException);
    c->failFrom.clear();
    c->failing = false;
    EXPECT_EQ(recorded(*c).keys(), (QList<int>{1, 2, 3, 4, 5, 6}));

    const auto next = Mgr::instance().migrateAll(*c, c->dialect());
    EXPECT_EQ(next.applied.first(), 7);
    EXPECT_EQ(next.applied.size(), 18);
    EXPECT_EQ(recorded(*c).size(), 24);
    EXPECT_EQ(c->rawQuery("SELECT name FROM sqlite_master WHERE name = 'configuracoes'").size(), 1);
  }
}

TEST_F(SqliteMigrationsTest, ARejectedStatementWarnsAndTheVersionIsRecorded) {
  auto c = open();
  // a column that version 15 adds is already there: the add fails, the version is recorded
  {
    const auto estrutura = estruturaDoTeste();
    c->execute("CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT NOT NULL, is_padrao INTEGER)");
  }
  const auto run = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(run.warnings, 16 + 1);
  EXPECT_EQ(recorded(*c).size(), 24);
}

// ---- the servers --------------------------------------------------------------------

namespace {

class ServerMigrationsTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
  std::shared_ptr<DatabaseConnection> freshConnection(const char* tag) {
    return ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), QString::fromLatin1(tag)));
  }
  qint64 count(DatabaseConnection& c, const QString& sql, const QVariantList& args = {}) {
    const DbRows rows = c.rawQuery(sql, args);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
  }
};

std::string engineName(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == kPg ? "postgresql" : "mariadb";
}

}  // namespace

TEST_P(ServerMigrationsTest, AnEmptyDatabaseGetsEveryVersionOnceAndASecondRunOnlyChecks) {
  auto c = freshConnection("mig_vazio");
  const auto first = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(first.applied.size(), 24);
  EXPECT_TRUE(first.parityRan);
  const QMap<int, QString> rows = recorded(*c);
  ASSERT_EQ(rows.size(), 24);
  for (int v = 1; v <= 24; ++v) EXPECT_EQ(rows.value(v), Mgr::checksumOf(v, GetParam())) << v;
  // the catalogue view answers as SQLite's would
  EXPECT_GT(count(*c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'cobranca_transacoes'"), 0);
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM roles WHERE id = 'role-admin'"), 1);
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM _schema_paridade"), 1);
  // one nullability on every engine: a column the program leaves nullable takes a null here too
  QStringList recusamNulo;
  for (const auto& [tabela, colunas] : SchemaParitySync::esquemaReferencia()) {
    const DialectQuery q = c->dialect().getTableInfoQuery(tabela);
    QSet<QString> notNull;
    for (const DbRow& r : c->rawQuery(q.sql, q.args))
      if (r.value("notnull").toString() == "1") notNull.insert(r.value("name").toString().toLower());
    for (const ColunaEsquema& col : colunas)
      if (!col.notNull && !col.pk && notNull.contains(col.nome.toLower())) recusamNulo << tabela + "." + col.nome;
  }
  EXPECT_TRUE(recusamNulo.isEmpty()) << recusamNulo.join(", ").toStdString();
  if (GetParam() == kPg) {
    // versions 1 to 22 on an empty server raise no warning
    EXPECT_EQ(first.warnings, 0);
  } else {
    const DbRows t = c->rawQuery(
        "SELECT engine AS e, table_collation AS k FROM information_schema.tables WHERE table_schema = DATABASE() AND "
        "table_name = 'empresa'");
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].value("e").toString(), "InnoDB");
    EXPECT_TRUE(t[0].value("k").toString().startsWith("utf8mb4"));
  }

  const auto second = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_TRUE(second.applied.isEmpty());
  EXPECT_EQ(second.warnings, 0);
  EXPECT_FALSE(second.parityRan);
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM _schema_paridade"), 1);

  // a version whose record was lost runs again: on MariaDB its unguarded column additions
  // warn, the administrator role's row is not written over by its insert, and the version is
  // recorded again; the built-in profile's texts come back at every open, as on a file
  c->execute(
      "UPDATE roles SET nome = 'Administrador da loja', criado_em = '2025-06-01T00:00:00Z' WHERE id = "
      "'role-admin'");
  c->execute("DELETE FROM _schema_migrations WHERE version = 9");
  const auto again = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(again.applied, QList<int>{9});
  EXPECT_EQ(again.warnings, GetParam() == kPg ? 0 : 17);
  EXPECT_EQ(recorded(*c).size(), 24);
  const DbRow admin = c->rawQuery("SELECT nome, criado_em FROM roles WHERE id = 'role-admin'").first();
  EXPECT_EQ(admin.value("criado_em").toString(), "2025-06-01T00:00:00Z");
  EXPECT_EQ(admin.value("nome").toString(), "Administrador");
  c->close();
}

// MariaDB's unguarded forms warn on such a repeat by design; PostgreSQL's change nothing
TEST(ServerMigrationsPostgres, AnUnreadableControlTableReappliesEverythingWithoutHarm) {
  const auto preparo = preparoDoTeste();
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(kPg, "mig_releitura"));
  Mgr::instance().migrateAll(*c, c->dialect());
  c->execute("INSERT INTO caixas (id, aberto, saldo_inicial_centavos) VALUES ('cx1', 1, 500)");
  c->execute("DELETE FROM _schema_migrations");
  const auto rerun = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(rerun.applied.size(), 24);
  EXPECT_EQ(rerun.warnings, 0);
  EXPECT_EQ(recorded(*c).size(), 24);
  const DbRow cx = c->rawQuery("SELECT status, valor_abertura_centavos FROM caixas WHERE id = 'cx1'").first();
  EXPECT_EQ(cx.value("status").toString(), "ABERTO");
  EXPECT_EQ(cx.value("valor_abertura_centavos").toLongLong(), 500);
  c->close();
}

namespace {

// Tables (or their columns) of another collation than the database's, and the text columns a
// key of the local schema names that the server keeps unbounded.
QStringList forasDaRegra(DatabaseConnection& c) {
  QStringList out;
  for (const DbRow& r : c.rawQuery(
           "SELECT DISTINCT t.table_name AS n FROM information_schema.tables t LEFT JOIN information_schema.columns k "
           "ON k.table_schema = t.table_schema AND k.table_name = t.table_name AND k.collation_name <> "
           "'utf8mb4_unicode_ci' WHERE t.table_schema = DATABASE() AND t.table_type = 'BASE TABLE' AND "
           "(t.table_collation <> 'utf8mb4_unicode_ci' OR k.column_name IS NOT NULL)"))
    out << "collation " + r.value("n").toString();
  for (const auto& [tabela, colunas] : SchemaParitySync::esquemaReferencia())
    for (const ColunaEsquema& col : colunas) {
      if (!col.chave && !col.pk) continue;
      const DbRows t = c.rawQuery(
          "SELECT data_type AS t FROM information_schema.columns WHERE table_schema = "
          "DATABASE() AND table_name = ? AND column_name = ?",
          {tabela, col.nome});
      if (!t.isEmpty() && t.first().value("t").toString().toLower().endsWith("text"))
        out << "chave " + tabela + "." + col.nome;
    }
  return out;
}

}  // namespace

// MariaDB: one collation for every table, and every text a key names bounded, on a new
// database and on one an earlier program left with two collations and LONGTEXT keys; the
// composite indexes the guards make at run time then fit.
TEST(ServerMigrationsMariaDb, OneCollationAndBoundedKeysOnNewAndOlderDatabases) {
  const auto preparo = preparoDoTeste();
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_MYSQL_HOST");
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(kMy, "mig_collation"));
  Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(forasDaRegra(*c), QStringList());
  EXPECT_EQ(c->rawQuery("SELECT COUNT(*) AS n FROM vendas v JOIN sale_cancellations sc ON sc.sale_id = v.id")
                .first()
                .value("n")
                .toLongLong(),
            0);

  // as an earlier program left it
  c->execute("DROP TABLE fiscal_sequencia");
  c->execute(
      "CREATE TABLE fiscal_sequencia (id VARCHAR(191) NOT NULL PRIMARY KEY, empresa_id LONGTEXT NOT NULL, "
      "ambiente LONGTEXT NOT NULL, modelo LONGTEXT NOT NULL, serie LONGTEXT NOT NULL, ultimo_numero BIGINT "
      "NOT NULL DEFAULT 0) DEFAULT CHARSET=utf8mb4");
  c->execute(
      "INSERT INTO fiscal_sequencia (id, empresa_id, ambiente, modelo, serie) VALUES ('s1', 'e1', '2', '65', "
      "'1')");
  c->execute("ALTER TABLE sale_cancellations MODIFY COLUMN sale_id LONGTEXT NOT NULL");
  c->execute("ALTER TABLE vendas CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
  EXPECT_THROW(c->execute("CREATE INDEX idx_teste_composto ON fiscal_sequencia(empresa_id, ambiente, modelo, serie)"),
               DatabaseException);
  EXPECT_NE(forasDaRegra(*c), QStringList());
  c->execute("DELETE FROM _schema_paridade");
  Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(forasDaRegra(*c), QStringList());
  EXPECT_NO_THROW(
      c->execute("CREATE INDEX idx_teste_composto ON fiscal_sequencia(empresa_id, ambiente, modelo, serie)"));
  EXPECT_EQ(c->rawQuery("SELECT empresa_id FROM fiscal_sequencia WHERE id = 's1'").first().value("empresa_id"),
            QVariant(QStringLiteral("e1")));
  c->close();
}

// A server database aligned before the merge of edits kept its tables: the parity pass, which runs
// again on the next start of a program whose structure revision is newer, brings the rows as
// agreed with the central server and the fields lost to it, keyed as on the local file, and the
// look-up of one row's lost fields. Only these two tables of the reference: the whole pass is
// tested above.
TEST_P(ServerMigrationsTest, TheTablesOfTheFieldByFieldMergeReachADatabaseAlignedBeforeThem) {
  EsquemaReferencia ref;
  for (const auto& [tabela, colunas] : SchemaParitySync::esquemaReferencia())
    if (tabela == "sync_versoes_base" || tabela == "sync_conflitos_campos") ref.append({tabela, colunas});
  ASSERT_EQ(ref.size(), 2);
  auto c = freshConnection("mig_mescla");
  const RelatorioParidade r = SchemaParitySync::alinhar(*c, c->dialect(), ref);
  EXPECT_EQ(r.tabelasCriadas, (QStringList{"sync_conflitos_campos", "sync_versoes_base"}));
  EXPECT_TRUE(r.pendencias.isEmpty()) << r.pendencias.join("\n").toStdString();
  IndicesDesempenhoServidor::garantir(*c);

  const auto colunas = [&](const QString& tabela) {
    QStringList out;
    const DialectQuery q = c->dialect().getTableInfoQuery(tabela);
    for (const DbRow& row : c->rawQuery(q.sql, q.args)) out << row.value("name").toString().toLower();
    out.sort();
    return out;
  };
  EXPECT_EQ(colunas("sync_versoes_base"),
            (QStringList{"anteriores", "atualizado_em", "dados", "registro_id", "tabela", "versao"}));
  EXPECT_EQ(colunas("sync_conflitos_campos"), (QStringList{"campo", "criado_em", "id", "registro_id", "tabela", "tipo",
                                                           "valor_local", "valor_servidor"}));
  // one agreed row per table and row; a long row fits as on the local file
  const QString json = "{\"obs\":\"" + QString(5000, QLatin1Char('x')) + "\"}";
  const QString grava =
      "INSERT INTO sync_versoes_base (tabela, registro_id, versao, dados, atualizado_em) VALUES (?, ?, ?, ?, ?)";
  c->execute(grava, {"clientes", "c1", 2, json, "2026-01-01T00:00:00.000Z"});
  EXPECT_THROW(c->execute(grava, {"clientes", "c1", 3, "{}", "2026-01-01T00:00:00.000Z"}), DatabaseException);
  c->execute(grava, {"produtos", "c1", 3, "{}", "2026-01-01T00:00:00.000Z"});
  EXPECT_EQ(c->rawQuery("SELECT dados FROM sync_versoes_base WHERE tabela = 'clientes' AND registro_id = 'c1'")
                .first()
                .value("dados")
                .toString(),
            json);
  const QString indice =
      GetParam() == kPg
          ? "SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'sync_conflitos_campos' AND indexname = "
            "'idx_conflitos_campos_registro'"
          : "SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() AND table_name = "
            "'sync_conflitos_campos' AND index_name = 'idx_conflitos_campos_registro'";
  EXPECT_GT(count(*c, indice), 0);
  c->close();
}

// The official tPag table fills the payment codes' catalogue on a server as on a file, at every
// open: a code missing (an older server, a row removed) comes back, one edited is kept.
TEST_P(ServerMigrationsTest, TheTPagCatalogueHoldsEveryOfficialCodeAfterEachOpen) {
  auto c = freshConnection("mig_tpag");
  Mgr::instance().migrateAll(*c, c->dialect());
  const auto oficiais = TipoPagamentoFiscalTexto::codigosOficiais();
  ASSERT_FALSE(oficiais.isEmpty());
  const auto conferir = [&] {
    for (const auto& [codigo, descricao] : oficiais)
      EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM meios_pagamento_sefaz WHERE codigo_sefaz = ?", {codigo}), 1)
          << codigo.toStdString();
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM meios_pagamento_sefaz"), oficiais.size());
  };
  conferir();
  c->execute("DELETE FROM meios_pagamento_sefaz WHERE codigo_sefaz IN ('17', '99')");
  c->execute("UPDATE meios_pagamento_sefaz SET descricao = 'Dinheiro em espécie' WHERE codigo_sefaz = '01'");
  Mgr::instance().migrateAll(*c, c->dialect());
  conferir();
  EXPECT_EQ(c->rawQuery("SELECT descricao FROM meios_pagamento_sefaz WHERE codigo_sefaz = '01'")
                .value(0)
                .value("descricao")
                .toString(),
            "Dinheiro em espécie");
  c->close();
}

// The columns a supplier note's final entry reads its history by are indexed on the servers as on
// a file: the plan of a look-up by each goes through an index (PostgreSQL told not to walk the
// table where it may; MariaDB naming the index it can use).
TEST_P(ServerMigrationsTest, TheColumnsANotesEntryReadsByAreIndexed) {
  auto c = freshConnection("mig_ent_idx");
  Mgr::instance().migrateAll(*c, c->dialect());
  const char* const filtros[][2] = {
      {"pre_entrada_itens", "pre_entrada_id"},
      {"pre_entradas", "status"},
      {"pre_entradas", "empresa_id"},
      {"pre_entradas", "fornecedor_id"},
      {"pre_entradas", "fornecedor_cnpj_cpf"},
      {"pre_entradas", "chave_nfe"},
      {"fornecedores", "cnpj_cpf"},
      {"pedidos_compra", "fornecedor_id"},
      {"pedido_compra_recebimentos", "pedido_id"},
      {"notas_entrada_estoque", "chave_nfe"},
  };
  if (GetParam() == kPg) c->execute("SET enable_seqscan = off");
  for (const auto& [tabela, coluna] : filtros) {
    const QString sql =
        QStringLiteral("EXPLAIN SELECT * FROM %1 WHERE %2 = 'x'").arg(QLatin1String(tabela), QLatin1String(coluna));
    QStringList plano;
    for (const DbRow& r : c->rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + QLatin1Char('=') + it.value().toString();
      plano << campos.join(QLatin1Char(' '));
    }
    const QString texto = plano.join(QLatin1Char('\n'));
    // a unique key looked up on MariaDB answers from the index before the plan ("const tables")
    const DbRow linha = c->rawQuery(sql).value(0);
    const bool porIndice =
        GetParam() == kPg
            ? texto.contains(QStringLiteral("Index"))
            : !linha.value(QStringLiteral("possible_keys")).toString().isEmpty() ||
                  linha.value(QStringLiteral("Extra")).toString().contains(QStringLiteral("const tables"));
    EXPECT_TRUE(porIndice) << tabela << "." << coluna << "\n" << texto.toStdString();
  }
  if (GetParam() == kPg) c->execute("SET enable_seqscan = on");
  c->close();
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerMigrationsTest, ::testing::Values(kPg, kMy), engineName);

TEST(PostgresFullSchema, RunsTwiceOnAnEmptyDatabaseWithoutAFailureAndFollowsTheLocalSchema) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  const QStringList list = PostgresFullSchemaSync::buildStatements();
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(kPg, "esquema_pg"));
  // run as the migration runs them: its structure operation
  const auto estrutura = estruturaDoTeste();
  for (int pass = 1; pass <= 2; ++pass) {
    int failures = 0;
    for (const QString& sql : list) {
      try {
        c->execute(sql);
      } catch (const std::exception& e) {
        if (++failures <= 5) ADD_FAILURE() << "pass " << pass << ": " << sql.toStdString() << " -> " << e.what();
      }
    }
    EXPECT_EQ(failures, 0) << "pass " << pass;
  }
  // each table of the list that the local schema holds: its create, then one addition per column,
  // a text at the width the program declares for it
  int expected = 0;
  for (const auto& [tabela, colunas] : SchemaParitySync::esquemaReferencia()) {
    for (const PostgresFullSchemaSync::Tabela& t : PostgresFullSchemaSync::tabelas()) {
      if (t.nome != tabela) continue;
      const int daDefinicao = t.colunas - static_cast<int>(t.adicionadas.size());
      expected += 1 + static_cast<int>(t.adicionadas.size()) + std::min(daDefinicao, static_cast<int>(colunas.size()));
    }
  }
  EXPECT_EQ(list.size(), expected);
  RecordProperty("statements", static_cast<int>(list.size()));
  EXPECT_TRUE(list[0].startsWith(
      "CREATE TABLE IF NOT EXISTS categorias (id VARCHAR(64) PRIMARY KEY, sync_id VARCHAR(64), nome VARCHAR(255) "
      "NOT NULL,"))
      << list[0].toStdString();
  EXPECT_EQ(list[1], "ALTER TABLE categorias ADD COLUMN IF NOT EXISTS id VARCHAR(64);");
  EXPECT_TRUE(list.contains("ALTER TABLE categorias ADD COLUMN IF NOT EXISTS nome VARCHAR(255);"));
  EXPECT_TRUE(
      list.contains("ALTER TABLE categorias ADD COLUMN IF NOT EXISTS icone VARCHAR(64) NOT NULL DEFAULT 'category';"));
  EXPECT_TRUE(list.contains("ALTER TABLE estados ADD COLUMN IF NOT EXISTS id BIGINT;"));
  const auto create = [&](const char* table) {
    const QString head = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(QString::fromLatin1(table));
    for (const QString& s : list)
      if (s.startsWith(head)) return s;
    return QString();
  };
  EXPECT_EQ(create("user_roles").toStdString(),
            "CREATE TABLE IF NOT EXISTS user_roles (user_id VARCHAR(64) NOT NULL, role_id VARCHAR(64) NOT NULL);");
  EXPECT_EQ(create("configuracoes").toStdString(),
            "CREATE TABLE IF NOT EXISTS configuracoes (chave VARCHAR(64) PRIMARY KEY, valor TEXT NOT NULL);");
  EXPECT_TRUE(
      list.contains("ALTER TABLE label_templates ADD COLUMN IF NOT EXISTS cut_mode TEXT NOT NULL DEFAULT 'NONE';"));
  // the table list and what follows each local definition, as data
  int colunas = 0;
  for (const auto& t : PostgresFullSchemaSync::tabelas()) colunas += t.colunas;
  EXPECT_EQ(PostgresFullSchemaSync::tabelas().size(), 182);
  EXPECT_EQ(colunas, 3143);
  c->close();
}

TEST(ServerMigrationsPostgres, ARefusedPermissionEndsTheRunAndTheVersionRunsAgainOnceGranted) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  const DatabaseConfiguration admin = ScratchDatabases::fresh(kPg, "mig_permissao");
  const QString role = QStringLiteral("balcora_migrador_%1").arg(QCoreApplication::applicationPid());
  auto owner = ScratchDatabases::connect(admin);
  {
    // the server's roles are the harness's own structure
    const auto estrutura = estruturaDoTeste();
    owner->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    owner->execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'senha-do-migrador'").arg(role));
  }
  {
    // the server's own terms, as the program's operations send them
    const EscopoDeOperacao dono = EscopoDeOperacao::sistema(QStringLiteral("permissão do teste"));
    owner->execute(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role));
    // a table of another owner that version 15 extends
    owner->execute("CREATE TABLE formas_pagamento (id TEXT PRIMARY KEY, nome TEXT)");
    owner->execute(QStringLiteral("GRANT SELECT ON formas_pagamento TO %1").arg(role));
  }

  DatabaseConfiguration asRole = admin;
  asRole.username = role;
  asRole.password = QStringLiteral("senha-do-migrador");
  auto c = ScratchDatabases::connect(asRole);
  EXPECT_THROW(Mgr::instance().migrateAll(*c, c->dialect()), DatabaseException);
  EXPECT_EQ(recorded(*c).keys().last(), 14);

  {
    const auto estrutura = estruturaDoTeste();
    owner->execute(QStringLiteral("ALTER TABLE formas_pagamento OWNER TO %1").arg(role));
  }
  const auto next = Mgr::instance().migrateAll(*c, c->dialect());
  EXPECT_EQ(next.applied.first(), 15);
  EXPECT_EQ(recorded(*c).size(), 24);
  c->close();
  const auto estrutura = estruturaDoTeste();
  owner->execute(QStringLiteral("DROP OWNED BY %1").arg(role));
  owner->close();
  auto shared = ScratchDatabases::connect(ScratchDatabases::shared(kPg));
  shared->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(admin.database));
  shared->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
  shared->close();
}
