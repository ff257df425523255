/*
 * Runs one set of behaviour tests against each engine the suite is instantiated for, through the
 * common Database interface and SQL written in SQLite's terms. The test parameter carries a
 * factory: SetUp stores its connection in db, and TearDown drops the registered tables, closes the
 * connection and then drops the test's own server database, if it has one. In migrated mode the
 * server tests of a process share one database instead. For that reason table names are derived
 * from the test's name, and a test that creates a table adds it to the created list.
 */
#include "core/database/escopo_de_operacao.h"
#include "engine_suite.h"

#include "core/database/interfaces/insercao_em_lote.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "scratch_databases.h"
#include "server_test_database.h"
#include "support/banco_modelo.h"
#include "support/test_env.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The server database of the running test, dropped when it ends.
std::unique_ptr<ServerTestDatabase> bancoDoTeste;

}  // namespace

// The server requirement is checked before the factory runs, because the factory already connects.
// An engine with an empty requiredEnv has no such condition.
void EngineSuite::SetUp() {
  const std::string& env = GetParam().requiredEnv;
  if (!env.empty()) BALCORA_REQUIRE_SERVER(env.c_str());
  db = GetParam().factory();
  ASSERT_TRUE(db);
}

void EngineSuite::TearDown() {
  guarda.verificar();
  // db is null when SetUp ended before the factory gave a connection, and then there is nothing to
  // drop.
  if (!db) return;
  // Goes backwards so that a referencing table is dropped before the one it references:
  // createItemTables registers itens, then filhos, so filhos goes first.
  for (auto it = created.crbegin(); it != created.crend(); ++it) {
    try {
      db->execute(QStringLiteral("DROP TABLE IF EXISTS ") + *it);
    } catch (const std::exception& e) {
      // Recorded instead of rethrown, so the remaining tables are still dropped and the connection
      // is still closed.
      ADD_FAILURE() << "drop " << it->toStdString() << ": " << e.what();
    }
  }
  // Closed before reset() drops the database, since PostgreSQL refuses to drop one that a session
  // is using. In migrated mode the pointer is empty and reset() does nothing.
  db->close();
  bancoDoTeste.reset();
}

// Opens a second session on the database db uses, so a test can act as another terminal. The
// test's own server database is looked at first, then the migrated one, and what remains is the
// SQLite file, reopened by its path. The tests here close the result themselves.
std::shared_ptr<Database> EngineSuite::anotherConnection() const {
  if (bancoDoTeste) return bancoDoTeste->open();
  if (ScratchDatabases::migratedMode() && GetParam().name != "sqlite") {
    const DatabaseConfiguration c =
        ScratchDatabases::migrated(GetParam().name == "postgresql" ? DatabaseType::postgresql : DatabaseType::mysql);
    return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
  }
  return std::shared_ptr<Database>(SqliteDatabase::open(db->path()));
}

bool EngineSuite::onMigratedDatabase() const { return ScratchDatabases::migratedMode() && GetParam().name != "sqlite"; }

// Gives the test a database with the fiscal structure by copying a model, which avoids building
// the structure for each test. It closes and replaces db, so it belongs at the start of a test,
// before tables are created. A migrated database is used as it stands.
void EngineSuite::useFiscalStructure() {
  if (onMigratedDatabase()) return;
  const auto construir = [](Database& vazio) { DatabaseMigrations::garantirEstruturaFiscal(vazio); };
  if (GetParam().name == "sqlite") {
    const QString modelo =
        BancoModelo::arquivoModelo(QStringLiteral("suite-estrutura-fiscal.db"), [&](const QString& p) {
          auto d = openSqliteSuiteFile(p);
          construir(*d);
          // Closing the last connection folds SQLite's write-ahead log into the main file, and the
          // main file is the only one copied below.
          d->close();
        });
    const QString caminho = db->path();
    db->close();
    // QFile::copy does not overwrite, so the old file has to go first. Its side files go too,
    // because SQLite would take a leftover journal as belonging to the new file.
    for (const char* resto : {"", "-wal", "-shm", "-journal"}) QFile::remove(caminho + QLatin1String(resto));
    ASSERT_TRUE(QFile::copy(modelo, caminho));
    // A copy can carry over the model's permissions, so write access is set explicitly before the
    // file is opened.
    QFile(caminho).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db = openSqliteSuiteFile(caminho);
    return;
  }
  const DatabaseType tipo = GetParam().name == "postgresql" ? DatabaseType::postgresql : DatabaseType::mysql;
  // The names of the models are kept per engine for the whole process. The lock is held while a
  // model is built, so a second thread waits instead of building it again. If the build throws,
  // nothing is inserted and the next call tries again.
  static std::mutex m;
  static QHash<int, QString> modelos;
  QString modelo;
  {
    std::lock_guard g(m);
    if (!modelos.contains(static_cast<int>(tipo)))
      modelos.insert(static_cast<int>(tipo),
                     ScratchDatabases::model(tipo, QStringLiteral("fiscal"), [&](const DatabaseConfiguration& c) {
                       // as the suite's own databases are opened: the catalogue view, nothing else
                       auto conn = ScratchDatabases::connect(c);
                       DatabaseMigrationManager::instance().ensureMigrationTable(*conn, conn->dialect());
                       ServerDatabaseProxy vazio(conn, c.describe());
                       construir(vazio);
                       // The model must have no open session when it is copied: PostgreSQL refuses
                       // a template database that others are connected to.
                       vazio.close();
                     }));
    modelo = modelos.value(static_cast<int>(tipo));
  }
  // Closed first because the assignment below destroys the previous ServerTestDatabase, and with
  // it the database this connection uses. The new database is built before the old one is
  // destroyed.
  db->close();
  bancoDoTeste = std::make_unique<ServerTestDatabase>(tipo, modelo);
  db = bancoDoTeste->open();
}

