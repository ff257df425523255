/*
 * Follows a database file from its creation through later opens and checks which structure and
 * seed work each open does. Most tests age a file by hand: a raw connection drops tables, columns
 * or rows, often sets the recorded revision one below the current one, and is closed before the
 * file is opened as a new process would open it. Whether the work is repeated depends on what the
 * process remembers of the path, on the revision recorded in the file and on its schema version. A
 * new file has no recorded revision until its second open, hence the frequent start after two
 * opens.
 */
#include "core/database/database_seeder.h"
#include "core/utils/brasil_naturezas_oficiais.h"
#include "models/tipo_pagamento_fiscal.h"
#include "schema_fixture.h"

namespace {

using ColumnPassTest = SchemaTest;

// Walks through the life of one file: the process that creates it marks it as done without the
// column pass, the next process runs the pass, and from then on an open must leave the file as it
// is.
TEST_F(ColumnPassTest, CreatingProcessSkipsSecondRunsThirdWritesNothing) {
  {
    auto db = openAsNewProcess();
    // The mark is in the process's memory, not in the file, so it does not keep the next process
    // from running the pass.
    EXPECT_TRUE(DatabaseMigrations::isColumnsEnsured(path()));
    // This column is not part of the creation, which makes its absence the sign that the pass has
    // not run yet.
    EXPECT_FALSE(hasColumn(*db, QStringLiteral("produtos"), QStringLiteral("codigo_balanca")));
    db->close();
  }
  {
    auto db = openAsNewProcess();  // the full pass adds the marker columns
    for (const auto& [t, c] : QList<QPair<QString, QString>>{{"produtos", "codigo_balanca"},
                                                             {"sync_outbox", "payload_hash"},
                                                             {"clientes", "indicador_ie"},
                                                             {"estados", "ativo"}}) {
      EXPECT_TRUE(hasColumn(*db, t, c)) << t.toStdString() << "." << c.toStdString();
    }
    // A finished pass also means complete catalogues, not only columns, so the seeded rows are
    // counted as well.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM municipios")), 5570);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM regimes_tributarios")), 3);
    expectHealthy(*db);
    db->close();
  }
  // Taken through an open that repeats nothing, so it holds the state the pass left and not the
  // effect of yet another run.
  QByteArray before;
  {
    auto db = DatabaseHelper::openLocal(path());  // same process: nothing runs again
    before = fingerprint(*db);
    db->close();
  }
  // The second round shows that the first one left nothing behind that would make a later open
  // write.
  for (int i = 0; i < 2; ++i) {
    auto db = openAsNewProcess();
    EXPECT_EQ(fingerprint(*db), before);
    db->close();
  }
}

// SQLite refuses to drop a column that a trigger still names, so both search triggers have to go
// before produtos can lose one. IF EXISTS lets this run on a database that never had them.
void dropSearchTriggers(DatabaseExecutor& db) {
  for (const char* t : {"trg_produtos_busca_ins", "trg_produtos_busca_upd"})
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
}

// While the process remembers a file, an open does not even notice that a column is missing; once
// that memory is gone, the same loss is found and repaired.
TEST_F(ColumnPassTest, RunsOncePerFileAndProcessUntilClose) {
  startAfterOpens(2);
  openAsNewProcess()->close();  // this process has seen the file now
  // Works through a raw connection, so neither the helper nor the process's memory learns of the
  // change.
  auto drop = [&] {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP INDEX IF EXISTS idx_produtos_codigo_balanca"));  // an index holds the column
    dropSearchTriggers(*raw);  // so do the search index's triggers, which a file that old lacks too
    raw->execute(QStringLiteral("ALTER TABLE produtos DROP COLUMN codigo_balanca"));
    raw->close();
  };
  drop();
  {
    auto db = DatabaseHelper::openLocal(path());  // recorded: the pass ends at once
    EXPECT_FALSE(hasColumn(*db, QStringLiteral("produtos"), QStringLiteral("codigo_balanca")));
    db->close();
  }
  {
    // The revision in the file was current all along. What brings the column back is that it is
    // one of the markers the quick check looks for, unlike a table that no marker covers.
    auto db = openAsNewProcess();  // after a close the checks run again
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("produtos"), QStringLiteral("codigo_balanca")));
    db->close();
  }
}

// An in-memory database has no path that could tell it from the next one, so a finished pass must
// not be remembered for it.
TEST_F(ColumnPassTest, InMemoryDatabaseRunsEveryTime) {
  auto mem = SqliteDatabase::open(QStringLiteral(":memory:"));
  mem->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
  DatabaseMigrations::onCreate(*mem, DatabaseMigrations::kSchemaVersion, QStringLiteral(":memory:"));
  // The first round ends by taking the column away again. Had that run been remembered under
  // ":memory:", the second round would find the column missing.
  for (int i = 0; i < 2; ++i) {
    DatabaseMigrations::ensureColumnsExist(*mem);
    EXPECT_TRUE(hasColumn(*mem, QStringLiteral("produtos"), QStringLiteral("codigo_balanca")));
    dropSearchTriggers(*mem);
    // SQLite would refuse this while an index held the column; the creation and the pass alone
    // leave none on it, so only the triggers had to go.
    mem->execute(QStringLiteral("ALTER TABLE produtos DROP COLUMN codigo_balanca"));
  }
}

// Here neither the recorded revision nor the process's memory asks for work. The old schema
// version alone must lead to the full pass, even though the quick check would be content.
TEST_F(ColumnPassTest, UpgradeForcesTheFullPass) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // One below the version 4 that the open brings the file to, so the upgrade path runs.
    raw->execute(QStringLiteral("PRAGMA user_version = 3"));
    raw->execute(QStringLiteral("ALTER TABLE clientes DROP COLUMN indicador_ie"));  // markers still all there
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(db->schemaVersion(), 4);
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("clientes"), QStringLiteral("indicador_ie")));
}

