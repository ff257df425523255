// The form page: Ctrl+S through the guarded footer, Escape, widths and first focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/app_navigator.h"
#include "core/widgets/app_toast.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Shows form pages on screen and drives them with simulated keys and clicks, counting in local
// variables the callbacks that come back. The helpers build a header, which has a back action only
// when one is passed, and a one-field section; tests put these with a footer into the page's
// options. Ctrl+S and the footer's button lead to a save callback. Escape, the header, the footer
// and confirmLeaving lead to a leaving callback, with a discard question in between while typed
// work is unsaved. Presses are time-guarded, so the waits between steps matter to the results.
AppPageHeader* header(std::function<void()> onBack = {}) {
  AppPageHeader::Options o;
  o.title = QStringLiteral("Categoria");
  o.subtitle = QStringLiteral("Cadastros > Categorias");
  o.onBack = std::move(onBack);
  return new AppPageHeader(o);
}

QWidget* section(QLineEdit** field = nullptr) {
  auto* edit = new QLineEdit();
  if (field) *field = edit;
  return new AppFormSection(QStringLiteral("Dados principais"), edit);
}

}  // namespace

TEST(FormPage, CtrlSSavesOncePerGuardAndNeverWhileSaving) {
  int saves = 0;
  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar Alterações");
  f.onSave = [&saves] { ++saves; };
  f.onCancel = [] {};
  auto* footer = new AppFormFooter(f);
  AppFormPage::Options o;
  o.header = header();
  o.children = {section()};
  o.footer = footer;
  AppFormPage page(o);
  page.resize(1000, 600);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::qWait(20);

  // The presses land about 0, 120 and 240 ms after the first, inside the 400 ms guard, so only the
  // first counts. The 450 ms wait after the loop outlasts the guard even when measured from the
  // last press.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(120);
  }
  EXPECT_EQ(saves, 1) << "three presses within 400 ms save once";
  QTest::qWait(450);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 2);

  QTest::qWait(450);
  // The guard has run out by now, so the refused press can only come from the saving state.
  // Without the wait before it, the unchanged count would prove nothing about setSaving.
  footer->setSaving(true);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 2) << "never while the screen saves";
  EXPECT_TRUE(footer->saveButton()->isLoading());
}

// The footer starts out saving, which blocks Ctrl+S when the footer's own save is the target, as
// the test above shows. Here the page has its own onSave, and that one runs whatever state the
// footer is in.
TEST(FormPage, PageSaveRunsEvenWhileTheFooterSaves) {
  int pageSaves = 0;
  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar");
  f.onSave = [] {};
  f.isSaving = true;
  AppFormPage::Options o;
  o.header = header();
  o.children = {section()};
  o.footer = new AppFormFooter(f);
  o.onSave = [&pageSaves] { ++pageSaves; };
  AppFormPage page(o);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::keyClick(&page, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(pageSaves, 1);
}

TEST(FormPage, AsyncSaveRefusesPressesUntilItCompletes) {
  // Keeps the completion callback so that the test decides when the save ends. The save lambda
  // captures it by reference, so it is declared before the footer and outlives it.
  AppAction::Done pending;
  int started = 0;
  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar");
  f.onSave = AppAction([&](AppAction::Done done) {
    ++started;
    pending = std::move(done);
  });
  AppFormFooter footer(f);
  footer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&footer));
  QTest::mouseClick(footer.saveButton(), Qt::LeftButton);
  QTest::qWait(200);
  QTest::mouseClick(footer.saveButton(), Qt::LeftButton);
  EXPECT_EQ(started, 1) << "two clicks 200 ms apart start one save";
  // About 900 ms after the first click the time guard no longer explains a refusal: the third
  // click is blocked because done has not been called. Calling pending() ends the save, and the
  // click after it starts the second one.
  QTest::qWait(700);
  QTest::mouseClick(footer.saveButton(), Qt::LeftButton);
  EXPECT_EQ(started, 1) << "the save is still running";
  pending();
  QTest::qWait(600);
  QTest::mouseClick(footer.saveButton(), Qt::LeftButton);
  EXPECT_EQ(started, 2);
}

// The first page offers both back and cancel and must use only back; the second has no back, so
// the same key goes to cancel. Separate blocks destroy the first page before the second is shown.
TEST(FormPage, EscapeLeavesByBackOrCancel) {
  int back = 0;
  int cancelled = 0;
  {
    AppFormFooter::Options f;
    f.saveLabel = QStringLiteral("Salvar");
    f.onCancel = [&cancelled] { ++cancelled; };
    AppFormPage::Options o;
    o.header = header([&back] { ++back; });
    o.children = {section()};
    o.footer = new AppFormFooter(f);
    AppFormPage page(o);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(back, 1) << "the header's back comes first";
    EXPECT_EQ(cancelled, 0);
  }
  QTest::qWait(300);
  {
    AppFormFooter::Options f;
    f.saveLabel = QStringLiteral("Salvar");
    f.onCancel = [&cancelled] { ++cancelled; };
    AppFormPage::Options o;
    o.header = header();
    o.children = {section()};
    o.footer = new AppFormFooter(f);
    AppFormPage page(o);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
  }
}

