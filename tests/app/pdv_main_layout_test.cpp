// The counter screen in the main layout: with the cart holder it takes the place of the POS
// page's placeholder, and its exit is the layout's.
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "screens/pdv/pdv_screen.h"
#include "shell2_fixture.h"
#include "support/banco_modelo.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(PdvNoMainLayout, TheCounterScreenReplacesThePlaceholderAndLeavesThroughTheLayout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AuditContext::clear();
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  {
    BalcaoNoLayoutShell2 balcao({}, 800);
    QPointer<MainLayout> layout = balcao.layout;
    ASSERT_TRUE(waitUntil([&] { return layout && layout->modoPdvAtivo() && layout->telaPdv(); }));
    PDVScreen* tela = layout->telaPdv();
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->pdv(), balcao.registry->as<PDVProvider>(HolderId::pdv));
    ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); }));

    auto* sair = tela->findChild<AppButton*>(QStringLiteral("pdvSair"));
    ASSERT_NE(sair, nullptr);
    QTest::mouseClick(sair, Qt::LeftButton);
    // no user holds the terminal in the POS: the exit goes back to the frame
    EXPECT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }));
  }
  DatabaseHelper::instance().close();
  AuditContext::clear();
}

}  // namespace
