// The settlement dialogs and the settlement history over a real local file: a partial
// settlement typed in and confirmed, its reversal with a reason, a zero amount refused,
// each read back from the database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "doubles/outbox_teste.h"
#include "enter_pelos_campos.h"
#include "providers/financeiro_provider.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "support/usuario_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Works the settlement and history dialogs with keys and clicks over a real database copy, then
// reads the result back with SQL. SetUp creates a clerk with the settlement rights, an account and
// one payable, and loads them into the provider that the dialogs use. titulo() supplies the
// payable's current state for each dialog, digitar types into its fields, and textosVisiveis reads
// what the windows say. A confirmed settlement must agree in four places: the title, its
// settlement row, the cash book and the account balance.
class BaixaTituloDialogsTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("financeiro.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // This name ends up in the settlement row as usuario_nome, where the partial settlement test
    // looks for it.
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-fin"), QStringLiteral("Fátima Financeiro"));
    // the clerk as the reversal's writer reads them at the action
    gravarUsuarioDoTeste(UsuarioModel(QStringLiteral("u-fin"), QStringLiteral("Fátima Financeiro"),
                                      QStringLiteral("fatima"), {}, QStringLiteral("Financeiro"), false),
                         {QStringLiteral("FINANCIAL_SETTLEMENT"), QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE")});
    // Held in an optional so that the scope can be ended by the reset below, once the account is
    // in, without another block.
    std::optional<EscopoDeOperacao> conta(EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")));
    // The account starts with R$ 500,00 as both opening and current balance, so a change shows
    // exactly what a settlement moved: 46000 after paying 4000, 52500 after receiving 2500.
    db()->insert("locais_conta", {{"id", "banco"},
                                  {"nome", "Banco do Bairro"},
                                  {"tipo", "CONTA_CORRENTE"},
                                  {"saldo_inicial_centavos", 50000},
                                  {"saldo_atual_centavos", 50000},
                                  {"cor_hex", "#16A34A"},
                                  {"icone", "account_balance"},
                                  {"ativo", 1},
                                  {"criado_em", "2026-12-01T08:00:00.000Z"}});
    conta.reset();
    // The payable is for R$ 100,00 with nothing paid yet and is tied to the account "banco", whose
    // balance the tests follow.
    ContaPagarModel c;
    c.id = QStringLiteral("cp-aluguel");
    c.descricao = QStringLiteral("Aluguel de dezembro");
    c.fornecedorNome = QStringLiteral("Imobiliária Central");
    c.documentoNumero = QStringLiteral("NF-77");
    c.valorCentavos = 10000;
    c.localContaId = QStringLiteral("banco");
    c.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    c.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
    {
      // the test's own payable, whoever it logged in before
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ContaPagarRepository(db(), outbox_).insert(c);
    }
    // The provider loads after the payable is stored; loaded earlier, its list would lack the
    // title and titulo() would return an empty one.
    financeiro_ = std::make_unique<FinanceiroProvider>(db(), outbox_);
    financeiro_->carregarTudo();
    ASSERT_TRUE(financeiro_->erro().isEmpty()) << financeiro_->erro().toStdString();
    // The dialogs open over this window, so it is shown before any test starts.
    host_.resize(1200, 860);
    host_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // The provider was given the database, so it is released before the guard's check and the
    // close.
    financeiro_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // A query without a result gives -1, so it cannot be mistaken for a count or an amount of zero.
  qint64 numero(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }
  // Returns a copy of the payable as the provider holds it at that moment. Call it again for each
  // dialog: a copy from before a settlement would still carry the old paid amount. If the title is
  // not in the list, the result is an empty model.
  ContaPagarModel titulo() {
    for (const ContaPagarModel& c : financeiro_->contasPagar())
      if (c.id == QLatin1String("cp-aluguel")) return c;
    return {};
  }
  // Joins the label texts of every visible top-level window, so a message is found whether it
  // stands in the dialog, over it or on the host window. Only the window's visibility is asked,
  // not the label's own.
  static QString textosVisiveis() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('\n'));
  }
  // The visible popup over a dialog (not the dialog itself).
  static QWidget* popupSobre(QWidget* dialogo) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != dialogo && w->isVisible() && qobject_cast<QDialog*>(w)) return w;
    // With no popup open, the dialog itself is returned, so the caller has a widget to photograph
    // in either case.
    return dialogo;
  }
  // Empties the field before typing, so the old amount does not mix with the new one. In an amount
  // field the digits are read as centavos: "4000" gives 4000, that is R$ 40,00.
  static void digitar(AppTextField* campo, const QString& digitos) {
    campo->input()->setFocus();
    campo->input()->selectAll();
    QTest::keyClick(campo->input(), Qt::Key_Backspace);
    QTest::keyClicks(campo->input(), digitos);
  }
  // Each finished settlement adds one entry to concluidos_, true when the title was settled in
  // full; an empty list therefore means that nothing was completed.
  BaixaTituloDeps deps() {
    BaixaTituloDeps d;
    d.financeiro = financeiro_.get();
    d.aoConcluir = [this](bool total) { concluidos_ << total; };
    return d;
  }

  QTemporaryDir dir_;
  QWidget host_;
  // Declared before the provider that receives it, so it is destroyed after it.
  OutboxDeTeste outbox_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
  QList<bool> concluidos_;
};

