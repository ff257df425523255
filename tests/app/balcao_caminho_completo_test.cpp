// A newcomer's first sale, through the real program: the module's entry fills the window, the
// demonstration company, direct entry to the counter, the cash opened with a float, a scanned
// barcode, F10, cash, F5, then back to the back office and a sidebar navigation. Everything is
// the program's own (holders, screens, file); only the launcher's window plug-ins are absent.
#include "core/database/database_helper.h"
#include "main.h"
#include "platform/host_bridge.h"
#include "providers/pdv_provider.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "shell_test_support.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

qint64 valor(const QString& sql) {
  const DbRows r = DatabaseHelper::instance().database()->rawQuery(sql);
  return r.isEmpty() ? -1 : r.first().first().toLongLong();
}

template <typename T>
T* modal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

// what a keyboard does: the key goes to the widget that has the focus
void teclar(Qt::Key k) {
  QWidget* alvo = QApplication::focusWidget();
  if (!alvo)
    alvo = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  ASSERT_NE(alvo, nullptr);
  QTest::keyClick(alvo, k);
}

void fecharAvisos() {
  for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i) {
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    QTest::qWait(50);
  }
}

}  // namespace

TEST(BalcaoCaminhoCompleto, DemonstracaoCaixaVendaEmDinheiroENavegacao) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));

  HostSemPlugins host;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));

  // the first screen of a machine without a company: the demonstration card
  QPushButton* demo = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (demo = host.window.findChild<QPushButton*>("semEmpresaDemo")) && demo->isVisible(); }, 15000));
  demo->click();
  QLineEdit* senha = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        senha = host.window.findChild<QLineEdit*>("loginSenha");
        return senha && senha->isVisible() && senha->text() == QLatin1String("618");
      },
      60000));
  // the demonstration is in: the cash, the sale and the screens opened from here on reach the other terminals
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());
  auto* direto = host.window.findChild<QPushButton*>("loginEntrarDiretoPdv");
  ASSERT_NE(direto, nullptr);
  direto->click();

  MainLayout* layout = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        layout = host.window.findChild<MainLayout*>();
        return layout && layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible();
      },
      30000));
  PDVScreen* tela = layout->telaPdv();
  // the offscreen platform leaves no window active once the demonstration's progress dialog closes
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  auto* linhaCaixa = tela->findChild<QLabel*>("pdvLinhaCaixa");
  ASSERT_NE(linhaCaixa, nullptr);
  EXPECT_EQ(linhaCaixa->text(), QStringLiteral("Caixa fechado")) << "no session is open yet";
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "sem foco") << " / "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "sem janela") << " "
      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString() : "");

  // F11 with no session opens the cash: a R$ 100,00 float (the opening's sound ran here)
  teclar(Qt::Key_F11);
  AbrirCaixaDialog* abertura = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (abertura = modal<AbrirCaixaDialog>()) != nullptr; }));
  QTest::keyClicks(abertura->campoValor()->input(), QStringLiteral("10000"));
  QTest::keyClick(abertura->campoValor()->input(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return valor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 1; }));
  EXPECT_EQ(valor("SELECT valor_abertura_centavos FROM caixas WHERE status = 'ABERTO'"), 10000);
  ASSERT_TRUE(waitUntil([&] { return linhaCaixa->text().startsWith(QLatin1String("Caixa aberto por ")); }));

  // the scan (where the release build crashed): one line of the demonstration's R$ 9,50 product
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000000014"));
  teclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tela->pdv()->cart().size() == 1; }));
  EXPECT_EQ(tela->pdv()->totalCentavos(), 950);

  // F10, R$ 20,00 in cash, F5. The suggestions list the typed code opened may have closed after
  // the scan, which on the offscreen platform leaves no window active; the screen's keys also
  // take one action per 250 ms.
  QTest::qWait(300);
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); }));
  teclar(Qt::Key_F10);
  FinalizarVendaDialog* checkout = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (checkout = modal<FinalizarVendaDialog>()) != nullptr; }));
  QLineEdit* pago = checkout->campoValor()->input();
  ASSERT_TRUE(waitUntil([&] { return pago->hasFocus(); }));
  QTest::keyClick(pago, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(pago, QStringLiteral("2000"));
  QTest::keyClick(pago, Qt::Key_Return);
  teclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([] { return valor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'") == 1; }, 15000));
  tela->pdv()->aguardarGravacoes();
  ASSERT_TRUE(waitUntil([&] { return tela->pdv()->cart().isEmpty(); }));
  QTest::qWait(200);
  fecharAvisos();  // the fiscal outcome of a company that does not emit yet

  EXPECT_EQ(valor("SELECT total_centavos FROM vendas WHERE status = 'FINALIZADA'"), 950);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM venda_itens i JOIN vendas v ON v.id = i.venda_id WHERE v.status = "
                  "'FINALIZADA'"),
            1);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM venda_pagamentos WHERE valor_centavos = 950 AND troco_centavos = 1050"), 1);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM movimentacoes_estoque WHERE tipo = 'VENDA' AND quantidade = -1"), 1);
  EXPECT_EQ(valor("SELECT total_dinheiro_centavos FROM caixas WHERE status = 'ABERTO'"), 950);
  EXPECT_EQ(valor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 10950);

  // back to the back office and a sidebar navigation
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
  auto* sair = tela->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  QTest::qWait(AppButton::kGuardMs + 30);
  sair->click();
  AppButton* painel = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (painel = w->findChild<AppButton*>("exclusivoPainel"))) return true;
    return false;
  }));
  // Enter, as its label says; the administrator holds the right and is not asked to
  // authorise himself
  QTest::qWait(AppButton::kGuardMs + 30);
  teclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000));

  // the drawer holds a hidden copy of every row: the visible one is the sidebar's
  const auto visivel = [&](const char* nome) -> QWidget* {
    for (QWidget* w : layout->findChildren<QWidget*>(QString::fromLatin1(nome)))
      if (w->isVisible()) return w;
    return nullptr;
  };
  QWidget* grupo = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (grupo = visivel("navGrupo_vendas")) != nullptr; }));
  QTest::mouseClick(grupo, Qt::LeftButton, {}, grupo->rect().center());
  QWidget* historico = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (historico = visivel("navItem_vendas_historico")) != nullptr; }));
  QTest::mouseClick(historico, Qt::LeftButton, {}, historico->rect().center());
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<VendasHistoricoScreen*>(layout->telaAtual()) != nullptr; }));
  EXPECT_EQ(layout->itemSelecionado(), QStringLiteral("vendas_historico"));

  host.window.close();
  QTest::qWait(50);
  guarda.verificarAposTrabalhoPendente();
  DatabaseHelper::instance().close();
}
