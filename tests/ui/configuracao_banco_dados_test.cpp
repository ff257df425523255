// The database settings screen and its migration wizard, driven as a user would.
#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/database/services/database_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"
#include "core/startup/traducoes_qt.h"
#include "database/server_test_database.h"
#include "repositories/usuario_repository.h"
#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"
#include "screens/configuracao_banco_dados/migracao_banco_dialog.h"
#include "screenshot.h"
#include "services/auth/porta_de_senha.h"
#include "support/banco_modelo.h"
#include "support/palavras_em_ingles.h"
#include "support/passe_dos_dados_de_teste.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/test_env.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary folder holding pdv.db, a copy of the model database with 30 products
// and two users added: dono, an administrator, and caixa9, who is not. The open database, the logs
// folder and the restart handler belong to the whole process, not to the fixture, so SetUp points
// them at this test's folder and lists, and TearDown resets them.
class ConfiguracaoBancoDadosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its own
    // folder.
    ASSERT_TRUE(dir.isValid());
    // The handler captures this fixture, so it must be taken out before the fixture is destroyed;
    // TearDown does that. It keeps the title alone, which is enough to tell whether a restart was
    // asked for and which one.
    ConfiguracaoBancoDadosScreen::definirPedidoDeReinicio(
        [this](QWidget*, const QString&, const QString& titulo) { reinicios << titulo; });
    DatabaseMigrationService::setLogsDirectory(dir.filePath("logs"));
    // the program's file as it leaves it, copied: its creation is tested elsewhere
    BancoModelo::usarCopia(dir.filePath("pdv.db"));
    // Asked for after usarCopia, so that the rows below go into this test's copy.
    auto db = DatabaseHelper::instance().database();
    {
      // Lives until this block closes: the inserts run within its lifetime, the test bodies after
      // it has ended.
      const auto preparo = preparoDoTeste();
      // The tests compare their counts with this 30, in the source, in the copy and on the server;
      // change it here and there together. The first row is p1 with code 1, the last p30 with code
      // 30.
      for (int i = 1; i <= 30; ++i)
        db->insert(QStringLiteral("produtos"), {{"id", QStringLiteral("p%1").arg(i)},
                                                {"codigo_interno", QString::number(i)},
                                                {"descricao", QStringLiteral("Produto %1").arg(i)},
                                                {"criado_em", "2026-01-01T10:00:00"},
                                                {"atualizado_em", "2026-01-01T10:00:00"}});
      // the administrator who releases the moves of the database, and a user who is not one
      for (const auto& [login, admin] : {std::pair{"dono", true}, std::pair{"caixa9", false}}) {
        UsuarioModel u({}, QString::fromLatin1(login), QString::fromLatin1(login), "", "Cargo", admin);
        u.empresaId = PortaDeSenha::empresaDaInstalacao();
        // The password is the login plus "-senha1", so dono signs in with dono-senha1 and caixa9
        // with caixa9-senha1. The tests type these texts, while the row stores their hash.
        u.passwordHash = PasswordSecurityService::instance().hashPassword(QString::fromLatin1(login) + "-senha1");
        UsuarioRepository(db).insert(u);
      }
    }
  }
  // The administrator's release, typed into its dialog as a user would: Enter in the password.
  static bool liberar(const QString& login, const QString& senha) {
    // False means that no dialog showed up within five seconds. True means that the keys were
    // typed, not that the release was granted: the caller has to wait for its own signal and read
    // the outcome there.
    QWidget* d = nullptr;
    if (!esperar(
            [&] {
              // The screens hand out no pointer to this dialog, so it is looked for among all
              // widgets by object name. It must also be visible, because a dialog already answered
              // may still exist, hidden.
              for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String("AdministradorDialog") && w->isVisible()) d = w;
              return d != nullptr;
            },
            5000))
      return false;
    auto* campoLogin = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
    auto* campoSenha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
    // The keys go straight to each field's inner input, so the typing does not depend on which
    // window the desktop has made active.
    QTest::keyClicks(campoLogin->input(), login);
    QTest::keyClick(campoLogin->input(), Qt::Key_Return);
    QTest::keyClicks(campoSenha->input(), senha);
    QTest::keyClick(campoSenha->input(), Qt::Key_Return);
    return true;
  }
  // Counts the audit rows of one event whose details name dono after autorizador_login; a row
  // released by somebody else is left out. The file is opened apart from the program's own
  // connection, so a copy such as copia.db can be read the same way. A query without a value gives
  // -1, which no expected count equals.
  qint64 eventos(const QString& arquivo, const QString& evento) {
    return SqliteDatabase::open(dir.filePath(arquivo))
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = ? AND detalhes_json LIKE "
                                       "'%autorizador_login%dono%'"),
                        {evento})
        .value_or(-1);
  }
  // For the calls ending in Com, which take the credentials directly and need no dialog answered.
  // They must match the user that SetUp inserts.
  const LiberacaoDoAdministrador::Credenciais dono{QStringLiteral("dono"), QStringLiteral("dono-senha1")};
  // gtest runs this after a failed assertion in the body too, so the process-wide settings do not
  // leak into the next test. The database is closed here, before the dir member is destroyed and
  // its folder removed with the files in it.
  void TearDown() override {
    ConfiguracaoBancoDadosScreen::definirPedidoDeReinicio({});
    DatabaseHelper::instance().close();
    DatabaseMigrationService::setLogsDirectory({});
  }

  // Keeps the event loop running while it polls, which lets signals, timers and sockets of the
  // work under test be served; a plain sleep would block them. It returns false once the time is
  // up, so callers wrap it in an assertion.
  static bool esperar(const std::function<bool()>& pronto, int ms = 60000) { return QTest::qWaitFor(pronto, ms); }

  // Changes just the path of the default SQLite configuration. The name is joined to the folder as
  // it stands, so "sub/../pdv.db" remains a different text from "pdv.db" although both lead to one
  // file.
  DatabaseConfiguration sqliteEm(const QString& arquivo) {
    DatabaseConfiguration c = DatabaseConfiguration::defaultSqlite();
    c.database = dir.filePath(arquivo);
    return c;
  }

  QTemporaryDir dir;
  // Titles of the restarts asked for during the test, in order; empty when there was none.
  QStringList reinicios;
};