// The amount opens on the balance, selected: what is typed at once replaces it ("2,00" on a
// R$ 100,00 title reads R$ 2,00, never R$ 100,002,00) and is what is stored.
TEST_F(BaixaTituloDialogsTest, TheAmountOpensSelectedAndWhatIsTypedReplacesIt) {
  // Keyboard focus belongs to the active window, and this test depends on where the focus lands
  // when the dialog opens.
  host_.activateWindow();
  // QPointer turns null when the dialog is destroyed, which is how the tests see that a confirmed
  // dialog has gone.
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(titulo()), deps());
  QTRY_VERIFY(d->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  QLineEdit* valor = d->campoValor()->input();
  QTRY_VERIFY(QApplication::focusWidget() == valor);
  // Equal texts mean that the whole content is selected, so the first key replaces it all.
  EXPECT_EQ(valor->selectedText(), valor->text());
  // The keys go to whatever has the focus, as a clerk's would, and digitar is avoided because it
  // selects and clears by itself, which would hide a field that opened unselected.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2,00"));
  // The comma adds nothing to the value: "2,00" is read as 200 centavos, and the same 200 must be
  // stored as paid.
  EXPECT_EQ(d->campoValor()->centavos(), 200);
  QTest::mouseClick(d->botaoConfirmar(), Qt::LeftButton);
  QTRY_VERIFY(!d);
  EXPECT_EQ(numero("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = 'cp-aluguel'"), 200);
}

// The settlement walked by Enter, each text typed at once after the key that reached its field:
// from the amount past the date, the discount, the interest, the account and the form to the
// note, whose Enter confirms; what was typed in the note is what is stored with the settlement.
TEST_F(BaixaTituloDialogsTest, EnterThroughTheSettlementStoresTheNoteAsTyped) {
  host_.activateWindow();
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(titulo()), deps());
  QTRY_VERIFY(d->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  QTRY_VERIFY(QApplication::focusWidget() == d->campoValor()->input());
  // Gives the named fields short keys, used both to say what to type where and to check the order
  // in which Enter visits them.
  const QHash<QString, QString> nomes{{QStringLiteral("campoValorBaixa"), QStringLiteral("valor")},
                                      {QStringLiteral("customDateField"), QStringLiteral("data")},
                                      {QStringLiteral("campoDescontoBaixa"), QStringLiteral("desconto")},
                                      {QStringLiteral("campoJurosBaixa"), QStringLiteral("juros")},
                                      {QStringLiteral("campoObservacaoBaixa"), QStringLiteral("obs")}};
  // The focus usually sits in an inner editor while the known name belongs to a widget around it,
  // so the search climbs through the parents up to the dialog. It also looks at d, as the dialog
  // may already be gone; a widget without a known name gives an empty key.
  const auto chaveDe = [&](QWidget* w) -> QString {
    for (QWidget* p = w; p && d && p != d.data(); p = p->parentWidget())
      if (nomes.contains(p->objectName())) return nomes.value(p->objectName());
    return {};
  };
  // Only the note gets a text; the other fields are passed with what they opened with, which is
  // why the full amount is stored in the end.
  const QHash<QString, QString> textos{{QStringLiteral("obs"), QStringLiteral("Pago ao fornecedor em especie")}};
  // The walk is over when the dialog is gone or hidden, which happens once Enter in the note
  // confirms the settlement.
  const enter_pelos_campos::Passeio p = enter_pelos_campos::percorrer(
      chaveDe, textos, [&] { return !d || !d->isVisible(); }, 20);
  ASSERT_TRUE(p.feito) << p.visitados.join(QStringLiteral(" > ")).toStdString();
  QStringList campos;
  // Stops without a key in nomes, such as the account and the form, are dropped, so the comparison
  // covers the order of the five named fields.
  for (const QString& v : p.visitados)
    if (nomes.values().contains(v)) campos << v;
  EXPECT_EQ(campos, (QStringList{QStringLiteral("valor"), QStringLiteral("data"), QStringLiteral("desconto"),
                                 QStringLiteral("juros"), QStringLiteral("obs")}))
      << p.visitados.join(QStringLiteral(" > ")).toStdString();
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT observacao FROM titulo_baixas"))
                .value(0)
                .value(QStringLiteral("observacao"))
                .toString(),
            QStringLiteral("Pago ao fornecedor em especie"));
  // The amount was passed over with Enter and not retyped, so the whole balance of 10000 is paid.
  EXPECT_EQ(numero("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = 'cp-aluguel'"), 10000);
}

