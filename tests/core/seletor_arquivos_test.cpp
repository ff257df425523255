// Every file or folder the program asks the user for goes through the launcher's picker: its
// keys, its cancel and what a test answers in its place are one road. The walk of the source tree
// holds that no part of the module opens the toolkit's file dialog itself; the picker's folder
// request is checked as the launcher receives it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "support/seletor_arquivos_teste.h"
#include "test_paths.h"

namespace {

TEST(SeletorArquivos, NoPartOfTheModuleOpensTheToolkitsFileDialogItself) {
  static const QRegularExpression dialogoDoToolkit(QStringLiteral(R"(\bQFileDialog\b)"));
  static const QRegularExpression peloSeletor(
      QStringLiteral(R"(\bSeletorArquivos::(escolherArquivo|salvarArquivo|escolherPasta)\s*\()"));
  QStringList diretos;
  int pedidosPeloSeletor = 0;
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    const QString texto = QString::fromUtf8(f.readAll());
    const QString relativo = caminho.mid(QStringLiteral(BALCORA_SOURCE_DIR).size() + 1);
    for (auto m = dialogoDoToolkit.globalMatch(texto); m.hasNext();) {
      const QRegularExpressionMatch d = m.next();
      diretos << relativo + QLatin1Char(':') + QString::number(texto.left(d.capturedStart()).count(u'\n') + 1);
    }
    if (relativo == QLatin1String("src/platform/seletor_arquivos.cpp")) continue;
    for (auto m = peloSeletor.globalMatch(texto); m.hasNext(); m.next()) ++pedidosPeloSeletor;
  }
  EXPECT_TRUE(diretos.isEmpty()) << "abrem o diálogo de arquivos do Qt sem o seletor do programa:\n"
                                 << diretos.join(QLatin1Char('\n')).toStdString();
  // the walk reads the screens: a tree where it finds no request of the picker proves nothing
  EXPECT_GE(pedidosPeloSeletor, 10);
}

// The folder the user picks (a backup's) is asked of the launcher, starting where the field
// stands; a cancel answers nothing, and so does a module with no launcher.
TEST(SeletorArquivos, AFolderIsAskedOfTheLauncherFromTheFolderGiven) {
  {
    SeletorArquivosTeste seletor;
    seletor.respostaPasta = QStringLiteral("/tmp/copias");
    EXPECT_EQ(SeletorArquivos::escolherPasta(QStringLiteral("Diretório de Backup Local"), QStringLiteral("/srv/bk")),
              QStringLiteral("/tmp/copias"));
    ASSERT_EQ(seletor.pedidos().size(), 1);
    EXPECT_EQ(seletor.pedidos().first().value(QStringLiteral("method")).toString(), QStringLiteral("directory"));
    EXPECT_EQ(seletor.pedidos().first().value(QStringLiteral("directory")).toString(), QStringLiteral("/srv/bk"));
    EXPECT_EQ(seletor.pedidos().first().value(QStringLiteral("title")).toString(),
              QStringLiteral("Diretório de Backup Local"));
    seletor.respostaPasta.clear();
    EXPECT_EQ(SeletorArquivos::escolherPasta(QStringLiteral("Diretório de Backup Local"), {}), std::nullopt);
    EXPECT_FALSE(seletor.pedidos().last().value(QStringLiteral("directory")).toString().isEmpty());
  }
  EXPECT_EQ(SeletorArquivos::escolherPasta(QStringLiteral("Diretório de Backup Local"), {}), std::nullopt);
}

}  // namespace
