// One program per data folder: a second start on the same folder asks the first to come
// forward instead of opening the same file again; another folder is another program.
#include "core/startup/instancia_unica.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/qtry_gtest.h"

namespace {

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
