/*
 * Checks the table of modules and the navigation built on it. The registry tests read the static
 * table; the navigation tests build a fixture, set the user's rights and call navegarPara, then
 * compare the selected item, history, open screens and expanded groups. Aliases are resolved to a
 * module first, refusals appear as a BlurredPopup, and the POS is a mode above the modules instead
 * of an entry in the history. The last test opens the whole menu and measures its titles against
 * the room they have.
 */
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/main_layout/main_sidebar.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/usuarios/usuarios_screen.h"
#include "shell2_fixture.h"
#include "ui/applied_theme.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Joins title and message so that one comparison covers both; an empty string means that no popup
// is open.
QString popupTexto(Shell2Fixture& f) {
  QWidget* p = f.dialogo(QStringLiteral("BlurredPopup"));
  return p ? f.texto(p, "popupTitulo") + QStringLiteral(" | ") + f.texto(p, "popupMensagem") : QString();
}

// Repeats until the lookup finds nothing, so several open popups are covered. The wait lets the
// rejected one close before the next lookup.
void fecharPopups(Shell2Fixture& f) {
  while (QWidget* p = f.dialogo(QStringLiteral("BlurredPopup"))) {
    qobject_cast<QDialog*>(p)->reject();
    QTest::qWait(5);
  }
}

}  // namespace

TEST(Shell2Registry, HoldsEveryModuleOnceInItsPlace) {
  const auto& groups = ModuleRegistry::navGroups();
  ASSERT_EQ(groups.size(), 16);
  // Both calls must return the same table and not a fresh copy.
  EXPECT_EQ(&groups, &ModuleRegistry::navGroups());
  // A set drops repeated ids, which is what makes the total at the end prove that they are unique.
  QSet<QString> ids;
  int items = 0, children = 0;
  const QRegularExpression forma(QStringLiteral("^[a-z0-9_]+$"));
  for (const NavGroup& g : groups) {
    ids.insert(g.id);
    EXPECT_TRUE(forma.match(g.id).hasMatch()) << g.id.toStdString();
    // A group either has items or opens a screen of its own: both together, or neither, fails
    // here.
    EXPECT_NE(g.hasSubItems(), static_cast<bool>(g.builder)) << g.id.toStdString();
    for (const NavSubItem& it : g.subItems) {
      ++items;
      ids.insert(it.id);
      EXPECT_TRUE(it.builder) << it.id.toStdString();
      // The goods receipt hub is the single item that may have children, and the children may not
      // nest further.
      EXPECT_EQ(it.hasChildren(), it.id == QLatin1String("estoque_entrada_hub"));
      for (const NavSubItem& ch : it.children) {
        ++children;
        ids.insert(ch.id);
        EXPECT_FALSE(ch.hasChildren());
      }
    }
  }
  EXPECT_EQ(items, 86);
  EXPECT_EQ(children, 7);
  // 16 groups + 86 items + 7 children = 109; a repeated id would make the set smaller.
  EXPECT_EQ(ids.size(), 109);
  // a few rows by content
  EXPECT_EQ(groups.at(10).id, QStringLiteral("financeiro"));
  // The resource is the right that gets checked and need not resemble the id: the group
  // "financeiro" goes by "contas_pagar".
  EXPECT_EQ(groups.at(10).resource, QStringLiteral("contas_pagar"));
  EXPECT_EQ(ModuleRegistry::find(QStringLiteral("cad_transportadoras"))->resource(), QStringLiteral("fiscal"));
  EXPECT_EQ(ModuleRegistry::find(QStringLiteral("conf_perfis"))->resource(), QStringLiteral("usuarios"));
  // A child found by its id leads back to the item it hangs under.
  EXPECT_EQ(ModuleRegistry::find(QStringLiteral("entrada_divergencias"))->parentItem->id,
            QStringLiteral("estoque_entrada_hub"));
  EXPECT_FALSE(ModuleRegistry::find(QStringLiteral("cadastros")));  // groups with items match by their items only
}

// Every menu entry has its screen today; an entry added before its screen opens this page,
// which names it and goes back with its button or Escape.
TEST(Shell2Registry, TheNotYetAvailablePageNamesItsModuleAndGoesBack) {
  // A counter instead of a flag, so a single Escape that went back twice would show.
  int voltou = 0;
  ModuloIndisponivelPage page(QStringLiteral("NFS-e"), nullptr, [&voltou] { ++voltou; });
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(page.titulo(), QStringLiteral("NFS-e"));
  // A Qt window shortcut answers only in the active window, so the page is activated before the
  // key is sent.
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  QTest::keyClick(&page, Qt::Key_Escape);
  EXPECT_EQ(voltou, 1);
}

