// The frame after a change of user: nothing of the last user's stays open that the new one
// may not open, and leaving the counter lands on a screen the user may open.
#include "shell2_fixture.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>

#include <QTest>
#include "screens/main_layout/module_registry.h"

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
  const int leiturasDoCaixa = f.caixa->leituras;
  f.usuarios->trocarParaUsuario(QStringLiteral("u-op"), QStringLiteral("123"), [&](bool ok) { trocou = ok; });
  ASSERT_TRUE(trocou);
  // the cash session shown is the new operator's, read again once at the change: the frame
  // rebuilt by that read must not read it again
  EXPECT_EQ(f.caixa->leituras, leiturasDoCaixa + 1);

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

// Every screen of the menu, open when the user changes, is judged for the new user: what they
// may open stays, the rest closes.
TEST(ShellTrocaUsuario, EveryScreenOfTheMenuIsJudgedAtAChangeOfUser) {
  Shell2Fixture f;
  QStringList folhas;
  QSet<QString> recursos;
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    recursos.insert(g.resource);
    if (!g.hasSubItems()) folhas << g.id;
    for (const NavSubItem& i : g.subItems) {
      recursos.insert(i.resource);
      if (!i.hasChildren()) folhas << i.id;
      for (const NavSubItem& c : i.children) {
        recursos.insert(c.resource);
        folhas << c.id;
      }
    }
  }
  // the counter is a mode of its own, not a screen
  folhas.removeAll(QStringLiteral("pdv"));
  folhas.removeAll(QStringLiteral("vendas_pdv"));
  f.usuarios->permitidos = recursos;
  for (const QString& id : std::as_const(folhas)) f.layout->navegarPara(id);
  for (const QString& id : std::as_const(folhas)) ASSERT_TRUE(f.layout->telasAbertas().contains(id)) << qPrintable(id);

  // the new user opens every other module
  QStringList todos = recursos.values();
  std::sort(todos.begin(), todos.end());
  QSet<QString> metade;
  for (int i = 0; i < todos.size(); i += 2) metade.insert(todos.at(i));
  f.usuarios->permitidos = metade;
  bool trocou = false;
  f.usuarios->trocarParaUsuario(QStringLiteral("u-op"), QStringLiteral("123"), [&](bool ok) { trocou = ok; });
  ASSERT_TRUE(trocou);
  int fechadas = 0;
  for (const QString& id : std::as_const(folhas)) {
    const bool pode = metade.contains(ModuleRegistry::find(id)->resource());
    EXPECT_EQ(f.layout->telasAbertas().contains(id), pode) << qPrintable(id);
    fechadas += pode ? 0 : 1;
  }
  EXPECT_GT(fechadas, 0);
  const auto atual = ModuleRegistry::find(f.layout->itemSelecionado());
  EXPECT_TRUE(f.layout->itemSelecionado() == QLatin1String("notificacoes") ||
              (atual && metade.contains(atual->resource())));
}
