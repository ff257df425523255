// The stock screens on a real SQLite file: the loss and adjustment dialog, the movement
// history's reversal lock, the inventory count against the warehouse it sets, and the
// warehouses screen; screenshots are written when asked for.
#include "core/database/escopo_de_operacao.h"
#include "screens/estoque/estoque_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/usuario_do_teste.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/widgets/app_dialog.h"
#include "doubles/outbox_teste.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/armazem_provider.h"
#include "providers/estoque_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/armazem_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/produto_repository.h"
#include "screens/estoque/armazem_form_page.h"
#include "screens/estoque/armazens_screen.h"
#include "screens/estoque/registrar_perda_dialog.h"
#include "screens/estoque/transferencia_armazem_dialog.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Skips hidden top-level widgets, because a dialog that was closed can still exist under the same
// object name until Qt deletes it. Returns null when no visible widget has the name, and the first
// match when several do.
QWidget* topoVisivelEstoque(const QString& nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == nome && w->isVisible()) return w;
  return nullptr;
}

// Joins title and message as "title | message", so one comparison checks both. With no popup on
// screen the result is an empty string, and a missing label leaves its side of the separator
// empty.
QString textoPopupEstoque() {
  QWidget* p = topoVisivelEstoque(QStringLiteral("BlurredPopup"));
  if (!p) return {};
  auto texto = [p](const char* n) {
    auto* l = p->findChild<QLabel*>(QString::fromLatin1(n));
    return l ? l->text() : QString();
  };
  return texto("popupTitulo") + QStringLiteral(" | ") + texto("popupMensagem");
}

// Works in passes, since rejecting one dialog can bring up or uncover another. It returns at the
// first pass that finds no visible dialog, and the limit of ten passes keeps a dialog that refuses
// to close from hanging the test. Pointers to a dialog's contents must not be used after this
// call.
void fecharDialogosEstoque() {
  for (int i = 0; i < 10; ++i) {
    bool algum = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->reject();
        algum = true;
      }
    // Runs the event loop between passes, so that what the rejections queued is handled before the
    // next look at the visible windows.
    QTest::qWait(5);
    if (!algum) return;
  }
}

// Fixture that gives each test its own database file, one set of providers over the same
// connection and outbox, and a logged-in administrator. The screens borrow the providers through
// deps(), so the providers must outlive them. Tests insert their products before opening a screen,
// because carregado() reads the list the provider has loaded, not the database.
class EstoqueScreensTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy has to be in place before the database() calls below, which work on this file. It
    // lives in the fixture's temporary folder, so nothing written by one test is seen by the next.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    // The default warehouse's id comes from the database copy and becomes the fallback of
    // produto() and saldo(). With no such row the id stays empty and the assertion below stops the
    // test before its body runs; otherwise the balances would be written under a blank warehouse.
    armazem =
        db->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"))
            .value(0)
            .value(QStringLiteral("id"))
            .toString();
    ASSERT_FALSE(armazem.isEmpty());
    // Repository and provider pairs share the connection in db, so what a test writes directly and
    // what a screen writes are visible to each other. The branch is set on the product and stock
    // providers before any screen uses them.
    produtos = std::make_unique<ProdutoProvider>(std::make_shared<ProdutoRepository>(db, outbox));
    produtos->atualizarFilial(QStringLiteral("filial-matriz"));
    estoque = std::make_unique<EstoqueProvider>(std::make_shared<EstoqueRepository>(db, outbox));
    estoque->atualizarFilial(QStringLiteral("filial-matriz"));
    ajustes = std::make_unique<AjusteEstoqueProvider>(std::make_shared<AjusteEstoqueRepository>(db, outbox));
    armazens = std::make_unique<ArmazemProvider>(std::make_shared<ArmazemRepository>(db, outbox));
    usuarios = std::make_unique<UsuarioProvider>();
    UsuarioModel u;
    u.id = QStringLiteral("usr-gerente");
    u.nome = QStringLiteral("Gerente");
    u.login = QStringLiteral("gerente.estoque");
    u.isAdmin = true;
    logar(u);
  }
  // the writers read the session's user back at the action: it is stored as it logs in
  void logar(const UsuarioModel& u) {
    // Storing the user is preparation, so it runs outside the guard's watch. The row is written
    // before the provider selects the user; in the opposite order, an action that reads the user
    // back could find no row.
    guarda_.semVigiar([&] { gravarUsuarioDoTeste(u, {}, db); });
    usuarios->selecionarUsuarioDireto(u);
  }
  // The order matters: open dialogs go first, then the screens, then the providers those screens
  // point to. The guard makes its check while the database is still open, and the fixture drops
  // its own reference before the helper closes the connection. Each reset also works on a null
  // pointer, so this runs cleanly after a SetUp that stopped halfway.
  void TearDown() override {
    fecharDialogosEstoque();
    tela.reset();
    armazensTela.reset();
    usuarios.reset();
    armazens.reset();
    ajustes.reset();
    estoque.reset();
    produtos.reset();
    guarda_.verificar();
    db.reset();
    DatabaseHelper::instance().close();
  }

  // The file's administrator, as stored: a write that sets a balance reads the logged user again.
  void entrarComoAdministrador() {
    UsuarioModel u;
    // Only the id is taken from the stored row; the name and the administrator flag are set on the
    // model here. Unlike logar(), this writes nothing to the database.
    u.id =
        db->rawQuery(QStringLiteral("SELECT id FROM usuarios WHERE login = 'admin'")).value(0).value("id").toString();
    // A fatal assertion leaves this helper alone, not the test that called it. The test would fail
    // but go on with the user logged in by SetUp.
    ASSERT_FALSE(u.id.isEmpty());
    u.nome = QStringLiteral("Gerente");
    u.isAdmin = true;
    usuarios->selecionarUsuarioDireto(u);
  }

  // Hands out plain pointers and gives up no ownership. The result is valid until TearDown resets
  // the providers.
  EstoqueDependencias deps() {
    EstoqueDependencias d;
    d.produtos = produtos.get();
    d.estoque = estoque.get();
    d.ajustes = ajustes.get();
    d.armazens = armazens.get();
    d.usuarios = usuarios.get();
    return d;
  }

  // Inserts the product and its balance in one warehouse with the same amount, so the product's
  // total and the warehouse agree from the start. An empty arm means the default warehouse. The
  // rows are written directly and leave no movement behind, so the history begins empty. Cost is
  // in cents: the default 100 is 1.00.
  void produto(const QString& id, double saldo, qint64 custo = 100, const QString& arm = {}) {
    // the test's own products, whoever it logged in before
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    guarda_.semVigiar([&] {
      db->insert(QStringLiteral("produtos"), {{"id", id},
                                              {"codigo_interno", id.toUpper()},
                                              {"descricao", QStringLiteral("Produto ") + id},
                                              {"preco_custo_centavos", custo},
                                              {"preco_venda_centavos", 1000},
                                              {"estoque", saldo},
                                              {"estoque_minimo", 2},
                                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
      // The balance row's id is built from the product's, as "p1-saldo" for p1, so calling this
      // twice for the same product would repeat ids. A balance in a further warehouse has to be
      // inserted by the test itself.
      db->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", id + "-saldo"},
                                                            {"empresa_id", "empresa-principal"},
                                                            {"filial_id", "filial-matriz"},
                                                            {"armazem_id", arm.isEmpty() ? armazem : arm},
                                                            {"produto_id", id},
                                                            {"quantidade", saldo},
                                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    });
  }

  // Adds an active warehouse in the same branch without the default flag, so the fixture's armazem
  // remains the default. It starts with no balance rows. Call it once per test, since id and code
  // are fixed.
  QString segundoArmazem() {
    guarda_.semVigiar([&] {
      db->insert(QStringLiteral("armazens"), {{"id", "arm-b"},
                                              {"empresa_id", "empresa-principal"},
                                              {"filial_id", "filial-matriz"},
                                              {"codigo", "ARM900"},
                                              {"nome", "Depósito B"},
                                              {"tipo", "DEPOSITO"},
                                              {"criado_em", "2026-01-01T00:00:00.000"}});
    });
    return QStringLiteral("arm-b");
  }

  // Replaces any screen opened before and returns it shown and laid out at 1366 by 820. The short
  // wait after exposure lets work queued for the first frame run. The check is an EXPECT because a
  // fatal assertion cannot be used in a function that returns a value.
  EstoqueScreen& abrirTela(EstoqueConfig c = {}) {
    tela = std::make_unique<EstoqueScreen>(c, deps());
    tela->resize(1366, 820);
    tela->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
    QTest::qWait(20);
    return *tela;
  }

  // True opens the dialog for a loss, false for an adjustment. A screen must already be open. Null
  // means the screen refused to open the dialog; otherwise the result is the form inside it, which
  // belongs to the dialog and goes away with it.
  RegistrarPerdaDialog* abrirPerda(bool modoPerda) {
    QDialog* d = tela->abrirRegistroPerda(modoPerda);
    if (!d) return nullptr;
    auto* c = d->findChild<RegistrarPerdaDialog*>();
    QTest::qWait(20);  // its initialisation runs after the first frame
    return c;
  }

  // Finds the product in the provider's loaded list, so the row must have been inserted before the
  // screen opened or before carregarProdutos() ran. A missing product is recorded as a failure and
  // a blank model is returned, because a fatal assertion is not possible with a return value.
  ProdutoModel carregado(const QString& id) {
    for (const ProdutoModel& p : produtos->produtos())
      if (p.id == id) return p;
    ADD_FAILURE() << "sem produto " << id.toStdString();
    return {};
  }

  // Reads the stored balance straight from the table, so a test sees what was written and not what
  // a provider holds in memory. An empty arm means the default warehouse, and a missing row reads
  // as 0.
  double saldo(const QString& p, const QString& arm = {}) {
    return db
        ->rawQuery(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND "
                                  "produto_id = ?"),
                   {arm.isEmpty() ? armazem : arm, p})
        .value(0)
        .value(QStringLiteral("quantidade"))
        .toDouble();
  }

  // Declared before the database pointer and the providers, so it is destroyed after them. The
  // folder is removed at that point, when TearDown has already closed the file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  QString armazem;
  OutboxDeTeste outbox;
  std::unique_ptr<ProdutoProvider> produtos;
  std::unique_ptr<EstoqueProvider> estoque;
  std::unique_ptr<AjusteEstoqueProvider> ajustes;
  std::unique_ptr<ArmazemProvider> armazens;
  std::unique_ptr<UsuarioProvider> usuarios;
  std::unique_ptr<EstoqueScreen> tela;
  std::unique_ptr<ArmazensScreen> armazensTela;
};

