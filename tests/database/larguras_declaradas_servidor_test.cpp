// Both servers the program builds declare every text column at the one width the program
// declares for it, a new database and an older one alike: a value one server takes and the other
// refuses keeps a terminal out of its shop. An older column holding a longer text keeps it whole.
#include <gtest/gtest.h>

#include "core/database/database_seeder.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/services/schema_parity_sync.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

// Every text column of the database's own tables, "tabela.coluna" -> its declared length
// (0: unbounded; MariaDB's text kinds count as unbounded).
QMap<QString, int> larguras(DatabaseConnection& conn) {
  const bool mysql = conn.type() == DatabaseType::mysql;
  const DbRows linhas = conn.rawQuery(
      QStringLiteral(
          "SELECT c.table_name AS tabela, c.column_name AS coluna, c.data_type AS tipo, c.character_maximum_length "
          "AS largura FROM information_schema.columns c JOIN information_schema.tables t ON t.table_schema = "
          "c.table_schema AND t.table_name = c.table_name WHERE c.table_schema = %1 AND t.table_type = 'BASE TABLE' "
          "AND c.is_generated = 'NEVER'")
          .arg(mysql ? QStringLiteral("DATABASE()") : QStringLiteral("current_schema()")));
  QMap<QString, int> out;
  for (const DbRow& r : linhas) {
    const auto valor = [&](const char* k) {
      const QString chave = QString::fromLatin1(k);
      return r.contains(chave) ? r.value(chave) : r.value(chave.toUpper());
    };
    const QString tabela = valor("tabela").toString().toLower();
    if (tabela.startsWith(QLatin1Char('_'))) continue;
    const QString tipo = valor("tipo").toString().toLower();
    const bool limitado = tipo == QLatin1String("varchar") || tipo == QLatin1String("character varying");
    if (!limitado && !tipo.endsWith(QLatin1String("text"))) continue;
    out.insert(tabela + u'.' + valor("coluna").toString().toLower(), limitado ? valor("largura").toInt() : 0);
  }
  return out;
}

// Each column whose length is not the declared one, "tabela.coluna=tem (declarada)".
QStringList foraDaDeclaracao(const QMap<QString, int>& colunas) {
  QStringList out;
  for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
    const int declarada = LargurasTextoServidor::declarada(it.key().section(u'.', 0, 0), it.key().section(u'.', 1));
    if (it.value() != declarada) out << QStringLiteral("%1=%2 (%3)").arg(it.key()).arg(it.value()).arg(declarada);
  }
  return out;
}

bool ambosOsServidores() {
  return !TestEnv::env(ScratchDatabases::requiredEnv(DatabaseType::postgresql)).isEmpty() &&
         !TestEnv::env(ScratchDatabases::requiredEnv(DatabaseType::mysql)).isEmpty();
}

// The longest id the program makes for any identifier column: its UUIDs, the shop's ids (the
// tenant from a CNPJ or CPF, the central's code, the placeholder), the seeded rows and the first
// load's mark of a received row of every registered table.
QString idMaisLongo() {
  QStringList feitos{UuidUtil::v7(),
                     UuidUtil::v4(),
                     SyncService::formatarTenantId(QStringLiteral("11.222.333/0001-81")),
                     SyncService::formatarTenantId(QStringLiteral("123.456.789-09")),
                     QStringLiteral("COD-11222333000181"),
                     QStringLiteral("empresa-principal"),
                     DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), QStringLiteral("admin")),
                     DatabaseSeeder::idSemeado(QStringLiteral("formas_pagamento"), QStringLiteral("dinheiro"))};
  for (const SyncEntityDefinition& e : SyncRegistry::instance().entidadesSincronizaveis())
    for (const QString& nome : {e.key, e.localTable, e.serverEntity})
      feitos << SyncCampos::eventoDaCarga(nome, UuidUtil::v7());
  QString maisLongo;
  for (const QString& id : feitos)
    if (id.size() > maisLongo.size()) maisLongo = id;
  return maisLongo;
}