// Turns the running test's name into a table name. For CrudAndConflictRules/postgresql and "itens"
// the lower-cased name has its slash replaced, giving ts_crudandconflictrules_postgresql_itens.
// The cut at 40 characters leaves room for the base within PostgreSQL's limit of 63 bytes, so long
// test names must differ within those 40.
QString EngineSuite::table(const char* base) const {
  QString test = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
  test.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
  return QStringLiteral("ts_%1_%2").arg(test.left(40), QString::fromLatin1(base));
}

void EngineSuite::createItemTables() {
  const QString itens = table("itens");
  const QString filhos = table("filhos");
  // Removes what an interrupted run may have left in a shared database. filhos goes first because
  // it references itens.
  for (const QString& t : {filhos, itens}) db->execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
  // Two keys can conflict here, the id and the pair (empresa_id, loja_id), and the conflict tests
  // use each of them. The catalogue tests count these eight columns, so adding one changes their
  // numbers.
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, "
                             "loja_id TEXT NOT NULL, nome TEXT NOT NULL, valor INTEGER, preco REAL, "
                             "ativo INTEGER DEFAULT 1, foto BLOB, UNIQUE(empresa_id, loja_id))")
                  .arg(itens));
  // The cascade makes a hidden delete visible: if an upsert removed and reinserted the parent, the
  // child row would disappear.
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT PRIMARY KEY, item_id TEXT NOT NULL "
                             "REFERENCES %2(id) ON DELETE CASCADE, obs TEXT)")
                  .arg(filhos, itens));
  created << itens << filhos;
}

namespace {

// Fills just the four NOT NULL columns. nome is a QVariant so that a test can pass a null and
// provoke the constraint.
QVariantMap item(const QString& id, const QString& empresa, const QString& loja, const QVariant& nome) {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresa},
          {QStringLiteral("loja_id"), loja},
          {QStringLiteral("nome"), nome}};
}

// Sorted by id because SQL promises no order without ORDER BY, and the tests address the rows by
// index.
DbRows all(Database& db, const QString& table) {
  QueryOptions o;
  o.orderBy = QStringLiteral("id");
  return db.query(table, o);
}

}  // namespace

// The steps build on each other: each one relies on the rows the previous ones left in the table.
TEST_P(EngineSuite, CrudAndConflictRules) {
  createItemTables();
  const QString t = table("itens");
  db->insert(t, item("a", "e1", "l1", "Primeiro"));
  // The pair e9, l9 is new, so only the primary key clashes, both with the default rule and with
  // Fail on the next line.
  EXPECT_THROW(db->insert(t, item("a", "e9", "l9", "Duplicado")), DatabaseException);
  EXPECT_THROW(db->insert(t, item("a", "e9", "l9", "Duplicado"), ConflictAlgorithm::Fail), DatabaseException);

  // replace on the primary key
  db->insert(t, item("a", "e1", "l1", "Trocado"), ConflictAlgorithm::Replace);
  DbRows rows = all(*db, t);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("nome").toString(), "Trocado");

  // replace on the unique pair with another id: the clashing row goes away
  db->insert(t, item("b", "e1", "l1", "Outro id"), ConflictAlgorithm::Replace);
  rows = all(*db, t);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("id").toString(), "b");
  EXPECT_EQ(rows[0].value("nome").toString(), "Outro id");

  // ignore skips a duplicate, but not a missing NOT NULL value
  EXPECT_EQ(db->insert(t, item("b", "e2", "l2", "Ignorado"), ConflictAlgorithm::Ignore), 0);
  EXPECT_EQ(all(*db, t)[0].value("nome").toString(), "Outro id");
  // The null nome has to fail even under Ignore. No row is written, so id "c" is still free for
  // the insert that follows.
  EXPECT_THROW(db->insert(t, item("c", "e3", "l3", QVariant()), ConflictAlgorithm::Ignore), DatabaseException);
  EXPECT_NE(db->insert(t, item("c", "e3", "l3", "Novo"), ConflictAlgorithm::Ignore), 0);

  // upsert keeps the row, and what references it, changing only the given columns
  db->insert(table("filhos"), {{"id", "f1"}, {"item_id", "b"}, {"obs", "filho"}});
  QVariantMap up = item("b", "e1", "l1", "Atualizado");
  up.insert("valor", 7);
  db->insert(t, up, ConflictAlgorithm::Upsert);
  db->insert(t, item("d", "e4", "l4", "Inserido por upsert"), ConflictAlgorithm::Upsert);
  rows = all(*db, t);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].value("nome").toString(), "Atualizado");
  // Compared with a 64-bit integer on purpose: integers are expected in that type whatever the
  // engine's column type is.
  EXPECT_EQ(rows[0].value("valor"), QVariant(qlonglong(7)));
  EXPECT_EQ(rows[2].value("nome").toString(), "Inserido por upsert");
  // The child is still there, so the upsert changed row "b" in place and did not set off the
  // cascade.
  EXPECT_EQ(db->query(table("filhos")).size(), 1);

  // update counts matching rows, also when nothing changes; delete counts removed rows
  EXPECT_EQ(db->update(t, {{"nome", "Atualizado"}}, "id = ?", {"b"}), 1);
  EXPECT_EQ(db->update(t, {{"ativo", 0}}, "id = ?", {"nenhum"}), 0);
  EXPECT_EQ(db->remove(t, "id = ?", {"d"}), 1);
  // Of b, c and d, only d was removed.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + t), 2);
  EXPECT_THROW(db->insert(t, {{"id", "x"}, {"coluna_que_nao_existe", 1}}), DatabaseException);
}

