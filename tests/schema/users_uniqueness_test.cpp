/*
 * Checks the move from a login unique in the whole users table to one unique among the live users
 * of a company. The first test follows a full database through the rebuild, its rows, links and
 * new rule; the second uses small hand-made tables to show which definitions set the rebuild off.
 */
#include "schema_fixture.h"

namespace {

using UsersUniquenessTest = SchemaTest;

// Gives the CREATE TABLE text as SQLite stores it, where a UNIQUE written inside the table shows;
// an index made separately has its own entry. The table must exist, since the first row is taken
// unchecked.
QString usuariosSql(DatabaseExecutor& db) {
  return db.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'usuarios'"))
      .first()
      .value(QStringLiteral("sql"))
      .toString();
}

TEST_F(UsersUniquenessTest, RebuildKeepsRowsLinksAndPhotoAndAllowsOneLoginPerCompany) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);  // adds foto_path and links the admin
  // The blank company is there for the rebuild to replace: the row must come out under
  // empresa-principal, and the clash tested below depends on that.
  db->execute(QStringLiteral("UPDATE usuarios SET foto_path = 'users/a.png', empresa_id = '  ' WHERE login = 'admin'"));
  const auto before = db->rawQuery(QStringLiteral("SELECT id, nome, senha, is_admin FROM usuarios ORDER BY id"));

  DatabaseMigrations::garantirUnicidadeMultiempresaUsuarios(*db);

  EXPECT_FALSE(usuariosSql(*db).toUpper().contains(QStringLiteral("UNIQUE")));
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT id, nome, senha, is_admin FROM usuarios ORDER BY id")), before);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE foto_path = 'users/a.png' AND empresa_id = "
                                      "'empresa-principal'")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_roles ur JOIN usuarios u ON u.id = ur.user_id")), 1);
  // Enforcement is a setting of the connection, so one left off by the rebuild would let later
  // broken links through unnoticed.
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA foreign_keys")).first().value(QStringLiteral("foreign_keys")).toInt(),
            1);
  expectHealthy(*db);

  const QString insert = QStringLiteral(
      "INSERT INTO usuarios (id, nome, login, senha, cargo, permissoes_json, criado_em, empresa_id, deletado_em) "
      "VALUES (?, 'X', ?, '', 'Operador', '{}', '2024-01-01', ?, ?)");
  // The seeded admin is live in empresa-principal, so a second live one there is refused. The same
  // login passes in company outra, and also in empresa-principal when the row carries a deletion
  // date.
  EXPECT_THROW(db->execute(insert, {"a", "admin", "empresa-principal", QVariant()}), DatabaseException);
  EXPECT_NO_THROW(db->execute(insert, {"b", "admin", "outra", QVariant()}));
  EXPECT_NO_THROW(db->execute(insert, {"c", "admin", "empresa-principal", "2024-02-01"}));

  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirUnicidadeMultiempresaUsuarios(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

TEST_F(UsersUniquenessTest, TriggersOnlyOnAUniqueLoginDefinitionInAnyCase) {
  for (const auto& [definition, rebuilt] : QList<QPair<QString, bool>>{
           {"id TEXT PRIMARY KEY, nome TEXT, login text not null unique, senha TEXT, deletado_em TEXT, sync_id TEXT",
            true},
           {"id TEXT PRIMARY KEY, nome TEXT, login TEXT UNIQUE, senha TEXT, deletado_em TEXT, sync_id TEXT", true},
           {"id TEXT PRIMARY KEY, nome TEXT, login TEXT NOT NULL, senha TEXT, deletado_em TEXT, sync_id TEXT",
            false}}) {
    auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
    db->execute(QStringLiteral("CREATE TABLE usuarios (%1)").arg(definition));
    db->execute(QStringLiteral("INSERT INTO usuarios (id, nome, login, senha) VALUES ('1', 'A', 'a', 's')"));
    DatabaseMigrations::garantirUnicidadeMultiempresaUsuarios(*db);
    // None of the three definitions has a cargo column, so its presence afterwards tells that the
    // table was rebuilt.
    EXPECT_EQ(hasColumn(*db, QStringLiteral("usuarios"), QStringLiteral("cargo")), rebuilt) << definition.toStdString();
    if (rebuilt) {
      // The old row had no values for these columns; the rebuild has to supply them.
      const auto row = db->rawQuery(QStringLiteral("SELECT cargo, criado_em, permissoes_json FROM usuarios")).first();
      EXPECT_EQ(row.value(QStringLiteral("cargo")).toString(), QStringLiteral("Operador"));
      EXPECT_FALSE(row.value(QStringLiteral("criado_em")).toString().isEmpty());
      EXPECT_EQ(row.value(QStringLiteral("permissoes_json")).toString(), QStringLiteral("{}"));
    }
  }
  // without a users table the indexes fail and the caller hears of it
  auto empty = SqliteDatabase::open(QStringLiteral(":memory:"));
  EXPECT_THROW(DatabaseMigrations::garantirUnicidadeMultiempresaUsuarios(*empty), DatabaseException);
}

}  // namespace