// Tables of an old layout in a file of ours: integer ids and references, a column the
// current form lacks.
TEST_F(ColumnPassTest, OldLayoutIsRebuiltWithTextIds) {
  // Only the creation has run, so no revision is recorded and the next open goes through the whole
  // pass.
  startAfterOpens(1);
  {
    auto raw = SqliteDatabase::open(path());
    // Both inserts let SQLite hand out the id 1, and the product points to its category by the
    // integer 1. After the rebuild both sides must have become the text '1', or the product would
    // lose its category. The column cor_antiga exists only in this old layout.
    raw->execute(QStringLiteral(
        "DROP TABLE venda_itens; DROP TABLE produtos; DROP TABLE categorias;"
        "CREATE TABLE categorias (id INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL, icone TEXT NOT NULL "
        "DEFAULT "
        "'category', cor_hex TEXT NOT NULL DEFAULT '#16A34A', ativo INTEGER NOT NULL DEFAULT 1, version INTEGER NOT "
        "NULL "
        "DEFAULT 1, criado_em TEXT NOT NULL, atualizado_em TEXT NOT NULL, cor_antiga TEXT);"
        "CREATE TABLE produtos (id INTEGER PRIMARY KEY AUTOINCREMENT, codigo_interno TEXT NOT NULL, descricao TEXT NOT "
        "NULL, categoria_id INTEGER REFERENCES categorias(id), preco_venda_centavos INTEGER NOT NULL DEFAULT 0, ativo "
        "INTEGER NOT NULL DEFAULT 1, version INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, atualizado_em TEXT "
        "NOT "
        "NULL);"
        "CREATE TABLE venda_itens (id INTEGER PRIMARY KEY, venda_id INTEGER NOT NULL, produto_id INTEGER NOT NULL, "
        "codigo_produto TEXT NOT NULL, descricao_produto TEXT NOT NULL, quantidade REAL NOT NULL, "
        "preco_unitario_centavos INTEGER NOT NULL, total_centavos INTEGER NOT NULL);"
        "INSERT INTO categorias (nome, criado_em, atualizado_em, cor_antiga) VALUES ('Velha', 'x', 'x', 'azul');"
        "INSERT INTO produtos (codigo_interno, descricao, categoria_id, preco_venda_centavos, criado_em, "
        "atualizado_em) "
        "VALUES ('A1', 'Arroz', 1, 1299, 'x', 'x');"));
    raw->close();
  }
  auto db = openAsNewProcess();
  // Gives the declared type of a table's id column, or an empty text when the table or the column
  // is not there.
  const auto typeOf = [&](const QString& table) {
    for (const auto& row : db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
      if (row.value(QStringLiteral("name")).toString() == QLatin1String("id"))
        return row.value(QStringLiteral("type")).toString();
    }
    return QString();
  };
  EXPECT_EQ(typeOf(QStringLiteral("categorias")), QStringLiteral("TEXT"));
  EXPECT_EQ(typeOf(QStringLiteral("produtos")), QStringLiteral("TEXT"));
  // The declared type alone does not show what the row holds. typeof looks at the stored value,
  // which has to be the text '1' while the price stays the number 1299.
  const auto produto =
      db->rawQuery(QStringLiteral("SELECT id, typeof(id) AS t, categoria_id, preco_venda_centavos FROM produtos"))
          .first();
  EXPECT_EQ(produto.value(QStringLiteral("t")).toString(), QStringLiteral("text"));
  EXPECT_EQ(produto.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
  EXPECT_EQ(produto.value(QStringLiteral("categoria_id")).toString(), QStringLiteral("1"));
  EXPECT_EQ(produto.value(QStringLiteral("preco_venda_centavos")).toLongLong(), 1299);
  // a column the current form lacks stays, with its value
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT cor_antiga FROM categorias")).first().first().toString(),
            QStringLiteral("azul"));
  // The old venda_itens had no such column. It held no rows, but it has to reach the current form
  // all the same.
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("venda_itens"), QStringLiteral("preco_base_centavos")));
  // No working table of the rebuild may remain under its temporary name.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_temp_mig'")), 0);
  // The connection must come out of the rebuild with its foreign keys enforced.
  EXPECT_EQ(count(*db, QStringLiteral("PRAGMA foreign_keys")), 1);
  expectHealthy(*db);
}

// A rebuild that fails half way has to undo itself without throwing: the call stands outside any
// EXPECT_THROW, so an exception would fail the test. Both rows, the integer id and the foreign key
// setting must be what they were.
TEST_F(ColumnPassTest, TextIdRebuildFailureKeepsTheTable) {
  auto db = SqliteDatabase::open(path());
  // Switched on so that the check further down can tell whether the failed rebuild put the setting
  // back.
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
  db->execute(
      QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, nome TEXT); INSERT INTO t (nome) VALUES ('a'), ('b');"));
  // the new form refuses the rows (NOT NULL on a column they lack), after the DROP would have run
  DatabaseMigrations::ensureTableHasTextId(
      *db, {QStringLiteral("t")}, QStringLiteral("t"),
      QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, nome TEXT, novo TEXT NOT NULL)"),
      {QStringLiteral("id"), QStringLiteral("nome"), QStringLiteral("novo")}, {});
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM t")), 2);
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA table_info(t)")).first().value(QStringLiteral("type")).toString(),
            QStringLiteral("INTEGER"));
  EXPECT_EQ(count(*db, QStringLiteral("PRAGMA foreign_keys")), 1);
  // a text id and a table without id are left alone
  db->execute(QStringLiteral("CREATE TABLE u (id TEXT PRIMARY KEY); CREATE TABLE w (x INTEGER);"));
  const QByteArray before = fingerprint(*db);
  // Three reasons to do nothing: u already has a text id, w has no id at all, and absent is not
  // among the tables passed in. The fingerprint shows that none of the calls wrote anything.
  for (const char* table : {"u", "w", "absent"}) {
    DatabaseMigrations::ensureTableHasTextId(
        *db, {QStringLiteral("u"), QStringLiteral("w")}, QString::fromLatin1(table),
        QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY)").arg(QString::fromLatin1(table)), {QStringLiteral("id")},
        {});
  }
  EXPECT_EQ(fingerprint(*db), before);
}