TEST_F(BaixaTituloDialogsTest, PartialSettlementTypedInThenReversedFromTheHistory) {
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(titulo()), deps());
  QTRY_VERIFY(d->isVisible());
  // it opens on the whole balance, settled in full
  EXPECT_EQ(d->campoValor()->centavos(), 10000);
  EXPECT_TRUE(d->quitacaoTotal());
  digitar(d->campoValor(), QStringLiteral("4000"));
  EXPECT_EQ(d->campoValor()->centavos(), 4000);
  // What remains is the balance less the amount typed: 10000 - 4000 = 6000, so the dialog turns
  // from full to partial settlement.
  EXPECT_EQ(d->restanteCentavos(), 6000);
  EXPECT_FALSE(d->quitacaoTotal());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("(Pagamento Parcial)")));
  // interest without raising the amount stays to pay
  digitar(d->campoJuros(), QStringLiteral("500"));
  // Interest adds to what is owed: 10000 + 500 - 4000 = 6500. It is set back to zero afterwards so
  // that the stored figures below come from the 4000 alone.
  EXPECT_EQ(d->restanteCentavos(), 6500);
  digitar(d->campoJuros(), QStringLiteral("0"));
  saveScreenshot(d, QStringLiteral("baixa_pagar_parcial"));

  QTest::mouseClick(d->botaoConfirmar(), Qt::LeftButton);
  QTRY_VERIFY(!d);
  // Exactly one completion, reported as partial.
  ASSERT_EQ(concluidos_, QList<bool>{false});
  EXPECT_EQ(numero("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = 'cp-aluguel'"), 4000);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar WHERE id = 'cp-aluguel' AND status = 'PARCIALMENTE_PAGO'"), 1);
  // The payment leaves the account: 50000 - 4000 = 46000.
  EXPECT_EQ(numero("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco'"), 46000);
  // The test chose no form of payment, so PIX is what the dialog offers when it opens.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = 'cp-aluguel' AND status = 'EFETIVADA' AND "
                   "forma_pagamento_nome = 'PIX' AND usuario_nome = 'Fátima Financeiro'"),
            1);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM livro_caixa WHERE tipo = 'SAIDA' AND valor_centavos = 4000 AND "
                   "deletado_em IS NULL"),
            1);
  // The dialog has closed by now, so the message has to appear in another window, and it may take
  // a moment.
  QTRY_VERIFY(textosVisiveis().contains(QStringLiteral("Pagamento parcial registrado. Saldo atualizado!")));
  saveScreenshot(&host_, QStringLiteral("baixa_pagar_sucesso"));

  // The history dialog finds its reversal buttons by the settlement's id, which is read here from
  // the stored row.
  const QString baixa =
      db()->rawQuery("SELECT id FROM titulo_baixas WHERE titulo_id = 'cp-aluguel'").first().value("id").toString();
  // titulo() is called again so that the history opens on the payable with its 4000 already paid.
  QPointer<HistoricoBaixasDialog> h =
      HistoricoBaixasDialog::abrir(&host_, TituloEmBaixa::de(titulo()), {financeiro_.get(), {}});
  QTRY_VERIFY(h->isVisible());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Histórico de Pagamentos — Aluguel de dezembro")));
  AppButton* estornar = h->botaoEstorno(baixa);
  ASSERT_NE(estornar, nullptr);
  saveScreenshot(h, QStringLiteral("historico_efetivada"));
  QTest::mouseClick(estornar, Qt::LeftButton);
  AppOverlayDialog* pergunta = nullptr;
  // The assignment sits inside the condition, so the lookup is repeated at each try until the
  // question exists and is visible.
  QTRY_VERIFY((pergunta = h->findChild<AppOverlayDialog*>(QStringLiteral("ConfirmarEstornoDialog"))) != nullptr &&
              pergunta->isVisible());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Deseja estornar o pagamento de R$")));
  auto* confirmar = pergunta->findChild<AppButton*>(QStringLiteral("confirmarEstorno"));
  ASSERT_NE(confirmar, nullptr);
  // a blank reason keeps the question open and reverses nothing
  QTest::mouseClick(confirmar, Qt::LeftButton);
  // The settlement must still be in force and the question still open, so that the clerk can add
  // the reason.
  EXPECT_TRUE(pergunta->isVisible());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM titulo_baixas WHERE status = 'ESTORNADA'"), 0);
  auto* motivo = pergunta->findChild<AppTextField*>(QStringLiteral("motivoEstorno"));
  ASSERT_NE(motivo, nullptr);
  QTest::keyClicks(motivo->input(), QStringLiteral("Pago na conta errada"));
  saveScreenshot(pergunta, QStringLiteral("historico_pergunta"));
  // The blank attempt has already pressed the confirm button, so the button's guard time, and a
  // little more, passes before the second confirmation.
  QTest::qWait(AppButton::kGuardMs + 50);
  // Enter in the reason confirms: the control after it is "Voltar", which would undo the question
  QTest::keyClick(motivo->input(), Qt::Key_Return);

  QTRY_COMPARE(numero("SELECT COUNT(*) FROM titulo_baixas WHERE status = 'ESTORNADA' AND motivo_estorno = 'Pago na "
                      "conta errada'"),
               1);
  // The reversal undoes each effect of the payment: the paid amount returns to zero, the account
  // goes from 46000 back to 50000, and no live cash book entry of 4000 remains.
  EXPECT_EQ(numero("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = 'cp-aluguel'"), 0);
  EXPECT_EQ(numero("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco'"), 50000);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM livro_caixa WHERE tipo = 'SAIDA' AND valor_centavos = 4000 AND "
                   "deletado_em IS NULL"),
            0);
  // the row now shows the reversal and has no button any more; the heading the reopened balance
  QTRY_VERIFY(h->botaoEstorno(baixa) == nullptr);
  // With the paid amount back at zero, the balance equals the original value again, and the open
  // dialog shows it without being reopened.
  EXPECT_EQ(h->textoSaldo(), QStringLiteral("Original: R$ 100,00 • Saldo Restante: R$ 100,00"));
  QTRY_VERIFY(textosVisiveis().contains(QStringLiteral("Motivo estorno: Pago na conta errada")));
  saveScreenshot(h, QStringLiteral("historico_estornada"));
}

