/*
 * Upgrades the file built by the fixture and checks the outcome from three sides: the data after
 * one normal start, the absence of writes in a further forced pass, and a structure equal to that
 * of a file created new. Each test makes its own legacy file and upgrades it by opening it as a
 * new process. The expected values follow from the rows the fixture inserts, so a change there has
 * to be carried over here.
 */
#include "legacy_fixture.h"

namespace {

using LegacyUpgradeTest = LegacySchemaTest;

TEST_F(LegacyUpgradeTest, OnePassBringsAnOldFileUpToDate) {
  makeLegacyFile();
  auto db = openAsNewProcess();  // the older version forces the full pass

  // catalogue, guard codes and the administrator's grants
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE id LIKE 'perm-%'")), 101);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions WHERE code LIKE 'WAREHOUSE_%' OR code = "
                                      "'STOCK_WAREHOUSE_CHANGE' OR code LIKE 'STOCK_ADJUSTMENT_%' OR code LIKE "
                                      "'STOCK_LOSS_%'")),
            13);
  // Counts permissions without an allowed grant for the administrator, so zero means that none was
  // missed, including those whose id does not start with 'perm-'.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions p WHERE NOT EXISTS (SELECT 1 FROM "
                                      "role_permissions rp WHERE rp.role_id = 'role-admin' AND rp.permission_code = "
                                      "p.code AND rp.allowed = 1)")),
            0);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM roles WHERE is_system = 1")), 9);
  // The administrator's grants for codes outside the 'perm-' catalogue are left out of this total;
  // the grants of the other roles all count.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id != 'role-admin' OR "
                                      "permission_code IN (SELECT code FROM permissions WHERE id LIKE 'perm-%')")),
            266);
  // administrators by flag or by the login "admin"
  const auto links = db->rawQuery(QStringLiteral(
      "SELECT u.login FROM user_roles ur JOIN usuarios u ON u.id = ur.user_id WHERE ur.role_id = 'role-admin' "
      "ORDER BY u.login"));
  // Fatal on purpose, as the next lines index both rows.
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0].value(QStringLiteral("login")).toString(), QStringLiteral("admin"));
  EXPECT_EQ(links[1].value(QStringLiteral("login")).toString(), QStringLiteral("gerente"));

  // users: under the shop's id (its company row's, as its store), text ids, hashed passwords
  const auto users = db->rawQuery(
      QStringLiteral("SELECT id, login, senha, password_hash, empresa_id, cargo FROM usuarios ORDER BY login"));
  // Ordering by login fixes the positions used below: 0 is admin, 1 gerente, 2 longo and 3
  // operador.
  ASSERT_EQ(users.size(), 4);
  for (const auto& u : users) {
    EXPECT_EQ(u.value(QStringLiteral("senha")).toString(), QString()) << u.value("login").toString().toStdString();
    EXPECT_FALSE(u.value(QStringLiteral("password_hash")).toString().isEmpty());
    EXPECT_EQ(u.value(QStringLiteral("empresa_id")).toString(), QStringLiteral("emp-1"));
    EXPECT_EQ(u.value(QStringLiteral("cargo")).toString(), QStringLiteral("Operador"));
  }
  EXPECT_EQ(users[0].value(QStringLiteral("id")).toString(), QStringLiteral("1"));
  EXPECT_TRUE(hashOf(users[0].value(QStringLiteral("password_hash")).toString(), QStringLiteral("1234")));
  // Already a digest, so it must move over as it stands; hashing it a second time would lock the
  // user out.
  EXPECT_EQ(users[1].value(QStringLiteral("password_hash")).toString(), QString::fromLatin1(kSha));  // gerente
  // the long clear password stays usable
  EXPECT_TRUE(hashOf(users[2].value(QStringLiteral("password_hash")).toString(), QString(80, QLatin1Char('x'))));

  // the same login: refused twice in one company, accepted in another
  const QString insertUser = QStringLiteral(
      "INSERT INTO usuarios (id, nome, login, senha, cargo, permissoes_json, criado_em, empresa_id) VALUES (?, 'X', "
      "'operador', '', 'Operador', '{}', '2024-01-01', ?)");
  // 'operador' already exists in emp-1 from the upgrade. The second insert uses the same login in
  // emp-2, which the old table's global UNIQUE would have refused, so the pair shows that
  // uniqueness is now per company.
  EXPECT_THROW(db->execute(insertUser, {"u-dup", "emp-1"}), DatabaseException);
  EXPECT_NO_THROW(db->execute(insertUser, {"u-other", "emp-2"}));

  // documents as digits
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT cnpj, cep, telefone, inscricao_estadual FROM empresa"))
                .first()
                .value(QStringLiteral("cnpj"))
                .toString(),
            QStringLiteral("12345678000190"));
  const auto cli = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = 'cli-1'")).first();
  EXPECT_EQ(cli.value(QStringLiteral("cpf_cnpj")).toString(), QStringLiteral("12345678909"));
  // '(91) 3222-1111' loses its brackets, space and hyphen and keeps the area code.
  EXPECT_EQ(cli.value(QStringLiteral("telefone")).toString(), QStringLiteral("9132221111"));
  EXPECT_EQ(cli.value(QStringLiteral("cep")).toString(), QStringLiteral("66000000"));
  EXPECT_EQ(cli.value(QStringLiteral("celular")).toString(), QString());
  // Needed beside the line above, because a NULL also reads as an empty string; together they show
  // that the NULL became empty text.
  EXPECT_FALSE(cli.value(QStringLiteral("celular")).isNull());

  // sync identity
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM produtos WHERE sync_id IS NULL OR sync_id != id")), 0);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_produtos_sync_id'")), 1);
  EXPECT_FALSE(hasColumn(*db, QStringLiteral("label_templates"), QStringLiteral("sync_id")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("roles"), QStringLiteral("sync_id")));

  // head office, its terminal, default warehouse with the products' stock
  const auto filial = db->rawQuery(QStringLiteral("SELECT * FROM filiais")).first();
  EXPECT_EQ(filial.value(QStringLiteral("id")).toString(), QStringLiteral("filial-matriz"));
  EXPECT_EQ(filial.value(QStringLiteral("empresa_id")).toString(), QStringLiteral("emp-1"));
  // The city comes from the company row, the only place where the fixture wrote it.
  EXPECT_EQ(filial.value(QStringLiteral("cidade")).toString(), QStringLiteral("Ananindeua"));
  // Compared as text, so the order of the keys and the lack of spaces count too.
  EXPECT_EQ(filial.value(QStringLiteral("configuracoes_json")).toString(),
            QStringLiteral(R"({"fiscal_ativo":true,"terminal_configurado":true,"usuarios_vinculados":1})"));
  EXPECT_EQ(filial.value(QStringLiteral("default_warehouse_id")).toString(),
            QStringLiteral("armazem-principal-filial-matriz"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE nome = 'Caixa 01' AND filial_id = "
                                      "'filial-matriz'")),
            1);
  // One scope for each of the four users the fixture made; 'u-other' was inserted after the
  // upgrade and has none.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_scopes WHERE scope_value = 'filial-matriz'")), 4);
  const auto saldos = db->rawQuery(QStringLiteral(
      "SELECT s.produto_id, s.quantidade, p.estoque FROM armazem_estoque_saldos s JOIN produtos p ON p.id = "
      "s.produto_id WHERE s.armazem_id = 'armazem-principal-filial-matriz'"));
  // The loop below sees only balances that exist, so this count is what catches a live product
  // left without one.
  EXPECT_EQ(saldos.size(), count(*db, QStringLiteral("SELECT COUNT(*) FROM produtos WHERE deletado_em IS NULL")));
  for (const auto& s : saldos) {
    // p1 should hold 5.0 and p2 2.5, the stock each had in the old file.
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("quantidade")).toDouble(), s.value(QStringLiteral("estoque")).toDouble());
  }
  // p3 still had a stock of 7.0, but a deleted product gets no balance.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE produto_id = 'p3'")), 0);

  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM motivos_ajuste_estoque")), 8);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE is_system = 1")), 19);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_template_elements")), 83);
  // the restaurant's tables, without rows of a placeholder company: its own come when it opens
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_ambientes")), 0);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas")), 0);
  // the promotional price of the live product became a promotion
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM promocao_itens WHERE produto_id = 'p1' AND "
                                      "preco_promocional_centavos = 1990")),
            1);
  // Together with the check above this rules out promotions for p2, priced at 0, and for the
  // deleted p3.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM promocoes")), 1);
  expectHealthy(*db);
  db->close();
}