TEST_P(EngineSuite, TransactionsCommitAndRollBack) {
  createItemTables();
  const QString t = table("itens");
  db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, item("a", "e1", "l1", "Um"));
    tx.insert(t, item("b", "e1", "l2", "Dois"));
  });
  EXPECT_EQ(all(*db, t).size(), 2);

  // The exception must reach the caller with its own type after both writes are undone: the row
  // "c" and the new name of "a".
  EXPECT_THROW(db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, item("c", "e1", "l3", "Três"));
    tx.update(t, {{"nome", "Mudado"}}, "id = ?", {"a"});
    throw AppException("falha no meio");
  }),
               AppException);
  DbRows rows = all(*db, t);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("nome").toString(), "Um");

  // an error the callback catches itself undoes nothing already written
  const int total = db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, item("c", "e1", "l3", "Três"));
    // PostgreSQL refuses further statements in a transaction once one has failed. The insert of
    // "d" therefore works only if the failed statement is undone on its own.
    EXPECT_THROW(tx.insert(t, item("c", "e1", "l3", "Três de novo")), DatabaseException);
    tx.insert(t, item("d", "e1", "l4", "Quatro"));
    // The callback's result is handed out by transaction(): two rows from before plus "c" and "d"
    // make 4.
    return static_cast<int>(tx.query(t).size());
  });
  EXPECT_EQ(total, 4);
  EXPECT_EQ(all(*db, t).size(), 4);

  // a nested step rolls back alone
  db->transaction([&](DatabaseTransaction& tx) {
    // The inner exception undoes "e" and leaves nested(), is caught here, and the outer
    // transaction goes on to write "f".
    EXPECT_THROW(tx.nested([&](DatabaseTransaction& inner) {
      inner.insert(t, item("e", "e1", "l5", "Cinco"));
      throw AppException("desfaz só o passo");
    }),
                 AppException);
    tx.insert(t, item("f", "e1", "l6", "Seis"));
  });
  // Both ids are asked for but only "f" was kept, so one row comes back.
  EXPECT_EQ(db->query(t, {.where = "id IN (?, ?)", .whereArgs = {"e", "f"}}).size(), 1);
}

TEST_P(EngineSuite, BatchIsAllOrNothing) {
  createItemTables();
  const QString t = table("itens");
  auto ok = db->batch();
  for (int i = 0; i < 5; ++i) ok->insert(t, item(QString::number(i), "e", QString::number(i), "Lote"));
  // A raw statement is mixed with the built ones to show that both kinds run in the same batch,
  // giving 5 + 1 rows.
  ok->rawInsert(QStringLiteral("INSERT INTO %1 (id, empresa_id, loja_id, nome) VALUES (?, ?, ?, ?)").arg(t),
                {"r", "e", "r", "Cru"});
  ok->commit(true);
  EXPECT_EQ(all(*db, t).size(), 6);

  auto bad = db->batch();
  bad->insert(t, item("n1", "e", "n1", "Novo"));
  // Id "0" exists from the first batch. The failure comes after "n1", which must be undone with
  // it, so the count stays at 6.
  bad->insert(t, item("0", "e", "x", "Repetido"));
  EXPECT_THROW(bad->commit(), DatabaseException);
  EXPECT_EQ(all(*db, t).size(), 6);
}

