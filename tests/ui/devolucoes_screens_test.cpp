// Sale returns on screen over a real local file: the return dialog, the sale detail's
// return actions, the refunds screen with its cash refund, and the returns list.
#include <gtest/gtest.h>

#include <functional>
#include "support/banco_modelo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "doubles/outbox_teste.h"
#include "providers/caixa_provider.h"
#include "providers/operacao_gerencial_provider.h"
#include "providers/venda_provider.h"
#include "screens/financeiro/estornos_devolucoes_screen.h"
#include "screens/vendas/devolucoes_screen.h"
#include "screens/vendas/modal_detalhes_devolucao.h"
#include "screens/vendas/modal_devolucao_venda.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screenshot.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "support/direitos_do_teste.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"

namespace {

// Builds the screens on real parts: a database file of its own, the repository, the providers and
// the reversal service, with a test outbox in place of the real one. Each test starts from sale
// v1, three units sold and one already returned.
class DevolucoesScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the folder there is nowhere to put the database. A fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    // The file lies in the temporary folder, so what a test writes goes away with the folder and
    // does not reach the next test.
    BancoModelo::usarCopia(dir_.filePath("devolucoes.db"));
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(db());
    VendaRepository::Dependencias r;
    r.database = db();
    r.outbox = &outbox_;
    repo_ = std::make_shared<VendaRepository>(r);
    VendaProvider::Dependencias d;
    d.repository = repo_;
    // The provider's hook calls the reversal service directly, so a confirmation in the dialog
    // writes real rows that the tests can query. It captures the fixture, which must outlive the
    // provider.
    d.registrarDevolucao = [this](const DevolucaoVendaModel& dev) {
      ReversaoFinanceiraService(db(), &outbox_)
          .processarDevolucao(dev.autorizadorNome, dev.caixaId, dev, dev.devolverAoCaixa);
    };
    // Synchronising does nothing here: the tests look at the local rows alone.
    d.sincronizar = [] {};
    vendas_ = std::make_unique<VendaProvider>(d);
    caixa_ = std::make_unique<CaixaProvider>(db(), &outbox_);
    {
      // The object is held until the end of this block, so the inserts and the first return below
      // all happen during its life, and it is gone before the window is shown.
      const auto preparo = preparoDoTeste();
      db()->insert("produtos", {{"id", "p1"},
                                {"codigo_interno", "789100"},
                                {"descricao", "Café Torrado 500g"},
                                {"preco_venda_centavos", 1000},
                                {"estoque", 10},
                                {"criado_em", "2026-01-01T00:00:00.000Z"},
                                {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
      // The session of the sale is closed. A test that pays a refund in cash has to open another
      // one with abrirCaixa().
      db()->insert("caixas", {{"id", "caixa-venda"},
                              {"data_abertura", "2026-12-01T07:00:00.000Z"},
                              {"valor_abertura_centavos", 0},
                              {"status", "FECHADO"}});
      db()->insert("vendas", {{"id", "v1"},
                              {"numero_venda", "000042"},
                              {"data_hora", "2026-12-01T13:00:00.000Z"},
                              {"subtotal_centavos", 3000},
                              {"total_centavos", 3000},
                              {"status", "FINALIZADA"},
                              {"cliente_nome", "Maria Souza"},
                              {"forma_pagamento", "DINHEIRO"},
                              {"caixa_id", "caixa-venda"}});
      // One line of three units at 1000 cents, the 3000 of the sale. Each unit returned is worth
      // R$ 10,00 in the tests.
      db()->insert("venda_itens", {{"id", "v1-i"},
                                   {"venda_id", "v1"},
                                   {"produto_id", "p1"},
                                   {"codigo_produto", "789100"},
                                   {"descricao_produto", "Café Torrado 500g"},
                                   {"quantidade", 3},
                                   {"preco_unitario_centavos", 1000},
                                   {"total_centavos", 3000}});
      // one unit already returned (refund owed: no session was open)
      DevolucaoVendaModel primeira;
      // The return goes through the service rather than a plain insert, so that the rows that
      // belong to it, such as the payable for the refund, exist as well.
      primeira.vendaId = QStringLiteral("v1");
      primeira.motivo = QStringLiteral("Desistência do Cliente");
      primeira.usuarioNome = QStringLiteral("Ana");
      ItemDevolucaoModel i;
      i.vendaItemId = QStringLiteral("v1-i");
      i.produtoId = QStringLiteral("p1");
      i.codigoProduto = QStringLiteral("789100");
      i.descricaoProduto = QStringLiteral("Café Torrado 500g");
      i.quantidadeVendida = 3;
      i.quantidadeDevolver = 1;
      i.precoUnitarioCentavos = 1000;
      i.totalCentavos = 1000;
      primeira.itens = {i};
      // The last argument asks for the refund from the till, but the session is absent, so the
      // 1000 cents stay owed. The id is kept so that a test can tell this return from its own.
      primeiraId_ =
          ReversaoFinanceiraService(db(), &outbox_).processarDevolucao(std::nullopt, std::nullopt, primeira, true).id;
    }
    // The host comes last, with the database and the providers ready for any screen opened over
    // it.
    host_.resize(1400, 900);
    host_.show();
  }
  void TearDown() override {
    // A dialog is a top-level widget even when it has a parent, so this finds the dialogs a test
    // left open, whatever they were opened from.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // The providers go before the database is closed, and the guard makes its check while the
    // database is still open.
    vendas_.reset();
    caixa_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // -1 stands for a query that gives no number, so it cannot be mistaken for a count of zero.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }

  // The row is the test's own write, so it goes in unwatched. The provider must then load it:
  // until it does, the screens still see no open session.
  void abrirCaixa() {
    guarda_.semVigiar([&] {
      db()->insert("caixas", {{"id", "caixa-aberto"},
                              {"numero_sessao", "7"},
                              {"data_abertura", "2026-12-01T08:00:00.000Z"},
                              {"valor_abertura_centavos", 10000},
                              {"status", "ABERTO"}});
    });
    caixa_->carregarCaixaAberto();
  }

  ModalDevolucaoVendaDeps deps() {
    // The dialog gets plain pointers to the fixture's providers, which is why TearDown sees to the
    // dialogs before it resets them.
    ModalDevolucaoVendaDeps d;
    d.vendas = vendas_.get();
    d.caixa = caixa_.get();
    // Stands in for the printer: each receipt leaves a line "id|customer" that a test can compare.
    d.imprimirComprovante = [this](QWidget*, const DevolucaoVendaModel& dev, const QString& cliente, const QString&) {
      impressos_ << dev.id + QLatin1Char('|') + cliente;
    };
    return d;
  }

  // Opens the dialog for sale v1 as read afresh from the database, so a second call sees the
  // returns made since the first. `resultado`, when given, must live until the dialog has closed.
  ModalDevolucaoVenda* abrirDialogo(std::optional<bool>* resultado = nullptr) {
    auto* d = ModalDevolucaoVenda::abrir(
        &host_, UsuarioDevolucao{QStringLiteral("u1"), QStringLiteral("Ana Lima"), QStringLiteral("Gerente")},
        *repo_->getById(QStringLiteral("v1")),
        [resultado](bool r) {
          if (resultado) *resultado = r;
        },
        deps());
    // The lines are filled in after the dialog opens, so callers get it back once loading has
    // ended. EXPECT is used because the function returns a value.
    EXPECT_TRUE(QTest::qWaitFor([d] { return !d->carregando(); }, 3000));
    return d;
  }

  // Every label text of the open windows: the popups and toasts included.
  static QString textosVisiveis() {
    // Visibility is tested on the window and not on the labels, so the text of a hidden label
    // inside a visible window is in the result too.
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('\n'));
  }

  // Gives null when there is no child of that type and name, and most callers use the result
  // straight away, so a renamed widget stops the test.
  template <typename T>
  static T* filho(QWidget* w, const QString& nome) {
    return w->findChild<T*>(nome);
  }

  // Declared first and so destroyed last: the folder outlives the members that work on the file in
  // it.
  QTemporaryDir dir_;
  QWidget host_;
  GuardaDoTeste guarda_;
  OutboxDeTeste outbox_;
  std::shared_ptr<VendaRepository> repo_;
  std::unique_ptr<VendaProvider> vendas_;
  std::unique_ptr<CaixaProvider> caixa_;
  QString primeiraId_;
  QStringList impressos_;
};

TEST_F(DevolucoesScreensTest, TheDialogOffersTheBalanceAndRecordsAReturnPaidFromTheOpenSession) {
  abrirCaixa();
  std::optional<bool> resultado;
  ModalDevolucaoVenda* d = abrirDialogo(&resultado);
  ASSERT_EQ(d->selecao().linhas().size(), 1);
  // What is left counts as the whole return: 2 of the 3 units are still out, and taking both is
  // total although one came back earlier.
  EXPECT_TRUE(d->selecao().isTotal());
  auto* badge = filho<QLabel>(d, QStringLiteral("devolucaoBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("Devolvido: 1 • Restam: 2"));
  EXPECT_EQ(filho<QLineEdit>(d, QStringLiteral("devolucaoQuantidade"))->text(), QStringLiteral("2"));
  auto* confirmar = filho<AppButton>(d, QStringLiteral("devolucaoConfirmar"));
  EXPECT_EQ(confirmar->label(), QStringLiteral("Confirmar Cancelamento e Estorno"));
  // the whole return cancels the sale, and the dialog says so before it is confirmed
  auto* aviso = filho<QLabel>(d, QStringLiteral("devolucaoAvisoCancelamento"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_FALSE(aviso->isHidden());  // its content is shown after this event
  EXPECT_TRUE(aviso->text().contains(QStringLiteral("será CANCELADA")));
  auto* menos = filho<QPushButton>(d, QStringLiteral("devolucaoMenos"));
  QTest::mouseClick(menos, Qt::LeftButton);
  // One click takes the quantity from 2 to 1. One unit of two makes the return partial, which
  // changes the button's caption, hides the warning and sets the total to 1 × 10,00.
  QTRY_COMPARE(d->selecao().quantidadeEfetiva(0), 1.0);
  EXPECT_FALSE(d->selecao().isTotal());
  EXPECT_EQ(confirmar->label(), QStringLiteral("Confirmar Devolução de Itens"));
  EXPECT_TRUE(aviso->isHidden());
  EXPECT_TRUE(filho<QLabel>(d, QStringLiteral("devolucaoTotal"))->text().endsWith(QStringLiteral("10,00")));
  // the session's number, never its id
  EXPECT_EQ(filho<QCheckBox>(d, QStringLiteral("devolucaoCaixa"))->text(),
            QStringLiteral("Registrar saída/estorno no Caixa #007 Aberto"));
  saveScreenshot(d, QStringLiteral("devolucao_dialogo"));

  // "Outro Motivo" needs its text; nothing is written
  d->escolherMotivo(QStringLiteral("Outro Motivo"));
  d->confirmar();
  EXPECT_EQ(d->erro(), QStringLiteral("Informe o motivo da devolução."));
  // The one row is the return made in SetUp, so a count of 1 means that the refused confirmation
  // wrote nothing.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);

  d->escolherMotivo(QStringLiteral("Produto com Defeito"));
  // The spaces around the note are there to be trimmed: the stored reason is "Produto com Defeito:
  // embalagem violada", the motive and the note joined by a colon.
  d->definirObservacao(QStringLiteral("  embalagem violada "));
  QTest::mouseClick(confirmar, Qt::LeftButton);
  QTRY_VERIFY(d->sucesso());
  // Leaves out the return of SetUp, so the row read is the one just confirmed. If there is none,
  // value(0) gives an empty row and the checks below fail without a crash.
  const DbRow r = db()->rawQuery("SELECT * FROM devolucoes_venda WHERE id <> ?", {primeiraId_}).value(0);
  EXPECT_EQ(r.value("status_reembolso").toString(), QStringLiteral("CONCLUIDO"));
  EXPECT_EQ(r.value("motivo").toString(), QStringLiteral("Produto com Defeito: embalagem violada"));
  EXPECT_EQ(r.value("caixa_id").toString(), QStringLiteral("caixa-aberto"));
  // One movement in the open session: the refund left the till once.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = 'caixa-aberto'"), 1);
  EXPECT_EQ(filho<QLabel>(d, QStringLiteral("devolucaoSucessoTexto"))->text(),
            QStringLiteral("Os itens retornaram ao estoque e o estorno financeiro de R$ 10,00 foi concluído."));
  saveScreenshot(d, QStringLiteral("devolucao_sucesso"));
  QTest::mouseClick(filho<AppButton>(d, QStringLiteral("devolucaoImprimir")), Qt::LeftButton);
  QTRY_COMPARE(impressos_.size(), 1);
  // The receipt is asked for with the id of the stored return, so what is printed is the row in
  // the database.
  EXPECT_EQ(impressos_.first(), r.value("id").toString() + QStringLiteral("|Maria Souza"));
  QTest::mouseClick(filho<AppButton>(d, QStringLiteral("devolucaoConcluir")), Qt::LeftButton);
  // The callback's answer is awaited after the dialog is finished; it stayed empty until then, and
  // true says that a return was made.
  QTRY_COMPARE(resultado, std::optional<bool>(true));

  // the sale now shows two units returned and one left
  ModalDevolucaoVenda* outra = abrirDialogo();
  EXPECT_EQ(filho<QLabel>(outra, QStringLiteral("devolucaoBadge"))->text(), QStringLiteral("Devolvido: 2 • Restam: 1"));
  EXPECT_EQ(repo_->getById(QStringLiteral("v1"))->devolucoes.size(), 2);
}

// A sale with a discount on the whole sale returned in full: the dialog offers what was paid
// (R$ 43,50 of items less R$ 2,35 off the sale: R$ 41,15), the service takes it, and the sale has
// nothing left to return.
TEST_F(DevolucoesScreensTest, ASaleWithADiscountOnTheWholeSaleIsReturnedInFullForWhatWasPaid) {
  abrirCaixa();
  guarda_.semVigiar([&] {
    // The lines add up to 3 × 1000 + 1 × 1350 = 4350, and the discount of 235 belongs to the sale
    // and to neither line, leaving 4115.
    db()->insert("vendas", {{"id", "v2"},
                            {"numero_venda", "000043"},
                            {"data_hora", "2026-12-01T14:00:00.000Z"},
                            {"subtotal_centavos", 4350},
                            {"desconto_centavos", 235},
                            {"total_centavos", 4115},
                            {"status", "FINALIZADA"},
                            {"cliente_nome", "Maria Souza"},
                            {"forma_pagamento", "DINHEIRO"},
                            {"caixa_id", "caixa-venda"}});
    for (const auto& [id, qtd, preco] : {std::tuple{"v2-a", 3, 1000}, std::tuple{"v2-b", 1, 1350}})
      db()->insert("venda_itens", {{"id", id},
                                   {"venda_id", "v2"},
                                   {"produto_id", "p1"},
                                   {"codigo_produto", "789100"},
                                   {"descricao_produto", "Café Torrado 500g"},
                                   {"quantidade", qtd},
                                   {"preco_unitario_centavos", preco},
                                   {"total_centavos", qtd * preco}});
  });
  std::optional<bool> resultado;
  // Opened by hand because abrirDialogo() is tied to sale v1.
  auto* d = ModalDevolucaoVenda::abrir(
      &host_, UsuarioDevolucao{QStringLiteral("u1"), QStringLiteral("Ana Lima"), QStringLiteral("Gerente")},
      *repo_->getById(QStringLiteral("v2")), [&resultado](bool r) { resultado = r; }, deps());
  ASSERT_TRUE(QTest::qWaitFor([d] { return !d->carregando(); }, 3000));
  ASSERT_EQ(d->selecao().linhas().size(), 2);
  EXPECT_TRUE(d->selecao().isTotal());
  // The lines alone would give 4350. The refund takes off the sale's discount, so no more is given
  // back than was paid.
  EXPECT_EQ(d->selecao().valorTotalEstornoCentavos(), 4115);
  EXPECT_EQ(filho<QLabel>(d, QStringLiteral("devolucaoTotal"))->text(), QStringLiteral("Total a Estornar: R$ 41,15"));
  d->escolherMotivo(QStringLiteral("Produto com Defeito"));
  QTest::mouseClick(filho<AppButton>(d, QStringLiteral("devolucaoConfirmar")), Qt::LeftButton);
  // Waits for either outcome, so a refusal ends the wait at once and its message is printed by the
  // check below.
  QTRY_VERIFY(d->sucesso() || !d->erro().isEmpty());
  ASSERT_TRUE(d->sucesso()) << d->erro().toStdString();
  EXPECT_EQ(contar("SELECT valor_total_centavos FROM devolucoes_venda WHERE venda_id = 'v2'"), 4115);
  // The eligibility is read inside a transaction because the service asks for one; the value
  // returned by the function is passed on by transaction().
  const ResumoElegibilidadeReversao depois = db()->transaction([&](DatabaseTransaction& tx) {
    return ReversaoFinanceiraService(db(), &outbox_).verificarElegibilidade(QStringLiteral("v2"), tx);
  });
  EXPECT_EQ(depois.saldoElegivelCentavos, 0);
}

// A code scanned into a line's quantity (the whole code and Enter at once) is no quantity:
// the field and the selection keep what the cashier had; typed by hand, it is taken.
TEST_F(DevolucoesScreensTest, AScannedCodeNeverBecomesTheQuantityToReturn) {
  abrirCaixa();
  ModalDevolucaoVenda* d = abrirDialogo();
  auto* campo = filho<QLineEdit>(d, QStringLiteral("devolucaoQuantidade"));
  ASSERT_NE(campo, nullptr);
  // The quantity is first brought down to 1, away from the 2 the dialog proposes, so a field that
  // merely went back to its default would be noticed.
  QTest::mouseClick(filho<QPushButton>(d, QStringLiteral("devolucaoMenos")), Qt::LeftButton);
  QTRY_COMPARE(d->selecao().quantidadeEfetiva(0), 1.0);
  const QString antes = campo->text();
  campo->setFocus();
  // The whole text is selected, so the code would replace the quantity if it were taken as typing.
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  // The keys are sent with no delay between them, as a scanner sends them, and Enter follows at
  // once.
  QTest::keyClicks(campo, QStringLiteral("7891000000014"));
  QTest::keyClick(campo, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(campo->text(), antes);
  EXPECT_EQ(d->selecao().quantidadeEfetiva(0), 1.0);
  EXPECT_FALSE(d->sucesso());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);
  // a hand's keys, tens of milliseconds apart
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  // The same field takes the digit when the keys come 60 ms apart: speed is what tells the two
  // apart, so the delay must stay.
  QTest::keyClicks(campo, QStringLiteral("2"), Qt::NoModifier, 60);
  QTRY_COMPARE(d->selecao().quantidadeEfetiva(0), 2.0);

  // the note typed and Enter: the keys go on to the refund's means below it, nothing is returned
  // until the button (or Enter from the last field)
  d->escolherMotivo(QStringLiteral("Outro Motivo"));
  auto* motivo = filho<QLineEdit>(d, QStringLiteral("devolucaoObservacao"));
  motivo->setFocus();
  // This text is typed without delay too, yet the note must keep it: what is refused in a quantity
  // is welcome in a text field.
  QTest::keyClicks(motivo, QStringLiteral("cliente desistiu"));
  QTest::keyClick(motivo, Qt::Key_Return);
  // There is no event to wait for when nothing should happen, so a confirmation started by mistake
  // is given 100 ms to show itself.
  QTest::qWait(100);
  EXPECT_FALSE(d->sucesso());
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);
  auto* forma = filho<QWidget>(d, QStringLiteral("devolucaoForma"));
  ASSERT_NE(forma, nullptr);
  // The focus may sit on a widget inside the refund's means, so the check is on the ancestor and
  // not on the widget itself.
  EXPECT_TRUE(forma->isAncestorOf(QApplication::focusWidget()))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
  EXPECT_EQ(motivo->text(), QStringLiteral("cliente desistiu"));
  QTest::mouseClick(filho<AppButton>(d, QStringLiteral("devolucaoConfirmar")), Qt::LeftButton);
  QTRY_VERIFY(d->sucesso());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 2);
}

TEST_F(DevolucoesScreensTest, ARefundLeftOwedIsToldAsPendingAndCashWithoutASessionIsRefused) {
  std::optional<bool> resultado;
  ModalDevolucaoVenda* d = abrirDialogo(&resultado);
  // Cash is the proposed means because the sale was paid in cash, and with no session open it
  // cannot be paid out.
  EXPECT_EQ(d->selecao().formaReembolso(), QStringLiteral("DINHEIRO"));
  EXPECT_TRUE(filho<QCheckBox>(d, QStringLiteral("devolucaoCaixa"))
                  ->text()
                  .contains(QStringLiteral("Nenhum caixa aberto no momento para saída física")));
  // The refusal leaves the dialog open with its message, so the same dialog can be put right and
  // confirmed below.
  d->confirmar();
  EXPECT_EQ(d->erro(), QStringLiteral("Nenhum caixa aberto encontrado para registrar o estorno em dinheiro."));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);
  // with the cash box unticked it is recorded and the refund is owed
  filho<QCheckBox>(d, QStringLiteral("devolucaoCaixa"))->click();
  // Fatal, because with the box still ticked the next confirmation would be refused for the same
  // reason as the first.
  ASSERT_FALSE(d->selecao().devolverAoCaixa());
  d->confirmar();
  QTRY_VERIFY(d->sucesso());
  EXPECT_EQ(filho<QLabel>(d, QStringLiteral("devolucaoSucessoTitulo"))->text(),
            QStringLiteral("Venda Cancelada & Estornada!"));
  // The two units left at 10,00 make the R$ 20,00. The return is total, hence the title that
  // speaks of a cancelled sale.
  EXPECT_EQ(filho<QLabel>(d, QStringLiteral("devolucaoSucessoTexto"))->text(),
            QStringLiteral("Os itens retornaram ao estoque. O reembolso de R$ 20,00 ficou pendente em Contas a "
                           "Pagar, aguardando saída em caixa aberto."));
  // Two refunds are owed: the one from SetUp and this one.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'REEMBOLSO_VENDA'"), 2);
  // The sale is cancelled once its last units are back: 1 + 2 = 3.
  EXPECT_EQ(db()->rawQuery("SELECT status FROM vendas WHERE id = 'v1'").value(0).value("status").toString(),
            QStringLiteral("CANCELADA"));
  // a sale wholly returned offers nothing more
  ModalDevolucaoVenda* outra = abrirDialogo();
  EXPECT_TRUE(outra->selecao().todosItensJaDevolvidos());
  EXPECT_NE(filho<QLabel>(outra, QStringLiteral("devolucaoAvisoTodos")), nullptr);
  EXPECT_FALSE(filho<QCheckBox>(outra, QStringLiteral("devolucaoMarcarTodos"))->isEnabled());
  // Confirming with nothing left to return must write nothing, so the count stays at 2.
  outra->confirmar();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 2);
}

TEST_F(DevolucoesScreensTest, TheSaleDetailOpensItsReturnsAndAsksASupervisorToReturn) {
  VendasHistoricoDeps hd;
  hd.vendas = vendas_.get();
  // The detail reads the sale through the repository, so it sees the return made in SetUp.
  hd.obterVenda = [this](const QString& id) { return repo_->getById(id); };
  hd.resumoFiscal = [](const VendaModel&) { return VendaFiscalSummary{}; };
  hd.empresaPrincipal = [] { return std::optional<EmpresaModel>(); };
  // On the stack with the host as its parent: it is destroyed at the end of the test, before the
  // host and the providers it points to.
  VendasHistoricoScreen tela(hd, &host_);
  tela.resize(host_.size());
  tela.show();
  tela.abrirDetalhe(*repo_->getById(QStringLiteral("v1")));
  QTRY_VERIFY(tela.detalhe() != nullptr);
  // Looks the button up by its caption at each call and keeps no pointer, so it still works if the
  // detail has been drawn again. Gives null when no button has that caption.
  auto botao = [&](const QString& rotulo) -> AppButton* {
    for (auto* b : tela.detalhe()->findChildren<AppButton*>())
      if (b->label() == rotulo) return b;
    return nullptr;
  };
  // The number in the caption counts the sale's returns, one so far.
  QTRY_VERIFY(botao(QStringLiteral("Ver Estornos (1)")) != nullptr);
  QTest::mouseClick(botao(QStringLiteral("Ver Estornos (1)")), Qt::LeftButton);
  ModalDetalhesDevolucao* detalhes = nullptr;
  // The assignment sits inside the condition so that the search is repeated at each try until the
  // window exists.
  QTRY_VERIFY((detalhes = host_.findChild<ModalDetalhesDevolucao*>()) != nullptr);
  EXPECT_EQ(filho<QLabel>(detalhes, QStringLiteral("detalheQtdDevolvida"))->text(), QStringLiteral("1 UN"));
  EXPECT_EQ(filho<QLabel>(detalhes, QStringLiteral("detalheResponsavel"))->text(), QStringLiteral("Ana"));
  // The window of returns is closed before the next step, which clicks on the detail behind it.
  detalhes->close();
  // a user who may not return: the dialog opens, and the supervisor is asked at the confirmation,
  // for this sale and the amount chosen, before anything is written
  QString soVe;
  // A user with the right to see sales and no other. The rows are test data, so they are written
  // unwatched.
  guarda_.semVigiar([&] { soVe = usuarioComDireitos(db(), QStringLiteral("so-ve"), {QStringLiteral("SALE_VIEW")}); });
  entrarComo(db(), soVe);
  QTest::mouseClick(botao(QStringLiteral("Estornar / Devolução")), Qt::LeftButton);
  ModalDevolucaoVenda* d = nullptr;
  QTRY_VERIFY((d = host_.findChild<ModalDevolucaoVenda*>()) != nullptr && !d->carregando());
  // Opening the dialog asks for no supervisor yet; the request is checked again after the
  // confirmation.
  EXPECT_EQ(host_.findChild<QLabel*>(QStringLiteral("supervisorInfo")), nullptr);
  // The cash box is unticked because no session is open: left ticked, the confirmation would stop
  // at that error before any supervisor was asked.
  filho<QCheckBox>(d, QStringLiteral("devolucaoCaixa"))->click();
  d->confirmar();
  QLabel* pedido = nullptr;
  QTRY_VERIFY((pedido = host_.findChild<QLabel*>(QStringLiteral("supervisorInfo"))) != nullptr);
  EXPECT_TRUE(pedido->text().contains(QStringLiteral("a devolução de R$ 30,00 da Venda #000042")))
      << pedido->text().toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);
  // Asking is not authorising: until the supervisor answers there is no authorisation on record
  // either.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM supervisor_authorizations"), 0);
}

TEST_F(DevolucoesScreensTest, TheRefundsScreenPaysAReturnsOwedRefundFromTheOpenSession) {
  abrirCaixa();
  // The provider gets a fixed clock, 20 December 2026 at 10:00, in place of the machine's own.
  OperacaoGerencialProvider operacoes({}, [] { return QDateTime(QDate(2026, 12, 20), QTime(10, 0)); });
  EstornosDevolucoesDeps deps;
  deps.operacoes = &operacoes;
  deps.caixa = caixa_.get();
  EstornosDevolucoesScreen tela(deps, &host_);
  tela.resize(host_.size());
  tela.show();
  operacoes.setDataPersonalizada(QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
  QTRY_COMPARE(operacoes.operacoes().size(), 1);
  // A copy, not a reference: the provider's list is loaded again after the payment, and `op` must
  // not depend on it.
  const OperacaoGerencialModel op = operacoes.operacoes().first();
  // The unit returned in SetUp, with its whole 1000 cents still owed.
  EXPECT_EQ(op.valorPendenteCentavos, 1000);
  EXPECT_EQ(op.status, StatusOperacaoGerencial::PENDENTE);
  QTRY_COMPARE(tela.tabela()->items().size(), 1);
  ASSERT_NE(tela.findChild<QPushButton*>(QStringLiteral("alerta_reembolsos_pendentes")), nullptr);
  // The selection is made on the provider, and the screen answers it by opening the panel of
  // details.
  operacoes.selecionarOperacao(op);
  QTRY_VERIFY(tela.painelDetalhes() != nullptr);
  auto* pagar = tela.painelDetalhes()->findChild<AppButton*>(QStringLiteral("detalhesReembolsar"));
  ASSERT_NE(pagar, nullptr);
  saveScreenshot(&tela, QStringLiteral("estornos_devolucoes_tela"));
  // the panel is rebuilt at every reload: the button is looked up again
  QTRY_VERIFY((pagar = tela.painelDetalhes()->findChild<AppButton*>(QStringLiteral("detalhesReembolsar"))) != nullptr);
  QTest::mouseClick(pagar, Qt::LeftButton);
  QDialog* dialogo = nullptr;
  // Searched from the host, which has the screen and its dialogs below it, and repeated until the
  // dialog is there.
  QTRY_VERIFY((dialogo = host_.findChild<QDialog*>(QStringLiteral("ReembolsoDialog"))) != nullptr);
  // The number appears as stored, "7", without the padding used in the return dialog.
  EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("reembolsoSessao"))->text(), QStringLiteral("7"));
  saveScreenshot(dialogo, QStringLiteral("estornos_reembolso_dialogo"));
  QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("reembolsoConfirmar")), Qt::LeftButton);
  // No WHERE is needed: the return of SetUp is the table's one row, and its payable is likewise
  // the one row read below.
  QTRY_COMPARE(contar("SELECT valor_pendente_centavos FROM devolucoes_venda"), 0);
  EXPECT_EQ(db()->rawQuery("SELECT status FROM contas_pagar").value(0).value("status").toString(),
            QStringLiteral("PAGO"));
  // The payment goes through the open session as one movement, so the till's balance follows the
  // refund.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = 'caixa-aberto'"), 1);
  // The message is looked for in the open windows as a whole, since it need not belong to the
  // screen.
  QTRY_VERIFY(textosVisiveis().contains(
      QStringLiteral("Reembolso de R$ 10,00 confirmado com sucesso na Sessão de Caixa atual.")));
  // the reload shows it settled and the button is gone
  QTRY_COMPARE(operacoes.operacoes().first().valorPendenteCentavos, 0);
  // Either outcome will do: the panel closed, or still open without the button. Both keep a refund
  // from being paid twice.
  QTRY_VERIFY(tela.painelDetalhes() == nullptr ||
              tela.painelDetalhes()->findChild<AppButton*>(QStringLiteral("detalhesReembolsar")) == nullptr);
}