// The history names what the settlement paid; its interest and discount are shown apart and are
// not added to it again, in the row nor in the reversal question.
TEST_F(BaixaTituloDialogsTest, TheHistoryShowsWhatWasPaidWithInterestApart) {
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(titulo()), deps());
  QTRY_VERIFY(d->isVisible());
  // The amount paid and the interest are chosen so that their sum, R$ 45,00, would be easy to spot
  // if the history added them.
  digitar(d->campoValor(), QStringLiteral("4000"));
  digitar(d->campoJuros(), QStringLiteral("500"));
  QTest::mouseClick(d->botaoConfirmar(), Qt::LeftButton);
  QTRY_VERIFY(!d);
  const DbRows baixas = db()->rawQuery("SELECT id, valor_pago_centavos, juros_multa_centavos FROM titulo_baixas");
  // Stops the test here if there is not exactly one settlement, since the lines below read the
  // first row.
  ASSERT_EQ(baixas.size(), 1);
  ASSERT_EQ(baixas.first().value("valor_pago_centavos").toLongLong(), 4000);
  ASSERT_EQ(baixas.first().value("juros_multa_centavos").toLongLong(), 500);

  QPointer<HistoricoBaixasDialog> h =
      HistoricoBaixasDialog::abrir(&host_, TituloEmBaixa::de(titulo()), {financeiro_.get(), {}});
  QTRY_VERIFY(h->isVisible());
  const QString textos = textosVisiveis();
  EXPECT_TRUE(textos.contains(QStringLiteral("R$ 40,00"))) << textos.toStdString();
  // 4000 is already what was paid; showing 4000 + 500 would count the interest twice.
  EXPECT_FALSE(textos.contains(QStringLiteral("R$ 45,00")));
  EXPECT_TRUE(textos.contains(QStringLiteral("Desconto: R$ 0,00 • Juros/Multa: R$ 5,00")));
  AppButton* estornar = h->botaoEstorno(baixas.first().value("id").toString());
  ASSERT_NE(estornar, nullptr);
  QTest::mouseClick(estornar, Qt::LeftButton);
  // The question must repeat the same R$ 40,00 as the row, so both are checked.
  QTRY_VERIFY(textosVisiveis().contains(QStringLiteral("Deseja estornar o pagamento de R$ 40,00?")));
}

