/*
 * Runs the installer from start to finish inside a temporary home: on an empty machine, over an
 * older installation, with a migration that throws, with a required table gone, and with a second
 * start during a run. SetUp points the environment, the storage service and the shared
 * DatabaseHelper at that home. servico() builds the installer, and instalar() starts it and waits
 * for its callback. The outcome is then read from the history table, the JSON record in the logs
 * folder and the files on disk. Tests that seed a database close it before the installer starts.
 */
#include "services/installer/installer_service.h"

#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "platform/atalhos_desktop.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include "support/preparo_do_teste.h"

namespace {

// A throw-away home: the central folder, the data tree and the shortcut folders all live in it.
class InstallerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    // The old values are kept by position, so this list and the one in TearDown must name the same
    // variables in the same order.
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) antes_.append(qgetenv(v));
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath("share").toUtf8());
    qputenv("XDG_CONFIG_HOME", home_.filePath("config-xdg").toUtf8());
    central_ = home_.filePath(QStringLiteral("Balcora"));
    AppStorageService::Locations l;
    l.centralDataDir = QDir(central_).filePath(QStringLiteral("data"));
    l.currentDir = home_.filePath("cwd");
    l.appSupportDir = home_.filePath("suporte");
    l.documentsDir = home_.filePath("docs");
    l.tempDir = home_.filePath("tmp");
    storage_ = std::make_unique<AppStorageService>(l);
    banco_ = QDir(l.centralDataDir).filePath(QStringLiteral("pdv.db"));
    // DatabaseHelper is shared by the whole process, so each test has to point it at its own file
    // before anything opens the database.
    DatabaseHelper::instance().setDatabaseFilePathForTests(banco_);
  }
  void TearDown() override {
    // The file has to be closed before the temporary home is deleted along with the fixture.
    DatabaseHelper::instance().close();
    int i = 0;
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      // qgetenv gives an empty value for a variable that wasn't set, so an empty one is removed
      // instead of being set to nothing.
      if (antes_[i].isEmpty())
        qunsetenv(v);
      else
        qputenv(v, antes_[i]);
      ++i;
    }
  }

  // Leave migrar empty to use the installer's own migration, or pass a function to replace it with
  // a failing or idle one. The installer keeps a plain pointer to storage_, so it must not outlive
  // the fixture.
  std::unique_ptr<InstallerService> servico(std::function<void(Database&)> migrar = {}) {
    InstallerService::Dependencias d;
    d.storage = storage_.get();
    d.pastaCentral = central_;
    d.pausas = false;
    d.migrar = std::move(migrar);
    return std::make_unique<InstallerService>(std::move(d));
  }

  bool instalar(InstallerService& s) {
    // An optional tells "not called yet" apart from "finished with false". qWaitFor keeps the
    // event loop running, and after 60 seconds without an answer the test fails and the result
    // counts as false.
    std::optional<bool> r;
    s.executarInstalacaoCompleta([&](bool ok) { r = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.has_value(); }, 60000));
    return r.value_or(false);
  }

  // An existing installation whose history names 2.6.50.
  void bancoExistente() {
    QDir().mkpath(QFileInfo(banco_).absolutePath());
    BancoModelo::usarCopia(banco_);
    auto db = DatabaseHelper::instance().database();
    {
      const auto preparo = preparoDoTeste();
      // The copied template may bring its own history, so it is cleared to make 2.6.50 the only
      // version on record.
      db->execute(QStringLiteral("DELETE FROM sistema_versoes_historico"));
    }
    {
      const auto preparo = preparoDoTeste();
      db->execute(
          QStringLiteral("INSERT INTO sistema_versoes_historico (id, versao, build_number, data_instalacao, "
                         "criado_em) VALUES ('v2650', '2.6.50', 180, '2026-01-10 10:00:00', '2026-01-10')"));
    }
    {
      const auto preparo = preparoDoTeste();
      // A marker for the rollback test: its migration changes the value to 'depois', and the
      // restored backup must bring 'antes' back.
      db->execute(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES ('marca_do_teste', 'antes')"));
    }
    DatabaseHelper::instance().close();
  }

  // Names are sorted, so this is the record with the last name. With no record it returns an empty
  // object, and the comparisons in the tests fail.
  QJsonObject registro() {
    const QDir logs(QDir(central_).filePath(QStringLiteral("logs")));
    const QStringList r = logs.entryList({"instalador_*.json"}, QDir::Files, QDir::Name);
    if (r.isEmpty()) return {};
    QFile f(logs.filePath(r.last()));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
  }

  // The filter leaves out the seeded 2.6.50 row, so the count shows only what the installer itself
  // wrote.
  DbRows historico() {
    return DatabaseHelper::instance().database()->rawQuery(
        QStringLiteral("SELECT * FROM sistema_versoes_historico WHERE instalado_por = 'Instalador Oficial Balcora'"));
  }

  QTemporaryDir home_;
  QList<QByteArray> antes_;
  QString central_, banco_;
  std::unique_ptr<AppStorageService> storage_;
};

