/*
 * These tests create a database file from nothing and check the tables, first rows, constraints
 * and initial passwords that result. Some open it through openAsNewProcess, which also runs what
 * follows the creation; the password tests that need a file use createNamed, which hands the path
 * to onCreate so that the password file can be located from it. Small helpers read back the stored
 * hashes and the password file, and the two are then checked against each other. Password tests
 * depend on an environment variable of the whole process, so each sets or clears it before
 * anything else. The last test reads the embedded list of localities without a database.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "core/data/localidades_embutidas.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/initial_password.h"
#include "core/security/password_security_service.h"
#include "schema_fixture.h"

namespace {

using CreationTest = SchemaTest;

// Checks the file in two states: right after the process that created it, when some columns are
// still absent, and after a second open that completes them.
TEST_F(CreationTest, NewFileHasBaseTablesAndFirstRows) {
  auto db = openAsNewProcess();
  EXPECT_EQ(db->schemaVersion(), 4);

  // categories: seven, one timestamp, distinct v7 ids, the same on every installation
  const auto cats = db->rawQuery(QStringLiteral("SELECT * FROM categorias ORDER BY rowid"));
  ASSERT_EQ(cats.size(), 7);
  QSet<QString> ids;
  // The third group must start with 7, the UUID version, and the fourth with 8, 9, a or b, the
  // variant.
  const QRegularExpression v7(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  const QString ts = cats.first().value(QStringLiteral("criado_em")).toString();
  EXPECT_TRUE(ts.endsWith(QLatin1Char('Z')));
  QStringList nomes;
  for (const auto& c : cats) {
    ids.insert(c.value(QStringLiteral("id")).toString());
    EXPECT_TRUE(v7.match(c.value(QStringLiteral("id")).toString()).hasMatch());
    // The id is computed from the table and the name, so renaming a seeded category would also
    // change its id.
    EXPECT_EQ(c.value(QStringLiteral("id")).toString(),
              DatabaseSeeder::idSemeado(QStringLiteral("categorias"), c.value(QStringLiteral("nome")).toString()));
    EXPECT_EQ(c.value(QStringLiteral("criado_em")).toString(), ts);
    EXPECT_EQ(c.value(QStringLiteral("atualizado_em")).toString(), ts);
    EXPECT_EQ(c.value(QStringLiteral("icone")).toString(), QStringLiteral("category"));
    EXPECT_TRUE(c.value(QStringLiteral("sync_id")).isNull());
    nomes.append(c.value(QStringLiteral("nome")).toString());
  }
  EXPECT_EQ(ids.size(), 7);
  // Ordering by rowid gives the order of insertion, so this pins the sequence as well as the
  // names.
  EXPECT_EQ(nomes, (QStringList{"Alimentos", "Bebidas", "Limpeza", "Higiene", "Frios", "Padaria", "Outros"}));

  // payment methods: the one standard list, as a server's default data seeds it, in the columns the
  // creation's table has (the names callers and stored sales use among them)
  const auto formas = db->rawQuery(QStringLiteral("SELECT * FROM formas_pagamento ORDER BY ordem"));
  const QList<QVariantMap> padrao = DatabaseSeeder::formasPagamentoPadrao(QString());
  ASSERT_EQ(formas.size(), padrao.size());
  // Rows and list are paired by position, which holds only while the standard list itself is in
  // the order of the ordem column.
  for (int i = 0; i < padrao.size(); ++i) {
    for (auto it = padrao[i].cbegin(); it != padrao[i].cend(); ++it) {
      // criado_em depends on when the file was made, and columns that the creation's table lacks
      // are passed over here; the second pass below requires them.
      if (it.key() == QLatin1String("criado_em") || !formas[i].contains(it.key())) continue;
      // Both sides are compared as text, so that an integer read from SQLite equals the same value
      // held as another type in the list.
      EXPECT_EQ(formas[i].value(it.key()).toString(), it.value().toString()) << i << " " << it.key().toStdString();
    }
  }
  EXPECT_EQ(formas[4].value(QStringLiteral("nome")).toString(), QStringLiteral("Vale Alimentação"));
  EXPECT_EQ(formas[5].value(QStringLiteral("nome")).toString(), QStringLiteral("Fiado / Crédito Loja"));
  // Exactly one method gives change, and the next line shows that it is the first in order.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM formas_pagamento WHERE permite_troco = 1")), 1);
  EXPECT_EQ(formas[0].value(QStringLiteral("permite_troco")).toInt(), 1);

  // users
  const auto users =
      db->rawQuery(QStringLiteral("SELECT login, is_admin, senha, permissoes_json FROM usuarios ORDER BY rowid"));
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(users[0].value(QStringLiteral("login")).toString(), QStringLiteral("admin"));
  EXPECT_EQ(users[0].value(QStringLiteral("is_admin")).toInt(), 1);
  EXPECT_EQ(users[1].value(QStringLiteral("login")).toString(), QStringLiteral("operador"));
  EXPECT_EQ(users[1].value(QStringLiteral("is_admin")).toInt(), 0);
  // The JSON is compared as plain text, so even a different order of the permissions fails.
  EXPECT_EQ(
      users[1].value(QStringLiteral("permissoes_json")).toString(),
      QStringLiteral("{\"modulos\":[\"pdv\",\"vendas\",\"caixa\"],\"acoes\":[\"ver\",\"incluir\",\"desconto_pdv\","
                     "\"abrir_fechar_caixa\",\"abrir_gaveta\"]}"));

  // settings, localities
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM configuracoes")), 11);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'mensagem_comprovante'"))
                .first()
                .value(QStringLiteral("valor"))
                .toString(),
            QStringLiteral("Obrigado pela preferência!"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados")), 27);
  // This query selects the id and not a COUNT, so the 1 means that the state AC has id 1.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT id FROM estados WHERE sigla = 'AC'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686);
  // The embedded cities carry neither code, so both columns must be null in every row, not zero or
  // empty.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades WHERE codigo_ibge IS NOT NULL OR ddd IS NOT NULL")),
            0);
  // The lowest id belongs to the first name of the whole sorted list, so cities are inserted by
  // name across states and not state by state.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT nome FROM cidades ORDER BY id LIMIT 1"))
                .first()
                .value(QStringLiteral("nome")),
            QStringLiteral("Abaetetuba"));

  // what the open adds after the creation
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND id = ?"),
                  {QString::fromLatin1(DatabaseSeeder::kClientePadraoId)}),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM locais_conta")), 3);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM plano_contas")), 6);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM categorias")), 7);  // no second set
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("empresa"), QStringLiteral("codigo_uf_ibge")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("auditoria_fiscal"), QStringLiteral("resultado")));

  // purchasing and audit structures of the creation's last steps
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE id = 'SEM_FORNECEDOR'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes WHERE id = 'padrao'")), 1);
  // the eighteen of the creation plus the ten the advanced-audit step adds after the open
  EXPECT_EQ(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("audit_logs")).size(), 28);
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("caixas"), QStringLiteral("turno_id")));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'audit_events'")), 1);
  // These two tables do not exist yet after the creation and the first open.
  EXPECT_EQ(count(*db, QStringLiteral(
                           "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('permissions', 'role_permissions')")),
            0);

  // nothing of the later column pass yet: this process created the file
  EXPECT_FALSE(hasColumn(*db, QStringLiteral("produtos"), QStringLiteral("codigo_balanca")));
  expectHealthy(*db);

  // after the next process's full pass every value of the list is there, the columns it added
  // (the settlement term, the fiscal code) included
  db->close();
  // The last reference is dropped before the file is opened again, so the next open starts with a
  // handle of its own.
  db.reset();
  db = openAsNewProcess();
  const auto completas = db->rawQuery(QStringLiteral("SELECT * FROM formas_pagamento ORDER BY ordem"));
  ASSERT_EQ(completas.size(), padrao.size());
  for (int i = 0; i < padrao.size(); ++i) {
    for (auto it = padrao[i].cbegin(); it != padrao[i].cend(); ++it) {
      if (it.key() == QLatin1String("criado_em")) continue;
      // value() on a missing key gives an empty text, which would equal an empty value of the
      // list; the column's presence is therefore asserted first.
      ASSERT_TRUE(completas[i].contains(it.key())) << it.key().toStdString();
      EXPECT_EQ(completas[i].value(it.key()).toString(), it.value().toString()) << i << " " << it.key().toStdString();
    }
  }
}

namespace {

// Creates a file as the first start does, but with its path passed on to onCreate. The lambda
// captures the path by value, so the callback does not depend on the caller's string.
std::shared_ptr<SqliteDatabase> createNamed(const QString& path) {
  SqliteOpenOptions options;
  options.version = DatabaseMigrations::kSchemaVersion;
  options.onCreate = [path](DatabaseTransaction& tx, int version) { DatabaseMigrations::onCreate(tx, version, path); };
  return SqliteDatabase::open(path, options);
}

// The login must exist, since first() needs a result with at least one row.
QString storedOf(DatabaseExecutor& db, const char* login) {
  return db.rawQuery(QStringLiteral("SELECT senha FROM usuarios WHERE login = ?"), {QString::fromLatin1(login)})
      .first()
      .value(QStringLiteral("senha"))
      .toString();
}

// An encoded Argon2 hash reads $argon2id$version$parameters$salt$hash. The leading "$" makes part
// 0 empty, so the salt is part 4; a text with fewer parts gives an empty string.
QString saltOf(const QString& stored) { return stored.split(QLatin1Char('$')).value(4); }

// Reads "login: password" lines into a map. A file that cannot be opened gives an empty map, so a
// caller sees a missing file as missing logins.
QMap<QString, QString> linesOf(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QMap<QString, QString> out;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const auto parts = line.split(QLatin1Char(':'));
    // Only a line with exactly one colon counts: "admin: abc" becomes admin → abc, while a bare
    // password without a login is skipped.
    if (parts.size() == 2) out.insert(parts[0].trimmed(), parts[1].trimmed());
  }
  return out;
}

}  // namespace

TEST_F(CreationTest, GeneratedInitialPasswordsAreOnePerUserWrittenOnceForTheOwnerOnly) {
  // A value left in the environment would become the administrator's password and none would be
  // generated for it.
  qunsetenv(InitialPassword::kEnvVar);
  auto db = createNamed(path());
  const QString file = InitialPassword::arquivoPara(path());
  const auto lines = linesOf(file);
  const QString admin = lines.value(QStringLiteral("admin"));
  const QString operador = lines.value(QStringLiteral("operador"));
  // A missing line reads as an empty text, so the minimum length also proves that the line was
  // written.
  EXPECT_GE(admin.size(), 12);
  EXPECT_GE(operador.size(), 12);
  EXPECT_NE(admin, operador);
  // Masks out everything but the group's and others' read and write bits; the result must be no
  // flag at all.
  EXPECT_EQ(QFileInfo(file).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());

  // each user verifies with its own password alone and carries its own salt
  auto& pss = PasswordSecurityService::instance();
  const QString hashAdmin = storedOf(*db, "admin");
  const QString hashOperador = storedOf(*db, "operador");
  EXPECT_TRUE(pss.verifyPassword(admin, hashAdmin));
  EXPECT_TRUE(pss.verifyPassword(operador, hashOperador));
  // The crossed checks fail if both users were given the same hash or if the verification accepted
  // any password.
  EXPECT_FALSE(pss.verifyPassword(operador, hashAdmin));
  EXPECT_FALSE(pss.verifyPassword(admin, hashOperador));
  EXPECT_NE(saltOf(hashAdmin), saltOf(hashOperador));
  // saltOf returns an empty text for a format it cannot split, so the inequality above means
  // little without this check.
  EXPECT_FALSE(saltOf(hashAdmin).isEmpty());

  // a second database in the same folder reuses the installation's passwords
  const auto again = InitialPassword::obterSenhas(path());
  EXPECT_EQ(again.admin, admin);
  EXPECT_EQ(again.operador, operador);
  // Asking again must leave the file's entries as they were, not add or replace any.
  EXPECT_EQ(linesOf(file), lines);
}

TEST_F(CreationTest, InitialPasswordFromTheEnvironmentIsTheAdministratorsOnly) {
  // The variable stays set for the whole process after this test, which is why the tests that
  // expect a generated password clear it first.
  qputenv(InitialPassword::kEnvVar, "senha-da-instalacao");
  auto db = createNamed(path());
  const QString file = InitialPassword::arquivoPara(path());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString content = QString::fromUtf8(f.readAll());
  // A password supplied from outside must not be copied to disk; only the generated one of the
  // operator is written.
  EXPECT_FALSE(content.contains(QStringLiteral("senha-da-instalacao")));
  const QString operador = linesOf(file).value(QStringLiteral("operador"));
  EXPECT_FALSE(linesOf(file).contains(QStringLiteral("admin")));

  auto& pss = PasswordSecurityService::instance();
  EXPECT_TRUE(storedOf(*db, "admin").startsWith(QStringLiteral("$argon2id$")));
  EXPECT_TRUE(pss.verifyPassword(QStringLiteral("senha-da-instalacao"), storedOf(*db, "admin")));
  // The operator must not share the administrator's supplied password.
  EXPECT_FALSE(pss.verifyPassword(QStringLiteral("senha-da-instalacao"), storedOf(*db, "operador")));
  EXPECT_TRUE(pss.verifyPassword(operador, storedOf(*db, "operador")));
}

TEST_F(CreationTest, AnOlderPasswordFileKeepsTheAdministratorsAndGainsTheOperatorsLine) {
  qunsetenv(InitialPassword::kEnvVar);
  const QString file = InitialPassword::arquivoPara(path());
  // QFile does not create missing folders, and nothing has made this one yet.
  QDir().mkpath(QFileInfo(file).absolutePath());
  {
    // The inner scope closes the file, so its contents are on disk before obterSenhas reads it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The older form is a single bare password without a login; linesOf would skip it, but
    // obterSenhas has to take it as the administrator's.
    f.write("senhaAntiga123\n");
  }
  const auto senhas = InitialPassword::obterSenhas(path());
  EXPECT_EQ(senhas.admin, QStringLiteral("senhaAntiga123"));
  EXPECT_GE(senhas.operador.size(), 12);
  EXPECT_EQ(InitialPassword::obter(path()), QStringLiteral("senhaAntiga123"));
  // The same value on a second call shows that the new operator password was saved and not merely
  // generated for that call.
  EXPECT_EQ(InitialPassword::obterSenhas(path()).operador, senhas.operador);
}

TEST_F(CreationTest, AServersDatabaseKeepsItsInitialPasswordsWithTheInstallationsNotUnderTheWorkingFolder) {
  qunsetenv(InitialPassword::kEnvVar);
  QTemporaryDir trabalho;
  ASSERT_TRUE(trabalho.isValid());
  const QString antes = QDir::currentPath();
  // The working folder is an empty one of the test's own, so anything created through a relative
  // path can be seen in it.
  ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
  const QString daInstalacao = InitialPassword::arquivoPara(QString());
  for (const char* endereco : {"postgresql://balcora@127.0.0.1:5432/balcora", "mariadb://balcora@127.0.0.1:3306/loja"}) {
    const QString descricao = QString::fromLatin1(endereco);
    // A server's address is not a file path. Taken as one it would be relative and lead to a
    // folder below the working one.
    EXPECT_EQ(InitialPassword::arquivoPara(descricao).toStdString(), daInstalacao.toStdString()) << endereco;
    const auto senhas = InitialPassword::obterSenhas(descricao);
    // The first address writes the passwords and the second finds them there, so both must agree
    // with the same file.
    EXPECT_EQ(linesOf(daInstalacao).value(QStringLiteral("admin")), senhas.admin) << endereco;
    EXPECT_EQ(InitialPassword::obter(descricao), senhas.admin) << endereco;
  }
  EXPECT_TRUE(QDir(trabalho.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << "a folder was made under the working one";
  // The working folder belongs to the whole process and the temporary one is deleted at the end of
  // the test, so the former is restored first.
  QDir::setCurrent(antes);
  QFile::remove(daInstalacao);
}

TEST_F(CreationTest, FailureLateInCreationLeavesNothingAndNextOpenCreates) {
  SqliteOpenOptions options;
  options.version = DatabaseMigrations::kSchemaVersion;
  // The failure comes after onCreate has done all its work, the latest moment at which the
  // creation can still be undone.
  options.onCreate = [](DatabaseTransaction& tx, int version) {
    DatabaseMigrations::onCreate(tx, version);
    throw DatabaseException(QStringLiteral("falha injetada"));
  };
  EXPECT_THROW(SqliteDatabase::open(path(), options), DatabaseException);
  {
    // Opened without a version or callbacks, so this look at the file cannot itself create
    // anything; version 0 is what SQLite reports for a file never given one.
    auto raw = SqliteDatabase::open(path());
    EXPECT_EQ(raw->schemaVersion(), 0);
    EXPECT_TRUE(tableNames(*raw).isEmpty());
    raw->close();
  }
  // The failed attempt must not stop a normal start: the same path now gets the full set of rows.
  auto db = openAsNewProcess();
  EXPECT_EQ(db->schemaVersion(), 4);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM usuarios")), 2);
}

TEST_F(CreationTest, BaseConstraintsHold) {
  auto db = openAsNewProcess();
  const QString agora = QStringLiteral("2024-01-01T00:00:00.000Z");
  const QString cat =
      db->rawQuery(QStringLiteral("SELECT id FROM categorias LIMIT 1")).first().value(QStringLiteral("id")).toString();
  db->insert(QStringLiteral("produtos"), {{"id", "p1"},
                                          {"codigo_interno", "1"},
                                          {"descricao", "X"},
                                          {"categoria_id", cat},
                                          {"criado_em", agora},
                                          {"atualizado_em", agora}});
  db->insert(QStringLiteral("produto_embalagens"), {{"id", "e1"},
                                                    {"produto_id", "p1"},
                                                    {"codigo_barras", "789"},
                                                    {"tipo_embalagem", "CX"},
                                                    {"descricao_embalagem", "Caixa"},
                                                    {"criado_em", agora},
                                                    {"atualizado_em", agora}});
  // a product with packagings cannot go; deleting the category clears the reference
  EXPECT_THROW(db->rawUpdate(QStringLiteral("DELETE FROM produtos WHERE id = 'p1'")), DatabaseException);
  // Deleting the category succeeds although p1 uses it: the product stays and only its reference
  // becomes null.
  db->rawUpdate(QStringLiteral("DELETE FROM categorias WHERE id = ?"), {cat});
  EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT categoria_id FROM produtos"))
                  .first()
                  .value(QStringLiteral("categoria_id"))
                  .isNull());
  // one default customer at most
  EXPECT_THROW(
      db->insert(QStringLiteral("clientes"), {{"id", "c2"}, {"nome", "Outro"}, {"is_padrao", 1}, {"criado_em", agora}}),
      DatabaseException);
  // sale defaults and unique number
  db->insert(
      QStringLiteral("vendas"),
      {{"id", "v1"}, {"numero_venda", "1"}, {"data_hora", agora}, {"subtotal_centavos", 100}, {"total_centavos", 100}});
  // The insert above names neither the status nor the payment method, so the values read here come
  // from the column defaults.
  const auto venda = db->rawQuery(QStringLiteral("SELECT status, forma_pagamento, troco_centavos FROM vendas")).first();
  EXPECT_EQ(venda.value(QStringLiteral("status")).toString(), QStringLiteral("FINALIZADA"));
  EXPECT_EQ(venda.value(QStringLiteral("forma_pagamento")).toString(), QStringLiteral("Dinheiro"));
  // The id is new and only the number repeats, so the refusal comes from the unique sale number.
  EXPECT_THROW(
      db->insert(
          QStringLiteral("vendas"),
          {{"id", "v2"}, {"numero_venda", "1"}, {"data_hora", agora}, {"subtotal_centavos", 1}, {"total_centavos", 1}}),
      DatabaseException);
  // Both id and number are free here, which leaves the unknown customer as the reason for the
  // refusal and shows that foreign keys are enforced.
  EXPECT_THROW(db->insert(QStringLiteral("vendas"), {{"id", "v3"},
                                                     {"numero_venda", "3"},
                                                     {"data_hora", agora},
                                                     {"subtotal_centavos", 1},
                                                     {"total_centavos", 1},
                                                     {"cliente_id", "nao-existe"}}),
               DatabaseException);
}

TEST(LocalidadesEmbutidasTest, RegisterHasTheUnitsAndMunicipalities) {
  const auto& estados = LocalidadesEmbutidas::estados();
  ASSERT_EQ(estados.size(), 27);
  EXPECT_EQ(estados.first().sigla, QStringLiteral("AC"));
  EXPECT_EQ(estados.at(2).sigla, QStringLiteral("AP"));  // by name, not abbreviation
  // Sorted by name, position 12 is Minas Gerais, whose IBGE code is 31; an order by abbreviation
  // would put another state there.
  EXPECT_EQ(estados.at(12).codigoIbge, 31);
  EXPECT_EQ(estados.at(12).regiao, QStringLiteral("Sudeste"));
  const auto todas = LocalidadesEmbutidas::todasAsCidadesOrdenadas();
  ASSERT_EQ(todas.size(), 686);
  EXPECT_EQ(todas.first().nome, QStringLiteral("Abaetetuba"));
  // "Á" comes after "Z" by character code, so this name is last. A locale-aware sort would move it
  // near the start and change the ids given to the seeded cities.
  EXPECT_EQ(todas.last().nome, QStringLiteral("Águas Lindas de Goiás"));
  EXPECT_EQ(LocalidadesEmbutidas::cidadesDoEstado(QStringLiteral("SP")).size(), 95);
  EXPECT_EQ(LocalidadesEmbutidas::cidadesDoEstado(QStringLiteral("DF")).first(), QStringLiteral("Brasília"));
  // An unknown abbreviation gives an empty list, not an error.
  EXPECT_TRUE(LocalidadesEmbutidas::cidadesDoEstado(QStringLiteral("XX")).isEmpty());
  QSet<QString> pares;
  // State and name together form the key, because two states may each have a city of the same
  // name; 686 distinct pairs mean that no entry is repeated.
  for (const auto& c : todas) pares.insert(c.estadoSigla + QLatin1Char('|') + c.nome);
  EXPECT_EQ(pares.size(), 686);
}

}  // namespace
