// The database settings screen and its migration wizard, driven as a user would.
#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/database/services/database_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/startup/traducoes_qt.h"
#include "database/server_test_database.h"
#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"
#include "screens/configuracao_banco_dados/migracao_banco_dialog.h"
#include "support/banco_modelo.h"
#include "support/palavras_em_ingles.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "test_paths.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ConfiguracaoBancoDadosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ConfiguracaoBancoDadosScreen::definirPedidoDeReinicio(
        [this](QWidget*, const QString&, const QString& titulo) { reinicios << titulo; });
    DatabaseMigrationService::setLogsDirectory(dir.filePath("logs"));
    // the program's file as it leaves it, copied: its creation is tested elsewhere
    BancoModelo::usarCopia(dir.filePath("pdv.db"));
    auto db = DatabaseHelper::instance().database();
    {
      const auto preparo = preparoDoTeste();
      for (int i = 1; i <= 30; ++i)
        db->insert(QStringLiteral("produtos"), {{"id", QStringLiteral("p%1").arg(i)},
                                                {"codigo_interno", QString::number(i)},
                                                {"descricao", QStringLiteral("Produto %1").arg(i)},
                                                {"criado_em", "2026-01-01T10:00:00"},
                                                {"atualizado_em", "2026-01-01T10:00:00"}});
    }
  }
  void TearDown() override {
    ConfiguracaoBancoDadosScreen::definirPedidoDeReinicio({});
    DatabaseHelper::instance().close();
    DatabaseMigrationService::setLogsDirectory({});
  }

  static bool esperar(const std::function<bool()>& pronto, int ms = 60000) { return QTest::qWaitFor(pronto, ms); }

  DatabaseConfiguration sqliteEm(const QString& arquivo) {
    DatabaseConfiguration c = DatabaseConfiguration::defaultSqlite();
    c.database = dir.filePath(arquivo);
    return c;
  }

  QTemporaryDir dir;
  QStringList reinicios;
};

TEST_F(ConfiguracaoBancoDadosTest, ConnectionTestSaysWhatWentWrongInTheUsersWords) {
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 800);
  tela.show();
  DatabaseConfiguration recusado = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  recusado.host = QStringLiteral("127.0.0.1");
  recusado.port = 1;
  recusado.password = QStringLiteral("x");
  tela.preencher(recusado);
  QSignalSpy fim(&tela, &ConfiguracaoBancoDadosScreen::operacaoConcluida);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  EXPECT_EQ(tela.ultimaMensagem(),
            QStringLiteral("Não foi possível conectar ao servidor PostgreSQL em 127.0.0.1:1. O servidor de banco de "
                           "dados não está em execução ou não foi instalado neste computador."));

  if (TestEnv::env("BALCORA_TEST_PG_HOST").isEmpty()) return;
  DatabaseConfiguration pg = ServerTestDatabase::baseConfiguration(DatabaseType::postgresql);
  tela.preencher(pg);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 2; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Conexão com PostgreSQL")))
      << tela.ultimaMensagem().toStdString();
  pg.password = QStringLiteral("senha-errada");
  tela.preencher(pg);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 3; }));
  EXPECT_EQ(tela.ultimaMensagem(), QStringLiteral("Falha de autenticação no PostgreSQL: A senha foi rejeitada ou o "
                                                  "usuário não tem permissão."));
}