TEST_P(EngineSuite, RowsInsertedTogetherKeepEveryValueAcrossStatementsAndColumnSets) {
  createItemTables();
  const QString t = table("itens");
  // more rows than one statement holds, with a run of another column set in the middle
  QList<QVariantMap> linhas;
  for (int i = 0; i < 400; ++i) {
    // Padded to three digits (7 becomes "007") so that sorting the ids as text matches the order
    // of insertion and row i can be compared with entry i.
    QVariantMap l = item(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), "e", QString::number(i),
                         QStringLiteral("Café 'nº %1'").arg(i));
    // Each seventh row, starting with 0, carries a null, so nulls and numbers are mixed within the
    // same column.
    l.insert(QStringLiteral("valor"), i % 7 == 0 ? QVariant() : QVariant(qlonglong(i) * 1000));
    // Rows 200 to 209 have no preco, which splits the list into three runs: 0 to 199, 200 to 209
    // and 210 to 399. The quarter is exact in binary, so storage does not round it.
    if (i < 200 || i >= 210) l.insert(QStringLiteral("preco"), i + 0.25);
    linhas << l;
  }
  db->transaction([&](DatabaseTransaction& tx) { inserirLinhas(tx, t, linhas); });
  const DbRows lidas = all(*db, t);
  ASSERT_EQ(lidas.size(), linhas.size());
  for (int i = 0; i < lidas.size(); ++i) {
    const DbRow& l = lidas.at(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(l.value(QStringLiteral("id")).toString(), linhas.at(i).value(QStringLiteral("id")).toString());
    EXPECT_EQ(l.value(QStringLiteral("loja_id")).toString(), QString::number(i));
    EXPECT_EQ(l.value(QStringLiteral("nome")).toString(), QStringLiteral("Café 'nº %1'").arg(i));
    EXPECT_EQ(l.value(QStringLiteral("valor")).isNull(), i % 7 == 0);
    if (i % 7 != 0) EXPECT_EQ(l.value(QStringLiteral("valor")).toLongLong(), qlonglong(i) * 1000);
    if (i < 200 || i >= 210) {
      EXPECT_DOUBLE_EQ(l.value(QStringLiteral("preco")).toDouble(), i + 0.25);
    } else {
      EXPECT_TRUE(l.value(QStringLiteral("preco")).isNull());
    }
  }

  // a conflicting row late in the list leaves none of the list written in its transaction
  QList<QVariantMap> outras;
  for (int i = 0; i < 300; ++i) outras << item(QStringLiteral("n%1").arg(i), "f", QString::number(i), "Novo");
  // "050" was written by the first list. With 300 good rows ahead of it, the failure comes after
  // much of the list has been handled.
  outras << item("050", "g", "x", "Repetido");
  EXPECT_THROW(db->transaction([&](DatabaseTransaction& tx) { inserirLinhas(tx, t, outras); }), DatabaseException);
  EXPECT_EQ(all(*db, t).size(), 400);

  // rows given as values in one column order: full statements (199 rows of five) and the rest
  const QStringList colunas{"id", "empresa_id", "loja_id", "nome", "valor"};
  QList<QVariantList> valores;
  // 450 rows make two full statements of 199 and a rest of 52, so both sizes of statement are
  // used.
  for (int i = 0; i < 450; ++i)
    valores << QVariantList{QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')), "h", QString::number(i),
                            QStringLiteral("Pão 'nº %1'").arg(i), i % 5 == 0 ? QVariant() : QVariant(qlonglong(i))};
  db->transaction([&](DatabaseTransaction& tx) { inserirLinhas(tx, t, colunas, valores); });
  // The filter on "h" separates these rows from the 400 of the first part, which have "e" there.
  const DbRows deValores =
      db->rawQuery(QStringLiteral("SELECT id, loja_id, nome, valor FROM %1 WHERE empresa_id = 'h' ORDER BY id").arg(t));
  ASSERT_EQ(deValores.size(), valores.size());
  for (int i = 0; i < deValores.size(); ++i) {
    SCOPED_TRACE(i);
    const DbRow& l = deValores.at(i);
    EXPECT_EQ(l.value(QStringLiteral("loja_id")).toString(), QString::number(i));
    EXPECT_EQ(l.value(QStringLiteral("nome")).toString(), QStringLiteral("Pão 'nº %1'").arg(i));
    EXPECT_EQ(l.value(QStringLiteral("valor")).isNull(), i % 5 == 0);
    if (i % 5 != 0) EXPECT_EQ(l.value(QStringLiteral("valor")).toLongLong(), i);
  }
  // a row short of a value fails the call, and its transaction keeps none of the list
  QList<QVariantList> curtas;
  // 250 good rows are more than one full statement of 199, so the short row lies beyond the first
  // of them.
  for (int i = 0; i < 250; ++i) curtas << QVariantList{QStringLiteral("k%1").arg(i), "k", QString::number(i), "K", 1};
  curtas << QVariantList{"k-curta", "k", "x"};
  EXPECT_THROW(db->transaction([&](DatabaseTransaction& tx) { inserirLinhas(tx, t, colunas, curtas); }),
               DatabaseException);
  // The 400 and 450 rows of the lists that succeeded; neither failed list added one.
  EXPECT_EQ(all(*db, t).size(), 850);
}

TEST_P(EngineSuite, QueryOptionsLimitOffsetAliasAndFunctions) {
  createItemTables();
  const QString t = table("itens");
  for (int i = 1; i <= 6; ++i) {
    QVariantMap v = item(QStringLiteral("i%1").arg(i), "e", QString::number(i), QStringLiteral("Nome %1").arg(i));
    v.insert("valor", i * 10);
    db->insert(t, v);
  }
  // Sorted downwards the values are 60, 50, 40 and so on. The offset skips 60 and the limit takes
  // 50 and 40, which are rows i5 and i4.
  QueryOptions page;
  page.columns = {"id", "valor"};
  page.orderBy = "valor DESC";
  page.limit = 2;
  page.offset = 1;
  DbRows rows = db->query(t, page);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("valor"), QVariant(qlonglong(50)));
  EXPECT_EQ(rows[1].value("id").toString(), "i4");

  // An offset without a limit is not valid in SQLite's or MySQL's own grammar, so the engine layer
  // has to complete the statement. Six rows less four leave two.
  QueryOptions onlyOffset;
  onlyOffset.orderBy = "valor";
  onlyOffset.offset = 4;
  EXPECT_EQ(db->query(t, onlyOffset).size(), 2);

  QueryOptions aliased;
  aliased.alias = "x";
  // PostgreSQL folds unquoted names to lower case, so valorTotal keeps its capital only if the
  // alias is quoted on the way to the server.
  aliased.columns = {"x.id", "x.valor AS valorTotal"};
  aliased.where = "x.valor > ? AND x.nome LIKE ?";
  // 25 removes the values 10 and 20 and leaves four rows. The lower-case pattern must still match
  // "Nome", because LIKE ignores the case of ASCII letters in SQLite.
  aliased.whereArgs = {25, "nome%"};
  aliased.orderBy = "x.valor";
  rows = db->query(t, aliased);
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].value("valorTotal"), QVariant(qlonglong(30)));

  // Written with SQLite's functions, which the server engines have to answer alike. Only "Nome 5"
  // ends in 5, so the sum is 50 and the count is 1.
  rows = db->rawQuery(QStringLiteral("SELECT IFNULL(SUM(valor), 0) AS soma, CAST(COUNT(*) AS TEXT) AS qtd, "
                                     "date('now') AS hoje, datetime('now') AS agora FROM %1 WHERE nome LIKE ?")
                          .arg(t),
                      {"%5"});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("soma").toLongLong(), 50);
  // The cast must give text, not a number, so the whole variant is compared.
  EXPECT_EQ(rows[0].value("qtd"), QVariant(QStringLiteral("1")));
  // SQLite's date('now') is in UTC; a server answering in local time would be a day off around
  // midnight.
  EXPECT_EQ(rows[0].value("hoje").toString(), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                  .match(rows[0].value("agora").toString())
                  .hasMatch());
}