TEST(Shell2Navigation, AliasesResolveToTheirModules) {
  Shell2Fixture f;
  f.liberarTudo();
  const std::pair<const char*, const char*> casos[] = {
      {"compras", "compras_sugestoes"},
      {"relatorios", "rel_vendas"},
      {"estoque", "estoque_posicao"},
      {"vendas", "vendas_historico"},
      {"transporte", "transporte_viagens"},
      {"produtos", "prod_produtos"},
      {"restaurante", "rest_atendimento"},
      {"cad_produtos", "prod_produtos"},
      {"tef", "conf_integracoes"},
      // ids with no entry of their own, placed by us
      {"conf_empresa", "conf_empresa_filiais"},
      {"configuracoes", "conf_empresa_filiais"},
      {"backup", "conf_banco_dados"},
      {"perdas", "estoque_movimentacoes"},
      {"admin_ajuda", "central_ajuda"},
      {"fin_visao_geral", "fin_fluxo_caixa"},
      {"rel_gerenciais", "rel_vendas"},
      {"cad_usuarios", "conf_usuarios"},
  };
  // The cases run one after another in the same layout, so an alias has to lead away from the
  // module left by the case before it.
  for (const auto& [id, alvo] : casos) {
    f.layout->navegarPara(QLatin1String(id));
    EXPECT_EQ(f.layout->itemSelecionado(), QLatin1String(alvo)) << id;
    ASSERT_NE(f.layout->telaAtual(), nullptr) << id;
    // modules whose screens landed show them; the others the page that names them
    if (auto* page = qobject_cast<ModuloIndisponivelPage*>(f.layout->telaAtual())) {
      // The page names the module the alias resolved to, not the alias that was asked for.
      EXPECT_EQ(page->titulo(), ModuleRegistry::find(QLatin1String(alvo))->title()) << id;
    }
  }
  // Popups are not closed along the way, so one check at the end covers the whole table.
  EXPECT_TRUE(f.dialogo(QStringLiteral("BlurredPopup")) == nullptr);
}

TEST(Shell2Navigation, UnknownEmptyAndFolderIdsChangeNothing) {
  Shell2Fixture f;
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("fin_caixa"));
  // These are copies, so they keep the state from before the failed requests.
  const auto historico = f.layout->historicoNavegacao();
  const auto telas = f.layout->telasAbertas();
  const auto grupos = f.layout->gruposExpandidos();
  // Ids are matched exactly, unlike search text: "Dashboard" with a capital and " fin_caixa" with
  // a leading space are unknown. Groups that have items are folders and open nothing by their id.
  for (const char* id : {"cadastros", "financeiro", "fiscal", "Dashboard", "", " fin_caixa", "conf_fiscal_x"}) {
    f.layout->navegarPara(QLatin1String(id));
    EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("fin_caixa")) << id;
  }
  EXPECT_EQ(f.layout->historicoNavegacao(), historico);
  EXPECT_EQ(f.layout->telasAbertas(), telas);
  EXPECT_EQ(f.layout->gruposExpandidos(), grupos);
  // Still 1 from the first opening: none of the requests rebuilt the current screen.
  EXPECT_EQ(f.layout->contadorAberturas(QStringLiteral("fin_caixa")), 1);
  // An unknown id is ignored in silence; the popup is kept for missing rights.
  EXPECT_EQ(f.dialogo(QStringLiteral("BlurredPopup")), nullptr);
}

