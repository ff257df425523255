/*
 * Runs the branch guard, garantirEstruturaFiliais, on SQLite files in different starting states
 * and checks with plain SQL what it creates, keeps and adds. The usual path is to open a file,
 * shape its rows or tables, run the guard and read the result. Where a repeat must change nothing,
 * a fingerprint taken after one run is compared with one taken after the next. The last test goes
 * through reopening instead: it writes outdated rows, lowers the recorded structure revision and
 * lets the next open clean the file.
 */
#include "schema_fixture.h"

namespace {

using BranchesStructureTest = SchemaTest;

// A new file with the security tables, which the branch and warehouse guards fill.
std::shared_ptr<SqliteDatabase> prepared(BranchesStructureTest& t, std::shared_ptr<SqliteDatabase> db) {
  (void)t;
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);
  // With no company row, the head office cannot copy company data and has to fall back on its
  // defaults.
  db->execute(QStringLiteral("DELETE FROM empresa"));
  return db;
}

TEST_F(BranchesStructureTest, WithoutCompanyTheHeadOfficeTakesTheDefaults) {
  auto db = prepared(*this, openAsNewProcess());
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  const auto f = db->rawQuery(QStringLiteral("SELECT * FROM filiais")).first();
  EXPECT_EQ(f.value(QStringLiteral("empresa_id")).toString(), QStringLiteral("empresa-principal"));
  EXPECT_EQ(f.value(QStringLiteral("cidade")).toString(), QStringLiteral("Belém"));
  EXPECT_EQ(f.value(QStringLiteral("uf")).toString(), QStringLiteral("PA"));
  // A missing CNPJ is stored as NULL, not as an empty string.
  EXPECT_TRUE(f.value(QStringLiteral("cnpj")).isNull());
  EXPECT_TRUE(
      f.value(QStringLiteral("configuracoes_json")).toString().contains(QStringLiteral("\"fiscal_ativo\":false")));
  // The creation time is expected without the trailing Z that marks UTC.
  EXPECT_FALSE(f.value(QStringLiteral("criado_em")).toString().endsWith(QLatin1Char('Z')));
  const auto t = db->rawQuery(QStringLiteral("SELECT * FROM loja_computadores")).first();
  EXPECT_EQ(t.value(QStringLiteral("empresa_id")).toString(), QStringLiteral("empresa-principal"));
  EXPECT_EQ(t.value(QStringLiteral("descricao")).toString(), QStringLiteral("Frente de caixa principal"));
  // the chain ran: warehouse, balances, reasons and both permission groups granted to the administrator
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM armazens WHERE id = 'armazem-principal-filial-matriz' AND "
                                      "codigo = 'ARM001' AND is_padrao = 1")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM motivos_ajuste_estoque")), 8);
  // Thirteen codes are the ones the branch and warehouse guards add, the same number the test
  // without an administrator role finds in its whole table. Ids starting with perm- are left out
  // so that other permissions in the same order range do not raise the count.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-admin' AND "
                                      "permission_code IN (SELECT code FROM permissions WHERE ordem BETWEEN 56 AND 78 "
                                      "AND id NOT LIKE 'perm-%')")),
            13);
  // Taken after the first run, so a duplicate row or a rewritten value from the second run shows
  // as a difference.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  EXPECT_EQ(fingerprint(*db), once);
  expectHealthy(*db);
}