TEST_P(EngineSuite, CatalogueThroughPragmaAndSqliteMaster) {
  createItemTables();
  const QString t = table("itens");
  DbRows cols = db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(t));
  ASSERT_EQ(cols.size(), 8);
  EXPECT_EQ(cols[0].value("name").toString(), "id");
  EXPECT_EQ(cols[0].value("pk").toLongLong(), 1);
  EXPECT_EQ(cols[3].value("name").toString(), "nome");
  EXPECT_EQ(cols[3].value("notnull").toLongLong(), 1);
  EXPECT_EQ(cols[4].value("pk").toLongLong(), 0);
  // As in SQLite, an unknown table gives no rows instead of an error.
  EXPECT_TRUE(db->rawQuery(QStringLiteral("PRAGMA table_info(tabela_que_nao_existe)")).isEmpty());
  // A SQLite setting that shared code may send to any engine, so a server has to accept it without
  // an error.
  EXPECT_NO_THROW(db->execute(QStringLiteral("PRAGMA foreign_keys = ON;")));

  DbRows master = db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {t});
  ASSERT_EQ(master.size(), 1);
  EXPECT_EQ(master[0].value("name").toString(), t);
  EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"),
                           {QStringLiteral("ts_nao_existe")})
                  .isEmpty());
}

// A connection remembers a table's columns and the tables it saw (a sale asks them again and
// again), and forgets them when it changes the structure itself.
TEST_P(EngineSuite, CatalogueAnswersFollowTheStructureChangesOfTheConnection) {
  createItemTables();
  const QString t = table("itens");
  const QString novo = table("novo");
  // Asked twice so that the second answer can come from memory. The checks after ALTER TABLE would
  // fail if that answer outlived the change.
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(t)).size(), 8);
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(t)).size(), 8);
  EXPECT_TRUE(db->hasTable(t));
  EXPECT_TRUE(db->hasTable(t));
  // The negative answer matters as well: if it were remembered past the CREATE TABLE below, the
  // new table would seem to be missing.
  EXPECT_FALSE(db->hasTable(novo));
  db->execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY)").arg(novo));
  created << novo;
  EXPECT_TRUE(db->hasTable(novo));
  db->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN extra TEXT").arg(t));
  const DbRows depois = db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(t));
  // Eight columns plus the added one, which comes last.
  ASSERT_EQ(depois.size(), 9);
  EXPECT_EQ(depois.last().value("name").toString(), QStringLiteral("extra"));
  // The table stays in the created list, which does no harm because TearDown drops with IF EXISTS.
  db->execute(QStringLiteral("DROP TABLE %1").arg(novo));
  EXPECT_FALSE(db->hasTable(novo));
}

