// The counter screen in the main layout: with the cart holder it takes the place of the POS
// page's placeholder, and its exit is the layout's.
#include "support/banco_modelo.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "providers/app_state_registry.h"
#include "providers/pdv_provider.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_screen.h"
#include "services/clientes/cliente_padrao_service.h"
#include "shell_test_support.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(PdvNoMainLayout, TheCounterScreenReplacesThePlaceholderAndLeavesThroughTheLayout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AuditContext::clear();
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  {
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    f[static_cast<int>(HolderId::pdv)] = [](QObject* parent) -> QObject* {
      PDVProvider::Dependencias d;
      d.clientePadrao = [] {
        return ClientePadraoService(DatabaseHelper::instance().database()).ensureClientePadrao();
      };
      d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
      d.notificarSync = [] {};
      d.verificarComandos = [] {};
      d.carregarAoCriar = false;
      return new PDVProvider(d, parent);
    };
    QMainWindow window;
    auto* nav = new AppNavigatorView;
    auto* registry = new AppStateRegistry(f, &window);
    window.setCentralWidget(nav);
    window.resize(1366, 800);
    AppNavigator::install(nav);
    MainLayout::Dependencies d;
    d.registry = registry;
    d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)>) {};
    QPointer<MainLayout> layout = new MainLayout(true, false, d);
    nav->push(layout);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return layout && layout->modoPdvAtivo() && layout->telaPdv(); }));
    PDVScreen* tela = layout->telaPdv();
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->pdv(), registry->as<PDVProvider>(HolderId::pdv));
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
