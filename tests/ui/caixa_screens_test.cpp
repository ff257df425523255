// The cash screen and the counter's cash dialogs over a real local file, driven as the
// operator drives them; the screenshots are written beside the test binaries.
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/uuid_util.h"
#include "doubles/impressora_fake.h"
#include "doubles/outbox_teste.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "screens/caixa/caixa_screen.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screenshot.h"
#include "services/printing/impressao_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture runs the dialogs and the screen against a private copy of the model database. SetUp
// points the shared DatabaseHelper at that copy, seeds two payment methods and builds the provider
// the dialogs share. The tests write facts straight to the tables or act through the widgets, then
// read the result from the provider, the database, the print requests, the sound names in sons_ or
// the label texts on screen. Googletest builds a new fixture for each test, so no session or sale
// carries over.
class CaixaTelasTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The audit context is static and outlives a fixture, so it is emptied here and again in
    // TearDown; otherwise the user of one test could reach the rows written by the next.
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    auto d = db();
    {
      // The braces bound the life of this object: it covers the two seed inserts and is gone
      // before the provider and the screens start writing. Keep new seed rows inside the block.
      const auto preparo = preparoDoTeste();
      // The ids matter to the tests: venda() stores them as the payment's method, and the expected
      // drawer totals rely on this one being cash (DINHEIRO) and the other, PIX, never entering
      // the drawer.
      d->insert("formas_pagamento", {{"id", "fp-ui-din"},
                                     {"nome", "Dinheiro"},
                                     {"tipo", "DINHEIRO"},
                                     {"icone", "payments"},
                                     {"cor_hex", "#16A34A"},
                                     {"criado_em", "2026-01-01T00:00:00.000Z"}});
      d->insert("formas_pagamento", {{"id", "fp-ui-pix"},
                                     {"nome", "Pix"},
                                     {"tipo", "PIX"},
                                     {"icone", "pix"},
                                     {"cor_hex", "#0EA5E9"},
                                     {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
    caixa_ = std::make_unique<CaixaProvider>(d, &outbox_);
    // The print service is a singleton that keeps its list of requests from one test to the next.
    // Without this, a test that expects exactly one request, or none, would count those left by an
    // earlier one.
    ImpressaoService::instance().limparPedidos();
    // The host's size sets the room the dialogs get. Tests about scrolling or wrapping resize it
    // before they build their dialog.
    host_.resize(1280, 860);
    host_.show();
  }
  void TearDown() override {
    // A dialog is a top-level window even with host_ as its parent, so this walk finds those a
    // failed assertion left open. Deletion is deferred because deleting one at once would also
    // destroy any dialog parented to it, whose pointer may still be ahead in the list.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // The provider holds the database handle and the address of outbox_, so it goes before the
    // connection is closed. The guard, armed in SetUp on that same handle, is consulted before the
    // close as well.
    caixa_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // The initialiser runs while the fixture is built, so the fake printer is in place before SetUp
  // and before any dialog can print. The closing test reads the received bytes from its jobs().
  ImpressoraFake::Instalacao impressora_ = ImpressoraFake::instalar();

  // Writes a finished sale paid in full by one method, without going through the provider. It
  // needs an open session, since caixaAtual() is dereferenced for its id, and a session the
  // provider already holds may not reflect the sale until carregarCaixaAberto() runs.
  void venda(const QString& id, const QString& forma, qint64 valor) {
    // the sale as the counter would have left it
    guarda_.semVigiar([&] {
      auto d = db();
      d->insert("vendas", {{"id", id},
                           {"caixa_id", caixa_->caixaAtual()->id},
                           {"numero_venda", id},
                           {"data_hora", "2026-01-01T10:00:00.000Z"},
                           {"subtotal_centavos", valor},
                           {"total_centavos", valor},
                           {"status", "FINALIZADA"}});
      // The payment's id is the sale's id plus "-p", so one call gives one payment row. A sale
      // split between two methods needs its second row inserted by hand under another id, as the
      // test with "v2-p2" does. The amount received equals the amount due, so no change is
      // involved.
      d->insert("venda_pagamentos", {{"id", id + "-p"},
                                     {"venda_id", id},
                                     {"forma_pagamento_id", forma},
                                     {"forma_pagamento_nome", forma},
                                     {"valor_centavos", valor},
                                     {"valor_recebido_centavos", valor},
                                     {"data_hora", "2026-01-01T10:00:00.000Z"}});
    });
  }

  // Each call returns a new context, so a test may alter its copy, for instance to drop the user's
  // name or add settings, without touching another dialog's. The provider travels as a raw pointer
  // and stays owned by the fixture.
  PdvCaixaContexto contexto() {
    PdvCaixaContexto c;
    c.caixa = caixa_.get();
    c.usuarioId = QStringLiteral("u1");
    c.usuarioNome = QStringLiteral("Maria");
    // Sounds are recorded by name instead of played, in the order asked for. The lambda holds the
    // fixture's address, which is valid for as long as a dialog can call it within the test.
    c.tocarSom = [this](const QString& e) { sons_ << e; };
    return c;
  }

  // Every label text of the open windows: the popups and toasts included.
  static QString textosVisiveis() {
    // Visibility is tested on the window and not on the label, so the text of a hidden label
    // inside a visible window is gathered too. The texts are joined by line breaks, which lets a
    // caller look for "\nVendas\n" and match a label whose whole text is that word.
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('\n'));
  }

  static QString pastaImagens() { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).absolutePath(); }

  QTemporaryDir dir_;
  AppliedTheme theme_;
  QWidget host_;
  // The provider receives this object's address, so it is declared first: members are destroyed in
  // reverse order, and the provider must never outlive it.
  OutboxDeTeste outbox_;
  std::unique_ptr<CaixaProvider> caixa_;
  QStringList sons_;
};

}  // namespace

// Drives the count without opening the dialog. The fill takes the largest denomination that still
// fits, from R$ 200 down to R$ 0,05, and whatever is smaller than five centavos stays as a
// difference.
TEST_F(CaixaTelasTest, PreencherEsperadoCountsNotesAndCoinsDownToFiveCentavos) {
  struct Caso {
    qint64 esperado;
    std::array<int, 12> contagens;
    const char* titulo;
    const char* diferenca;
  };
  // The first ten denominations once each add up to 388,75, so 38875 leaves nothing over. With
  // 1003 one R$ 10 note is taken and 3 centavos remain, shown as a shortage. A negative expected
  // value counts nothing, and zero against -500 is a surplus of R$ 5,00.
  const Caso casos[] = {
      {38875, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, "Caixa Exato (0,00):", "R$ 0,00"},
      {1003, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "Falta no Caixa (-):", "R$ 0,03"},
      {-500, {}, "Sobra no Caixa (+):", "R$ 5,00"},
  };
  for (const Caso& c : casos) {
    CaixaModel sessao;
    sessao.status = CaixaModel::kAberto;
    sessao.valorEsperadoCentavos = c.esperado;
    auto* d = new PdvFechamentoCaixaDialog(&host_, sessao, contexto());
    d->preencherComValorEsperado();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d->contagem(i), c.contagens[static_cast<std::size_t>(i)]) << c.esperado;
    EXPECT_EQ(d->tituloDiferenca(), QString::fromUtf8(c.titulo));
    EXPECT_EQ(d->valorDiferenca(), QString::fromUtf8(c.diferenca));
    // From an empty count the minus button is disabled, so a quantity cannot go below zero. One
    // step on index 11, the five-centavo coin, enables its own minus button and brings the total
    // to 5.
    d->zerarContagem();
    EXPECT_EQ(d->contadoCentavos(), 0);
    EXPECT_FALSE(d->botaoDiminuir(0)->isEnabled());
    d->aumentar(11);
    EXPECT_TRUE(d->botaoDiminuir(11)->isEnabled());
    EXPECT_EQ(d->contadoCentavos(), 5);
    d->deleteLater();
  }
  // the counts are typed too: 37 notes of R$ 100 and, after a button, what the field shows
  CaixaModel sessao;
  sessao.status = CaixaModel::kAberto;
  auto* d = new PdvFechamentoCaixaDialog(&host_, sessao, contexto());
  QLineEdit* cem = d->campoQuantidade(1);
  ASSERT_NE(cem, nullptr);
  cem->setFocus();
  // The field is selected first so that the typed digits replace what it shows. 37 notes at index
  // 1 make 37 x 10000 = 370000 centavos.
  cem->selectAll();
  QTest::keyClicks(cem, QStringLiteral("37"));
  EXPECT_EQ(d->contagem(1), 37);
  EXPECT_EQ(d->contadoCentavos(), 370000);
  QTest::keyClick(cem, Qt::Key_Backspace);
  QTest::keyClick(cem, Qt::Key_Backspace);
  EXPECT_EQ(d->contadoCentavos(), 0);           // emptied: none
  QTest::keyClicks(cem, QStringLiteral("x2"));  // no letters
  EXPECT_EQ(cem->text(), QStringLiteral("2"));
  // The button works on the number typed: 2 becomes 3, the field shows it, and the total is 3 x
  // 10000 = 30000. Typing and buttons share one count, so neither may keep a copy of its own.
  d->aumentar(1);
  EXPECT_EQ(cem->text(), QStringLiteral("3"));
  EXPECT_EQ(d->contadoCentavos(), 30000);
  d->deleteLater();
  EXPECT_EQ(PdvFechamentoCaixaDialog::rotuloDenominacao(0), "R$ 200");
  EXPECT_EQ(PdvFechamentoCaixaDialog::rotuloDenominacao(8), "R$ 0,50");
  EXPECT_EQ(PdvFechamentoCaixaDialog::rotuloDenominacao(11), "R$ 0,05");
}

