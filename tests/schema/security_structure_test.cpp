/*
 * Checks the permission catalogue, built-in roles, grants and user links that a local database
 * file receives, and two structure upgrades, one for reconciliation and one for supervisor
 * releases. The tests work on real files: one is opened through the helper, changed in SQL to
 * resemble user edits or an older layout, then brought up to date and queried again. The update
 * runs either by a direct call on the open connection or by reopening a file whose recorded
 * revision was lowered. On the second route the earlier connection is closed first and the
 * per-process cache is cleared before the open.
 */
#include "schema_fixture.h"

#include "core/database/migrations/security_catalog.h"

namespace {

using SecurityStructureTest = SchemaTest;

// The column name is spliced into the SQL because a placeholder binds values, not identifiers. A
// missing role and a NULL field both come back as an empty string, so a match with a non-empty
// text also proves that the row exists.
QString roleField(DatabaseExecutor& db, const QString& id, const QString& column) {
  const auto rows = db.rawQuery(QStringLiteral("SELECT %1 FROM roles WHERE id = ?").arg(column), {id});
  return rows.isEmpty() ? QString() : rows.first().value(column).toString();
}

TEST_F(SecurityStructureTest, CatalogueRolesAndGrantsExactlyAsBuiltIn) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);

  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions")), 101);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE is_critical = 1")), 43);
  const auto first = db->rawQuery(QStringLiteral("SELECT * FROM permissions ORDER BY rowid LIMIT 1")).first();
  EXPECT_EQ(first.value(QStringLiteral("id")).toString(), QStringLiteral("perm-PDV_VIEW"));
  EXPECT_EQ(first.value(QStringLiteral("ordem")).toInt(), 10);
  // order: module base plus position
  for (const auto& [code, ordem] : QList<QPair<QString, int>>{{"PDV_USE_CREDIT", 35},
                                                              {"SALE_VIEW", 20},
                                                              {"ENTRY_CANCEL", 43},
                                                              {"AUDIT_VIEW", 140},
                                                              {"REPORT_EXPORT", 126}}) {
    // A code absent from the table makes count return -1, which equals none of these positions, so
    // this checks presence as well as order.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT ordem FROM permissions WHERE code = ?"), {code}), ordem)
        << code.toStdString();
  }
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM roles")), 9);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions")), 266);
  for (const auto& [role, grants] : QList<QPair<QString, int>>{{"role-admin", 101},
                                                               {"role-supervisor", 69},
                                                               {"role-operador-caixa", 31},
                                                               {"role-financeiro", 12},
                                                               {"role-fiscal", 13},
                                                               {"role-compras", 12},
                                                               {"role-estoque", 7},
                                                               {"role-gerencia", 18},
                                                               {"role-consulta", 3}}) {
    // The nine figures add up to the total checked above: 101 + 69 + 31 + 12 + 13 + 12 + 7 + 18 +
    // 3 = 266. Changing a built-in grant means changing the role's figure here and the total,
    // which is checked again after the second run.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = ?"), {role}), grants)
        << role.toStdString();
  }
  // The stored JSON is compared as text, so key order, spacing and the decimal in 100.0 all count,
  // not just the parsed values.
  EXPECT_EQ(roleField(*db, QStringLiteral("role-admin"), QStringLiteral("parametros_json")),
            QStringLiteral(R"({"max_discount_percent":100.0,"max_refund_cents":10000000})"));
  EXPECT_EQ(roleField(*db, QStringLiteral("role-consulta"), QStringLiteral("parametros_json")), QStringLiteral("{}"));
  EXPECT_EQ(
      count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE permission_code = 'CASH_BALANCE_VIEW'")),
      1);
  // the seeded admin is linked; a link is never doubled
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_roles WHERE role_id = 'role-admin'")), 1);
  // Running again over a complete file must leave the totals alone: a grant or link inserted twice
  // would raise 266 or 1.
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions")), 266);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_roles")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions")), 101);
  expectHealthy(*db);
}

