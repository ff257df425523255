// One program per data folder: a second start on the same folder asks the first to come
// forward instead of opening the same file again; another folder is another program.
#include "core/startup/instancia_unica.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include "support/processo_filho.h"
#include "support/qtry_gtest.h"

namespace {

const char* const kPastaFilhoEnv = "BALCORA_INSTANCIA_FILHO_PASTA";
const char* const kTemporariaPaiEnv = "BALCORA_INSTANCIA_FILHO_TMP";

// Run by the parent in a child process of this same test program: holds the folder, starts a
// program of its own that outlives it, and answers a later start until it is killed.
TEST(InstanciaUnicaFilho, HoldsTheFolderUntilKilled) {
  const QString pasta = qEnvironmentVariable(kPastaFilhoEnv);
  if (pasta.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de duas instâncias";
  // two programs of one user meet in one temporary folder; a test process has one of its own
  qputenv("TMPDIR", qgetenv(kTemporariaPaiEnv));
  InstanciaUnica instancia(pasta, [] {
    std::puts("FRENTE");
    std::fflush(stdout);
  });
  ASSERT_EQ(instancia.reservar(), InstanciaUnica::Resultado::primeira);
  qint64 neto = 0;
  ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("120")}, {}, &neto));
  std::printf("RESERVADA %lld\n", static_cast<long long>(neto));
  std::fflush(stdout);
  for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// Two programs as they run: the later one is refused while the first lives and brings it
// forward; once the first is killed (nothing of its own released) the folder is free at once,
// even while a program it started still runs.
TEST(InstanciaUnicaTest, AnotherProcessHoldsTheFolderUntilItDies) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kPastaFilhoEnv), pasta.path());
  env.insert(QString::fromLatin1(kTemporariaPaiEnv), QDir::tempPath());
  filho.setProcessEnvironment(env);
  filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InstanciaUnicaFilho.*")});
  ASSERT_TRUE(filho.waitForStarted(10000));
  QByteArray saida;
  const auto esperarSaida = [&](const QByteArray& texto) {
    for (int i = 0; i < 600 && !saida.contains(texto) && filho.state() == QProcess::Running; ++i) {
      filho.waitForReadyRead(100);
      saida += filho.readAllStandardOutput();
    }
    return saida.contains(texto);
  };
  ASSERT_TRUE(esperarSaida("RESERVADA")) << saida.toStdString() << filho.readAllStandardError().toStdString();
  const qint64 neto = saida.mid(saida.indexOf("RESERVADA") + 10).split('\n').value(0).toLongLong();
  ASSERT_GT(neto, 0);

  InstanciaUnica segunda(pasta.path(), [] {});
  EXPECT_EQ(segunda.reservar(), InstanciaUnica::Resultado::outraTrazidaFrente);
  EXPECT_TRUE(esperarSaida("FRENTE")) << saida.toStdString();

  ASSERT_TRUE(matarEEsperar(filho));
  InstanciaUnica depois(pasta.path(), [] {});
  EXPECT_EQ(depois.reservar(), InstanciaUnica::Resultado::primeira);
  ::kill(static_cast<pid_t>(neto), SIGKILL);
}

TEST(InstanciaUnicaTest, ASecondStartOnTheSameFolderBringsTheFirstForward) {
  QTemporaryDir pasta;
  QTemporaryDir outraPasta;
  ASSERT_TRUE(pasta.isValid() && outraPasta.isValid());
  int chamadas = 0;
  InstanciaUnica primeira(pasta.path(), [&] { ++chamadas; });
  ASSERT_EQ(primeira.reservar(), InstanciaUnica::Resultado::primeira);
  EXPECT_EQ(primeira.reservar(), InstanciaUnica::Resultado::primeira);  // asking again is no second start

  InstanciaUnica segunda(pasta.path(), [] { ADD_FAILURE() << "a segunda não deveria ser chamada"; });
  EXPECT_EQ(segunda.reservar(), InstanciaUnica::Resultado::outraTrazidaFrente);
  QTRY_COMPARE(chamadas, 1);

  InstanciaUnica deOutraPasta(outraPasta.path(), [] {});
  EXPECT_EQ(deOutraPasta.reservar(), InstanciaUnica::Resultado::primeira);
  EXPECT_NE(InstanciaUnica::nomeCanal(pasta.path()), InstanciaUnica::nomeCanal(outraPasta.path()));
}

TEST(InstanciaUnicaTest, TheFolderIsFreeAgainWhenTheFirstEnds) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  {
    InstanciaUnica primeira(pasta.path(), [] {});
    ASSERT_EQ(primeira.reservar(), InstanciaUnica::Resultado::primeira);
  }
  InstanciaUnica depois(pasta.path(), [] {});
  EXPECT_EQ(depois.reservar(), InstanciaUnica::Resultado::primeira);
}

}  // namespace