// The screen opens on its first field, the engine, so the keys pressed first choose it.
TEST_F(ConfiguracaoBancoDadosTest, TheScreenOpensOnTheEngine) {
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 800);
  tela.show();
  // Qt reports a focus widget only for an active window, so the window has to be active before the
  // focus can be judged.
  tela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  // Without a name, findChild returns the first dropdown it meets, so this test relies on the
  // engine's being that one.
  auto* motor = tela.findChild<AppDropdown*>();
  ASSERT_NE(motor, nullptr);
  // Focus can arrive some events after activation, hence the retry. On failure the message names
  // the class that holds the focus instead, or "nada" when none does.
  QTRY_VERIFY2(QApplication::focusWidget() == motor->combo(),
               QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
  saveScreenshot(&tela, QStringLiteral("banco_de_dados_abre_no_motor"));
  // One step down from the engine the form opens with must give PostgreSQL, so the order of the
  // entries is part of what is checked.
  QTest::keyClick(motor->combo(), Qt::Key_Down);
  EXPECT_EQ(tela.configuracaoDoFormulario().type, DatabaseType::postgresql);
}

// The first part needs no server and runs everywhere; the rest needs a real PostgreSQL.
TEST_F(ConfiguracaoBancoDadosTest, ConnectionTestSaysWhatWentWrongInTheUsersWords) {
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 800);
  tela.show();
  DatabaseConfiguration recusado = DatabaseConfiguration::defaultFor(DatabaseType::postgresql);
  recusado.host = QStringLiteral("127.0.0.1");
  recusado.port = 1;
  recusado.password = QStringLiteral("x");
  tela.preencher(recusado);
  // Created before the first attempt so that no signal is missed, and not cleared between
  // attempts: the three waits expect 1, 2 and 3.
  QSignalSpy fim(&tela, &ConfiguracaoBancoDadosScreen::operacaoConcluida);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  EXPECT_EQ(tela.ultimaMensagem(),
            QStringLiteral("Não foi possível conectar ao servidor PostgreSQL em 127.0.0.1:1. O servidor de banco de "
                           "dados não está em execução ou não foi instalado neste computador."));

  // Returns rather than skips, so the refused connection checked above still counts as a passed
  // test.
  if (TestEnv::env("BALCORA_TEST_PG_HOST").isEmpty()) return;
  DatabaseConfiguration pg = ServerTestDatabase::baseConfiguration(DatabaseType::postgresql);
  tela.preencher(pg);
  tela.testarConexao();
  ASSERT_TRUE(esperar([&] { return fim.count() == 2; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Conexão com PostgreSQL")))
      << tela.ultimaMensagem().toStdString();
  // Only the password differs from the configuration that has just connected, so the failure can
  // come from nothing but authentication.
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
  // The host and database set here are the ones quoted in the engine messages below.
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
    // Fatal, because the next line dereferences the value.
    ASSERT_TRUE(m.has_value()) << e.toStdString();
    EXPECT_EQ(PalavrasEmIngles::achada(*m), QString()) << m->toStdString();
  }
  // The translated text must still name the server, or the user could not tell which address to
  // correct.
  EXPECT_TRUE(DatabaseMigrationService::mensagemDeAcesso(doMotor.first(), pg)->contains("servidor-loja"));

  // a listener on 127.0.0.1 that is no database server: an answer no rule knows
  QTcpServer falso;
  // No port is given, so the system picks a free one; serverPort() supplies it to the form further
  // down.
  ASSERT_TRUE(falso.listen(QHostAddress::LocalHost));
  QObject::connect(&falso, &QTcpServer::newConnection, [&] {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // each time. This runs in the test's own event loop, while esperar is waiting.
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
  // The PostgreSQL client library words such an answer as "received invalid response...", so this
  // word on the screen would mean that its raw text got through.
  EXPECT_FALSE(mostrada.contains(QLatin1String("received"), Qt::CaseInsensitive)) << mostrada.toStdString();
}

TEST_F(ConfiguracaoBancoDadosTest, WizardCopiesWithProgressAndClosingCancels) {
  AppliedTheme tema;
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 820);
  tela.show();
  // The message is read on the next line without any wait, so the backup must have finished by the
  // time this call returns.
  tela.fazerBackupCom(dono);
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Backup gravado em ")))
      << tela.ultimaMensagem().toStdString();
  // Lets pending layout and paint events run, so the picture shows the finished state.
  QTest::qWait(50);
  tela.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("configuracao_banco_dados.png"));

  const DatabaseConfiguration origem = sqliteEm("pdv.db");
  MigracaoBancoDialog wizard(origem, sqliteEm("copia.db"), &tela);
  wizard.show();
  QSignalSpy terminou(&wizard, &MigracaoBancoDialog::terminou);
  wizard.iniciarCom(dono);
  ASSERT_TRUE(esperar([&] { return terminou.count() == 1; }));
  // The first argument of terminou is the success flag; on failure the wizard's last message is
  // printed as the reason.
  EXPECT_TRUE(terminou.at(0).at(0).toBool()) << wizard.ultimoEvento().message.toStdString();
  EXPECT_EQ(wizard.ultimoEvento().message, QStringLiteral("Migração concluída. Todos os dados foram transferidos."));
  // Counted in the file itself, opened anew, and not taken from what the wizard reports.
  EXPECT_EQ(
      SqliteDatabase::open(dir.filePath("copia.db"))->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")),
      30);
  QTest::qWait(50);
  wizard.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("migracao_banco_wizard.png"));

  // closing while it runs: the copy stops at its next event, nothing is reported as done
  MigracaoBancoDialog outro(origem, sqliteEm("parcial.db"), &tela);
  outro.show();
  QSignalSpy terminouOutro(&outro, &MigracaoBancoDialog::terminou);
  outro.iniciarCom(dono);
  // Called with no event loop in between, so the cancel lands at the very start of the copy.
  // terminou must still come, carrying false, and the test waits for it before the dialog goes out
  // of scope.
  outro.reject();
  ASSERT_TRUE(esperar([&] { return terminouOutro.count() == 1; }));
  EXPECT_FALSE(terminouOutro.at(0).at(0).toBool());
  EXPECT_FALSE(outro.concluida());
}

