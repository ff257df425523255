// The frame after a change of user: nothing of the last user's stays open that the new one
// may not open, and leaving the counter lands on a screen the user may open.
#include "shell2_fixture.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

TEST(ShellTrocaUsuario, AChangeOfUserClosesTheScreensTheNewUserMayNotOpen) {
  Shell2Fixture f;
  f.liberarTudo();
  for (const char* id : {"conf_usuarios", "fin_caixa", "conf_usuarios"}) f.layout->navegarPara(QLatin1String(id));
  ASSERT_EQ(f.layout->itemSelecionado(), QStringLiteral("conf_usuarios"));
  QPointer<QWidget> telaUsuarios = f.layout->telaDe(QStringLiteral("conf_usuarios"));
  ASSERT_TRUE(telaUsuarios);

  // the manager opens neither the users nor the settings
  f.usuarios->permitidos.remove(QStringLiteral("usuarios"));
  f.usuarios->permitidos.remove(QStringLiteral("configuracoes"));
  bool trocou = false;
  f.usuarios->trocarParaUsuario(QStringLiteral("u-op"), QStringLiteral("123"), [&](bool ok) { trocou = ok; });
  ASSERT_TRUE(trocou);

  EXPECT_FALSE(f.layout->telasAbertas().contains(QStringLiteral("conf_usuarios")));
  EXPECT_FALSE(f.layout->historicoNavegacao().contains(QStringLiteral("conf_usuarios")));
  EXPECT_TRUE(f.layout->telasAbertas().contains(QStringLiteral("fin_caixa")));
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
  EXPECT_NE(f.layout->telaAtual(), telaUsuarios.data());
  QTRY_VERIFY(telaUsuarios.isNull());
}

TEST(ShellTrocaUsuario, LeavingTheCounterLandsOnAScreenTheUserMayOpen) {
  Shell2Fixture f;
  f.usuarios->permitidos = {QStringLiteral("pdv"), QStringLiteral("vendas")};
  f.layout->navegarPara(QStringLiteral("pdv"));
  ASSERT_TRUE(f.layout->modoPdvAtivo());
  f.layout->tratarSaidaPdv();
  ASSERT_FALSE(f.layout->modoPdvAtivo());
  EXPECT_NE(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
  EXPECT_FALSE(f.layout->telasAbertas().contains(QStringLiteral("dashboard")));
}
