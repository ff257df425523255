// A shop day of the demonstration company, walked as a cashier walks it: the program's own
// module entry on a fresh data folder, the real windows, the keyboard (keys go to the focused
// control of the active window), and the file read back after every step. The day: the
// demonstration, direct entry to the counter, a scan with the cash closed and a second scan
// that must not become the float, the float typed, codes by barcode and internal code, a
// quantity, a line removed, a sale held (F7), a second sale with a product found by name in
// the catalogue (F2) paid by Pix and cash with change (the change closed with Enter), the held
// sale resumed with Enter, discounted (F6) and paid, a supply typed,
// a withdrawal above the drawer refused, the back office's sale detail cancelling a sale with
// a reason and returning part of another, the establishment turned restaurant for the evening
// with a table's bill paid into the same drawer, a customer's credit title received from its
// row's actions by keys (Shift+F10 and Escape leave it as it was), and the closing with a counted
// difference and its reason.
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/navigation/app_navigator.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "dia_da_loja_apoio.h"
#include "dia_da_loja_resumos.h"
#include "doubles/central_server_processo.h"
#include "doubles/cnpj_public_services.h"
#include "doubles/impressora_fake.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "main.h"
#include "models/tipo_forma_pagamento.h"
#include "platform/host_bridge.h"
#include "platform/impressoras/impressora_backend.h"
#include "providers/app_state_registry.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/pdv_provider.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "screens/ajuda/ajuda_telas.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/compras/pedido_compra_form_screen.h"
#include "screens/compras/pedidos_compra_screen.h"
#include "screens/compras/recebimento_mercadoria_screen.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/estoque/estoque_screen.h"
#include "screens/etiquetas/etiquetas_screen.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/contas_pagar_screen.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "screens/financeiro/livro_caixa_screen.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/numeracao_fiscal_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/notificacoes/notificacoes_popover.h"
#include "screens/notificacoes/notificacoes_screen.h"
#include "screens/pdv/checkout/checkout_dialogos.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/dialogs/desconto_venda_dialog.h"
#include "screens/pdv/dialogs/pesquisa_produto_dialog.h"
#include "screens/pdv/dialogs/suspender_venda_dialog.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screens/pdv/pdv_cart_table.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screens/vendas/modal_devolucao_venda.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"
#include "services/empresa/receita_ws_service.h"
#include "shell_test_support.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_text_field.h"
#include "widgets/form/leitor_codigo_guarda.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QUrl>