TEST_F(EstoqueScreensTest, LossDialogDefaultsChecksAndRegistersAPendingTheft) {
  // Twenty units at 100 cents give the figures checked below: 7 of 20 is 35%, 20 - 7 leaves 13,
  // and 2.5 units cost 250 cents.
  produto(QStringLiteral("p1"), 20, 100);
  abrirTela();
  RegistrarPerdaDialog* d = abrirPerda(true);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->motivo());
  EXPECT_EQ(d->motivo()->descricao, QStringLiteral("Perda Operacional Geral"));
  // The branch has a single warehouse here, so there is nothing to choose. The test with two
  // warehouses checks the opposite case.
  EXPECT_FALSE(d->seletorDeArmazemVisivel());
  // no product yet: balance 0 against the quantity 1 blocks the confirmation, with no message yet
  EXPECT_TRUE(d->temErroSaldo());
  EXPECT_FALSE(d->botaoConfirmar()->isActive());
  auto* erroSaldo = d->findChild<QLabel*>(QStringLiteral("perdaErroSaldo"));
  ASSERT_NE(erroSaldo, nullptr);
  EXPECT_FALSE(erroSaldo->isVisible());

  d->selecionarProduto(carregado(QStringLiteral("p1")));
  EXPECT_DOUBLE_EQ(d->saldoDisponivel(), 20);
  // One unit above the balance of 20, the smallest whole quantity that must be refused. With a
  // product chosen, the message now shows as well, unlike in the empty form above.
  d->setQuantidade(QStringLiteral("21"));
  EXPECT_TRUE(erroSaldo->isVisible()) << "more than the chosen product's balance";
  d->setQuantidade(QStringLiteral("7"));
  EXPECT_FALSE(d->temErroSaldo());
  EXPECT_FALSE(erroSaldo->isVisible());
  // A large loss warns but does not block: 7 / 20 = 35%, while temErroSaldo() stays false because
  // 7 is within the balance.
  EXPECT_EQ(d->alertaPerdaGrande(),
            std::optional<QString>(QStringLiteral("Esta perda representa 35% do estoque atual.")));
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("perdaNovoSaldo"))->text(), QStringLiteral("13 UN"));
  // The comma is the decimal separator, so "2,5" is 2.5 and the cost is 2.5 x 100 = 250 cents.
  // Read as 25, it would also exceed the balance.
  d->setQuantidade(QStringLiteral("2,5"));
  EXPECT_DOUBLE_EQ(d->quantidadeDigitada(), 2.5);
  EXPECT_EQ(d->custoTotalCentavos(), 250);

  d->selecionarMotivo(QStringLiteral("motivo-furto"));
  EXPECT_EQ(d->tipoAtual(), TipoAjusteEstoque::FURTO);
  // Theft requires a note and none was typed, so no question is created and the null result comes
  // with the popup checked next.
  EXPECT_EQ(d->solicitarConfirmacao(), nullptr);
  EXPECT_EQ(textoPopupEstoque(), QStringLiteral("Observação Obrigatória | O motivo \"Furto / Extravio\" exige o "
                                                "preenchimento de uma justificativa/observação."));
  fecharDialogosEstoque();
  // The form was closed together with the popup, so d must point to a newly opened one before it
  // is used again.
  d = abrirPerda(true);
  d->selecionarProduto(carregado(QStringLiteral("p1")));
  d->setQuantidade(QStringLiteral("2"));
  d->selecionarMotivo(QStringLiteral("motivo-furto"));
  d->setObservacao(QStringLiteral("sumiu da gôndola"));
  QDialog* confirmacao = d->solicitarConfirmacao();
  ASSERT_NE(confirmacao, nullptr);
  auto* sim = confirmacao->findChild<AppButton*>(QStringLiteral("perdaSimConfirmar"));
  ASSERT_NE(sim, nullptr);
  QTest::mouseClick(sim, Qt::LeftButton);
  ASSERT_TRUE(d->registrado());
  // A theft waits for approval, so it is recorded without moving stock. That is why the balance
  // read below is still 20 and not 18.
  EXPECT_EQ(d->registrado()->status, StatusAjusteEstoque::PENDING_APPROVAL);
  // Asks whether the label itself was hidden. A plain visibility check would also be false when
  // just a parent was hidden, and so would prove less.
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("perdaNotaFiscal"))->isHidden());
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("perdaComprovante"))->text().contains(QStringLiteral("Furto")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 20);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ajustes_estoque WHERE status = "
                                             "'PENDING_APPROVAL'"))
                .value_or(0),
            1);

  // "Registrar Outra" keeps product and reason, back to 1 and an empty note
  d->registrarOutra();
  EXPECT_FALSE(d->registrado());
  EXPECT_DOUBLE_EQ(d->quantidadeDigitada(), 1);
  EXPECT_EQ(d->motivo()->id, QStringLiteral("motivo-furto"));
}

