// The sales history and the push read through indexes a server database gets as the local
// file does; an old server lacking a column keeps running without that index.
#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/services/indices_desempenho_servidor.h"
#include "scratch_databases.h"
#include "support/test_env.h"

namespace {

class IndicesDesempenhoServidorTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }

  static bool temIndice(DatabaseConnection& c, const QString& tabela, const QString& nome) {
    const QString sql = c.type() == DatabaseType::postgresql
                            ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE tablename = ? AND indexname = ?")
                            : QStringLiteral(
                                  "SELECT 1 FROM information_schema.statistics WHERE table_schema = "
                                  "DATABASE() AND table_name = ? AND index_name = ?");
    return !c.rawQuery(sql, {tabela, nome}).isEmpty();
  }
};

TEST_P(IndicesDesempenhoServidorTest, IndexesAreMadeOnceAndAMissingColumnOnlySkipsItsIndex) {
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), QStringLiteral("indices_desempenho")));
  const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
  c->execute(
      QStringLiteral("CREATE TABLE vendas (id VARCHAR(64) PRIMARY KEY, status VARCHAR(64), "
                     "deletado_em VARCHAR(64))"));
  c->execute(
      QStringLiteral("CREATE TABLE sync_outbox (id VARCHAR(64) PRIMARY KEY, status VARCHAR(64) NOT NULL, "
                     "created_at VARCHAR(64) NOT NULL)"));

  // an old server's sales without the total: that index waits, the outbox's is made
  EXPECT_NO_THROW(IndicesDesempenhoServidor::garantir(*c));
  EXPECT_FALSE(temIndice(*c, QStringLiteral("vendas"), QStringLiteral("idx_vendas_status_total")));
  EXPECT_TRUE(temIndice(*c, QStringLiteral("sync_outbox"), QStringLiteral("idx_outbox_status_criado")));

  c->execute(QStringLiteral("ALTER TABLE vendas ADD COLUMN total_centavos BIGINT NOT NULL DEFAULT 0"));
  IndicesDesempenhoServidor::garantir(*c);
  EXPECT_TRUE(temIndice(*c, QStringLiteral("vendas"), QStringLiteral("idx_vendas_status_total")));
  EXPECT_NO_THROW(IndicesDesempenhoServidor::garantir(*c));  // a second run finds both
}

// The scale code is a TEXT column on a server: MariaDB indexes it by a prefix of its text.
TEST_P(IndicesDesempenhoServidorTest, TheScaleCodeIsIndexedWhateverItsTextType) {
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), QStringLiteral("indice_balanca")));
  const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
  c->execute(QStringLiteral("CREATE TABLE produtos (id VARCHAR(64) PRIMARY KEY, codigo_balanca TEXT)"));
  IndicesDesempenhoServidor::garantir(*c);
  EXPECT_TRUE(temIndice(*c, QStringLiteral("produtos"), QStringLiteral("idx_produtos_codigo_balanca")));
}

std::string motorIndices(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql" : "mariadb";
}

INSTANTIATE_TEST_SUITE_P(Servers, IndicesDesempenhoServidorTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql), motorIndices);

}  // namespace