TEST_F(LegacyUpgradeTest, SecondForcedPassWritesNothing) {
  makeLegacyFile();
  openAsNewProcess()->close();
  QByteArray before;
  {
    // Opened raw so that the first fingerprint shows the file exactly as the upgrade left it,
    // before the forced pass.
    auto db = openRaw(path());
    before = fingerprintButRoleStamps(*db);
    // The second argument forces the pass even though the file is already up to date.
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(fingerprintButRoleStamps(*db), before);
    expectHealthy(*db);
    db->close();
  }
}

TEST_F(LegacyUpgradeTest, OldAndNewFilesEndWithTheSameStructure) {
  makeLegacyFile();
  openAsNewProcess()->close();
  QStringList legacy;
  {
    auto db = openRaw(path());
    legacy = structure(*db);
    db->close();
  }
  QTemporaryDir other;
  const QString fresh = other.filePath(QStringLiteral("pdv.db"));
  // The cache outlives a single open within the process, so it is cleared before each one to make
  // both behave like a separate start.
  DatabaseMigrations::resetColumnsEnsuredCache();
  DatabaseHelper::openLocal(fresh)->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto db = DatabaseHelper::openLocal(fresh);  // the second start runs the full pass
  const QStringList created = structure(*db);
  db->close();
  // Checked in both directions, one line at a time, so a failure names the table or index and
  // tells which of the two files has it.
  for (const QString& line : created) EXPECT_TRUE(legacy.contains(line)) << "só no novo: " << line.toStdString();
  for (const QString& line : legacy) EXPECT_TRUE(created.contains(line)) << "só no antigo: " << line.toStdString();
}

}  // namespace