TEST_F(DevolucoesScreensTest, TheReturnsListFiltersByPeriodKindRefundAndText) {
  // The moment taken as now is passed to the filter, so the periods do not depend on the day the
  // test runs.
  const QDateTime agora(QDate(2026, 12, 18), QTime(15, 0));
  // Builds a return with just the fields that the filters and totals look at, each worth 1000
  // cents.
  auto dev = [](const QString& id, const QDateTime& quando, const QString& forma, bool total,
                const QList<double>& qtds) {
    DevolucaoVendaModel d;
    d.id = id;
    d.dataHora = quando;
    d.formaReembolso = forma;
    d.isTotal = total;
    d.numeroVenda = QStringLiteral("000") + id;
    d.valorTotalCentavos = 1000;
    for (double q : qtds) {
      ItemDevolucaoModel i;
      i.codigoProduto = QStringLiteral("COD-") + id;
      i.quantidadeDevolver = q;
      d.itens << i;
    }
    return d;
  };
  // The times sit on the edges of the periods: "a" on the first second of the 18th, "c" on its
  // last, and "e" one second before the end of the month.
  const QList<DevolucaoVendaModel> todas = {
      dev("a", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0)), "DINHEIRO", false, {1.4, 2.6}),
      dev("b", QDateTime(QDate(2026, 12, 18), QTime(10, 0)), "CREDITO_CLIENTE", true, {1}),
      dev("c", QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59)), "CARTAO_CREDITO", false, {}),
      dev("d", QDateTime(QDate(2026, 12, 17), QTime(12, 0)), "PIX", false, {1, 1, 1}),
      dev("e", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), "DINHEIRO", false, {1}),
  };
  // Gives the ids in the order listed, so the checks cover the sorting as well as the filter. The
  // day matters to the custom period.
  auto ids = [&](const QString& periodo, const QString& tipo, const QString& reembolso, const QString& busca,
                 std::optional<QDate> dia = std::nullopt) {
    QStringList out;
    for (const auto& d : DevolucoesScreen::visiveis(todas, periodo, dia, tipo, reembolso, busca, agora)) out << d.id;
    return out.join(QLatin1Char(','));
  };
  // Both ends of the day are left out: "a" at 00:00:00 and "c" at 23:59:59 do not count as today,
  // which leaves "b".
  EXPECT_EQ(ids("HOJE", "TODOS", "TODOS", ""), QStringLiteral("b"));
  EXPECT_EQ(ids("ONTEM", "TODOS", "TODOS", ""), QStringLiteral("d"));
  // Newest first, from the 31st back to the 17th. "e" is later than the moment taken as now but in
  // the same month, so it is listed.
  EXPECT_EQ(ids("MES", "TODOS", "TODOS", ""), QStringLiteral("e,c,b,a,d"));
  EXPECT_EQ(ids("PERSONALIZADA", "TODOS", "TODOS", "", QDate(2026, 12, 17)), QStringLiteral("d"));
  EXPECT_EQ(ids("TODOS", "TOTAL", "TODOS", ""), QStringLiteral("b"));
  // The kind is matched as a part of the code: "CREDITO" is in both CREDITO_CLIENTE and
  // CARTAO_CREDITO, while "CARTAO" finds the card alone.
  EXPECT_EQ(ids("TODOS", "TODOS", "CREDITO", ""), QStringLiteral("c,b"));
  EXPECT_EQ(ids("TODOS", "TODOS", "CARTAO", ""), QStringLiteral("c"));
  // The search ignores the spaces around the text and the case of the letters: "  cod-D " finds
  // the product code "COD-d".
  EXPECT_EQ(ids("TODOS", "TODOS", "TODOS", "  cod-D "), QStringLiteral("d"));
  // the drawer's figure counts what left a drawer: "a" was given back there in part; "e", a cash
  // refund paid at the payables (or still owed), left nothing in any drawer
  DevolucaoVendaModel daGaveta = todas.at(0), naoPelaGaveta = todas.at(4);
  // 600 of the 1000 cents came from a drawer, so the cash figure below can tell what was paid
  // there from the value of the return.
  daGaveta.saidaDoCaixaCentavos = 600;
  const TotaisDevolucoes t = DevolucoesScreen::totais({daGaveta, todas.at(3), naoPelaGaveta});
  // Rounding is done line by line: 1 + 3 for "a", three lines of 1 for "d" and 1 for "e" make 8.
  EXPECT_EQ(t.unidades, 8);  // 1.4 and 2.6 count as 1 and 3
  EXPECT_EQ(t.dinheiroCentavos, 600);
  EXPECT_EQ(t.pixCentavos, 1000);
  EXPECT_EQ(DevolucoesScreen::textoPeriodo("PERSONALIZADA", QDate(2026, 12, 17)), QStringLiteral("17/12/2026"));
  // A custom period with no day chosen is no limit at all, and the text says so.
  EXPECT_EQ(DevolucoesScreen::textoPeriodo("PERSONALIZADA", std::nullopt), QStringLiteral("Todo o Período"));

  DevolucaoVendaModel semNome;
  EXPECT_EQ(DevolucoesScreen::responsavelLista(semNome), QStringLiteral("Não informado"));
  EXPECT_EQ(ModalDetalhesDevolucao::responsavel(semNome), QStringLiteral("Não informado"));
  // The name is now present but empty. The list shows it as it is, while the detail falls back on
  // the user's id.
  semNome.usuarioNome = QString();
  semNome.usuarioId = QStringLiteral("u9");
  EXPECT_EQ(DevolucoesScreen::responsavelLista(semNome), QString());
  EXPECT_EQ(ModalDetalhesDevolucao::responsavel(semNome), QStringLiteral("Usuário #u9"));
  // The code is accepted in small letters, and the session number is padded to three digits.
  // Without the till, as in the next check, neither the session nor a longer text is added.
  EXPECT_EQ(ModalDetalhesDevolucao::formatarFormaReembolso("dinheiro", true, QStringLiteral("7")),
            QStringLiteral("Dinheiro em Espécie (Estorno no Caixa #007)"));
  EXPECT_EQ(ModalDetalhesDevolucao::formatarFormaReembolso("CARTAO", false, QStringLiteral("7")),
            QStringLiteral("CARTAO"));
  // A fraction gets two decimals and a comma; the whole unit in the sale detail's test is shown as
  // "1 UN".
  EXPECT_EQ(ModalDetalhesDevolucao::quantidade(1.5), QStringLiteral("1,50 UN"));

  // the screen over the holder's list: one line of the stored return
  DevolucoesScreenDeps d;
  d.vendas = vendas_.get();
  DevolucoesScreen tela(d, &host_);
  tela.resize(host_.size());
  tela.show();
  // The list comes from the provider, and the return of SetUp is its one line.
  QTRY_COMPARE(tela.listadas().size(), 1);
  EXPECT_TRUE(tela.tabela()->model()->cellText(0, 5).endsWith(QStringLiteral("1 item")));
  EXPECT_EQ(tela.listagem().totais.at(3).second, QStringLiteral("1"));
  // it opens on its search, not on the header's "Imprimir"
  host_.activateWindow();
  // The application has a focus widget only while one of its windows is active, so the host is
  // activated before the focus is checked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "devolucoesBusca");
  tela.definirBusca(QStringLiteral("nada disso"));
  EXPECT_TRUE(tela.listadas().isEmpty());
  // Clearing takes the search away again, and the line comes back.
  tela.limpar();
  EXPECT_EQ(tela.listadas().size(), 1);
  saveScreenshot(&tela, QStringLiteral("devolucoes_lista"));
}

}  // namespace