// The drawer counted by keys, each count typed at once after the Enter that reached its box:
// Enter goes from one note or coin to the next ("1", Enter, "9" is one R$ 200 and nine R$ 100),
// and Tab does too, past the +/- buttons a click uses.
TEST_F(CaixaTelasTest, TheClosingsCountsGoOnByEnterAndByTab) {
  // One session serves both passes of the loop, because rejecting the closing dialog leaves the
  // session open. The dialog receives a copy of the session, so the provider is reloaded before it
  // is read.
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  caixa_->carregarCaixaAberto();
  for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab}) {
    SCOPED_TRACE(tecla == Qt::Key_Tab ? "Tab" : "Enter");
    auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), contexto());
    // openOver() returns at once and the dialog deletes itself after it closes. The QPointer turns
    // null at that moment, which is how the test sees that it is gone before building the next
    // one.
    QPointer<PdvFechamentoCaixaDialog> vivo(d);
    d->openOver();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    auto* primeira = d->findChild<QLineEdit*>(QStringLiteral("contagemQuantidade0"));
    ASSERT_NE(primeira, nullptr);
    primeira->setFocus(Qt::TabFocusReason);
    const QStringList contagens{QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("3")};
    for (const QString& c : contagens) {
      // The digits go to whatever widget the dialog says has the focus, not to a box looked up by
      // name. If a key led to a plus or minus button, the count would be typed there and the
      // checks below would fail.
      QWidget* w = d->focusWidget();
      ASSERT_NE(w, nullptr);
      QTest::keyClicks(w, c);
      QTest::keyClick(w, tecla);
    }
    EXPECT_EQ(d->contagem(0), 1);
    EXPECT_EQ(d->contagem(1), 9);
    EXPECT_EQ(d->contagem(2), 2);
    EXPECT_EQ(d->contagem(3), 3);
    // One of 200, nine of 100, two of 50 and three of 20 make 20000 + 90000 + 10000 + 6000 =
    // 126000 centavos. The fourth key press must leave the focus on the fifth box, index 4.
    EXPECT_EQ(d->contadoCentavos(), 20000 + 9 * 10000 + 2 * 5000 + 3 * 2000);
    EXPECT_EQ(d->focusWidget(), d->findChild<QLineEdit*>(QStringLiteral("contagemQuantidade4")));
    d->reject();
    QTRY_VERIFY(!vivo);
  }
}

// Enter from the first note to the last coin, each count typed at once after the key: the last
// note's Enter goes on to the first coin, past "Zerar Tudo" above the coins, so the count typed
// is the count kept (the next Enter never clears it); at 1366 x 768 each box the keys reach is in
// the view of the counts, the lower notes too.
TEST_F(CaixaTelasTest, TheClosingsCountByEnterReachesEveryBoxAndClearsNothing) {
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  caixa_->carregarCaixaAberto();
  // the program's own window: the counts scroll there
  host_.resize(1280, 680);
  auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), contexto());
  QPointer<PdvFechamentoCaixaDialog> vivo(d);
  d->openOver();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  auto* rolagem = d->findChild<QScrollArea*>(QStringLiteral("rolagemContagem"));
  ASSERT_NE(rolagem, nullptr);
  // Maps the box into the viewport's coordinates and asks that its whole rectangle be inside, so a
  // box cut at the edge counts as out of view. It retries for up to a second because the scroll
  // may come after the focus change.
  const auto aVista = [&](QWidget* caixa) {
    return QTest::qWaitFor(
        [&] {
          return rolagem->viewport()->rect().contains(
              QRect(caixa->mapTo(rolagem->viewport(), QPoint(0, 0)), caixa->size()));
        },
        1000);
  };
  d->findChild<QLineEdit*>(QStringLiteral("contagemQuantidade0"))->setFocus(Qt::TabFocusReason);
  // The non-zero counts stand on both sides of the step from notes to coins, indexes 5, 6 and 7,
  // and on the last coin. If an Enter had landed on the button that clears everything, the R$ 200
  // and R$ 5 counts typed earlier would read zero at the end.
  const int contagens[] = {1, 0, 0, 0, 0, 2, 4, 3, 0, 0, 0, 2};
  for (int i = 0; i < 12; ++i) {
    QWidget* w = d->focusWidget();
    ASSERT_EQ(w, d->findChild<QLineEdit*>(QStringLiteral("contagemQuantidade%1").arg(i)))
        << "box " << i << ": " << (w ? w->metaObject()->className() : "nada") << " "
        << (w ? w->property("text").toString().toStdString() : std::string());
    EXPECT_TRUE(aVista(w)) << "box " << i << " reached by Enter is out of view";
    // Selecting all first makes the typed number replace the box's content, so a zero already
    // shown cannot join the digits.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, QString::number(contagens[i]));
    // what was typed redraws the totals; the box it went into stays where it is
    QTest::qWait(30);
    EXPECT_TRUE(aVista(w)) << "box " << i << " left the view as it was typed in";
    QTest::keyClick(w, Qt::Key_Return);
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d->contagem(i), contagens[i]) << "box " << i;
  // Guards the test itself. If the counts ever fit the window without scrolling, the in-view
  // checks would pass without proving anything, so that case is reported as a failure.
  EXPECT_GT(rolagem->verticalScrollBar()->maximum(), 0) << "the counts fit: this walk shows no scroll";
  // the way back up, a box at a time: each one is scrolled into the view as the keys reach it
  for (int i = 11; i >= 0; --i) {
    auto* caixa = d->findChild<QLineEdit*>(QStringLiteral("contagemQuantidade%1").arg(i));
    caixa->setFocus(Qt::BacktabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(aVista(caixa)) << "box " << i;
  }
  // In centavos 20000 + 1000 + 800 + 300 + 10 = 22110. The total is checked besides the twelve
  // counts, since it also depends on the value given to each denomination.
  EXPECT_EQ(d->contadoCentavos(), 20000 + 2 * 500 + 4 * 200 + 3 * 100 + 2 * 5);  // R$ 200, 5, 2, 1 and 0,05
  d->reject();
  QTRY_VERIFY(!vivo);
}