// By the keyboard: Enter in the required note does what the button reading "ENTER" does (asks
// to confirm, no line break in the note), and Enter on the question confirms, never "Voltar".
TEST_F(EstoqueScreensTest, EnterInTheLossNoteAsksAndEnterOnTheQuestionRecords) {
  produto(QStringLiteral("p1"), 20, 100);
  abrirTela();
  RegistrarPerdaDialog* d = abrirPerda(true);
  ASSERT_NE(d, nullptr);
  d->selecionarProduto(carregado(QStringLiteral("p1")));
  d->setQuantidade(QStringLiteral("2"));
  d->selecionarMotivo(QStringLiteral("motivo-furto"));
  auto* nota = d->findChild<QPlainTextEdit*>();
  ASSERT_NE(nota, nullptr);
  // Keyboard focus needs an active window; without the wait, setFocus() on the note might not take
  // effect before the keys are sent.
  d->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->window()));
  nota->setFocus();
  QTest::keyClicks(nota, QStringLiteral("sumiu"));
  // A plain text edit normally answers Return with a new line. The unchanged text on the next line
  // shows that the form took the key instead.
  QTest::keyClick(nota, Qt::Key_Return);
  EXPECT_EQ(nota->toPlainText(), QStringLiteral("sumiu"));
  QDialog* pergunta = nullptr;
  // The question opens some time after the key, so the window is polled for up to two seconds. The
  // predicate also stores the dialog it finds, which saves a second search.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (pergunta = d->window()->findChild<QDialog*>(QStringLiteral("ConfirmarPerdaDialog"))) != nullptr; },
      2000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(pergunta));
  // Buttons ignore a press that comes too soon, as a guard against double presses. Enter sent
  // within kGuardMs would be dropped, so the wait goes 50 ms past it.
  QTest::qWait(AppButton::kGuardMs + 50);
  // The key goes to whichever widget holds the focus, as it would from a real keyboard. Sending it
  // straight to the confirm button would not show that Enter confirms by default.
  QWidget* teclado = QApplication::focusWidget() ? QApplication::focusWidget() : pergunta;
  // Built before the key is sent, because the focused widget may be gone once the question closes.
  // It serves just to tell, on failure, where Enter landed.
  const std::string onde =
      std::string(teclado->metaObject()->className()) + " " +
      (qobject_cast<AppButton*>(teclado) ? qobject_cast<AppButton*>(teclado)->label().toStdString() : std::string());
  QTest::keyClick(teclado, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->registrado().has_value(); }, 2000)) << "Enter went to " << onde;
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ajustes_estoque")).value_or(0), 1);
}

// What was typed and not yet recorded is asked about on Escape; once the loss or the adjustment is
// recorded, the success page's Escape closes the dialog with no question about the form behind it.
TEST_F(EstoqueScreensTest, EscapeAfterARecordedLossOrAdjustmentClosesWithoutAQuestion) {
  produto(QStringLiteral("p1"), 20, 100);
  abrirTela();
  // Four rounds: loss and adjustment, each left unrecorded and then recorded. The unrecorded
  // rounds expect a question on Escape and the form still open; the recorded ones expect neither.
  for (const bool modoPerda : {true, false})
    for (const bool gravado : {false, true}) {
      SCOPED_TRACE(std::string(modoPerda ? "perda" : "ajuste") + (gravado ? ", gravado" : ", antes de gravar"));
      RegistrarPerdaDialog* d = abrirPerda(modoPerda);
      ASSERT_NE(d, nullptr);
      // The guarded pointer turns null if the dialog is deleted when it closes, so the later check
      // works whether the window was hidden or destroyed.
      QPointer<QWidget> janela = d->window();
      janela->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
      d->selecionarProduto(carregado(QStringLiteral("p1")));
      auto* quantidade = d->findChild<QLineEdit*>(QStringLiteral("perdaQuantidade"));
      auto* nota = d->findChild<QPlainTextEdit*>(QStringLiteral("perdaObservacao"));
      ASSERT_TRUE(quantidade && nota);
      quantidade->setFocus();
      // The field starts with 1, so selecting its content makes the typed 2 replace it; without
      // this the keys would add to the 1 already there.
      quantidade->selectAll();
      QTest::keyClicks(quantidade, QStringLiteral("2"));
      nota->setFocus();
      QTest::keyClicks(nota, QStringLiteral("caiu da prateleira"));
      // A loss is recorded through its question, so the button there is clicked, while an
      // adjustment has no question and is executed directly.
      if (gravado) {
        if (modoPerda) {
          QDialog* confirmacao = d->solicitarConfirmacao();
          ASSERT_NE(confirmacao, nullptr);
          QTest::mouseClick(confirmacao->findChild<AppButton*>(QStringLiteral("perdaSimConfirmar")), Qt::LeftButton);
        } else {
          d->executarAjuste();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->registrado().has_value(); }, 2000));
        // The question had taken activation. Escape has to reach the form's own window, so the
        // test waits until that window is active again.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
      }
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela.data(), Qt::Key_Escape);
      QTest::qWait(50);
      bool pergunta = false;
      // The question about discarding changes is a separate top-level window, and a hidden one
      // left over from an earlier round must not count.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("formDescartarAlteracoes") && w->isVisible()) pergunta = true;
      EXPECT_EQ(pergunta, !gravado);
      EXPECT_EQ(janela && janela->isVisible(), !gravado);
      // In the unrecorded rounds both the question and the form are still open, and they would
      // take the focus from the next round's dialog.
      fecharDialogosEstoque();
      QTest::qWait(20);
    }
  // Two of the four rounds record, one loss and one adjustment. A higher count would mean that an
  // abandoned form had been written.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ajustes_estoque")).value_or(0), 2);
}