// The partial card answers its click over a whole-sale selection (the lines wait for the user's
// pick), and a ticked box shows its tick.
TEST_F(DevolucoesScreensTest, ThePartialCardTakesItsClickAndTheTickedBoxesShowATick) {
  ModalDevolucaoVenda* d = abrirDialogo();
  // A fatal check, because the test is about leaving the whole return: from a partial one the
  // click would prove nothing.
  ASSERT_TRUE(d->selecao().isTotal());
  auto* parcial = filho<QPushButton>(d, QStringLiteral("modoParcial"));
  ASSERT_NE(parcial, nullptr);
  QTest::mouseClick(parcial, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->selecao().isTotal(); }));
  EXPECT_TRUE(parcial->isChecked());
  EXPECT_FALSE(filho<QPushButton>(d, QStringLiteral("modoTotal"))->isChecked());
  // Going from whole to partial lets go of the lines, so nothing is picked by accident and the
  // button waits for a choice.
  EXPECT_EQ(d->selecao().totalItensDevolvidosCount(), 0);
  EXPECT_FALSE(filho<AppButton>(d, QStringLiteral("devolucaoConfirmar"))->isActive());

  // the box's indicator, drawn ticked and unticked: the tick is light over the filled box
  QCheckBox* caixa = nullptr;
  // The dialog has other check boxes, for the cash and for marking every line, so a line's box is
  // known by the name of its parent. This sale has one line.
  for (QCheckBox* c : d->findChildren<QCheckBox*>())
    if (c->parentWidget()->objectName() == QLatin1String("devolucaoLinha")) caixa = c;
  ASSERT_NE(caixa, nullptr);
  ASSERT_FALSE(caixa->isChecked());
  // Counts the light pixels inside the box's indicator. The area is cut by 3 px on each side so
  // that the border is not counted.
  const auto claros = [&] {
    const QImage img = caixa->grab().toImage();
    QStyleOptionButton opt;
    opt.initFrom(caixa);
    const QRect r = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, caixa).adjusted(3, 3, -3, -3);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(img.pixel(x * img.width() / caixa->width(), y * img.height() / caixa->height())) > 200) ++n;
    return n;
  };
  caixa->setChecked(true);
  const int comMarca = claros();
  // A few light pixels could come from smoothed edges, so more than 4 are asked for.
  EXPECT_GT(comMarca, 4) << "a ticked box is a plain filled square";
}

