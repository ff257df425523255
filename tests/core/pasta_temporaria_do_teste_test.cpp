// The temporary folder of each test process: named after the process inside its parent's,
// removed when the process ends, and, for a process killed before it could remove it, by the
// next process that starts beside it, which leaves the folders of live processes alone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "support/processo_filho.h"

namespace {

const char* const kModoPasta = "BALCORA_PASTA_TESTE_MODO";  // "esperar" or "sair"

// The child: says where its temporary folder and one made the usual way are, then waits to be
// killed or ends.
TEST(PastaTemporariaDoTesteFilho, DizOndeGuarda) {
  const QString modo = qEnvironmentVariable(kModoPasta);
  if (modo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  dir.setAutoRemove(false);  // as a test that forgets its folder
  std::printf("PASTA %s %s\n", qPrintable(QDir::tempPath()), qPrintable(dir.path()));
  std::fflush(stdout);
  if (modo == QLatin1String("esperar"))
    for (;;) QThread::msleep(50);
}

struct Filho {
  std::unique_ptr<QProcess> processo = std::make_unique<QProcess>();
  QString pasta;      // its temporary folder
  QString esquecida;  // the folder it made and did not remove
};

Filho iniciar(const char* modo) {
  Filho f;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kModoPasta, modo);
  f.processo->setProcessEnvironment(env);
  f.processo->setProcessChannelMode(QProcess::MergedChannels);
  f.processo->start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PastaTemporariaDoTesteFilho.*")});
  QByteArray saida;
  QElapsedTimer espera;
  espera.start();
  while (!saida.contains("PASTA ") || !saida.mid(saida.indexOf("PASTA ")).contains('\n')) {
    if (espera.elapsed() > 60000 || (f.processo->state() == QProcess::NotRunning && !f.processo->bytesAvailable()))
      break;
    f.processo->waitForReadyRead(100);
    saida += f.processo->readAll();
  }
  const QList<QByteArray> campos = saida.mid(saida.indexOf("PASTA ")).split('\n').first().split(' ');
  if (campos.size() == 3) {
    f.pasta = QString::fromLocal8Bit(campos[1]);
    f.esquecida = QString::fromLocal8Bit(campos[2]);
  }
  return f;
}

TEST(PastaTemporariaDoTeste, AsPastasDeUmProcessoMortoVaoNaProximaPartidaEAsDeUmVivoFicam) {
  const QString minha = QDir::tempPath();
  ASSERT_EQ(QFileInfo(minha).fileName(),
            QStringLiteral("balcora-tests-run-%1").arg(QCoreApplication::applicationPid()));

  Filho morto = iniciar("esperar");
  ASSERT_FALSE(morto.pasta.isEmpty());
  // inside this process's folder, named after the child; a folder made the usual way inside it
  EXPECT_EQ(morto.pasta, QDir(minha).filePath(QStringLiteral("balcora-tests-run-%1").arg(morto.processo->processId())));
  EXPECT_TRUE(morto.esquecida.startsWith(morto.pasta + QLatin1Char('/'))) << morto.esquecida.toStdString();
  ASSERT_TRUE(matarEEsperar(*morto.processo));
  ASSERT_TRUE(QFileInfo::exists(morto.esquecida));  // killed: nothing of it ran

  Filho vivo = iniciar("esperar");
  ASSERT_FALSE(vivo.pasta.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(morto.pasta)) << "a pasta do processo morto ficou";

  // one that ends as usual takes its folder, forgotten one included, and leaves the live one's
  Filho normal = iniciar("sair");
  ASSERT_FALSE(normal.pasta.isEmpty());
  ASSERT_TRUE(normal.processo->waitForFinished(60000));
  EXPECT_EQ(normal.processo->exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(normal.pasta));
  EXPECT_TRUE(QFileInfo::exists(vivo.esquecida));
  ASSERT_TRUE(matarEEsperar(*vivo.processo));
}

}  // namespace

namespace {
// The per-machine settings and cache a test writes (the active database, its key, a print not made) stay in its
// process's folder: never the user's config folder, which every test process and the developer's own program read.
TEST(PastaTemporariaDoTeste, AsConfiguracoesDaMaquinaFicamNaPastaDoProcesso) {
  for (const auto local : {QStandardPaths::GenericConfigLocation, QStandardPaths::CacheLocation}) {
    const QString pasta = QStandardPaths::writableLocation(local);
    EXPECT_TRUE(pasta.startsWith(QDir::tempPath() + QLatin1Char('/'))) << qPrintable(pasta);
    EXPECT_FALSE(pasta.startsWith(QDir::homePath() + QLatin1Char('/'))) << qPrintable(pasta);
  }
}
}  // namespace