TEST_F(EstoqueScreensTest, ARefusedRegistrationKeepsTheFormAndAnAdjustmentConfirmsAtOnce) {
  produto(QStringLiteral("p1"), 10, 100);
  abrirTela();
  RegistrarPerdaDialog* d = abrirPerda(true);
  ASSERT_NE(d, nullptr);
  d->selecionarProduto(carregado(QStringLiteral("p1")));
  // This reason requires a lot number. The field for it appears and is left empty, which causes
  // the refusal that follows.
  d->selecionarMotivo(QStringLiteral("motivo-vencimento"));
  EXPECT_TRUE(d->campoLoteVisivel());
  // Calls the recording step directly, without the question, so the popup comes from the refused
  // write. The form must survive it with its quantity still at 1.
  d->executarAjuste();
  EXPECT_EQ(textoPopupEstoque(), QStringLiteral("Erro ao Gravar | Operação por vencimento exige a identificação do "
                                                "lote."));
  EXPECT_FALSE(d->registrado());
  EXPECT_DOUBLE_EQ(d->quantidadeDigitada(), 1);
  fecharDialogosEstoque();

  RegistrarPerdaDialog* a = abrirPerda(false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->motivo()->descricao, QStringLiteral("Correção de Saldo Físico"));
  a->selecionarProduto(carregado(QStringLiteral("p1")));
  a->setQuantidade(QStringLiteral("3"));
  a->setObservacao(QStringLiteral("contagem"));
  saveScreenshot(a->window(), QStringLiteral("estoque_ajuste_dialogo"));
  // Taken before the write, so the check below is on the difference of one row and does not depend
  // on how many movements the screen already listed.
  const qsizetype listadas = tela->tabela()->items().size();
  a->executarAjuste();
  ASSERT_TRUE(a->registrado());
  EXPECT_EQ(a->registrado()->status, StatusAjusteEstoque::CONFIRMED);
  // The 3 entered is an amount taken off and not a new balance: 10 - 3 = 7. A confirmed adjustment
  // moves stock at once, unlike a pending theft.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 7);
  // the movements list behind the dialog holds it at once, without a refresh
  ASSERT_EQ(tela->tabela()->items().size(), listadas + 1);
  // The new movement must be at the top of the list, not merely somewhere in it.
  EXPECT_EQ(tela->tabela()->items().first().value("cor").toString(), QStringLiteral("ajuste"));
  EXPECT_TRUE(tela->tabela()->items().first().value("produto").toString().startsWith(QStringLiteral("Produto p1")));
}

TEST_F(EstoqueScreensTest, WithoutTheRightTheLossDialogDoesNotOpenAndTwoWarehousesShowThePicker) {
  produto(QStringLiteral("p1"), 10);
  // Must come before the screen opens, so that the screen loads both warehouses and the dialog has
  // a choice to offer.
  segundoArmazem();
  abrirTela();
  RegistrarPerdaDialog* d = abrirPerda(true);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->seletorDeArmazemVisivel());
  fecharDialogosEstoque();

  UsuarioModel caixa;
  caixa.id = QStringLiteral("usr-caixa");
  caixa.nome = QStringLiteral("Caixa");
  caixa.login = QStringLiteral("caixa.estoque");
  // The user changes while the screen is open, with no administrator flag set on the new one. The
  // refusal below therefore shows that the right is checked when the dialog is requested, not once
  // when the screen is built.
  logar(caixa);
  EXPECT_EQ(tela->abrirRegistroPerda(true), nullptr);
  EXPECT_TRUE(textoPopupEstoque().startsWith(QStringLiteral("Acesso Não Permitido | ")));
  EXPECT_TRUE(textoPopupEstoque().contains(QStringLiteral("registrar perdas no estoque")));
}

TEST_F(EstoqueScreensTest, HistoryOffersTheReversalOnlyOnRowsTheWriterAccepts) {
  produto(QStringLiteral("p1"), 10);
  EstoqueRepository repo(db, outbox);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // For this kind the quantity is the balance to set, so 8 takes the stock from 10 to 8, a
    // change of -2. The entry recorded next is an amount to add: 8 + 2 = 10.
    ASSERT_TRUE(repo.registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::AJUSTE, 8,
                                                 QStringLiteral("contagem"), QStringLiteral("filial-matriz")));
  }
  QTest::qWait(5);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ASSERT_TRUE(repo.registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::ENTRADA, 2,
                                                 QStringLiteral("compra"), QStringLiteral("filial-matriz")));
  }
  abrirTela();
  ASSERT_EQ(tela->tabela()->items().size(), 2);
  // Maps each row's kind label to the action the row offers, so the checks do not depend on which
  // movement is listed first.
  QHash<QString, QString> porTipo;
  for (int i = 0; i < 2; ++i)
    porTipo.insert(tela->tabela()->items().at(i).value(QStringLiteral("tipo")).toString(), tela->acaoDaLinha(i));
  EXPECT_EQ(porTipo.value(QStringLiteral("↑ Entrada Manual")), QStringLiteral("estornar"));
  EXPECT_EQ(porTipo.value(QStringLiteral("⇅ Ajuste de Saldo")), QStringLiteral("bloqueado"));
  // the count as the balance it set and what it moved, not as units that came in
  QStringList quantidades;
  for (const QVariantMap& l : tela->tabela()->items()) quantidades << l.value(QStringLiteral("quantidade")).toString();
  EXPECT_TRUE(quantidades.contains(QStringLiteral("ajustado para 8 UN (-2)"))) << quantidades.join('|').toStdString();
  EXPECT_TRUE(quantidades.contains(QStringLiteral("+2 UN"))) << quantidades.join('|').toStdString();
  saveScreenshot(tela.get(), QStringLiteral("estoque_movimentacoes"));
}