TEST_F(BranchesStructureTest, ExistingBranchesTerminalsAndWarehousesAreRespected) {
  auto db = prepared(*this, openAsNewProcess());
  // The first run creates the head office and the seeded rows; what is inserted below is then
  // judged by a second run.
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  // a deleted branch without terminals, a branch whose only terminal is deleted, and a branch
  // with two warehouses, neither the default
  db->execute(
      QStringLiteral("INSERT INTO filiais (id, empresa_id, nome, criado_em, deletado_em) VALUES ('f-del', "
                     "'e', 'Fechada', 'x', 'y')"));
  db->execute(QStringLiteral("INSERT INTO filiais (id, empresa_id, nome, criado_em) VALUES ('f-2', 'e', 'Dois', 'x')"));
  db->execute(
      QStringLiteral("INSERT INTO loja_computadores (id, empresa_id, filial_id, nome, criado_em, deletado_em) "
                     "VALUES ('t-old', 'e', 'f-2', 'Velho', 'x', 'y')"));
  db->execute(
      QStringLiteral("INSERT INTO armazens (id, empresa_id, filial_id, codigo, nome, criado_em) VALUES "
                     "('a1', 'e', 'f-2', 'A1', 'Um', 'x'), ('a2', 'e', 'f-2', 'A2', 'Dois', 'x')"));
  // No warehouse with this id is inserted here: a value already set has to be kept as it is, not
  // recalculated.
  db->execute(QStringLiteral("UPDATE filiais SET default_warehouse_id = 'outro' WHERE id = 'filial-matriz'"));
  // The seeded reason is replaced by one with another id but the same code. A guard that looked
  // only for its own id would find it missing and try to add a second QUEBRA.
  db->execute(QStringLiteral("DELETE FROM motivos_ajuste_estoque WHERE id = 'motivo-quebra'"));
  db->execute(
      QStringLiteral("INSERT INTO motivos_ajuste_estoque (id, codigo, descricao, tipo, criado_em) VALUES "
                     "('meu-quebra', 'QUEBRA', 'Minha', 'QUEBRA', 'x')"));
  DatabaseMigrations::garantirEstruturaFiliais(*db);

  // Branches without terminals get one even when deleted. For f-2 the deleted terminal already
  // counts, so none is added and the total stays at 1.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE filial_id = 'f-del'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE filial_id = 'f-2'")), 1);
  // Unlike terminals, warehouses are not created for a deleted branch.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM armazens WHERE filial_id = 'f-del'")), 0);
  // Neither of the two warehouses was the default, so the guard must promote exactly one, without
  // leaving both or none marked.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM armazens WHERE filial_id = 'f-2' AND is_padrao = 1")), 1);
  // Only the first letter is compared, so the test does not fix which of a1 and a2 is chosen.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = 'f-2'"))
                .first()
                .value(QStringLiteral("default_warehouse_id"))
                .toString()
                .left(1),
            QStringLiteral("a"));
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = 'filial-matriz'"))
                .first()
                .value(QStringLiteral("default_warehouse_id"))
                .toString(),
            QStringLiteral("outro"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM motivos_ajuste_estoque WHERE codigo = 'QUEBRA'")), 1);
  // The added branches must not become head offices, even though f-2 is active and has warehouses
  // of its own.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM filiais WHERE is_matriz = 1")), 1);
}

TEST_F(BranchesStructureTest, CompanyDataAndPermissionsWithoutTheAdministratorRole) {
  // Does not use prepared(), because the security tables are built by hand below in a state that
  // helper would not leave: permissions without any role.
  auto db = openAsNewProcess();
  db->execute(QStringLiteral("DELETE FROM empresa"));
  // The company has a CNPJ but an empty inscricao_estadual, and fiscal_ativo is still expected to
  // be false. Its id, city and state should replace the head office defaults.
  db->execute(
      QStringLiteral("INSERT INTO empresa (id, cnpj, razao_social, inscricao_estadual, cidade, uf, criado_em, "
                     "atualizado_em) VALUES ('emp-9', '1', 'R', '', 'Santarém', 'PA', 'x', 'x')"));
  // permissions exist, roles do not: grants fail, codes stay
  db->execute(
      QStringLiteral("CREATE TABLE permissions (id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, modulo TEXT "
                     "NOT NULL, nome TEXT NOT NULL, descricao TEXT, is_critical INTEGER NOT NULL DEFAULT 0, "
                     "ordem INTEGER NOT NULL DEFAULT 0)"));
  db->execute(QStringLiteral("CREATE TABLE roles (id TEXT PRIMARY KEY, nome TEXT)"));
  // The reference to roles is what makes a grant fail here: roles stays empty, so with foreign
  // keys enforced no role_id can be valid.
  db->execute(
      QStringLiteral("CREATE TABLE role_permissions (role_id TEXT NOT NULL REFERENCES roles(id), "
                     "permission_code TEXT NOT NULL, allowed INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (role_id, "
                     "permission_code))"));
  db->execute(
      QStringLiteral("CREATE TABLE user_scopes (id TEXT PRIMARY KEY, user_id TEXT, scope_type TEXT, scope_value "
                     "TEXT, permitido INTEGER, criado_em TEXT)"));
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  const auto f = db->rawQuery(QStringLiteral("SELECT * FROM filiais")).first();
  EXPECT_EQ(f.value(QStringLiteral("empresa_id")).toString(), QStringLiteral("emp-9"));
  EXPECT_EQ(f.value(QStringLiteral("cidade")).toString(), QStringLiteral("Santarém"));
  EXPECT_TRUE(
      f.value(QStringLiteral("configuracoes_json")).toString().contains(QStringLiteral("\"fiscal_ativo\":false")));
  // The guard must get past the refused grants: all 13 codes are present, no grant is, and the
  // rest of its work is done.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions")), 13);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions")), 0);
  // The table was created empty, so both scopes come from the guard and do not depend on any role.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_scopes")), 2);
}