// The copy's window has nothing to fill: it opens on its act, "Iniciar migração", never on the
// log's buttons above it.
TEST_F(ConfiguracaoBancoDadosTest, TheMigrationWindowOpensOnItsAct) {
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 820);
  tela.show();
  MigracaoBancoDialog wizard(sqliteEm("pdv.db"), sqliteEm("copia.db"), &tela);
  wizard.show();
  wizard.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
  // The cast gives null both when nothing has the focus and when something other than an AppButton
  // has it, so the check below covers the two cases.
  auto* foco = qobject_cast<AppButton*>(QApplication::focusWidget());
  ASSERT_NE(foco, nullptr);
  EXPECT_EQ(foco->label().toStdString(), "Iniciar migração");
}

// Every record leaves the shop by the copy: "Iniciar migração" asks an administrator now, by
// keyboard; a wrong password or a user who is no administrator copies nothing and says why; the
// administrator's release copies, its audit row on the source and in the copy.
TEST_F(ConfiguracaoBancoDadosTest, MigrationAsksTheAdministratorAndARefusalCopiesNothing) {
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 820);
  tela.show();
  // The first row is an administrator with a wrong password; the second has the right password, so
  // its refusal can come only from the missing role.
  const struct {
    const char* login;
    const char* senha;
    const char* mensagem;
  } recusas[] = {{"dono", "errada-1", "Usuário ou senha incorretos."},
                 {"caixa9", "caixa9-senha1", "não é administrador"}};
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.login);
    // A new wizard and a new spy for each row, so every wait starts from zero signals.
    MigracaoBancoDialog wizard(sqliteEm("pdv.db"), sqliteEm("copia.db"), &tela);
    wizard.show();
    QSignalSpy terminou(&wizard, &MigracaoBancoDialog::terminou);
    // Must return with the release dialog still open, because liberar starts to look for it only
    // afterwards.
    wizard.iniciar();
    ASSERT_TRUE(liberar(QString::fromLatin1(r.login), QString::fromLatin1(r.senha)));
    ASSERT_TRUE(esperar([&] { return terminou.count() == 1; }));
    EXPECT_FALSE(terminou.at(0).at(0).toBool());
    EXPECT_TRUE(wizard.ultimoEvento().message.contains(QString::fromUtf8(r.mensagem)))
        << wizard.ultimoEvento().message.toStdString();
    // the destination may have been opened to be checked; nothing was copied into it
    if (QFile::exists(dir.filePath("copia.db")))
      EXPECT_EQ(SqliteDatabase::open(dir.filePath("copia.db"))
                    ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'produtos'")),
                0);
    EXPECT_EQ(eventos("pdv.db", "BANCO_MIGRACAO_LIBERADA"), 0);
  }
  // Aims at the same copia.db as the refused attempts, so a refusal must also leave the
  // destination usable.
  MigracaoBancoDialog wizard(sqliteEm("pdv.db"), sqliteEm("copia.db"), &tela);
  wizard.show();
  QSignalSpy terminou(&wizard, &MigracaoBancoDialog::terminou);
  wizard.iniciar();
  ASSERT_TRUE(liberar(QStringLiteral("dono"), QStringLiteral("dono-senha1")));
  ASSERT_TRUE(esperar([&] { return terminou.count() == 1; }));
  EXPECT_TRUE(terminou.at(0).at(0).toBool()) << wizard.ultimoEvento().message.toStdString();
  EXPECT_EQ(eventos("pdv.db", "BANCO_MIGRACAO_LIBERADA"), 1);
  EXPECT_EQ(eventos("copia.db", "BANCO_MIGRACAO_LIBERADA"), 1);
  // the move itself, outside the screens' release, is refused
  EXPECT_THROW(DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), sqliteEm("pdv.db"),
                                                                sqliteEm("outra.db"),
                                                                [](const MigrationProgress&) { return true; }),
               AppException);
  // copia.db is a complete database by now, so the refusal does not come from an empty or missing
  // target.
  EXPECT_THROW(DatabaseManager::instance().switchDatabase(sqliteEm("copia.db"), false), AppException);
}