TEST_F(EstoqueScreensTest, InventoryCountComparesWithTheWarehouseItSets) {
  entrarComoAdministrador();
  produto(QStringLiteral("p1"), 6);
  const QString b = segundoArmazem();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The product now has 6 in the default warehouse and 4 in the second. The two differ so that
    // the figure shown tells which balance the dialog read.
    db->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", "s-b"},
                                                          {"empresa_id", "empresa-principal"},
                                                          {"filial_id", "filial-matriz"},
                                                          {"armazem_id", b},
                                                          {"produto_id", "p1"},
                                                          {"quantidade", 4},
                                                          {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // Brings the product's total in line with its warehouses, 6 + 4 = 10, because the balance row
    // above was inserted directly.
    db->rawUpdate(QStringLiteral("UPDATE produtos SET estoque = 10 WHERE id = 'p1'"));
  }
  EstoqueConfig c;
  c.modo = EstoqueModo::posicaoEstoque;
  c.abaInicial = 1;
  abrirTela(c);
  QDialog* d = tela->abrirAcertoInventario(carregado(QStringLiteral("p1")));
  ASSERT_NE(d, nullptr);
  // The count sets one warehouse, so the dialog must show that warehouse's 6 and not the product's
  // total of 10.
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("invSistema"))->text(), QStringLiteral("6 UN"));
  auto* contagem = d->findChild<QLineEdit*>(QStringLiteral("invContagem"));
  // Ten is also the product's total: compared with the warehouse it differs by +4, compared with
  // the total it would show no difference at all.
  contagem->setText(QStringLiteral("10"));
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("invDivergencia"))->text().contains(QStringLiteral("+4")));
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("invGravar")), Qt::LeftButton);
  // The counted warehouse goes from 6 to 10, the other keeps its 4, and the total becomes 10 + 4 =
  // 14. Writing the count into the total would have left 10 there.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 10);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1"), b), 4);
  EXPECT_DOUBLE_EQ(db->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'p1'"))
                       .value(0)
                       .value(QStringLiteral("estoque"))
                       .toDouble(),
                   14);
  fecharDialogosEstoque();
  saveScreenshot(tela.get(), QStringLiteral("estoque_posicao"));
}

// The count's product list by keys, typed at once as the dialog opens: the name typed (without
// its accents, in any case) picks that product, though every label begins with its code; a
// pause starts a new name; a name of no product keeps the one chosen.
TEST_F(EstoqueScreensTest, TheCountsProductIsPickedByTheNameTyped) {
  entrarComoAdministrador();
  produto(QStringLiteral("p1"), 6);
  produto(QStringLiteral("p2"), 9);
  produto(QStringLiteral("p3"), 4);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    guarda_.semVigiar([&] {
      // The three names start with different words and two carry accents, while the codes P1 to P3
      // all start alike. A match on the code could not tell the products apart by what is typed.
      db->rawUpdate(QStringLiteral("UPDATE produtos SET descricao = 'Arroz Branco 5kg' WHERE id = 'p1'"));
      db->rawUpdate(QStringLiteral("UPDATE produtos SET descricao = 'Café Torrado 250g' WHERE id = 'p2'"));
      db->rawUpdate(QStringLiteral("UPDATE produtos SET descricao = 'Feijão Carioca 1kg' WHERE id = 'p3'"));
    });
  }
  EstoqueConfig c;
  c.modo = EstoqueModo::posicaoEstoque;
  c.abaInicial = 1;
  abrirTela(c);
  QDialog* d = tela->abrirAcertoInventario();
  ASSERT_NE(d, nullptr);
  auto* combo = d->findChild<QComboBox*>(QStringLiteral("invProduto"));
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  // The order of the cases matters, since the choice carries over from one to the next: "xyz"
  // expects p3 because "FEIJ" chose it, and "arroz" at the end shows that the list still moves
  // after a name that matched nothing.
  const struct {
    const char* digitado;
    const char* produto;
    const char* sistema;
  } casos[] = {
      {"cafe", "p2", "9 UN"},     // no accent typed
      {"FEIJ", "p3", "4 UN"},     // upper case, the start of the name
      {"xyz", "p3", "4 UN"},      // no product: the choice stays
      {"carioca", "p3", "4 UN"},  // a word inside the name
      {"arroz", "p1", "6 UN"},
  };
  for (const auto& caso : casos) {
    // Letters typed close together are read as one name, so each case waits until the previous one
    // has expired. The pause is at least 1050 ms and grows with the system setting: an interval of
    // 2000 ms gives 2050.
    QTest::qWait(QApplication::keyboardInputInterval() > 1000 ? QApplication::keyboardInputInterval() + 50 : 1050);
    QTest::keyClicks(combo, QString::fromLatin1(caso.digitado));
    // The item's data is the product id, compared together with the balance label, so the rest of
    // the dialog must have followed the new choice too.
    EXPECT_EQ(combo->currentData().toString(), QString::fromLatin1(caso.produto)) << caso.digitado;
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("invSistema"))->text(), QString::fromLatin1(caso.sistema))
        << caso.digitado;
  }
  fecharDialogosEstoque();
}

// A count saved while another till sold since the dialog opened: the divergence shown after
// saving, and stored with the count, is against the balance when it was saved.
TEST_F(EstoqueScreensTest, InventoryCountDivergenceIsAgainstTheBalanceWhenSaved) {
  entrarComoAdministrador();
  produto(QStringLiteral("p1"), 27);
  EstoqueConfig c;
  c.modo = EstoqueModo::posicaoEstoque;
  c.abaInicial = 1;
  abrirTela(c);
  QDialog* d = tela->abrirAcertoInventario(carregado(QStringLiteral("p1")));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("invSistema"))->text(), QStringLiteral("27 UN"));
  auto* contado = d->findChild<QLineEdit*>(QStringLiteral("invContagem"));
  contado->setText(QStringLiteral("30"));
  // another till sells 2 meanwhile
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The sale takes the stored balance from 27 to 25 while the dialog still shows 27. From here
    // the two possible divergences differ: 30 - 25 = +5 and 30 - 27 = +3.
    ASSERT_TRUE(EstoqueRepository(db, outbox)
                    .registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 2,
                                                 QStringLiteral("venda no caixa 2"), QStringLiteral("filial-matriz")));
  }
  // Enter in the filled count records it
  contado->setFocus();
  QTest::keyClick(contado, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 30);
  // The kind filter leaves out the other till's exit. In the count's own row the quantity is the
  // counted 30 and saldo_anterior is the balance it replaced.
  const DbRow contagem = db->rawQuery(QStringLiteral("SELECT quantidade, saldo_anterior FROM movimentacoes_estoque "
                                                     "WHERE produto_id = 'p1' AND tipo = 'AJUSTE'"))
                             .value(0);
  EXPECT_DOUBLE_EQ(contagem.value(QStringLiteral("quantidade")).toDouble(), 30);
  EXPECT_DOUBLE_EQ(contagem.value(QStringLiteral("saldo_anterior")).toDouble(), 25);
  QString mostrado;
  // The message is looked for among all widgets, not just top-level ones, so it is found wherever
  // it is attached. Hidden labels are skipped, since an older message would give the wrong text.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w); l && l->objectName() == QLatin1String("toastMessage") && l->isVisible())
      mostrado = l->text();
  EXPECT_TRUE(mostrado.contains(QStringLiteral("Saldo no sistema ao gravar: 25 UN"))) << mostrado.toStdString();
  EXPECT_TRUE(mostrado.contains(QStringLiteral("Divergência: +5 UN"))) << mostrado.toStdString();
  EXPECT_FALSE(mostrado.contains(QStringLiteral("+3"))) << mostrado.toStdString();
}