TEST_F(InstallerServiceTest, EmptyMachineGetsTreeDatabaseHistoryRecordAndValidShortcuts) {
  auto s = servico();
  const QVariantMap amb = s->verificarAmbiente();
  EXPECT_FALSE(amb.value("instalacao_anterior").toBool());
  EXPECT_TRUE(amb.value("versao_instalada").isNull());
  EXPECT_TRUE(amb.value("permissoes_ok").toBool());
  EXPECT_FALSE(amb.value("internet_disponivel").toBool());  // tests reach no outside host

  QList<int> etapas;
  QObject::connect(s.get(), &InstallerService::changed, [&] { etapas.append(s->progress().stepNumber); });
  ASSERT_TRUE(instalar(*s)) << s->progress().errorMessage.value_or("").toStdString();
  EXPECT_EQ(s->progress().step, InstallerStep::concluido);
  EXPECT_DOUBLE_EQ(s->progress().percent, 100.0);
  // A stage may report several times, but its number must never go back.
  EXPECT_TRUE(std::is_sorted(etapas.begin(), etapas.end()));
  for (const char* sub : {"data", "config", "logs", "backups", "cache"})
    EXPECT_TRUE(QFileInfo(QDir(central_).filePath(QLatin1String(sub))).isDir()) << sub;
  EXPECT_TRUE(QFileInfo::exists(banco_));
  // The file used to test write permission must be gone afterwards.
  EXPECT_FALSE(QFileInfo::exists(QDir(central_).filePath(".perm_test.tmp")));

  const DbRows h = historico();
  ASSERT_EQ(h.size(), 1);
  EXPECT_EQ(h[0].value("situacao").toString(), QStringLiteral("Instalado"));
  // The id starts with the version without its dots, 2.6.68 becoming v2668. This and the other
  // literals for 2.6.68 must change together with the version the installer reports.
  EXPECT_TRUE(h[0].value("id").toString().startsWith(QStringLiteral("v2668_")));
  // Nineteen characters is the length of a date and time down to seconds, such as "2026-01-10
  // 10:00:00".
  EXPECT_EQ(h[0].value("data_instalacao").toString().size(), 19);
  EXPECT_EQ(h[0].value("resumo_alteracoes").toString(), QStringLiteral("Instalação oficial Balcora v2.6.68"));
  // The history stores JSON null when there was no earlier version, while the record in the logs
  // folder spells it out in words.
  EXPECT_TRUE(nlohmann::json::parse(h[0].value("detalhes_json").toString().toStdString())["versao_anterior"].is_null());

  const QJsonObject r = registro();
  EXPECT_EQ(r.value("versao_anterior").toString(), QStringLiteral("NENHUMA (NOVA_INSTALACAO)"));
  EXPECT_EQ(r.value("resultado").toString(), QStringLiteral("SUCESSO"));
  EXPECT_EQ(r.value("etapa").toString(), QStringLiteral("finalizando"));
  EXPECT_TRUE(r.value("erro").isNull());
  QFile log(QDir(central_).filePath(QStringLiteral("logs/instalador.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      log.readAll().contains("[SUCESSO] [finalizando] v2.6.68 - Instalação concluída com sucesso e verificada."));

  // the program's shortcuts, judged by the desktop-entry validator
  const QStringList atalhos{QDir(AtalhosDesktop::pastaAplicacoes()).filePath("balcora.desktop"),
                            QDir(AtalhosDesktop::pastaDesktop()).filePath("balcora.desktop")};
  for (const QString& a : atalhos) {
    // Checked first, so that a shortcut written outside the temporary home stops the test at once.
    ASSERT_TRUE(a.startsWith(home_.path())) << a.toStdString();
    ASSERT_TRUE(QFileInfo::exists(a)) << a.toStdString();
    QProcess v;
    v.start(QStringLiteral("desktop-file-validate"), {a});
    // The validator has to be installed on the machine. If it can't start, the wait returns false
    // and the test fails with this message; it isn't skipped.
    ASSERT_TRUE(v.waitForFinished(10000)) << "desktop-file-validate (desktop-file-utils) ausente";
    EXPECT_EQ(v.exitCode(), 0) << v.readAllStandardOutput().toStdString();
  }
}

TEST_F(InstallerServiceTest, UpgradeBacksUpFirstAndRecordsTheUpdate) {
  bancoExistente();
  auto s = servico();
  EXPECT_EQ(s->verificarAmbiente().value("versao_instalada").toString(), QStringLiteral("2.6.50"));
  EXPECT_TRUE(s->isAtualizacao());
  ASSERT_TRUE(instalar(*s)) << s->progress().errorMessage.value_or("").toStdString();
  const QStringList backups =
      QDir(QDir(central_).filePath("backups")).entryList({"backup_pre_instalacao_*.db"}, QDir::Files);
  ASSERT_EQ(backups.size(), 1);
  const DbRows h = historico();
  ASSERT_EQ(h.size(), 1);
  EXPECT_EQ(h[0].value("situacao").toString(), QStringLiteral("Atualizado"));
  EXPECT_EQ(nlohmann::json::parse(h[0].value("detalhes_json").toString().toStdString())["versao_anterior"], "2.6.50");
  EXPECT_EQ(registro().value("versao_anterior").toString(), QStringLiteral("2.6.50"));
}

TEST_F(InstallerServiceTest, FailedUpgradeRestoresTheBackupWithNoStaleWal) {
  bancoExistente();
  // Both writes take effect before the exception, so passing this test needs a real restore of the
  // file, not just an early stop.
  auto s = servico([](Database& db) {
    // half an upgrade, in the WAL, then the failure
    {
      const auto preparo = preparoDoTeste();
      db.execute(QStringLiteral("UPDATE configuracoes SET valor = 'depois' WHERE chave = 'marca_do_teste'"));
    }
    {
      const auto preparo = preparoDoTeste();
      db.execute(QStringLiteral("CREATE TABLE meio_caminho (x INTEGER)"));
    }
    throw std::runtime_error("coluna recusada");
  });
  s->verificarAmbiente();
  EXPECT_FALSE(instalar(*s));
  const InstallerProgress& p = s->progress();
  EXPECT_EQ(p.step, InstallerStep::erro);
  EXPECT_TRUE(p.isError);
  EXPECT_EQ(p.stepNumber, 3);
  // The user sees the exception's own text at the end, after a general sentence and the name of
  // the stage that failed.
  EXPECT_EQ(p.errorMessage, QStringLiteral("Não foi possível concluir a instalação automaticamente. Detalhes: Falha "
                                           "durante a migração do banco de dados local: coluna recusada"));
  // The WAL may be missing or empty. One left over with content could be applied to the restored
  // file when it is next opened, and would bring back the half-done upgrade.
  EXPECT_FALSE(QFileInfo::exists(banco_ + "-wal") && QFileInfo(banco_ + "-wal").size() > 0);
  auto db = DatabaseHelper::instance().database();
  // value(0) gives an empty row when nothing is found, so a lost marker fails the comparison
  // instead of crashing.
  EXPECT_EQ(db->rawQuery("SELECT valor FROM configuracoes WHERE chave = 'marca_do_teste'").value(0).value("valor"),
            QStringLiteral("antes"));
  EXPECT_TRUE(db->rawQuery("SELECT name FROM sqlite_master WHERE name = 'meio_caminho'").isEmpty());
  const QJsonObject r = registro();
  EXPECT_EQ(r.value("resultado").toString(), QStringLiteral("FALHA"));
  EXPECT_EQ(r.value("codigo_erro").toString(), QStringLiteral("ERR_INSTALL_FAIL"));
  EXPECT_EQ(r.value("etapa").toString(), QStringLiteral("configurandoBanco"));
}

TEST_F(InstallerServiceTest, MissingRequiredTableFailsValidationNamingIt) {
  bancoExistente();
  auto db = DatabaseHelper::instance().database();
  {
    const auto preparo = preparoDoTeste();
    db->execute(QStringLiteral("DROP TABLE sync_state"));
  }
  DatabaseHelper::instance().close();
  // This migration does nothing, so the dropped table is still missing when the validation stage,
  // number 4, looks for it.
  auto s = servico([](Database&) {});
  EXPECT_FALSE(instalar(*s));
  EXPECT_EQ(s->progress().stepNumber, 4);
  EXPECT_EQ(s->progress().errorMessage,
            QStringLiteral("Não foi possível concluir a instalação automaticamente. Detalhes: A tabela obrigatória "
                           "\"sync_state\" não foi encontrada no banco local."));
  // A run that fails validation must not leave a history row claiming that the version was
  // installed.
  EXPECT_TRUE(historico().isEmpty());
}

TEST_F(InstallerServiceTest, SecondStartWhileRunningAndShortcutFailure) {
  InstallerService::Dependencias d;
  d.storage = storage_.get();
  d.pastaCentral = central_;
  d.pausas = false;
  d.criarAtalhos = [](const QString&) -> QStringList { throw std::runtime_error("sem área de trabalho"); };
  InstallerService s(std::move(d));
  std::optional<bool> primeira, segunda;
  s.executarInstalacaoCompleta([&](bool ok) { primeira = ok; });
  // Taken as a copy, so that it keeps the state from before the second call.
  const InstallerProgress antes = s.progress();
  s.executarInstalacaoCompleta([&](bool ok) { segunda = ok; });
  // There is no wait here: the refusal must arrive during the second call itself, and it must
  // leave the progress of the first run as it was.
  ASSERT_TRUE(segunda.has_value());
  EXPECT_FALSE(*segunda);
  EXPECT_EQ(s.progress().message, antes.message);
  // Only now does the event loop run and let the first installation finish.
  QTRY_VERIFY_WITH_TIMEOUT(primeira.has_value(), 60000);
  EXPECT_TRUE(primeira.value_or(false));  // the shortcuts are not worth failing the installation
}

}  // namespace
