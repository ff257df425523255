// Detail panel pieces and the state panels: what shows for which parameters.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "widgets/button/app_button.h"
#include "widgets/detail/app_detail_panel.h"
#include "widgets/detail/app_state_panels.h"

TEST(AppDetailPanel, FieldRowsHeaderAndFooterFollowTheirParameters) {
  // An absent value is drawn as a dash, while a present but empty one stays empty.
  EXPECT_EQ(AppDetailFieldRow(QStringLiteral("Código"), std::nullopt).shownValue(), QStringLiteral("—"));
  EXPECT_EQ(AppDetailFieldRow(QStringLiteral("Código"), QString()).shownValue(), QString()) << "empty is not absent";

  // The arguments go by position. The edit label is given but its action is an empty function, and
  // the menu has no entries, so neither button is made; the empty subtitle makes no label.
  AppDetailHeader bare({QStringLiteral("account_tree_outlined"),
                        {},
                        {},
                        QStringLiteral("Receitas"),
                        QString(),
                        {},
                        {},
                        QStringLiteral("Editar"),
                        {},
                        {}});
  EXPECT_EQ(bare.editButton(), nullptr);
  EXPECT_EQ(bare.menuButton(), nullptr);
  EXPECT_EQ(bare.subtitleLabel(), nullptr);

  QStringList chosen;
  int edits = 0;
  AppDetailHeader full({QStringLiteral("article_outlined"),
                        {},
                        {},
                        QStringLiteral("Vendas balcão"),
                        QStringLiteral("1.1.1"),
                        {},
                        [&] { ++edits; },
                        QStringLiteral("Editar"),
                        {{QStringLiteral("Excluir"), QStringLiteral("excluir")}},
                        [&](const QString& v) { chosen << v; }});
  ASSERT_NE(full.editButton(), nullptr);
  QTest::mouseClick(full.editButton(), Qt::LeftButton);
  EXPECT_EQ(edits, 1);
  ASSERT_NE(full.menuButton(), nullptr);
  // The entry is triggered through its QAction, without opening the menu, whose popup would wait
  // for input. The callback gets the entry's value "excluir" and not its caption.
  full.menuButton()->menu()->actions().first()->trigger();
  EXPECT_EQ(chosen, QStringList({QStringLiteral("excluir")}));

  auto* extra = new QPushButton(QStringLiteral("Nova subconta"));
  extra->setProperty("caption", QStringLiteral("Nova subconta"));
  AppDetailFooter groupFooter({{}, {}, false, {}, [] {}, {extra}});
  // The empty string marks the gap between the left-hand buttons and the one at the far end.
  EXPECT_EQ(groupFooter.captions(), QStringList({"Nova subconta", "", "Ver na árvore"}));
  AppDetailFooter inactive({[] {}, [] {}, true, [] {}, [] {}, {}});
  EXPECT_EQ(inactive.captions(), QStringList({"Duplicar", "Ativar", "Excluir", "", "Ver na árvore"}));
  // With the flag false the same callback is captioned "Inativar" instead of "Ativar". "Ver na
  // árvore" is there even though this is the sole callback given.
  AppDetailFooter active({{}, [] {}, false, {}, {}, {}});
  EXPECT_EQ(active.captions(), QStringList({"Inativar", "", "Ver na árvore"}));

  // -1 is no tab's position, so a click that reports nothing cannot pass for one that does.
  int tapped = -1;
  AppDetailTabs tabs({QStringLiteral("Geral"), QStringLiteral("Histórico")}, 1, [&](int i) { tapped = i; });
  QTest::mouseClick(tabs.tabButtons().at(1), Qt::LeftButton);
  EXPECT_EQ(tapped, 1) << "the selected tab still reports its position";
}

TEST(AppStatePanels, ButtonsOnlyWithTheirActions) {
  // The window is on the stack and owns both panels, which go with it.
  QWidget window;
  auto* noAction = new AppEmptyState(
      {QStringLiteral("inbox_outlined"), QStringLiteral("Nada selecionado"), QString(), QStringLiteral("Novo"), {}},
      &window);
  int retries = 0;
  auto* error = new AppErrorState(
      AppErrorState::defaultTitle(), QString(), [&] { ++retries; }, &window);
  // Shown before the checks: inside a hidden window isVisible() is false for every child, and the
  // checks for hidden parts would pass whatever the panels did.
  window.show();
  // The button exists even without an action and is merely hidden, so it can be asked for safely
  // here.
  EXPECT_FALSE(noAction->actionButton()->isVisible()) << "a label without an action shows no button";
  EXPECT_FALSE(noAction->findChild<QLabel*>(QStringLiteral("emptyMessage"))->isVisible());
  EXPECT_FALSE(error->findChild<QLabel*>(QStringLiteral("errorMessage"))->isVisible());
  EXPECT_EQ(error->findChild<QLabel*>(QStringLiteral("errorTitle"))->text(),
            QStringLiteral("Não foi possível carregar os dados."));
  QTest::mouseClick(error->retryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
}