// "Novo Armazém" opens on its name: what is typed at once is the name, not lost on the page.
TEST_F(EstoqueScreensTest, TheNewWarehouseFormOpensOnItsName) {
  armazensTela = std::make_unique<ArmazensScreen>(deps());
  armazensTela->resize(1366, 800);
  armazensTela->show();
  armazensTela->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(armazensTela.get()));
  armazensTela->abrirFormulario(std::nullopt);
  ASSERT_NE(armazensTela->formulario(), nullptr);
  auto* nome = armazensTela->formulario()->findChild<QLineEdit*>(QStringLiteral("armazemNome"));
  ASSERT_NE(nome, nullptr);
  // Focus may arrive a little after the form opens, so it is awaited for up to a second. On
  // failure the message names the class that held the focus instead.
  ASSERT_TRUE(QTest::qWaitFor([&] { return nome->hasFocus(); }, 1000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  // Typed into whatever has the focus, not into the name field directly, so the text arrives there
  // just because the form put the focus there.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Deposito"));
  EXPECT_EQ(nome->text(), QStringLiteral("Deposito"));
}

TEST_F(EstoqueScreensTest, WarehousesScreenMenusRefusalsAndFilters) {
  produto(QStringLiteral("p1"), 5);
  armazensTela = std::make_unique<ArmazensScreen>(deps());
  armazensTela->resize(1366, 800);
  armazensTela->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(armazensTela.get()));
  QTest::qWait(20);
  ASSERT_EQ(armazensTela->mostrados().size(), 1);
  // A transfer needs two warehouses. The button is hidden with one and must appear after the
  // second is added below.
  EXPECT_FALSE(armazensTela->botaoTransferir()->isVisible());
  const ArmazemModel padrao = armazensTela->mostrados().first();
  // The default warehouse's menu does not offer to make it the default; the second warehouse's
  // menu, checked further down, does.
  EXPECT_EQ(ArmazensScreen::acoesDoMenu(padrao), (QStringList{"editar", "transferir", "", "inativar"}));
  // one active warehouse: the row's transfer answers with the toast and opens nothing
  EXPECT_EQ(armazensTela->abrirTransferencia(padrao.id), nullptr);
  // the default cannot be inactivated, and no transfer is offered in its refusal
  armazensTela->inativar(padrao);
  QWidget* recusa = topoVisivelEstoque(QStringLiteral("RecusaInativarDialog"));
  ASSERT_NE(recusa, nullptr);
  EXPECT_EQ(recusa->findChild<AppButton*>(QStringLiteral("transferirAgora")), nullptr);
  fecharDialogosEstoque();

  // a second warehouse holding stock: its refusal offers the transfer, with it as origin
  segundoArmazem();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", "s-b"},
                                                          {"empresa_id", "empresa-principal"},
                                                          {"filial_id", "filial-matriz"},
                                                          {"armazem_id", "arm-b"},
                                                          {"produto_id", "p1"},
                                                          {"quantidade", 3},
                                                          {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // The second warehouse and its balance were inserted behind the screen's back, so the list is
  // stale until it is loaded again.
  armazensTela->carregar();
  ASSERT_EQ(armazensTela->mostrados().size(), 2);
  EXPECT_TRUE(armazensTela->botaoTransferir()->isVisible());
  // The count is of products with a balance in the warehouse, not of units: one product with 3
  // units gives 1.
  EXPECT_EQ(armazensTela->contagens().value(QStringLiteral("arm-b")), 1);
  ArmazemModel b;
  for (const ArmazemModel& a : armazensTela->mostrados())
    if (a.id == QLatin1String("arm-b")) b = a;
  EXPECT_EQ(ArmazensScreen::acoesDoMenu(b), (QStringList{"editar", "definir_padrao", "transferir", "", "inativar"}));
  armazensTela->inativar(b);
  recusa = topoVisivelEstoque(QStringLiteral("RecusaInativarDialog"));
  ASSERT_NE(recusa, nullptr);
  auto* agora = recusa->findChild<AppButton*>(QStringLiteral("transferirAgora"));
  ASSERT_NE(agora, nullptr);
  // The transfer opened from the refusal must start from the warehouse being inactivated. The
  // default warehouse as origin would not empty it.
  QTest::mouseClick(agora, Qt::LeftButton);
  QTest::qWait(10);
  QWidget* transf = topoVisivelEstoque(QStringLiteral("TransferenciaArmazemDialog"));
  ASSERT_NE(transf, nullptr);
  auto* origem = transf->findChild<QComboBox*>(QStringLiteral("transfOrigem"));
  EXPECT_EQ(origem->currentData().toString(), QStringLiteral("arm-b"));
  fecharDialogosEstoque();

  // An empty list has two titles: one for a search without results and one for no warehouses at
  // all. Clearing the filters must restore the second, even though rows are shown again.
  armazensTela->setBusca(QStringLiteral("nada disso"));
  EXPECT_TRUE(armazensTela->mostrados().isEmpty());
  ASSERT_NE(armazensTela->findChild<AppDataTable*>(), nullptr);
  EXPECT_EQ(armazensTela->findChild<AppDataTable*>()->emptyTitle(), QStringLiteral("Nenhum resultado para a busca"));
  armazensTela->limparFiltros();
  EXPECT_EQ(armazensTela->mostrados().size(), 2);
  EXPECT_EQ(armazensTela->findChild<AppDataTable*>()->emptyTitle(), QStringLiteral("Nenhum armazém encontrado"));
  saveScreenshot(armazensTela.get(), QStringLiteral("armazens"));

  // a name of blanks is refused before anything is written
  armazensTela->abrirFormulario(std::nullopt);
  ASSERT_NE(armazensTela->formulario(), nullptr);
  EXPECT_EQ(armazensTela->formulario()->codigoTexto(), QStringLiteral("Gerado automaticamente"));
  armazensTela->formulario()->setNome(QStringLiteral("   "));
  armazensTela->formulario()->salvar();
  // Still the two warehouses from before, so the refused name left no row. The form stays open and
  // is filled in again below.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM armazens")).value_or(0), 2);
  // The blanks around the name must be trimmed on saving, because the query below looks for
  // exactly 'Avarias'.
  armazensTela->formulario()->setNome(QStringLiteral("  Avarias  "));
  // Marking a new default warns that another warehouse holds that place now. The warning does not
  // stop the save.
  armazensTela->formulario()->setPadrao(true);
  EXPECT_TRUE(armazensTela->formulario()->aviso().contains(QStringLiteral("é atualmente o padrão desta loja")));
  saveScreenshot(armazensTela.get(), QStringLiteral("armazem_form"));
  armazensTela->formulario()->salvar();
  QTest::qWait(10);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM armazens WHERE nome = 'Avarias' AND is_padrao = 1"))
                .value_or(0),
            1);
  // A branch keeps exactly one default: saving the new one must also take the flag off the old
  // one. Two rows here would leave the fixture's own lookup of the default ambiguous.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM armazens WHERE is_padrao = 1 AND filial_id = "
                                             "'filial-matriz'"))
                .value_or(0),
            1);
}