// Each mode card reached by the keys or the mouse and pressed once or twice, over no line, one line
// or every line chosen: "Total" makes the total return, "Parcial" never does and keeps the lines
// picked (none from the whole sale); a chosen card pressed again changes nothing, and the sale
// stays finished with nothing returned until the dialog's button.
TEST_F(DevolucoesScreensTest, EachModeCardPressedOnceOrTwiceOverEachSelection) {
  const AppliedTheme tema;
  // The function is stored beside its name so that the same loop serves keys and mouse and the
  // trace can say which was used.
  const struct {
    const char* nome;
    std::function<void(QPushButton*)> apertar;
  } teclas[] = {
      {"Enter", [](QPushButton* b) { QTest::keyClick(b, Qt::Key_Return); }},
      {"Espaço", [](QPushButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
      {"clique", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
  };
  int n = 0;
  // 2 cards × 3 ways × 2 counts × 3 selections make 36 rounds. Each gets a sale of its own, c1 to
  // c36, so nothing carries over from one round to the next.
  for (const char* cartao : {"modoTotal", "modoParcial"})
    for (const auto& tecla : teclas)
      for (const int vezes : {1, 2})
        for (const int desmarcadas : {0, 1, 2}) {
          const QString id = QStringLiteral("c%1").arg(++n);
          SCOPED_TRACE(QStringLiteral("%1, %2 x%3, %4 de 2 linhas escolhidas")
                           .arg(QLatin1String(cartao), QString::fromUtf8(tecla.nome))
                           .arg(vezes)
                           .arg(2 - desmarcadas)
                           .toStdString());
          guarda_.semVigiar([&] {
            db()->insert("vendas", {{"id", id},
                                    {"numero_venda", QStringLiteral("0002%1").arg(n)},
                                    {"data_hora", "2026-12-01T14:00:00.000Z"},
                                    {"subtotal_centavos", 3440},
                                    {"total_centavos", 3440},
                                    {"status", "FINALIZADA"},
                                    {"forma_pagamento", "DINHEIRO"},
                                    {"caixa_id", "caixa-venda"}});
            // Two lines of different value, 450 + 2990 = 3440, the total of the sale.
            for (const auto& [item, preco] : {std::pair{"a", 450}, std::pair{"b", 2990}})
              db()->insert("venda_itens", {{"id", id + QLatin1Char('-') + QLatin1String(item)},
                                           {"venda_id", id},
                                           {"produto_id", "p1"},
                                           {"codigo_produto", "789100"},
                                           {"descricao_produto", QStringLiteral("Item ") + QLatin1String(item)},
                                           {"quantidade", 1},
                                           {"preco_unitario_centavos", preco},
                                           {"total_centavos", preco}});
          });
          auto* d = ModalDevolucaoVenda::abrir(
              &host_, UsuarioDevolucao{QStringLiteral("u1"), QStringLiteral("Ana Lima"), QStringLiteral("Gerente")},
              *repo_->getById(id), [](bool) {}, deps());
          ASSERT_TRUE(QTest::qWaitFor([d] { return !d->carregando(); }, 3000));
          // Keys and focus need an active window, and the dialog of the round before has just been
          // closed.
          d->activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(d));
          // the lines unticked by their boxes, as the user does
          QList<QCheckBox*> caixas;
          // The boxes of the lines alone, told from the dialog's other check boxes by the name of
          // their parent.
          for (QCheckBox* c : d->findChildren<QCheckBox*>())
            if (c->parentWidget()->objectName() == QLatin1String("devolucaoLinha")) caixas << c;
          ASSERT_EQ(caixas.size(), 2);
          for (int i = 0; i < desmarcadas; ++i) {
            // Taken from the end: with one to untick, the second box is cleared and the first
            // stays ticked.
            QCheckBox* c = caixas.at(caixas.size() - 1 - i);
            // The click is aimed near the left edge, where the indicator is drawn; the middle of a
            // wide box could fall outside the part that takes it.
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
          }
          // Makes sure that the starting point is the one meant, 2, 1 or 0 lines, before the card
          // is pressed.
          ASSERT_EQ(d->selecao().totalItensDevolvidosCount(), 2 - desmarcadas);
          // Taken before the press, as what "Parcial" should leave depends on the selection it was
          // pressed over.
          const int antes = d->selecao().totalItensDevolvidosCount();
          const bool eraTotal = d->selecao().isTotal();
          auto* b = filho<QPushButton>(d, QString::fromLatin1(cartao));
          b->setFocus(Qt::TabFocusReason);
          for (int i = 0; i < vezes; ++i) {
            tecla.apertar(b);
            // Lets the first press take full effect, so the second one meets a card already
            // chosen.
            QTest::qWait(30);
          }
          const bool total = QLatin1String(cartao) == QLatin1String("modoTotal");
          EXPECT_EQ(d->selecao().isTotal(), total);
          EXPECT_TRUE(b->isChecked());
          // "Total" picks both lines. "Parcial" drops the lines if the return was whole (2 becomes
          // 0) and otherwise keeps them (1 stays 1, 0 stays 0).
          EXPECT_EQ(d->selecao().totalItensDevolvidosCount(), total ? 2 : (eraTotal ? 0 : antes));
          EXPECT_EQ(filho<AppButton>(d, QStringLiteral("devolucaoConfirmar"))->label(),
                    total ? QStringLiteral("Confirmar Cancelamento e Estorno")
                          : QStringLiteral("Confirmar Devolução de Itens"));
          EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {id})
                        .value(0)
                        .value("status")
                        .toString(),
                    QStringLiteral("FINALIZADA"));
          EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = '%1'").arg(id)), 0);
          // The dialog is closed unconfirmed before the next round opens its own.
          d->reject();
          QCoreApplication::processEvents();
        }
}