// The steps share one database and one cash session, so each block starts from the figures the
// previous one left and cannot be moved alone. The drawer's expected cash, in centavos, runs 10000
// at opening, 11050 after the mixed sale, 12250 after the resumed one, 17250 after the supply,
// 16050 after the cancellation, 15200 after the return and 17840 after the table's bill. A change
// to an amount in one block has to be carried through the later expectations.
TEST(DiaDaLoja, ParteUmADemonstracaoDoPrimeiroAcessoAoFechamento) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // the counter's receipt printer: a receipt that fails is a notice the cashier must close
  auto impressoras = ImpressoraFake::instalar();
  // Preferences and database both go under the temporary folder, and both paths are set before
  // AppEntry::run, since a QSettings object created earlier would keep its old location. The
  // folder is removed when dir leaves scope.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));

  HostSemPlugins host;
  // The global keeps a bare pointer to the window inside host, a local of this test, so host must
  // outlive whatever reads the pointer.
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  // The entry returns instead of running an event loop. From here on events are handled inside the
  // waits and the simulated keys and clicks, which is why almost every step below ends in a
  // waitUntil.
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  // Typed keys are delivered through the active window, so nothing may be typed before the window
  // system has granted the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  // the offscreen platform leaves no window active once a popup (the code field's suggestions)
  // closes; a window manager gives the activation back to the top window
  const auto reativar = [&] {
    // With a modal dialog open, the main window cannot take input, so the dialog is the one to
    // activate; the main window is chosen when no modal exists. The early return makes the call
    // cheap enough to repeat on every poll.
    QWidget* topo = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &host.window;
    if (QApplication::activeWindow() == topo) return;
    topo->activateWindow();
    (void)QTest::qWaitForWindowActive(topo);
  };

  // ---- first access: the demonstration, direct entry to the counter
  QPushButton* demo = nullptr;
  // The pointer is looked up again on each poll because findChild gives null until the
  // first-access screen is built. The assignment comes first in the condition, so isVisible is not
  // called on a null pointer.
  ASSERT_TRUE(waitUntil(
      [&] { return (demo = host.window.findChild<QPushButton*>("semEmpresaDemo")) && demo->isVisible(); }, 15000));
  // chosen by keyboard, as a new user at the counter does: the first option holds the focus
  ASSERT_TRUE(waitUntil([&] { return demo->hasFocus(); }));
  QTest::keyClick(demo, Qt::Key_Return);
  QLineEdit* senha = nullptr;
  // A password already present in the visible login form is taken as the sign that the
  // demonstration is installed. Creating its data takes far longer than a screen change, hence the
  // 60 s limit.
  ASSERT_TRUE(waitUntil(
      [&] {
        senha = host.window.findChild<QLineEdit*>("loginSenha");
        return senha && senha->isVisible() && senha->text() == QLatin1String("618");
      },
      60000));
  // the demonstration is in: from here on every write of the day reaches the other terminals
  GuardaDoTeste guarda;
  // Arming comes after the installation, so the rows written by it stay outside the guard. The
  // check belonging to it is verificarAposTrabalhoPendente at the end of the test, before the
  // database closes.
  guarda.armar(DatabaseHelper::instance().database());
  // The day sells these five. The totals asserted below fix their prices in centavos: 1001 costs
  // 950, 1002 costs 300, 1003 costs 450, 1004 (coffee) costs 1200 and 1006 (beans) costs 850.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM produtos WHERE codigo_interno IN ('1001', '1002', '1003', '1004', '1006')"),
            5);
  auto* direto = host.window.findChild<QPushButton*>("loginEntrarDiretoPdv");
  ASSERT_NE(direto, nullptr);
  direto->click();
  MainLayout* layout = nullptr;
  // The layout, the counter mode, the counter screen and its visibility are tested in this order
  // because each one may still be missing while the previous one is already there.
  ASSERT_TRUE(waitUntil(
      [&] {
        layout = host.window.findChild<MainLayout*>();
        return layout && layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible();
      },
      30000));
  // Two views of the counter are used from here: the provider for the cart in memory, and SQL for
  // what was really stored. A step is accepted when both agree.
  PDVScreen* tela = layout->telaPdv();
  PDVProvider* pdv = tela->pdv();
  // the counter ready for the next key: no dialog, popup or suggestion over it, the code field focused
  const auto balcaoPronto = [&] {
    // Reactivation is part of the polled condition because a suggestion list may close during the
    // wait and leave no window active. The lambda captures tela by reference, so it follows the
    // variable if it is pointed at another screen.
    return waitUntil([&] {
      reativar();
      return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !tela->sugestoesAbertas() &&
             tela->campoCodigo()->hasFocus();
    });
  };
  // the demonstration says once, plainly, that it makes no fiscal documents; its chip is quiet
  EXPECT_EQ(dlValor("SELECT emitir_nfce FROM empresa_fiscal_config"), 0);
  ASSERT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("não emite documentos fiscais")); }))
      << dlTextosVisiveis().toStdString();
  EXPECT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("Demonstração: Não Fiscal")); }))
      << dlTextosVisiveis().toStdString();
  reativar();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  const auto estoque = [](const char* interno) {
    // The stock is read from the file at each call, so two calls around an action give the
    // difference that action made.
    return dlValor(QStringLiteral("SELECT estoque FROM produtos WHERE codigo_interno = ?"),
                   {QString::fromLatin1(interno)});
  };
  // Stocks are kept as starting points and compared by difference, which keeps the test
  // independent of the quantities the demonstration comes with.
  const qint64 estoqueCafe = estoque("1004");
  const qint64 estoqueFeijao = estoque("1006");

  // ---- the cash closed: an opening given up with Esc takes its scan with it
  {
    // This barcode belongs to product 1003, and the next opening is asked for by product 1001. If
    // the abandoned scan were kept somewhere, the cart would later hold the wrong product or two
    // lines instead of one.
    dlLerCodigo(QStringLiteral("7891000000038"));
    QPointer<AbrirCaixaDialog> desistida;
    ASSERT_TRUE(waitUntil([&] { return (desistida = dlModal<AbrirCaixaDialog>()) != nullptr; }));
    // Escape is sent after the dialog can take keys; sent earlier it would go to the counter
    // underneath and the opening would stay.
    ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(desistida); })) << dlOndeEstaOFoco().toStdString();
    dlTeclar(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return dlAcabou<AbrirCaixaDialog>(); }));
    reativar();
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    EXPECT_TRUE(tela->campoCodigo()->text().isEmpty())
        << "the code of a cancelled opening waits in the field: " << tela->campoCodigo()->text().toStdString();
    EXPECT_TRUE(pdv->cart().isEmpty());
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM caixas"), 0);
    // the cashier looks up before the next scan: an opening again within the navigation guard's
    // window would be taken for a double click and closed as it shows
    QTest::qWait(int(AppNavigationGuardObserver::kWindowMs));
  }

  // ---- the cash closed: the scan asks to open it; a second scan never becomes the float
  dlLerCodigo(QStringLiteral("7891000000014"));
  // A QPointer is used because the dialog may be destroyed during the waits below; it then reads
  // as null, where a plain pointer would dangle.
  QPointer<AbrirCaixaDialog> abertura;
  ASSERT_TRUE(waitUntil([&] { return (abertura = dlModal<AbrirCaixaDialog>()) != nullptr; }));
  // The wait also ends when the dialog has disappeared. That way the assertion after it can report
  // that the opening closed by itself, rather than a plain timeout on the focus.
  ASSERT_TRUE(waitUntil([&] { return !abertura || abertura->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  ASSERT_FALSE(abertura.isNull()) << "the opening closed as it showed";
  EXPECT_TRUE(pdv->cart().isEmpty());
  // The guard object hangs below the amount field as a child and counts the scans it took back.
  // Comparing its counter with the earlier value shows that the digits were recognised as a scan,
  // which an amount of 0,00 alone would not prove.
  auto* guardaDoValor = abertura->campoValor()->input()->findChild<LeitorCodigoGuarda*>();
  ASSERT_NE(guardaDoValor, nullptr);
  const int lidasAntes = guardaDoValor->leiturasIgnoradas();
  dlLerCodigo(QStringLiteral("7891000000021"));
  ASSERT_TRUE(waitUntil([&] { return guardaDoValor->leiturasIgnoradas() == lidasAntes + 1; }))
      << "the scan was not taken back from the float";
  // Scanners usually end a code with Enter, and Enter is also what confirms this dialog. The
  // session count must therefore still be zero, in addition to the amount being untouched.
  ASSERT_EQ(dlValor("SELECT COUNT(*) FROM caixas"), 0) << "a scanned code opened the cash";
  EXPECT_EQ(abertura->campoValor()->text(), QStringLiteral("0,00"));
  // the float, typed: R$ 100,00
  reativar();
  ASSERT_TRUE(waitUntil([&] { return abertura->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString() << "\n"
      << dlTextosVisiveis().toStdString();
  // The amount field fills from the right, so the digits are centavos: 10000 reads as 100,00. The
  // same holds for the other amounts typed without a comma below, such as 50 for R$ 0,50.
  dlDigitar(QStringLiteral("10000"));
  ASSERT_TRUE(waitUntil([&] { return abertura->campoValor()->text() == QLatin1String("100,00"); }))
      << abertura->campoValor()->text().toStdString();
  dlTeclar(Qt::Key_Return);
  // The stored row is awaited, not the closing of the dialog, because the row is the result that
  // matters. On failure the message shows the focus, the typed amount and the dialog's own error.
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 1; }))
      << dlOndeEstaOFoco().toStdString() << " / " << abertura->campoValor()->text().toStdString() << " / "
      << abertura->erro().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_abertura_centavos FROM caixas WHERE status = 'ABERTO'"), 10000);
  // the scan that asked for the cash goes in by itself, and only it: not the given-up one
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 1; }));
  EXPECT_EQ(pdv->totalCentavos(), 950);
  // That nothing more arrives cannot be awaited as a condition, so a short pause gives a late
  // second entry its chance before the size is read again.
  QTest::qWait(50);
  EXPECT_EQ(pdv->cart().size(), 1);
  EXPECT_EQ(pdv->cart().first().produto.codigoInterno, QStringLiteral("1001"));

  // ---- by internal code, a quantity for the next scan, a line removed
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  dlDigitar(QStringLiteral("1002"));
  // the suggestions follow the typing; Enter takes the one shown for the whole code
  ASSERT_TRUE(waitUntil([&] {
    // Enter takes the highlighted suggestion, so the highlight must belong to the complete code.
    // After typing just 100, the products 1001, 1002, 1003, 1004 and 1006 would all still fit. The
    // range test on i covers a list with nothing highlighted.
    const auto& hits = tela->sugestoes()->hits();
    const int i = tela->sugestoes()->destacado();
    return tela->sugestoesAbertas() && i >= 0 && i < hits.size() &&
           hits.at(i).produto.codigoInterno == QLatin1String("1002");
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 2; }));
  // 950 for product 1001 plus 300 for product 1002 gives 1250. This two-line cart is the one that
  // is held and resumed further down.
  EXPECT_EQ(pdv->totalCentavos(), 1250);
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F4);
  QLineEdit* quantidade = nullptr;
  // The quantity dialog is recognised by the name of its field inside the active modal, not by its
  // type. The focus is part of the condition because typing follows at once.
  ASSERT_TRUE(waitUntil([&] {
    QWidget* m = QApplication::activeModalWidget();
    return m && (quantidade = m->findChild<QLineEdit*>("pdvModalQuantidadeCampo")) && quantidade->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  // The field may come with a quantity already in it; selecting everything first makes the 3
  // replace it, where otherwise the digits could join into another number.
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("3"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  reativar();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  dlLerCodigo(QStringLiteral("7891000000038"));
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 3; }));
  EXPECT_EQ(pdv->cart().last().quantidade, 3);
  // The quantity applies to the next scan as one line of three units: 3 x 450 = 1350 on top of
  // 1250, so 2600 in total.
  EXPECT_EQ(pdv->totalCentavos(), 1250 + 3 * 450);
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  // The removed line is the one with three units, so the total falls from 2600 back to 1250 and
  // the cart returns to two lines.
  dlTeclar(Qt::Key_F5);  // the newest line goes
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 2; }));
  EXPECT_EQ(pdv->totalCentavos(), 1250);

  // ---- held with F7 and Enter
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  // F7 depends on the cart: with lines in it, as here, it offers to hold the sale; with an empty
  // cart, as later in the day, it opens the list of held sales.
  dlTeclar(Qt::Key_F7);
  ASSERT_TRUE(waitUntil([] { return dlProntoParaTeclas(dlModal<SuspenderVendaDialog>()); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  // The sale is stored as SUSPENSA before the cart is expected to be empty. Checking both shows
  // that the lines moved to the file and were not just dropped from the screen.
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'SUSPENSA'") == 1; }))
      << dlOndeEstaOFoco().toStdString();
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE status = 'SUSPENSA'"), 1250);
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().isEmpty(); }));
  dlFecharAvisos();

  // ---- a second sale: Pix and cash with change; the change closed with Enter
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  // The coffee enters with quantity 1. The 3 typed with F4 was used up by the earlier scan, which
  // the total of 2050 below confirms.
  dlLerCodigo(QStringLiteral("7891000000045"));
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 1; }));
  // the beans found by name in the catalogue (F2), picked with Enter
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  // Function keys change meaning with the active window. At the counter F2 opens the catalogue,
  // while inside the checkout below it selects Pix, so each key is sent after the intended window
  // is known to hold the focus.
  dlTeclar(Qt::Key_F2);
  PesquisaProdutoDialog* pesquisa = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pesquisa = dlModal<PesquisaProdutoDialog>()) != nullptr; }))
      << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return pesquisa->campoBusca()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlDigitar(QStringLiteral("feij"));
  // Enter takes the selected row, so the search must have settled on one result, selected, and be
  // the beans. A list still showing earlier results would let Enter pick something else.
  ASSERT_TRUE(waitUntil([&] {
    return pesquisa->resultados().size() == 1 && pesquisa->selecionado() == 0 &&
           pesquisa->resultados().first().codigoInterno == QLatin1String("1006");
  })) << pesquisa->rodapeTexto().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 2; })) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  // One coffee at 1200 and one pack of beans at 850 make 2050, the amount split between two
  // payment methods next.
  EXPECT_EQ(pdv->totalCentavos(), 2050);
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F10);
  FinalizarVendaDialog* checkout = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (checkout = dlModal<FinalizarVendaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return checkout->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F2);  // Pix
  // The selected method is an optional value, so it is tested before its name is read. The amount
  // field must also have the focus back, since choosing the method can move it and the digits come
  // next.
  ASSERT_TRUE(waitUntil([&] {
    const auto& f = checkout->estado().formaSelecionada;
    return f && f->nome.contains(QStringLiteral("Pix"), Qt::CaseInsensitive) &&
           checkout->campoValor()->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // R$ 10,00 of the R$ 20,50 goes by Pix, which leaves 1050 centavos for the cash payment.
  dlDigitar(QStringLiteral("1000"));
  dlTeclar(Qt::Key_Return);
  // the manual Pix is confirmed with Enter
  ASSERT_TRUE(waitUntil([] { return dlProntoParaTeclas(dlModal<ModalConfirmarPixManualDialog>()); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  // The payment counts once it appears in the checkout's state. Waiting for it and for the dialog
  // to take keys again keeps F1 from reaching the closing confirmation instead.
  ASSERT_TRUE(waitUntil([&] { return checkout->estado().pagamentos.size() == 1; })) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(checkout); })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F1);  // cash
  ASSERT_TRUE(waitUntil([&] {
    const auto& f = checkout->estado().formaSelecionada;
    return f && f->nome.contains(QStringLiteral("Dinheiro"), Qt::CaseInsensitive) &&
           checkout->campoValor()->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // R$ 20,00 in cash is handed over for the remaining R$ 10,50, so 2000 - 1050 = 950 centavos of
  // change are due.
  dlDigitar(QStringLiteral("2000"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return checkout->estado().pagamentos.size() == 2; })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'") == 1; }, 15000));
  // The sale's status becoming FINALIZADA is not taken as proof that payments, stock and session
  // totals are written too. The pending writes are awaited before those rows are read.
  pdv->aguardarGravacoes();
  // One sale is finished at this point, so the query needs no further condition. The id is kept
  // because more finished sales follow.
  const QString vendaMista = dlTexto("SELECT id FROM vendas WHERE status = 'FINALIZADA'");
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {vendaMista}), 2050);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {vendaMista}), 2);
  // The change is stored on the payment rows, and summing over them makes the check independent of
  // which row carries it.
  EXPECT_EQ(dlValor("SELECT SUM(troco_centavos) FROM venda_pagamentos WHERE venda_id = ?", {vendaMista}), 950);
  EXPECT_EQ(estoque("1004"), estoqueCafe - 1);
  EXPECT_EQ(estoque("1006"), estoqueFeijao - 1);
  // The session records cash net of change: 2000 received less 950 given back is 1050. Pix is
  // totalled apart with 1000, and the expected drawer grows by the cash alone, from 10000 to
  // 11050.
  EXPECT_EQ(dlValor("SELECT total_dinheiro_centavos FROM caixas WHERE status = 'ABERTO'"), 1050);
  EXPECT_EQ(dlValor("SELECT total_pix_centavos FROM caixas WHERE status = 'ABERTO'"), 1000);
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 11050);
  // the change: Enter as its button says (any other dialog of the outcome first)
  ASSERT_TRUE(waitUntil([] {
    // All top-level windows are searched first, so a change dialog that exists beneath another one
    // is still found. The next wait then demands that it is the modal on top, which fails if
    // something else covers it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TrocoDevidoDialog*>(w) && w->isVisible()) return true;
    return false;
  }));
  // nothing else on the way: the demonstration's sale is not a fiscal failure
  ASSERT_TRUE(waitUntil([] { return dlProntoParaTeclas(dlModal<TrocoDevidoDialog>()); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  // Visibility is what counts here, not destruction: a dialog closed with Enter may live on for a
  // moment before it is deleted.
  ASSERT_TRUE(waitUntil([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TrocoDevidoDialog*>(w) && w->isVisible()) return false;
    return true;
  })) << "Enter did not close the change: "
      << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- the held sale back with F7 and Enter, paid in cash
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().isEmpty(); }));
  dlTeclar(Qt::Key_F7);
  // the held sales' list, its sale shown under the cursor
  ASSERT_TRUE(waitUntil([] {
    // The modal is accepted once it contains the held-sales screen with at least one listed sale,
    // because Enter on a list still loading would have nothing to resume.
    QWidget* m = QApplication::activeModalWidget();
    return m && dlProntoParaTeclas(m) && m->findChild<VendasSuspensasScreen*>() &&
           !m->findChild<VendasSuspensasScreen*>()->listadas().isEmpty();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 2; })) << dlOndeEstaOFoco().toStdString();
  // The resumed cart has the total it was held with, so the two lines came back with their prices
  // and quantities.
  EXPECT_EQ(pdv->totalCentavos(), 1250);
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  // a discount of R$ 0,50 on the whole sale (F6), typed and applied with Enter
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F6);
  DescontoVendaDialog* desconto = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (desconto = dlModal<DescontoVendaDialog>()) != nullptr; }))
      << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return desconto->campo() && desconto->campo()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  // The digits are centavos, so 50 is a discount of R$ 0,50 and the total goes from 1250 to 1200.
  dlDigitar(QStringLiteral("50"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pdv->totalCentavos() == 1200; })) << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F10);
  // The variable is assigned anew because the pointer from the first checkout refers to a dialog
  // that is already over.
  ASSERT_TRUE(waitUntil([&] { return (checkout = dlModal<FinalizarVendaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return checkout->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // The exact amount is paid, so no change is due and no change dialog stands between this sale
  // and the next step.
  dlDigitar(QStringLiteral("1200"));
  dlTeclar(Qt::Key_Return);
  dlTeclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'") == 2; }, 15000));
  pdv->aguardarGravacoes();
  // The held record must not survive the payment, or the same goods could be resumed and sold a
  // second time.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'SUSPENSA'"), 0);
  // Two sales are finished now, so the mixed one is excluded by its id to find the resumed one.
  const QString vendaRetomada = dlTexto("SELECT id FROM vendas WHERE status = 'FINALIZADA' AND id <> ?", {vendaMista});
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {vendaRetomada}), 1200);
  EXPECT_EQ(dlValor("SELECT desconto_centavos FROM vendas WHERE id = ?", {vendaRetomada}), 50);
  // The payments add up to the discounted total of 1200, not to the 1250 of the lines; the
  // difference is stored separately as a discount of 50.
  EXPECT_EQ(dlValor("SELECT SUM(valor_centavos) FROM venda_pagamentos WHERE venda_id = ?", {vendaRetomada}), 1200);
  // The payment was all cash, so the expected drawer rises by the full 1200: 11050 + 1200 = 12250.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 12250);
  // cash and Pix leave nothing to receive; the demonstration makes no fiscal document
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM contas_receber"), 0);
  // These zeros are a baseline as well. The sale on account below adds the day's single
  // receivable, and the count of fiscal documents is checked again at the very end.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM fiscal_documento"), 0);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA' AND status_fiscal <> 'NAO_FISCAL'"), 0);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<FinalizarVendaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- a supply typed: Tab from the amount reaches the reason, its spaces stay text
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F9);
  PdvMovimentoCaixaDialog* movimento = nullptr;
  // The supply and the withdrawal use the same dialog type, opened with F9 and F8, so the type
  // alone does not tell which one is showing. The stored movement's tipo and the refusal text do
  // that.
  ASSERT_TRUE(waitUntil([&] { return (movimento = dlModal<PdvMovimentoCaixaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return movimento->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("5000"));
  // The text that follows contains spaces. It is read back complete from the file below, which
  // shows that the space bar typed into the reason and did not press a button.
  dlTeclar(Qt::Key_Tab);
  dlDigitar(QStringLiteral("Troco de reforco"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] {
    return dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SUPRIMENTO'") == 1;
  })) << dlOndeEstaOFoco().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_centavos FROM movimentacoes_caixa WHERE tipo = 'SUPRIMENTO'"), 5000);
  EXPECT_EQ(dlTexto("SELECT descricao FROM movimentacoes_caixa WHERE tipo = 'SUPRIMENTO'"),
            QStringLiteral("Troco de reforco"));
  // The supply is cash put into the drawer: 12250 + 5000 = 17250. This is the figure the next
  // withdrawal is measured against.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 17250);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<PdvMovimentoCaixaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- a withdrawal above the drawer (R$ 300,00 of R$ 172,50): refused, nothing written
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F8);
  ASSERT_TRUE(waitUntil([&] { return (movimento = dlModal<PdvMovimentoCaixaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return movimento->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // 30000 is more than the 17250 in the drawer, so the amount itself is the reason for the
  // refusal; the reason field is filled so that a missing text cannot be the cause.
  dlDigitar(QStringLiteral("30000"));
  dlTeclar(Qt::Key_Tab);
  dlDigitar(QStringLiteral("Cofre"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("recusada: a gaveta tem R$ 172,50")); }))
      << dlTextosVisiveis().toStdString();
  // A refusal must leave no trace: no movement row, no amount in the session's withdrawals, and
  // the same expected cash as before.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SANGRIA'"), 0);
  EXPECT_EQ(dlValor("SELECT sangrias_centavos FROM caixas WHERE status = 'ABERTO'"), 0);
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 17250);
  // The next balcaoPronto fails if the refusal or the withdrawal dialog still lies over the
  // counter, so this clearing is a condition for the following sale.
  dlFecharAvisos();
  // ---- a sale on account: the biscuit for a customer registered from the checkout (F9), with a
  // credit limit, paid by the on-account method's key; nothing enters the drawer, a receivable is owed
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlLerCodigo(QStringLiteral("7891000000038"));
  // One unit of product 1003 costs 450. The amount is awaited with the line so that the checkout
  // opens on a cart that is already priced.
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 1 && pdv->totalCentavos() == 450; }));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F10);
  ASSERT_TRUE(waitUntil([&] {
    return (checkout = dlModal<FinalizarVendaDialog>()) != nullptr && checkout->campoValor()->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F9);
  ModalSelecaoClientePDV* selecaoCliente = nullptr;
  // The pointer is assigned inside the argument, so the dialog checked for keys is the same one
  // used afterwards, even if an earlier poll saw a different modal or none.
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(selecaoCliente = dlModal<ModalSelecaoClientePDV>()); }))
      << dlOndeEstaOFoco().toStdString();
  dlPressionar(dlBotao(selecaoCliente, QStringLiteral("Novo Cliente")));
  CadastroRapidoClienteDialog* cadastroCliente = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (cadastroCliente = dlModal<CadastroRapidoClienteDialog>()) && cadastroCliente->campo(QStringLiteral("nome"));
  })) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(cadastroCliente); })) << dlOndeEstaOFoco().toStdString();
  // The focus is set directly on the named field because the order of the fields is not what is
  // tested here. The typed text still goes through the keyboard to the focused control.
  cadastroCliente->campo(QStringLiteral("nome"))->input()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Dona Rosa"));
  ASSERT_TRUE(waitUntil([&] {
    return cadastroCliente->campo(QStringLiteral("nome"))->text() == QLatin1String("Dona Rosa");
  })) << dlOndeEstaOFoco().toStdString();
  cadastroCliente->campo(QStringLiteral("limite"))->input()->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("10000"));
  // Waiting for the formatted text makes sure the limit has arrived before the form is submitted.
  // The limit of 10000 centavos is well above the 450 of this sale, so credit cannot be what stops
  // it.
  ASSERT_TRUE(waitUntil([&] {
    return cadastroCliente->campo(QStringLiteral("limite"))->text() == QLatin1String("100,00");
  })) << cadastroCliente->campo(QStringLiteral("limite"))->text().toStdString();
  dlPressionar(dlBotao(cadastroCliente, QStringLiteral("Cadastrar e Selecionar")));
  // The query yields the limit and not a count, so this single wait covers both that the customer
  // was created and that the limit was stored as typed.
  ASSERT_TRUE(waitUntil([] {
    return dlValor("SELECT limite_credito_centavos FROM clientes WHERE nome = 'Dona Rosa'") == 10000;
  })) << dlTextosVisiveis().toStdString();
  const QString donaRosa = dlTexto("SELECT id FROM clientes WHERE nome = 'Dona Rosa'");
  // The checkout must hold the new customer's id before the on-account method is chosen; comparing
  // ids shows that the registration selected the very record it had just stored.
  ASSERT_TRUE(waitUntil([&] {
    return dlProntoParaTeclas(checkout) && checkout->estado().cliente && checkout->estado().cliente->id == donaRosa;
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F7);
  ASSERT_TRUE(waitUntil([&] {
    // The method is recognised by its type through TipoFormaPagamento, not by its label, so
    // renaming the method does not break the step.
    const auto& f = checkout->estado().formaSelecionada;
    return f && TipoFormaPagamento::isCrediarioOuFiado(f->tipo) && checkout->campoValor()->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("450"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return checkout->estado().pagamentos.size() == 1; }))
      << dlOndeEstaOFoco().toStdString() << "\n"
      << dlTextosVisiveis().toStdString();
  dlTeclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil(
      [&] {
        // The sale is found by the customer's id, which also proves that the customer was stored
        // on the sale and not just shown in the checkout.
        return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA' AND cliente_id = ?", {donaRosa}) == 1;
      },
      15000))
      << dlTextosVisiveis().toStdString();
  pdv->aguardarGravacoes();
  const QString vendaFiado = dlTexto("SELECT id FROM vendas WHERE cliente_id = ?", {donaRosa});
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {vendaFiado}), 450);
  ASSERT_TRUE(waitUntil([&] {
    // SUM over no rows is null in SQL, and COALESCE turns that into 0. The poll therefore compares
    // numbers from the start and waits until the receivable exists.
    return dlValor("SELECT COALESCE(SUM(valor_centavos), 0) FROM contas_receber WHERE cliente_id = ?", {donaRosa}) ==
           450;
  })) << "the sale on account left no receivable";
  // A debt puts no money in the drawer, so the expected cash stays at 17250, and the session's
  // total_credito_centavos stays at zero too.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 17250);
  EXPECT_EQ(dlValor("SELECT total_credito_centavos FROM caixas WHERE status = 'ABERTO'"), 0);
  dlFecharAvisos();

  // ---- the back office: the sale detail in Vendas
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  // The counter covers the whole window, so its own exit button is the way to the back office. The
  // button is looked up on the current counter screen.
  auto* sair = tela->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  sair->click();
  AppButton* painel = nullptr;
  // The choice after the exit may live in any top-level window, so it is recognised by its panel
  // button. painel is set inside the condition and is non-null when the wait succeeds.
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (painel = w->findChild<AppButton*>("exclusivoPainel"))) return true;
    return false;
  }));
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(painel->window()); })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000));
  const auto visivel = [&](const char* nome) -> QWidget* {
    // Several widgets may carry one name, for example a hidden copy of a menu entry, so the first
    // visible one is returned. Null means that none is on screen yet, which lets callers poll.
    for (QWidget* w : layout->findChildren<QWidget*>(QString::fromLatin1(nome)))
      if (w->isVisible()) return w;
    return nullptr;
  };
  QWidget* grupo = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (grupo = visivel("navGrupo_vendas")) != nullptr; }));
  // The entry inside a menu group is awaited after the click on the group, because it becomes
  // visible when the group opens.
  QTest::mouseClick(grupo, Qt::LeftButton, {}, grupo->rect().center());
  QWidget* historico = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (historico = visivel("navItem_vendas_historico")) != nullptr; }));
  QTest::mouseClick(historico, Qt::LeftButton, {}, historico->rect().center());
  VendasHistoricoScreen* vendas = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (vendas = qobject_cast<VendasHistoricoScreen*>(layout->telaAtual())) != nullptr; }));
  const auto abrirVenda = [&](const QString& id) {
    // A model with just the id is enough to open the detail; the checks below rely on amounts and
    // session names that this stub does not contain, so they come from the stored sale. The lambda
    // uses vendas, which must be set before the call.
    VendaModel v;
    v.id = id;
    vendas->abrirDetalhe(v);  // the row's click
    return waitUntil([&] { return vendas->detalhe() && vendas->detalhe()->isVisible(); });
  };

  // the resumed sale cancelled with a reason; its detail names the session, not its id
  ASSERT_TRUE(abrirVenda(vendaRetomada));
  ASSERT_TRUE(waitUntil([&] {
    return dlTextosVisiveis().contains(QStringLiteral("Caixa #SESSAO-0001")) &&
           dlBotao(vendas->detalhe(), QStringLiteral("Cancelar Venda"));
  })) << dlTextosVisiveis().toStdString();
  // The day has a single session, so no condition is needed. The raw id is fetched to prove that
  // it appears in none of the visible texts, while the readable session name does.
  const QString caixaId = dlTexto("SELECT id FROM caixas");
  EXPECT_TRUE(dlTextosVisiveis().contains(QStringLiteral("Caixa #SESSAO-0001"))) << dlTextosVisiveis().toStdString();
  for (const QString& l : dlTextosVisiveis().split(QLatin1Char('\n')))
    EXPECT_FALSE(l.contains(caixaId)) << l.toStdString();
  dlPressionar(dlBotao(vendas->detalhe(), QStringLiteral("Cancelar Venda")));
  ModalCancelamentoVendaDialog* cancelamento = nullptr;
  // The dialog first works out what the cancellation will involve. Acting before the plan is there
  // and the loading has ended would press buttons of an unfinished dialog.
  ASSERT_TRUE(waitUntil([&] {
    return (cancelamento = dlModal<ModalCancelamentoVendaDialog>()) && cancelamento->plano() &&
           !cancelamento->carregando();
  }));
  auto* motivo = cancelamento->findChild<QComboBox*>();
  ASSERT_NE(motivo, nullptr);
  motivo->setFocus(Qt::TabFocusReason);
  // One step down from the initial entry selects the first real reason; the text is asserted at
  // once, so a reordered list fails here and not later in the stored record.
  QTest::keyClick(motivo, Qt::Key_Down);  // "Cliente desistiu"
  ASSERT_EQ(motivo->currentText(), QStringLiteral("Cliente desistiu"));
  QCoreApplication::processEvents();  // the dialog takes the pick at its next turn (the stored reason says it did)
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoConfirmar"));
  // Cancelling touches the sale, the stock and the session, so the dialog's final stage is awaited
  // before any row is read.
  ASSERT_TRUE(waitUntil([&] { return cancelamento->etapa() == ModalCancelamentoEtapa::concluido; }, 20000))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {vendaRetomada}), QStringLiteral("CANCELADA"));
  EXPECT_EQ(dlTexto("SELECT reason_code FROM sale_cancellations WHERE sale_id = ?", {vendaRetomada}),
            QStringLiteral("Cliente desistiu"));
  // The cancelled sale had been paid with 1200 in cash, which leaves the drawer again: 17250 -
  // 1200 = 16050.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 16050);
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoVoltarPdv"));
  ASSERT_TRUE(waitUntil([] { return dlModal<ModalCancelamentoVendaDialog>() == nullptr; }));
  dlFecharAvisos();

  // part of the mixed sale returned: the beans, R$ 8,50 back from the drawer
  ASSERT_TRUE(waitUntil([&] { return vendas->lista() && vendas->lista()->isVisible(); }));
  // The list must be visible again before this call, as the condition above it demands; the detail
  // still showing the cancelled sale could otherwise be mistaken for the new one.
  ASSERT_TRUE(abrirVenda(vendaMista));
  ASSERT_TRUE(waitUntil([&] { return dlBotao(vendas->detalhe(), QStringLiteral("Estornar / Devolução")) != nullptr; }))
      << dlTextosVisiveis().toStdString();
  dlPressionar(dlBotao(vendas->detalhe(), QStringLiteral("Estornar / Devolução")));
  ModalDevolucaoVenda* devolucao = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The button for the partial mode is declared inside the poll because it serves only as a sign
    // that the dialog is drawn; it is looked up afresh when pressed.
    QPushButton* parcial = nullptr;
    return (devolucao = dlModal<ModalDevolucaoVenda>()) && !devolucao->carregando() &&
           (parcial = devolucao->findChild<QPushButton*>("modoParcial")) && parcial->isVisible();
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(devolucao->findChild<QPushButton*>("modoParcial"));
  // only the beans: each line's box set as wanted, by the keyboard
  int linhas = 0;
  // The counter is reset on each poll since the lines may be redrawn in between. Two are expected,
  // the coffee and the beans, and a smaller number means that the lines are still being built.
  ASSERT_TRUE(waitUntil([&] {
    linhas = 0;
    for (QCheckBox* c : devolucao->findChildren<QCheckBox*>())
      if (c->isVisible() && c->parentWidget()->objectName() == QLatin1String("devolucaoLinha")) ++linhas;
    return linhas == 2;
  })) << dlTextosVisiveis().toStdString();
  {
    // paid partly by Pix, the refund is offered by Pix: the cashier takes it from the drawer instead
    auto* forma = devolucao->findChild<AppDropdown*>("devolucaoForma");
    // The named dropdown is a wrapper and the real combo box is its child; both are asserted so
    // that a changed widget structure fails with a clear place.
    ASSERT_NE(forma, nullptr);
    auto* combo = forma->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("PIX"));
    combo->setFocus(Qt::TabFocusReason);
    // One step up from Pix reaches the cash entry, so the step depends on their order in the list.
    // The wait's result is ignored on purpose: the expectation after it prints the method that was
    // actually selected.
    QTest::keyClick(combo, Qt::Key_Up);
    (void)waitUntil([&] { return devolucao->selecao().formaReembolso() == QStringLiteral("DINHEIRO"); }, 2000);
    EXPECT_EQ(devolucao->selecao().formaReembolso(), QStringLiteral("DINHEIRO"));
    auto* caixaDaDevolucao = devolucao->findChild<QCheckBox*>("devolucaoCaixa");
    ASSERT_NE(caixaDaDevolucao, nullptr);
    EXPECT_EQ(caixaDaDevolucao->text(), QStringLiteral("Registrar saída/estorno no Caixa #SESSAO-0001 Aberto"));
    // Space toggles the box, so it is pressed only if the box is still empty; pressing it on a box
    // that is already ticked would turn the drawer entry off.
    if (!caixaDaDevolucao->isChecked()) {
      caixaDaDevolucao->setFocus(Qt::TabFocusReason);
      QTest::keyClick(caixaDaDevolucao, Qt::Key_Space);
      (void)waitUntil([&] { return devolucao->selecao().devolverAoCaixa(); }, 2000);
    }
    EXPECT_TRUE(devolucao->selecao().devolverAoCaixa());
  }
  // Each line's box is brought to the wanted state from whatever state it starts in. A ticked
  // coffee is unticked, a ticked beans line is skipped, and an unticked beans line is ticked.
  for (QCheckBox* c : devolucao->findChildren<QCheckBox*>()) {
    if (!c->isVisible() || c->parentWidget()->objectName() != QLatin1String("devolucaoLinha")) continue;
    bool feijao = false;
    // The line is identified by the product name in one of its labels, since the box itself
    // carries no product. The match ignores the rest of the label, such as a package size.
    for (QLabel* l : c->parentWidget()->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("Feijão"))) feijao = true;
    if (c->isChecked() == feijao) continue;
    c->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c, Qt::Key_Space);
    (void)waitUntil([&] { return c->isChecked() == feijao; }, 2000);
  }
  // The refund equals the price of the beans, 850, which proves the selection: with the coffee
  // still included it would be 2050.
  ASSERT_TRUE(waitUntil([&] { return devolucao->selecao().valorTotalEstornoCentavos() == 850; }))
      << devolucao->selecao().valorTotalEstornoCentavos();
  dlPressionar(devolucao->findChild<AppButton*>("devolucaoConfirmar"));
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM devolucoes_venda") == 1; }, 10000))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_total_centavos FROM devolucoes_venda"), 850);
  // A partial return keeps the sale FINALIZADA and marks the return as not total. The dashboard
  // later counts this sale as finished and subtracts just what was refunded.
  EXPECT_EQ(dlValor("SELECT is_total FROM devolucoes_venda"), 0);
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {vendaMista}), QStringLiteral("FINALIZADA"));
  // The one pack sold in the mixed sale is back, so the stock equals the value read before the
  // first sale.
  EXPECT_EQ(estoque("1006"), estoqueFeijao);
  EXPECT_EQ(dlTexto("SELECT status_reembolso FROM devolucoes_venda"), QStringLiteral("CONCLUIDO"));
  // The refund was switched to cash, so the drawer loses it: 16050 - 850 = 15200. Had the offered
  // Pix been kept, this figure would not be the one to expect.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 15200);
  dlTeclar(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<ModalDevolucaoVenda>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();
  // The place of these checks matters. At this moment the day has two finished sales, the mixed
  // one and the one on account, one cancelled sale and one partial return; the purchase and the
  // table's bill come later and would change the figures.
  DiaDaLojaResumos::conferirContadoresDoHistorico(vendas);

  // ---- after the partial return: one gross profit for the day in the income statement, the
  // dashboard, the sales by product and the ABC curve, and on the ABC and income statement screens
  DiaDaLojaResumos::conferirLucroDoDia();
  DiaDaLojaResumos::conferirLucroNasTelas(layout);
  DiaDaLojaResumos::conferirFluxoDeDoisMeses(layout);

  // ---- the day in the back office: the stock movements and the dashboard say what the counter did
  const auto abrirModulo = [&](const char* grupoId, const char* itemId) {
    // Opens a menu entry by group and item name, and returns false on a timeout so that the
    // caller's assertion names the place. It does not wait for the screen itself, which is why
    // each call is followed by a wait on telaAtual.
    QWidget* g = nullptr;
    if (!waitUntil([&] { return (g = visivel(grupoId)) != nullptr; })) return false;
    QWidget* it = visivel(itemId);
    // The group is clicked only while its entry is hidden. When the group is already open, a
    // further click could fold it and hide the entry that is about to be pressed.
    if (!it) {
      QTest::mouseClick(g, Qt::LeftButton, {}, g->rect().center());
      if (!waitUntil([&] { return (it = visivel(itemId)) != nullptr; })) return false;
    }
    QTest::mouseClick(it, Qt::LeftButton, {}, it->rect().center());
    return true;
  };
  ASSERT_TRUE(abrirModulo("navGrupo_estoque", "navItem_estoque_movimentacoes"));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<EstoqueScreen*>(layout->telaAtual()) != nullptr; }));
  // every sale line left the stock through the ledger, and the partial return came back in
  EXPECT_GT(dlValor("SELECT COUNT(*) FROM movimentacoes_estoque WHERE quantidade < 0"), 0);
  EXPECT_EQ(estoque("1006"), estoqueFeijao);

  // ---- a purchase after the sales: ten coffees from a supplier at a new cost, ordered in the
  // purchase orders' form (F2), the unsaved order kept when the menu is clicked half-way, sent and
  // received. The supplier and its product link come through the program's repositories.
  const QString cafeDoDia = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1004'");
  // The coffee's stock is read again here because one unit has been sold since the start of the
  // day; the receipt is measured against this newer value.
  const qint64 cafeAntesDaCompra = estoque("1004");
  // The old cost is kept for two checks after the receipt: the product must take the new cost, and
  // the lines sold earlier must still carry this one.
  const qint64 custoCafeAntes = dlValor("SELECT preco_custo_centavos FROM produtos WHERE id = ?", {cafeDoDia});
  constexpr qint64 kCustoNovoCafe = 860;
  // If the demonstration's cost were already 860, the later check that the receipt changed it
  // would pass without proving anything.
  ASSERT_NE(custoCafeAntes, kCustoNovoCafe);
  {
    auto db = DatabaseHelper::instance().database();
    FornecedorModel serra(QStringLiteral("Distribuidora Serra Azul"), QStringLiteral("forn-serra"));
    // The scope object is not used by name; it works by being alive while the repositories write,
    // so it must be declared before them and stay in this block.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    FornecedorRepository(db, SyncOutboxPort::padrao()).insert(serra);
    ProdutoFornecedorModel vinculo;
    vinculo.produtoId = cafeDoDia;
    vinculo.fornecedorId = serra.id;
    ASSERT_TRUE(ProdutoFornecedorRepository(db, SyncOutboxPort::padrao()).salvar(vinculo));
    // The supplier was inserted straight into the database, so the provider's list in memory does
    // not know it. Reloading and waiting for its id makes sure the order form can offer it.
    QPointer<FornecedorProvider> fornecedores = layout->registry()->as<FornecedorProvider>(HolderId::fornecedor);
    ASSERT_TRUE(fornecedores);
    fornecedores->carregarFornecedores();
    ASSERT_TRUE(waitUntil([&] {
      for (const FornecedorModel& f : fornecedores->fornecedores())
        if (f.id == serra.id) return true;
      return false;
    }));
  }
  ASSERT_TRUE(abrirModulo("navGrupo_compras", "navItem_compras_pedidos"));
  PedidosCompraScreen* pedidos = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (pedidos = qobject_cast<PedidosCompraScreen*>(layout->telaAtual())) != nullptr; }));
  // the menu was clicked last: the screen's key works from there
  dlTeclar(Qt::Key_F2);
  PedidoCompraFormScreen* pedido = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (pedido = qobject_cast<PedidoCompraFormScreen*>(pedidos->paginaAberta())) != nullptr && pedido->isVisible();
  })) << "F2 opened no purchase order";
  {
    auto* combo = pedido->findChild<AppDropdown*>(QStringLiteral("dropFornecedor"))->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setFocus(Qt::TabFocusReason);
    // The combo is walked down one entry at a time until its data is the supplier's id. The bound
    // by count ends the loop when the id is absent, and the wait that follows then fails.
    for (int i = 0; i < combo->count() && combo->currentData().toString() != QLatin1String("forn-serra"); ++i)
      QTest::keyClick(combo, Qt::Key_Down);
  }
  // The form loads the supplier's products after the choice. One is expected, because a single
  // product was linked to this supplier above.
  ASSERT_TRUE(waitUntil([&] {
    return pedido->fornecedor() && pedido->fornecedor()->id == QLatin1String("forn-serra") &&
           pedido->produtosDoFornecedor().size() == 1;
  })) << dlTextosVisiveis().toStdString();
  // the supplier's product found by name, picked with Enter; the quantity and the cost typed, Enter
  // from field to field, and Enter on the cost adds the line
  pedido->buscaProduto()->input()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Caf"));
  ASSERT_TRUE(waitUntil([&] { return pedido->buscaProduto()->sugestoes().size() == 1; }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  // Picking the product must also move the focus to the quantity, since the next digits are typed
  // without clicking anywhere.
  ASSERT_TRUE(waitUntil([&] {
    return pedido->produtoSelecionado() && pedido->produtoSelecionado()->id == cafeDoDia &&
           pedido->campo(QStringLiteral("qtd"))->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("10"));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pedido->campo(QStringLiteral("custo"))->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // As in the other money fields the digits are centavos: 860 shows as 8,60, the unit cost that
  // the receipt later writes to the product.
  dlDigitar(QStringLiteral("860"));
  ASSERT_TRUE(waitUntil([&] { return pedido->campo(QStringLiteral("custo"))->text() == QLatin1String("8,60"); }))
      << pedido->campo(QStringLiteral("custo"))->text().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return pedido->itens().size() == 1; })) << dlTextosVisiveis().toStdString();
  EXPECT_EQ(pedido->itens().first().precoCustoUnitarioCentavos, kCustoNovoCafe);
  // Ten units at 860 make 8600, the value that returns as the order's total, the note's total and
  // the amount to pay.
  EXPECT_EQ(pedido->totalItensCentavos(), 10 * kCustoNovoCafe);
  // the products' links, half-way through the order: the form asks before it is left, and stays
  QPointer<PedidoCompraFormScreen> pedidoAberto(pedido);
  QWidget* vinculos = nullptr;
  // The purchase group is still open, so its entry is visible without opening the group again. The
  // click goes to another page of the menu while the order has an unsaved line.
  ASSERT_TRUE(waitUntil([&] { return (vinculos = visivel("navItem_compras_produto_fornecedor")) != nullptr; }));
  QTest::mouseClick(vinculos, Qt::LeftButton, {}, vinculos->rect().center());
  QWidget* pergunta = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The question is a window of its own, recognised by its object name. It may show up after
    // several polls, and pergunta stays null until then.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("formDescartarAlteracoes")) pergunta = w;
    return pergunta != nullptr;
  })) << "the half-filled order was left without the question";
  dlPressionar(pergunta->findChild<AppButton*>(QStringLiteral("formContinuarEditando")));
  ASSERT_TRUE(waitUntil([&] { return !pergunta->isVisible(); }));
  // The guarded pointer reads null if the form had been destroyed. The next assertions add that
  // the screen, the page and the single order line are the same as before the question.
  ASSERT_TRUE(pedidoAberto) << "the order was discarded";
  ASSERT_EQ(layout->telaAtual(), pedidos);
  ASSERT_EQ(pedidos->paginaAberta(), pedido);
  EXPECT_EQ(pedido->itens().size(), 1);
  dlPressionar(pedido->findChild<AppButton*>(QStringLiteral("botaoSalvarEnviar")));
  // Saving and sending is one button, so the order must appear directly with the status ENVIADO.
  // One order exists in the file, which lets the following queries go without a condition.
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM pedidos_compra WHERE status = 'ENVIADO'") == 1; }))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM pedido_compra_itens"), 1);
  EXPECT_EQ(dlValor("SELECT total_pedido_centavos FROM pedidos_compra"), 10 * kCustoNovoCafe);
  ASSERT_TRUE(waitUntil([&] { return pedidos->paginaAberta() == nullptr; }));
  dlFecharAvisos();
  // the order's row action: its receipt, confirmed as the note came
  QPointer<CompraProvider> compras = layout->registry()->as<CompraProvider>(HolderId::compra);
  ASSERT_TRUE(compras);
  // The row action works on the provider's loaded list, not on the file. Row 0 is the right one
  // once that list has finished loading and holds its single order.
  ASSERT_TRUE(waitUntil([&] { return !compras->isLoading() && compras->pedidos().size() == 1; }));
  pedidos->executarAcaoPrincipal(0);
  RecebimentoMercadoriaScreen* recebimento = nullptr;
  // The receipt page is ready when its check list has the order's line; confirming an empty list
  // would receive nothing.
  ASSERT_TRUE(waitUntil([&] {
    return (recebimento = qobject_cast<RecebimentoMercadoriaScreen*>(pedidos->paginaAberta())) != nullptr &&
           recebimento->conferencia().size() == 1;
  })) << dlTextosVisiveis().toStdString();
  recebimento->numeroNota()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("4471"));
  dlPressionar(recebimento->findChild<AppButton*>(QStringLiteral("botaoConfirmarEntrada")));
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM pedido_compra_recebimentos") == 1; }, 10000))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_total_nota_centavos FROM pedido_compra_recebimentos"), 10 * kCustoNovoCafe);
  EXPECT_EQ(dlTexto("SELECT status FROM pedidos_compra"), QStringLiteral("RECEBIDO"));
  // The receipt adds the ten ordered units, and the product's cost becomes 860.
  EXPECT_EQ(estoque("1004"), cafeAntesDaCompra + 10);
  EXPECT_EQ(dlValor("SELECT preco_custo_centavos FROM produtos WHERE id = ?", {cafeDoDia}), kCustoNovoCafe);
  // the sale lines keep the cost they were sold at
  EXPECT_EQ(dlValor("SELECT MIN(preco_custo_centavos) FROM venda_itens WHERE produto_id = ?", {cafeDoDia}),
            custoCafeAntes);
  dlFecharAvisos();
  QWidget* inicio = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (inicio = visivel("navGrupo_dashboard")) != nullptr; }));
  QTest::mouseClick(inicio, Qt::LeftButton, {}, inicio->rect().center());
  DashboardScreen* painelInicio = nullptr;
  // The dashboard loads on its own, so a finished load with at least one sale is awaited before
  // its figures are compared with queries on the file.
  ASSERT_TRUE(waitUntil([&] {
    return (painelInicio = qobject_cast<DashboardScreen*>(layout->telaAtual())) && !painelInicio->isCarregando() &&
           painelInicio->dados().qtdVendas > 0;
  }));
  // Two sales count here: the mixed one for 2050 and the one on account for 450. The cancelled one
  // is left out. Revenue is therefore 2500 less the 850 returned, which is 1650.
  EXPECT_EQ(painelInicio->dados().qtdVendas, dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"));
  // the revenue less what the return gave back
  EXPECT_EQ(painelInicio->dados().faturamentoCentavos,
            dlValor("SELECT SUM(total_centavos) FROM vendas WHERE status = 'FINALIZADA'") -
                dlValor("SELECT SUM(valor_total_centavos) FROM devolucoes_venda"));
  DiaDaLojaResumos::conferirPainel(painelInicio);

  // the idle screen's welcome line, typed in the back office, is what the file holds
  ASSERT_TRUE(abrirModulo("navGrupo_configuracoes", "navItem_conf_propagandas"));
  PropagandasScreen* propagandas = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (propagandas = qobject_cast<PropagandasScreen*>(layout->telaAtual())) != nullptr; }));
  // The field may already hold a greeting, so its whole text is selected first and the typing
  // replaces it.
  propagandas->mensagem()->setFocus(Qt::TabFocusReason);
  propagandas->mensagem()->selectAll();
  dlDigitar(QStringLiteral("Bom dia e boas compras!"));
  // The pending mark is checked before and after saving: it has to appear with the edit and
  // disappear once the file holds the new text.
  EXPECT_TRUE(propagandas->alteracoesPendentes());
  AppButton* salvarPropagandas = nullptr;
  for (AppButton* b : propagandas->findChildren<AppButton*>())
    if (b->text().contains(QStringLiteral("Salvar alterações"))) salvarPropagandas = b;
  ASSERT_NE(salvarPropagandas, nullptr);
  dlPressionar(salvarPropagandas);
  ASSERT_TRUE(waitUntil([] {
    return dlTexto("SELECT valor FROM configuracoes WHERE chave = 'tela_descanso_mensagem_boas_vindas'") ==
           QStringLiteral("Bom dia e boas compras!");
  }));
  EXPECT_FALSE(propagandas->alteracoesPendentes());

  // ---- the bell: the demonstration's examples; the cash difference opened from the panel,
  // read and resolved by hand, as the file says
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM notificacoes") >= 8; }));
  // The notification is found by title and pending state, and its id is kept. After it is resolved
  // the same query would no longer find it.
  const QString divergencia =
      dlTexto("SELECT id FROM notificacoes WHERE titulo = 'Divergência de caixa' AND status_resolucao = 'pendente'");
  ASSERT_FALSE(divergencia.isEmpty());
  QWidget* sino = nullptr;
  // The bell is pressed after its badge shows a text, meaning that the notifications have been
  // loaded into the header.
  ASSERT_TRUE(waitUntil([&] {
    auto* badge = layout->findChild<QLabel*>(QStringLiteral("headerSinoBadge"));
    return (sino = visivel("headerSino")) != nullptr && badge && badge->isVisible() && !badge->text().isEmpty();
  }));
  QTest::mouseClick(sino, Qt::LeftButton, {}, sino->rect().center());
  NotificacoesPopover* painelSino = nullptr;
  QWidget* linhaDivergencia = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The panel is a separate top-level window, and its rows carry the notification's id as a
    // property. Matching by id avoids depending on the row order or on similar titles.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<NotificacoesPopover*>(w); p && p->isVisible()) painelSino = p;
    if (!painelSino) return false;
    for (QWidget* r : painelSino->findChildren<QWidget*>(QStringLiteral("popoverLinha")))
      if (r->isVisible() && r->property("notificacaoId").toString() == divergencia) linhaDivergencia = r;
    return linhaDivergencia != nullptr;
  }));
  QTest::mouseClick(linhaDivergencia, Qt::LeftButton, {}, QPoint(20, 10));
  NotificacoesScreen* telaNotificacoes = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (telaNotificacoes = qobject_cast<NotificacoesScreen*>(layout->telaAtual())) && telaNotificacoes->emDetalhe();
  }));
  EXPECT_EQ(telaNotificacoes->selecionada()->id, divergencia);
  // Opening the detail is what marks the notification as read, in the recipient's row and not in
  // the notification itself. One recipient is expected to have read it.
  ASSERT_TRUE(waitUntil([&] {
    return dlValor("SELECT COUNT(*) FROM notificacao_destinatarios WHERE notificacao_id = ? AND lida = 1",
                   {divergencia}) == 1;
  }));
  reativar();
  dlPressionar(dlBotao(telaNotificacoes, QStringLiteral("Marcar como Resolvida")));
  // The query returns a text only if the status is resolved, so one comparison checks both the new
  // state and that the resolution is recorded as done by hand.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT resolvido_por FROM notificacoes WHERE id = ? AND status_resolucao = 'resolvida'",
                   {divergencia}) == QStringLiteral("Usuário Manualmente");
  }));
  // The action must vanish once it has been used, so that the same notification cannot be resolved
  // twice from this page.
  EXPECT_TRUE(waitUntil([&] { return dlBotao(telaNotificacoes, QStringLiteral("Marcar como Resolvida")) == nullptr; }));

  // ---- the help centre from the header: a question typed, its article opened and counted
  QWidget* ajuda = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ajuda = visivel("headerAjuda")) != nullptr; }));
  QTest::mouseClick(ajuda, Qt::LeftButton, {}, ajuda->rect().center());
  CentralAjudaScreen* centralAjuda = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (centralAjuda = qobject_cast<CentralAjudaScreen*>(layout->telaAtual())) != nullptr; }));
  reativar();
  centralAjuda->busca()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("sangria"));
  QWidget* resultado = nullptr;
  // Results are matched by the article's id, since the searched word may bring up several
  // articles. The search runs while typing, so the list is polled.
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : centralAjuda->findChildren<QWidget*>(QStringLiteral("ajudaResultado")))
      if (w->isVisible() && w->property("artigoId").toString() == QLatin1String("como-abrir-fechar-caixa"))
        resultado = w;
    return resultado != nullptr;
  }));
  // The view counter is read just before the click, because the article may already have views.
  // Opening it must add exactly one.
  const qint64 vistas = dlValor("SELECT visualizacoes FROM ajuda_artigos WHERE id = 'como-abrir-fechar-caixa'");
  QTest::mouseClick(resultado, Qt::LeftButton, {}, QPoint(20, 10));
  AjudaArtigoScreen* artigoAjuda = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // All widgets are searched, not just the current screen's children, so the article is found
    // wherever it is shown. It counts once it is visible and its content has loaded.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* a = qobject_cast<AjudaArtigoScreen*>(w); a && a->isVisible() && a->artigo()) artigoAjuda = a;
    return artigoAjuda != nullptr;
  }));
  EXPECT_EQ(artigoAjuda->artigo()->titulo, QStringLiteral("Como abrir e fechar o caixa (Turnos)"));
  ASSERT_TRUE(waitUntil([&] {
    return dlValor("SELECT visualizacoes FROM ajuda_artigos WHERE id = 'como-abrir-fechar-caixa'") == vistas + 1;
  }));
  // The guarded pointer makes the way back observable: it turns null when the article page is
  // destroyed, and not merely hidden.
  QPointer<AjudaArtigoScreen> artigoAberto(artigoAjuda);
  QWidget* voltarAjuda = nullptr;
  for (QWidget* w : artigoAjuda->findChildren<QWidget*>(QStringLiteral("ajudaVoltar")))
    if (w->isVisible()) voltarAjuda = w;
  ASSERT_NE(voltarAjuda, nullptr);
  QTest::mouseClick(voltarAjuda, Qt::LeftButton, {}, voltarAjuda->rect().center());
  ASSERT_TRUE(waitUntil([&] { return artigoAberto.isNull(); }));

  // ---- the evening's snack bar: the establishment set to restaurant in the company settings
  // brings the service section into the menu; table 1 orders two coffees, the kitchen gets them,
  // and the bill, with its 10 % service fee, is paid in cash into the same drawer
  EXPECT_EQ(visivel("navGrupo_rest_atendimento"), nullptr);
  ASSERT_TRUE(abrirModulo("navGrupo_configuracoes", "navItem_conf_empresa_geral"));
  EmpresaConfiguracoesScreen* configEmpresa = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (configEmpresa = qobject_cast<EmpresaConfiguracoesScreen*>(layout->telaAtual())) != nullptr; }));
  AppRadio* opcaoRestaurante = nullptr;
  // Of the visible radio buttons the one not selected is taken. This works because two kinds of
  // establishment are offered and the shop starts as retail.
  ASSERT_TRUE(waitUntil([&] {
    for (AppRadio* r : configEmpresa->findChildren<AppRadio*>())
      if (r->isVisible() && !r->isSelected()) opcaoRestaurante = r;  // retail is the one chosen
    return opcaoRestaurante != nullptr;
  }));
  reativar();
  opcaoRestaurante->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_Space);
  // The choice is first checked in the screen's state, then in the file after saving, so a failure
  // tells whether the key or the save went wrong.
  EXPECT_EQ(configEmpresa->estado().tipoEstabelecimento, QStringLiteral("RESTAURANTE"));
  AppButton* salvarEmpresa = nullptr;
  for (AppButton* b : configEmpresa->findChildren<AppButton*>())
    if (b->isVisible() && b->text().contains(QStringLiteral("Salvar Alterações"))) salvarEmpresa = b;
  dlPressionar(salvarEmpresa);
  ASSERT_TRUE(waitUntil([] {
    return dlTexto("SELECT valor FROM configuracoes WHERE chave = 'tipo_estabelecimento'") ==
           QStringLiteral("RESTAURANTE");
  }));
  QWidget* atendimento = nullptr;
  // The menu group was absent before the save and must now appear in the running program, without
  // a restart.
  ASSERT_TRUE(waitUntil([&] { return (atendimento = visivel("navGrupo_rest_atendimento")) != nullptr; }));
  QTest::mouseClick(atendimento, Qt::LeftButton, {}, atendimento->rect().center());
  MapaMesasScreen* mapa = nullptr;
  // The map is usable when its tables have been loaded; the cards looked up next are drawn from
  // them.
  ASSERT_TRUE(waitUntil(
      [&] { return (mapa = qobject_cast<MapaMesasScreen*>(layout->telaAtual())) && !mapa->mesas().isEmpty(); }));
  const auto cartaoDaMesa = [&](int numero) -> QWidget* {
    // Returns the visible card with this table number, or null so that the caller can poll. The
    // number is read from a property and not from the card's text.
    for (QWidget* c : mapa->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
      if (c->isVisible() && c->property("numero").toInt() == numero) return c;
    return nullptr;
  };
  QWidget* mesa1 = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (mesa1 = cartaoDaMesa(1)) != nullptr; }));
  // the click lands on what lies on top of the card: its touch area
  QWidget* toqueMesa1 = mesa1->childAt(mesa1->rect().center());
  while (toqueMesa1 && toqueMesa1->parentWidget() != mesa1) toqueMesa1 = toqueMesa1->parentWidget();
  // childAt may return a widget nested deep inside the card, so the loop climbed to the card's
  // direct child, which is the one that receives the click. The card's centre is converted to that
  // child's coordinates for the mouse event.
  ASSERT_NE(toqueMesa1, nullptr);
  // The spy is created before the click, so a signal sent while the click is being handled is
  // counted. The check further down looks at the count first, because wait only notices signals
  // that arrive after it is called.
  QSignalSpy comandaDaMesa1(mapa, &MapaMesasScreen::comandaCarregada);
  QTest::mouseClick(toqueMesa1, Qt::LeftButton, {}, toqueMesa1->mapFrom(mesa1, mesa1->rect().center()));
  ASSERT_TRUE(waitUntil([&] { return mapa->mesaSelecionada() && mapa->mesaSelecionada()->numero == 1; }));
  ASSERT_TRUE(comandaDaMesa1.count() > 0 || comandaDaMesa1.wait(5000));  // its bill, as the file has it
  const QString mesaId = mapa->mesaSelecionada()->id;
  const QString cafeId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1004'");
  // One sold in the morning and ten received have changed the coffee's stock, so a fresh starting
  // value is taken for the table's two units.
  const qint64 cafeAntesDaMesa = estoque("1004");
  QToolButton* maisCafe = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* linha : mapa->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
      if (linha->isVisible() && linha->property("produtoId").toString() == cafeId)
        maisCafe = linha->findChild<QToolButton*>(QStringLiteral("adicionarProduto"));
    return maisCafe != nullptr;
  }));
  // Two presses on the same product give one line with quantity 2, not two lines. The subtotal is
  // 2 x 1200 = 2400 before the service fee.
  QTest::mouseClick(maisCafe, Qt::LeftButton);
  QTest::mouseClick(maisCafe, Qt::LeftButton);
  ASSERT_EQ(mapa->itens().size(), 1);
  EXPECT_EQ(mapa->subtotalCentavos(), 2 * 1200);
  // the bill's panel is drawn again after each line: its button is the one left on screen
  AppButton* enviarCozinha = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // Both values are reset on each poll. Exactly one button must exist, because during a redraw
    // the previous panel's button may still be there, and pressing that one would act on a panel
    // about to disappear.
    enviarCozinha = nullptr;
    int botoes = 0;
    for (AppButton* b : mapa->findChildren<AppButton*>(QStringLiteral("botaoEnviarCozinha")))
      if (++botoes == 1 && b->isVisible() && b->isEnabled()) enviarCozinha = b;
    return botoes == 1 && enviarCozinha != nullptr;
  }));
  // This spy too is set up before the action that triggers it. Its count and the screen's own
  // sending flag are checked later, before the next key.
  QSignalSpy enviadoACozinha(mapa, &MapaMesasScreen::pedidoEnviado);
  dlPressionar(enviarCozinha);
  // The join reaches the table through the order, and the quantity is part of the condition, so
  // two lines of one unit would not satisfy it. The failure message lists what the kitchen's rows
  // really contain.
  ASSERT_TRUE(waitUntil([&] {
    return dlValor(
               "SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id "
               "WHERE p.mesa_id = ? AND i.produto_id = ? AND i.quantidade = 2",
               {mesaId, cafeId}) == 1;
  }))
      << dlTexto(
             "SELECT group_concat(p.mesa_id || ':' || i.produto_id || ':' || i.quantidade) FROM "
             "restaurante_pedido_itens i "
             "JOIN restaurante_pedidos p ON p.id = i.pedido_id")
             .toStdString()
      << " / " << mesaId.toStdString() << " " << cafeId.toStdString() << " / " << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}), QStringLiteral("OCUPADA"));
  // Sales already exist, so their number is kept and the bill must raise it by one.
  const qint64 vendasAntesDaMesa = dlValor("SELECT COUNT(*) FROM vendas");
  // the send is over when the screen says so (its keys wait for it)
  ASSERT_TRUE(waitUntil([&] { return enviadoACozinha.count() == 1 && !mapa->enviando(); }));
  dlFecharAvisos();
  reativar();
  // On the table map F5 opens the bill, while at the counter it removes a line and in the checkout
  // it finishes the sale.
  dlTeclar(Qt::Key_F5);
  FechamentoMesaDialog* conta = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (conta = dlModal<FechamentoMesaDialog>()) && !conta->carregando(); }))
      << dlOndeEstaOFoco().toStdString();
  // Two coffees make 2400, the 10 % fee adds 240, and the bill comes to 2640.
  EXPECT_EQ(conta->totalContaCentavos(), 2640);
  ASSERT_TRUE(waitUntil([&] { return conta->campoValor()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  QTest::keyClick(dlAlvoDoTeclado(), Qt::Key_A, Qt::ControlModifier);
  // Here the amount is typed with its comma, unlike the fields that take bare centavos.
  dlDigitar(QStringLiteral("30,00"));
  dlTeclar(Qt::Key_Return);
  // The first Enter records the payment and the second one, below, closes the bill. Nothing left
  // to pay is the condition between them. The change is 3000 - 2640 = 360.
  ASSERT_TRUE(waitUntil([&] { return conta->restanteCentavos() == 0; }));
  EXPECT_EQ(conta->trocoTotalCentavos(), 360);
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dlValor("SELECT COUNT(*) FROM vendas") == vendasAntesDaMesa + 1; }))
      << dlTextosVisiveis().toStdString();
  // A table's sale is stored under the table's name in place of a customer, which is how it is
  // told apart from the counter's sales.
  const QString vendaMesa = dlTexto("SELECT id FROM vendas WHERE cliente_nome = 'Mesa 1'");
  ASSERT_FALSE(vendaMesa.isEmpty());
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {vendaMesa}), 2640);
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {vendaMesa}), QStringLiteral("FINALIZADA"));
  // The payment keeps what was handed over, 3000, and the change, 360, while the sale keeps 2640.
  // The difference of the first two must match the third.
  EXPECT_EQ(dlValor("SELECT valor_recebido_centavos FROM venda_pagamentos WHERE venda_id = ?", {vendaMesa}), 3000);
  EXPECT_EQ(dlValor("SELECT troco_centavos FROM venda_pagamentos WHERE venda_id = ?", {vendaMesa}), 360);
  // The join proves that the bill went into the session opened in the morning; a sale without a
  // session or in another one would give 0.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM vendas v JOIN caixas c ON c.id = v.caixa_id "
                    "WHERE v.id = ? AND c.status = 'ABERTO'",
                    {vendaMesa}),
            1);
  // The table is released after the payment, so its state is awaited. It was OCUPADA from the
  // moment the kitchen received the order.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}) == QStringLiteral("LIVRE");
  }));
  EXPECT_EQ(estoque("1004"), cafeAntesDaMesa - 2);
  // The drawer gains the bill and not the note handed over: 15200 + 2640 = 17840. This is the
  // figure the closing must propose.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 15200 + 2640);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<FechamentoMesaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- back at the counter: the closing, counted with one R$ 2 note more than expected
  reativar();
  QWidget* irPdv = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (irPdv = visivel("headerPdv")) != nullptr; }));
  QTest::mouseClick(irPdv, Qt::LeftButton, {}, irPdv->rect().center());
  ASSERT_TRUE(
      waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }, 20000));
  // The counter screen is taken from the layout again, because the earlier pointer belongs to the
  // visit before the back office. Lambdas that captured tela by reference use the new value.
  tela = layout->telaPdv();
  dlFecharAvisos();
  reativar();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F11);
  ASSERT_TRUE(waitUntil([] { return dlModal<PdvResumoCaixaDialog>() != nullptr; })) << dlOndeEstaOFoco().toStdString();
  DiaDaLojaResumos::conferirResumoDoCaixa(dlModal<PdvResumoCaixaDialog>(), caixaId);
  // the summary drawn with the session's figures, the keyboard on it
  ASSERT_TRUE(waitUntil([] { return dlProntoParaTeclas(dlModal<PdvResumoCaixaDialog>()); }))
      << dlOndeEstaOFoco().toStdString();
  // F10 now reaches the summary and opens the closing. The same key at the counter would start a
  // checkout, so the summary had to be ready for keys first.
  dlTeclar(Qt::Key_F10);
  PdvFechamentoCaixaDialog* fechamento = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (fechamento = dlModal<PdvFechamentoCaixaDialog>()) != nullptr; }));
  EXPECT_EQ(fechamento->textoEsperado(), QStringLiteral("R$ 178,40"));
  // The button fills the count so that it equals the expected 17840; the difference is then made
  // on purpose with a single extra note.
  dlPressionar(fechamento->botaoPreencher());
  EXPECT_EQ(fechamento->contadoCentavos(), 17840);
  // one R$ 2 note more: its "+" button, the seventh of the notes
  QList<QPushButton*> mais;
  // The plus buttons have no name of their own and are collected by tooltip, in the order they
  // were created. The count of twelve is asserted first because the index used next depends on
  // that order, with the notes ahead of the coins.
  for (QPushButton* b : fechamento->findChildren<QPushButton*>())
    if (b->toolTip() == QLatin1String("Aumentar quantidade")) mais << b;
  ASSERT_EQ(mais.size(), 12);
  dlPressionar(mais.at(PdvFechamentoCaixaDialog::kNotas - 1));
  // One more note of R$ 2 adds 200: 17840 becomes 18040.
  EXPECT_EQ(fechamento->contadoCentavos(), 18040);
  fechamento->campoMotivo()->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_Return);  // no reason: asked for it
  EXPECT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("Informe o motivo da diferença")); }))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'"), 1);
  // The refusal may have opened a message over the closing. At most three such windows are closed,
  // and the loop stops as soon as the closing is on top, so Escape is not sent to the closing
  // itself.
  for (int i = 0; i < 3 && QApplication::activeModalWidget() && dlModal<PdvFechamentoCaixaDialog>() != fechamento;
       ++i) {
    // Escape may destroy the window, and the guarded pointer lets the following wait notice this
    // without touching freed memory.
    QPointer<QWidget> pergunta = QApplication::activeModalWidget();
    QTest::keyClick(pergunta, Qt::Key_Escape);  // the question, not the closing
    (void)waitUntil([&] { return pergunta.isNull() || QApplication::activeModalWidget() != pergunta; }, 2000);
  }
  ASSERT_TRUE(waitUntil([&] { return dlModal<PdvFechamentoCaixaDialog>() == fechamento; }));
  fechamento->campoMotivo()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Nota de troco esquecida"));
  dlTeclar(Qt::Key_Return);
  // With the reason given the session becomes FECHADO. The file still holds one session, so the
  // following queries need no condition.
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'FECHADO'") == 1; }))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas"), 17840);
  // What was counted is stored beside what was expected: 18040 - 17840 = 200. A surplus is
  // positive, and the reason is kept as the observation.
  EXPECT_EQ(dlValor("SELECT valor_fechamento_informado_centavos FROM caixas"), 18040);
  EXPECT_EQ(dlValor("SELECT diferenca_centavos FROM caixas"), 200);
  EXPECT_EQ(dlTexto("SELECT observacao FROM caixas"), QStringLiteral("Nota de troco esquecida"));
  EXPECT_EQ(dlValor("SELECT total_pix_centavos FROM caixas"), 1000);
  EXPECT_EQ(dlValor("SELECT devolucoes_centavos FROM caixas"), 1200 + 850);  // the cancelled sale's cash and the return
  DiaDaLojaResumos::conferirFechamentoERelatorios(caixaId);
  // the one receivable of the day: the sale on account
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM contas_receber"), 1);
  // The receivable belongs to the sale on account and is still complete, since closing the cash
  // settles no debts.
  EXPECT_EQ(dlValor("SELECT valor_centavos FROM contas_receber WHERE venda_id = ?", {vendaFiado}), 450);

  // ---- the back office after the closing: Dona Rosa pays her account by Pix, and the day's
  // coffee money is entered in the cash book (F2 from the menu)
  // out of the counter as before: its exit, then the panel with Enter
  ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); })) << dlOndeEstaOFoco().toStdString();
  // The exit is looked up on the new counter screen; the button found in the morning belonged to
  // the earlier visit.
  sair = tela->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  sair->click();
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (painel = w->findChild<AppButton*>("exclusivoPainel"))) return true;
    return false;
  })) << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(painel->window()); })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000));
  ASSERT_TRUE(abrirModulo("navGrupo_financeiro", "navItem_fin_receber"));
  ContasReceberScreen* receber = nullptr;
  const QString tituloFiado = dlTexto("SELECT id FROM contas_receber WHERE venda_id = ?", {vendaFiado});
  // the title's row in the table, and its "receive" icon
  int linhaFiado = -1;
  // The row is found by the customer's name and must also offer the receive action. A title that
  // is shown but cannot be settled yet keeps the wait going.
  ASSERT_TRUE(waitUntil([&] {
    receber = qobject_cast<ContasReceberScreen*>(layout->telaAtual());
    if (!receber || !receber->tabela()) return false;
    // The rows come from the table's model, so the index found is also the position that the Down
    // key has to reach.
    const QList<QVariantMap>& linhas = receber->tabela()->model()->items();
    for (int i = 0; i < linhas.size(); ++i) {
      // Dona Rosa's one title
      if (linhas.at(i).value(QStringLiteral("parte")).toString() != QLatin1String("Dona Rosa")) continue;
      for (const AppRowAction& a : receber->tabela()->model()->columns().last().actionsFor(i))
        if (a.tooltip == QStringLiteral("Receber / Baixar Título")) linhaFiado = i;
    }
    return linhaFiado >= 0;
  })) <<
      [&] {
        QStringList d;
        if (receber && receber->tabela())
          for (const QVariantMap& m : receber->tabela()->model()->items())
            d << m.value(QStringLiteral("parte")).toString() + QLatin1Char('/') +
                     m.value(QStringLiteral("valor")).toString();
        return d.join(QStringLiteral(" | ")).toStdString();
      }();
  // the row's actions by keys: the table takes the keys, Home and Down reach Dona Rosa's row;
  // Shift+F10 lists what the row draws and Escape leaves it with nothing done; the Menu key lists
  // them again and Enter on "Receber / Baixar Título" opens the settlement
  AppDataTable* tabela = receber->tabela();
  dlComoGerenciadorDeJanelas();
  tabela->view()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return tabela->view()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  // Home gives a known start, the first row, and each Down moves one further. For a title in row 2
  // that is two presses, and the selected index is asserted before the menu is opened.
  dlTeclar(Qt::Key_Home);
  for (int i = 0; i < linhaFiado; ++i) dlTeclar(Qt::Key_Down);
  ASSERT_EQ(tabela->selectedIndex(), linhaFiado);
  const auto menuDaLinha = []() -> QMenu* {
    // A popup of another kind, such as a drop-down list, gives null, so the helper can be used
    // both to wait for the row's menu and to wait for its end.
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m && m->objectName() == QLatin1String("acoesDaLinha") ? m : nullptr;
  };
  const auto retratoDoTitulo = [&] {
    // Joins the title's status and received amount, the number of settlements and the sum of the
    // account balances in one text. Comparing two such texts shows whether anything was written in
    // between, and a difference is readable in the failure message.
    return dlTexto("SELECT status || '/' || valor_recebido_centavos FROM contas_receber WHERE id = ?", {tituloFiado}) +
           QStringLiteral(" | baixas %1 | saldos %2")
               .arg(dlValor("SELECT COUNT(*) FROM titulo_baixas"))
               .arg(dlValor(
                   "SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"));
  };
  const QString antesDoMenu = retratoDoTitulo();
  QTest::keyClick(tabela->view(), Qt::Key_F10, Qt::ShiftModifier);
  QMenu* acoes = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (acoes = menuDaLinha()) != nullptr; })) << dlOndeEstaOFoco().toStdString();
  // The offered labels are kept because their order is needed later to work out how many times
  // Down has to be pressed.
  QStringList oferecidas;
  for (QAction* a : acoes->actions()) oferecidas << a->text();
  ASSERT_TRUE(oferecidas.contains(QStringLiteral("Receber / Baixar Título")))
      << oferecidas.join(QStringLiteral(", ")).toStdString();
  QTest::keyClick(acoes, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return menuDaLinha() == nullptr; }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << dlOndeEstaOFoco().toStdString();
  EXPECT_TRUE(waitUntil([&] { return tabela->view()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  // Looking at the actions and leaving must change neither the data nor the selection; the focus
  // is back on the table, so the Menu key below acts on the same row.
  EXPECT_EQ(retratoDoTitulo(), antesDoMenu);
  EXPECT_EQ(tabela->selectedIndex(), linhaFiado);
  QTest::keyClick(tabela->view(), Qt::Key_Menu);
  ASSERT_TRUE(waitUntil([&] { return (acoes = menuDaLinha()) != nullptr; })) << dlOndeEstaOFoco().toStdString();
  // The number of presses is the action's position in the list. The first action counts as already
  // current, so position 0 needs no press and position 1 needs one.
  for (int i = 0; i < oferecidas.indexOf(QStringLiteral("Receber / Baixar Título")); ++i)
    QTest::keyClick(acoes, Qt::Key_Down);
  QTest::keyClick(acoes, Qt::Key_Return);
  BaixaTituloDialog* baixa = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (baixa = dlModal<BaixaTituloDialog>()) != nullptr; }))
      << dlOndeEstaOFoco().toStdString();
  // The dialog proposes the full remaining amount once the title is loaded. Confirming before that
  // could settle something other than the whole debt.
  ASSERT_TRUE(waitUntil([&] { return baixa->quitacaoTotal(); })) << baixa->restanteCentavos();
  // The balances are summed over the accounts that are not deleted, so the check holds whichever
  // account the money goes to.
  const qint64 saldosAntes =
      dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL");
  dlPressionar(baixa->botaoConfirmar());
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM contas_receber WHERE id = ?", {tituloFiado}) == QStringLiteral("RECEBIDO");
  })) << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_recebido_centavos FROM contas_receber WHERE id = ?", {tituloFiado}), 450);
  // Settlements that were reversed would carry another status, so the filter on EFETIVADA counts
  // only the money that really stands: 450, the full debt.
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE titulo_id = ? AND status = "
                    "'EFETIVADA'",
                    {tituloFiado}),
            450);
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"),
            saldosAntes + 450);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<BaixaTituloDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  ASSERT_TRUE(abrirModulo("navGrupo_financeiro", "navItem_fin_livro"));
  // the book shown with the day's entries, as the user sees it before the next key
  ASSERT_TRUE(waitUntil([&] {
    auto* livro = qobject_cast<LivroCaixaScreen*>(layout->telaAtual());
    return livro && livro->tabela() && !livro->tabela()->model()->items().isEmpty();
  }));
  DiaDaLojaResumos::conferirLivroCaixaDoDia(caixaId);
  // The cash book already has entries from the day, so their number and the balances are kept and
  // the new entry is measured by difference.
  const qint64 lancamentosAntes = dlValor("SELECT COUNT(*) FROM livro_caixa WHERE deletado_em IS NULL");
  const qint64 saldosAntesDoLivro =
      dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL");
  dlTeclar(Qt::Key_F2);  // the menu was clicked last
  QWidget* lancamento = nullptr;
  // The entry window is accepted by its object name and by being ready for keys. Its type is not
  // needed, so it is fetched as a plain widget.
  ASSERT_TRUE(waitUntil([&] {
    return dlProntoParaTeclas(lancamento = dlModal<QWidget>()) &&
           lancamento->objectName() == QLatin1String("lancamentoModal");
  })) << "F2 opened no cash-book entry: "
      << dlOndeEstaOFoco().toStdString();
  auto* valorLancamento = lancamento->findChild<AppTextField*>(QStringLiteral("lancamentoValor"));
  auto* descricaoLancamento = lancamento->findChild<AppTextField*>(QStringLiteral("lancamentoDescricao"));
  ASSERT_TRUE(valorLancamento && descricaoLancamento);
  valorLancamento->input()->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // Typed as centavos, 2500 reads as 25,00. The formatted text is awaited before the focus moves
  // on to the description.
  dlDigitar(QStringLiteral("2500"));
  ASSERT_TRUE(waitUntil([&] { return valorLancamento->text() == QLatin1String("25,00"); }))
      << valorLancamento->text().toStdString();
  descricaoLancamento->input()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Venda de borra de cafe"));
  dlPressionar(lancamento->findChild<AppButton*>(QStringLiteral("lancamentoSalvar")));
  ASSERT_TRUE(waitUntil([&] {
    return dlValor("SELECT COUNT(*) FROM livro_caixa WHERE deletado_em IS NULL") == lancamentosAntes + 1;
  })) << dlTextosVisiveis().toStdString();
  // The type was not chosen in the form, so ENTRADA is its starting value, and the balances
  // consequently rise by 2500.
  EXPECT_EQ(dlTexto("SELECT tipo FROM livro_caixa WHERE descricao = 'Venda de borra de cafe'"),
            QStringLiteral("ENTRADA"));
  EXPECT_EQ(dlValor("SELECT valor_centavos FROM livro_caixa WHERE descricao = 'Venda de borra de cafe'"), 2500);
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"),
            saldosAntesDoLivro + 2500);
  dlFecharAvisos();

  // ---- the coffee note's payable (the receipt leaves none; it comes through the program's
  // repository), paid by Pix from its row and the payment reversed from its history
  const QString tituloSerra = QStringLiteral("cp-serra-4471");
  {
    // The title is prepared with a fixed id, which lets the queries below address it directly. Its
    // amount is the received note, 10 x 860 = 8600, and it falls due 28 days from now, so it is
    // not overdue when paid.
    ContaPagarModel c;
    c.id = tituloSerra;
    c.descricao = QStringLiteral("NF 4471 Distribuidora Serra Azul");
    c.fornecedorId = QStringLiteral("forn-serra");
    c.fornecedorNome = QStringLiteral("Distribuidora Serra Azul");
    c.documentoNumero = QStringLiteral("4471");
    c.valorCentavos = 10 * kCustoNovoCafe;
    c.dataEmissao = QDateTime::currentDateTime();
    c.dataVencimento = QDateTime::currentDateTime().addDays(28);
    // the supplier's bill as the goods entry left it, the test's own preparation
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ContaPagarRepository(DatabaseHelper::instance().database(), SyncOutboxPort::padrao()).insert(c);
  }
  ASSERT_TRUE(abrirModulo("navGrupo_financeiro", "navItem_fin_pagar"));
  ContasPagarScreen* pagar = nullptr;
  // the row's icon of that label, for the supplier's one title
  const auto acaoDoTitulo = [&](const QString& rotulo) -> std::function<void(int)> {
    // Looks for the supplier's row and the action with the given label. An empty function is the
    // answer while the screen, the row or the action is not there, which makes the call usable as
    // a polled condition.
    if (!pagar || !pagar->tabela()) return {};
    const QList<QVariantMap>& linhas = pagar->tabela()->model()->items();
    for (int i = 0; i < linhas.size(); ++i) {
      if (linhas.at(i).value(QStringLiteral("parte")).toString() != QLatin1String("Distribuidora Serra Azul")) continue;
      // The callback is copied and the row number is bound to it, so the result does not depend on
      // the action object after the loop. The argument passed by the caller is ignored:
      // pagarLinha(0) acts on the row that was found, whichever it is.
      for (const AppRowAction& a : pagar->tabela()->model()->columns().last().actionsFor(i))
        if (a.tooltip == rotulo) return [f = a.onPressed, i](int) { f(i); };
    }
    return {};
  };
  std::function<void(int)> pagarLinha;
  ASSERT_TRUE(waitUntil([&] {
    pagar = qobject_cast<ContasPagarScreen*>(layout->telaAtual());
    return (pagarLinha = acaoDoTitulo(QStringLiteral("Baixar / Pagar Conta"))) != nullptr;
  })) << dlTextosVisiveis().toStdString();
  const qint64 saldosAntesDoPagamento =
      dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL");
  // The row's action is called directly instead of being clicked; the key and menu route has
  // already been walked on the receivables table.
  pagarLinha(0);
  // The variable from the receivable's settlement is assigned anew. The full amount must be
  // proposed before the payment is confirmed.
  ASSERT_TRUE(waitUntil([&] { return (baixa = dlModal<BaixaTituloDialog>()) != nullptr && baixa->quitacaoTotal(); }))
      << dlOndeEstaOFoco().toStdString();
  dlPressionar(baixa->botaoConfirmar());
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM contas_pagar WHERE id = ?", {tituloSerra}) == QStringLiteral("PAGO");
  })) << dlTextosVisiveis().toStdString();
  // The settlement's id is needed twice: to find its reversal button in the history and to read
  // its state afterwards.
  const QString pagamento = dlTexto("SELECT id FROM titulo_baixas WHERE titulo_id = ?", {tituloSerra});
  EXPECT_EQ(dlValor("SELECT valor_pago_centavos FROM titulo_baixas WHERE id = ?", {pagamento}), 10 * kCustoNovoCafe);
  // A payable takes money out: the balances fall by 8600, where the customer's payment had raised
  // them.
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"),
            saldosAntesDoPagamento - 10 * kCustoNovoCafe);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<BaixaTituloDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();
  std::function<void(int)> historicoLinha;
  // The action is searched again because the payment changed the title's state, and with it the
  // row and the actions it offers.
  ASSERT_TRUE(waitUntil(
      [&] { return (historicoLinha = acaoDoTitulo(QStringLiteral("Histórico de Baixas / Estornos"))) != nullptr; }));
  historicoLinha(0);
  HistoricoBaixasDialog* historicoBaixas = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The history is ready when it shows a reversal button for this very settlement, found by id.
    return (historicoBaixas = dlModal<HistoricoBaixasDialog>()) != nullptr && historicoBaixas->botaoEstorno(pagamento);
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(historicoBaixas->botaoEstorno(pagamento));
  QWidget* perguntaEstorno = nullptr;
  // The confirmation is a second modal on top of the history, so the active modal must be the one
  // with this name before the reason is typed.
  ASSERT_TRUE(waitUntil([&] {
    return dlProntoParaTeclas(perguntaEstorno = dlModal<QWidget>()) &&
           perguntaEstorno->objectName() == QLatin1String("ConfirmarEstornoDialog");
  })) << dlOndeEstaOFoco().toStdString();
  perguntaEstorno->findChild<AppTextField*>(QStringLiteral("motivoEstorno"))->input()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Pago na conta errada"));
  dlPressionar(perguntaEstorno->findChild<AppButton*>(QStringLiteral("confirmarEstorno")));
  // The settlement is kept with the status ESTORNADA and its reason rather than deleted, so the
  // history still shows what happened.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM titulo_baixas WHERE id = ?", {pagamento}) == QStringLiteral("ESTORNADA");
  })) << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT motivo_estorno FROM titulo_baixas WHERE id = ?", {pagamento}),
            QStringLiteral("Pago na conta errada"));
  // The reversal must undo all effects: the title is open again, nothing counts as paid, and the
  // sum of the balances is back at the value before the payment.
  EXPECT_EQ(dlTexto("SELECT status FROM contas_pagar WHERE id = ?", {tituloSerra}), QStringLiteral("PENDENTE"));
  EXPECT_EQ(dlValor("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = ?", {tituloSerra}), 0);
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"),
            saldosAntesDoPagamento);
  dlFecharAvisos();
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM fiscal_documento"), 0);
  dlFecharAvisos();

  // The order of the ending matters: the window closes first, the guard waits for work still
  // pending and checks the day's writes, and the database is closed last, when nothing reads it
  // any more.
  host.window.close();
  EXPECT_TRUE(waitUntil([&] { return !host.window.isVisible(); }));
  // the screens' reads still running reach the file before it closes, never the next day's
  guarda.verificarAposTrabalhoPendente();
  DatabaseHelper::instance().close();
}