TEST_F(EstoqueScreensTest, PendingListApprovesATheftAndEmpties) {
  produto(QStringLiteral("p1"), 10, 100);
  abrirTela();
  // Registers the theft through the provider, without the dialog, since the subject here is the
  // approval. One item of 3 units against a balance of 10.
  RegistroAjusteEstoque r;
  r.armazemId = armazem;
  r.empresaId = QStringLiteral("empresa-principal");
  r.filialId = QStringLiteral("filial-matriz");
  AjusteEstoqueItemModel l(3);
  l.produtoId = QStringLiteral("p1");
  r.itens = {l};
  // The reason is taken from the stored list so that the request carries its real rules. If it
  // were missing, the request would go out with a blank reason.
  for (const auto& m : AjusteEstoqueRepository(db, outbox).listarMotivos())
    if (m.id == QLatin1String("motivo-furto")) r.motivo = m;
  r.tipo = TipoAjusteEstoque::FURTO;
  r.observacao = QStringLiteral("sumiu");
  const auto a = ajustes->registrarAjuste(r, *usuarios->usuarioLogado());
  ASSERT_TRUE(a);
  QDialog* d = tela->abrirAjustesPendentes();
  ASSERT_NE(d, nullptr);
  // Each pending row's button carries the adjustment's id in its object name, so the test approves
  // the one it has just registered.
  auto* aprovar = d->findChild<AppButton*>(QStringLiteral("aprovar_") + a->id);
  ASSERT_NE(aprovar, nullptr);
  saveScreenshot(d, QStringLiteral("estoque_pendentes"));
  QTest::mouseClick(aprovar, Qt::LeftButton);
  QTest::qWait(20);
  // The stock moves on approval and not on registration: 10 - 3 = 7. The list, now without
  // entries, shows its empty notice.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 7);
  EXPECT_NE(d->findChild<QLabel*>(QStringLiteral("pendentesVazio")), nullptr);
}

// The quantity is checked before the reason; a total adjustment takes 0 and records it.
TEST_F(EstoqueScreensTest, ManualMovementChecksQuantityThenReasonAndRecords) {
  // A total adjustment sets a balance, and that write reads the user again, so the stored
  // administrator is used.
  entrarComoAdministrador();
  produto(QStringLiteral("p1"), 10);
  abrirTela();
  QDialog* d = tela->abrirMovimentacaoManual();
  ASSERT_NE(d, nullptr);
  auto* confirmar = d->findChild<AppButton*>(QStringLiteral("movConfirmar"));
  auto* qtd = d->findChild<QLineEdit*>(QStringLiteral("movQuantidade"));
  auto* motivo = d->findChild<QLineEdit*>(QStringLiteral("movMotivo"));
  QTest::mouseClick(confirmar, Qt::LeftButton);
  EXPECT_EQ(textoPopupEstoque(), QStringLiteral("Quantidade Inválida | Informe uma quantidade maior que zero."));
  // Rejects the popup alone. fecharDialogosEstoque() would close the movement form as well, and
  // the test still needs it.
  qobject_cast<QDialog*>(topoVisivelEstoque(QStringLiteral("BlurredPopup")))->reject();
  QTest::qWait(600);  // past the button's guard against a double press
  // The quantity is still untouched. It was refused for the first kind but is accepted for a total
  // adjustment, so the check moves on to the missing reason.
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("tipo_AJUSTE")), Qt::LeftButton);
  QTest::mouseClick(confirmar, Qt::LeftButton);
  EXPECT_EQ(textoPopupEstoque(),
            QStringLiteral("Motivo Obrigatório | Informe a justificativa ou motivo do lançamento."));
  qobject_cast<QDialog*>(topoVisivelEstoque(QStringLiteral("BlurredPopup")))->reject();
  QTest::qWait(600);  // past the button's guard against a double press
  qtd->setText(QStringLiteral("0"));
  motivo->setText(QStringLiteral("Acerto de Inventário"));
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("movProjecao"))->text().endsWith(QStringLiteral("0 UN")));
  QTest::mouseClick(confirmar, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 0);
  // One row shows that the attempt refused for its missing reason was not recorded, and that the
  // zero count was.
  EXPECT_EQ(
      db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE tipo = 'AJUSTE'")).value_or(0),
      1);
}

TEST_F(EstoqueScreensTest, TransferReadsBrazilianQuantitiesAndMovesTheBalance) {
  struct Caso {
    const char* texto;
    double valor;
  };
  // The comma marks decimals and the point groups thousands, so "1.500" is fifteen hundred and not
  // one and a half. Blanks around the number are ignored, and text that is no number, or no text,
  // gives 0.
  for (const Caso& c : {Caso{"1,5", 1.5}, Caso{"1.500", 1500}, Caso{"abc", 0}, Caso{"", 0}, Caso{" 2 ", 2}})
    EXPECT_DOUBLE_EQ(TransferenciaArmazemDialog::lerQuantidade(QString::fromUtf8(c.texto)), c.valor) << c.texto;

  produto(QStringLiteral("p1"), 5);
  const QString b = segundoArmazem();
  // No stock screen is opened here, so the lists that carregado() and the dialog rely on are
  // loaded by hand, after both the product and the second warehouse exist.
  produtos->carregarProdutos();
  armazens->carregarParaFilial(QStringLiteral("filial-matriz"), false);
  QWidget host;
  host.resize(900, 700);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  int recarregou = 0;
  // With no origin given, the dialog takes the default warehouse as origin and the other as
  // destination. The callback counts how often the caller is told to reload.
  QDialog* d =
      TransferenciaArmazemDialog::abrir(&host, armazens->armazensAtivos(), std::nullopt,
                                        QStringLiteral("filial-matriz"), deps(), [&recarregou] { ++recarregou; });
  auto* t = d->findChild<TransferenciaArmazemDialog*>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->origemId(), armazem);
  EXPECT_EQ(t->destinoId(), b);
  // choosing the destination as origin moves the destination to the other one
  t->setOrigem(b);
  EXPECT_EQ(t->destinoId(), armazem);
  t->setOrigem(armazem);
  t->selecionarProduto(carregado(QStringLiteral("p1")));
  EXPECT_DOUBLE_EQ(t->disponivel(), 5);
  // Half of the 5 units: 2.5 must leave the origin and 2.5 must arrive, so the total stays at 5.
  t->setQuantidade(QStringLiteral("2,5"));
  t->confirmar();
  QTest::qWait(10);
  // Exactly once per transfer: 0 would leave the caller's list stale.
  EXPECT_EQ(recarregou, 1);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 2.5);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1"), b), 2.5);
  // the transfer and its two movements name who made them
  ASSERT_TRUE(usuarios->usuarioLogado());
  const QString quem = usuarios->usuarioLogado()->id;
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM movimentacoes_estoque WHERE origem_tipo = "
                                        "'TRANSFERENCIA' AND usuario_id = ?"),
                         {quem})
                .value(0)
                .value(QStringLiteral("n"))
                .toInt(),
            2);
  // Read without a filter, since the test makes a single transfer.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT usuario_id FROM transferencias_armazem"))
                .value(0)
                .value(QStringLiteral("usuario_id"))
                .toString(),
            quem);
}