// The dialog works from the session it was given, while the closing recomputes the expected cash
// from the database. A cash sale inserted after the dialog opens sets the two apart, and the
// stored result, the print request, the receipt and the message on screen must all show the newer
// figure.
TEST_F(CaixaTelasTest, ClosingShowsAndPrintsTheStoredFiguresNotTheOnesSeenAtOpening) {
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  venda(QStringLiteral("v1"), QStringLiteral("fp-ui-pix"), 4000);
  caixa_->carregarCaixaAberto();
  auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), contexto());
  d->openOver();
  d->preencherComValorEsperado();
  // The Pix sale of 40,00 belongs to the session but not to the drawer, so the fill stops at the
  // float of 100,00.
  EXPECT_EQ(d->contadoCentavos(), 10000);
  QTest::qWait(50);
  const QString pasta = pastaImagens();
  EXPECT_TRUE(d->grab().save(QDir(pasta).filePath("caixa_fechamento_pdv.png")));

  venda(QStringLiteral("v2"), QStringLiteral("fp-ui-din"), 2500);  // sold at another counter meanwhile
  QPointer<PdvFechamentoCaixaDialog> vivo(d);
  d->campoMotivo()->setText(QStringLiteral("Conferência da gaveta"));  // the stored shortage needs its reason
  d->confirmar();
  // The closing does not finish inside confirmar(): this flag stays set until the event loop runs.
  // The reject() that follows must therefore be ignored, and the wait lets the closing end and the
  // dialog go away.
  EXPECT_TRUE(d->processando());
  d->reject();  // Esc while closing keeps the dialog and its count
  EXPECT_TRUE(vivo);
  QTest::qWait(50);
  EXPECT_FALSE(vivo);
  EXPECT_EQ(sons_, QStringList{"caixa_fechado"});
  ASSERT_TRUE(caixa_->ultimoFechamento());
  // The float of 10000 plus the late cash sale of 2500 makes 12500. The count was 10000, so the
  // stored difference is -2500, a shortage.
  EXPECT_EQ(caixa_->ultimoFechamento()->esperadoCentavos, 12500);

  const auto pedidos = ImpressaoService::instance().pedidosRegistrados();
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].tipo, PedidoImpressaoCaixa::Tipo::fechamentoCaixa);
  EXPECT_TRUE(pedidos[0].caixa.isFechado());
  EXPECT_EQ(pedidos[0].caixa.saldoEsperadoCentavos(), 12500);
  EXPECT_EQ(pedidos[0].caixa.diferencaCentavos.value_or(0), -2500);
  EXPECT_EQ(pedidos[0].caixa.valorFechamentoInformadoCentavos.value_or(0), 10000);
  EXPECT_EQ(pedidos[0].operador.value_or(""), "Maria");
  // the closing receipt that reached the printer carries the stored figures
  ImpressaoService::instance().aguardarImpressoes();
  // The request is recorded at once but the bytes reach the printer later, so the jobs are read
  // after aguardarImpressoes() has returned.
  ASSERT_EQ(impressora_->jobs().size(), 1);
  const QString recibo = QString::fromLatin1(impressora_->jobs().first().dados);
  // Builds a receipt line as the 44-column paper has it: caption at the left, amount at the right,
  // spaces between. Comparing the whole line checks the alignment as well as the figures. The two
  // texts together must stay within 44 characters.
  const auto row = [](const QString& a, const QString& b) { return a + QString(44 - a.size() - b.size(), ' ') + b; };
  for (const QString& linha : {QStringLiteral("FECHAMENTO DE CAIXA"),
                               row(QStringLiteral("DINHEIRO ESPERADO (GAVETA):"), QStringLiteral("R$ 125,00")),
                               row(QStringLiteral("Valor Conferido:"), QStringLiteral("R$ 100,00")),
                               row(QStringLiteral("Falta de Caixa (-):"), QStringLiteral("R$ 25,00")),
                               row(QStringLiteral("Operador:"), QStringLiteral("Maria"))})
    EXPECT_TRUE(recibo.contains(linha)) << linha.toStdString() << "\n" << recibo.toStdString();
  const QString tela = textosVisiveis();
  EXPECT_TRUE(tela.contains(QStringLiteral("Valor Esperado: R$ 125,00"))) << tela.toStdString();
  // Either place for the minus sign is accepted, so the check holds the amount and its sign
  // without fixing how the currency is written.
  EXPECT_TRUE(tela.contains(QStringLiteral("Diferença: -R$ 25,00")) ||
              tela.contains(QStringLiteral("Diferença: R$ -25,00")))
      << tela.toStdString();
}

// Covers the two ways a closing can part from its dialog: the dialog goes first and the closing
// still succeeds, or the session goes first and the closing fails while the dialog stays.
TEST_F(CaixaTelasTest, AClosingThatEndsAfterItsDialogClosedPlaysTheSoundOfItsResult) {
  ASSERT_TRUE(caixa_->abrirCaixa(5000, std::nullopt, QStringLiteral("u1")));
  auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), contexto());
  d->openOver();
  d->campoMotivo()->setText(QStringLiteral("Gaveta vazia"));
  d->confirmar();
  // reject() is ignored while the closing runs, as the test before this one shows, but done() goes
  // through. The closing then ends without its dialog: the session is closed and the sound is
  // played, but no print is requested.
  d->done(QDialog::Rejected);  // the close icon
  QTest::qWait(50);
  EXPECT_EQ(sons_, QStringList{"caixa_fechado"});
  EXPECT_FALSE(caixa_->caixaAtual());
  EXPECT_TRUE(ImpressaoService::instance().pedidosRegistrados().isEmpty());

  // a session gone meanwhile: the error sound, and the dialog stays to try again
  sons_.clear();
  ASSERT_TRUE(caixa_->abrirCaixa(5000, std::nullopt, QStringLiteral("u1")));
  const CaixaModel visto = *caixa_->caixaAtual();
  auto* e = new PdvFechamentoCaixaDialog(&host_, visto, contexto());
  e->openOver();
  {
    // Closes the session behind the provider's back, as another terminal could, so the dialog
    // still holds a copy that says it is open. The scope ends before confirmar(), so the dialog's
    // own writes are outside it.
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE id = ? AND status <> 'FECHADO'"),
                  {visto.id});
  }
  QPointer<PdvFechamentoCaixaDialog> vivo(e);
  e->campoMotivo()->setText(QStringLiteral("Gaveta vazia"));
  e->confirmar();
  QTest::qWait(50);
  // After the failure the dialog must be alive with its busy flag down, or the operator could
  // neither try again nor leave it by Esc.
  ASSERT_TRUE(vivo);
  EXPECT_FALSE(e->processando());
  EXPECT_EQ(sons_, QStringList{"caixa_erro_operacao"});
}

// With the blind count on, neither the expected value nor the difference may be shown before the
// closing is recorded, and the button that fills in the expected value is hidden, since it would
// give the figure away.
TEST_F(CaixaTelasTest, BlindCountHidesTheExpectedCashUntilTheClosing) {
  auto config = std::make_unique<ConfiguracaoProvider>();
  config->carregarConfiguracoes();
  config->salvarConfiguracao(QStringLiteral("pdv_exigir_conferencia_cega"), QStringLiteral("true"));
  // The printed summary is turned off here, which is why the test ends with no print request
  // although the closing succeeded.
  config->salvarConfiguracao(QStringLiteral("pdv_imprimir_resumo_fechamento"), QStringLiteral("false"));
  ASSERT_TRUE(caixa_->abrirCaixa(3000, std::nullopt, QStringLiteral("u1")));
  PdvCaixaContexto ctx = contexto();
  // The context carries the bare address and config keeps the ownership, so the provider must stay
  // alive while the dialog can still read its settings.
  ctx.configuracoes = config.get();
  auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), ctx);
  d->openOver();
  EXPECT_EQ(d->textoEsperado(), QStringLiteral("*** (Oculto)"));
  EXPECT_EQ(d->tituloDiferenca(), QStringLiteral("Conferência Cega:"));
  EXPECT_EQ(d->valorDiferenca(), QStringLiteral("Calculado ao fechar"));
  EXPECT_FALSE(d->botaoPreencher()->isVisible());
  // the blind count hears of its difference from the closing, which asks for the reason
  // without telling the amount
  d->confirmar();
  // Nothing was counted against 30,00, so the closing refuses and the session stays open. The
  // message must ask for the reason without the amount; the fragment checked below is the one that
  // would reveal it.
  QTest::qWait(50);
  EXPECT_EQ(caixa_->caixaAtual().has_value(), true);
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("informe o motivo da diferença")))
      << textosVisiveis().toStdString();
  EXPECT_FALSE(textosVisiveis().contains(QStringLiteral("difere do esperado (R$")));
  d->campoMotivo()->setText(QStringLiteral("Gaveta não conferida"));
  d->confirmar();
  QTest::qWait(50);
  EXPECT_TRUE(ImpressaoService::instance().pedidosRegistrados().isEmpty());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Valor Esperado: R$ 30,00")));
}

