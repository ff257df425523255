// A pulled product or customer looks for the rows merged into it by their pointer as stored: on a
// server database the migrations built, the engine's plan for each of those look-ups goes through
// the pointer's index, over every table whose layout holds a merge pointer.
#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

class PonteiroFusaoServidorTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // Each test of this fixture runs against a server engine, and the environment variable that
  // names it is checked before anything connects.
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

TEST_P(PonteiroFusaoServidorTest, TheLookUpsOfMergedRowsUseThePointersIndex) {
  const bool pg = GetParam() == DatabaseType::postgresql;
  // The copy carries a name of this test's own, so the thousands of rows written below stay away
  // from the database other tests use.
  const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("ponteiro_fusao"));
  ServerDatabaseProxy db(ScratchDatabases::connect(c), c.describe());
  ASSERT_FALSE(DatabaseMigrations::tabelasComPonteiroDeFusao().isEmpty());
  for (const QString& tabela : DatabaseMigrations::tabelasComPonteiroDeFusao()) {
    SCOPED_TRACE(tabela.toStdString());
    const bool produto = tabela == QLatin1String("produtos");
    {
      // a register a planner without statistics would still walk if the pointer had no index
      const auto preparo = preparoDoTeste();
      db.transaction([&](DatabaseTransaction& tx) {
        // One row in ten is merged: reg-9 points to reg-8, reg-19 to reg-18, up to reg-2999. That
        // makes 300 pointers, each with a different value, so a look-up of reg-8 matches one row
        // in 3000 and an index is clearly the cheaper way.
        for (int i = 0; i < 3000; ++i) {
          const QString id = QStringLiteral("reg-%1").arg(i);
          QVariantMap l{{"id", id},
                        {"sync_id", id},
                        {"criado_em", "2026-12-01T08:00:00.000Z"},
                        {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
          if (i % 10 == 9) l.insert("fundido_em_id", QStringLiteral("reg-%1").arg(i - 1));
          // The columns a row must bring differ by table: a product has an internal code and a
          // description, the other tables with a pointer have a name.
          if (produto) {
            l.insert("codigo_interno", id);
            l.insert("descricao", id);
          } else {
            l.insert("nome", id);
          }
          tx.insert(tabela, l);
        }
      });
    }
    // The first query is asked of every table with a pointer, through %1; the two added below name
    // produtos themselves and run for that table alone.
    QStringList consultas{QStringLiteral("SELECT * FROM %1 WHERE fundido_em_id = ? AND id <> ? ORDER BY id")};
    if (produto)
      consultas << QStringLiteral("SELECT codigo_barras FROM produtos WHERE fundido_em_id = ?")
                << QStringLiteral("SELECT * FROM produtos WHERE fundido_em_id = ? ORDER BY id");
    for (const QString& modelo : consultas) {
      // arg() is called only where the marker stands: on a text without %1 Qt would print a
      // warning and return it unchanged.
      const QString sql = modelo.contains(QStringLiteral("%1")) ? modelo.arg(tabela) : modelo;
      QVariantList args{QStringLiteral("reg-8")};
      if (sql.contains(QStringLiteral("id <> ?"))) args << QStringLiteral("reg-0");
      QStringList plano;
      // The engines explain in different shapes, PostgreSQL as lines of text and MariaDB as one
      // row of several columns. Writing each row as column=value pairs gives one text in which
      // both "Seq Scan" and "type=ALL" can be searched.
      for (const DbRow& r : db.rawQuery(QStringLiteral("EXPLAIN ") + sql, args)) {
        QStringList partes;
        for (auto it = r.cbegin(); it != r.cend(); ++it) partes << it.key() + QLatin1Char('=') + it.value().toString();
        plano << partes.join(QLatin1Char(' '));
      }
      const QString texto = plano.join(QLatin1Char('\n'));
      // Both checks are needed: a sequential scan names the pointer too, in its filter, so finding
      // the column in the plan does not by itself prove that its index is used.
      EXPECT_TRUE(texto.contains(QStringLiteral("fundido_em_id"))) << sql.toStdString() << "\n" << texto.toStdString();
      EXPECT_FALSE(pg ? texto.contains(QStringLiteral("Seq Scan")) : texto.contains(QStringLiteral("type=ALL")))
          << sql.toStdString() << "\n"
          << texto.toStdString();
    }
  }
  db.close();
}

// A server database older tills wrote: its pointers as each survivor's identity arrived. The next
// alignment of its structure stores them as the look-ups compare them, a blank one cleared.
TEST_P(PonteiroFusaoServidorTest, AnOlderDatabasesPointersAreBroughtToTheStoredForm) {
  const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("ponteiro_antigo"));
  // The connection is kept beside the proxy because the version's update and the migration further
  // down run on it directly.
  auto conn = ScratchDatabases::connect(c);
  ServerDatabaseProxy db(conn, c.describe());
  // Three spellings of one survivor (upper case, padded with spaces, already as stored), a pointer
  // of blanks and a row that was not merged. The first three have to end as "sobrevivente-1" and
  // the last two as null.
  const QList<std::pair<QString, QVariant>> casos = {
      {QStringLiteral("em-maiusculas"), QStringLiteral("SOBREVIVENTE-1")},
      {QStringLiteral("com-espacos"), QStringLiteral("  Sobrevivente-1 ")},
      {QStringLiteral("ja-guardado"), QStringLiteral("sobrevivente-1")},
      {QStringLiteral("em-branco"), QStringLiteral("   ")},
      {QStringLiteral("vivo"), QVariant()},
  };
  ASSERT_FALSE(DatabaseMigrations::tabelasComPonteiroDeFusao().isEmpty());
  {
    const auto preparo = preparoDoTeste();
    db.transaction([&](DatabaseTransaction& tx) {
      for (const QString& tabela : DatabaseMigrations::tabelasComPonteiroDeFusao())
        for (const auto& [id, ponteiro] : casos) {
          QVariantMap l{{"id", id},
                        {"sync_id", id},
                        {"criado_em", "2026-12-01T08:00:00.000Z"},
                        {"atualizado_em", "2026-12-01T08:00:00.000Z"},
                        {"fundido_em_id", ponteiro}};
          if (tabela == QLatin1String("produtos")) {
            l.insert("codigo_interno", id);
            l.insert("descricao", id);
          } else {
            l.insert("nome", id);
          }
          tx.insert(tabela, l);
        }
    });
  }
  // as a release before this one left it: its structure aligned by another program version
  {
    const auto preparo = preparoDoTeste();
    conn->execute(QStringLiteral("UPDATE _schema_paridade SET versao_app = 'anterior'"));
  }
  // The version written above differs from the program's, which makes the alignment run again.
  // parityRan is asserted because without that run the rows would be read just as they were
  // inserted.
  const auto resumo = DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
  ASSERT_TRUE(resumo.parityRan);
  for (const QString& tabela : DatabaseMigrations::tabelasComPonteiroDeFusao()) {
    SCOPED_TRACE(tabela.toStdString());
    QHash<QString, QVariant> guardados;
    for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT id, fundido_em_id FROM %1").arg(tabela)))
      guardados.insert(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("fundido_em_id")));
    for (const QString& id :
         {QStringLiteral("em-maiusculas"), QStringLiteral("com-espacos"), QStringLiteral("ja-guardado")}) {
      SCOPED_TRACE(id.toStdString());
      // compared in the program: MariaDB's collation would call the older spellings equal
      EXPECT_EQ(guardados.value(id).toString().toStdString(), "sobrevivente-1");
    }
    // The row's presence is checked first: value() on a missing key gives an invalid QVariant,
    // which also reads as null, so a lost row would pass the next check.
    EXPECT_TRUE(guardados.contains(QStringLiteral("em-branco")));
    EXPECT_TRUE(guardados.value(QStringLiteral("em-branco")).isNull())
        << guardados.value(QStringLiteral("em-branco")).toString().toStdString();
    EXPECT_TRUE(guardados.value(QStringLiteral("vivo")).isNull());
  }
  db.close();
}

INSTANTIATE_TEST_SUITE_P(Servers, PonteiroFusaoServidorTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           // The suffix for DatabaseType::mysql is "mariadb", the name these tests
                           // give that engine.
                           return std::string(info.param == DatabaseType::postgresql ? "postgresql" : "mariadb");
                         });

}  // namespace
