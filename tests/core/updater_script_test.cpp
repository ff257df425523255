/*
 * Runs the real updater script on a throwaway program folder and checks what is left on disk and
 * which processes survive. SetUp lays out the old folder, packs the new version and writes the
 * script; rodar then starts it through its interpreter and hands back the exit code. The tests
 * read versao.txt to tell which version is in place and iniciado.txt to tell whether the new
 * program ran.
 */
#include "services/update/updater_script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// A program folder whose "balcora" is a copy of sleep, so running copies of it are real
// processes of that name, and a package whose "balcora" writes the arguments it got.
class UpdaterScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    app_ = dir_.filePath(QStringLiteral("app"));
    QDir().mkpath(app_);
    exe_ = QDir(app_).filePath(QStringLiteral("balcora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe_));
    escrever(QDir(app_).filePath(QStringLiteral("versao.txt")), "antiga");

    const QString conteudo = dir_.filePath(QStringLiteral("conteudo"));
    QDir().mkpath(conteudo);
    const QString novoExe = QDir(conteudo).filePath(QStringLiteral("balcora"));
    escrever(novoExe, QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1\"\n").arg(dir_.filePath("iniciado.txt")).toUtf8());
    // The owner's execute bit has to be set before tar runs: the archive carries the file mode,
    // and the script starts the unpacked copy.
    QFile::setPermissions(novoExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    escrever(QDir(conteudo).filePath(QStringLiteral("versao.txt")), "nova");
    pacote_ = dir_.filePath(QStringLiteral("Balcora_Setup_2.7.0.tar.gz"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("tar"), {"-czf", pacote_, "-C", conteudo, "."}), 0);

    script_ = dir_.filePath(UpdaterScript::nomeArquivo());
    escrever(script_, UpdaterScript::conteudo());
  }
  void TearDown() override {
    // A test that stops early leaves its 30 second sleeps running; they are ended here, before the
    // QProcess members and the folder go.
    for (QProcess* p : {&a_, &b_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(2000);
      }
    }
  }

  static void escrever(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
  }
  // A missing file reads as empty, so a check can poll for one that is not written yet; the trim
  // drops the newline echo adds.
  static QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
  }

  int rodar(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BALCORA_UPDATER_ESPERAS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(UpdaterScript::interpretador(), UpdaterScript::argumentosInterpretador(script_) + args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return p.exitCode();
  }

  QTemporaryDir dir_;
  QString app_, exe_, pacote_, script_;
  QProcess a_, b_;
};

TEST_F(UpdaterScriptTest, EndsOnlyTheGivenProcessThenSwapsTheFolderAndStartsAgain) {
  a_.start(exe_, {"30"});
  b_.start(exe_, {"30"});
  ASSERT_TRUE(a_.waitForStarted() && b_.waitForStarted());
  EXPECT_EQ(rodar({QString::number(a_.processId()), exe_, pacote_, "2.7.0", "1"}), 0);
  EXPECT_TRUE(a_.waitForFinished(3000));
  EXPECT_EQ(b_.state(), QProcess::Running);  // the same program, another process: untouched
  EXPECT_EQ(ler(QDir(app_).filePath("versao.txt")), "nova");
  // The new program writes its file in its own time, maybe after the script has exited, hence the
  // polling.
  QTRY_COMPARE(ler(dir_.filePath("iniciado.txt")), QByteArray("--updated 2.7.0"));
  EXPECT_TRUE(QDir(dir_.path()).entryList({"app.*"}, QDir::Dirs).isEmpty());
}

TEST_F(UpdaterScriptTest, ArgumentsDecideWhatItDoes) {
  // too few arguments: nothing at all
  EXPECT_EQ(rodar({"999999", exe_, pacote_}), 0);
  EXPECT_EQ(ler(QDir(app_).filePath("versao.txt")), "antiga");

  // a package that is not the program's: the old folder stays
  const QString estranho = dir_.filePath("outro.tar.gz");
  escrever(dir_.filePath("x.txt"), "x");
  ASSERT_EQ(QProcess::execute("tar", {"-czf", estranho, "-C", dir_.path(), "x.txt"}), 0);
  // A refused package also exits with 0, so only versao.txt tells a refusal from an install. The
  // refusals run before the install because the cases share one folder.
  EXPECT_EQ(rodar({"999999", exe_, estranho, "2.7.0", "0"}), 0);
  EXPECT_EQ(ler(QDir(app_).filePath("versao.txt")), "antiga");

  // "0": installs and does not start
  EXPECT_EQ(rodar({"999999", exe_, pacote_, "2.7.0", "0"}), 0);
  EXPECT_EQ(ler(QDir(app_).filePath("versao.txt")), "nova");
  // An absence cannot be polled for: a wrongly started program gets 300 ms to show itself.
  QTest::qWait(300);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("iniciado.txt")));
}

}  // namespace