// Walks one supply and one withdrawal through their refusals and then their recording, in the same
// session. The balance the second dialog shows depends on the supply recorded by the first.
TEST_F(CaixaTelasTest, SupplyAndWithdrawalDialogsCheckAmountAndReasonBeforeRecording) {
  ASSERT_TRUE(caixa_->abrirCaixa(1000, std::nullopt, QStringLiteral("u1")));
  auto* s =
      new PdvMovimentoCaixaDialog(&host_, *caixa_->caixaAtual(), PdvMovimentoCaixaDialog::Tipo::suprimento, contexto());
  s->openOver();
  EXPECT_EQ(s->saldoTexto(), QStringLiteral("R$ 10,00"));
  QTest::qWait(30);
  EXPECT_TRUE(s->grab().save(QDir(pastaImagens()).filePath("caixa_suprimento_pdv.png")));
  // The quick amounts add to what is there instead of replacing it: 5000 + 5000 + 1000 gives
  // 110,00, and clearing brings the field back to 0,00.
  s->somarRapido(5000);
  s->somarRapido(5000);
  s->somarRapido(1000);
  EXPECT_EQ(s->campoValor()->text(), QStringLiteral("110,00"));
  s->limparValor();
  EXPECT_EQ(s->campoValor()->text(), QStringLiteral("0,00"));
  // Both early refusals, the zero amount here and the reason made of spaces below, record no
  // movement, play no sound and leave the dialog usable, since the next steps go on with the same
  // one.
  s->confirmar();  // zero
  s->somarRapido(2000);
  s->campoMotivo()->setText(QStringLiteral("   "));
  s->confirmar();  // blank reason
  QTest::qWait(30);
  EXPECT_TRUE(caixa_->movimentacoes().isEmpty());
  EXPECT_TRUE(sons_.isEmpty());
  // The first suggested reason is "Fundo de troco inicial", the text expected in the recorded
  // movement. Enter in the reason field confirms, so no button is needed.
  s->escolherMotivo(PdvMovimentoCaixaDialog::motivosSugeridos(PdvMovimentoCaixaDialog::Tipo::suprimento).first());
  QTest::keyClick(s->campoMotivo()->input(), Qt::Key_Return);
  QTest::qWait(50);
  ASSERT_EQ(caixa_->movimentacoes().size(), 1);
  EXPECT_EQ(caixa_->movimentacoes()[0].descricao, QStringLiteral("Fundo de troco inicial"));
  EXPECT_EQ(caixa_->movimentacoes()[0].valorCentavos, 2000);
  EXPECT_EQ(sons_, QStringList{"caixa_suprimento"});

  // a withdrawal larger than the drawer is refused with its reason, nothing written
  sons_.clear();
  auto* w =
      new PdvMovimentoCaixaDialog(&host_, *caixa_->caixaAtual(), PdvMovimentoCaixaDialog::Tipo::sangria, contexto());
  w->openOver();
  // The float of 10,00 plus the supply of 20,00 gives 30,00, so 3001 below is one centavo more
  // than the drawer holds and 3000 is exactly its limit.
  EXPECT_EQ(w->saldoTexto(), QStringLiteral("R$ 30,00"));
  QTest::qWait(30);
  EXPECT_TRUE(w->grab().save(QDir(pastaImagens()).filePath("caixa_sangria_pdv.png")));
  w->campoValor()->setCentavos(3001);
  w->escolherMotivo(QStringLiteral("Cofre"));
  w->confirmar();
  QTest::qWait(50);
  EXPECT_EQ(caixa_->movimentacoes().size(), 1);
  // The stored total is read besides the provider's list, so a refusal that had already changed
  // the session row would show. The fallback of -1 makes a missing row fail instead of passing for
  // a zero.
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT sangrias_centavos FROM caixas")).value_or(-1), 0);
  EXPECT_EQ(sons_, QStringList{"caixa_erro_operacao"});
  EXPECT_TRUE(
      textosVisiveis().contains(QStringLiteral("Sangria de R$ 30,01 recusada: a gaveta tem R$ 30,00 em dinheiro.")))
      << textosVisiveis().toStdString();
  // the whole drawer may go; Esc while saving still records it
  sons_.clear();
  w->campoValor()->setCentavos(3000);
  w->confirmar();
  // Closing the dialog does not cancel a withdrawal already under way: it is recorded and the
  // expected cash falls to zero. Unlike the closing of the cash, it plays no sound once its dialog
  // has gone, so the list stays empty.
  w->done(QDialog::Rejected);
  QTest::qWait(50);
  EXPECT_EQ(caixa_->movimentacoes().size(), 2);
  EXPECT_EQ(caixa_->caixaAtual()->sangriasCentavos, 3000);
  EXPECT_EQ(caixa_->dinheiroEsperadoCentavos(), 0);
  EXPECT_TRUE(sons_.isEmpty());
}

// By keyboard, as a cashier works: the quick amounts are for the mouse, Tab from the amount
// reaches the reason and the spaces typed there stay text.
TEST_F(CaixaTelasTest, TheSupplyDialogByKeyboardAddsOnlyWhatWasTyped) {
  ASSERT_TRUE(caixa_->abrirCaixa(1000, std::nullopt, QStringLiteral("u1")));
  auto* s =
      new PdvMovimentoCaixaDialog(&host_, *caixa_->caixaAtual(), PdvMovimentoCaixaDialog::Tipo::suprimento, contexto());
  s->openOver();
  QLineEdit* valor = s->campoValor()->input();
  ASSERT_TRUE(QTest::qWaitForWindowActive(s));
  // The window being active does not mean the amount has the focus yet, so both are waited for.
  // Keys sent earlier could miss the field.
  ASSERT_TRUE(QTest::qWaitFor([&] { return valor->hasFocus(); }));
  QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(valor, QStringLiteral("5000"), Qt::NoModifier, 50);
  QTest::keyClick(valor, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), s->campoMotivo()->input())
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "sem foco");
  // The spaces in this text are the point. Had Tab stopped on a quick amount button, a space would
  // press it and the amount would no longer read 50,00.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Troco de reforco"), Qt::NoModifier, 50);
  EXPECT_EQ(s->campoValor()->text(), QStringLiteral("50,00"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(50);
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT tipo, valor_centavos, descricao FROM movimentacoes_caixa"));
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("tipo").toString(), QStringLiteral("SUPRIMENTO"));
  EXPECT_EQ(r[0].value("valor_centavos").toLongLong(), 5000);
  EXPECT_EQ(r[0].value("descricao").toString(), QStringLiteral("Troco de reforco"));
}

