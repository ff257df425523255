// Text and choice fields driven by keys: money, numbers, the quiet search box, switches.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <vector>

#include "core/navigation/app_list_page_scope.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/roda_com_foco.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

// Drives the input widgets with simulated keys, a paste and wheel turns, then checks what they
// show, what they report and where the focus goes. Money and quantity fields reformat their text
// as it is typed. The search box holds its report back until typing pauses, and shares Escape and
// F1 with the screen around it. Choice fields hand the new value to a callback, and whether they
// also show it themselves depends on how they were made. The wheel test lets fields and a
// scrolling form compete for the same turn.
TEST(AppCurrencyField, RefusesTwelfthDigitAndReadsPastedMoney) {
  QWidget host;
  auto* field = new AppCurrencyField({}, &host);
  (new QVBoxLayout(&host))->addWidget(field);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  field->input()->setFocus();
  // The last two digits are the centavos, so these eleven read 123.456.789,01. One more digit must
  // be dropped without disturbing the text already there.
  QTest::keyClicks(field->input(), QStringLiteral("12345678901"));
  EXPECT_EQ(field->text(), QStringLiteral("123.456.789,01"));
  QTest::keyClicks(field->input(), QStringLiteral("2"));
  EXPECT_EQ(field->text(), QStringLiteral("123.456.789,01")) << "a twelfth digit is refused";

  field->setText(QString());
  // The currency sign and separators are read away: R$ 2.500,75 becomes 250075 centavos. The field
  // is emptied first so the paste does not meet the eleven digits typed before.
  QApplication::clipboard()->setText(QStringLiteral("R$ 2.500,75"));
  QTest::keyClick(field->input(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->centavos(), 250075) << field->text().toStdString();

  field->input()->selectAll();
  QTest::keyClick(field->input(), Qt::Key_Backspace);
  EXPECT_EQ(field->text(), QStringLiteral("0,00"));
}

TEST(AppNumberField, RewritesRawNumbersButNotTypedText) {
  QWidget host;
  auto* qty = new AppQuantityField({}, QStringLiteral("UN"), false, &host);
  (new QVBoxLayout(&host))->addWidget(qty);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // setRawText takes a point as the decimal mark, so 12.5 is shown as 12,5. In typed text the
  // point groups thousands instead: 1500 is shown as 1.500 and still has the value 1500.
  qty->setRawText(QStringLiteral("12.5"));
  EXPECT_EQ(qty->text(), QStringLiteral("12,5"));
  qty->setRawText(QStringLiteral("1,5"));
  EXPECT_EQ(qty->text(), QStringLiteral("1,5")) << "text with a comma is left alone";
  qty->setRawText(QStringLiteral("abc.d"));
  EXPECT_EQ(qty->text(), QStringLiteral("abc.d"));
  qty->setText(QString());
  qty->input()->setFocus();
  QTest::keyClicks(qty->input(), QStringLiteral("1500"));
  EXPECT_EQ(qty->text(), QStringLiteral("1.500"));
  EXPECT_DOUBLE_EQ(qty->value(), 1500.0);
}

TEST(AppTextField, EnterMovesFocusOnceAndSubmits) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  QString submitted;
  AppTextField::Options o;
  o.onSubmitted = [&](const QString& t) { submitted = t; };
  auto* a = new AppTextField(o, &host);
  auto* b = new AppTextField({}, &host);
  auto* c = new AppTextField({}, &host);
  layout->addWidget(a);
  layout->addWidget(b);
  layout->addWidget(c);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  a->input()->setFocus();
  QTest::keyClicks(a->input(), QStringLiteral("abc"));
  // The third field is there to catch a double move: if one Enter were handled twice, focus would
  // already have passed b at this check.
  QTest::keyClick(a->input(), Qt::Key_Return);
  EXPECT_TRUE(b->input()->hasFocus());
  EXPECT_EQ(submitted, QStringLiteral("abc"));
  QTest::keyClick(b->input(), Qt::Key_Return);
  EXPECT_TRUE(c->input()->hasFocus()) << "one control per Enter";
}