// With neither back nor cancel, Escape depends on the kind of footer. An AppFormFooter without
// onCancel leaves the key unbound, while a plain label as footer lets Escape close the screen
// through the navigator.
TEST(FormPage, EscapeBindingWithoutBackOrCancel) {
  QWidget window;
  auto* nav = new AppNavigatorView(&window);
  AppNavigator::install(nav);
  // The list stays at the bottom of the stack, so the count goes 1, 2 with formA, 1 after pop, 2
  // with formB and 1 again after Escape.
  nav->push(new QLabel(QStringLiteral("lista")));
  window.resize(900, 600);
  nav->resize(900, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar");
  f.onSave = [] {};
  AppFormPage::Options withFooter;
  withFooter.header = header();
  withFooter.children = {section()};
  withFooter.footer = new AppFormFooter(f);
  auto* formA = new AppFormPage(withFooter);
  nav->push(formA, QStringLiteral("formA"));
  QTest::qWait(20);
  EXPECT_FALSE(formA->hasEscapeBinding()) << "a form footer without cancel: Escape not bound";
  nav->pop();

  AppFormPage::Options plainFooter;
  plainFooter.header = header();
  plainFooter.children = {section()};
  plainFooter.footer = new QLabel(QStringLiteral("rodapé"));
  auto* formB = new AppFormPage(plainFooter);
  nav->push(formB, QStringLiteral("formB"));
  QTest::qWait(20);
  EXPECT_TRUE(formB->hasEscapeBinding());
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(nav->count(), 1) << "closed the screen";
  // The navigator is a child of the local window and dies with it, so it is uninstalled first;
  // otherwise the installed pointer would outlive the object.
  AppNavigator::install(nullptr);
}

TEST(FormPage, WidthsFooterLayoutSectionsAndFirstFocus) {
  AppFormPage::Options o;
  o.header = header([] {});
  o.children = {section()};
  o.width = AppFormWidth::compact;
  // The 600 does not become the limit for any of the three widths: compact stays at 960, and
  // standard and wide report no limit at all.
  o.maxWidth = 600;
  AppFormPage compact(o);
  EXPECT_EQ(compact.contentWidthLimit(), 960);
  for (AppFormWidth w : {AppFormWidth::standard, AppFormWidth::wide}) {
    AppFormPage::Options u;
    u.header = header();
    u.children = {section()};
    u.width = w;
    u.maxWidth = 600;
    EXPECT_FALSE(AppFormPage(u).contentWidthLimit().has_value());
  }

  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar");
  f.onSave = [] {};
  f.onCancel = [] {};
  f.onDelete = [] {};
  AppFormFooter footer(f);
  footer.show();
  // The two sizes bracket the layout switch: with save, cancel and delete present, the footer is
  // still unsplit at 600 pixels and split at 620.
  footer.resize(600, 120);
  EXPECT_FALSE(footer.isSplit());
  footer.resize(620, 120);
  EXPECT_TRUE(footer.isSplit());

  // An empty title still builds both the title label and the line. It is the false passed to the
  // second section that removes its line, and its title comes back in capitals, accented letters
  // included.
  AppFormSection empty(QString(), new QLabel(QStringLiteral("x")));
  EXPECT_NE(empty.findChild<QLabel*>(QStringLiteral("formSectionTitle")), nullptr);
  EXPECT_NE(empty.findChild<QWidget*>(QStringLiteral("formSectionLine")), nullptr);
  AppFormSection loose(QStringLiteral("Governança de origem"), new QLabel(QStringLiteral("x")), {}, false);
  EXPECT_EQ(loose.titleText(), QStringLiteral("GOVERNANÇA DE ORIGEM"));
  EXPECT_EQ(loose.findChild<QWidget*>(QStringLiteral("formSectionLine")), nullptr);

  QLineEdit* field = nullptr;
  AppFormPage::Options plain;
  plain.header = header();
  plain.children = {section(&field)};
  AppFormPage page(plain);
  page.resize(900, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::qWait(30);
  EXPECT_EQ(QApplication::focusWidget(), field) << "the first field, not the header's first button";

  // a form without fields starts on its first control
  AppFormPage::Options semCampos;
  semCampos.header = header();
  semCampos.children = {new QLabel(QStringLiteral("só leitura"))};
  AppFormPage leitura(semCampos);
  leitura.resize(900, 500);
  leitura.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&leitura));
  QTest::qWait(30);
  EXPECT_EQ(QApplication::focusWidget(), leitura.findChild<QWidget*>(QStringLiteral("headerKeyboard")));
}