// A partial return set up by the mouse (the "Parcial" card, one line of two ticked) and walked by
// Enter from the note with the text typed at once, for each refund means: no Enter changes the
// mode or confirms the whole sale's cancellation; the sale stays finished until the return is
// confirmed from the last field, and the return is then partial at the line's value.
TEST_F(DevolucoesScreensTest, AReturnWalkedByEnterStaysPartialForEveryRefundMeans) {
  // The session is needed for the first case, where the cash leaves the till.
  abrirCaixa();
  // Cash comes twice, once paid from the till and once left owed; for the other means the till
  // plays no part.
  const struct {
    const char* forma;
    bool aoCaixa;
  } casos[] = {{"DINHEIRO", true},         {"DINHEIRO", false},          {"PIX", false},
               {"CREDITO_CLIENTE", false}, {"ESTORNO_CREDIARIO", false}, {"SEM_REEMBOLSO", false}};
  int n = 0;
  for (const auto& c : casos) {
    const QString id = QStringLiteral("w%1").arg(++n);
    SCOPED_TRACE(QStringLiteral("%1%2").arg(QString::fromLatin1(c.forma), c.aoCaixa ? " ao caixa" : "").toStdString());
    guarda_.semVigiar([&] {
      db()->insert("vendas", {{"id", id},
                              {"numero_venda", QStringLiteral("0001%1").arg(n)},
                              {"data_hora", "2026-12-01T14:00:00.000Z"},
                              {"subtotal_centavos", 3440},
                              {"total_centavos", 3440},
                              {"status", "FINALIZADA"},
                              {"forma_pagamento", "PIX"},
                              {"caixa_id", "caixa-venda"}});
      for (const auto& [item, preco] : {std::pair{"a", 450}, std::pair{"b", 2990}})
        db()->insert("venda_itens", {{"id", id + QLatin1Char('-') + QLatin1String(item)},
                                     {"venda_id", id},
                                     {"produto_id", "p1"},
                                     {"codigo_produto", "789100"},
                                     {"descricao_produto", QStringLiteral("Item ") + QLatin1String(item)},
                                     {"quantidade", 1},
                                     {"preco_unitario_centavos", preco},
                                     {"total_centavos", preco}});
    });
    // Puts the sale's status and its number of returns in one text, such as "FINALIZADA/0", so
    // that a single check covers both.
    const auto situacao = [&] {
      return db()->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {id})
                 .value(0)
                 .value("status")
                 .toString() +
             QLatin1Char('/') +
             QString::number(
                 contar(QStringLiteral("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = '%1'").arg(id)));
    };
    auto* d = ModalDevolucaoVenda::abrir(
        &host_, UsuarioDevolucao{QStringLiteral("u1"), QStringLiteral("Ana Lima"), QStringLiteral("Gerente")},
        *repo_->getById(id), [](bool) {}, deps());
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->carregando(); }, 3000));
    // Becomes null if the dialog is deleted, which the loop below looks at before it uses the
    // dialog again.
    QPointer<ModalDevolucaoVenda> dialogo = d;
    // set up by the mouse, as the user did
    QTest::mouseClick(filho<QPushButton>(d, QStringLiteral("modoParcial")), Qt::LeftButton);
    // The return must have left the whole mode first: ticking a line before that would act on
    // another selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->selecao().isTotal(); }));
    QCheckBox* linhaA = nullptr;
    // Keeps the first box found, the line worth 450.
    for (QCheckBox* caixa : d->findChildren<QCheckBox*>())
      if (!linhaA && caixa->parentWidget()->objectName() == QLatin1String("devolucaoLinha")) linhaA = caixa;
    ASSERT_NE(linhaA, nullptr);
    linhaA->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(linhaA, Qt::Key_Space);
    d->escolherForma(QString::fromLatin1(c.forma));
    const bool emDinheiro = QLatin1String(c.forma) == QLatin1String("DINHEIRO");
    // the box is offered for cash only (the part built before the load may linger hidden)
    QCheckBox* caixa = nullptr;
    // Named alike, a hidden box and a visible one may both be found; the visible one is the one in
    // use.
    for (QCheckBox* b : d->findChildren<QCheckBox*>(QStringLiteral("devolucaoCaixa")))
      if (!b->isHidden()) caixa = b;
    ASSERT_EQ(caixa != nullptr, emDinheiro);
    // Clicked only when it differs from what the case wants, so the outcome does not depend on how
    // the box starts.
    if (emDinheiro && caixa->isChecked() != c.aoCaixa) caixa->click();
    // The 450 of the one line ticked: with the other line or the whole sale chosen by mistake it
    // would be 2990 or 3440.
    ASSERT_EQ(d->selecao().valorTotalEstornoCentavos(), 450);
    if (emDinheiro) ASSERT_EQ(d->selecao().devolverAoCaixa(), c.aoCaixa);
    // Lets AppButton::kGuardMs run out before the keys begin, so the set-up clicks do not affect
    // the walk.
    QTest::qWait(AppButton::kGuardMs + 50);
    auto* nota = filho<QLineEdit>(d, QStringLiteral("devolucaoObservacao"));
    nota->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nota->hasFocus(); }, 1000));
    QTest::keyClicks(nota, QStringLiteral("cliente desistiu"));
    QStringList caminho;
    // At most six presses, so a focus that goes in circles ends in a failure and not in an endless
    // loop.
    for (int passo = 0; passo < 6 && dialogo && !d->sucesso(); ++passo) {
      QWidget* foco = QApplication::focusWidget();
      ASSERT_TRUE(foco && d->isAncestorOf(foco)) << caminho.join(QStringLiteral(" > ")).toStdString();
      // An unnamed widget is noted under its parent's name, so the path in the failure messages
      // can still be read.
      caminho << (foco->objectName().isEmpty() ? foco->parentWidget()->objectName() : foco->objectName());
      // Asked before Enter is sent, since afterwards the focus has moved or the return has been
      // confirmed.
      const bool ultimo = AppKeyboardNavigation::isLastField(foco);
      QTest::keyClick(foco, Qt::Key_Return);
      QTest::qWait(50);
      EXPECT_FALSE(d->selecao().isTotal()) << "Enter em " << caminho.last().toStdString();
      if (!ultimo) {
        // Before the last field Enter may do no more than move on; a return written at this point
        // would have been confirmed too soon.
        ASSERT_EQ(situacao(), QStringLiteral("FINALIZADA/0")) << caminho.join(QStringLiteral(" > ")).toStdString();
      }
    }
    const std::string visto = caminho.join(QStringLiteral(" > ")).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->sucesso(); }, 3000)) << visto << "\n" << d->erro().toStdString();
    // One return is on record and the sale is still finished: one line of two does not cancel it.
    EXPECT_EQ(situacao(), QStringLiteral("FINALIZADA/1")) << visto;
    const DbRow r = db()->rawQuery("SELECT * FROM devolucoes_venda WHERE venda_id = ?", {id}).value(0);
    EXPECT_EQ(r.value("is_total").toInt(), 0) << visto;
    EXPECT_EQ(r.value("valor_total_centavos").toLongLong(), 450) << visto;
    EXPECT_EQ(r.value("forma_reembolso").toString(), QString::fromLatin1(c.forma));
    if (emDinheiro) EXPECT_EQ(r.value("devolver_ao_caixa").toInt() == 1, c.aoCaixa);
    // Compared by its end, as a motive and a colon may stand before the note.
    EXPECT_TRUE(r.value("motivo").toString().endsWith(QStringLiteral("cliente desistiu"))) << visto;
    d->reject();
    QCoreApplication::processEvents();
  }
}

