// The start-up's font worker and the UI thread asking for the icon font at the same time: one
// of them adds the file, the other waits for it and gets the same family.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QThreadPool>

#include "core/icons/material_icons.h"
#include "core/startup/fontes_partida.h"

namespace {

const QString kArquivoDoSistema =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// How many of the application fonts added so far are of `familia` (ids are handed out in order).
int copiasAdicionadas(const QString& familia) {
  int n = 0;
  for (int id = 0; id < 256; ++id)
    if (QFontDatabase::applicationFontFamilies(id).contains(familia)) ++n;
  return n;
}

}  // namespace

TEST(FontesDaPartida, FonteDeIconesAdicionadaUmaVezComOTrabalhadorEAInterfaceAoMesmoTempo) {
  if (!QFile::exists(kArquivoDoSistema)) GTEST_SKIP() << "icon font not installed";
  FontesPartida::prepararEmSegundoPlano();
  // the UI thread asks while the worker is filling the database or adding the file
  const QString naInterface = MaterialIcons::family();
  const bool carregada = MaterialIcons::ensureLoaded();
  QThreadPool::globalInstance()->waitForDone();

  EXPECT_TRUE(carregada);
  EXPECT_EQ(naInterface, MaterialIcons::family());
  EXPECT_EQ(copiasAdicionadas(naInterface), 1);
  // a second call adds nothing more
  FontesPartida::prepararEmSegundoPlano();
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(copiasAdicionadas(naInterface), 1);
  EXPECT_TRUE(QFontDatabase::families().contains(naInterface));
}