// The engine's own words (English, from the client library) go to the log; the screen says
// in Portuguese what went wrong, also for an error no rule names.
TEST_F(ConfiguracaoBancoDadosTest, ConnectionErrorsReachTheUserInPortuguese) {
  TraducoesQt::carregar();
  DatabaseConfiguration pg = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  pg.host = QStringLiteral("servidor-loja");
  pg.port = 5432;
  pg.database = QStringLiteral("balcora");
  const QStringList doMotor = {
      "could not translate host name \"servidor-loja\" to address: Name or service not known",
      "connection to server at \"127.0.0.1\", port 5432 failed: timeout expired",
      "FATAL:  database \"balcora\" does not exist",
      "Unknown MySQL server host 'servidor-loja' (-2)",
  };
  for (const QString& e : doMotor) {
    const auto m = DatabaseMigrationService::mensagemDeAcesso(e, pg);
    ASSERT_TRUE(m.has_value()) << e.toStdString();
    EXPECT_EQ(PalavrasEmIngles::achada(*m), QString()) << m->toStdString();
  }
  EXPECT_TRUE(DatabaseMigrationService::mensagemDeAcesso(doMotor.first(), pg)->contains("servidor-loja"));

  // a listener on 127.0.0.1 that is no database server: an answer no rule knows
  QTcpServer falso;
  ASSERT_TRUE(falso.listen(QHostAddress::LocalHost));
  QObject::connect(&falso, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = falso.nextPendingConnection()) {
      s->write("HTTP/1.0 400 Bad Request\r\n\r\n");
      s->flush();
      s->disconnectFromHost();
    }
  });
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 800);
  tela.show();
  DatabaseConfiguration estranho = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  estranho.host = QStringLiteral("127.0.0.1");
  estranho.port = falso.serverPort();
  estranho.password = QStringLiteral("x");
  tela.preencher(estranho);
  QSignalSpy fim(&tela, &ConfiguracaoBancoDadosScreen::operacaoConcluida);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  const QString mostrada = tela.ultimaMensagem();
  EXPECT_FALSE(mostrada.isEmpty());
  EXPECT_EQ(PalavrasEmIngles::achada(mostrada), QString()) << mostrada.toStdString();
  EXPECT_FALSE(mostrada.contains(QLatin1String("received"), Qt::CaseInsensitive)) << mostrada.toStdString();
}

TEST_F(ConfiguracaoBancoDadosTest, WizardCopiesWithProgressAndClosingCancels) {
  AppliedTheme tema;
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 820);
  tela.show();
  tela.fazerBackup();
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Backup gravado em ")));
  QTest::qWait(50);
  tela.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("configuracao_banco_dados.png"));

  const DatabaseConfiguration origem = sqliteEm("pdv.db");
  MigracaoBancoDialog wizard(origem, sqliteEm("copia.db"), &tela);
  wizard.show();
  QSignalSpy terminou(&wizard, &MigracaoBancoDialog::terminou);
  wizard.iniciar();
  ASSERT_TRUE(esperar([&] { return terminou.count() == 1; }));
  EXPECT_TRUE(terminou.at(0).at(0).toBool()) << wizard.ultimoEvento().message.toStdString();
  EXPECT_EQ(wizard.ultimoEvento().message, QStringLiteral("Migração concluída. Todos os dados foram transferidos."));
  EXPECT_EQ(
      SqliteDatabase::open(dir.filePath("copia.db"))->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")),
      30);
  QTest::qWait(50);
  wizard.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("migracao_banco_wizard.png"));

  // closing while it runs: the copy stops at its next event, nothing is reported as done
  MigracaoBancoDialog outro(origem, sqliteEm("parcial.db"), &tela);
  outro.show();
  QSignalSpy terminouOutro(&outro, &MigracaoBancoDialog::terminou);
  outro.iniciar();
  outro.reject();
  ASSERT_TRUE(esperar([&] { return terminouOutro.count() == 1; }));
  EXPECT_FALSE(terminouOutro.at(0).at(0).toBool());
  EXPECT_FALSE(outro.concluida());
}

TEST_F(ConfiguracaoBancoDadosTest, SaveAndActivateSwitchesEnginesAndAFailedSwitchKeepsTheOldOne) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  ServerTestDatabase servidor(DatabaseType::postgresql);
  ConfiguracaoBancoDadosScreen tela;
  tela.show();
  QSignalSpy fim(&tela, &ConfiguracaoBancoDadosScreen::operacaoConcluida);

  DatabaseConfiguration errado = servidor.configuration();
  errado.password = QStringLiteral("senha-errada");
  tela.preencher(errado);
  tela.salvarEAtivar();
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Falha de autenticação no PostgreSQL")));
  EXPECT_NE(DatabaseManager::instance().currentConfiguration().type, DatabaseType::postgresql);
  EXPECT_TRUE(reinicios.isEmpty());  // nothing changed: nothing to restart for

  tela.preencher(servidor.configuration());
  tela.salvarEAtivar();
  ASSERT_TRUE(esperar([&] { return fim.count() == 2; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Banco de dados alterado para PostgreSQL")))
      << tela.ultimaMensagem().toStdString();
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().database, servidor.configuration().database);
  EXPECT_EQ(reinicios, QStringList{QStringLiteral("Banco de Dados Alterado")});

  // and back to the local file
  tela.preencher(DatabaseConfiguration::defaultSqlite());
  tela.salvarEAtivar();
  ASSERT_TRUE(esperar([&] { return fim.count() == 3; }));
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().type, DatabaseType::sqlite);
  DatabaseManager::instance().close();
}

}  // namespace
