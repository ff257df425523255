// The server's sale numbers become unique as the local file's are: an older database where
// concurrent sales repeated numbers keeps the first sale of each number, the others get new
// numbers after the greatest (the old one kept in their note), and the unique index is made.
#include <gtest/gtest.h>

#include "core/database/services/numero_venda_unico.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

class NumeroVendaUnicoTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

TEST_P(NumeroVendaUnicoTest, RepeatedNumbersAreRenumberedAndTheIndexMade) {
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), QStringLiteral("numero_unico")));
  c->execute(
      QStringLiteral("CREATE TABLE vendas (id VARCHAR(64) PRIMARY KEY, numero_venda VARCHAR(64) NOT NULL, "
                     "data_hora VARCHAR(64) NOT NULL, observacao TEXT)"));
  const struct {
    const char* id;
    const char* numero;
    const char* hora;
    const char* nota;
  } linhas[] = {
      {"v1", "000001", "2026-01-01T10:00:00.000Z", nullptr},   {"v2", "000002", "2026-01-01T10:01:00.000Z", nullptr},
      {"v2b", "000002", "2026-01-01T10:01:30.000Z", "Mesa 4"}, {"v2c", "000002", "2026-01-01T10:01:10.000Z", nullptr},
      {"v3", "000003", "2026-01-01T10:02:00.000Z", nullptr},   {"v3b", "000003", "2026-01-01T10:02:00.000Z", nullptr},
      {"x", "ABC", "2026-01-01T10:03:00.000Z", nullptr},
  };
  for (const auto& l : linhas)
    c->execute(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, observacao) VALUES (?, ?, ?, ?)"),
               {QString::fromLatin1(l.id), QString::fromLatin1(l.numero), QString::fromLatin1(l.hora),
                l.nota ? QVariant(QString::fromLatin1(l.nota)) : QVariant()});

  const QStringList renumeradas = NumeroVendaUnico::garantir(*c);
  EXPECT_EQ(renumeradas.size(), 3);
  auto numero = [&](const char* id) {
    return c->rawQuery(QStringLiteral("SELECT numero_venda FROM vendas WHERE id = ?"), {QString::fromLatin1(id)})
        .value(0)
        .value(QStringLiteral("numero_venda"))
        .toString();
  };
  // the oldest of each number keeps it; the others follow the greatest, oldest first
  EXPECT_EQ(numero("v2"), QStringLiteral("000002"));
  EXPECT_EQ(numero("v2c"), QStringLiteral("000004"));
  EXPECT_EQ(numero("v2b"), QStringLiteral("000005"));
  EXPECT_EQ(numero("v3"), QStringLiteral("000003"));
  EXPECT_EQ(numero("v3b"), QStringLiteral("000006"));
  EXPECT_EQ(c->rawQuery(QStringLiteral("SELECT observacao FROM vendas WHERE id = 'v2b'")).value(0).first().toString(),
            QStringLiteral("Mesa 4 | Número original repetido: 000002"));
  EXPECT_EQ(
      c->rawQuery(QStringLiteral("SELECT COUNT(DISTINCT numero_venda) FROM vendas")).value(0).first().toLongLong(), 7);
  // the index stands: a repeated number is refused by the server itself
  EXPECT_ANY_THROW(c->execute(
      QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora) VALUES ('v9', '000001', '2026-01-02')")));
  // a second run finds the index and changes nothing
  EXPECT_TRUE(NumeroVendaUnico::garantir(*c).isEmpty());
}

std::string motorNumeroUnico(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql" : "mariadb";
}

INSTANTIATE_TEST_SUITE_P(Servers, NumeroVendaUnicoTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql), motorNumeroUnico);

}  // namespace