TEST_P(EngineSuite, ValuesRoundTripTheSameOnEveryEngine) {
  createItemTables();
  const QString t = table("itens");
  // The length is given because the data begins with a zero byte, where a constructor taking a C
  // string would stop. The accented letter counts as two bytes in UTF-8.
  QByteArray bytes("\x00\x01\xff\xfe binário", 13);
  const qint64 big = 9007199254740993LL;  // above 2^53: a double would lose it
  // The emoji takes four bytes in UTF-8, which MySQL's three-byte utf8 character set cannot hold.
  const QString accented = QStringLiteral("Pão de queijo – ação, café, ÇÃÉ 😀");
  QVariantMap v = item("a", "e", "l", accented);
  v.insert("foto", bytes);
  v.insert("valor", big);
  v.insert("preco", 12.75);
  v.insert("ativo", true);
  db->insert(t, v);
  db->insert(t, item("b", "e", "m", "Nulos"));
  // Writes false and null through update(), so that both ways of writing a value are covered.
  db->update(t, {{"ativo", false}, {"valor", QVariant()}}, "id = ?", {"b"});

  DbRows rows = all(*db, t);
  ASSERT_EQ(rows.size(), 2);
  const DbRow& a = rows[0];
  EXPECT_EQ(a.value("nome").toString(), accented);
  // The types are checked along with the values: text, bytes, integers and reals must arrive as
  // the same Qt type from each engine, so that callers need not know which one is in use.
  EXPECT_EQ(a.value("nome").metaType().id(), QMetaType::QString);
  EXPECT_EQ(a.value("foto").metaType().id(), QMetaType::QByteArray);
  EXPECT_EQ(a.value("foto").toByteArray(), bytes);
  EXPECT_EQ(a.value("valor").metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(a.value("valor").toLongLong(), big);
  EXPECT_EQ(a.value("preco").metaType().id(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(a.value("preco").toDouble(), 12.75);
  EXPECT_EQ(a.value("ativo"), QVariant(qlonglong(1)));
  const DbRow& b = rows[1];
  // A database NULL is read as an invalid QVariant, both for a column left out of the insert and
  // for one set to null.
  EXPECT_FALSE(b.value("foto").isValid());
  EXPECT_FALSE(b.value("valor").isValid());
  EXPECT_EQ(b.value("ativo"), QVariant(qlonglong(0)));
  // The same values are also used as search arguments, so a change on the way in would show up as
  // a row not found.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT id FROM %1 WHERE nome = ?").arg(t), {accented}).size(), 1);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT id FROM %1 WHERE valor = ?").arg(t), {big}).size(), 1);
}

// ---- the server engines -------------------------------------------------------------

namespace {

// Returns a function instead of a connection because the test parameters are built before any test
// runs. The connection is made when SetUp calls it.
std::function<std::shared_ptr<Database>()> serverFactory(DatabaseType type) {
  return [type] {
    if (ScratchDatabases::migratedMode()) {
      // one database of this process that the program's migrations built first
      const DatabaseConfiguration c = ScratchDatabases::migrated(type);
      // Each test gets its own connection and proxy, but to the one database that the process
      // shares in this mode.
      return std::shared_ptr<Database>(
          std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe()));
    }
    // an empty database of this test alone: its schema is the test's own
    bancoDoTeste = std::make_unique<ServerTestDatabase>(type);
    return bancoDoTeste->open();
  };
}

}  // namespace

// gtest expands the parameters when it is initialized, so the suite's tests defined after this
// point run on both servers too. MariaDB goes through the mysql type.
INSTANTIATE_TEST_SUITE_P(
    Servers, EngineSuite,
    ::testing::Values(EngineCase{"postgresql", "BALCORA_TEST_PG_HOST", serverFactory(DatabaseType::postgresql)},
                      EngineCase{"mariadb", "BALCORA_TEST_MYSQL_HOST", serverFactory(DatabaseType::mysql)}),
    EngineCaseName());

// Rows are keyed by column name whatever the order the statement names them in; a name given
// twice keeps the value of its later column.
TEST_P(EngineSuite, RowsHoldEveryColumnByNameAndARepeatedNameKeepsItsLastColumn) {
  createItemTables();
  const QString itens = table("itens");
  // "b" is inserted before "a", so the expected order can only come from ORDER BY.
  db->insert(itens, item(QStringLiteral("b"), QStringLiteral("e1"), QStringLiteral("l1"), QStringLiteral("Bolo")));
  db->insert(itens, item(QStringLiteral("a"), QStringLiteral("e2"), QStringLiteral("l2"), QStringLiteral("Arroz")));
  // dup is named twice, first for the constant 'x' and then for id, so the value of id has to
  // remain. The aliases z_loja and b_empresa make the order of the columns differ from the
  // alphabetical one.
  const QString sql = QStringLiteral(
                          "SELECT nome, id, loja_id AS z_loja, empresa_id AS b_empresa, 'x' AS dup, id AS dup FROM %1 "
                          "ORDER BY id")
                          .arg(itens);
  const DbRows rows = db->rawQuery(sql);
  ASSERT_EQ(rows.size(), 2);
  struct Esperado {
    const char* id;
    const char* nome;
    const char* empresa;
    const char* loja;
  };
  const Esperado esperados[] = {{"a", "Arroz", "e2", "l2"}, {"b", "Bolo", "e1", "l1"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The keys come back sorted by name and not in the order of the SELECT, with dup present once.
    EXPECT_EQ(rows[i].keys(), (QStringList{QStringLiteral("b_empresa"), QStringLiteral("dup"), QStringLiteral("id"),
                                           QStringLiteral("nome"), QStringLiteral("z_loja")}));
    EXPECT_EQ(rows[i].value(QStringLiteral("id")).toString(), QString::fromLatin1(esperados[i].id));
    EXPECT_EQ(rows[i].value(QStringLiteral("nome")).toString(), QString::fromLatin1(esperados[i].nome));
    EXPECT_EQ(rows[i].value(QStringLiteral("b_empresa")).toString(), QString::fromLatin1(esperados[i].empresa));
    EXPECT_EQ(rows[i].value(QStringLiteral("z_loja")).toString(), QString::fromLatin1(esperados[i].loja));
    EXPECT_EQ(rows[i].value(QStringLiteral("dup")).toString(), QString::fromLatin1(esperados[i].id));
  }

  // handed out row by row, on the database and inside a transaction: the same values by name, a
  // name written as a literal read alike, an absent column NULL
  const auto porLinha = [&](DatabaseExecutor& ex) {
    int n = 0;
    ex.rawQueryEach(sql, {}, [&](const ResultRow& r) {
      SCOPED_TRACE(n);
      // An ASSERT inside a lambda leaves only the lambda. It still protects the indexing below if
      // more rows arrive than expected.
      ASSERT_LT(n, rows.size());
      const DbRow& esperado = rows[n++];
      for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        EXPECT_EQ(r.value(it.key()), it.value()) << it.key().toStdString();
      EXPECT_EQ(r.value("dup"), esperado.value(QStringLiteral("dup")));
      EXPECT_EQ(r.value("nome"), esperado.value(QStringLiteral("nome")));
      EXPECT_FALSE(r.value("ausente").isValid());
      EXPECT_FALSE(r.value(QStringLiteral("ausente")).isValid());
    });
    // Catches a callback that ran for too few rows, which the checks inside it could not notice.
    EXPECT_EQ(n, rows.size());
  };
  porLinha(*db);
  db->transaction([&](DatabaseTransaction& tx) { porLinha(tx); });
}

TEST_P(EngineSuite, BackslashesInLiteralsAndDefaultsAreKeptAsInSqlite) {
  const QString t = table("caminhos");
  // The doubled backslashes are C++ escapes, so the SQL holds C:\PAYGO\REQ. MySQL by default reads
  // a backslash in a literal as an escape and would drop it, while SQLite keeps it.
  db->execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, pasta TEXT DEFAULT 'C:\\PAYGO\\REQ')").arg(t));
  created << t;
  // Leaves pasta out so that the column's default is what gets read back.
  db->execute(QStringLiteral("INSERT INTO %1 (id) VALUES ('a')").arg(t));
  // This value ends in a backslash. Read as an escape, it would swallow the closing quote and
  // break the statement.
  db->execute(QStringLiteral("INSERT INTO %1 (id, pasta) VALUES ('b', 'D:\\dados\\')").arg(t));
  QueryOptions o;
  o.orderBy = QStringLiteral("id ASC");
  const DbRows rows = db->query(t, o);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(0).value(QStringLiteral("pasta")).toString(), QStringLiteral("C:\\PAYGO\\REQ"));
  EXPECT_EQ(rows.at(1).value(QStringLiteral("pasta")).toString(), QStringLiteral("D:\\dados\\"));
}

TEST_P(EngineSuite, ColumnsNamedWithReservedWordsAreWrittenOnEveryEngine) {
  const QString t = table("etiquetas");
  // Both names are quoted in the SQL written here, but the inserts and the update below pass them
  // bare, so the engine layer has to quote them when it builds its statements.
  db->execute(
      QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, \"rows\" INTEGER, \"order\" INTEGER, nome TEXT)").arg(t));
  created << t;
  db->insert(t,
             {{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("rows"), 2}, {QStringLiteral("order"), 1}});
  // Follows one row through each way of writing: the insert sets rows 2 and order 1, the replace
  // gives rows 3 and nome "x", the upsert changes rows to 4 alone, and the update sets order to 9.
  // The end is 4, 9 and "x", so the upsert kept nome.
  db->insert(t,
             {{QStringLiteral("id"), QStringLiteral("a")},
              {QStringLiteral("rows"), 3},
              {QStringLiteral("nome"), QStringLiteral("x")}},
             ConflictAlgorithm::Replace);
  db->insert(t, {{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("rows"), 4}}, ConflictAlgorithm::Upsert);
  db->update(t, {{QStringLiteral("order"), 9}}, QStringLiteral("id = ?"), {QStringLiteral("a")});
  const DbRows rows = db->rawQuery(QStringLiteral("SELECT \"rows\" AS r, \"order\" AS o, nome FROM %1").arg(t));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value(QStringLiteral("r")).toInt(), 4);
  EXPECT_EQ(rows.first().value(QStringLiteral("o")).toInt(), 9);
  EXPECT_EQ(rows.first().value(QStringLiteral("nome")).toString(), QStringLiteral("x"));
}