// The closing: a difference is closed only with its reason, and the summary's lines include
// the cash paid back by a return.
TEST_F(CaixaTelasTest, TheClosingAsksTheReasonOfADifferenceAndListsTheReturns) {
  // The float of 10,00 less a cash return of 6,50 leaves 3,50 expected in the drawer, which gives
  // the closing a difference to explain.
  ASSERT_TRUE(caixa_->abrirCaixa(1000, std::nullopt, QStringLiteral("u1")));
  MovimentacaoCaixaModel devolucao;
  devolucao.id = QStringLiteral("mov-dev");
  devolucao.caixaId = caixa_->caixaAtual()->id;
  devolucao.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
  devolucao.valorCentavos = 650;
  devolucao.descricao = QStringLiteral("Devolução da venda 1");
  {
    const auto preparo = preparoDoTeste();
    // The return is written through a repository of its own, not through the provider, so the
    // provider has to reload before the dialog takes its copy of the session.
    CaixaRepository(db(), outbox_).addMovimentacao(devolucao);
  }
  caixa_->carregarCaixaAberto();
  auto* d = new PdvFechamentoCaixaDialog(&host_, *caixa_->caixaAtual(), contexto());
  d->openOver();
  EXPECT_EQ(d->textoEsperado(), QStringLiteral("R$ 3,50"));
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Devoluções em Dinheiro (-)")));
  // kNotas - 1 is the last note, R$ 2, just before the coins. Counting 200 against 350 gives -150,
  // the difference stored at the end.
  d->aumentar(PdvFechamentoCaixaDialog::kNotas - 1);  // R$ 2: R$ 1,50 short
  d->confirmar();
  QTest::qWait(50);
  EXPECT_FALSE(d->processando());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Informe o motivo da diferença")))
      << textosVisiveis().toStdString();
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'")).value_or(-1), 1);
  // Dismisses whatever dialog the refusal opened, since a modal one would keep the keys from the
  // reason field. The closing dialog itself is left out of the sweep because the test goes on with
  // it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != d && qobject_cast<QDialog*>(w) && w->isVisible()) qobject_cast<QDialog*>(w)->reject();
  QTest::keyClicks(d->campoMotivo()->input(), QStringLiteral("Troco dado a mais"), Qt::NoModifier, 20);
  QTest::keyClick(d->campoMotivo()->input(), Qt::Key_Return);
  QTest::qWait(50);
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT status, diferenca_centavos, observacao FROM caixas"));
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("status").toString(), QStringLiteral("FECHADO"));
  EXPECT_EQ(r[0].value("diferenca_centavos").toLongLong(), -150);
  EXPECT_EQ(r[0].value("observacao").toString(), QStringLiteral("Troco dado a mais"));
}

// With the cash closed a scan opens this dialog, and the next scan must not become the float.
TEST_F(CaixaTelasTest, AScannedCodeNeverBecomesTheOpeningFloat) {
  // The dialog knows nothing of the provider: it hands the float and the note to this callback and
  // gets back whether the session opened, with room for a message. The test can then tell a
  // refused scan from a failed opening by the empty table.
  auto* d = new AbrirCaixaDialog(
      &host_,
      [this](qint64 centavos, const std::optional<QString>& obs) {
        return AbrirCaixaDialog::Resposta{caixa_->abrirCaixa(centavos, obs, QStringLiteral("u1")), {}};
      },
      {});
  d->openOver();
  QLineEdit* valor = d->campoValor()->input();
  ASSERT_TRUE(QTest::qWaitFor([&] { return valor->hasFocus(); }));
  // With no delay between them the thirteen digits arrive faster than a hand could type, and the
  // Enter must not confirm them. The field goes back to 0,00, so nothing of the code is left to
  // mix with what is typed next.
  QTest::keyClicks(valor, QStringLiteral("7891000000014"));  // a scanner: the whole code at once, then Enter
  QTest::keyClick(valor, Qt::Key_Return);
  QTest::qWait(50);
  QPointer<AbrirCaixaDialog> vivo(d);
  ASSERT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM caixas")).value_or(-1), 0)
      << "the scanned code opened the cash";
  ASSERT_TRUE(vivo);
  EXPECT_EQ(d->campoValor()->text(), QStringLiteral("0,00"));
  // a hand types the float and, in the note, Enter opens the cash as in the amount
  QTest::keyClicks(valor, QStringLiteral("15000"), Qt::NoModifier, 45);
  QTest::qWait(50);
  QTest::keyClick(valor, Qt::Key_Tab);
  // The 45 ms between keys here and in the amount mark them as typed by hand. The digits 15000 are
  // read as centavos, R$ 150,00, and the keypad's Enter confirms from the note field.
  QTest::keyClicks(d->campoObservacao()->input(), QStringLiteral("Manha"), Qt::NoModifier, 45);
  QTest::keyClick(d->campoObservacao()->input(), Qt::Key_Enter, Qt::KeypadModifier);
  QTest::qWait(50);
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT valor_abertura_centavos, observacao FROM caixas"));
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("valor_abertura_centavos").toLongLong(), 15000);
  EXPECT_EQ(r[0].value("observacao").toString(), QStringLiteral("Manha"));
}

// Takes the summary in three steps: the grouping of payment methods and the movement lines, both
// called without a window, and then the dialog over a live session until that session is closed
// under it.
TEST_F(CaixaTelasTest, SummaryFoldsPaymentMethodsIntoSevenGroups) {
  const auto forma = [](const char* nome, const char* tipo, qint64 total) {
    TotalFormaPagamentoModel t;
    t.nome = QString::fromUtf8(nome);
    t.tipo = QString::fromUtf8(tipo);
    t.totalCentavos = total;
    t.quantidadeVendas = 1;
    return t;
  };
  // The name can outweigh the kind: "Crédito Pix" falls in the Pix group although its kind is
  // CREDITO, and "Vale Refeição" in the meal group although its kind is OUTRO.
  const auto g = PdvResumoCaixaDialog::agruparFormas(
      {forma("Crédito Pix", "CREDITO", 100), forma("Vale Refeição", "OUTRO", 200), forma("Ticket", "REFEICAO", 300),
       forma("Crediário", "FIADO", 400), forma("Boleto", "BOLETO", 500), forma("Espécie", "DINHEIRO", 600),
       // on account by its kind, or by its name under no card kind: never card money
       forma("Fiado / Crédito Loja", "CREDITO_LOJA", 700), forma("Crédito Loja", "OUTRO", 800),
       forma("Cartão Crédito", "CARTAO_CREDITO", 900)});
  ASSERT_EQ(g.size(), 7);
  // The meal group adds 200 + 300 and the on-account group 400 + 700 + 800 = 1900. The seven
  // groups come back even when nothing falls in one, as the fourth shows with its zero. The counts
  // checked after the loop, 2 and 3, are the methods folded together at one sale each.
  const qint64 esperado[] = {100, 900, 600, 0, 500, 400 + 700 + 800, 500};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g[i].total, esperado[i]) << g[i].rotulo.toStdString();
  EXPECT_EQ(g[4].quantidade, 2);
  EXPECT_EQ(g[5].quantidade, 3);

  CaixaModel c;
  c.valorAberturaCentavos = 10000;
  c.dataAbertura = QDateTime::currentDateTime().addSecs(-3600);
  MovimentacaoCaixaModel dev;
  dev.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
  dev.descricao = QStringLiteral("   ");
  dev.valorCentavos = 300;
  // One movement gives two lines, because the opening float gets a line of its own after the
  // movements. A description made only of spaces is replaced by a general word, so the row is
  // never blank.
  const auto linhas = PdvResumoCaixaDialog::linhasMovimento(c, {dev}, QStringLiteral("Administrador"));
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[0].descricao, QStringLiteral("Movimentação"));
  EXPECT_TRUE(linhas[0].saida) << "a refund leaves the drawer, as a withdrawal does";
  EXPECT_EQ(linhas[1].descricao, QStringLiteral("Fundo de abertura"));

  // no user: "Administrador" shown, no operator passed to the print
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, std::nullopt));
  venda(QStringLiteral("v1"), QStringLiteral("fp-ui-din"), 25000);
  ASSERT_TRUE(caixa_->realizarSuprimento(5000, QStringLiteral("Troco"), std::nullopt));
  PdvCaixaContexto ctx = contexto();
  // Drops the name the fixture's context carries, to match a session opened without a user. The
  // dialog and the print context must both fall back to the same word.
  ctx.usuarioNome.reset();
  auto* r = new PdvResumoCaixaDialog(&host_, ctx, {});
  r->openOver();
  EXPECT_EQ(r->operador(), QStringLiteral("Administrador"));
  // The float of 100,00, the cash sale of 250,00 and the supply of 50,00 add up to 400,00. The
  // closing further down counts this same 40000, so it has no difference.
  EXPECT_EQ(r->textoCartao(2), QStringLiteral("R$ 400,00"));
  // the print opens the print and export dialog with this session
  r->imprimirResumo();
  ModalImpressaoExportacao* modal = nullptr;
  // The print dialog is looked for under host_, and the assignment inside the condition is
  // repeated until it appears, so the pointer is ready for the checks that follow.
  QTRY_VERIFY((modal = host_.findChild<ModalImpressaoExportacao*>()) != nullptr);
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(modal->documento().titulo.startsWith(QStringLiteral("Resumo do Caixa #")));
  ASSERT_TRUE(modal->documento().contexto);
  EXPECT_EQ(modal->documento().contexto->operadorExibicao(), QStringLiteral("Administrador"));
  EXPECT_TRUE(modal->documento().textoTermico && !modal->documento().textoTermico->isEmpty());
  modal->close();
  QTest::qWait(20);
  QTest::qWait(50);
  EXPECT_TRUE(r->grab().save(QDir(pastaImagens()).filePath("caixa_resumo_pdv.png")));

  // it follows the holder: a session closed meanwhile turns it into the closed panel
  ASSERT_TRUE(caixa_->fecharCaixa(40000, QStringLiteral("Conferido")));
  QTest::qWait(30);
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Não há nenhum caixa aberto no momento para exibir o resumo.")));
  EXPECT_TRUE(r->textoCartao(0).isEmpty());
}