// As the dialog opens (the whole sale chosen), Tab goes from the "Total" card straight on to the
// "Parcial" card, as they are laid out, and Shift+Tab back.
TEST_F(DevolucoesScreensTest, TabGoesFromTheTotalCardToThePartialOneAsTheDialogOpens) {
  // The theme is applied for as long as this object lives.
  const AppliedTheme tema;
  ModalDevolucaoVenda* d = abrirDialogo();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  QTest::qWait(50);
  ASSERT_TRUE(d->selecao().isTotal());
  QPushButton* total = nullptr;
  QPushButton* parcial = nullptr;
  // Cards of the same name may be there but hidden, so the visible ones are taken.
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->isVisible() && b->objectName() == QLatin1String("modoTotal"))
      total = b;
    else if (b->isVisible() && b->objectName() == QLatin1String("modoParcial"))
      parcial = b;
  ASSERT_TRUE(total && parcial);
  total->setFocus(Qt::TabFocusReason);
  QTest::keyClick(total, Qt::Key_Tab);
  QTest::qWait(10);
  EXPECT_EQ(QApplication::focusWidget(), parcial) << QApplication::focusWidget()->metaObject()->className() << " "
                                                  << QApplication::focusWidget()->objectName().toStdString();
  // Qt delivers Shift+Tab as the key Backtab with Shift held, so that is what is sent.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::qWait(10);
  EXPECT_EQ(QApplication::focusWidget(), total);
  // Moving between the cards must not choose one: the return is still the whole one.
  EXPECT_TRUE(d->selecao().isTotal());
}