TEST_F(BaixaTituloDialogsTest, ZeroAmountIsRefusedAndWritesNothing) {
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(titulo()), deps());
  QTRY_VERIFY(d->isVisible());
  digitar(d->campoValor(), QStringLiteral("0"));
  EXPECT_EQ(d->campoValor()->centavos(), 0);
  QTest::mouseClick(d->botaoConfirmar(), Qt::LeftButton);
  // The refusal comes as a popup over the dialog, so it is waited for and then sought among all
  // visible windows.
  QTRY_VERIFY(textosVisiveis().contains(QStringLiteral("Informe o valor pago maior que zero.")));
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Valor Inválido")));
  saveScreenshot(popupSobre(d), QStringLiteral("baixa_valor_invalido"));
  // The dialog stays open with the field at hand, and the lines below check that no completion was
  // reported and that settlement, paid amount and account balance are as before.
  EXPECT_TRUE(d);
  EXPECT_TRUE(concluidos_.isEmpty());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM titulo_baixas"), 0);
  EXPECT_EQ(numero("SELECT COALESCE(valor_pago_centavos, 0) FROM contas_pagar WHERE id = 'cp-aluguel'"), 0);
  EXPECT_EQ(numero("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco'"), 50000);
}

// A receivable settled in full by the untouched dialog: the whole balance, the total
// success text, the receivable's own words.
TEST_F(BaixaTituloDialogsTest, ReceivableSettledInFullAsOpened) {
  // No customer is given, which is why the dialog names "Consumidor Final".
  ContaReceberModel r;
  r.id = QStringLiteral("cr-servico");
  r.descricao = QStringLiteral("Conserto");
  r.valorCentavos = 2500;
  r.localContaId = QStringLiteral("banco");
  r.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
  r.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
  {
    // the test's own receivable, whoever it logged in before
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ContaReceberRepository(db(), outbox_).insert(r);
  }
  // The dialog is built from the local model, because the provider loaded its lists before this
  // receivable was stored.
  QPointer<BaixaTituloDialog> d = BaixaTituloDialog::abrir(&host_, TituloEmBaixa::de(r), deps());
  QTRY_VERIFY(d->isVisible());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Cliente: Consumidor Final")));
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("(Quitação Total)")));
  saveScreenshot(d, QStringLiteral("baixa_receber_total"));
  QTest::mouseClick(d->botaoConfirmar(), Qt::LeftButton);
  QTRY_VERIFY(!d);
  // Nothing was typed, so the amount is the whole 2500 and the completion is reported as total.
  EXPECT_EQ(concluidos_, QList<bool>{true});
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_receber WHERE id = 'cr-servico' AND status = 'RECEBIDO'"), 1);
  // A receipt adds to the account where a payment takes from it: 50000 + 2500 = 52500.
  EXPECT_EQ(numero("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco'"), 52500);
  QTRY_VERIFY(textosVisiveis().contains(QStringLiteral("Título quitado integralmente com sucesso!")));
}

}  // namespace
