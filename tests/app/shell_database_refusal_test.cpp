#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/navigation/app_navigator.h"
#include "engine_window.h"
#include "main.h"
#include "screens/login/login_screen.h"
#include "screens/shell/banco_indisponivel_screen.h"
#include "shell_test_support.h"
#include "support/file_modes.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using Holder = std::shared_ptr<SqliteDatabase>;

// The program started on a database file, as a store would start it.
struct Started {
  explicit Started(const QString& file) : previous(DatabaseHelper::instance().getDatabaseFilePath()) {
    DatabaseHelper::instance().setDatabaseFilePathForTests(file);
    DatabaseMigrations::resetColumnsEnsuredCache();
    window.create(QStringLiteral("Balcora - teste"), QPoint(10, 10), QSize(1280, 720));
    registerHostPlugins(window);
  }
  ~Started() {
    window.setPreventClose(false);
    window.close();
    DatabaseHelper::instance().setDatabaseFilePathForTests(previous);
  }
  int run() {
    testing::internal::CaptureStderr();
    const int code = AppEntry::run(&window, {});
    log = testing::internal::GetCapturedStderr();
    return code;
  }
  QWidget* top() const {
    auto* nav = qobject_cast<AppNavigatorView*>(window.centralWidget());
    return nav ? nav->top() : nullptr;
  }
  BancoIndisponivelScreen* bloqueio() const { return qobject_cast<BancoIndisponivelScreen*>(top()); }
  QString texto(const char* name) const {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }
  QString previous;
  EngineWindow window;
  std::string log;
};

class ShellDatabaseRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    qputenv(InitialPassword::kEnvVar, "senha-de-teste");
  }
  void TearDown() override { qunsetenv(InitialPassword::kEnvVar); }

  // A finished file of this program, closed.
  static void ownFile(const QString& file) {
    DatabaseMigrations::resetColumnsEnsuredCache();
    DatabaseHelper::openLocal(file)->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  QString fileIn(const QString& folder) {
    EXPECT_TRUE(QDir(root_.path()).mkpath(folder));
    return root_.filePath(folder + QStringLiteral("/pdv.db"));
  }

  QTemporaryDir root_;
};