// A sale paid two ways counts in each of its methods' rows: the column says "Vendas" per
// method, and the total line does not sum those counts into a number of sales.
TEST_F(CaixaTelasTest, SummaryDoesNotSumPaymentRowsIntoANumberOfSales) {
  // Two sales and three payment rows: 30,00 in cash, then 20,00 by Pix and 10,00 in cash for the
  // same sale. The rows count 2 and 1, which would add up to 3 sales where there were 2.
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  venda(QStringLiteral("v1"), QStringLiteral("fp-ui-din"), 3000);
  venda(QStringLiteral("v2"), QStringLiteral("fp-ui-pix"), 2000);
  guarda_.semVigiar([&] {
    db()->insert("venda_pagamentos", {{"id", "v2-p2"},
                                      {"venda_id", "v2"},
                                      {"forma_pagamento_id", "fp-ui-din"},
                                      {"forma_pagamento_nome", "fp-ui-din"},
                                      {"valor_centavos", 1000},
                                      {"valor_recebido_centavos", 1000},
                                      {"data_hora", "2026-01-01T10:00:00.000Z"}});
    // venda() stored the sale with its first payment as the total. The sale is raised to 3000 so
    // that it agrees with its two payments, 2000 + 1000.
    db()->rawUpdate("UPDATE vendas SET subtotal_centavos = 3000, total_centavos = 3000 WHERE id = 'v2'");
  });
  caixa_->carregarCaixaAberto();
  auto* r = new PdvResumoCaixaDialog(&host_, contexto(), {});
  r->openOver();
  QTest::qWait(30);
  QLabel* total = nullptr;
  for (QLabel* l : r->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("TOTAL VENDIDO NO TURNO")) total = l;
  ASSERT_NE(total, nullptr);
  // the cells of the total line: what stands beside the caption on its row
  QStringList linha;
  // The cells are found by position: labels under the same parent whose top is less than 8 pixels
  // from the caption's. The caption itself is left out, and what remains must hold the money total
  // of 60,00 but no lone "3".
  for (QLabel* l : total->parentWidget()->findChildren<QLabel*>())
    if (l != total && l->isVisible() && std::abs(l->mapTo(r, QPoint()).y() - total->mapTo(r, QPoint()).y()) < 8)
      linha << l->text();
  EXPECT_FALSE(linha.contains(QStringLiteral("3"))) << linha.join('|').toStdString();  // 1 + 2 payment rows
  EXPECT_TRUE(linha.contains(QStringLiteral("R$ 60,00"))) << linha.join('|').toStdString();
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("\nVendas\n")));
  r->close();
}

// After a cancellation and a return the summary's cards add up to the drawer: the entries are
// the money that came into it (the cancelled sale's cash too), the exits what left it (its refund
// and the return's with the withdrawals), and each card says what it holds.
TEST_F(CaixaTelasTest, SummaryCardsAddUpToTheDrawerAfterACancellationAndAReturn) {
  // Leaves the session with one standing sale in cash, one by Pix, and a cash sale about to be
  // cancelled. The Pix one must count as sold but not enter the drawer.
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  venda(QStringLiteral("v1"), QStringLiteral("fp-ui-din"), 5000);
  venda(QStringLiteral("v2"), QStringLiteral("fp-ui-pix"), 3000);
  venda(QStringLiteral("v3"), QStringLiteral("fp-ui-din"), 1700);
  const QString caixaId = caixa_->caixaAtual()->id;
  // Writes a refund as the cancellation or the return would leave it, tied to its sale by the
  // reference fields. It goes through the repository and not the provider, so the provider is
  // reloaded after the last movement.
  const auto devolucao = [&](const QString& descricao, qint64 valor, const QString& vendaId) {
    MovimentacaoCaixaModel m;
    m.id = UuidUtil::v7();
    m.caixaId = caixaId;
    m.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
    m.valorCentavos = valor;
    m.descricao = descricao;
    m.referenciaTipo = QStringLiteral("VENDA");
    m.referenciaId = vendaId;
    m.dataHora = QDateTime::currentDateTime();
    guarda_.semVigiar([&] { caixa_->repository().addMovimentacao(m); });
  };
  // v3 cancelled, its cash given back; 10,00 of v1 returned
  guarda_.semVigiar(
      [&] { db()->rawUpdate("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v3' AND status <> 'CANCELADA'"); });
  devolucao(QStringLiteral("Estorno Venda #v3"), 1700, QStringLiteral("v3"));
  devolucao(QStringLiteral("Devolução de Venda #v1"), 1000, QStringLiteral("v1"));
  ASSERT_TRUE(caixa_->realizarSuprimento(2000, QStringLiteral("Troco"), QStringLiteral("u1")));
  ASSERT_TRUE(caixa_->realizarSangria(500, QStringLiteral("Cofre"), QStringLiteral("u1")));
  caixa_->carregarCaixaAberto();

  auto* r = new PdvResumoCaixaDialog(&host_, contexto(), {});
  r->openOver();
  QTest::qWait(30);
  // the drawer from its rows: float 100,00 + cash sales 50,00 and 17,00 + supply 20,00, less the
  // withdrawal 5,00 and the refunds 17,00 and 10,00
  const qint64 entradas = 10000 + 5000 + 1700 + 2000, saidas = 500 + 1700 + 1000;
  EXPECT_EQ(r->textoCartao(0), CurrencyFormatter::formatCentavos(entradas - saidas));
  EXPECT_EQ(r->textoCartao(0),
            CurrencyFormatter::formatCentavos(caixa_->repository().calcularDinheiroEsperado(caixaId)));
  // 50,00 in cash plus 30,00 by Pix. The cancelled 17,00 is out, but the 10,00 returned from v1 is
  // not taken off here: it counts among the exits.
  EXPECT_EQ(r->textoCartao(1), QStringLiteral("R$ 80,00"));  // the sales that stand, every method
  EXPECT_EQ(r->textoCartao(2), CurrencyFormatter::formatCentavos(entradas));
  EXPECT_EQ(r->textoCartao(3), CurrencyFormatter::formatCentavos(saidas));
  const QString textos = textosVisiveis();
  EXPECT_TRUE(textos.contains(QStringLiteral("Fundo, vendas em dinheiro e suprimentos."))) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("Sangrias e devoluções."))) << textos.toStdString();
  // the movements' footer is the exits' card
  QLabel* rodape = nullptr;
  for (QLabel* l : r->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("Total de Saídas") && l->parentWidget() != nullptr) rodape = l;
  ASSERT_NE(rodape, nullptr);
  QStringList linha;
  // Searches the whole dialog for labels level with the footer's caption, within 8 pixels, because
  // the caption and its amount need not share a parent.
  for (QLabel* l : r->findChildren<QLabel*>())
    if (l != rodape && l->isVisible() && std::abs(l->mapTo(r, QPoint()).y() - rodape->mapTo(r, QPoint()).y()) < 8)
      linha << l->text();
  EXPECT_TRUE(linha.contains(CurrencyFormatter::formatCentavos(saidas))) << linha.join('|').toStdString();
  r->close();
}