// One wizard refused each way (a wrong password, a user who is no administrator, Escape), then
// released: the copy reaches the server it names, and the file in use is whole. A wizard aimed at
// the file in use under another name is refused released, the file whole.
TEST_F(ConfiguracaoBancoDadosTest, ARefusedMigrationKeepsItsTargetAndNeverCopiesOntoTheFileInUse) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  // Declared before the screen and the wizards, so it is destroyed after them.
  ServerTestDatabase servidor(DatabaseType::postgresql);
  ConfiguracaoBancoDadosScreen tela;
  tela.resize(1100, 820);
  tela.show();
  // Opens pdv.db anew on each call, so the counts show what is in the file rather than what the
  // wizard says. -1 stands for a query without a value.
  const auto noArquivo = [&](const char* sql) {
    return SqliteDatabase::open(dir.filePath("pdv.db"))->firstIntValue(QString::fromLatin1(sql)).value_or(-1);
  };
  // Counted instead of written as a number, since the model copy may hold users besides the two
  // that SetUp adds.
  const qint64 usuarios = noArquivo("SELECT COUNT(*) FROM usuarios");
  ASSERT_EQ(noArquivo("SELECT COUNT(*) FROM produtos"), 30);

  MigracaoBancoDialog wizard(sqliteEm("pdv.db"), servidor.configuration(), &tela);
  wizard.show();
  QSignalSpy terminou(&wizard, &MigracaoBancoDialog::terminou);
  const struct {
    const char* login;  // none: Escape
    const char* senha;
  } recusas[] = {{"dono", "errada-1"}, {"caixa9", "caixa9-senha1"}, {nullptr, nullptr}};
  // Ends expected so far from this single wizard. The two refused logins bring it to 1 and 2,
  // Escape adds none, and the released run then waits for 3. A terminou sent on Escape would end
  // that wait early with a false flag.
  int fins = 0;
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.login ? r.login : "Escape");
    wizard.iniciar();
    if (r.login) {
      ASSERT_TRUE(liberar(QString::fromLatin1(r.login), QString::fromLatin1(r.senha)));
      ASSERT_TRUE(esperar([&] { return terminou.count() == fins + 1; }));
      ++fins;
      EXPECT_FALSE(terminou.last().at(0).toBool());
    } else {
      QWidget* d = nullptr;
      ASSERT_TRUE(esperar(
          [&] {
            for (QWidget* w : QApplication::allWidgets())
              if (w->objectName() == QLatin1String("AdministradorDialog") && w->isVisible()) d = w;
            return d != nullptr;
          },
          5000));
      // Sent to the widget that has the focus, as a real key press would be, and to the dialog
      // itself when none has it.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
      ASSERT_TRUE(esperar([&] { return !d->isVisible(); }, 5000));
      // Gives anything queued by the closing dialog time to run before the wizard's state is
      // checked.
      QTest::qWait(100);
    }
    EXPECT_FALSE(wizard.concluida());
    EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM produtos"), 30);
  }
  // Still the same wizard: after three refusals it must copy to the server it was built with.
  wizard.iniciar();
  ASSERT_TRUE(liberar(QStringLiteral("dono"), QStringLiteral("dono-senha1")));
  ASSERT_TRUE(esperar([&] { return terminou.count() == fins + 1; }));
  EXPECT_TRUE(terminou.last().at(0).toBool()) << wizard.ultimoEvento().message.toStdString();
  {
    const auto preparo = preparoDoTeste();  // opening the server makes its control table
    EXPECT_EQ(servidor.open()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")), 30);
  }
  EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM produtos"), 30);
  EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM usuarios"), usuarios);

  // the file in use under another name: refused, released or not
  QDir(dir.path()).mkpath(QStringLiteral("sub"));
  // Both paths reach one file but differ as text, so comparing the strings would not catch it. The
  // folder sub is created first because a path through a missing folder may not resolve.
  MigracaoBancoDialog sobreSi(sqliteEm("pdv.db"), sqliteEm("sub/../pdv.db"), &tela);
  sobreSi.show();
  QSignalSpy terminouSobreSi(&sobreSi, &MigracaoBancoDialog::terminou);
  sobreSi.iniciar();
  // The credentials are right, so the refusal can only concern the target.
  ASSERT_TRUE(liberar(QStringLiteral("dono"), QStringLiteral("dono-senha1")));
  ASSERT_TRUE(esperar([&] { return terminouSobreSi.count() == 1; }));
  EXPECT_FALSE(terminouSobreSi.at(0).at(0).toBool());
  EXPECT_TRUE(sobreSi.ultimoEvento().message.contains(QStringLiteral("próprio banco em uso")))
      << sobreSi.ultimoEvento().message.toStdString();
  EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM produtos"), 30);
  EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM usuarios"), usuarios);

  // the server now holds the shop: refused released, after a one-line refusal; the longer
  // refusal's every line is shown in the window, none cut
  MigracaoBancoDialog sobreLoja(sqliteEm("pdv.db"), servidor.configuration(), &tela);
  sobreLoja.show();
  QSignalSpy terminouSobreLoja(&sobreLoja, &MigracaoBancoDialog::terminou);
  auto* recusa = sobreLoja.findChild<QLabel*>(QStringLiteral("mensagemMigracao"));
  ASSERT_NE(recusa, nullptr);
  QFont letra = recusa->font();  // the size the program's screens show it at
  letra.setPixelSize(16);
  recusa->setFont(letra);
  // Both refusals go through one window: the first message is a single line, so the label has to
  // grow when the longer one replaces it.
  for (const char* senha : {"errada-2", "dono-senha1"}) {
    SCOPED_TRACE(senha);
    const int antes = terminouSobreLoja.count();
    sobreLoja.iniciar();
    ASSERT_TRUE(liberar(QStringLiteral("dono"), QString::fromLatin1(senha)));
    ASSERT_TRUE(esperar([&] { return terminouSobreLoja.count() == antes + 1; }));
    EXPECT_FALSE(terminouSobreLoja.last().at(0).toBool());
    QTest::qWait(50);
    // heightForWidth gives the height the wrapped text needs at the label's present width; a
    // smaller label would cut lines off.
    EXPECT_GE(recusa->height(), recusa->heightForWidth(recusa->width())) << recusa->text().toStdString();
  }
  EXPECT_TRUE(recusa->text().contains(QStringLiteral("já contém dados"))) << recusa->text().toStdString();
  EXPECT_EQ(noArquivo("SELECT COUNT(*) FROM produtos"), 30);
}