TEST_F(ShellDatabaseRefusal, EveryUnusableFileShowsTheBlockingScreenAndStaysAsItWas) {
  struct Case {
    const char* name;
    LocalDatabaseProblem problem;
    std::function<Holder(const QString& file)> make;
    bool modesMustHold = false;
  };
  const Case cases[] = {
      {"bytes_aleatorios", LocalDatabaseProblem::damaged,
       [](const QString& file) {
         QFile f(file);
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         QByteArray bytes(64 * 1024, '\0');
         QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
         f.write(bytes);
         return Holder();
       }},
      {"cortado_ao_meio", LocalDatabaseProblem::damaged,
       [](const QString& file) {
         ownFile(file);
         QFile f(file);
         EXPECT_TRUE(f.resize(QFileInfo(file).size() / 2));
         return Holder();
       }},
      {"em_uso_journal", LocalDatabaseProblem::inUse,
       [](const QString& file) {
         ownFile(file);
         // another process holding the file: a set-up, not a user's act
         const auto preparo = preparoDoTeste();
         auto other = SqliteDatabase::open(file);
         other->rawQuery(QStringLiteral("PRAGMA journal_mode = DELETE"));
         other->execute(QStringLiteral("BEGIN EXCLUSIVE"));
         return other;
       }},
      {"em_uso_wal", LocalDatabaseProblem::inUse,
       [](const QString& file) {
         ownFile(file);
         const auto preparo = preparoDoTeste();
         auto other = SqliteDatabase::open(file);
         EXPECT_EQ(other->rawQuery(QStringLiteral("PRAGMA journal_mode")).first().first().toString(),
                   QStringLiteral("wal"));
         other->execute(QStringLiteral("BEGIN EXCLUSIVE"));
         return other;
       }},
      {"arquivo_somente_leitura", LocalDatabaseProblem::noPermission,
       [](const QString& file) {
         ownFile(file);
         setMode(file, 0444);
         return Holder();
       },
       true},
      {"pasta_somente_leitura", LocalDatabaseProblem::noPermission,
       [](const QString& file) {
         ownFile(file);
         setMode(QFileInfo(file).absolutePath(), 0555);
         return Holder();
       },
       true},
      {"outro_programa_versao_4", LocalDatabaseProblem::foreign,
       [](const QString& file) {
         // another program's file, written as that program would
         const auto preparo = preparoDoTeste();
         auto raw = SqliteDatabase::open(file);
         raw->execute(QStringLiteral(
             "CREATE TABLE vendas (id INTEGER PRIMARY KEY, cliente TEXT, total REAL, vendedor TEXT, comissao REAL);"
             "CREATE TABLE produtos (id INTEGER PRIMARY KEY, nome TEXT, preco REAL, ncm TEXT, fornecedor TEXT);"
             "INSERT INTO vendas VALUES (1, 'Ana', 10.5, 'Rui', 0.5);"
             "INSERT INTO produtos VALUES (1, 'Caneta', 2.0, '96081000', 'Bic');"
             "PRAGMA user_version = 4;"));
         return Holder();
       }},
      {"versao_99", LocalDatabaseProblem::newerVersion,
       [](const QString& file) {
         ownFile(file);
         const auto preparo = preparoDoTeste();
         SqliteDatabase::open(file)->execute(QStringLiteral("PRAGMA user_version = 99"));
         return Holder();
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = QString::fromLatin1(c.name);
    const QString file = fileIn(folder);
    Holder other = c.make(file);
    const auto before = snapshotFolder(root_.filePath(folder));
    {
      Started s(file);
      std::optional<WithoutModeOverride> modes;
      if (c.modesMustHold) {
        modes.emplace();
        if (!modes->active()) {
          std::printf("[ SKIPPED ] %s: as modes do not stop this account, the case cannot be made\n", c.name);
          continue;
        }
      }
      ASSERT_EQ(s.run(), 0);
      modes.reset();
      auto* screen = s.bloqueio();
      ASSERT_NE(screen, nullptr) << s.log;
      EXPECT_EQ(screen->falha().problem(), c.problem) << screen->falha().logText().toStdString();
      EXPECT_EQ(s.texto("bancoIndisponivelArquivo"), file);
      EXPECT_EQ(s.texto("bancoIndisponivelTitulo"), BancoIndisponivelScreen::tituloPara(c.problem));
      EXPECT_FALSE(s.texto("bancoIndisponivelMotivo").isEmpty());
      EXPECT_EQ(screen->tentandoSozinho(), c.problem == LocalDatabaseProblem::inUse);
      // no login and so no company set-up on top of the data
      EXPECT_EQ(s.window.findChild<LoginScreen*>(), nullptr);
      EXPECT_NE(s.log.find("[main] Erro ao inicializar banco local na partida: "), std::string::npos) << s.log;
      if (c.problem == LocalDatabaseProblem::damaged || c.problem == LocalDatabaseProblem::inUse) {
        const QString shot = QStringLiteral("banco_indisponivel_%1.png").arg(folder);
        EXPECT_TRUE(s.window.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(shot)));
      }
    }
    EXPECT_EQ(snapshotFolder(root_.filePath(folder)), before);
    other.reset();
    setMode(root_.filePath(folder), 0700);
  }
  // nothing was made anywhere else
  EXPECT_EQ(QDir(root_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
            static_cast<qsizetype>(std::size(cases)));
}

// A file of ours from an older version opens, after a copy of it is taken.
TEST_F(ShellDatabaseRefusal, AnOlderFileOfOursOpensToTheLoginAfterACopy) {
  const QString file = fileIn(QStringLiteral("antigo"));
  ownFile(file);
  {
    const auto preparo = preparoDoTeste();
    SqliteDatabase::open(file)->execute(QStringLiteral("PRAGMA user_version = 3"));
  }
  Started s(file);
  ASSERT_EQ(s.run(), 0);
  EXPECT_NE(qobject_cast<LoginScreen*>(s.top()), nullptr) << s.log;
  EXPECT_EQ(QDir(root_.filePath(QStringLiteral("antigo/backups"))).entryList({QStringLiteral("*.db")}).size(), 1);
  EXPECT_EQ(DatabaseHelper::instance().localSchemaVersion(), 4);
}

TEST_F(ShellDatabaseRefusal, ALockThatEndsIsTakenUpByItselfAndSairCloses) {
  const QString file = fileIn(QStringLiteral("travado"));
  ownFile(file);
  auto other = SqliteDatabase::open(file);
  {
    const auto preparo = preparoDoTeste();
    other->execute(QStringLiteral("BEGIN EXCLUSIVE"));
  }
  {
    Started s(file);
    ASSERT_EQ(s.run(), 0);
    ASSERT_NE(s.bloqueio(), nullptr);
    EXPECT_TRUE(s.bloqueio()->tentandoSozinho());
    // the other program finishes: the next automatic attempt opens the file
    {
      const auto preparo = preparoDoTeste();
      other->execute(QStringLiteral("ROLLBACK"));
    }
    other->close();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(s.top()) != nullptr; }, 8000));
  }
  // a damaged file: trying again keeps the screen; "Sair" ends the program
  QFile(file).resize(QFileInfo(file).size() / 2);
  QFile::remove(file + QStringLiteral("-wal"));
  Started s(file);
  ASSERT_EQ(s.run(), 0);
  ASSERT_TRUE(waitUntil([&] { return s.window.isVisible() && s.window.preventClose(); }));
  auto* screen = s.bloqueio();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->tentandoSozinho());
  QTest::mouseClick(screen->botaoTentarNovamente(), Qt::LeftButton);
  ASSERT_EQ(s.bloqueio(), screen);
  EXPECT_EQ(screen->falha().problem(), LocalDatabaseProblem::damaged);
  QTest::mouseClick(screen->botaoSair(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return !s.window.isVisible(); }));
}

}  // namespace
