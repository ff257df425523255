// A text holding a NUL character is never stored cut: each engine keeps it whole or refuses it,
// and a value of bytes keeps its zero bytes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "scratch_databases.h"
#include "support/test_env.h"

namespace {

// The parameter is the engine. The temporary folder holds the database file of the sqlite case;
// the server cases take a fresh scratch database instead.
class TextoComNuloTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override {
    if (GetParam() != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
    ASSERT_TRUE(dir_.isValid());
  }
  QTemporaryDir dir_;
};

TEST_P(TextoComNuloTest, ATextIsKeptWholeOrRefusedNeverCut) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("tabela do teste"));
  std::shared_ptr<DatabaseExecutor> db;
  // Closing needs the concrete handle, which `db` hides behind the executor type, so each branch
  // captures its own.
  std::function<void()> fechar;
  if (GetParam() == DatabaseType::sqlite) {
    auto s = SqliteDatabase::open(dir_.filePath("nulo.db"));
    db = s;
    fechar = [s] { s->close(); };
  } else {
    auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), QStringLiteral("nulo")));
    // Shares ownership of the connection while pointing at its executor, so the connection lives
    // as long as `db` does.
    db = std::shared_ptr<DatabaseExecutor>(c, &c->executor());
    fechar = [c] { c->close(); };
  }
  db->execute(QStringLiteral("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT, bytes BLOB)"));
  // Twelve characters with the NUL sixth: a value cut there would read back as the five of "antes"
  // and fail the comparison.
  const QString texto = QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("depois");
  // Either outcome passes: the text reads back equal, or the engine's exception names the null
  // character and the table is still empty.
  try {
    db->execute(QStringLiteral("INSERT INTO notas (id, texto) VALUES (1, ?)"), {texto});
    const DbRows r = db->rawQuery(QStringLiteral("SELECT texto FROM notas WHERE id = 1"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("texto")).toString(), texto);
  } catch (const DatabaseException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("caractere nulo"))) << e.mensagem().toStdString();
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT id FROM notas")).isEmpty());
  }
  // The explicit length keeps all five bytes; without it the array would end at the first zero and
  // hold just "a".
  const QByteArray bytes("a\0b\0c", 5);
  // Id 2 avoids a clash with row 1, which exists on an engine that kept the text.
  db->execute(QStringLiteral("INSERT INTO notas (id, bytes) VALUES (2, ?)"), {bytes});
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT bytes FROM notas WHERE id = 2")).value(0).value("bytes").toByteArray(),
            bytes);
  fechar();
}

INSTANTIATE_TEST_SUITE_P(Motores, TextoComNuloTest,
                         ::testing::Values(DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           return info.param == DatabaseType::sqlite       ? std::string("sqlite")
                                  : info.param == DatabaseType::postgresql ? std::string("postgresql")
                                                                           : std::string("mariadb");
                         });

}  // namespace