// Tab through the return dialog, the partial mode chosen: each control once, in the order shown
// (the header's close button only where the order goes round, never between the body's controls),
// the scrolling body no stop, and a mode card with the keys on it drawn with one ring, the theme's.
TEST_F(DevolucoesScreensTest, TabGoesThroughTheReturnsControlsInOrderWithOneRingEach) {
  const AppliedTheme tema;
  ModalDevolucaoVenda* d = abrirDialogo();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  QTest::mouseClick(filho<QPushButton>(d, QStringLiteral("modoParcial")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->selecao().isTotal(); }));
  QTest::qWait(50);  // the cards drawn anew
  QPushButton* total = nullptr;
  QPushButton* parcial = nullptr;
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->isVisible() && b->objectName() == QLatin1String("modoTotal"))
      total = b;
    else if (b->isVisible() && b->objectName() == QLatin1String("modoParcial"))
      parcial = b;
  ASSERT_TRUE(total && parcial && parcial->isChecked());
  // The walk starts at the first card, so the places in `vistos` can be checked by number.
  total->setFocus(Qt::TabFocusReason);
  QStringList caminho;
  QList<QWidget*> vistos;
  // The round ends at the first widget met again. The limit of 40 is a stop for an order that
  // never comes back.
  for (int i = 0; i < 40; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_TRUE(w && d->isAncestorOf(w)) << caminho.join(QStringLiteral(" > ")).toStdString();
    if (vistos.contains(w)) break;
    vistos << w;
    caminho << w->objectName() + QLatin1Char(':') + QString::fromLatin1(w->metaObject()->className());
    // A scroll area that took the focus would be an extra stop where the keys have no control to
    // act on.
    EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr) << caminho.join(QStringLiteral(" > ")).toStdString();
    if (w == parcial) {
      QTest::qWait(20);
      auto* anel = w->findChild<QWidget*>(QStringLiteral("appAnelDeFoco"), Qt::FindDirectChildrenOnly);
      ASSERT_TRUE(anel && anel->isVisible());
      // The ring is hidden for the first picture, so the card is drawn focused but without it. The
      // second picture is of the card without focus. If the two are equal, the ring is the one
      // sign of focus on the card.
      anel->hide();
      const QImage semOAnel = w->grab().toImage();
      anel->show();
      total->setFocus(Qt::TabFocusReason);
      QTest::qWait(20);
      EXPECT_TRUE(semOAnel == w->grab().toImage()) << "the style draws a frame of its own beside the theme's ring";
      // Gives the focus back to the card, as the walk goes on from there; otherwise the next Tab
      // would not start from the widget just noted.
      w->setFocus(Qt::TabFocusReason);
      QTest::qWait(20);
    }
    QTest::keyClick(w, Qt::Key_Tab);
    QTest::qWait(10);
  }
  const std::string visto = caminho.join(QStringLiteral(" > ")).toStdString();
  // Fatal, because the next line reads position 1 of the list.
  ASSERT_GE(vistos.size(), 8) << visto;
  EXPECT_EQ(vistos.at(1), parcial) << visto;
  // the close button is where the order goes round: last, before the cards again
  const int fechar = static_cast<int>(vistos.indexOf(filho<QWidget>(d, QStringLiteral("devolucaoFechar"))));
  // A button that was never reached has position -1, which also fails here, as the list has at
  // least 8 entries.
  EXPECT_EQ(fechar, vistos.size() - 1) << visto;
  // The cancel button comes after the note, in the order in which they are shown.
  EXPECT_GT(vistos.indexOf(filho<QWidget>(d, QStringLiteral("devolucaoCancelar"))),
            vistos.indexOf(filho<QWidget>(d, QStringLiteral("devolucaoObservacao"))))
      << visto;
}
