// The shop day's restaurant, by the demonstration store's staff through the real windows: the cash
// opened at the counter, a table served with coffees and a soda sent to the kitchen, another
// table's coffee sent at the question that leaving the screen with it asks, the soda cancelled on
// the kitchen display with its reason, the comanda's service fee switched off, the bill paid by
// debit card at the closing; the sale, its lines and payment and the drawer read back after each
// step.
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "dia_da_loja_apoio.h"
#include "doubles/impressora_fake.h"
#include "main.h"
#include "platform/host_bridge.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/restaurante/producao/kds_screen.h"
#include "shell_test_support.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The test follows table 3 from order to payment, with table 2 as a side step. The lambdas share
// mapa by reference: abrirMapa sets it, and tocarMesa and botaoMais use whatever it holds, so the
// map must be opened before either is called. Ids, prices and drawer totals are stored as plain
// values early on, because the selected table and the current screen change along the way while
// the final checks still need them.
TEST(DiaDaLojaRestaurante, UmaMesaComItemCanceladoNaCozinhaSemTaxaPagaNoCartao) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));
  // Held in a named local so that what instalar() returns lives until the test ends.
  auto impressoras = ImpressoraFake::instalar();

  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));

  // ---- the demonstration, into the back office
  MainLayout* layout = dlEntrarNaRetaguardaDaDemonstracao(host.window);
  ASSERT_NE(layout, nullptr);
  auto db = DatabaseHelper::instance().database();
  // Armed once the demonstration is in place, and checked at the very end, after the window closes
  // and before the database does.
  GuardaDoTeste guarda;
  guarda.armar(db);

  // ---- the store becomes a restaurant
  ASSERT_TRUE(dlTornarRestaurante(layout));

  // ---- the cash opened at the counter (F11, R$ 50,00), and back
  QWidget* irPdv = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (irPdv = dlVisivel(layout, "headerPdv")) != nullptr; }));
  dlComoGerenciadorDeJanelas();
  QTest::mouseClick(irPdv, Qt::LeftButton, {}, irPdv->rect().center());
  // The mode flag alone is not enough: the screen must exist and be visible before its pointer is
  // taken below.
  ASSERT_TRUE(
      waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }, 20000))
      << dlTextosVisiveis().toStdString();
  PDVScreen* pdv = layout->telaPdv();
  dlFecharAvisos();
  // F11 is sent as a key, so no dialog may be in front and the code field must hold the focus.
  ASSERT_TRUE(waitUntil([&] {
    dlComoGerenciadorDeJanelas();
    return !QApplication::activeModalWidget() && pdv->campoCodigo()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  // The amount is typed as bare digits in cents: 5000 is R$ 50,00.
  ASSERT_TRUE(dlAbrirCaixaPorF11(QStringLiteral("5000")));
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<AbrirCaixaDialog>(); }));
  dlFecharAvisos();
  auto* sair = pdv->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  dlComoGerenciadorDeJanelas();
  sair->click();
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000)) << dlTextosVisiveis().toStdString();
  // Read after the opening, since no open session exists earlier in the flow; the id ties the
  // final drawer checks to this session.
  const QString caixaId = dlTexto("SELECT id FROM caixas WHERE status = 'ABERTO'");
  ASSERT_FALSE(caixaId.isEmpty());
  // Both baselines are taken with the float already counted, so the checks at the end measure the
  // sale alone.
  const qint64 esperadoAntes = dlValor("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixaId});
  const qint64 debitoAntes = dlValor("SELECT total_debito_centavos FROM caixas WHERE id = ?", {caixaId});

  // ---- table 3: two coffees and a soda, sent to the kitchen
  MapaMesasScreen* mapa = nullptr;
  // mapa is cleared and looked up again on each call, because the current screen is another one
  // after a visit to the kitchen. The wait ends only when the tables are loaded, as tocarMesa
  // looks for their cards.
  const auto abrirMapa = [&] {
    mapa = nullptr;
    return dlAbrirModulo(layout, {"navGrupo_rest_atendimento"}) && waitUntil([&] {
             return (mapa = qobject_cast<MapaMesasScreen*>(layout->telaAtual())) && mapa->isVisible() &&
                    !mapa->mesas().isEmpty();
           });
  };
  // Selects a table by a real click on its card and returns true only once that table is selected
  // and its comanda has loaded. It returns false if the card never shows or has no child at its
  // centre.
  const auto tocarMesa = [&](int numero) {
    QWidget* cartao = nullptr;
    if (!waitUntil([&] {
          cartao = nullptr;
          for (QWidget* c : mapa->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
            if (c->isVisible() && c->property("numero").toInt() == numero) cartao = c;
          return cartao != nullptr;
        }))
      return false;
    // childAt gives the deepest widget at that point. The loop climbs to the card's direct child:
    // for a label inside a body inside the card, it starts at the label and stops at the body. The
    // click goes there, with the card's centre mapped into its coordinates.
    QWidget* toque = cartao->childAt(cartao->rect().center());
    while (toque && toque->parentWidget() != cartao) toque = toque->parentWidget();
    if (!toque) return false;
    // The spy is set before the click so that a signal sent during the click is counted. The count
    // is tested before wait(), which waits for a further signal and would run out its 5 seconds if
    // the only one had already come.
    QSignalSpy comanda(mapa, &MapaMesasScreen::comandaCarregada);
    dlComoGerenciadorDeJanelas();
    QTest::mouseClick(toque, Qt::LeftButton, {}, toque->mapFrom(cartao, cartao->rect().center()));
    return waitUntil([&] { return mapa->mesaSelecionada() && mapa->mesaSelecionada()->numero == numero; }) &&
           (comanda.count() > 0 || comanda.wait(5000));
  };
  // Finds the add button in the visible row of one product. The result of the wait is not used: a
  // row that never appears shows as a null return.
  const auto botaoMais = [&](const QString& produtoId) {
    QToolButton* mais = nullptr;
    waitUntil([&] {
      for (QWidget* linha : mapa->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
        if (linha->isVisible() && linha->property("produtoId").toString() == produtoId)
          mais = linha->findChild<QToolButton*>(QStringLiteral("adicionarProduto"));
      return mais != nullptr;
    });
    return mais;
  };
  ASSERT_TRUE(abrirMapa());
  ASSERT_TRUE(tocarMesa(3));
  // Copied now, because the selection moves to table 2 before table 3 is checked again.
  const QString mesaId = mapa->mesaSelecionada()->id;
  // An empty comanda means that the subtotals below come from this test's clicks alone.
  ASSERT_TRUE(mapa->itens().isEmpty());
  const QString cafeId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1004'");
  const QString refriId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1001'");
  const qint64 precoCafe = dlValor("SELECT preco_venda_centavos FROM produtos WHERE id = ?", {cafeId});
  const qint64 precoRefri = dlValor("SELECT preco_venda_centavos FROM produtos WHERE id = ?", {refriId});
  // A price of zero would make the subtotal the same with or without the line, and the checks on
  // the cancelled soda would prove nothing.
  ASSERT_GT(precoCafe, 0);
  ASSERT_GT(precoRefri, 0);
  QToolButton* maisCafe = botaoMais(cafeId);
  ASSERT_NE(maisCafe, nullptr);
  for (int i = 0; i < 2; ++i) QTest::mouseClick(maisCafe, Qt::LeftButton);
  QToolButton* maisRefri = botaoMais(refriId);
  ASSERT_NE(maisRefri, nullptr);
  QTest::mouseClick(maisRefri, Qt::LeftButton);
  // With a coffee at 500 and a soda at 700 cents this is 1700; once the soda is cancelled it must
  // be 1000.
  ASSERT_EQ(mapa->subtotalCentavos(), 2 * precoCafe + precoRefri);
  AppButton* enviar = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (enviar = qobject_cast<AppButton*>(dlVisivel(mapa, "botaoEnviarCozinha"))); }));
  dlPressionar(enviar);
  // Gives the id of a product's line on table 3, leaving out orders already delivered. The text is
  // empty while the line is not stored yet, which is what the wait below relies on.
  const auto itemDe = [&](const QString& produtoId) {
    return dlTexto(
        "SELECT i.id FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id "
        "WHERE p.mesa_id = ? AND i.produto_id = ? AND p.status <> 'ENTREGUE'",
        {mesaId, produtoId});
  };
  ASSERT_TRUE(waitUntil([&] { return !itemDe(cafeId).isEmpty() && !itemDe(refriId).isEmpty(); }))
      << dlTextosVisiveis().toStdString();
  // The line's id finds its card on the kitchen display, and later shows that the cancelled line
  // outlived the closing.
  const QString itemRefri = itemDe(refriId);
  EXPECT_EQ(dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}), QStringLiteral("OCUPADA"));
  dlFecharAvisos();

  // ---- table 2's coffee, not sent when the kitchen is opened from the menu: the question comes,
  // and sending it puts it in the kitchen before the screen goes
  ASSERT_TRUE(tocarMesa(2));
  const QString mesa2 = mapa->mesaSelecionada()->id;
  // (table 4's demonstration lines, pending, stay with it too)
  const int pendentesAntes = mapa->pendentesNaoEnviados();
  QTest::mouseClick(botaoMais(cafeId), Qt::LeftButton);
  // The count spans tables, so it is compared with its earlier value: 2 pending before would be 3
  // now.
  ASSERT_EQ(mapa->pendentesNaoEnviados(), pendentesAntes + 1);
  ASSERT_TRUE(dlAbrirModulo(layout, {"navGrupo_rest_cozinha"}));
  QWidget* pergunta = nullptr;
  // The dialog is recognised by its object name, so another modal window is not mistaken for the
  // question.
  ASSERT_TRUE(waitUntil([&] {
    pergunta = QApplication::activeModalWidget();
    return pergunta && pergunta->objectName() == QLatin1String("dialogoSaidaComPendentes") &&
           dlProntoParaTeclas(pergunta);
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(pergunta->findChild<AppButton*>(QStringLiteral("saidaEnviar")));
  ASSERT_TRUE(waitUntil([&] {
    return dlValor(
               "SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id "
               "WHERE p.mesa_id = ? AND i.produto_id = ?",
               {mesa2, cafeId}) == 1;
  })) << dlTextosVisiveis().toStdString();
  // No second click on the menu is made here: once the lines are sent, the navigation that was
  // held by the question goes on to the kitchen.
  EXPECT_TRUE(waitUntil([&] { return qobject_cast<KdsScreen*>(layout->telaAtual()) != nullptr; }));
  // Zero, not pendentesAntes: the answer sends the other table's pending lines as well as the
  // coffee just added.
  EXPECT_EQ(mapa->pendentesNaoEnviados(), 0);
  dlFecharAvisos();

  // ---- the kitchen cancels the soda, with its reason
  ASSERT_TRUE(dlAbrirModulo(layout, {"navGrupo_rest_cozinha"}));
  KdsScreen* kds = nullptr;
  QFrame* cartaoRefri = nullptr;
  // Screen and card are looked up again on each turn, and the card is cleared first, so the
  // pointer used below comes from the turn that ended the wait.
  ASSERT_TRUE(waitUntil([&] {
    kds = qobject_cast<KdsScreen*>(layout->telaAtual());
    cartaoRefri = nullptr;
    if (kds)
      for (QFrame* f : kds->findChildren<QFrame*>(QStringLiteral("cartaoKds")))
        if (f->isVisible() && f->property("itemId").toString() == itemRefri) cartaoRefri = f;
    return cartaoRefri != nullptr;
  })) << dlTextosVisiveis().toStdString();
  // Searched inside the soda's own card, since other cards may carry a button of the same name.
  dlPressionar(cartaoRefri->findChild<AppButton*>(QStringLiteral("cancelarItemKds")));
  QWidget* dialogo = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialogo = QApplication::activeModalWidget();
    return dialogo && dialogo->objectName() == QLatin1String("dialogoCancelarKds") && dlProntoParaTeclas(dialogo);
  })) << dlOndeEstaOFoco().toStdString();
  // The text goes to whatever has the focus, which is why the wait above also asks that the dialog
  // be ready for keys.
  dlDigitar(QStringLiteral("Acabou o refrigerante"));
  dlPressionar(dialogo->findChild<AppButton*>(QStringLiteral("confirmarCancelamentoKds")));
  // The line is kept with a cancelled status and its reason rather than deleted, so it can still
  // be read by id.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {itemRefri}) ==
           QStringLiteral("CANCELADO");
  })) << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT motivo_cancelamento FROM restaurante_pedido_itens WHERE id = ?", {itemRefri}),
            QStringLiteral("Acabou o refrigerante"));
  dlFecharAvisos();

  // ---- back at the table: the soda struck out and not summed, on the comanda and on the card
  ASSERT_TRUE(abrirMapa());
  ASSERT_TRUE(tocarMesa(3));
  ASSERT_TRUE(waitUntil([&] { return mapa->subtotalCentavos() == 2 * precoCafe; })) << mapa->subtotalCentavos();
  // The soda must still be shown, marked as cancelled, although the subtotal no longer includes
  // it.
  EXPECT_TRUE(waitUntil([&] { return dlVisivel(mapa, "tagCancelado") != nullptr; }));
  // The table's card has its own label and may refresh later than the comanda, so its text is
  // polled separately.
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* c : mapa->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
      if (c->isVisible() && c->property("numero").toInt() == 3)
        if (auto* l = c->findChild<QLabel*>(QStringLiteral("consumoMesa")))
          return l->text() == CurrencyFormatter::formatCentavos(2 * precoCafe);
    return false;
  })) << dlTextosVisiveis().toStdString();

  // ---- the comanda's service fee switched off by the keyboard: the closing starts without it
  QCheckBox* taxa = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (taxa = qobject_cast<QCheckBox*>(dlVisivel(mapa, "alternarTaxaServico"))); }));
  // Space toggles the box, so it must start ticked; from an unticked box the same key would add
  // the fee.
  ASSERT_TRUE(taxa->isChecked());
  dlComoGerenciadorDeJanelas();
  taxa->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return mapa->taxaServicoCentavos() == 0; }));
  // Without the fee, total and subtotal are the same amount.
  EXPECT_EQ(mapa->totalCentavos(), 2 * precoCafe);
  AppButton* receber = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (receber = qobject_cast<AppButton*>(dlVisivel(mapa, "botaoReceber"))); }));
  dlPressionar(receber);
  FechamentoMesaDialog* conta = nullptr;
  // The dialog appears before its data is in; its totals and summary are read only after loading
  // has ended.
  ASSERT_TRUE(waitUntil([&] { return (conta = dlModal<FechamentoMesaDialog>()) && !conta->carregando(); }))
      << dlOndeEstaOFoco().toStdString();
  const qint64 total = 2 * precoCafe;
  EXPECT_EQ(conta->totalContaCentavos(), total);
  ASSERT_TRUE(conta->resumo());
  EXPECT_EQ(conta->resumo()->taxaServicoCentavos, 0);
  // The two coffees make one line of quantity 2, and the cancelled soda is not among the items.
  EXPECT_EQ(conta->resumo()->itens.size(), 1);

  // ---- by debit card: F-key of the method, Enter adds the line, Enter closes
  int debito = -1;
  for (int i = 0; i < conta->formas().size(); ++i)
    if (conta->formas().at(i).tipo.toUpper() == QLatin1String("CARTAO_DEBITO")) debito = i;
  ASSERT_GE(debito, 0);
  // The key depends on the method's position in the list and is optional, so it is checked before
  // being read.
  ASSERT_TRUE(FechamentoMesaDialog::teclaDaForma(debito).has_value());
  ASSERT_TRUE(waitUntil([&] { return conta->campoValor() && conta->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(static_cast<Qt::Key>(*FechamentoMesaDialog::teclaDaForma(debito)));
  // The first Enter adds a line with the amount in the field, so the field must already hold the
  // whole bill under the debit method.
  ASSERT_TRUE(waitUntil([&] {
    return conta->formaSelecionada() && conta->formaSelecionada()->tipo.toUpper() == QLatin1String("CARTAO_DEBITO") &&
           conta->campoValor() && conta->campoValor()->text() == CurrencyFormatter::formatCentavos(total, false);
  })) << dlOndeEstaOFoco().toStdString();
  // Taken before either Enter, so that one new sale is recognised whatever sales were there
  // already.
  const qint64 vendasAntes = dlValor("SELECT COUNT(*) FROM vendas");
  dlTeclar(Qt::Key_Return);
  // The first Enter only adds the payment line. Waiting for nothing left to pay keeps the second
  // one from arriving before the bill can be closed.
  ASSERT_TRUE(waitUntil([&] { return conta->parcelas().size() == 1 && conta->restanteCentavos() == 0; }))
      << dlTextosVisiveis().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dlValor("SELECT COUNT(*) FROM vendas") == vendasAntes + 1; }, 20000))
      << dlTextosVisiveis().toStdString();

  // ---- read back: the sale charges the coffees only, without fee, paid once by debit
  const QString venda = dlTexto("SELECT id FROM vendas WHERE cliente_nome = 'Mesa 3'");
  ASSERT_FALSE(venda.isEmpty());
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {venda}), total);
  EXPECT_EQ(dlValor("SELECT acrescimo_centavos FROM vendas WHERE id = ?", {venda}), 0);
  EXPECT_EQ(dlValor("SELECT troco_centavos FROM vendas WHERE id = ?", {venda}), 0);
  EXPECT_EQ(dlValor("SELECT valor_recebido_centavos FROM vendas WHERE id = ?", {venda}), total);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND produto_id = ?", {venda, refriId}), 0);
  EXPECT_EQ(
      dlValor("SELECT SUM(total_centavos) FROM venda_itens WHERE venda_id = ? AND produto_id = ?", {venda, cafeId}),
      total);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {venda}), 1);
  // The join checks the kind of the payment method as well as the amount.
  EXPECT_EQ(dlValor("SELECT vp.valor_centavos FROM venda_pagamentos vp JOIN formas_pagamento fp ON fp.id = "
                    "vp.forma_pagamento_id WHERE vp.venda_id = ? AND UPPER(fp.tipo) = 'CARTAO_DEBITO'",
                    {venda}),
            total);
  EXPECT_EQ(dlValor("SELECT valor_recebido_centavos FROM venda_pagamentos WHERE venda_id = ?", {venda}), total);
  // the drawer: the card is no cash in it, and its debit total takes the sale
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixaId}), esperadoAntes);
  // If the debit total stood at 0, a bill of 1000 cents makes it 1000, while the expected cash
  // stays at the float.
  EXPECT_EQ(dlValor("SELECT total_debito_centavos FROM caixas WHERE id = ?", {caixaId}), debitoAntes + total);
  // Polled, because the table may be freed after the sale row appears.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}) == QStringLiteral("LIVRE");
  }));
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ? AND status NOT IN ('ENTREGUE', "
                    "'CANCELADO')",
                    {mesaId}),
            0);
  EXPECT_EQ(dlTexto("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {itemRefri}),
            QStringLiteral("CANCELADO"));
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<FechamentoMesaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  host.window.close();
  EXPECT_TRUE(waitUntil([&] { return !host.window.isVisible(); }));
  // Runs with the window already closed and the database still open, which the guard was armed
  // with.
  guarda.verificarAposTrabalhoPendente();
  DatabaseHelper::instance().close();
}