TEST(LargurasDeclaradasServidorTest, BothServersDeclareEveryTextColumnAsTheProgramDoes) {
  if (!ambosOsServidores()) {
    if (TestEnv::inCi()) FAIL() << "servidores de teste ausentes";
    GTEST_SKIP() << "PostgreSQL e MariaDB de teste ausentes";
  }
  const auto pgConf = ScratchDatabases::migratedCopy(DatabaseType::postgresql, QStringLiteral("larguras"));
  const auto myConf = ScratchDatabases::migratedCopy(DatabaseType::mysql, QStringLiteral("larguras"));
  auto pg = ScratchDatabases::connect(pgConf);
  auto my = ScratchDatabases::connect(myConf);
  const QMap<QString, int> noPg = larguras(*pg);
  const QMap<QString, int> noMy = larguras(*my);
  ASSERT_GT(noPg.size(), 1000);
  ASSERT_GT(noMy.size(), 1000);

  // column by column, the two servers alike
  QStringList diferentes;
  int comuns = 0;
  for (auto it = noPg.cbegin(); it != noPg.cend(); ++it) {
    if (!noMy.contains(it.key())) continue;
    ++comuns;
    if (noMy.value(it.key()) != it.value())
      diferentes << QStringLiteral("%1 pg=%2 mariadb=%3").arg(it.key()).arg(it.value()).arg(noMy.value(it.key()));
  }
  EXPECT_GT(comuns, 1000);
  EXPECT_TRUE(diferentes.isEmpty()) << diferentes.size() << ": " << diferentes.join(u'\n').toStdString();
  // and each as the one declaration says, on each server's own columns too
  EXPECT_EQ(foraDaDeclaracao(noPg).join(u'\n').toStdString(), "");
  EXPECT_EQ(foraDaDeclaracao(noMy).join(u'\n').toStdString(), "");

  // every identifier column holds the longest id the program makes
  const QString maisLongo = idMaisLongo();
  int ids = 0;
  for (const QMap<QString, int>* servidor : {&noPg, &noMy})
    for (auto it = servidor->cbegin(); it != servidor->cend(); ++it) {
      if (!LargurasTextoServidor::identificadora(it.key().section(u'.', 1))) continue;
      ++ids;
      // an outside system's id is kept unbounded on both: it holds any
      if (it.value() == 0) continue;
      EXPECT_GE(it.value(), maisLongo.size()) << it.key().toStdString() << ": " << maisLongo.toStdString();
    }
  EXPECT_GT(ids, 200);
  EXPECT_GE(LargurasTextoServidor::kLarguraIdentificador, maisLongo.size()) << maisLongo.toStdString();
}

class LarguraServidorAntigoTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

// A server an older release built, its columns at the widths it gave them, is brought to the
// declared ones when the program aligns its structure anew; a column holding a text longer than
// declared is left, with its text, and reported.
TEST_P(LarguraServidorAntigoTest, AnOlderServerIsBroughtToTheDeclaredWidthsWithoutCuttingAText) {
  const bool mysql = GetParam() == DatabaseType::mysql;
  const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("larguras_antigas"));
  auto conn = ScratchDatabases::connect(c);
  ASSERT_TRUE(foraDaDeclaracao(larguras(*conn)).isEmpty());
  const auto definicao = [&](const char* tabela, const char* coluna) {
    const DbRow r =
        conn->rawQuery(QStringLiteral("SELECT is_nullable AS n, column_default AS p FROM information_schema.columns "
                                      "WHERE table_schema = %1 AND table_name = ? AND column_name = ?")
                           .arg(mysql ? "DATABASE()" : "current_schema()"),
                       {tabela, coluna})
            .value(0);
    QStringList out;
    for (auto it = r.cbegin(); it != r.cend(); ++it) out << it.value().toString();
    return out.join(u'|').toStdString();
  };
  const QString longo = QString(300, u'e');
  const std::string statusAntes = definicao("vendas", "status");
  const std::string nomeAntes = definicao("clientes", "nome");
  const QString padraoStatus = QString::fromStdString(statusAntes).section(u'|', 1);
  ASSERT_FALSE(padraoStatus.isEmpty());
  ASSERT_EQ(LargurasTextoServidor::declarada("clientes", "endereco"), 255);
  {
    const auto preparo = preparoDoTeste();
    // what older releases declared: ids unbounded on PostgreSQL, wider on MariaDB; a bounded text
    // unbounded or shorter
    const QStringList antigas =
        mysql ? QStringList{"ALTER TABLE vendas MODIFY COLUMN filial_id VARCHAR(191) NULL",
                            "ALTER TABLE vendas MODIFY COLUMN status VARCHAR(255) NOT NULL DEFAULT " + padraoStatus,
                            QStringLiteral("ALTER TABLE clientes MODIFY COLUMN nome LONGTEXT %1")
                                .arg(nomeAntes.rfind("NO", 0) == 0 ? "NOT NULL" : "NULL"),
                            "ALTER TABLE clientes MODIFY COLUMN endereco LONGTEXT NULL"}
              : QStringList{
                    "ALTER TABLE vendas ALTER COLUMN filial_id TYPE TEXT",
                    // the status move's trigger reads the column: it is made again over it
                    "DROP TRIGGER IF EXISTS " + GatilhosMovimentos::nomeGatilho("vendas", "status") + " ON vendas",
                    "ALTER TABLE vendas ALTER COLUMN status TYPE TEXT",
                    "ALTER TABLE clientes ALTER COLUMN nome TYPE VARCHAR(64)",
                    "ALTER TABLE clientes ALTER COLUMN endereco TYPE TEXT"};
    for (const QString& sql : antigas) conn->execute(sql);
    if (!mysql)
      for (const QString& sql : GatilhosMovimentos::gatilho(DatabaseType::postgresql, "vendas", "status"))
        conn->execute(sql);
    conn->execute(
        "INSERT INTO clientes (id, sync_id, nome, endereco, criado_em, atualizado_em) VALUES (?, ?, ?, ?, ?, ?)",
        {"cli-longo", "cli-longo", "Cliente antigo", longo, "2026-12-01T08:00:00.000Z", "2026-12-01T08:00:00.000Z"});
    // as the release before this structure revision left it: its structure aligned at the one before
    const QString estaRevisao = QStringLiteral(" e%1").arg(DatabaseMigrations::kStructureRevision);
    ASSERT_TRUE(SchemaParitySync::versaoPrograma().endsWith(estaRevisao));
    conn->execute(QStringLiteral("UPDATE _schema_paridade SET versao_app = ?"),
                  {SchemaParitySync::versaoPrograma().chopped(estaRevisao.size()) +
                   QStringLiteral(" e%1").arg(DatabaseMigrations::kStructureRevision - 1)});
  }
  const QStringList antes = foraDaDeclaracao(larguras(*conn));
  EXPECT_EQ(antes.size(), 4) << antes.join(u' ').toStdString();

  QElapsedTimer relogio;
  relogio.start();
  const auto resumo = DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
  ASSERT_TRUE(resumo.parityRan);
  std::cout << "[larguras] migração de um servidor já construído: " << relogio.elapsed() << " ms\n";

  EXPECT_EQ(foraDaDeclaracao(larguras(*conn)).join(u' ').toStdString(), "clientes.endereco=0 (255)");
  // each column keeps its nullability and default
  EXPECT_EQ(definicao("vendas", "status"), statusAntes);
  EXPECT_EQ(definicao("clientes", "nome"), nomeAntes);
  // and the status move's trigger is there over the column made anew
  EXPECT_EQ(conn->rawQuery(mysql ? "SELECT COUNT(*) AS n FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                   "DATABASE() AND TRIGGER_NAME = ?"
                                 : "SELECT COUNT(*) AS n FROM pg_trigger WHERE tgname = ?",
                           {GatilhosMovimentos::nomeGatilho("vendas", "status")})
                .value(0)
                .value("n")
                .toInt(),
            1);
  // and said so each time the pass runs
  const RelatorioLarguras rel = [&] {
    const auto preparo = preparoDoTeste();
    return SchemaParitySync::alinharLarguras(*conn);
  }();
  EXPECT_TRUE(rel.ajustadas.isEmpty()) << rel.ajustadas.join(u' ').toStdString();
  ASSERT_EQ(rel.deixadas.size(), 1);
  EXPECT_TRUE(rel.deixadas.first().startsWith("clientes.endereco: ")) << rel.deixadas.first().toStdString();
  conn->close();
}