// A file from before branches and warehouses: the guard adds their columns (it asks before adding,
// instead of letting SQLite refuse a column already there), and a second run leaves the file as it was.
TEST_F(BranchesStructureTest, OlderFileGetsTheBranchAndWarehouseColumnsOnce) {
  const struct {
    const char* tabela;
    const char* coluna;
  } colunas[] = {{"caixas", "filial_id"},
                 {"vendas", "filial_id"},
                 {"filiais", "default_warehouse_id"},
                 {"vendas", "armazem_id"},
                 {"movimentacoes_estoque", "filial_id"},
                 {"movimentacoes_estoque", "armazem_id"},
                 {"movimentacoes_estoque", "origem_tipo"},
                 {"movimentacoes_estoque", "origem_id"}};
  startAfterOpens(2);
  auto db = SqliteDatabase::open(path());  // as it is on disk, without the open's column pass
  // the indexes that hold those columns came with them
  for (const char* indice : {"idx_mov_estoque_origem", "idx_vendas_filial_status_total", "idx_vendas_filial_data"})
    db->execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(indice)));
  // SQLite refuses to drop a column that an index uses, which is why the indexes go first.
  for (const auto& c : colunas) {
    db->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(c.tabela), QLatin1String(c.coluna)));
    // Proves the column is really gone; otherwise the check after the guard would pass without the
    // guard having added anything.
    ASSERT_FALSE(hasColumn(*db, QLatin1String(c.tabela), QLatin1String(c.coluna)));
  }
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  // One call must restore all the columns, including those of tables listed more than once; the
  // message names the table and column that failed.
  for (const auto& c : colunas)
    EXPECT_TRUE(hasColumn(*db, QLatin1String(c.tabela), QLatin1String(c.coluna))) << c.tabela << "." << c.coluna;
  // On the second run the columns are already there, so the guard must neither fail on them nor
  // alter the file.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaFiliais(*db);
  EXPECT_EQ(fingerprint(*db), once);
  expectHealthy(*db);
}

// The adjustment codes no action asks (cancelling, reversing and the fiscal treatment of an
// adjustment) leave a file that an earlier build seeded, with their grants and exceptions,
// at its next open; the codes the stock guards do check stay.
TEST_F(BranchesStructureTest, AnOlderFileLosesTheAdjustmentCodesNothingChecks) {
  const QStringList retirados{"STOCK_ADJUSTMENT_CANCEL", "STOCK_ADJUSTMENT_REVERSE", "STOCK_ADJUSTMENT_FISCAL_VIEW",
                              "STOCK_ADJUSTMENT_FISCAL_PROCESS"};
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    // Starting point: a file built by the current code does not have these codes, so any found
    // later come from the rows written by hand below.
    for (const QString& c : retirados)
      EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE code = ?"), {c}), 0)
          << c.toStdString();
    // Closed before the same file is opened directly, so the rows below are written to what is on
    // disk.
    db->close();
  }
  {
    // as an earlier build left them: offered, granted and given as exceptions
    auto raw = SqliteDatabase::open(path());
    // The exceptions need a real user id. If no admin row existed, value(0) would give an empty
    // row and the id would be an empty string.
    const QString admin =
        raw->rawQuery(QStringLiteral("SELECT id FROM usuarios WHERE login = 'admin'")).value(0).value("id").toString();
    for (const QString& c : retirados) {
      // These ids are made up for the test, so the clean-up has to find the permissions by code; a
      // search by seeded id would miss them.
      raw->execute(QStringLiteral("INSERT INTO permissions (id, code, modulo, nome, is_critical, ordem) VALUES "
                                  "(?, ?, 'ESTOQUE', 'Antiga', 1, 75)"),
                   {QStringLiteral("antiga-") + c, c});
      // Two roles for each of the four codes make eight grants, plus one exception per code for
      // the admin, so each table has something to lose.
      for (const char* role : {"role-admin", "role-estoque"})
        raw->execute(
            QStringLiteral("INSERT INTO role_permissions (role_id, permission_code, allowed) VALUES (?, ?, 1)"),
            {QString::fromLatin1(role), c});
      raw->execute(QStringLiteral("INSERT INTO user_permission_overrides (user_id, permission_code, effect, "
                                  "concedido_em) VALUES (?, ?, 'GRANT', '2024-01-01T00:00:00Z')"),
                   {admin, c});
    }
    // One below the current revision makes the file count as older, so that the next open runs the
    // structure pass.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Shows that the pass ran to the point of recording the current revision, not only that the rows
  // are gone.
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  // Each of the four codes is looked up in three tables, twelve counts in all, since a grant or
  // exception left behind would name a permission that no longer exists.
  for (const QString& c : retirados)
    for (const char* sql : {"SELECT COUNT(*) FROM permissions WHERE code = ?",
                            "SELECT COUNT(*) FROM role_permissions WHERE permission_code = ?",
                            "SELECT COUNT(*) FROM user_permission_overrides WHERE permission_code = ?"})
      EXPECT_EQ(count(*db, QString::fromLatin1(sql), {c}), 0) << sql << " " << c.toStdString();
  // Counts both families together: a clean-up that removed too much would fall below five, and one
  // that left a retired code would go above it. In LIKE the underscore matches any single
  // character, which does not matter for these names.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE code LIKE 'STOCK_ADJUSTMENT_%' OR code "
                                      "LIKE 'STOCK_LOSS_%'")),
            5);
  expectHealthy(*db);
}

}  // namespace
