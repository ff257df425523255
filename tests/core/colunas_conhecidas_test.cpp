// A table's layout is read once per connection and structure version: asked again, it costs no
// statement; a change of structure, or another connection, reads it anew.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/colunas_conhecidas.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "support/comandos_gravados.h"

namespace {

TEST(ColunasConhecidasTest, LearnedOncePerConnectionUntilTheStructureChanges) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
  auto a = SqliteDatabase::open(dir.filePath("a.db"));
  auto b = SqliteDatabase::open(dir.filePath("b.db"));
  a->execute(QStringLiteral("CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT)"));
  b->execute(QStringLiteral("CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT, deletado_em TEXT)"));

  ComandosGravados comandosA(a->handle());
  EXPECT_EQ(ColunasConhecidas::de(*a, QStringLiteral("clientes")), QSet<QString>({"id", "nome"}));
  // its transactions are the same connection
  a->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 50; ++i)
      EXPECT_FALSE(ColunasConhecidas::de(tx, QStringLiteral("clientes")).contains(QStringLiteral("deletado_em")));
  });
  EXPECT_EQ(comandosA.vezes("table_info"), 1);
  // another file's table of the same name is its own
  EXPECT_TRUE(ColunasConhecidas::de(*b, QStringLiteral("clientes")).contains(QStringLiteral("deletado_em")));

  // a column added is seen at once, and then kept again
  a->execute(QStringLiteral("ALTER TABLE clientes ADD COLUMN deletado_em TEXT"));
  EXPECT_TRUE(ColunasConhecidas::de(*a, QStringLiteral("clientes")).contains(QStringLiteral("deletado_em")));
  EXPECT_TRUE(ColunasConhecidas::de(*a, QStringLiteral("clientes")).contains(QStringLiteral("deletado_em")));
  EXPECT_EQ(comandosA.vezes("table_info"), 2);

  // a table that does not exist yet is asked about again
  EXPECT_TRUE(ColunasConhecidas::de(*a, QStringLiteral("nfse")).isEmpty());
  a->execute(QStringLiteral("CREATE TABLE nfse (id TEXT PRIMARY KEY, status TEXT)"));
  EXPECT_EQ(ColunasConhecidas::de(*a, QStringLiteral("nfse")), QSet<QString>({"id", "status"}));
  comandosA.parar();

  // a connection opened later (perhaps at the same address) learns its file's layout, not the old one's
  {
    auto x = SqliteDatabase::open(dir.filePath("c.db"));
    x->execute(QStringLiteral("CREATE TABLE clientes (id TEXT PRIMARY KEY)"));
    x->close();
  }
  EXPECT_EQ(ColunasConhecidas::de(*a, QStringLiteral("clientes")).size(), 3);
  a->close();
  a.reset();
  auto c = SqliteDatabase::open(dir.filePath("c.db"));
  EXPECT_EQ(ColunasConhecidas::de(*c, QStringLiteral("clientes")), QSet<QString>({"id"}));
  c->close();
  b->close();
}

}  // namespace