// A code nothing checks leaves the catalogue: an older file loses it with its grants and
// exceptions at its next open, and no later run writes it again; the codes after it keep
// their place in the order.
TEST_F(SecurityStructureTest, ARetiredCodeLeavesOlderFilesWithItsGrants) {
  // The codes come from the catalogue itself, which still lists the retired ones with a flag. The
  // fixed size below keeps the loops from passing over an empty list.
  QStringList retirados;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions())
    if (p.retirado) retirados << QString::fromUtf8(p.code);
  ASSERT_EQ(retirados.size(), 17);
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    for (const QString& c : retirados)
      EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE code = ?"), {c}), 0)
          << c.toStdString();
    // A retired code still takes up its position: if it were dropped from the numbering, the codes
    // after it would move down and this 17 would change.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT ordem FROM permissions WHERE code = 'PDV_CUSTOMER_CHANGE'")), 17);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT ordem FROM permissions WHERE code = 'PDV_USE_CREDIT'")), 35);
    db->close();
  }
  {
    // as an earlier build left them: offered, granted and given as exceptions
    auto raw = SqliteDatabase::open(path());
    // Exceptions are stored by user id, not login, so the id is read from the file before the rows
    // are built.
    const QString admin =
        raw->rawQuery(QStringLiteral("SELECT id FROM usuarios WHERE login = 'admin'")).value(0).value("id").toString();
    for (const QString& c : retirados) {
      // The id follows the same perm- plus code form as the catalogue's rows, so the final count
      // by that prefix would include any of these left behind.
      raw->execute(QStringLiteral("INSERT INTO permissions (id, code, modulo, nome, is_critical, ordem) VALUES "
                                  "(?, ?, 'PDV', 'Antiga', 1, 16)"),
                   {QStringLiteral("perm-") + c, c});
      // Three roles get the grant, so the cleanup has to work by code and not just for the
      // administrator.
      for (const char* role : {"role-admin", "role-supervisor", "role-financeiro"})
        raw->execute(
            QStringLiteral("INSERT INTO role_permissions (role_id, permission_code, allowed) VALUES (?, ?, 1)"),
            {QString::fromLatin1(role), c});
      raw->execute(QStringLiteral("INSERT INTO user_permission_overrides (user_id, permission_code, effect, "
                                  "concedido_em) VALUES (?, ?, 'GRANT', '2024-01-01T00:00:00Z')"),
                   {admin, c});
    }
    // One revision below the current one makes the next open treat the file as older and run the
    // full pass. Without this the leftovers could stay, since the file would already count as up
    // to date.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // The revision was lowered by one above, so finding the current value shows that the pass ran
  // and recorded its result.
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  for (const QString& c : retirados)
    for (const char* sql : {"SELECT COUNT(*) FROM permissions WHERE code = ?",
                            "SELECT COUNT(*) FROM role_permissions WHERE permission_code = ?",
                            "SELECT COUNT(*) FROM user_permission_overrides WHERE permission_code = ?"})
      EXPECT_EQ(count(*db, QString::fromLatin1(sql), {c}), 0) << sql << " " << c.toStdString();
  // The supervisor went from 69 to 86 grants with the 17 inserted above; 69 again means the
  // retired ones left and the valid ones stayed.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-supervisor'")), 69);
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE id LIKE 'perm-%'")), 101);
  expectHealthy(*db);
}