namespace {

// Finds the discard question by object name among the top-level windows; null means none is on
// screen. Visibility is checked because a closed dialog can stay in that list, hidden, until it is
// deleted.
QWidget* discardQuestion() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String("formDescartarAlteracoes")) return w;
  return nullptr;
}

// Clicks the question's button with this object name and waits until the question is gone, so the
// next step starts without it. A failed ASSERT returns from this helper only; the calling test
// goes on.
void answer(const char* button) {
  QWidget* q = discardQuestion();
  ASSERT_NE(q, nullptr);
  auto* b = q->findChild<AppButton*>(QLatin1String(button));
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([] { return discardQuestion() == nullptr; }));
}

}  // namespace

// Typed work is not thrown away without a question, by any of the ways out of a form; values the
// screen itself filled in (a record loaded after opening) and a value typed back to what it was
// are no change.
TEST(FormPage, LeavingAnEditedFormAsksFirst) {
  enum class Saida { escape, headerBack, footerCancel, fromOutside };
  const struct {
    Saida saida;
    const char* nome;
  } saidas[] = {{Saida::escape, "Escape"},
                {Saida::headerBack, "Voltar do cabeçalho"},
                {Saida::footerCancel, "Cancelar do rodapé"},
                {Saida::fromOutside, "menu"}};
  // Each way out runs the same scenario on a fresh page. The callbacks only count and leave the
  // page open, so saiu goes 1 untouched, 2 after discarding, 3 typed back and 4 after saving.
  for (const auto& s : saidas) {
    SCOPED_TRACE(s.nome);
    int saiu = 0;
    int salvou = 0;
    QLineEdit* campo = nullptr;
    AppFormFooter::Options f;
    f.saveLabel = QStringLiteral("Salvar");
    // The save lambda is written before the page exists, so it captures this pointer by reference
    // and sees the page once it is assigned below.
    QPointer<QWidget> pagina;
    f.onSave = [&salvou, &pagina] {
      ++salvou;
      if (pagina) AppToast::success(pagina, QStringLiteral("Categoria salva."));
    };
    f.onCancel = [&saiu] { ++saiu; };
    AppFormPage::Options o;
    // Only the headerBack row gets a back action. In the Escape row there is none, so the key has
    // to leave through the footer's cancel.
    o.header = s.saida == Saida::headerBack ? header([&saiu] { ++saiu; }) : header();
    o.children = {section(&campo)};
    o.footer = new AppFormFooter(f);
    AppFormPage page(o);
    pagina = &page;
    page.resize(1000, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const auto sair = [&] {
      switch (s.saida) {
        case Saida::escape:
          QTest::keyClick(campo, Qt::Key_Escape);
          break;
        case Saida::headerBack:
          QTest::mouseClick(page.findChild<AppButton*>(QStringLiteral("headerBack")), Qt::LeftButton);
          break;
        case Saida::footerCancel:
          QTest::mouseClick(page.findChild<AppButton*>(QStringLiteral("footerCancel")), Qt::LeftButton);
          break;
        case Saida::fromOutside:
          AppFormPage::confirmLeaving(&page, [&saiu] { ++saiu; });
          break;
      }
    };

    // loaded by the screen, then left untouched: no question
    campo->setText(QStringLiteral("Bebidas"));
    sair();
    EXPECT_EQ(saiu, 1);
    EXPECT_EQ(discardQuestion(), nullptr);

    // typed: the question; "Continuar Editando" stays with the text
    campo->setFocus();
    QTest::keyClicks(campo, QStringLiteral(" e Sucos"));
    EXPECT_TRUE(page.hasUnsavedChanges());
    // The previous attempt may have clicked this same button, which refuses presses for kGuardMs.
    // Waiting longer keeps a swallowed click from looking like a missing question.
    QTest::qWait(AppButton::kGuardMs + 30);
    sair();
    ASSERT_NE(discardQuestion(), nullptr);
    EXPECT_EQ(saiu, 1);
    answer("formContinuarEditando");
    EXPECT_EQ(saiu, 1);
    EXPECT_EQ(campo->text(), QStringLiteral("Bebidas e Sucos"));

    // "Descartar e Sair" leaves
    QTest::qWait(AppButton::kGuardMs + 30);
    sair();
    answer("formDescartarESair");
    EXPECT_EQ(saiu, 2);

    // typed back to what it was: nothing to lose
    campo->setFocus();
    // The discard above left the page open, and what was typed before it must no longer count as a
    // change. X and Backspace then cancel out, so no question is due.
    QTest::keyClick(campo, Qt::Key_X);
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::qWait(AppButton::kGuardMs + 30);
    sair();
    EXPECT_EQ(saiu, 3);
    EXPECT_EQ(discardQuestion(), nullptr);

    // stored (the save said so): leaving afterwards asks nothing
    QTest::keyClicks(campo, QStringLiteral(" Gelados"));
    QTest::qWait(450);
    QTest::keyClick(campo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(salvou, 1);
    EXPECT_FALSE(page.hasUnsavedChanges());
    QTest::qWait(AppButton::kGuardMs + 30);
    sair();
    EXPECT_EQ(saiu, 4);
    EXPECT_EQ(discardQuestion(), nullptr);
  }
}

// A save the form's own checks refuse stores nothing: the typed work stays unsaved and Escape asks
// before it is dropped, whichever way the save was pressed (the footer's button, Ctrl+S) and
// whether the save answers at once or later; a save that succeeds (it says so, or the form is
// left for the record stored) leaves nothing to ask about.
TEST(FormPage, ARefusedSaveKeepsTheWorkUnsavedAndEscapeAsks) {
  enum class Resultado { recusado, recusadoDepois, salvoComAviso, salvoESaiu };
  // Each row pairs an outcome with a way to save: the key when pelaTecla is true, the button
  // otherwise. pergunta is the expected result for two checks: whether work is still unsaved after
  // the save, and whether Escape asks.
  const struct {
    Resultado resultado;
    bool pelaTecla;
    const char* nome;
    bool pergunta;
  } casos[] = {{Resultado::recusado, true, "recusado, Ctrl+S", true},
               {Resultado::recusado, false, "recusado, botão Salvar", true},
               {Resultado::recusadoDepois, true, "recusado depois, Ctrl+S", true},
               {Resultado::recusadoDepois, false, "recusado depois, botão Salvar", true},
               {Resultado::salvoComAviso, true, "salvo com aviso, Ctrl+S", false},
               {Resultado::salvoComAviso, false, "salvo com aviso, botão Salvar", false},
               {Resultado::salvoESaiu, false, "salvo, o formulário sai", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    QWidget janela;
    janela.resize(1000, 600);
    auto* pilha = new QVBoxLayout(&janela);
    QLineEdit* campo = nullptr;
    QPointer<AppFormPage> pagina;
    int saiu = 0;
    AppFormFooter::Options f;
    f.saveLabel = QStringLiteral("Salvar");
    f.onCancel = [&saiu] { ++saiu; };
    // All four outcomes call done, so done says that the save has finished, not that anything was
    // stored. What marks success is the step before it: the toast, or hiding the page.
    f.onSave = [&c, &pagina](const AppAction::Done& done) {
      switch (c.resultado) {
        case Resultado::recusado:
          done();  // "Valor Inválido": nothing stored
          break;
        case Resultado::recusadoDepois:
          // The timer's lambda copies done, because the reference parameter belongs to a call that
          // has already returned when the 30 ms are up.
          QTimer::singleShot(30, [done] { done(); });
          break;
        case Resultado::salvoComAviso:
          AppToast::success(pagina, QStringLiteral("Conta salva."));
          done();
          break;
        case Resultado::salvoESaiu:
          if (pagina) pagina->hide();
          done();
          break;
      }
    };
    AppFormPage::Options o;
    o.header = header();
    o.children = {section(&campo)};
    o.footer = new AppFormFooter(f);
    auto* page = new AppFormPage(o);
    pagina = page;
    pilha->addWidget(page);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QTest::keyClicks(campo, QStringLiteral("Aluguel"));
    ASSERT_TRUE(page->hasUnsavedChanges());
    if (c.pelaTecla)
      QTest::keyClick(campo, Qt::Key_S, Qt::ControlModifier);
    else
      QTest::mouseClick(page->findChild<AppButton*>(QStringLiteral("footerSave")), Qt::LeftButton);
    QTest::qWait(80);  // the later answer
    EXPECT_EQ(page->hasUnsavedChanges(), c.pergunta);
    if (c.resultado == Resultado::salvoESaiu) continue;
    QTest::qWait(AppButton::kGuardMs + 30);
    QTest::keyClick(campo, Qt::Key_Escape);
    if (c.pergunta) {
      ASSERT_NE(discardQuestion(), nullptr) << "Escape after the refusal drops the typed work";
      EXPECT_EQ(saiu, 0);
      answer("formContinuarEditando");
      EXPECT_EQ(campo->text(), QStringLiteral("Aluguel"));
    } else {
      EXPECT_EQ(discardQuestion(), nullptr);
      EXPECT_EQ(saiu, 1);
    }
  }
}