// A text longer than the declared width, written by another terminal while the pass narrows the
// column (after it looked at what the column held), stops the change: the engine refuses it, the
// text stays whole and the column is left, reported.
TEST_P(LarguraServidorAntigoTest, ATextWrittenWhileTheColumnIsNarrowedKeepsItAndTheColumn) {
  const bool mysql = GetParam() == DatabaseType::mysql;
  const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("larguras_corrida"));
  auto pass = ScratchDatabases::connect(c);
  auto terminal = ScratchDatabases::connect(c);
  {
    const auto preparo = preparoDoTeste();
    pass->execute(mysql ? "ALTER TABLE clientes MODIFY COLUMN endereco LONGTEXT NULL"
                        : "ALTER TABLE clientes ALTER COLUMN endereco TYPE TEXT");
    // a server whose sessions are not strict, as a shop's may be: it would cut the text
    if (mysql)
      pass->execute(
          "SET SESSION sql_mode = REPLACE(REPLACE(@@SESSION.sql_mode, 'STRICT_TRANS_TABLES', ''), 'STRICT_ALL_TABLES', "
          "'')");
  }
  const QString longo = QString(300, u'r');
  RelatorioLarguras rel;
  std::thread passagem;
  {
    const auto preparo = preparoDoTeste();
    terminal->transaction([&](DatabaseTransaction& tx) {
      tx.execute(
          "INSERT INTO clientes (id, sync_id, nome, endereco, criado_em, atualizado_em) VALUES (?, ?, ?, ?, ?, ?)",
          {"cli-corrida", "cli-corrida", "Cliente", longo, "2026-12-01T08:00:00.000Z", "2026-12-01T08:00:00.000Z"});
      // the pass reads the column without the uncommitted row, then waits for the table
      passagem = std::thread([&] {
        const auto noFio = preparoDoTeste();
        rel = SchemaParitySync::alinharLarguras(*pass);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
    });
  }
  passagem.join();
  EXPECT_EQ(terminal->rawQuery("SELECT endereco FROM clientes WHERE id = 'cli-corrida'")
                .value(0)
                .value("endereco")
                .toString(),
            longo);
  EXPECT_TRUE(foraDaDeclaracao(larguras(*terminal)).contains("clientes.endereco=0 (255)"));
  ASSERT_EQ(rel.deixadas.size(), 1) << rel.deixadas.join(u' ').toStdString();
  EXPECT_TRUE(rel.deixadas.first().startsWith("clientes.endereco: ")) << rel.deixadas.first().toStdString();
  terminal->close();
  pass->close();
}

INSTANTIATE_TEST_SUITE_P(Servers, LarguraServidorAntigoTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           return std::string(info.param == DatabaseType::postgresql ? "postgresql" : "mariadb");
                         });

}  // namespace