// The summary is read and left: it opens with the keys on "Voltar ao PDV", where Enter leaves
// with the cash as it was; closing it stays F10's (or its button's, a Tab away).
TEST_F(CaixaTelasTest, SummaryOpensOnTheWayBackAndClosesTheCashOnlyByItsOwnKey) {
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  // Counts the open sessions in the database and not in the provider, so the answer is what was
  // really stored after each key.
  const auto aberto = [&] {
    return db()->rawQuery("SELECT COUNT(*) AS n FROM caixas WHERE status = 'ABERTO'").value(0).value("n").toInt();
  };
  for (const auto tecla : {Qt::Key_Return, Qt::Key_F10}) {
    SCOPED_TRACE(tecla == Qt::Key_Return ? "Enter" : "F10");
    int fechar = 0;
    // The third action is the one that asks for the closing. Here it just counts its calls, so F10
    // can be seen to reach it once while the session stays open for the check that ends each pass.
    QPointer<PdvResumoCaixaDialog> r = new PdvResumoCaixaDialog(&host_, contexto(), {{}, {}, [&] { ++fechar; }});
    r->openOver();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r));
    QWidget* foco = nullptr;
    // The focus may settle after the window becomes active, so it is polled. The second argument
    // names the widget that held the focus instead, which is what tells where the keys went when
    // this fails.
    QTRY_VERIFY2((foco = QApplication::focusWidget()) && r->isAncestorOf(foco) &&
                     foco->objectName() == QLatin1String("resumoVoltarAoPdv"),
                 qPrintable(foco ? QString::fromLatin1(foco->metaObject()->className()) + QLatin1Char('#') +
                                       foco->objectName() + QLatin1Char(' ') + foco->property("text").toString()
                                 : QStringLiteral("nada")));
    saveScreenshot(r, QStringLiteral("resumo_caixa_abre_no_voltar"));
    QTest::keyClick(foco, tecla);
    if (tecla == Qt::Key_Return) {
      QTRY_VERIFY(r.isNull() || !r->isVisible());
      EXPECT_EQ(fechar, 0);
    } else {
      EXPECT_EQ(fechar, 1);
      // The dialog may or may not still exist once the action has run, so the QPointer is tested
      // first. It has to be closed within the pass, because its action refers to a counter that
      // ends with it.
      if (r) r->close();
    }
    EXPECT_EQ(aberto(), 1);
  }
}

// On a 1366x768 screen a long movement reason wraps in its column: the movements' list never
// scrolls sideways and each reason stays inside it, whole in its tooltip.
TEST_F(CaixaTelasTest, SummaryWrapsALongMovementReasonAt1366) {
  host_.resize(1366, 768);
  ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
  const QString longo = QStringLiteral(
      "Pagamento ao entregador da padaria do bairro referente às entregas de pães, frios e laticínios da semana");
  ASSERT_TRUE(caixa_->realizarSangria(2000, longo, QStringLiteral("u1")));
  ASSERT_TRUE(caixa_->realizarSuprimento(1000, QStringLiteral("Troco"), QStringLiteral("u1")));
  auto* r = new PdvResumoCaixaDialog(&host_, contexto(), {});
  r->openOver();
  QLabel* descricao = nullptr;
  // Finds the row by its exact text, so the label must keep the full reason and wrap it: one cut
  // short with an ellipsis would never match.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QLabel* l : r->findChildren<QLabel*>(QStringLiteral("movimentoDescricao")))
      if (l->isVisible() && l->text() == longo) descricao = l;
    return descricao != nullptr;
  }));
  QScrollArea* area = nullptr;
  // Climbs from the label to the nearest scroll area around it, so the checks concern the list
  // that holds the movement and not another scroll area of the dialog.
  for (QWidget* w = descricao->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return area->viewport()->width() > 0; }));
  // A wrapped label's height depends on the width it ends up with, so the layout may need more
  // than one round of events before the geometry below can be measured.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_LE(area->widget()->width(), area->viewport()->width());
  EXPECT_TRUE(descricao->wordWrap());
  EXPECT_EQ(descricao->toolTip(), longo);
  // the reason's lines fit its width, and the row's other cells stay on screen beside it
  const QRect caixaDaDescricao(descricao->mapTo(area->viewport(), QPoint(0, 0)), descricao->size());
  EXPECT_TRUE(area->viewport()->rect().contains(caixaDaDescricao))
      << caixaDaDescricao.x() << "," << caixaDaDescricao.width();
  // More than one and a half times the height of a line means at least two lines. With a line of
  // 16 pixels, the label has to be taller than 24.
  EXPECT_GT(descricao->height(), descricao->fontMetrics().height() * 3 / 2) << "the long reason did not wrap";
  for (QLabel* op : r->findChildren<QLabel*>(QStringLiteral("movimentoOperador"))) {
    if (!op->isVisible()) continue;
    const QRect c(op->mapTo(area->viewport(), QPoint(0, 0)), op->size());
    EXPECT_TRUE(area->viewport()->rect().contains(c)) << op->text().toStdString();
  }
  EXPECT_LE(r->card()->width(), host_.width());
  EXPECT_TRUE(r->grab().save(QDir(pastaImagens()).filePath("caixa_resumo_motivo_longo.png")));
  r->close();
}