TEST(AppSearchField, ReportsOnceAfterQuietAndEscapeClearsThenLeaves) {
  QWidget screen;
  auto* layout = new QVBoxLayout(&screen);
  QStringList reports;
  int clears = 0;
  AppSearchField::Options o;
  o.onChanged = [&](const QString& t) { reports << t; };
  o.onClear = [&] { ++clears; };
  auto* search = new AppSearchField(o, &screen);
  auto* list = new QListWidget(&screen);
  layout->addWidget(search);
  layout->addWidget(list);
  // The scope is created after the search box, so the link between them has to be made later than
  // the box's construction; the searchFocus check covers this order.
  auto* scope = new AppListPageScope(&screen);
  scope->setTableFocus(list);
  int backs = 0;
  AppScreenShortcutActions actions;
  actions.onBack = [&] { ++backs; };
  new AppScreenShortcuts(&screen, actions);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  EXPECT_EQ(scope->searchFocus(), search->input()) << "the box adopts the list page's search focus";

  search->input()->setFocus();
  // The keys come 30 ms apart, well under the 300 ms of quiet, so typing never pauses long enough
  // to report. Nothing has arrived after 200 ms, and after 400 ms the whole text arrives once.
  QTest::keyClicks(search->input(), QStringLiteral("arr"), Qt::NoModifier, 30);
  EXPECT_TRUE(reports.isEmpty());
  QTest::qWait(200);
  EXPECT_TRUE(reports.isEmpty()) << "not before 300 ms of quiet";
  QTest::qWait(200);
  EXPECT_EQ(reports, QStringList{QStringLiteral("arr")});

  // With text in the box, Escape clears it, reports the empty text without the quiet time and
  // calls onClear. Only when the box is already empty does the key reach the screen's onBack.
  QTest::keyClick(search->input(), Qt::Key_Escape);
  EXPECT_EQ(search->text(), QString());
  EXPECT_EQ(reports.last(), QString());
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(backs, 0) << "the first Escape only clears";
  EXPECT_TRUE(search->input()->hasFocus());
  QTest::keyClick(search->input(), Qt::Key_Escape);
  EXPECT_EQ(backs, 1) << "the second Escape leaves";
  // Outlasts the 300 ms, so a report still pending after the clear would appear as a third entry
  // behind "arr" and the empty text.
  QTest::qWait(350);
  EXPECT_EQ(reports.size(), 2) << "a clear cancels the pending report";

  QTest::keyClick(search->input(), Qt::Key_Down);
  EXPECT_TRUE(list->hasFocus());

  // A hint that already starts with the key's name, even in lower case, is kept. Others get the
  // prefix, and a blank one falls back to a default text.
  EXPECT_EQ(AppSearchField::effectiveHint(QStringLiteral("f1: Buscar"), true), QStringLiteral("f1: Buscar"));
  EXPECT_EQ(AppSearchField::effectiveHint(QStringLiteral("Produto"), true), QStringLiteral("F1 - Produto"));
  EXPECT_EQ(AppSearchField::effectiveHint(QStringLiteral("  "), true), QStringLiteral("F1 - Buscar..."));
}

// A listing inside a tab has no list page to bind F1: the box its hint names takes it, the
// shown tab's, whichever control has the focus.
TEST(AppSearchField, F1ReachesTheShownBoxWhereNoListPageBindsIt) {
  QTabWidget abas;
  // Both vectors are filled in the order the tabs are added, so a tab's index also picks its box
  // and its button.
  std::vector<AppSearchField*> buscas;
  std::vector<QPushButton*> botoes;
  for (const char* nome : {"Usuários", "Perfis"}) {
    auto* pagina = new QWidget;
    auto* coluna = new QVBoxLayout(pagina);
    AppSearchField::Options o;
    o.hint = QStringLiteral("Buscar ") + QString::fromUtf8(nome);
    buscas.push_back(new AppSearchField(o));
    botoes.push_back(new QPushButton(QStringLiteral("Editar")));
    coluna->addWidget(buscas.back());
    coluna->addWidget(botoes.back());
    abas.addTab(pagina, QString::fromUtf8(nome));
  }
  abas.show();
  abas.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&abas));
  // The order 1, 0, 1 shows that F1 follows the tab on display, not the box made first or last.
  // Focus starts on the button, so the key must work from outside the box.
  for (int aba : {1, 0, 1}) {
    SCOPED_TRACE(aba);
    abas.setCurrentIndex(aba);
    botoes[aba]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(botoes[aba]->hasFocus());
    QTest::keyClick(botoes[aba], Qt::Key_F1);
    EXPECT_TRUE(buscas[aba]->input()->hasFocus());
    EXPECT_TRUE(buscas[aba]->input()->placeholderText().startsWith(QStringLiteral("F1 - ")));
    QTest::qWait(300);  // past the keys' guard against a held key
  }

  // a screen that binds F1 itself keeps it: the box gives way
  QWidget tela;
  auto* coluna = new QVBoxLayout(&tela);
  int ajudas = 0;
  AppScreenShortcutActions daTela;
  daTela.onSearch = [&] { ++ajudas; };
  new AppScreenShortcuts(&tela, daTela);
  auto* busca = new AppSearchField({});
  auto* botao = new QPushButton(QStringLiteral("Mesa 1"));
  coluna->addWidget(busca);
  coluna->addWidget(botao);
  tela.show();
  tela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  botao->setFocus(Qt::TabFocusReason);
  QTest::keyClick(botao, Qt::Key_F1);
  EXPECT_EQ(ajudas, 1);
  EXPECT_TRUE(botao->hasFocus());
}