// A statement that recurs is kept prepared on the server: it follows a change of its table's
// shape made by another terminal (inside a transaction too), a bytes argument after a null one
// in the same place, a session that dropped its prepared statements (the transaction keeps its
// earlier writes) and a connection the server dropped.
TEST_P(EngineSuite, RepeatedStatementsFollowTheTableShapeArgumentTypesAndReconnects) {
  createItemTables();
  const QString t = table("itens");
  // SELECT * is chosen because the shape of its result changes when a column is added. PostgreSQL
  // rejects a prepared statement whose result type has changed, so the connection has to prepare
  // it again.
  const QString porId = QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(t);
  db->insert(t, item(QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("l"), QStringLiteral("Arroz")));
  // Run several times so that the statement counts as recurring before the table changes.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(db->rawQuery(porId, {QStringLiteral("a")}).size(), 1);

  auto outro = anotherConnection();
  outro->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN extra TEXT").arg(t));
  DbRows rows = db->rawQuery(porId, {QStringLiteral("a")});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows.first().contains(QStringLiteral("extra")));

  outro->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN outra TEXT").arg(t));
  // Inside a transaction, an error from the outdated statement would normally cost the insert made
  // just before it. The row "b" must survive and be read with the new column.
  db->runInTransaction([&](DatabaseTransaction& tx) {
    tx.insert(t, item(QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("Bolo")));
    const DbRows r = tx.rawQuery(porId, {QStringLiteral("b")});
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r.first().contains(QStringLiteral("outra")));
  });
  // Read through the other connection, which sees the row only if the transaction was really
  // committed.
  EXPECT_EQ(outro->rawQuery(porId, {QStringLiteral("b")}).size(), 1);

  const QString foto = QStringLiteral("UPDATE %1 SET foto = ? WHERE id = ?").arg(t);
  const QByteArray bytes("\x00\x01\xff binário", 11);
  // The order covers both changes of argument type in the same place, null to bytes and bytes to
  // null, and a repeat of each kind in between.
  const struct {
    QVariant valor;
    bool nulo;
  } fotos[] = {{QVariant(), true}, {QVariant(), true}, {bytes, false}, {bytes, false}, {QVariant(), true}};
  for (const auto& f : fotos) {
    db->rawUpdate(foto, {f.valor, QStringLiteral("a")});
    const QVariant lida = db->rawQuery(porId, {QStringLiteral("a")}).first().value(QStringLiteral("foto"));
    EXPECT_EQ(lida.isValid(), !f.nulo);
    if (!f.nulo) {
      EXPECT_EQ(lida.toByteArray(), bytes);
    }
    // nothing around the argument tells its type: only the argument does
    const QVariant eco = db->rawQuery(QStringLiteral("SELECT ? AS v"), {f.valor}).first().value(QStringLiteral("v"));
    EXPECT_EQ(eco.isValid(), !f.nulo);
    if (!f.nulo) {
      EXPECT_EQ(eco.toByteArray(), bytes);
    }
  }
  outro->close();

  // more statements than the connection keeps: the first ones are prepared again
  for (int volta = 0; volta < 2; ++volta) {
    // i is written into the text, which makes 140 different statements. The second round returns
    // to the first ones after the later ones have taken their places, and each must still give its
    // own number.
    for (int i = 0; i < 140; ++i) {
      const DbRows r = db->rawQuery(QStringLiteral("SELECT ? AS v, %1 AS n").arg(i), {QStringLiteral("x%1").arg(i)});
      ASSERT_EQ(r.size(), 1);
      ASSERT_EQ(r.first().value(QStringLiteral("v")).toString(), QStringLiteral("x%1").arg(i));
      ASSERT_EQ(r.first().value(QStringLiteral("n")).toInt(), i);
    }
  }
  EXPECT_EQ(db->rawQuery(porId, {QStringLiteral("a")}).size(), 1);

  if (GetParam().name != "postgresql") return;  // the PostgreSQL connection reconnects by itself
  // a session whose prepared statements were dropped under the connection, inside a
  // transaction too
  const auto deallocate = [](DatabaseExecutor& e) {
    // the server's own terms, as the program's operations send them
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("sessão do teste"));
    // Drops the session's prepared statements on the server without the connection being told, so
    // its record of them is out of date.
    e.execute(QStringLiteral("DEALLOCATE ALL"), {});
  };
  deallocate(*db);
  EXPECT_EQ(db->rawQuery(porId, {QStringLiteral("a")}).size(), 1);
  db->runInTransaction([&](DatabaseTransaction& tx) {
    deallocate(tx);
    // A statement not yet used on this connection, while the read after it uses one the server has
    // just dropped. Both must work without losing the transaction, and the new name must still be
    // there after the commit.
    tx.rawUpdate(QStringLiteral("UPDATE %1 SET nome = ? WHERE id = ?").arg(t),
                 {QStringLiteral("Arroz"), QStringLiteral("b")});
    EXPECT_EQ(tx.rawQuery(porId, {QStringLiteral("b")}).first().value(QStringLiteral("nome")).toString(),
              QStringLiteral("Arroz"));
  });
  EXPECT_EQ(db->rawQuery(porId, {QStringLiteral("b")}).first().value(QStringLiteral("nome")).toString(),
            QStringLiteral("Arroz"));
  // The id of the server process behind db, asked through db itself so that the other session ends
  // exactly that one.
  const qlonglong pid =
      db->rawQuery(QStringLiteral("SELECT pg_backend_pid() AS pid")).first().value("pid").toLongLong();
  auto admin = anotherConnection();
  admin->rawQuery(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
  admin->close();
  // The first statement after the server dropped the session: the connection has to open again and
  // prepare the query anew, without the caller seeing an error.
  rows = db->rawQuery(porId, {QStringLiteral("a")});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Arroz"));
  EXPECT_EQ(db->rawQuery(porId, {QStringLiteral("a")}).size(), 1);
}