// Compares the two ways of adding a column. A, addColumnIfNotExists, tells names apart by their
// capitals, while B, addColIfMissing, does not. With Nome in the table, A tries nome, SQLite
// refuses the duplicate and the error is swallowed; B does not try at all. Neither throws, and
// both end with the same columns.
TEST_F(ColumnPassTest, AddColumnVariants) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, Nome TEXT)"));
  struct Case {
    bool variantB;
    const char* table;
    const char* column;
    bool expectAdded;
  };
  const Case cases[] = {
      {false, "t", "a1", true},       // A adds a missing column
      {true, "t", "b1", true},        // B adds a missing column
      {false, "t", "nome", false},    // A: other capitals count as missing, the ALTER fails quietly
      {true, "t", "NOME", false},     // B: other capitals count as present
      {false, "absent", "c", false},  // A on a missing table: swallowed
      {true, "absent", "c", false},   // B on a missing table: nothing tried
  };
  for (const Case& c : cases) {
    const QString table = QString::fromLatin1(c.table);
    const QString column = QString::fromLatin1(c.column);
    // A missing table counts as 0 columns, so the expectation before + 0 holds for it as well.
    const int before = DatabaseMigrations::_getTableColumns(*db, table).size();
    if (c.variantB) {
      EXPECT_NO_THROW(
          DatabaseMigrations::addColIfMissing(*db, table, column, QStringLiteral("INTEGER NOT NULL DEFAULT 0")));
    } else {
      EXPECT_NO_THROW(
          DatabaseMigrations::addColumnIfNotExists(*db, table, column, QStringLiteral("INTEGER NOT NULL DEFAULT 0")));
    }
    EXPECT_EQ(DatabaseMigrations::_getTableColumns(*db, table).size(), before + (c.expectAdded ? 1 : 0)) << c.column;
    // running again changes nothing
    DatabaseMigrations::addColumnIfNotExists(*db, table, column, QStringLiteral("TEXT"));
    // Both variants run again for each case, so a column added by one must also be recognised by
    // the other.
    DatabaseMigrations::addColIfMissing(*db, table, column, QStringLiteral("TEXT"));
    EXPECT_EQ(DatabaseMigrations::_getTableColumns(*db, table).size(), before + (c.expectAdded ? 1 : 0)) << c.column;
  }
  // Adding a column must not bring the table itself into being.
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("absent")).isEmpty());
}

// Several columns of one table at once end as one by one: the same statement (so the columns in
// the same order), a name present in other capitals or listed twice handled as each variant
// handles it, and a definition ALTER TABLE refuses on a table with rows left out with the rest
// still added; on an empty table and on one holding rows.
TEST_F(ColumnPassTest, SeveralColumnsAtOnceEndAsOneByOne) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  // The traps are in the list itself: a1 comes twice with different types and the first must win,
  // NOME meets the existing Nome, and recusada is NOT NULL without a default. Since a3 comes last,
  // it shows whether the work went on after the refusal.
  const QList<QPair<QString, QString>> colunas = {
      {QStringLiteral("a1"), QStringLiteral("TEXT")},
      {QStringLiteral("NOME"), QStringLiteral("TEXT")},
      {QStringLiteral("a2"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
      {QStringLiteral("a1"), QStringLiteral("REAL")},
      {QStringLiteral("recusada"), QStringLiteral("INTEGER NOT NULL")},
      {QStringLiteral("a3"), QStringLiteral("TEXT DEFAULT 'x;y'")},
  };
  for (const bool variantB : {false, true}) {
    // Rows matter because the same definition can be accepted on an empty table and refused on a
    // filled one.
    for (const bool comLinhas : {false, true}) {
      SCOPED_TRACE(std::string(variantB ? "B" : "A") + (comLinhas ? ", com linhas" : ", vazia"));
      QStringList criadas;
      // Two tables alike in all but their name: one takes the columns in separate calls and is the
      // measure, the other takes the whole list in one call.
      for (const QString& t : {QStringLiteral("uma_a_uma"), QStringLiteral("de_uma_vez")}) {
        db->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
        db->execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, Nome TEXT)").arg(t));
        // The index gives the table something that a recreation would have to bring back; its
        // statement is part of what is compared.
        db->execute(QStringLiteral("CREATE INDEX idx_%1_nome ON %1 (Nome)").arg(t));
        if (comLinhas)
          db->execute(QStringLiteral("INSERT INTO %1 (id, Nome) VALUES ('1', 'um'), ('2', 'dois')").arg(t));
      }
      for (const auto& [coluna, definicao] : colunas) {
        if (variantB) {
          DatabaseMigrations::addColIfMissing(*db, QStringLiteral("uma_a_uma"), coluna, definicao);
        } else {
          DatabaseMigrations::addColumnIfNotExists(*db, QStringLiteral("uma_a_uma"), coluna, definicao);
        }
      }
      if (variantB) {
        DatabaseMigrations::addColsIfMissing(*db, QStringLiteral("de_uma_vez"), colunas);
      } else {
        DatabaseMigrations::addColumnsIfNotExist(*db, QStringLiteral("de_uma_vez"), colunas);
      }
      // Puts the table's statements and its rows into one text. Sorting by type downwards places
      // the table before its index, and every mention of the name becomes t, so idx_uma_a_uma_nome
      // and idx_de_uma_vez_nome both read idx_t_nome and the two tables can be compared.
      const auto forma = [&](const QString& t) {
        QString sql = db->rawQuery(QStringLiteral("SELECT group_concat(sql, ' | ') AS s FROM (SELECT sql FROM "
                                                  "sqlite_master WHERE tbl_name = ? ORDER BY type DESC, name)"),
                                   {t})
                          .value(0)
                          .value(QStringLiteral("s"))
                          .toString();
        QStringList valores;
        for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(t))) {
          QStringList v;
          for (const QVariant& x : r.values()) v << x.toString();
          valores << v.join(QLatin1Char(','));
        }
        return sql.replace(t, QStringLiteral("t")) + QStringLiteral(" || ") + valores.join(QLatin1Char(';'));
      };
      const QString esperado = forma(QStringLiteral("uma_a_uma"));
      // Looked for on its own, since two results that both lack a3 would still be equal. The
      // semicolon in its default must not cut the definition short.
      EXPECT_TRUE(esperado.contains(QStringLiteral("a3 TEXT DEFAULT 'x;y'"))) << esperado.toStdString();
      // SQLite takes NOT NULL without a default only while no row would break it
      EXPECT_EQ(esperado.contains(QStringLiteral("recusada")), !comLinhas) << esperado.toStdString();
      EXPECT_EQ(forma(QStringLiteral("de_uma_vez")).toStdString(), esperado.toStdString());
    }
  }
  // a table that is not there stays absent
  DatabaseMigrations::addColsIfMissing(*db, QStringLiteral("ausente"), colunas);
  DatabaseMigrations::addColumnsIfNotExist(*db, QStringLiteral("ausente"), colunas);
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("ausente")).isEmpty());
}

