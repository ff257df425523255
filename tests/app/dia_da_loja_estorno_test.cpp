// The shop day's card refund: a sale paid on the Stone machine (its stand-in on 127.0.0.1), one
// line of it returned with the refund left owed, then the whole sale cancelled. The program's own
// return and cancellation windows, by keyboard; after each step the file read back: the card
// refunded once, the owed refund settled by it, the drawer untouched.
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "dia_da_loja_apoio.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "main.h"
#include "models/usuario_model.h"
#include "platform/host_bridge.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/venda_repository.h"
#include "screens/main_layout/main_layout.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screens/vendas/modal_devolucao_venda.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "shell_test_support.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// One database and one sale run through the whole test, so the steps cannot be reordered: ids and
// baselines taken early (venda.id, devolvido, estoqueAntes, devolucoesDoCaixa) are what the later
// checks compare against. The sale is written through the repositories under the permissions the
// counter would hold; the return and the cancellation then go through their dialogs. Each window
// is polled with waitUntil until it has loaded, and each result is read from the database rather
// than from the screen. An ASSERT ends the test where the next step would have nothing to work on;
// an EXPECT lets it go on.
TEST(DiaDaLojaEstorno, UmaVendaNoCartaoDevolvidaEmParteECanceladaDevolveOValorUmaVez) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Preferences and database are redirected before AppEntry::run, because QSettings::setPath has
  // no effect on QSettings objects that already exist.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));
  ProvedorPagamentoStandIn stone;
  stone.start();

  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  // Qt reports no focus widget while none of the program's windows is active, and the keyboard
  // steps below depend on one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));

  // ---- the demonstration, into the back office
  MainLayout* layout = dlEntrarNaRetaguardaDaDemonstracao(host.window);
  ASSERT_NE(layout, nullptr);
  auto db = DatabaseHelper::instance().database();
  const QString empresaId = dlTexto("SELECT id FROM empresa");
  ASSERT_FALSE(empresaId.isEmpty());

  // ---- the store's Stone account, its machine answered by the stand-in
  {
    // the stand-ins' addresses, as another terminal stored them
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The /v1/ suffix is part of the stored address, which is why the refund queued and counted
    // further down is at /v1/pos/transactions/stx-loja/refund.
    ConfiguracaoRepository(db).set(StonePaymentService::kChaveUrlProducao, stone.baseUrl() + "/v1/");
  }
  // The integration and the charge below carry the same company id and the same provider.
  PagamentoIntegracaoModel integracao(empresaId, PaymentProviderType::STONE);
  integracao.ativo = true;
  integracao.stoneApiKey = QStringLiteral("sk_loja_estorno");
  {
    // as the payment settings save it
    const auto ajustes = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    // The access result is a named local so that it lives through the save; an unnamed temporary
    // would be destroyed at the end of its own statement.
    PagamentoIntegracaoRepository(db, &SyncOutboxPort::padrao()).save(integracao);
  }

  // ---- the card sale as the counter finishes it: two products, R$ paid by an approved charge
  const DbRows produtos = db->rawQuery(QStringLiteral(
      "SELECT id, codigo_interno, descricao, preco_venda_centavos, estoque FROM produtos WHERE ativo = 1 AND "
      "preco_venda_centavos > 0 AND estoque >= 2 ORDER BY codigo_interno LIMIT 2"));
  // Exactly two lines are needed: the first stays sold until the cancellation, the second is
  // returned before it. Ordering by internal code keeps the choice the same on each run.
  ASSERT_EQ(produtos.size(), 2);
  QList<VendaItemModel> itens;
  qint64 total = 0;
  for (const DbRow& p : produtos) {
    VendaItemModel i;
    i.produtoId = p.value("id").toString();
    i.codigoProduto = p.value("codigo_interno").toString();
    i.descricaoProduto = p.value("descricao").toString();
    i.quantidade = 1;
    i.precoUnitarioCentavos = p.value("preco_venda_centavos").toLongLong();
    // With a quantity of 1 the line total is the unit price, so no rounding enters the sums
    // compared later.
    i.totalCentavos = i.precoUnitarioCentavos;
    total += i.totalCentavos;
    itens << i;
  }
  // With lines of 700 and 950 cents, total is 1650 and devolvido 950: the return owes 950, the
  // cancellation refunds 1650 on the card.
  const qint64 devolvido = itens.last().totalCentavos;
  // Read before the sale takes its unit, so that the last stock check can ask for this very
  // number.
  const qint64 estoqueAntes = dlValor("SELECT estoque FROM produtos WHERE id = ?", {itens.first().produtoId});
  PagamentoTransacaoModel cobranca;
  cobranca.id = QStringLiteral("tx-loja-cartao");
  cobranca.idempotencyKey = cobranca.id;
  cobranca.empresaId = empresaId;
  cobranca.provider = PaymentProviderType::STONE;
  cobranca.amountCents = total;
  cobranca.paymentMethodTipo = QStringLiteral("CREDITO");
  cobranca.status = PaymentTransactionStatus::APPROVED;
  cobranca.providerOrderId = QStringLiteral("ord-loja");
  // This id, not the local one, appears in the path of the refund request.
  cobranca.providerTransactionId = QStringLiteral("stx-loja");
  // the charge and the sale in the counter's act
  std::optional<GuardaDeAcesso::Resultado> balcao;
  // An optional lets reset() end the permission right after the sale, while venda and cobranca
  // stay in scope for the rest of the test.
  balcao.emplace(GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_FINALIZE_SALE"), .descricao = QStringLiteral("finalizar vendas")}, db));
  // Saved ahead of the sale, whose payment points to the charge through paymentTransactionId.
  PagamentoTransacaoRepository(db, &SyncOutboxPort::padrao()).save(cobranca);
  VendaModel venda;
  venda.itens = itens;
  venda.subtotalCentavos = total;
  venda.totalCentavos = total;
  venda.valorRecebidoCentavos = total;
  VendaPagamentoModel cartao;
  cartao.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
  // One payment covers the whole total and the received amount equals it, so there is no change to
  // give.
  cartao.valorCentavos = total;
  cartao.valorRecebidoCentavos = total;
  cartao.tipoIntegracao = QStringLiteral("1");
  cartao.paymentTransactionId = cobranca.id;
  venda.pagamentos = {cartao};
  VendaRepository::Dependencias vd;
  vd.database = db;
  vd.outbox = &SyncOutboxPort::padrao();
  // The result replaces the local sale: its id was never set here, and the later queries and both
  // dialogs need it.
  venda = VendaRepository(vd).finalizarVenda(venda, false);
  balcao.reset();
  ASSERT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {venda.id}), QStringLiteral("FINALIZADA"));
  // Counted after the sale and before the return. The same number is expected after the return,
  // after the cancellation and after the refused payment.
  const qint64 devolucoesDoCaixa = dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'");

  // ---- the second product returned: paid on the card, its refund is owed, nothing leaves a drawer
  ModalDevolucaoVenda* devolucao = ModalDevolucaoVenda::abrir(
      layout, UsuarioDevolucao{QStringLiteral("u-dono"), QStringLiteral("Dono"), QStringLiteral("Administrador")},
      venda);
  // The button is looked up again on each turn because findChild gives null until the dialog has
  // built it.
  ASSERT_TRUE(waitUntil([&] {
    QPushButton* parcial = nullptr;
    return !devolucao->carregando() && (parcial = devolucao->findChild<QPushButton*>("modoParcial")) &&
           parcial->isVisible();
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(devolucao->findChild<QPushButton*>("modoParcial"));
  // The dialog has a checkbox outside the product rows too, so a box counts only if its parent is
  // a row. Waiting for both rows keeps the loop below from walking a half-built list.
  ASSERT_TRUE(waitUntil([&] {
    int linhas = 0;
    for (QCheckBox* c : devolucao->findChildren<QCheckBox*>())
      if (c->isVisible() && c->parentWidget()->objectName() == QLatin1String("devolucaoLinha")) ++linhas;
    return linhas == 2;
  })) << dlTextosVisiveis().toStdString();
  for (QCheckBox* c : devolucao->findChildren<QCheckBox*>()) {
    if (!c->isVisible() || c->parentWidget()->objectName() != QLatin1String("devolucaoLinha")) continue;
    // segundo is the state the box should end in. A ticked first row (true against false) gets a
    // Space and is cleared; an unticked second row (false against true) gets one and is ticked; a
    // row already right gets no key, since Space would undo it.
    bool segundo = false;
    for (QLabel* l : c->parentWidget()->findChildren<QLabel*>())
      if (l->text().contains(itens.last().descricaoProduto)) segundo = true;
    if (c->isChecked() == segundo) continue;
    c->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c, Qt::Key_Space);
    (void)waitUntil([&] { return c->isChecked() == segundo; }, 2000);
  }
  // The amount comes from the dialog's own selection, so this proves that the toggles reached its
  // model and not just the boxes.
  ASSERT_TRUE(waitUntil([&] { return devolucao->selecao().valorTotalEstornoCentavos() == devolvido; }))
      << devolucao->selecao().valorTotalEstornoCentavos();
  // The refund has to stay owed, so the cash option is turned off if it is present and ticked; a
  // missing or unticked box needs no key.
  if (auto* caixaDaDevolucao = devolucao->findChild<QCheckBox*>("devolucaoCaixa");
      caixaDaDevolucao && caixaDaDevolucao->isChecked()) {
    caixaDaDevolucao->setFocus(Qt::TabFocusReason);
    QTest::keyClick(caixaDaDevolucao, Qt::Key_Space);
  }
  // the note typed and the rest by Enter, as the clerk does: the note's Enter goes on to the
  // refund's means, and the means, the last field, confirms the return set up (never the whole
  // sale's cancellation, whose card is first in the dialog)
  auto* nota = devolucao->findChild<QLineEdit*>("devolucaoObservacao");
  ASSERT_NE(nota, nullptr);
  nota->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(nota, QStringLiteral("cliente levou so um"));
  dlTeclar(Qt::Key_Return);
  // Lets the event loop run, so that a return wrongly confirmed by the first Enter could show up
  // in the zero count below.
  QTest::qWait(50);
  ASSERT_FALSE(devolucao->selecao().isTotal()) << dlOndeEstaOFoco().toStdString();
  ASSERT_EQ(dlValor("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = ?", {venda.id}), 0)
      << "the note's Enter confirmed";
  // The next Enter goes to whatever holds the focus, so the focus is first proved to be inside
  // this dialog and on its last field.
  QWidget* meio = QApplication::focusWidget();
  ASSERT_TRUE(meio && devolucao->isAncestorOf(meio) && AppKeyboardNavigation::isLastField(meio))
      << dlOndeEstaOFoco().toStdString();
  // The second Enter is held back for the button's guard interval, counted from after the first.
  QTest::qWait(AppButton::kGuardMs);
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(
      [&] { return dlValor("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = ?", {venda.id}) == 1; }, 10000))
      << devolucao->erro().toStdString() << " | " << dlTextosVisiveis().toStdString();
  const QString devolucaoId = dlTexto("SELECT id FROM devolucoes_venda WHERE venda_id = ?", {venda.id});
  EXPECT_EQ(dlValor("SELECT is_total FROM devolucoes_venda WHERE id = ?", {devolucaoId}), 0);
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {venda.id}), QStringLiteral("FINALIZADA"));
  // The full line amount is pending and one payable stands for it, while the sale itself stays
  // finished.
  EXPECT_EQ(dlValor("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucaoId}), devolvido);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ? AND status = 'PENDENTE'", {devolucaoId}), 1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), devolucoesDoCaixa);
  dlTeclar(Qt::Key_Escape);
  // The return dialog has to be gone before the cancellation opens over the same layout.
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<ModalDevolucaoVenda>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- the whole sale cancelled: Stone refunds the card once, and that refund settles the owed one
  stone.enfileirar(
      "POST", "/v1/pos/transactions/stx-loja/refund",
      {200, QStringLiteral(R"({"status":"REFUNDED","transaction_id":"stx-loja","amount":%1})").arg(total).toUtf8(),
       "application/json", 0});
  // The answer is queued before the dialog opens, so it is there when the request arrives. Its
  // amount is the full total, because the earlier return left the card untouched.
  auto* cancelamento = ModalCancelamentoVendaDialog::abrir(layout, venda);
  ASSERT_TRUE(waitUntil([&] { return cancelamento->plano() && !cancelamento->carregando(); }))
      << dlTextosVisiveis().toStdString();
  // The plan already counts the owed amount as settled by the card refund, before anything is
  // confirmed.
  EXPECT_EQ(cancelamento->plano()->pendenteQuitadoPeloEstornoCentavos, devolvido);
  auto* motivo = cancelamento->findChild<QComboBox*>();
  ASSERT_NE(motivo, nullptr);
  motivo->setFocus(Qt::TabFocusReason);
  QTest::keyClick(motivo, Qt::Key_Down);  // "Cliente desistiu"
  // Runs the events the new choice may have queued before the confirm button is pressed.
  QCoreApplication::processEvents();
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoConfirmar"));
  ASSERT_TRUE(waitUntil([&] { return cancelamento->etapa() == ModalCancelamentoEtapa::concluido; }, 30000))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {venda.id}), QStringLiteral("CANCELADA"));
  // A repeated request would make this 2, even if the database still looked right.
  EXPECT_EQ(stone.pedidos("POST", QStringLiteral("/v1/pos/transactions/stx-loja/refund")).size(), 1);
  EXPECT_EQ(dlTexto("SELECT status FROM payment_transactions WHERE id = ?", {cobranca.id}), QStringLiteral("REFUNDED"));
  // The pending amount falls from devolvido to 0 and the payable is cancelled rather than paid, so
  // the customer is not refunded a second time for the same line.
  EXPECT_EQ(dlValor("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucaoId}), 0);
  EXPECT_EQ(dlTexto("SELECT status_reembolso FROM devolucoes_venda WHERE id = ?", {devolucaoId}),
            QStringLiteral("ESTORNADO_CARTAO"));
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ? AND status = 'CANCELADO'", {devolucaoId}),
            1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), devolucoesDoCaixa);
  // the first product back in stock by the cancellation, the second by its return
  EXPECT_EQ(dlValor("SELECT estoque FROM produtos WHERE id = ?", {itens.first().produtoId}), estoqueAntes);
  dlPressionar(cancelamento->findChild<AppButton*>("cancelamentoVoltarPdv"));
  ASSERT_TRUE(waitUntil([] { return dlModal<ModalCancelamentoVendaDialog>() == nullptr; }));
  dlFecharAvisos();

  // the refunds screen's payment of the settled return is refused
  EXPECT_THROW(
      ReversaoFinanceiraService().executarReembolsoPendente(devolucaoId, QStringLiteral("qualquer"), devolvido,
                                                            std::nullopt, QStringLiteral("Dono"), std::nullopt),
      AppException);
  // The refusal must also leave no trace: the drawer count is still the one taken before the
  // return.
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), devolucoesDoCaixa);
  stone.stop();
}