TEST(AppSearchField, ZeroDebounceReportsEveryKeystroke) {
  int reports = 0;
  AppSearchField::Options o;
  o.debounceMs = 0;
  o.onChanged = [&](const QString&) { ++reports; };
  AppSearchField search(o);
  search.show();
  search.input()->setFocus();
  // Three keys give three reports, counted without a wait; a debounce would have joined them into
  // one.
  QTest::keyClicks(search.input(), QStringLiteral("abc"));
  EXPECT_EQ(reports, 3);
}

TEST(ChoiceFields, DropdownShowsHintForUnknownValueAndSwitchAsksForOpposite) {
  QVariant changed;
  AppDropdown::Options o;
  o.items = {{QVariant(), QStringLiteral("Selecione o fornecedor..."), {}},
             {1, QStringLiteral("Dinheiro"), {}},
             {2, QStringLiteral("Pix"), {}}};
  // No item has the value 9, so the general hint appears, not the label of the item with the null
  // value. An empty list has its own text.
  o.value = 9;
  o.onChanged = [&](const QVariant& v) { changed = v; };
  AppDropdown dropdown(o);
  EXPECT_EQ(dropdown.shownText(), QStringLiteral("Selecione uma opção"));
  dropdown.setValue(2);
  EXPECT_EQ(dropdown.shownText(), QStringLiteral("Pix"));
  AppDropdown::Options empty;
  empty.onChanged = [](const QVariant&) {};
  EXPECT_EQ(AppDropdown(empty).shownText(), QStringLiteral("Nenhuma opção disponível"));

  QList<bool> asked;
  // The callback receives the opposite of the current value, but the switch stays where it is, so
  // two presses both ask for false. The showingPresses variant moves by itself, so its presses ask
  // for false and then true.
  AppSwitch sw(
      true, [&](bool v) { asked << v; }, {}, QStringLiteral("Ativa"), QStringLiteral("Inativa"));
  sw.show();
  sw.setFocus();
  QTest::keyPress(&sw, Qt::Key_Return);
  QTest::keyPress(&sw, Qt::Key_Return, Qt::NoModifier);  // a second press is a new press
  EXPECT_EQ(asked, (QList<bool>{false, false}));
  EXPECT_TRUE(sw.value()) << "the switch waits for the screen";
  // one made for a screen that only keeps the value shows each press itself
  asked.clear();
  std::unique_ptr<AppSwitch> proprio(AppSwitch::showingPresses(
      true, [&](bool v) { asked << v; }, {}, QStringLiteral("Ativa"), QStringLiteral("Inativa")));
  proprio->show();
  proprio->setFocus();
  QTest::keyPress(proprio.get(), Qt::Key_Space);
  EXPECT_FALSE(proprio->value());
  QTest::keyPress(proprio.get(), Qt::Key_Space, Qt::NoModifier);
  EXPECT_TRUE(proprio->value());
  EXPECT_EQ(asked, (QList<bool>{false, true}));

  QList<QVariant> picked;
  // The first two arguments are equal, which makes this radio selected from the start.
  AppRadio radio(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("Opção A"), {},
                 [&](const QVariant& v) { picked << v; });
  radio.show();
  radio.setFocus();
  QTest::keyClick(&radio, Qt::Key_Space);
  EXPECT_EQ(picked, QList<QVariant>{QStringLiteral("a")}) << "an already selected radio reports again";
}