TEST_F(ConfiguracaoBancoDadosTest, SaveAndActivateSwitchesEnginesAndAFailedSwitchKeepsTheOldOne) {
  BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
  ServerTestDatabase servidor(DatabaseType::postgresql);
  ConfiguracaoBancoDadosScreen tela;
  tela.show();
  QSignalSpy fim(&tela, &ConfiguracaoBancoDadosScreen::operacaoConcluida);

  // "Salvar e ativar" asks an administrator now: a wrong password switches nothing
  tela.preencher(servidor.configuration());
  tela.salvarEAtivar();
  ASSERT_TRUE(liberar(QStringLiteral("dono"), QStringLiteral("errada-1")));
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  EXPECT_EQ(tela.ultimaMensagem(), QStringLiteral("Usuário ou senha incorretos."));
  EXPECT_NE(DatabaseManager::instance().currentConfiguration().type, DatabaseType::postgresql);
  EXPECT_EQ(eventos("pdv.db", "BANCO_ATIVACAO_LIBERADA"), 0);
  // Starts the count again, so the waits below expect 1, 2 and 3 for the three activations.
  fim.clear();

  DatabaseConfiguration errado = servidor.configuration();
  errado.password = QStringLiteral("senha-errada");
  tela.preencher(errado);
  // Two passwords are in play: dono's is right and releases the switch, the server's is wrong and
  // makes it fail.
  tela.ativarCom(dono);
  ASSERT_TRUE(esperar([&] { return fim.count() == 1; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Falha de autenticação no PostgreSQL")));
  EXPECT_NE(DatabaseManager::instance().currentConfiguration().type, DatabaseType::postgresql);
  EXPECT_TRUE(reinicios.isEmpty());  // nothing changed: nothing to restart for

  tela.preencher(servidor.configuration());
  tela.ativarCom(dono);
  ASSERT_TRUE(esperar([&] { return fim.count() == 2; }));
  EXPECT_TRUE(tela.ultimaMensagem().startsWith(QStringLiteral("Banco de dados alterado para PostgreSQL")))
      << tela.ultimaMensagem().toStdString();
  // Compares the database name as well, which shows that the switch reached this test's own
  // database and not merely the right engine.
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().database, servidor.configuration().database);
  // The whole list is compared, so exactly one restart has been asked for up to here.
  EXPECT_EQ(reinicios, QStringList{QStringLiteral("Banco de Dados Alterado")});
  // the release of the switch its server refused, and this one's on both sides: the test's program
  // database stays on its file, so the side switched to is that file too
  EXPECT_EQ(eventos("pdv.db", "BANCO_ATIVACAO_LIBERADA"), 3);

  // and back to the local file
  tela.preencher(DatabaseConfiguration::defaultSqlite());
  tela.ativarCom(dono);
  ASSERT_TRUE(esperar([&] { return fim.count() == 3; }));
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().type, DatabaseType::sqlite);
  // TearDown closes DatabaseHelper but not the manager, so the test that switched it closes it
  // here.
  DatabaseManager::instance().close();
}

}  // namespace