TEST(Shell2Navigation, RefusedModuleShowsAcessoRestritoWithTheUsersName) {
  Shell2Fixture f;
  f.usuarios->permitidos = {QStringLiteral("dashboard")};
  f.layout->navegarPara(QStringLiteral("fin_caixa"));
  EXPECT_EQ(
      popupTexto(f),
      QStringLiteral("Acesso Restrito | O usuário \"Ana Souza\" não possui permissão para acessar este recurso."));
  // A refusal leaves the user on the current screen, and the refused module is not built.
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
  EXPECT_EQ(f.layout->telasAbertas(), QStringList{QStringLiteral("dashboard")});
  fecharPopups(f);

  // nobody logged in, or no name: "Atual"
  f.usuarios->logado->nome.clear();
  // The user is still logged in but has no name, so the message falls back to "Atual".
  f.layout->navegarPara(QStringLiteral("cad_clientes"));
  EXPECT_TRUE(popupTexto(f).contains(QStringLiteral("\"Atual\"")));
  fecharPopups(f);
  f.usuarios->logado.reset();
  // Even the dashboard, which is in the list of rights, is refused when nobody is logged in.
  f.layout->navegarPara(QStringLiteral("dashboard"));
  EXPECT_TRUE(popupTexto(f).contains(QStringLiteral("\"Atual\"")));
  fecharPopups(f);

  // the sidebar's own forms
  EXPECT_EQ(MainSidebar::mensagemNegado(QStringLiteral("Ana"), QStringLiteral("Caixa"), false),
            QStringLiteral("O usuário \"Ana\" não possui permissão para acessar o módulo \"Caixa\"."));
  EXPECT_EQ(MainSidebar::mensagemNegado(QStringLiteral("Ana"), QStringLiteral("Divergências"), true),
            QStringLiteral("O usuário \"Ana\" não possui permissão para acessar \"Divergências\"."));
}

// Leaving the payment settings by Escape goes back where the user came from.
TEST(Shell2Navigation, PaymentSettingsGoBackToThePreviousScreen) {
  Shell2Fixture f;
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("cad_clientes"));
  f.layout->navegarPara(QStringLiteral("conf_integracoes"));
  auto* tela = qobject_cast<ConfiguracoesPagamentosScreen*>(f.layout->telaAtual());
  ASSERT_NE(tela, nullptr);
  // Calls the screen's own way back directly, in place of the Escape key.
  tela->voltar();
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("cad_clientes"));
}

TEST(Shell2Navigation, HistoryGoesBackInOrderRebuildingOnlyTheTarget) {
  Shell2Fixture f;
  f.liberarTudo();
  for (const char* id : {"fin_caixa", "fin_pagar", "cad_clientes"}) f.layout->navegarPara(QLatin1String(id));
  EXPECT_EQ(f.layout->telasAbertas(), (QStringList{"dashboard", "fin_caixa", "fin_pagar", "cad_clientes"}));
  // Leaves out the first history entry, the one present before these three navigations.
  EXPECT_EQ(f.layout->historicoNavegacao().mid(1), (QStringList{"fin_caixa", "fin_pagar", "cad_clientes"}));

  // each screen carries a state of its own
  for (const char* id : {"dashboard", "fin_caixa", "fin_pagar", "cad_clientes"})
    f.layout->telaDe(QLatin1String(id))->setProperty("filtro", QLatin1String(id));
  // QPointers, because going back may delete a screen; a plain pointer could not be compared
  // reliably afterwards.
  QPointer<QWidget> caixaAntes = f.layout->telaDe(QStringLiteral("fin_caixa"));
  QPointer<QWidget> pagarAntes = f.layout->telaDe(QStringLiteral("fin_pagar"));

  // From cad_clientes back to fin_pagar. A rebuilt screen shows by its lost "filtro" property, a
  // kept one by the same pointer or the property still being there.
  f.layout->voltarNavegacao();
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("fin_pagar"));
  EXPECT_NE(f.layout->telaAtual(), pagarAntes.data());  // rebuilt
  EXPECT_FALSE(f.layout->telaAtual()->property("filtro").isValid());
  EXPECT_EQ(f.layout->telaDe(QStringLiteral("fin_caixa")), caixaAntes.data());  // kept with its state
  // The screen that was left stays open with its state, although the user has gone back from it.
  EXPECT_EQ(f.layout->telaDe(QStringLiteral("cad_clientes"))->property("filtro").toString(),
            QStringLiteral("cad_clientes"));
  // The suffix counts the openings: the first navigation was one, the way back the second.
  EXPECT_EQ(f.layout->telaAtual()->property("identidadeModulo").toString(), QStringLiteral("fin_pagar_2"));

  f.layout->voltarNavegacao();
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("fin_caixa"));
  f.layout->voltarNavegacao();
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
  f.layout->voltarNavegacao();  // only the current one left: the dashboard again
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
}

TEST(Shell2Navigation, SameModuleTwiceRebuildsItWithoutTouchingHistory) {
  Shell2Fixture f;
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("cad_clientes"));
  QPointer<QWidget> primeira = f.layout->telaAtual();
  const auto historico = f.layout->historicoNavegacao();
  // "clientes" is an alias of the module already shown, so this counts as the same module again:
  // the screen is new, the history is not.
  f.layout->navegarPara(QStringLiteral("clientes"));
  EXPECT_EQ(f.layout->historicoNavegacao(), historico);
  EXPECT_EQ(f.layout->contadorAberturas(QStringLiteral("cad_clientes")), 2);
  EXPECT_NE(f.layout->telaAtual(), primeira.data());
}