TEST_F(SecurityStructureTest, LaterRunsRestoreBuiltInRolesAndKeepUserChoices) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);
  // Three fields of one role are changed together because they are treated differently: the name
  // and the parameters are restored, while the inactive state is kept as the user's choice.
  db->execute(
      QStringLiteral("UPDATE roles SET nome = 'Chefe', parametros_json = '{}', ativo = 0 WHERE id = "
                     "'role-supervisor'"));
  db->execute(QStringLiteral("UPDATE permissions SET nome = 'Meu nome' WHERE code = 'PDV_VIEW'"));
  // A grant switched off keeps its row, whereas the next statement removes a row entirely. The
  // later run respects the first and recreates the second, so withdrawing a built-in grant for
  // good means setting allowed to 0.
  db->execute(
      QStringLiteral("UPDATE role_permissions SET allowed = 0 WHERE role_id = 'role-consulta' AND "
                     "permission_code = 'SALE_VIEW'"));
  db->execute(
      QStringLiteral("DELETE FROM role_permissions WHERE role_id = 'role-estoque' AND permission_code = "
                     "'STOCK_VIEW'"));
  db->execute(QStringLiteral("DELETE FROM permissions WHERE code = 'FISCAL_CANCEL'"));
  // This code is not in the catalogue. It must survive the next run and be granted to the
  // administrator role alone.
  db->execute(
      QStringLiteral("INSERT INTO permissions (id, code, modulo, nome) VALUES ('x1', 'NOVO_CODIGO', 'PDV', "
                     "'Novo')"));
  // The replacement is applied to the text before it is executed, so the row inserted carries
  // SALE_VIEW_OUTRO and the catalogue's own SALE_VIEW is not involved.
  db->execute(QStringLiteral("INSERT INTO permissions (id, code, modulo, nome) VALUES ('x2', 'SALE_VIEW', 'PDV', 'x')")
                  .replace(QStringLiteral("SALE_VIEW"), QStringLiteral("SALE_VIEW_OUTRO")));
  db->execute(QStringLiteral("UPDATE usuarios SET is_admin = 0 WHERE login = 'admin'"));  // still linked by login
  db->execute(QStringLiteral("UPDATE usuarios SET is_admin = 1 WHERE login = 'operador'"));

  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);

  EXPECT_EQ(roleField(*db, QStringLiteral("role-supervisor"), QStringLiteral("nome")), QStringLiteral("Supervisor"));
  EXPECT_TRUE(roleField(*db, QStringLiteral("role-supervisor"), QStringLiteral("parametros_json"))
                  .startsWith(QStringLiteral(R"({"max_discount_percent":15.0,)")));
  EXPECT_EQ(roleField(*db, QStringLiteral("role-supervisor"), QStringLiteral("ativo")), QStringLiteral("0"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE nome = 'Meu nome'")), 1);
  // Zero here means the row is present with the grant off; a deleted row would give -1.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT allowed FROM role_permissions WHERE role_id = 'role-consulta' AND "
                                      "permission_code = 'SALE_VIEW'")),
            0);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-estoque' AND "
                                      "permission_code = 'STOCK_VIEW' AND allowed = 1")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE id = 'perm-FISCAL_CANCEL'")), 1);
  // One grant in total, and the next check finds it under role-admin, so together they rule out
  // the other roles.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE permission_code = 'NOVO_CODIGO'")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE permission_code = 'NOVO_CODIGO' "
                                      "AND role_id = 'role-admin'")),
            1);
  // One link is the admin user's and the other belongs to operador, who was flagged as
  // administrator before the second run.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_roles WHERE role_id = 'role-admin'")), 2);
  // referenced roles and users cannot go
  EXPECT_THROW(db->execute(QStringLiteral("DELETE FROM roles WHERE id = 'role-admin'")), DatabaseException);
  EXPECT_THROW(db->execute(QStringLiteral("DELETE FROM usuarios WHERE login = 'admin'")), DatabaseException);
  expectHealthy(*db);
}

TEST_F(SecurityStructureTest, ReconciliationColumnsOnWhatExists) {
  auto db = openAsNewProcess();
  ASSERT_FALSE(hasColumn(*db, QStringLiteral("livro_caixa"), QStringLiteral("conciliado")));  // a pass adds it later
  // With one table gone, the upgrade has to pass over it and still add its columns to the others,
  // rather than fail on the first missing name.
  db->execute(QStringLiteral("DROP TABLE contas_pagar"));
  DatabaseMigrations::garantirEstruturaConciliacao(*db);
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("livro_caixa"), QStringLiteral("conciliado")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("contas_receber"), QStringLiteral("data_conciliacao")));
  // The fingerprint covers the rows and the CREATE statements, so the second run may change
  // neither data nor structure.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaConciliacao(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

// A file whose supervisor's releases stored no amount: the next open adds the column, empty on the
// releases already there, and a new release keeps what it covers.
TEST_F(SecurityStructureTest, AnOlderFileGetsTheAmountOfTheReleases) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Dropping the column from a current file rebuilds the older layout, and the row inserted next
    // therefore has no amount to carry over.
    raw->execute(QStringLiteral("ALTER TABLE supervisor_authorizations DROP COLUMN valor_autorizado"));
    raw->execute(QStringLiteral(
        "INSERT INTO supervisor_authorizations (id, solicitante_id, solicitante_nome, autorizador_id, "
        "autorizador_nome, permissao_codigo, operacao, criado_em, expira_em) VALUES ('l1', 'u1', 'Caixa', 'u2', "
        "'Chefe', 'CASH_SANGRIA', 'CASH_SANGRIA', '2026-12-01T10:00:00.000Z', '2026-12-01T10:05:00.000Z')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  ASSERT_TRUE(hasColumn(*db, QStringLiteral("supervisor_authorizations"), QStringLiteral("valor_autorizado")));
  const DbRow l = db->rawQuery(QStringLiteral("SELECT * FROM supervisor_authorizations WHERE id = 'l1'")).value(0);
  // This check has to go with the next one: if the row had been lost, value(0) would give an empty
  // row whose amount also reads as null.
  EXPECT_EQ(l.value(QStringLiteral("permissao_codigo")).toString(), QStringLiteral("CASH_SANGRIA"));
  EXPECT_TRUE(l.value(QStringLiteral("valor_autorizado")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