// The counter's search runs on a worker thread over the connection the screen uses: the
// statements kept prepared are the connection's, shared under its lock.
TEST_P(EngineSuite, RepeatedStatementsShareOneConnectionAcrossThreads) {
  createItemTables();
  const QString t = table("itens");
  db->insert(t, item(QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("l"), QStringLiteral("Arroz")));
  db->insert(t, item(QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("Bolo")));
  // The threads count wrong answers here and the test checks the total once both are done. It is
  // atomic because both of them add to it.
  std::atomic<int> erradas{0};
  auto trabalho = [&](int n) {
    for (int i = 0; i < 150; ++i) {
      try {
        // several texts, so that statements are prepared while the other thread runs its own
        const QString id = (i + n) % 2 ? QStringLiteral("a") : QStringLiteral("b");
        // The condition compares a number with itself, so it filters nothing; it only makes seven
        // different texts out of one query.
        const QString sql = QStringLiteral("SELECT nome FROM %1 WHERE id = ? AND %2 = %2").arg(t).arg(i % 7);
        const DbRows r = db->rawQuery(sql, {id});
        if (r.size() != 1 || r.first().value(QStringLiteral("nome")).toString() !=
                                 (id == QLatin1String("a") ? QStringLiteral("Arroz") : QStringLiteral("Bolo")))
          ++erradas;
      } catch (const std::exception&) {
        // Also counts failures by exception. One that left the function of a std::thread would end
        // the whole program.
        ++erradas;
      }
    }
  };
  std::thread outra(trabalho, 1);
  trabalho(0);
  // Joined before the count is read and before TearDown closes the connection that both threads
  // use.
  outra.join();
  EXPECT_EQ(erradas.load(), 0);
}