// Runs each guard again on a finished file, where it must find everything in place. The
// fingerprint taken before is the measure at the end.
TEST_F(ColumnPassTest, GuardsAreIdempotent) {
  startAfterOpens(2);
  auto db = openAsNewProcess();
  const QByteArray before = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaAuditoriaGlobal(*db);
  DatabaseMigrations::garantirEstruturaCatalogos(*db);
  DatabaseMigrations::_criarTabelasModuloCompras(*db);
  DatabaseMigrations::_criarTabelasFiscais(*db);
  // Clears the process's memory, so the fiscal guard has to judge the file itself.
  DatabaseMigrations::resetColumnsEnsuredCache();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  // Read before the forced pass so that the stamps can be put back afterwards; without that the
  // fingerprints would differ even with nothing else changed.
  const DbRows stamps = db->rawQuery(QStringLiteral("SELECT id, atualizado_em FROM roles"));
  // Forced, because the quick check would end the pass at once on a file this complete.
  DatabaseMigrations::ensureColumnsExist(*db, true);
  // the built-in roles are rewritten at every run, by design: only their stamp may move
  for (const DbRow& r : stamps) {
    db->execute(QStringLiteral("UPDATE roles SET atualizado_em = ? WHERE id = ?"),
                {r.value(QStringLiteral("atualizado_em")), r.value(QStringLiteral("id"))});
  }
  EXPECT_EQ(fingerprint(*db), before);
}

TEST_F(ColumnPassTest, AuditGuardAppendsItsColumnsToAnOlderAuditTable) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  // An older audit table with 12 columns and one row, the permission tables still empty, and a
  // products table whose name and one column are written in other capitals than the guard uses.
  db->execute(QStringLiteral(
      "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, usuario_id TEXT, usuario_nome TEXT, "
      "empresa_id "
      "TEXT, filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, motivo TEXT, "
      "criado_em TEXT NOT NULL); INSERT INTO audit_logs (id, evento, criado_em) VALUES ('a', 'LOGIN', 'x');"
      "CREATE TABLE permissions (id TEXT PRIMARY KEY, code TEXT UNIQUE, modulo TEXT, nome TEXT, descricao TEXT, "
      "is_critical INTEGER, ordem INTEGER);"
      "CREATE TABLE role_permissions (role_id TEXT, permission_code TEXT, allowed INTEGER, PRIMARY KEY (role_id, "
      "permission_code));"
      "CREATE TABLE Produtos (id TEXT PRIMARY KEY, CRIADO_POR TEXT);"));
  DatabaseMigrations::garantirEstruturaAuditoriaGlobal(*db);
  // The second call must find what the first one added; columns or permissions counted twice would
  // show in the sizes below.
  DatabaseMigrations::garantirEstruturaAuditoriaGlobal(*db);
  // The row was stored before these columns existed, so what it shows are the defaults of the
  // added columns, whatever its event was.
  const auto row = db->rawQuery(QStringLiteral("SELECT acao, source, versao FROM audit_logs")).first();
  EXPECT_EQ(row.value(QStringLiteral("acao")).toString(), QStringLiteral("UPDATE"));
  EXPECT_EQ(row.value(QStringLiteral("source")).toString(), QStringLiteral("USER"));
  EXPECT_EQ(row.value(QStringLiteral("versao")).toInt(), 1);
  // The table started with 12 columns, so the guard added six, and the second call none.
  EXPECT_EQ(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("audit_logs")).size(), 18);
  // the audit codes and the shifts' view
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM permissions")), 4);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-admin'")), 4);
  // SQLite takes produtos and Produtos for the same table. It had two columns and gains three;
  // CRIADO_POR counts as already there in spite of its capitals.
  EXPECT_EQ(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("produtos")).size(), 5);
}