TEST(Shell2Navigation, GoodsReceiptHubOpensItsFirstChildAndItsFolders) {
  Shell2Fixture f;
  f.liberarTudo();
  // The hub itself does not stay selected: the selection moves to its first child, and both levels
  // above that child are unfolded.
  f.layout->navegarPara(QStringLiteral("estoque_entrada_hub"));
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("entrada_painel"));
  EXPECT_TRUE(f.layout->gruposExpandidos().contains(QStringLiteral("estoque")));
  EXPECT_TRUE(f.layout->subItensExpandidos().contains(QStringLiteral("estoque_entrada_hub")));

  // notifications need no right and open no folder
  f.usuarios->permitidos.clear();
  const auto grupos = f.layout->gruposExpandidos();
  // An alias as well: it resolves to "notificacoes", and it works with the list of rights empty.
  f.layout->navegarPara(QStringLiteral("notificacao"));
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("notificacoes"));
  EXPECT_EQ(f.layout->gruposExpandidos(), grupos);
}

TEST(Shell2Navigation, PointOfSaleNeedsItsRightAndKeepsTheModules) {
  Shell2Fixture f;
  f.usuarios->permitidos = {QStringLiteral("dashboard")};
  f.layout->navegarPara(QStringLiteral("vendas_pdv"));
  // The POS has its own refusal text, which speaks of "usuário atual" instead of naming the user.
  EXPECT_EQ(popupTexto(f),
            QStringLiteral("Acesso Restrito | O usuário atual não possui permissão para acessar o PDV."));
  EXPECT_FALSE(f.layout->modoPdvAtivo());
  fecharPopups(f);

  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("cad_clientes"));
  const auto historico = f.layout->historicoNavegacao();
  f.layout->navegarPara(QStringLiteral("pdv"));
  EXPECT_TRUE(f.layout->modoPdvAtivo());
  // The POS leaves the selection and the history alone, which is how the exit finds its way back
  // to the module.
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("cad_clientes"));
  EXPECT_EQ(f.layout->historicoNavegacao(), historico);
  // an administrator on a normal terminal leaves at once, back on the module
  f.layout->tratarSaidaPdv();
  EXPECT_FALSE(f.layout->modoPdvAtivo());
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("cad_clientes"));
  // The module's screen must still exist after the exit, not just its selection.
  ASSERT_NE(f.layout->telaAtual(), nullptr);

  // from the inventory the exit lands on the dashboard
  f.layout->navegarPara(QStringLiteral("inventario"));
  // Enters the POS from the inventory, the case in which the exit does not return to the module it
  // came from.
  f.layout->navegarPara(QStringLiteral("pdv"));
  f.layout->tratarSaidaPdv();
  EXPECT_EQ(f.layout->itemSelecionado(), QStringLiteral("dashboard"));
}

TEST(Shell2Navigation, NoTextCrashesNavigation) {
  Shell2Fixture f;
  f.liberarTudo();
  // The global generator is not seeded here, so the texts differ from run to run.
  auto* rng = QRandomGenerator::global();
  // Mixes the characters that real ids use with spaces, accents, quotes, slashes and line breaks.
  const QString alfabeto = QStringLiteral("abcdefghijklmnopqrstuvwxyz_0123456789 ÇçÃ\"'%;\\/\n\t");
  for (int i = 0; i < 300; ++i) {
    QString id;
    // The upper bound is excluded, so lengths run from 0 to 29 and the empty id can occur.
    const int n = static_cast<int>(rng->bounded(0, 30));
    for (int k = 0; k < n; ++k) id += alfabeto.at(static_cast<int>(rng->bounded(0, static_cast<int>(alfabeto.size()))));
    f.layout->navegarPara(id);
    // The same text goes to the rights check directly, since navigation may drop an unknown id
    // before asking about rights.
    f.layout->access().podeAcessar(id);
  }
  f.layout->navegarPara(QString(5000, QLatin1Char('x')));
  // There is nothing to compare: getting here without a crash is the result.
  SUCCEED();
}

