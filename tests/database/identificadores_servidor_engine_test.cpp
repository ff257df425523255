// The identifiers the program writes fit the columns a program-built server declares for them:
// an event id that marks a loaded row as received is refused on MariaDB when it is longer than
// the key, and the terminal then never finishes joining the shop.
#include <gtest/gtest.h>

#include "banco_do_programa.h"
#include "core/database/database_seeder.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/uuid_util.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"
#include "support/test_env.h"

namespace {

struct MotorIds {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorIds& m, std::ostream* os) { *os << m.nome; }

class IdentificadoresServidorEngineTest : public ::testing::TestWithParam<MotorIds> {
 protected:
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo)); }
  void TearDown() override { DatabaseHelper::instance().close(); }
};

// Every event id column of the server (received changes, held ones, dead letters) against the
// longest mark a first load makes: every table the registry names, under a UUID.
TEST_P(IdentificadoresServidorEngineTest, TheLoadsMarkOfEveryRegisteredTableFitsEveryEventIdColumn) {
  auto db = bancoDoPrograma(GetParam().tipo, {});
  const QString esquema =
      GetParam().tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  const DbRows colunas = db->rawQuery(
      QStringLiteral("SELECT table_name AS tabela, character_maximum_length AS largura FROM information_schema.columns "
                     "WHERE table_schema = %1 AND column_name = 'event_id'")
          .arg(esquema));
  QStringList tabelasComEvento;
  for (const DbRow& c : colunas) tabelasComEvento << c.value("tabela").toString().toLower();
  ASSERT_TRUE(tabelasComEvento.contains("sync_processed_events")) << tabelasComEvento.join(',').toStdString();

  QString maisLonga;
  const QString id = UuidUtil::v7();
  for (const SyncEntityDefinition& e : SyncRegistry::instance().entidadesSincronizaveis())
    for (const QString& nome : {e.key, e.localTable, e.serverEntity}) {
      const QString marca = SyncCampos::eventoDaCarga(nome, id);
      if (marca.size() > maisLonga.size()) maisLonga = marca;
    }
  ASSERT_FALSE(maisLonga.isEmpty());
  for (const DbRow& c : colunas) {
    const QVariant largura = c.value("largura");
    // an unbounded text holds any
    if (largura.isNull()) continue;
    EXPECT_GE(largura.toLongLong(), maisLonga.size())
        << c.value("tabela").toString().toStdString() << ".event_id: " << maisLonga.toStdString();
  }

  // and the server takes it where the load writes it
  const auto gravar = [&] {
    db->insert("sync_processed_events", {{"event_id", maisLonga},
                                         {"entity", "movimentacoes_estoque"},
                                         {"entity_id", id},
                                         {"operation", "BOOTSTRAP"},
                                         {"processed_at", "2027-01-03T10:00:00.000Z"}});
  };
  EXPECT_NO_THROW(gravar());
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {maisLonga}), 1);
}

// Every identifier column the server bounds (a row's id, a reference, a sync or event id), read
// from the server's own catalogue, holds the longest id the program makes for any of them: its
// UUIDs, the shop's ids (the tenant from a CNPJ, the central's code, the placeholders) and the
// installation's seeded rows. A column declared narrower refuses a row some till made.
TEST_P(IdentificadoresServidorEngineTest, TheLongestIdTheProgramMakesFitsEveryIdentifierColumn) {
  auto db = bancoDoPrograma(GetParam().tipo, {});
  const QString esquema =
      GetParam().tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  const DbRows colunas = db->rawQuery(
      QStringLiteral("SELECT table_name AS tabela, column_name AS coluna, character_maximum_length AS largura FROM "
                     "information_schema.columns WHERE table_schema = %1 AND character_maximum_length IS NOT NULL")
          .arg(esquema));
  const QStringList feitos{UuidUtil::v7(),
                           UuidUtil::v4(),
                           SyncService::formatarTenantId(QStringLiteral("11.222.333/0001-81")),
                           SyncService::formatarTenantId(QStringLiteral("123.456.789-09")),
                           QStringLiteral("COD-11222333000181"),
                           QStringLiteral("empresa-principal"),
                           DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), QStringLiteral("admin")),
                           DatabaseSeeder::idSemeado(QStringLiteral("formas_pagamento"), QStringLiteral("dinheiro"))};
  QString maisLongo;
  for (const QString& id : feitos)
    if (id.size() > maisLongo.size()) maisLongo = id;
  int vistas = 0;
  for (const DbRow& c : colunas) {
    const QString coluna = c.value("coluna").toString().toLower();
    const QString tabela = c.value("tabela").toString().toLower();
    // the migrations' own bookkeeping names no row of the shop
    if (tabela.startsWith(QLatin1Char('_'))) continue;
    if (coluna != QLatin1String("id") && !coluna.endsWith(QLatin1String("_id"))) continue;
    ++vistas;
    EXPECT_GE(c.value("largura").toLongLong(), maisLongo.size())
        << tabela.toStdString() << "." << coluna.toStdString() << ": " << maisLongo.toStdString();
  }
  // MariaDB bounds every key; PostgreSQL may leave them all unbounded
  if (GetParam().tipo == DatabaseType::mysql) EXPECT_GT(vistas, 100);
}

// Two rows of one table the mark tells apart, short or digested, and a short one stays readable.
TEST(EventoDaCargaTest, MarksStayDistinctAndReadableWhereTheyFit) {
  const QString id = QStringLiteral("01945d1e-7a1c-7b2e-9f00-0123456789ab");
  EXPECT_EQ(SyncCampos::eventoDaCarga("caixas", id), "bootstrap:caixas:" + id);
  const QString longa = SyncCampos::eventoDaCarga("movimentacoes_estoque", id);
  EXPECT_LE(longa.size(), SyncCampos::kLarguraIdEvento);
  EXPECT_NE(longa, SyncCampos::eventoDaCarga("movimentacoes_estoque", QString(id).replace("ab", "ac")));
  EXPECT_NE(longa, SyncCampos::eventoDaCarga("movimentacoes_caixa_x", id));
}

INSTANTIATE_TEST_SUITE_P(Motores, IdentificadoresServidorEngineTest,
                         ::testing::Values(MotorIds{"postgresql", DatabaseType::postgresql},
                                           MotorIds{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