// Scrolling a long form with the wheel scrolls the form: a drop-down, spin box, date field or
// slider under the pointer never changes, focused or not. Only where the form cannot scroll does a
// focused field take the wheel.
TEST(RodaSomenteComFoco, WheelOverAFieldOfAScrollingFormScrollsTheFormAndChangesNothing) {
  RodaSomenteComFoco::instalar(qApp);
  QScrollArea rolagem;
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* primeiro = new QLineEdit;
  v->addWidget(primeiro);
  auto* combo = new QComboBox;
  for (int i = 4; i <= 14; ++i) combo->addItem(QStringLiteral("%1 dígitos").arg(i));
  // Index 1, like the 5 and the 50 below, is away from both ends of its range, so a turn in either
  // direction would have room to change it.
  combo->setCurrentIndex(1);
  auto* spin = new QSpinBox;
  spin->setValue(5);
  auto* data = new QDateEdit(QDate(2026, 12, 18));
  auto* volume = new QSlider(Qt::Horizontal);
  volume->setRange(0, 100);
  volume->setValue(50);
  v->addWidget(combo);
  v->addWidget(spin);
  v->addWidget(data);
  v->addWidget(volume);
  auto* espaco = new QWidget;
  // Far taller than the 300 pixel viewport, so the form has to scroll. Setting it to zero later
  // makes the form fit.
  espaco->setFixedHeight(3000);
  v->addWidget(espaco);
  rolagem.setWidget(conteudo);
  rolagem.setWidgetResizable(true);
  rolagem.resize(400, 300);
  rolagem.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rolagem));
  QScrollBar* barra = rolagem.verticalScrollBar();
  ASSERT_GT(barra->maximum(), 0);

  // as the window system delivers it: only such a wheel goes on to the parents
  auto girar = [](QWidget* w, int passo) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, passo), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    // Events built in code are not marked as spontaneous. The event then goes through notify
    // directly, because sendEvent would clear the mark again.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);
  };
  const auto valores = [&] {
    return QStringList{combo->currentText(), spin->text(), data->text(), QString::number(volume->value())};
  };
  const QStringList inicio = valores();
  // unfocused, then focused as a click leaves it: the form moves each time, the field never
  for (const bool focado : {false, true}) {
    for (QWidget* campo : std::initializer_list<QWidget*>{combo, spin, data, volume}) {
      if (focado)
        campo->setFocus();
      else
        primeiro->setFocus();
      // Starting from the top means a value above zero can only come from this turn; -120 is one
      // notch down.
      barra->setValue(0);
      girar(campo, -120);
      EXPECT_GT(barra->value(), 0) << campo->metaObject()->className() << (focado ? " focused" : "")
                                   << ": the form scrolls";
      // up at the top: the form has nowhere to go, and the field still keeps its value
      barra->setValue(0);
      girar(campo, 120);
      // StrongFocus accepts focus by Tab and click but not by wheel, so a turn over the field does
      // not give it the focus.
      if (campo != volume) EXPECT_EQ(campo->focusPolicy(), Qt::StrongFocus) << campo->metaObject()->className();
    }
  }
  EXPECT_EQ(valores(), inicio);

  // a form that fits: the focused field is the only thing the wheel can turn
  espaco->setFixedHeight(0);
  rolagem.resize(400, 600);
  // Lets the layout catch up with the new sizes; without it, the maximum read next could still be
  // that of the tall form.
  QCoreApplication::processEvents();
  ASSERT_EQ(barra->maximum(), 0);
  primeiro->setFocus();
  girar(combo, -120);
  EXPECT_EQ(combo->currentIndex(), 1) << "unfocused";
  combo->setFocus();
  // With focus and nowhere for the form to scroll, one notch down takes the combo from index 1 to
  // 2, and below, the spin box from 5 to 4.
  girar(combo, -120);
  EXPECT_EQ(combo->currentIndex(), 2);
  spin->setFocus();
  girar(spin, -120);
  EXPECT_EQ(spin->value(), 4);
}