// Every entry of the menu, each group and item opened, reads whole at the sidebar's width in a 1366
// window: with the font it paints in, and in bold, as it paints when it is the current one.
TEST(Shell2Navigation, EveryEntryOfTheMenuReadsWholeAt1366) {
  const AppliedTheme tema;  // the program's fonts
  Shell2Fixture f(1366);
  // Fixes the size so that the content cannot widen the window and hide a title that is too long.
  f.window.setFixedSize(1366, 768);
  f.liberarTudo();
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    // The call toggles, so a group that is already open is skipped; otherwise it would be closed
    // and its rows reported as missing.
    if (g.hasSubItems() && !f.layout->gruposExpandidos().contains(g.id)) f.layout->alternarGrupo(g.id);
    for (const NavSubItem& it : g.subItems)
      if (it.hasChildren() && !f.layout->subItensExpandidos().contains(it.id)) f.layout->alternarSubItem(it.id);
  }
  QWidget* menu = f.layout->findChild<QWidget*>(QStringLiteral("sidebar"));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(waitUntil([&] { return menu->width() == 240; }, 3000));  // past the width's animation
  QTest::qWait(50);

  // Findings are collected instead of failing at the first, so one run lists the cut titles and
  // the missing rows together.
  QStringList cortes, ausentes;
  // Takes a row's object name and the title it should show, and records a missing row, a changed
  // text, a word too wide or a text too tall.
  const auto conferir = [&](const QString& linha, const QString& titulo) {
    QWidget* row = menu->findChild<QWidget*>(linha);
    if (!row || !row->isVisible()) {
      ausentes << linha;
      return;
    }
    auto* l = row->findChild<QLabel*>(QStringLiteral("navTitulo"));
    if (!l) {
      ausentes << linha + QStringLiteral(" (sem título)");
      return;
    }
    // A label holding other text than the registry's title, such as one shortened with an
    // ellipsis, is already cut and needs no measuring.
    if (l->text() != titulo) {
      cortes << QStringLiteral("%1: mostra \"%2\"").arg(titulo, l->text());
      return;
    }
    // The room inside the label's margins, not its outer width.
    const int largura = l->contentsRect().width();
    QFont negrito = l->font();
    negrito.setBold(true);
    for (const QFont& fonte : {l->font(), negrito}) {
      const QFontMetrics fm(fonte);
      // a title may wrap at its spaces; no word is wider than the room, and every line shows
      const QStringList partes = l->wordWrap() ? titulo.split(QLatin1Char(' ')) : QStringList{titulo};
      // For a wrapping title the widest word decides: a word of 130 px in a label of 120 px is
      // reported as wanting 130 and having 120. Without wrapping, the whole title is measured as
      // one piece.
      for (const QString& p : partes)
        if (fm.horizontalAdvance(p) > largura)
          cortes << QStringLiteral("%1%2: \"%3\" quer %4 px, tem %5")
                        .arg(titulo, fonte.bold() ? QStringLiteral(" (negrito)") : QString(), p)
                        .arg(fm.horizontalAdvance(p))
                        .arg(largura);
      // bold, it is laid out again as the current entry: its lines are measured as it is now
      if (fonte.bold() != l->font().bold()) continue;
      // Lays the title out at the label's width; the 1000 px merely leave ample height, and the
      // height returned is that of the wrapped lines.
      const int altura = fm.boundingRect(QRect(0, 0, largura, 1000), Qt::TextWordWrap, titulo).height();
      if (l->wordWrap() && altura > l->contentsRect().height())
        cortes << QStringLiteral("%1: quer %2 px de altura, tem %3")
                      .arg(titulo)
                      .arg(altura)
                      .arg(l->contentsRect().height());
    }
  };
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    // shown only where the shop uses them
    if (g.section == QLatin1String("RESTAURANTE") && !f.layout->restauranteModo()) continue;
    conferir(QStringLiteral("navGrupo_") + g.id, g.title);
    for (const NavSubItem& it : g.subItems) {
      // These entries depend on what the shop issues, so when they are switched off their rows are
      // not expected and must not count as missing.
      if (it.id == QLatin1String("fiscal_cte_57_gestao") && !f.layout->emiteCte()) continue;
      if (it.id == QLatin1String("fiscal_nfse_gestao") && !f.layout->emiteNfse()) continue;
      conferir(QStringLiteral("navItem_") + it.id, it.title);
      for (const NavSubItem& ch : it.children) conferir(QStringLiteral("navItem_") + ch.id, ch.title);
    }
  }
  // Checked apart from the cut titles, because a row that was not found was not measured and would
  // otherwise pass unnoticed.
  EXPECT_TRUE(ausentes.isEmpty()) << ausentes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(cortes.isEmpty()) << cortes.size() << " entradas cortadas:\n"
                                << cortes.join(QLatin1Char('\n')).toStdString();
}