namespace {

// The public registry's record of the store that signs up (the registry's own wire format).
const QByteArray kRegistroLoja = R"({"status":"OK","cnpj":"11.222.333/0001-81","nome":"MERCADO BOA VISTA LTDA",
  "fantasia":"Mercado Boa Vista","email":"","telefone":"(11) 3333-4444","cep":"01.310-100",
  "logradouro":"Avenida Paulista","numero":"1000","bairro":"Bela Vista","municipio":"São Paulo","uf":"SP",
  "situacao":"ATIVA","abertura":"01/02/2010","natureza_juridica":"206-2 - Sociedade Empresária Limitada",
  "atividade_principal":[{"code":"47.12-1-00","text":"Comércio varejista - minimercados e mercearias"}],
  "atividades_secundarias":[]})";

}  // namespace

// A store that issues: signed up through the sign-up screen (its CNPJ looked up in the public
// registry's stand-in), the A1 certificate chosen through the launcher's picker on the fiscal
// settings screen, the CSC typed there, the NFC-e series shown by the numbering screen, products
// with their fiscal data written by the program's repository, a sale at the counter authorised
// by the SEFAZ stand-in, and its DANFE saved as PDF from the sale detail, whose QR code (read by
// zbarimg) is the XML's.
// a suite of its own, so ctest runs it beside the first part
TEST(DiaDaLojaParteDois, UmaLojaQueEmiteDoCadastroAoDanfe) {
  for (const char* p : {"pdftoppm", "zbarimg", "xmllint"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) GTEST_SKIP() << p << " ausente";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));
  // the outside peers, each on 127.0.0.1
  // the central server's stand-in as its own program: sign-up, sessions, the terminal's pairing and
  // the first synchronisation of the new company
  CentralServerProcesso central(dir.filePath("central.db"));
  central.iniciar();
  CnpjPublicServices registro;
  registro.start();
  // The registry's answer is prepared for one CNPJ at the primary service. A lookup for another
  // number would not receive this store's record.
  registro.responder(CnpjPublicServices::Servico::primario, QStringLiteral("11222333000181"), {200, kRegistroLoja});
  SefazTestServer sefaz;
  sefaz.start();

  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  SeletorArquivosTeste seletor;  // the launcher's file picker, answered as the user would
  host.window.show();
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  auto db = DatabaseHelper::instance().database();
  // where this installation finds its peers: their settings
  {
    const auto preparo = preparoDoTeste();
    // These addresses are stored before the sign-up button is pressed, since the sign-up already
    // uses both the central server and the registry.
    ConfiguracaoRepository(db).setAll(
        {{QStringLiteral("saas_api_url"), central.baseUrl()},
         {ReceitaWsService::kChavePrimario, registro.baseUrl(CnpjPublicServices::Servico::primario)},
         {ReceitaWsService::kChaveFallback, registro.baseUrl(CnpjPublicServices::Servico::fallback)}});
  }

  // ---- the sign-up: the CNPJ looked up, the rest typed
  QPushButton* cadastrar = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        return (cadastrar = host.window.findChild<QPushButton*>("semEmpresaCadastrar")) && cadastrar->isVisible();
      },
      15000));
  cadastrar->click();
  // Finds a sign-up or login field by name in the main window. It gives null while the form is not
  // built, so the first use tests the pointer before anything is typed.
  const auto campo = [&](const char* nome) { return host.window.findChild<QLineEdit*>(QString::fromLatin1(nome)); };
  ASSERT_TRUE(waitUntil([&] { return campo("cadastroCnpj") && campo("cadastroCnpj")->isVisible(); }));
  dlPreencher(campo("cadastroCnpj"), QStringLiteral("11222333000181"));
  // Enter in the CNPJ field starts the lookup. The company name is not typed here, so its
  // appearance below can come only from the registry's answer.
  QTest::keyClick(campo("cadastroCnpj"), Qt::Key_Return);
  ASSERT_TRUE(
      waitUntil([&] { return campo("cadastroRazao")->text() == QLatin1String("MERCADO BOA VISTA LTDA"); }, 15000))
      << dlTextosVisiveis().toStdString();
  EXPECT_TRUE(campo("cadastroEndereco")->text().contains(QStringLiteral("Avenida Paulista")));
  dlPreencher(campo("cadastroAdminNome"), QStringLiteral("Joana Souza"));
  dlPreencher(campo("cadastroAdminEmail"), QStringLiteral("joana@boavista.com.br"));
  dlPreencher(campo("cadastroLogin"), QStringLiteral("joana"));
  dlPreencher(campo("cadastroSenha"), QStringLiteral("caixa2026"));
  dlPreencher(campo("cadastroConfirmacao"), QStringLiteral("caixa2026"));
  dlPreencher(campo("cadastroIe"), QStringLiteral("110042490114"));
  dlPressionar(host.window.findChild<AppButton*>("cadastroCadastrar"));
  QDialog* sucesso = nullptr;
  // The sign-up involves the central server and the first synchronisation, so its success window
  // is given 30 s.
  ASSERT_TRUE(waitUntil(
      [&] {
        sucesso = host.window.findChild<QDialog*>("cadastroSucesso");
        return sucesso && sucesso->isVisible();
      },
      30000))
      << dlTextosVisiveis().toStdString();
  // The number is stored as bare digits, although the registry's record writes it with
  // punctuation.
  EXPECT_EQ(dlTexto("SELECT cnpj FROM empresa"), QStringLiteral("11222333000181"));
  EXPECT_EQ(dlTexto("SELECT uf FROM empresa"), QStringLiteral("SP"));
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM usuarios WHERE login = 'joana'"), 1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM produtos"), 0) << "a new company starts without the demonstration's data";
  dlPressionar(sucesso->findChild<AppButton*>("cadastroComecar"));

  // ---- the administrator logs in to the back office
  QLineEdit* senha = nullptr;
  // The user name is already filled in after the sign-up, so the password is the one thing left to
  // type. Both are checked before the typing starts.
  ASSERT_TRUE(waitUntil([&] {
    senha = host.window.findChild<QLineEdit*>("loginSenha");
    return senha && senha->isVisible() && campo("loginUsuario")->text() == QLatin1String("joana");
  })) << dlTextosVisiveis().toStdString();
  dlPreencher(senha, QStringLiteral("caixa2026"));
  dlPressionar(host.window.findChild<QPushButton*>("loginEntrar"));
  MainLayout* layout = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        layout = host.window.findChild<MainLayout*>();
        return layout && layout->isVisible() && !layout->modoPdvAtivo();
      },
      30000))
      << dlTextosVisiveis().toStdString();
  // the company signed up and its administrator in: what the store does from here reaches the
  // other terminals
  GuardaDoTeste guarda;
  // The guard is armed after the sign-up, so the rows written by creating the company stay outside
  // it and what follows is covered.
  guarda.armar(db);
  dlFecharAvisos();
  // The company's id was given by the sign-up, and the fiscal settings below are read by it.
  const QString empresaId = dlTexto("SELECT id FROM empresa");
  // the registry's address, field by field: what the NFC-e's issuer block needs
  EXPECT_EQ(dlTexto("SELECT logradouro FROM empresa"), QStringLiteral("Avenida Paulista"));
  EXPECT_EQ(dlTexto("SELECT numero FROM empresa"), QStringLiteral("1000"));
  EXPECT_EQ(dlTexto("SELECT bairro FROM empresa"), QStringLiteral("Bela Vista"));
  // The registry's record holds the municipality's name and state but no IBGE code, so the program
  // has worked this code out itself. The NFC-e needs it in the issuer's address.
  EXPECT_EQ(dlTexto("SELECT codigo_municipio_ibge FROM empresa"), QStringLiteral("3550308"));
  // the authority's web services at the stand-in, its CA trusted; the schemas the program ships
  {
    QVariantMap hosts;
    for (const QString& chave : SefazHosts::chavesConfiguracao()) hosts.insert(chave, sefaz.host());
    hosts.insert(SefazSoapService::kChaveCaBundle, TestCertificates::caFile());
    {
      // the stand-ins' addresses, as another terminal stored them
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ConfiguracaoRepository(db).setAll(hosts);
    }
    // The schema folders are a global setting that outlives this test, which is why the end of the
    // test sets them back.
    XsdValidator::definirPastasSchemas(emissao_teste::pastaSchemasPl010(), {});
    const QString autorizacao =
        QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::autorizacao, "SP", SefazHosts::carregar(db)).url())
            .path();
    sefaz.responder(autorizacao, [](const SefazTestServer::Pedido& p) {
      return SefazRespostas::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    });
  }

  // ---- the fiscal settings: NFC-e on, the A1 file through the picker, its password, the CSC
  QWidget* grupo = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (grupo = dlVisivel(layout, "navGrupo_fiscal")) != nullptr; }));
  QTest::mouseClick(grupo, Qt::LeftButton, {}, grupo->rect().center());
  QWidget* item = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (item = dlVisivel(layout, "navItem_fiscal_config")) != nullptr; }));
  QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
  EmpresaCadastroFiscalScreen* fiscal = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (fiscal = layout->findChild<EmpresaCadastroFiscalScreen*>()) && !fiscal->carregando(); }, 20000));
  dlFecharAvisos();
  // The switch is pressed only if NFC-e is off, because a press on a switch that is already on
  // would turn it off.
  if (!fiscal->valores().valores.emitirNfce) dlPressionar(dlVisivel(fiscal, "switchNfce"));
  ASSERT_TRUE(waitUntil([&] { return fiscal->valores().valores.emitirNfce; }));
  EXPECT_EQ(fiscal->valores().valores.ambiente, AmbienteFiscal::homologacao);
  // The certificate options share one object name and are told apart by their accessible name. The
  // file button appears once the A1 option is chosen.
  for (QWidget* o : fiscal->findChildren<QWidget*>("opcaoFiscal"))
    if (o->isVisible() && o->accessibleName() == QLatin1String("Arquivo A1 (.pfx / .p12)"))
      QTest::mouseClick(o, Qt::LeftButton, {}, o->rect().center());
  ASSERT_TRUE(waitUntil([&] { return dlVisivel(fiscal, "selecionarArquivo") != nullptr; }));
  const QString pfx = dir.filePath("boavista.pfx");
  {
    // The certificate is written as a real file first, since the screen receives a path from the
    // picker and reads the file itself.
    QFile f(pfx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TestCertificates::instance().clientPkcs12);
  }
  // The picker's answer must be set before the button is pressed, because the picker is asked
  // while the press is being handled.
  seletor.respostaAbrir = pfx;
  dlPressionar(dlVisivel(fiscal, "selecionarArquivo"));
  ASSERT_TRUE(waitUntil([&] { return fiscal->valores().arquivoNome == QLatin1String("boavista.pfx"); }));
  dlFecharAvisos();
  ASSERT_NE(fiscal->campo(QStringLiteral("senha")), nullptr);
  dlPreencher(fiscal->campo(QStringLiteral("senha"))->input(), TestCertificates::instance().clientPkcs12Senha);
  ASSERT_NE(fiscal->campo(QStringLiteral("cscId")), nullptr);
  dlPreencher(fiscal->campo(QStringLiteral("cscId"))->input(), QStringLiteral("000001"));
  dlPreencher(fiscal->campo(QStringLiteral("csc"))->input(), QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8"));
  QTest::qWait(450);  // the footer takes one save per 400 ms: a pace, nothing to await
  // The screen is saved with its key. The notice awaited next is the exact success text, so a
  // refusal for a wrong password or CSC shows up as a different text in the failure message.
  dlTeclar(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(
      waitUntil([&] { return fiscal->ultimoAviso() == QStringLiteral("Configurações Salvas com Sucesso!"); }, 20000))
      << fiscal->ultimoAviso().toStdString() << "\n"
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM empresa_certificado_digital WHERE nome_arquivo = 'boavista.pfx'"), 1);
  // The CNPJ is read out of the certificate by the program; it has to equal the company's, as the
  // document is signed in the company's name.
  EXPECT_EQ(dlTexto("SELECT cnpj_certificado FROM empresa_certificado_digital"), QStringLiteral("11222333000181"));
  EXPECT_EQ(dlValor("SELECT emitir_nfce FROM empresa_fiscal_config WHERE empresa_id = ?", {empresaId}), 1);
  EXPECT_EQ(dlTexto("SELECT csc_id_token FROM empresa_fiscal_config WHERE empresa_id = ?", {empresaId}),
            QStringLiteral("000001"));
  // the CSC is a secret: never stored as typed
  EXPECT_NE(dlTexto("SELECT csc_nfce FROM empresa_fiscal_config WHERE empresa_id = ?", {empresaId}),
            QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8"));
  dlFecharAvisos();

  // ---- the series: the numbering screen shows the NFC-e series of this environment
  ASSERT_NE(dlVisivel(fiscal, "gerenciarSeries"), nullptr);
  dlPressionar(dlVisivel(fiscal, "gerenciarSeries"));
  NumeracaoFiscalScreen* numeracao = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (auto* n : host.window.findChildren<NumeracaoFiscalScreen*>())
          if (n->isVisible() && !n->carregando()) numeracao = n;
        return numeracao != nullptr;
      },
      15000));
  bool serieNfce = false;
  // Model 65 is the NFC-e. Its last number is 0 because nothing has been issued, and after the
  // first sale the same sequence must stand at 1.
  for (const auto& e : numeracao->entradas())
    serieNfce = serieNfce || (e.sequencia.modelo == QLatin1String("65") && e.sequencia.ultimoNumero == 0);
  EXPECT_TRUE(serieNfce);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM fiscal_sequencia WHERE modelo = '65' AND ambiente = 'HOMOLOGACAO'"), 1);
  // back to the settings by the header's back button (the page has no key of its own for it)
  QPointer<NumeracaoFiscalScreen> series(numeracao);
  // The button is accepted by its text or by its tooltip, so it is found whether it is drawn with
  // a label or just as an icon. The guarded pointer above tells when the page is gone.
  AppButton* voltarSeries = nullptr;
  for (AppButton* b : numeracao->findChildren<AppButton*>())
    if (b->isVisible() && (b->text() == QLatin1String("Voltar") || b->toolTip() == QLatin1String("Voltar")))
      voltarSeries = b;
  dlPressionar(voltarSeries);
  ASSERT_TRUE(waitUntil([&] { return series.isNull() || !series->isVisible(); })) << dlTextosVisiveis().toStdString();

  // ---- products with their fiscal data, through the program's repository (no product screen yet)
  {
    // the act the product register's provider holds
    const EscopoDeOperacao cadastro = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
    // The scope declared just before this line grants the product permission for as long as it
    // lives, so both inserts must stay within this block.
    ProdutoRepository produtos(db, SyncOutboxPort::padrao());
    produtos.insert(emissao_teste::produtoFiscal(QStringLiteral("prod-cafe"), QStringLiteral("CAFE TORRADO 500G"), 1890,
                                                 QStringLiteral("7891000315507")));
    produtos.insert(emissao_teste::produtoFiscal(QStringLiteral("prod-arroz"), QStringLiteral("ARROZ TIPO 1 5KG"), 2790,
                                                 QStringLiteral("7891000100103")));
  }

  // ---- at the counter: the cash opened with R$ 50,00, two coffees and a rice, paid in cash
  dlComoGerenciadorDeJanelas();
  QWidget* irPdv = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (irPdv = dlVisivel(layout, "headerPdv")) != nullptr; }));
  QTest::mouseClick(irPdv, Qt::LeftButton, {}, irPdv->rect().center());
  ASSERT_TRUE(
      waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }, 20000))
      << dlTextosVisiveis().toStdString();
  PDVScreen* tela = layout->telaPdv();
  PDVProvider* pdv = tela->pdv();
  // the counter ready for the next key: no dialog, popup or suggestion over it, the code field focused
  const auto balcaoPronto = [&] {
    // As in the first part, the activation is given back on each poll, because a closing popup can
    // leave no window active and the code field would then lose its focus.
    return waitUntil([&] {
      dlComoGerenciadorDeJanelas();
      return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !tela->sugestoesAbertas() &&
             tela->campoCodigo()->hasFocus();
    });
  };
  dlFecharAvisos();
  dlComoGerenciadorDeJanelas();
  ASSERT_TRUE(waitUntil([&] { return tela->campoCodigo()->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
  // The float is given in centavos as well: 5000 is R$ 50,00. The drawer's check after the sale
  // starts from it.
  ASSERT_TRUE(dlAbrirCaixaPorF11(QStringLiteral("5000")));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlLerCodigo(QStringLiteral("7891000315507"));
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 1; }));
  QTest::qWait(150);  // the same code again within 80 ms is the scanner's bounce and dropped: a pace
  dlLerCodigo(QStringLiteral("7891000315507"));
  ASSERT_TRUE(waitUntil([&] { return pdv->totalCentavos() == 2 * 1890; }));
  dlLerCodigo(QStringLiteral("7891000100103"));
  // Two coffees at 1890 and one rice at 2790 make 3780 + 2790 = 6570. Each scan is awaited by its
  // new total before the next one is sent.
  ASSERT_TRUE(waitUntil([&] { return pdv->totalCentavos() == 2 * 1890 + 2790; }));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_F10);
  FinalizarVendaDialog* checkout = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (checkout = dlModal<FinalizarVendaDialog>()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return checkout->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  // The exact total is paid in cash, so no change is due and no change dialog interrupts the way
  // to the fiscal document.
  dlDigitar(QStringLiteral("6570"));
  dlTeclar(Qt::Key_Return);
  dlTeclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'") == 1; }, 15000));
  pdv->aguardarGravacoes();
  const QString venda = dlTexto("SELECT id FROM vendas WHERE status = 'FINALIZADA'");
  // The sale is finished first and its document is authorised afterwards, so the document's state
  // needs its own, longer wait. A failure prints the sale's fiscal state and what the screen says.
  ASSERT_TRUE(waitUntil(
      [&] {
        return dlTexto("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?", {venda}) ==
               QLatin1String("AUTORIZADO");
      },
      60000))
      << dlTexto("SELECT status_fiscal FROM vendas WHERE id = ?", {venda}).toStdString() << "\n"
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {venda}), 6570);
  // Two lines for three units: the second scan of the coffee raised the quantity of its line
  // instead of adding another.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 2);
  EXPECT_EQ(dlValor("SELECT SUM(valor_centavos) FROM venda_pagamentos WHERE venda_id = ?", {venda}), 6570);
  // Both products start with 100 units, so two coffees leave 98 and one rice leaves 99.
  EXPECT_EQ(dlValor("SELECT estoque FROM produtos WHERE id = 'prod-cafe'"), 98);
  EXPECT_EQ(dlValor("SELECT estoque FROM produtos WHERE id = 'prod-arroz'"), 99);
  // The float and the cash sale make up the expected drawer: 5000 + 6570 = 11570.
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 5000 + 6570);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM contas_receber"), 0) << "a cash sale owes nothing";
  EXPECT_EQ(dlTexto("SELECT status_fiscal FROM vendas WHERE id = ?", {venda}), QStringLiteral("AUTORIZADO"));
  EXPECT_EQ(dlValor("SELECT ultimo_numero FROM fiscal_sequencia WHERE modelo = '65' AND ambiente = 'HOMOLOGACAO'"), 1);
  // The repository returns an optional value, and it may be read directly here because the wait
  // above has already seen the document's row for this sale.
  const FiscalDocumentoModel documento = *FiscalDocumentoRepository(db).obterPorVendaId(venda);
  EXPECT_EQ(documento.modelo, QStringLiteral("65"));
  EXPECT_EQ(documento.chaveAcesso.size(), 44);
  // An access key has 44 digits and begins with two for the state and four for year and month, so
  // the issuer's CNPJ occupies the 14 digits from index 6.
  EXPECT_EQ(documento.chaveAcesso.mid(6, 14), QStringLiteral("11222333000181"));
  EXPECT_FALSE(documento.protocoloAutorizacao.value_or(QString()).isEmpty());
  EXPECT_EQ(dlValor("SELECT valor_total_centavos FROM fiscal_documento WHERE venda_id = ?", {venda}), 6570);
  ASSERT_TRUE(documento.xmlEnvio.has_value());
  // The text of the qrCode element may or may not be wrapped in a CDATA section, so its opening is
  // optional in the pattern. The capture stops at the first < or ], which ends it in either form.
  const QRegularExpressionMatch qrXml =
      QRegularExpression(QStringLiteral("<qrCode>(?:<!\\[CDATA\\[)?([^<\\]]*)")).match(*documento.xmlEnvio);
  ASSERT_TRUE(qrXml.hasMatch());
  // In XML an ampersand is written as &amp;, while the printed code holds the plain character.
  // Without this step two identical addresses would compare as different.
  const QString qr = qrXml.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<FinalizarVendaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- the sale detail in Vendas: the DANFE saved as PDF, its QR code read back
  dlComoGerenciadorDeJanelas();
  auto* sair = tela->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  sair->click();  // the counter was opened from the back office: it goes straight back
  // No choice of destination is awaited here, unlike the first part's exit. The menu variables
  // from the fiscal settings are reused and are looked up again after the return.
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000)) << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([&] { return (grupo = dlVisivel(layout, "navGrupo_vendas")) != nullptr; }));
  QTest::mouseClick(grupo, Qt::LeftButton, {}, grupo->rect().center());
  ASSERT_TRUE(waitUntil([&] { return (item = dlVisivel(layout, "navItem_vendas_historico")) != nullptr; }));
  QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
  VendasHistoricoScreen* vendas = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (vendas = qobject_cast<VendasHistoricoScreen*>(layout->telaAtual())) != nullptr; }));
  VendaModel v;
  v.id = venda;
  vendas->abrirDetalhe(v);
  AppButton* cupom = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        return vendas->detalhe() && vendas->detalhe()->isVisible() &&
               (cupom = dlBotao(vendas->detalhe(), QStringLiteral("Imprimir Cupom"))) != nullptr;
      },
      10000))
      << dlTextosVisiveis().toStdString();
  // The path for saving is a separate answer from respostaAbrir, which served the certificate. It
  // has to be set before the export asks for it.
  seletor.resposta = dir.filePath("danfe.pdf");
  dlPressionar(cupom);
  ModalImpressaoExportacao* impressao = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (QWidget* w : QApplication::allWidgets())
          if (auto* m = qobject_cast<ModalImpressaoExportacao*>(w); m && m->isVisible()) impressao = m;
        return impressao != nullptr;
      },
      10000));
  // The export is chosen and started through the dialog's own methods; the format is PDF, so the
  // test printer is not involved.
  impressao->selecionar(TipoOpcaoImpressao::pdf);
  impressao->executarAcao();
  // The size of the file is awaited because the file may exist before anything has been written to
  // it. The success notice, awaited next, says that the writing is over.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(seletor.resposta).size() > 0; }, 20000))
      << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("PDF Salvo com Sucesso!")); }));
  // The first page is turned into danfe.png at 200 dots per inch, and -singlefile keeps a page
  // number out of the name, so the next command knows which file to read.
  dlRodar(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
           QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), seletor.resposta,
           dir.filePath("danfe")});
  // With --raw the reader prints the bare content of the code, without the name of its type, so
  // the output can be compared directly after trimming the line end.
  const QString lido = dlRodar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--nodbus"),
                                                           QStringLiteral("--raw"), dir.filePath("danfe.png")});
  EXPECT_EQ(lido.trimmed().toStdString(), qr.toStdString());
  EXPECT_TRUE(qr.startsWith(QStringLiteral("http"))) << qr.toStdString();
  // The same address must be in four places: the picture, the XML, the access key inside it, and
  // the document's own stored field. A receipt with a code for a different sale would fail here.
  EXPECT_TRUE(qr.contains(documento.chaveAcesso)) << qr.toStdString();
  EXPECT_EQ(documento.qrcodeUrl.value_or(QString()).toStdString(), qr.toStdString());
  dlFecharAvisos();

  // ---- the sale cancelled from its detail: the authorised NFC-e's cancellation goes to the
  // authority's stand-in, and the event is kept with its registration (procEventoNFe)
  {
    const QString evento =
        QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::recepcaoEvento, "SP", SefazHosts::carregar(db))
                 .url())
            .path();
    // Cancellation is an event with its own service path, so a second answer is registered. 128
    // says that the batch was processed and 135 that the event was registered; the key is copied
    // from the request, so the reply fits the document being cancelled.
    sefaz.responder(evento, [](const SefazTestServer::Pedido& p) {
      return SefazRespostas::retEnvEvento(QStringLiteral("128"), QStringLiteral("Lote de Evento Processado"),
                                          QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e"),
                                          SefazRespostas::campoDoPedido(p, QStringLiteral("chNFe")));
    });
  }
  AppButton* cancelarVenda = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return vendas->detalhe() && (cancelarVenda = dlBotao(vendas->detalhe(), QStringLiteral("Cancelar Venda")));
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(cancelarVenda);
  ModalCancelamentoVendaDialog* cancelamento = nullptr;
  // The dialog prepares its plan first, and for this sale the plan includes the authorised
  // document. It is operated once the plan has been loaded.
  ASSERT_TRUE(waitUntil([&] {
    return (cancelamento = dlModal<ModalCancelamentoVendaDialog>()) && cancelamento->plano() &&
           !cancelamento->carregando();
  })) << dlTextosVisiveis().toStdString();
  auto* motivo = cancelamento->findChild<QComboBox*>();
  ASSERT_NE(motivo, nullptr);
  motivo->setFocus(Qt::TabFocusReason);
  QTest::keyClick(motivo, Qt::Key_Down);  // "Cliente desistiu"
  ASSERT_TRUE(waitUntil([&] { return motivo->currentText() == QStringLiteral("Cliente desistiu"); }));
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoConfirmar"));
  ASSERT_TRUE(waitUntil([&] { return cancelamento->etapa() == ModalCancelamentoEtapa::concluido; }, 30000))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {venda}), QStringLiteral("CANCELADA"));
  // Sale and document are cancelled together; each has its own status, and the two are checked
  // separately.
  EXPECT_EQ(dlTexto("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?", {venda}),
            QStringLiteral("CANCELADO"));
  // The event hangs on the document and not on the sale, so the query goes through the document to
  // reach it. Exactly one row shows that the cancellation was sent and kept once.
  const DbRows eventos = db->rawQuery(
      QStringLiteral("SELECT e.cstat, e.chave_acesso, e.protocolo, e.xml_proc FROM fiscal_documento_evento e JOIN "
                     "fiscal_documento d ON d.id = e.documento_fiscal_id WHERE d.venda_id = ?"),
      {venda});
  ASSERT_EQ(eventos.size(), 1);
  const DbRow& ev = eventos.first();
  EXPECT_EQ(ev.value(QStringLiteral("cstat")).toString(), QStringLiteral("135"));
  EXPECT_EQ(ev.value(QStringLiteral("chave_acesso")).toString(), documento.chaveAcesso);
  const QString proc = ev.value(QStringLiteral("xml_proc")).toString();
  ASSERT_TRUE(proc.contains(QStringLiteral("<procEventoNFe"))) << proc.toStdString();
  // the signed event and the authority's registration of it, both for this key
  const auto dentro = [&proc](const QString& elemento) {
    // Returns the text from an element's opening up to its closing tag, or an empty string if
    // either is missing. The search respects case, so evento finds the signed event and neither
    // procEventoNFe nor retEvento.
    const qsizetype i = proc.indexOf(QLatin1Char('<') + elemento);
    const qsizetype f = proc.indexOf(QStringLiteral("</") + elemento + QLatin1Char('>'), i);
    return i < 0 || f < 0 ? QString() : proc.mid(i, f - i);
  };
  const QString retEvento = dentro(QStringLiteral("retEvento"));
  // The reply is examined apart from the signed event because both contain the access key;
  // searching the whole document could find it in the wrong half.
  EXPECT_TRUE(retEvento.contains(QStringLiteral("<cStat>135</cStat>"))) << retEvento.toStdString();
  EXPECT_TRUE(retEvento.contains(QStringLiteral("<chNFe>%1</chNFe>").arg(documento.chaveAcesso)))
      << retEvento.toStdString();
  const QString eventoAssinado = dentro(QStringLiteral("evento"));
  EXPECT_TRUE(eventoAssinado.contains(QStringLiteral("<chNFe>%1</chNFe>").arg(documento.chaveAcesso)));
  // 110111 is the event type for a cancellation. The event also has to name the protocol under
  // which the sale was authorised, which ties it to that authorisation.
  EXPECT_TRUE(eventoAssinado.contains(QStringLiteral("<tpEvento>110111</tpEvento>")));
  EXPECT_TRUE(eventoAssinado.contains(QStringLiteral("<nProt>%1</nProt>").arg(*documento.protocoloAutorizacao)));
  EXPECT_TRUE(eventoAssinado.contains(QStringLiteral("Signature"))) << "the event kept without its signature";
  {
    // The event is written to a file as UTF-8 because the validator works on files; its name comes
    // back in the validator's message and is part of the text searched for.
    QFile f(dir.filePath("procEventoNFe.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(proc.toUtf8());
  }
  const QString xsd = QDir(emissao_teste::pastaSchemasPl010()).filePath(QStringLiteral("procEventoNFe_v1.00.xsd"));
  ASSERT_TRUE(QFileInfo::exists(xsd)) << xsd.toStdString();
  // The kept event is checked against the official schema by an outside program, so an error in
  // the program's own XML handling cannot hide itself. --noout leaves just the verdict in the
  // output.
  const QString saida = dlRodar(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd,
                                                            dir.filePath("procEventoNFe.xml")});
  EXPECT_TRUE(saida.contains(QStringLiteral("procEventoNFe.xml validates"))) << saida.toStdString();
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoVoltarPdv"));
  ASSERT_TRUE(waitUntil([] { return dlModal<ModalCancelamentoVendaDialog>() == nullptr; }));
  dlFecharAvisos();
  // ---- a label batch for the two products, scanned into the labels screen and printed on the
  // thermal printer of the test backend: the job's raster, read back by zbarimg, carries each
  // product's barcode
  auto impressoras = ImpressoraFake::instalar();
  // The test printer must already be installed when the labels screen opens, because the next wait
  // expects its name in the screen's printer list.
  ASSERT_TRUE(waitUntil([&] { return (grupo = dlVisivel(layout, "navGrupo_produtos")) != nullptr; }));
  QTest::mouseClick(grupo, Qt::LeftButton, {}, grupo->rect().center());
  ASSERT_TRUE(waitUntil([&] { return (item = dlVisivel(layout, "navItem_prod_etiquetas")) != nullptr; }));
  QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
  EtiquetasScreen* etiquetas = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        etiquetas = qobject_cast<EtiquetasScreen*>(layout->telaAtual());
        return etiquetas && !etiquetas->carregando() && etiquetas->modeloSelecionado() &&
               etiquetas->impressoras().contains(QStringLiteral("Termica-80mm"));
      },
      15000))
      << dlTextosVisiveis().toStdString();
  const QStringList codigosDasEtiquetas{QStringLiteral("7891000315507"), QStringLiteral("7891000100103")};
  for (const QString& codigo : codigosDasEtiquetas) {
    // The focus is given back before each scan, since adding a product may have moved it and the
    // code would then be typed somewhere else.
    etiquetas->campoBusca()->setFocus(Qt::TabFocusReason);
    const qsizetype antes = etiquetas->itensImpressao().size();
    dlLerCodigo(codigo);
    // The list must grow by one per scan. Comparing with the size before it shows that each code
    // was found and added as its own entry.
    ASSERT_TRUE(waitUntil([&] { return etiquetas->itensImpressao().size() == antes + 1; }))
        << codigo.toStdString() << " " << etiquetas->mensagens().join(" | ").toStdString();
  }
  // a template that prints the barcode, and the thermal printer: the pickers' choices
  std::optional<QString> modeloComCodigo;
  // The first template with a barcode element is kept; the test on the optional value stops later
  // ones from replacing it. Without a barcode on the label there would be nothing to read back.
  for (const EtiquetaModeloModel& m : etiquetas->modelos())
    for (const EtiquetaElementoModel& e : m.elements)
      if (!modeloComCodigo && e.elementType == LabelElementType::barcode) modeloComCodigo = m.id;
  ASSERT_TRUE(modeloComCodigo.has_value()) << "no template prints a barcode";
  etiquetas->selecionarModelo(*modeloComCodigo);
  ASSERT_TRUE(waitUntil(
      [&] { return etiquetas->modeloSelecionado() && etiquetas->modeloSelecionado()->id == *modeloComCodigo; }));
  etiquetas->setImpressora(QStringLiteral("Termica-80mm"));
  // One label for each of the two products. The batch stored below therefore has two items, and
  // the job has to carry both codes.
  ASSERT_EQ(etiquetas->totalImpressao(), 2);
  dlPressionar(etiquetas->botaoImprimir());
  // The job's arrival and the end of the screen's printing state are both awaited, because the
  // same button is used again later and the batch is recorded along the way.
  ASSERT_TRUE(waitUntil([&] { return impressoras->jobs().size() == 1 && !etiquetas->imprimindo(); }, 20000))
      << etiquetas->mensagens().join(" | ").toStdString();
  EXPECT_EQ(impressoras->jobs().first().impressora, QStringLiteral("Termica-80mm"));
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM label_print_batches"), 1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM label_print_batch_items"), 2);
  {
    // each raster block (GS v 0) of the job as a picture, its codes read by zbarimg
    const QByteArray job = impressoras->jobs().first().dados;
    // The length is given explicitly so that exactly these three bytes form the search pattern:
    // the command that starts a raster picture on an ESC/POS printer.
    const QByteArray gsv0("\x1d\x76\x30", 3);
    QStringList lidos;
    int n = 0;
    // A block begins with an eight-byte header: the three command bytes, a mode, the width in
    // bytes and the height in dots, the last two with the low byte first. The condition makes sure
    // that a complete header is there before it is read.
    for (qsizetype o = job.indexOf(gsv0); o >= 0 && o + 8 <= job.size(); o = job.indexOf(gsv0, o + 8)) {
      const QByteArray b = job.mid(o);
      // The width is stored in bytes of eight dots. Header values 72 and 0 give 72 x 8 = 576 dots,
      // and a height of 44 and 1 gives 44 + 256 = 300 rows.
      const int w = (uchar(b[4]) | uchar(b[5]) << 8) * 8;
      const int h = uchar(b[6]) | uchar(b[7]) << 8;
      // Height times bytes per row is the size of the picture data. It must fit into the rest of
      // the job, since the loops below read that many bytes after the header.
      ASSERT_LE(8 + qsizetype(h) * (w / 8), b.size());
      // The picture gets 20 white pixels on each side, because a barcode reader needs an empty
      // margin to find where the bars begin and end.
      QImage img(w + 40, h + 40, QImage::Format_Grayscale8);
      img.fill(255);
      // A set bit is a black dot, and the leftmost dot is the highest bit. The dot x = 10 lies in
      // byte 1 of its row under the mask 0x80 >> 2 = 0x20, and is drawn at x = 30 because of the
      // margin.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (uchar(b[8 + y * (w / 8) + x / 8]) & (0x80 >> (x % 8))) img.setPixel(x + 20, y + 20, 0);
      const QString png = dir.filePath(QStringLiteral("etiqueta%1.png").arg(++n));
      ASSERT_TRUE(img.save(png));
      // One picture may hold more than one code and the reader prints one per line, so the output
      // is split and empty lines are dropped.
      for (const QString& l : dlRodar(QStringLiteral("zbarimg"),
                                      {QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("--raw"), png})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lidos << l.trimmed();
    }
    EXPECT_GE(n, 1) << "the job holds no raster";
    // Repeated readings are reduced to one and both lists are sorted, so neither the order of the
    // labels nor the split into pictures matters. A missing or an additional code still makes the
    // lists differ.
    lidos.removeDuplicates();
    lidos.sort();
    QStringList esperados = codigosDasEtiquetas;
    esperados.sort();
    EXPECT_EQ(lidos, esperados) << n << " " << etiquetas->modeloSelecionado()->name.toStdString() << " " << job.size();
  }
  dlFecharAvisos();
  // ---- the printer is gone (no printer at all on this computer): the same batch again is a
  // failed print the screen tells with what to do, and the labels' PDF opens through the
  // desktop's opener
  impressoras->impressoras.clear();
  impressoras->padrao.reset();
  // With the printer list and the default both emptied, choosing the system's default leads to no
  // printer. The labels are still on the screen, so the same button repeats the batch.
  etiquetas->setImpressora(ImpressoraBackend::nomePadraoSistema());
  dlPressionar(etiquetas->botaoImprimir());
  QPointer<QDialog> avisoImpressao;
  ASSERT_TRUE(waitUntil(
      [&] {
        // The notice is searched among the dialogs below each top-level window. The end of the
        // printing state is awaited too, so the failed job has been dealt with before its record
        // is read.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = w->findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao")); d && d->isVisible())
            avisoImpressao = d;
        return avisoImpressao && !etiquetas->imprimindo();
      },
      20000))
      << etiquetas->mensagens().join(" | ").toStdString();
  {
    // The visible text is read once, so all the parts are looked for in the same notice: how many
    // labels failed, why, where to set a printer, and that a PDF is available.
    const QString tela = dlTextosVisiveis();
    for (const QString& parte :
         {QStringLiteral("As 2 etiquetas não foram impressas"), QStringLiteral("Nenhuma impressora padrão"),
          QStringLiteral("Terminais e Equipamentos"), QStringLiteral("aberto em PDF")})
      EXPECT_TRUE(tela.contains(parte)) << parte.toStdString() << "\n" << tela.toStdString();
    // The advice has to fit any system the program runs on, so it must not name one.
    EXPECT_FALSE(tela.contains(QStringLiteral("Windows"))) << tela.toStdString();
  }
  // There are two jobs in the file, the printed one and the failed one, and the failed one carries
  // the status ERROR with its cause. The printer itself still has just the first job.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM label_print_jobs"), 2);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM label_print_jobs WHERE status = 'ERROR' AND error_message LIKE "
                    "'%Nenhuma impressora padr%'"),
            1);
  EXPECT_EQ(impressoras->jobs().size(), 1);
  // The opener has recorded earlier calls, possibly none, so the number is kept and the button
  // must add exactly one.
  const qsizetype abertosAntes = seletor.abertos().size();
  dlPressionar(avisoImpressao->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao")));
  ASSERT_EQ(seletor.abertos().size(), abertosAntes + 1);
  {
    // The file handed to the opener must exist and begin with the PDF signature, which shows that
    // a real document was produced although printing failed.
    QFile pdf(seletor.abertos().last());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-")) << pdf.fileName().toStdString();
  }
  EXPECT_TRUE(waitUntil([&] { return !avisoImpressao || !avisoImpressao->isVisible(); }));
  dlFecharAvisos();

  host.window.close();
  EXPECT_TRUE(waitUntil([&] { return !host.window.isVisible(); }));
  guarda.verificarAposTrabalhoPendente();
  sefaz.stop();
  // The schema folders are emptied again because they are shared by the whole process, and another
  // test running in it would inherit them.
  XsdValidator::definirPastasSchemas({}, {});
  DatabaseHelper::instance().close();
}