// A first start stopped after the marker columns exist but before the last guards ran:
// nothing recorded the revision, so the next open runs the whole pass.
TEST_F(ColumnPassTest, PassStoppedAfterTheMarkersCompletesAtTheNextOpen) {
  startAfterOpens(1);  // the creation
  // A type of its own, so the expectation below is met only by this stop and not by some other
  // runtime_error from the pass.
  struct Stop : std::runtime_error {
    Stop() : std::runtime_error("parada") {}
  };
  // The hook is told the name of each step as the pass reaches it. Throwing at the goods-receipt
  // step leaves the work of the steps before it in the file.
  DatabaseMigrations::setColumnPassStepHook([](const QString& subject) {
    if (subject == QLatin1String("estrutura de entrada de mercadorias")) throw Stop();
  });
  {
    auto raw = SqliteDatabase::open(path());
    // The process that created the file remembers it as done; without this reset the pass would
    // end at once and never reach the step that stops it.
    DatabaseMigrations::resetColumnsEnsuredCache();
    EXPECT_THROW(DatabaseMigrations::ensureColumnsExist(*raw), Stop);
    // Removed right away, because the hook is static and would stop the complete pass further down
    // as well.
    DatabaseMigrations::setColumnPassStepHook({});
    // the markers the quick check looks at are all there; the goods-receipt tables are not
    DatabaseMigrations::addColumnIfNotExists(*raw, QStringLiteral("produtos"), QStringLiteral("codigo_balanca"),
                                             QStringLiteral("TEXT"));
    // What the steps before the stop had done was not rolled back, so the file is left half
    // finished, which is the state the next open has to cope with.
    EXPECT_TRUE(hasColumn(*raw, QStringLiteral("venda_itens"), QStringLiteral("promocao_nome")));
    EXPECT_TRUE(hasColumn(*raw, QStringLiteral("produtos"), QStringLiteral("sync_id")));
    EXPECT_FALSE(hasTable(*raw, QStringLiteral("pre_entradas")));
    // Zero stands for a file with no recorded revision. With the markers present, this is what
    // tells the next open that the pass did not finish.
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*raw), 0);
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasTable(*db, QStringLiteral("pre_entradas")));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// What a guard gains reaches a file made before the change: the file's recorded revision
// is older, so the quick check does not end the pass early.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsWhatAGuardGained) {
  startAfterOpens(2);
  // First makes sure that the file really is at the current revision, then takes the table away
  // and writes the revision asked for.
  auto dropTableAndSetRevision = [&](int revision) {
    auto raw = SqliteDatabase::open(path());
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*raw), DatabaseMigrations::kStructureRevision);
    raw->execute(QStringLiteral("DROP TABLE restaurante_comandas"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"), {revision});
    raw->close();
  };
  // The first half is the counter-check: with the revision unchanged the missing table goes
  // unnoticed, because the quick check does not look for it.
  dropTableAndSetRevision(DatabaseMigrations::kStructureRevision);
  {
    auto db = openAsNewProcess();  // same revision: the quick check ends the pass
    EXPECT_FALSE(hasTable(*db, QStringLiteral("restaurante_comandas")));
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Only this number changes between the two opens, so the table's return can be put down to the
    // revision alone.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasTable(*db, QStringLiteral("restaurante_comandas")));
  // The pass raises the recorded revision again when it is through, so the next open can skip it.
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// A table that a guard has gained must also reach files that were already complete. Taking it away
// and lowering the revision by one gives the file the look of one made before.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheCompanyFiscalSettingsTable) {
  startAfterOpens(2);  // the revision is recorded by the second open
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE empresa_fiscal_config"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasTable(*db, QStringLiteral("empresa_fiscal_config")));
  // Looks for a single column as well, so that an empty shell under the right name would not be
  // enough.
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("empresa_fiscal_config"))
                  .contains(QStringLiteral("perfil_ibscbs_padrao_servico_id")));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// A file made before the terminal columns: the table has only its first columns.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheTerminalColumns) {
  startAfterOpens(2);
  {
    auto db = openAsNewProcess();
    // Both guards are called directly, so the terminal table is there with all its columns before
    // some of them are taken away.
    DatabaseMigrations::garantirEstruturaFiliais(*db);
    DatabaseMigrations::garantirEstruturaTerminaisEControleFiscal(*db);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Picked so that text and number columns are both among them, and with defaults that can be
    // told from an empty value.
    for (const char* col : {"hostname", "sync_status", "balanca_baud_rate", "emitir_nfce", "tef_caminho_requisicao"})
      raw->execute(QStringLiteral("ALTER TABLE loja_computadores DROP COLUMN %1").arg(QLatin1String(col)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* col : {"hostname", "sync_status", "balanca_baud_rate", "emitir_nfce", "tef_caminho_requisicao"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("loja_computadores"), QString::fromLatin1(col))) << col;
  // rows that were there get the column defaults
  const DbRow caixa = db->rawQuery(QStringLiteral("SELECT * FROM loja_computadores LIMIT 1")).value(0);
  EXPECT_EQ(caixa.value(QStringLiteral("sync_status")).toString(), QStringLiteral("SINCRONIZADO"));
  EXPECT_EQ(caixa.value(QStringLiteral("balanca_baud_rate")).toInt(), 9600);
  EXPECT_EQ(caixa.value(QStringLiteral("emitir_nfce")).toInt(), 1);
  EXPECT_EQ(caixa.value(QStringLiteral("tef_caminho_requisicao")).toString(), QStringLiteral("C:\\PAYGO\\REQ"));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// The supplier column of products and the scale-code index reach a file made before them.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheProductSupplierColumn) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // The index is on another column, so fornecedor_id could be dropped without this. It goes
    // because its return is checked too.
    raw->execute(QStringLiteral("DROP INDEX IF EXISTS idx_produtos_codigo_balanca"));
    raw->execute(QStringLiteral("ALTER TABLE produtos DROP COLUMN fornecedor_id"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(
      DatabaseMigrations::_getTableColumns(*db, QStringLiteral("produtos")).contains(QStringLiteral("fornecedor_id")));
  // Counts by type and name, so a table or trigger called the same would not pass for the index.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                             "'idx_produtos_codigo_balanca'")),
            1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// The mark of a price label's sale line reaches a file made before it; the lines it holds
// read as ordinary ones.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsThePriceLabelMarkOfSaleLines) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // One dropped column is all that separates this file from a current one, next to the lowered
    // revision.
    raw->execute(QStringLiteral("ALTER TABLE venda_itens DROP COLUMN etiqueta_preco"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("venda_itens"), QStringLiteral("etiqueta_preco")));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// Follows the same path for the settings table of scale labels, this time with the index that
// belongs to it.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheScaleLabelSettingsTable) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE filial_etiqueta_balanca_config"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasTable(*db, QStringLiteral("filial_etiqueta_balanca_config")));
  // Dropping a table drops its indexes too, so the guard must have made this one anew along with
  // the table.
  EXPECT_FALSE(db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'idx_etiqueta_balanca_filial'"))
                   .isEmpty());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// The sale's payment attempts, its returns and the consumer document column reach a file
// made before them.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheSaleTables) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // The return lines go before the returns they belong to, so no table is dropped while a row
    // elsewhere still refers to it.
    for (const char* t : {"devolucao_itens", "devolucoes_venda", "payment_transactions"})
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    raw->execute(QStringLiteral("ALTER TABLE vendas DROP COLUMN cliente_cpf_cnpj"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("vendas"), QStringLiteral("cliente_cpf_cnpj")));
  // One column is checked in each of the three tables, so a table that came back in a shorter form
  // would not do.
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("payment_transactions"), QStringLiteral("tef_status_confirmacao")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("devolucoes_venda"), QStringLiteral("status_reembolso")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("devolucao_itens"), QStringLiteral("quantidade_devolver")));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheReservationAndScaleTables) {
  startAfterOpens(2);
  // Listed in the order the check reports them; the drop further down uses the positions, so a
  // change to the order here has to be carried over there.
  const QStringList tabelas{QStringLiteral("fiscal_reserva_numero"), QStringLiteral("balanca_fabricantes"),
                            QStringLiteral("balanca_modelos"), QStringLiteral("balanca_perfis_comunicacao"),
                            QStringLiteral("terminal_balanca_configuracao")};
  {
    auto raw = SqliteDatabase::open(path());
    // The scale tables go from the last to the first, 4, 3, 2, 1, so that none is dropped while a
    // later one may still refer to it.
    for (const QString& t : {tabelas[0], tabelas[4], tabelas[3], tabelas[2], tabelas[1]}) {
      raw->execute(QStringLiteral("DROP TABLE ") + t);
    }
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const QString& t : tabelas) EXPECT_TRUE(hasTable(*db, t)) << t.toStdString();
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("fiscal_reserva_numero"))
                  .contains(QStringLiteral("motivo_bloqueio")));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// The company's certificate table reaches a file made before it.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheNotificationTablesAndRights) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // The recipients go before the notifications they belong to.
    raw->execute(QStringLiteral("DROP TABLE notificacao_destinatarios"));
    raw->execute(QStringLiteral("DROP TABLE notificacoes"));
    // The rights are rows and not structure, so a pass that only made the tables again would leave
    // the roles without them.
    raw->execute(QStringLiteral("DELETE FROM role_permissions WHERE permission_code LIKE 'NOTIF_%'"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("notificacoes"), QStringLiteral("event_fingerprint")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("notificacao_destinatarios"), QStringLiteral("lida_em")));
  // Asks for exactly these three codes, allowed, for the administrator role. A right that came
  // back switched off would bring the count below 3.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-admin' AND "
                                             "allowed = 1 AND permission_code IN ('NOTIF_VIEW_FISCAL', "
                                             "'NOTIF_VIEW_FINANCEIRO', 'NOTIF_VIEW_ESTOQUE')"))
                .value_or(0),
            3);
  db->close();
}

TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheCompanyCertificateTable) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE empresa_certificado_digital"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Checks the columns for the certificate itself, its encrypted password and the mark of
  // deletion, since finding the table alone would not show that it came back in full.
  for (const char* c : {"certificado_blob", "senha_criptografada", "senha_nonce", "cnpj_certificado", "deletado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("empresa_certificado_digital"), QString::fromLatin1(c))) << c;
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

// The standard payment methods carry their NF-e codes (cash "01", not "99 - Outros"); a file made
// before keeps every code an operator chose and has the untouched seeded rows corrected.
TEST_F(ColumnPassTest, SeededPaymentMethodsCarryTheirFiscalCodesAndAnOperatorsChoiceStays) {
  startAfterOpens(2);
  // Maps each kind of payment to its fiscal code. Comparing whole maps also catches a method too
  // many or one that is missing.
  auto codigos = [](Database& db) {
    QMap<QString, QString> r;
    for (const DbRow& l : db.rawQuery(QStringLiteral("SELECT tipo, codigo_fiscal_sefaz FROM formas_pagamento")))
      r.insert(l.value(QStringLiteral("tipo")).toString(), l.value(QStringLiteral("codigo_fiscal_sefaz")).toString());
    return r;
  };
  // The codes a fresh file must carry, and the starting point for what is expected after the
  // repair.
  const QMap<QString, QString> semeados{{"DINHEIRO", "01"},       {"PIX", "20"},  {"CARTAO_DEBITO", "04"},
                                        {"CARTAO_CREDITO", "03"}, {"VALE", "10"}, {"CREDITO_LOJA", "21"},
                                        {"OUTROS", "99"}};
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(codigos(*db), semeados);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Puts every method at "99", as in a file made before the codes; the two lines below then mark
    // what an operator has touched.
    raw->execute(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = '99'"));
    // edited by an operator: "99" kept on purpose, and another code chosen
    raw->execute(QStringLiteral("UPDATE formas_pagamento SET version = 2 WHERE tipo = 'PIX'"));
    // The version of this row is left as it was, so a code other than "99" has to be enough to
    // keep it.
    raw->execute(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = '11' WHERE tipo = 'VALE'"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  QMap<QString, QString> esperado = semeados;
  // PIX holds "99" like the others but has version 2, so it counts as edited and stays. DINHEIRO,
  // with "99" and its version untouched, goes back to "01".
  esperado["PIX"] = "99";
  esperado["VALE"] = "11";
  EXPECT_EQ(codigos(*db), esperado);
  db->close();
}

// Official natures first seeded with a CFOP that does not exist or contradicts their name get the
// current CFOPs in a file made before; a row the user edited keeps every value of it.
TEST_F(ColumnPassTest, OlderFileHasItsUneditedSeededNaturesMendedAndAnEditedOneKept) {
  startAfterOpens(2);
  // Joins the six compared columns into one text. A null in any of them would make the whole text
  // null, so an emptied column cannot pass unnoticed.
  const QString colunas = QStringLiteral(
      "tipo_movimento || ' ' || cfop_padrao_estadual || ' ' || cfop_padrao_interestadual || ' ' || "
      "cfop_padrao_exterior || ' ' || cfop_st_estadual || ' ' || cfop_st_interestadual");
  auto valores = [&](Database& db, const char* id) {
    return db
        .rawQuery(QStringLiteral("SELECT ") + colunas + QStringLiteral(" AS v FROM naturezas_operacao WHERE id = ?"),
                  {QString::fromLatin1(id)})
        .value(0)
        .value(QStringLiteral("v"))
        .toString();
  };
  {
    // the rows as the older program seeded them; one of them edited since
    auto raw = SqliteDatabase::open(path());
    // Each line lists its values in the order of colunas: the direction, then the in-state,
    // interstate and foreign CFOP, then the two ST ones.
    const struct {
      const char* id;
      const char* linha;
    } antigas[] = {
        {"nat-venda-st", "SAIDA 5405 6405 7102 5405 6405"},
        {"nat-devolucao-venda-prod", "SAIDA 5201 6201 7201 5410 6410"},
        {"nat-devolucao-venda-st", "SAIDA 5411 6411 7411 5411 6411"},
        {"nat-devolucao-compra-comercializacao", "ENTRADA 1202 2202 3202 1411 2411"},
        {"nat-devolucao-compra-ativo", "ENTRADA 1553 2553 3553 1406 2406"},
    };
    for (const auto& a : antigas) {
      const QStringList v = QString::fromLatin1(a.linha).split(QLatin1Char(' '));
      raw->execute(QStringLiteral("UPDATE naturezas_operacao SET tipo_movimento = ?, cfop_padrao_estadual = ?, "
                                  "cfop_padrao_interestadual = ?, cfop_padrao_exterior = ?, cfop_st_estadual = ?, "
                                  "cfop_st_interestadual = ? WHERE id = ?"),
                   {v[0], v[1], v[2], v[3], v[4], v[5], QString::fromLatin1(a.id)});
    }
    // Changes a single value of this row, from 7411 to 7949. That alone makes it an edited row,
    // and the other five values have to stay as well.
    raw->execute(
        QStringLiteral("UPDATE naturezas_operacao SET cfop_padrao_exterior = '7949' "
                       "WHERE id = 'nat-devolucao-venda-st'"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Only the interstate codes change, from 6405 to 6404; the four values that were already current
  // stay the same.
  EXPECT_EQ(valores(*db, "nat-venda-st"), "SAIDA 5405 6404 7102 5405 6404");
  // A sale return moves from SAIDA to ENTRADA, and with the direction all five codes change. The
  // purchase returns below go the other way.
  EXPECT_EQ(valores(*db, "nat-devolucao-venda-prod"), "ENTRADA 1201 2201 3201 1410 2410");
  EXPECT_EQ(valores(*db, "nat-devolucao-compra-comercializacao"), "SAIDA 5202 6202 7202 5411 6411");
  EXPECT_EQ(valores(*db, "nat-devolucao-compra-ativo"), "SAIDA 5553 6553 7553 5412 6412");
  // Still as the older program wrote it, apart from the one edited value: a row is mended as a
  // whole or left as a whole.
  EXPECT_EQ(valores(*db, "nat-devolucao-venda-st"), "SAIDA 5411 6411 7949 5411 6411");
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

namespace {

using CurrentFileOpenTest = SchemaTest;

// A file whose recorded revision is current opens without the structure guards (its column pass
// already ran them), so a table taken from it stays away, even when a repository asks for the
// fiscal structure again; the seeds still put back the rows the program brings. The same file
// recorded at the previous revision gets the guards again, and the revision.
TEST_F(CurrentFileOpenTest, ACurrentFileSkipsTheStructureGuardsAndAnOlderOneGetsThem) {
  startAfterOpens(2);
  const QStringList tirados = {QStringLiteral("mdfe_documentos"), QStringLiteral("session_audit")};
  // Takes away two tables that guards make and one seeded row from each of two catalogues, leaving
  // the revision alone. The two kinds of loss behave differently on a current file.
  auto tirar = [&] {
    auto raw = SqliteDatabase::open(path());
    for (const QString& t : tirados) raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
    raw->execute(QStringLiteral("DELETE FROM naturezas_operacao WHERE id = 'nat-venda-mercadoria'"));
    raw->execute(QStringLiteral("DELETE FROM lista_servicos_lc116 WHERE codigo = '01.01'"));
    raw->close();
  };
  // Holds in both halves of the test: seeded rows return at every open, whether or not the guards
  // run. The count of 1 also shows that they are not doubled.
  auto sementes = [&](DatabaseExecutor& db) {
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao WHERE id = 'nat-venda-mercadoria'")),
              1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM lista_servicos_lc116 WHERE codigo = '01.01'")), 1);
  };
  tirar();
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    for (const QString& t : tirados) EXPECT_FALSE(hasTable(*db, t)) << t.toStdString();
    sementes(*db);
    DatabaseMigrations::garantirEstruturaFiscal(*db);
    EXPECT_FALSE(hasTable(*db, QStringLiteral("mdfe_documentos")));
    db->close();
  }
  // The seeded rows came back in the first half and have to go again. The tables are still
  // missing, which is why tirar drops them with IF EXISTS.
  tirar();
  {
    auto raw = SqliteDatabase::open(path());
    // The one difference from the first half, so the tables that return do so because of the
    // revision.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const QString& t : tirados) EXPECT_TRUE(hasTable(*db, t)) << t.toStdString();
    sementes(*db);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// The official natures on a current file's open: a column left empty is filled with the program's
// value, a value the user wrote stays, and a row removed comes back.
TEST_F(CurrentFileOpenTest, ACurrentFileHasItsOfficialNaturesEmptyColumnsFilledAndAUsersValueKept) {
  startAfterOpens(2);
  // Reads the expected value from the program's own list, so the test follows that list when it
  // changes. An unknown id gives an empty QVariant.
  auto oficial = [](const char* id, const char* coluna) {
    for (const QVariantMap& item : BrasilNaturezasOficiais::itens())
      if (item.value(QStringLiteral("id")).toString() == QLatin1String(id)) return item.value(QLatin1String(coluna));
    return QVariant();
  };
  // The column's name goes into the text because SQL cannot bind an identifier; the id is bound as
  // a value.
  auto valor = [](Database& db, const char* id, const char* coluna) {
    return db
        .rawQuery(QStringLiteral("SELECT %1 AS v FROM naturezas_operacao WHERE id = ?").arg(QLatin1String(coluna)),
                  {QString::fromLatin1(id)})
        .value(0)
        .value(QStringLiteral("v"));
  };
  // An official value that is itself empty would equal a column left null, since both read as an
  // empty text, and the comparisons below would prove nothing.
  for (const char* coluna : {"codigo", "cfop_st_interestadual"})
    ASSERT_FALSE(oficial("nat-venda-mercadoria", coluna).toString().isEmpty()) << coluna;
  ASSERT_FALSE(oficial("nat-venda-st", "cfop_padrao_exterior").toString().isEmpty());
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(
        QStringLiteral("UPDATE naturezas_operacao SET codigo = NULL, cfop_st_interestadual = NULL "
                       "WHERE id = 'nat-venda-mercadoria'"));
    // One row gets both treatments: a column emptied, which must be filled, and a text of the
    // shop's own, which must not be replaced while that happens.
    raw->execute(
        QStringLiteral("UPDATE naturezas_operacao SET cfop_padrao_exterior = NULL, observacoes_fiscais = "
                       "'Texto da loja' WHERE id = 'nat-venda-st'"));
    raw->execute(QStringLiteral("DELETE FROM naturezas_operacao WHERE id = 'nat-devolucao-venda-prod'"));
    raw->close();
  }
  auto db = openAsNewProcess();
  // At an older revision the full pass would run and could do the filling. Only with the current
  // one does the test speak for an ordinary open.
  ASSERT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  for (const char* coluna : {"codigo", "cfop_st_interestadual"})
    EXPECT_EQ(valor(*db, "nat-venda-mercadoria", coluna).toString(), oficial("nat-venda-mercadoria", coluna).toString())
        << coluna;
  EXPECT_EQ(valor(*db, "nat-venda-st", "cfop_padrao_exterior").toString(),
            oficial("nat-venda-st", "cfop_padrao_exterior").toString());
  EXPECT_EQ(valor(*db, "nat-venda-st", "observacoes_fiscais").toString(), QStringLiteral("Texto da loja"));
  // Exactly one row: the removed nature is back and was not inserted twice.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao WHERE id = 'nat-devolucao-venda-prod'")),
            1);
  db->close();
}

}  // namespace

namespace {

// The official tPag table reaches a fresh file and one made before it was seeded.
TEST_F(ColumnPassTest, FileAtThePreviousRevisionGetsTheTPagCatalogue) {
  startAfterOpens(2);
  const auto oficiais = TipoPagamentoFiscalTexto::codigosOficiais();
  // Looks for each official code together with its description and collects those not found
  // exactly once, so a doubled row counts as an error too and a failure names all the codes at
  // once.
  const auto conferir = [&](Database& db) {
    QStringList faltam;
    for (const auto& [codigo, descricao] : oficiais)
      if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM meios_pagamento_sefaz WHERE codigo_sefaz = ? AND "
                                          "descricao = ?"),
                           {codigo, descricao})
              .value_or(0) != 1)
        faltam << codigo;
    EXPECT_TRUE(faltam.isEmpty()) << faltam.join(QStringLiteral(", ")).toStdString();
  };
  {
    // The file as the opens leave it must pass already; otherwise the second check could not tell
    // a repair from a table that was never right.
    auto db = openAsNewProcess();
    conferir(*db);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Empties the catalogue but keeps the table, so what is tested is the return of its rows and
    // not of its structure.
    raw->execute(QStringLiteral("DELETE FROM meios_pagamento_sefaz"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  conferir(*db);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