// Follows one working day on the cash screen: open, supply, sale, conference, closing, end of the
// day. Each step relies on the state left by the one before, so a step added or removed shifts the
// expected figures of those that follow.
TEST_F(CaixaTelasTest, CashScreenDrivesTheSessionAndTheDay) {
  // The screen is built on the stack with the provider's bare address, so it is destroyed when the
  // test ends, before TearDown releases the provider.
  CaixaScreen tela({caixa_.get(), nullptr, {}}, &host_);
  tela.resize(1280, 860);
  tela.show();
  tela.carregarDados();
  EXPECT_EQ(tela.rotuloBotaoCaixa(), QStringLiteral("Abrir Caixa"));
  EXPECT_FALSE(tela.rotulosIndicadores().contains(QStringLiteral("Devoluções")));
  for (const QString& v : tela.valoresIndicadores()) EXPECT_EQ(v, QStringLiteral("R$ 0,00"));

  // F2 opens the session also with the focus outside the screen (the side menu of its window)
  auto* menuLateral = new QPushButton(QStringLiteral("Vendas"), &host_);
  menuLateral->show();
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  menuLateral->setFocus();
  ASSERT_TRUE(menuLateral->hasFocus());
  QTest::keyClick(menuLateral, Qt::Key_F2);
  QTest::qWait(20);
  ASSERT_TRUE(tela.dialogoAtual());
  // The dialog proposes a float of 100,00, and confirming it untouched opens the session with
  // 10000 centavos. The day's button then offers to end the day, so opening the cash also leaves a
  // business day open.
  EXPECT_EQ(tela.dialogoAtual()->valor->text(), QStringLiteral("100,00"));
  tela.dialogoAtual()->confirmar();
  QTest::qWait(20);
  ASSERT_TRUE(caixa_->caixaAtual());
  EXPECT_EQ(caixa_->caixaAtual()->valorAberturaCentavos, 10000);
  EXPECT_EQ(tela.rotuloBotaoCaixa(), QStringLiteral("Fechar Caixa"));
  EXPECT_EQ(tela.rotuloBotaoDia(), QStringLiteral("Encerrar Dia"));

  // zero supply does nothing; an empty reason takes the default text
  tela.abrirModalSuprimento();
  // A zero amount leaves the dialog open, which is why dialogoAtual() can be used again two lines
  // below to type a real one.
  tela.dialogoAtual()->confirmar();
  EXPECT_TRUE(caixa_->movimentacoes().isEmpty());
  tela.dialogoAtual()->valor->setCentavos(2500);
  tela.dialogoAtual()->confirmar();
  QTest::qWait(20);
  ASSERT_EQ(caixa_->movimentacoes().size(), 1);
  EXPECT_EQ(caixa_->movimentacoes()[0].descricao, QStringLiteral("Suprimento de caixa"));
  venda(QStringLiteral("v1"), QStringLiteral("fp-ui-din"), 4200);
  caixa_->carregarCaixaAberto();

  // the conference starts with the closing dialog and stays when it is cancelled
  tela.abrirModalFechamento();
  QTest::qWait(20);
  EXPECT_TRUE(caixa_->isEmConferencia());
  // The pointer is kept because the cases that follow all type into this one dialog, which
  // recalculates the difference at each change of the amount.
  CaixaAcaoDialog* f = tela.dialogoAtual();
  const qint64 esperado = caixa_->dinheiroEsperadoCentavos();
  // The float of 10000, the supply of 2500 and the cash sale of 4200.
  EXPECT_EQ(esperado, 16700);
  struct Caso {
    qint64 contado;
    const char* titulo;
    const char* valor;
  };
  // The exact value and one centavo to each side of it: with 16700 expected, 16699 is already a
  // shortage and 16701 a surplus. The amount is shown without a sign, so the title is what tells
  // them apart.
  for (const Caso& c :
       {Caso{esperado, "Caixa Correto (Sem Diferença)", "R$ 0,00"},
        Caso{esperado - 1, "Falta de Caixa (-):", "R$ 0,01"}, Caso{esperado + 1, "Sobra de Caixa (+):", "R$ 0,01"}}) {
    f->valor->setCentavos(c.contado);
    EXPECT_EQ(f->difTitulo->text(), QString::fromUtf8(c.titulo)) << c.contado;
    EXPECT_EQ(f->difValor->text(), QString::fromUtf8(c.valor)) << c.contado;
  }
  f->valor->setCentavos(15000);
  f->nota->setText(QStringLiteral("Conferido"));
  QTest::qWait(50);
  EXPECT_TRUE(tela.grab().save(QDir(pastaImagens()).filePath("caixa_tela.png")));
  EXPECT_TRUE(f->grab().save(QDir(pastaImagens()).filePath("caixa_tela_conferencia.png")));
  f->done(QDialog::Rejected);
  QTest::qWait(20);
  // Cancelling the dialog does not take the session out of conference, and the button still offers
  // to close the cash, so the operator can come back to it.
  EXPECT_TRUE(caixa_->isEmConferencia());
  EXPECT_EQ(tela.rotuloBotaoCaixa(), QStringLiteral("Fechar Caixa"));

  // the day cannot close while the session is in conference
  tela.abrirModalEncerrarDiaOperacional();
  QTest::qWait(20);
  EXPECT_TRUE(
      textosVisiveis().contains(QStringLiteral("Feche a sessão de caixa antes de encerrar o Dia Operacional.")));

  // The dialog is new, and the note typed in the cancelled one does not come with it: the
  // confirmation is refused for want of a reason. The dialog survives the refusal, so the reason
  // can be typed and the same amount confirmed.
  tela.abrirModalFechamento();
  tela.dialogoAtual()->valor->setCentavos(15000);
  tela.dialogoAtual()->confirmar();  // a shortage without its reason: refused, said
  QTest::qWait(20);
  ASSERT_TRUE(caixa_->caixaAtual());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("informe o motivo da diferença")))
      << textosVisiveis().toStdString();
  tela.dialogoAtual()->nota->setText(QStringLiteral("Troco dado a mais"));
  tela.dialogoAtual()->confirmar();
  QTest::qWait(20);
  EXPECT_FALSE(caixa_->caixaAtual());
  ASSERT_FALSE(caixa_->historicoCaixas().isEmpty());
  // 15000 counted against 16700 expected is a shortage of 17,00, stored as a negative value.
  EXPECT_EQ(caixa_->historicoCaixas()[0].diferencaCentavos.value_or(0), -1700);
  EXPECT_EQ(tela.periodosListados().size(), 1);

  tela.abrirModalEncerrarDiaOperacional();
  ASSERT_TRUE(tela.dialogoAtual());
  tela.dialogoAtual()->confirmar();
  QTest::qWait(20);
  EXPECT_FALSE(caixa_->diaOperacionalAtual());
  EXPECT_EQ(tela.rotuloBotaoDia(), QStringLiteral("Abrir Dia"));

  // a typed date that is not a date is refused with the holder's text
  tela.abrirModalNovoDiaOperacional();
  tela.dialogoAtual()->data->setText(QStringLiteral("27/08/2026"));
  tela.dialogoAtual()->confirmar();
  QTest::qWait(20);
  EXPECT_FALSE(caixa_->diaOperacionalAtual());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Data comercial inválida")));
}

// Runs the filter on hand-made sessions with a fixed clock, without a screen or a database, so the
// limits of the period do not move with the day the test is run.
TEST_F(CaixaTelasTest, CashPeriodFilterKeepsTheHistoryOrder) {
  const QDateTime agora(QDate(2026, 6, 30), QTime(12, 0));
  const auto sessao = [&](const char* id, qint64 diasAtras, const QString& status, bool turno = false) {
    CaixaModel c;
    c.id = QString::fromLatin1(id);
    c.numeroSessao = QStringLiteral("SESSAO-%1").arg(QString::fromLatin1(id).toUpper());
    c.dataAbertura = agora.addSecs(-diasAtras * 86400);
    c.status = status;
    c.usuarioId = QStringLiteral("u1");
    if (turno) c.turnoNome = QStringLiteral("Manhã");
    return c;
  };
  // The list is out of date order on purpose: "e" is 3 days old but stands after "c", 29 days old.
  // A result of "abce" shows that the filter keeps the order it was given. The last status is none
  // of the known ones and must pass when no status is chosen.
  QList<CaixaModel> h{sessao("a", 1, CaixaModel::kAberto), sessao("b", 2, CaixaModel::kEmConferencia, true),
                      sessao("c", 29, CaixaModel::kFechado), sessao("d", 31, CaixaModel::kFechado),
                      sessao("e", 3, QStringLiteral("OUTRO"))};
  const QMap<QString, QString> nomes{{QStringLiteral("u1"), QStringLiteral("Maria")}};
  // Joins the ids that passed into one word, so a single comparison checks both which sessions
  // remain and in what order. The ids must stay one letter long for this to read well.
  const auto ids = [&](const FiltroPeriodosCaixa& f) {
    QString s;
    for (const auto& c : f.aplicar(h, nomes)) s += c.id;
    return s;
  };
  FiltroPeriodosCaixa f = FiltroPeriodosCaixa::inicial(agora);
  // "d" is 31 days old and falls outside the initial period, while "c", at 29, is inside it. That
  // is why "Fechado" below finds just "c" although "d" is closed too.
  EXPECT_EQ(ids(f), "abce");
  struct Caso {
    // A pointer to the member to be set, so one table can exercise different fields of the filter
    // with the same loop.
    QString FiltroPeriodosCaixa::*campo;
    const char* valor;
    const char* esperado;
  };
  for (const Caso& c :
       {Caso{&FiltroPeriodosCaixa::status, "Fechado", "c"}, Caso{&FiltroPeriodosCaixa::status, "Em conferência", "b"},
        Caso{&FiltroPeriodosCaixa::tipoPeriodo, "Turno", "b"}, Caso{&FiltroPeriodosCaixa::tipoPeriodo, "Padrão", "ace"},
        Caso{&FiltroPeriodosCaixa::terminal, "02", ""}, Caso{&FiltroPeriodosCaixa::terminal, "01", "abce"},
        Caso{&FiltroPeriodosCaixa::operador, "Maria", "abce"}, Caso{&FiltroPeriodosCaixa::turno, "Manhã", "b"},
        Caso{&FiltroPeriodosCaixa::busca, "sessao-c", "c"}, Caso{&FiltroPeriodosCaixa::busca, "maria", "abce"},
        Caso{&FiltroPeriodosCaixa::busca, "u1", ""}}) {
    // Each case starts from a copy of the initial filter, so one criterion is tested at a time on
    // top of the default period. The search ignores case and looks at the session number and the
    // operator's name, but not at the user's id: "maria" finds four sessions and "u1" none.
    FiltroPeriodosCaixa g = f;
    g.*c.campo = QString::fromUtf8(c.valor);
    EXPECT_EQ(ids(g), c.esperado) << c.valor;
  }
}