// The manual movement's kind cards and reason chips show their whole texts at 1366 pixels:
// every text of the dialog's buttons fits its button, and every button fits the dialog.
TEST_F(EstoqueScreensTest, TheManualMovementsCardsAndReasonChipsKeepTheirTexts) {
  produto(QStringLiteral("p1"), 20, 100);
  abrirTela();
  QDialog* d = tela->abrirMovimentacaoManual(carregado(QStringLiteral("p1")));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }));
  // Each kind is selected in turn and measured again, because the choice can change the chips and
  // with them the layout.
  for (const char* tipo : {"SAIDA", "ENTRADA", "AJUSTE"}) {
    SCOPED_TRACE(tipo);
    auto* card = d->findChild<AppButton*>(QStringLiteral("tipo_") + QLatin1String(tipo));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton);
    // Layout changes are posted as events, and handling one can post another. A few rounds let the
    // sizes settle before they are measured.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    saveScreenshot(d, QStringLiteral("movimentacao-manual-") + QLatin1String(tipo));
    const QRect dentro = d->rect();
    int chips = 0;
    for (AppButton* b : d->findChildren<AppButton*>()) {
      if (!b->isVisible() || b->label().trimmed().isEmpty()) continue;
      // The button's corner is mapped into the dialog's coordinates, so buttons nested at
      // different depths are compared with the same rectangle.
      const QRect r(b->mapTo(d, QPoint(0, 0)), b->size());
      EXPECT_TRUE(dentro.contains(r)) << b->label().toStdString() << " fora do diálogo";
      for (QLabel* l : b->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().trimmed().isEmpty()) continue;
        const QSize quer = l->sizeHint();
        // A label passes when it has the size it asks for, with one pixel allowed for rounding,
        // and lies wholly inside its button. The second part matters because a label of full size
        // can still be cut off by the button's edge.
        EXPECT_TRUE(quer.width() <= l->width() + 1 && quer.height() <= l->height() + 1 &&
                    QRect(QPoint(0, 0), b->size()).contains(QRect(l->mapTo(b, QPoint(0, 0)), l->size())))
            << "\"" << l->text().toStdString() << "\" quer " << quer.width() << "x" << quer.height() << ", tem "
            << l->width() << "x" << l->height() << " em " << b->width() << "x" << b->height();
      }
      // Reason chips are recognised by their text: a slash in it, or "Acerto" at its start. They
      // are counted so that the measurements above cannot pass merely because no chips were shown.
      if (b->label().contains(QLatin1Char('/')) || b->label().startsWith(QLatin1String("Acerto"))) ++chips;
    }
    EXPECT_GE(chips, 2);
  }
  fecharDialogosEstoque();
}

}  // namespace

// A sale's movement names the sale by its number and shows its operator; the id stays inside.
TEST_F(EstoqueScreensTest, TheMovementsNameTheSaleByItsNumberAndShowItsOperator) {
  // The rows below are inserted directly, so the sale's movement does not change this balance of
  // 10; just its listing is under test.
  produto(QStringLiteral("p1"), 10);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db->insert(QStringLiteral("vendas"), {{"id", "0192aaaa-bbbb-7ccc-8ddd-eeeeffff0001"},
                                          {"numero_venda", "000123"},
                                          {"usuario_nome", "Maria Caixa"},
                                          {"data_hora", "2026-03-01T10:00:00.000Z"},
                                          {"subtotal_centavos", 1000},
                                          {"total_centavos", 1000},
                                          {"status", "FINALIZADA"}});
  }
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The movement links to the sale through venda_id, and its stored reason already contains the
    // sale's number. The row has no user of its own, so the operator shown has to come from the
    // sale.
    db->insert(QStringLiteral("movimentacoes_estoque"), {{"id", "mov-venda"},
                                                         {"produto_id", "p1"},
                                                         {"venda_id", "0192aaaa-bbbb-7ccc-8ddd-eeeeffff0001"},
                                                         {"tipo", "VENDA"},
                                                         {"quantidade", -1},
                                                         {"motivo", "Venda #000123"},
                                                         {"filial_id", "filial-matriz"},
                                                         {"data_hora", "2026-03-01T10:00:00.000Z"}});
  }
  EstoqueRepository repo(db, outbox);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ASSERT_TRUE(repo.registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::ENTRADA, 2,
                                                 QStringLiteral("compra"), QStringLiteral("filial-matriz")));
  }
  abrirTela();
  // The sale's movement and the manual entry. Waiting for both keeps the loop below from passing
  // on a list that is not yet filled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tela->tabela()->items().size() == 2; }));
  for (const QVariantMap& l : tela->tabela()->items()) {
    const QString motivo = l.value(QStringLiteral("motivo")).toString();
    EXPECT_FALSE(motivo.contains(QStringLiteral("0192aaaa"))) << motivo.toStdString();
    if (l.value(QStringLiteral("id")) == QLatin1String("mov-venda")) {
      // Exactly once: the number is already in the stored reason, so a screen that added it again
      // from the sale would show it twice.
      EXPECT_EQ(motivo.count(QStringLiteral("Venda #000123")), 1) << motivo.toStdString();
      EXPECT_EQ(l.value(QStringLiteral("usuario")).toString(), QStringLiteral("Maria Caixa"));
    } else {
      // the manual entry is the session's user's
      EXPECT_EQ(l.value(QStringLiteral("usuario")).toString(), QStringLiteral("Gerente"));
    }
  }
}
