// Keyboard layer: screen shortcuts, dialog focus trap and list walking, driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "core/navigation/app_action_debouncer.h"
#include "core/navigation/app_focus_trap.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_list_keyboard_navigator.h"
#include "core/navigation/app_list_page_scope.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/navigation/app_shortcuts_help_dialog.h"
#include "ui/anel_de_foco.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"

namespace {

struct Screen {
  QWidget window;
  QLineEdit* field = nullptr;
  Screen() {
    auto* layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    layout->addWidget(field);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
  }
};

QDialog* openDialog(QWidget* parent, int buttons) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  for (int i = 0; i < buttons; ++i) {
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("edit%1").arg(i));
    layout->addWidget(edit);
  }
  new AppFocusTrap(dialog);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->show();
  dialog->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTest::qWait(20);
  return dialog;
}

}  // namespace

TEST(Debouncer, RefusesWithinIntervalAndWhileBusy) {
  AppActionDebouncer debouncer(250);
  int runs = 0;
  AppAction::Done pending;
  const AppAction slow([&](const AppAction::Done& done) {
    ++runs;
    pending = done;
  });
  EXPECT_TRUE(debouncer.run(slow));
  QTest::qWait(300);
  EXPECT_FALSE(debouncer.run(slow)) << "a run still in progress blocks the next";
  pending();
  EXPECT_TRUE(debouncer.run(slow));
  pending();
  EXPECT_FALSE(debouncer.run(slow)) << "interval not yet over";
  EXPECT_EQ(runs, 2);

  AppActionDebouncer other(0);
  EXPECT_THROW(other.run(AppAction([] { throw std::runtime_error("x"); })), std::runtime_error);
  EXPECT_FALSE(other.isBusy()) << "a failing action clears the busy flag";
}

TEST(ScreenShortcuts, StandardKeysRunOncePerPress) {
  Screen s;
  int news = 0, saves = 0, prints = 0, extra = 0;
  AppScreenShortcutActions actions;
  actions.onNew = [&] { ++news; };
  actions.onSave = [&] { ++saves; };
  actions.onPrint = [&] { ++prints; };
  actions.extraShortcuts.append({QKeySequence(Qt::Key_F7), AppAction([&] { ++extra; })});
  new AppScreenShortcuts(&s.window, actions);

  QTest::keyClick(s.field, Qt::Key_F2);
  QTest::qWait(100);
  QTest::keyClick(s.field, Qt::Key_F2);
  EXPECT_EQ(news, 1) << "F2 twice within 250 ms runs once";
  QTest::qWait(300);
  QTest::keyClick(s.field, Qt::Key_F2);
  EXPECT_EQ(news, 2);

  QTest::qWait(300);
  QTest::keyClick(s.field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
  QTest::qWait(300);
  QTest::keyClick(s.field, Qt::Key_F7);
  EXPECT_EQ(extra, 1);

  // combinations outside the standard set run nothing
  QTest::qWait(300);
  QTest::keyClick(s.field, Qt::Key_F2, Qt::AltModifier);
  QTest::keyClick(s.field, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(s.field, Qt::Key_F5, Qt::ControlModifier);
  EXPECT_EQ(news, 2);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(prints, 0);
}

TEST(ScreenShortcuts, UnboundKeyReachesFocusedControlAndSearchFocus) {
  Screen s;
  auto* search = new QLineEdit(&s.window);
  s.window.layout()->addWidget(search);
  QTest::qWait(20);
  AppScreenShortcutActions actions;
  new AppScreenShortcuts(&s.window, actions);
  QTest::keyClick(s.field, Qt::Key_F1);
  EXPECT_TRUE(s.field->hasFocus()) << "without search action F1 is left alone";

  actions.searchFocus = search;
  s.window.findChild<AppScreenShortcuts*>()->setActions(actions);
  QTest::keyClick(s.field, Qt::Key_F1);
  EXPECT_TRUE(search->hasFocus());
}

TEST(ScreenShortcuts, DialogAboveSwitchesScreenKeysOffAndEscapeClosesOnlyTheDialog) {
  Screen s;
  int news = 0, backs = 0;
  AppScreenShortcutActions actions;
  actions.onNew = [&] { ++news; };
  actions.onBack = [&] { ++backs; };
  new AppScreenShortcuts(&s.window, actions);

  QPointer<QDialog> dialog = openDialog(&s.window, 3);
  QWidget* inDialog = QApplication::focusWidget();
  ASSERT_TRUE(inDialog && dialog->isAncestorOf(inDialog)) << "focus enters the dialog";
  QTest::keyClick(inDialog, Qt::Key_F2);
  EXPECT_EQ(news, 0);
  QTest::keyClick(inDialog, Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << "Escape closes the dialog";
  EXPECT_EQ(backs, 0) << "and nothing beneath it";
  EXPECT_TRUE(s.window.isVisible());
}

TEST(FocusTrap, TabNeverLeavesTheDialog) {
  Screen s;
  QPointer<QDialog> dialog = openDialog(&s.window, 3);
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f && dialog->isAncestorOf(f)) << "press " << i;
  }
  dialog->close();
}

TEST(FocusTrap, ControlsInsideSeeEscapeFirstAndEnterRunsOnEnter) {
  Screen s;
  auto* dialog = new QDialog(&s.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* edit = new QLineEdit(dialog);
  (new QVBoxLayout(dialog))->addWidget(edit);
  int escapes = 0, enters = 0;
  new AppFocusTrap(
      dialog, [&] { ++escapes; }, [&] { ++enters; });
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(enters, 2);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(dialog->isVisible()) << "with onEscape the action decides";
  dialog->close();
}

namespace {

struct ListFixture {
  QWidget page;
  QLineEdit* search = nullptr;
  QListWidget* list = nullptr;
  int selected = 0;
  int activated = -1;
  int count = 20;
  ListFixture() {
    auto* layout = new QVBoxLayout(&page);
    search = new QLineEdit(&page);
    list = new QListWidget(&page);
    layout->addWidget(search);
    layout->addWidget(list);
    auto* scope = new AppListPageScope(&page);
    scope->setSearchFocus(search);
    scope->setTableFocus(list);
    AppListKeyboardNavigatorConfig cfg;
    cfg.itemCount = [this] { return count; };
    cfg.selectedIndex = [this] { return selected; };
    cfg.onIndexChanged = [this](int i) { selected = i; };
    cfg.onActivate = [this](int i) { activated = i; };
    new AppListKeyboardNavigator(list, cfg);
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    list->setFocus();
  }
};

}  // namespace

TEST(ListNavigator, WalksRowsByKeys) {
  ListFixture f;
  struct Case {
    int from;
    Qt::Key key;
    int expected;
  };
  const Case cases[] = {
      {0, Qt::Key_Down, 1},   {5, Qt::Key_Up, 4},        {15, Qt::Key_PageDown, 19}, {19, Qt::Key_End, 19},
      {3, Qt::Key_PageUp, 0}, {12, Qt::Key_PageUp, 4},   {7, Qt::Key_Home, 0},       {2, Qt::Key_End, 19},
      {19, Qt::Key_Down, 19}, {4, Qt::Key_PageDown, 12},
  };
  for (const Case& c : cases) {
    f.selected = c.from;
    QTest::keyClick(f.list, c.key);
    EXPECT_EQ(f.selected, c.expected) << "from " << c.from << " key " << c.key;
  }
  f.selected = 6;
  QTest::keyClick(f.list, Qt::Key_Return);
  EXPECT_EQ(f.activated, 6);
}

TEST(ListNavigator, ArrowUpOnFirstRowReturnsToSearchAndEmptyListLeavesKeys) {
  ListFixture f;
  f.selected = 0;
  QTest::keyClick(f.list, Qt::Key_Up);
  EXPECT_TRUE(f.search->hasFocus());
  EXPECT_EQ(f.selected, 0);

  f.count = 0;
  f.list->setFocus();
  QTest::keyClick(f.list, Qt::Key_Return);
  EXPECT_EQ(f.activated, -1) << "Enter on an empty list is left alone";
}

TEST(ShortcutsHelp, SectionsHoldTheStandardItems) {
  QMap<AppShortcutCategory, int> perCategory;
  for (const auto& item : AppShortcutsHelpDialog::items()) perCategory[item.category]++;
  EXPECT_EQ(AppShortcutsHelpDialog::items().size(), 21);
  EXPECT_EQ(perCategory[AppShortcutCategory::listagens], 4);
  EXPECT_EQ(perCategory[AppShortcutCategory::cadastros], 4);
  EXPECT_EQ(perCategory[AppShortcutCategory::formularios], 3);
  EXPECT_EQ(perCategory[AppShortcutCategory::impressaoExportacao], 2);
  EXPECT_EQ(perCategory[AppShortcutCategory::navegacao], 8);

  Screen s;
  new AppScreenShortcuts(&s.window, {});
  QTest::keyClick(s.field, Qt::Key_Slash, Qt::ControlModifier);
  QTest::qWait(20);
  auto* help = s.window.findChild<AppShortcutsHelpDialog*>();
  ASSERT_NE(help, nullptr) << "Ctrl+/ opens the help whatever the screen binds";
  EXPECT_TRUE(help->isVisible());
  help->close();
}

// A form that is no dialog, opened on its first field: an Enter that the field leaves unused (a
// drop-down, a plain line edit, a spin box) moves on to the next control, once; a field whose own
// Enter moved the focus is not moved again; in a dialog, Enter stays the dialog's but on a
// drop-down, which moves on there as well.
TEST(EnterOnAFormsField, MovesOnOnceFromWhatTheFieldLeftUnused) {
  for (const bool dialogo : {false, true}) {
    SCOPED_TRACE(dialogo ? "diálogo" : "formulário");
    QWidget janela;
    QDialog* caixa = dialogo ? new QDialog(&janela) : nullptr;
    QWidget* raiz = dialogo ? static_cast<QWidget*>(caixa) : &janela;
    auto* form = new QWidget(raiz);
    auto* v = new QVBoxLayout(form);
    auto* tipo = new QComboBox(form);
    tipo->addItems({QStringLiteral("Conta Corrente"), QStringLiteral("Cofre")});
    auto* nome = new QLineEdit(form);
    auto* quantidade = new QSpinBox(form);
    auto* custo = new QLineEdit(form);
    auto* obs = new QLineEdit(form);
    auto* salvar = new QPushButton(QStringLiteral("Salvar"), form);
    salvar->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{tipo, nome, quantidade, custo, obs, salvar}) v->addWidget(w);
    // the quantity's own Enter goes to the cost, as an order's line does
    QObject::connect(quantidade, &QSpinBox::editingFinished, custo, [custo] { custo->setFocus(); });
    (new QVBoxLayout(raiz))->addWidget(form);
    raiz->show();
    raiz->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(raiz));
    ASSERT_EQ(AppKeyboardNavigation::focusOpeningField(form), tipo);
    ASSERT_EQ(QApplication::focusWidget(), tipo);
    const struct {
      QWidget* em;
      QWidget* vai;
    } passos[] = {{tipo, nome}, {nome, quantidade}, {quantidade, custo}, {custo, obs}, {obs, salvar}};
    for (const auto& p : passos) {
      p.em->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), p.em);
      QTest::keyClick(p.em, Qt::Key_Return);
      // in a dialog a line's Enter is the dialog's; a drop-down, which has no use for it, moves on
      // there too, and the quantity's own handler moves the focus
      QWidget* esperado = dialogo && p.em != quantidade && p.em != tipo ? p.em : p.vai;
      EXPECT_EQ(QApplication::focusWidget(), esperado) << p.em->metaObject()->className();
    }
  }
}

// Enter walks a form from its first field to its end with the text typed at once after each key:
// it passes the buttons that sit beside a field ("+3d", "Zerar Tudo", a search, "Limpar
// filtros"), a chip, a read-only text and a box to tick (Enter there would tick it), stops on what
// the user fills (a field, a drop-down), and only the last field goes on to the form's own button;
// none of the buttons it passed is pressed, nor the box ticked.
TEST(EnterOnAFormsField, PassesTheButtonsBesideAFieldAndPressesNone) {
  {
    QWidget janela;
    QWidget* raiz = &janela;
    auto* form = new QWidget(raiz);
    form->setProperty(AppKeyboardNavigation::kTabPeloLayoutProperty, true);
    auto* v = new QVBoxLayout(form);
    int apertados = 0;
    const auto botao = [&](const QString& texto) {
      auto* b = new QPushButton(texto, form);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, [&apertados] { ++apertados; });
      return b;
    };
    auto* previsao = new QLineEdit(form);
    previsao->setObjectName(QStringLiteral("previsao"));
    auto* mais3 = botao(QStringLiteral("+3d"));
    auto* forma = new QComboBox(form);
    forma->setObjectName(QStringLiteral("forma"));
    forma->addItems({QStringLiteral("Boleto"), QStringLiteral("PIX")});
    auto* numero = new QLineEdit(QStringLiteral("000123"), form);
    numero->setReadOnly(true);
    auto* busca = new QLineEdit(form);
    busca->setObjectName(QStringLiteral("busca"));
    auto* limpar = botao(QStringLiteral("Limpar filtros"));
    auto* chip = new QToolButton(form);
    chip->setText(QStringLiteral("Período"));
    QObject::connect(chip, &QToolButton::clicked, [&apertados] { ++apertados; });
    auto* nota10 = new QLineEdit(form);
    nota10->setObjectName(QStringLiteral("nota10"));
    auto* zerar = botao(QStringLiteral("Zerar Tudo"));
    auto* caixaMarcada = new QCheckBox(QStringLiteral("Registrar no Caixa"), form);
    caixaMarcada->setObjectName(QStringLiteral("registrar"));
    auto* obs = new QLineEdit(form);
    obs->setObjectName(QStringLiteral("obs"));
    auto* salvar = new QPushButton(QStringLiteral("Salvar"), form);
    salvar->setObjectName(QStringLiteral("salvar"));
    salvar->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{previsao, mais3, forma, numero, busca, limpar, chip, nota10,
                                                      zerar, caixaMarcada, obs, salvar})
      v->addWidget(w);
    for (QLineEdit* e : {previsao, busca, nota10, obs})
      QObject::connect(e, &QLineEdit::returnPressed, e, [e] { AppKeyboardNavigation::nextFocus(e); });
    (new QVBoxLayout(raiz))->addWidget(form);
    raiz->show();
    raiz->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(raiz));
    ASSERT_EQ(AppKeyboardNavigation::focusOpeningField(form), previsao);
    // a dialog that confirms on Enter does so from the last field only
    raiz->setProperty(AppKeyboardNavigation::kEnterConfirmaProperty, true);
    for (QWidget* w : std::initializer_list<QWidget*>{previsao, forma, busca, nota10})
      EXPECT_FALSE(AppKeyboardNavigation::enterConfirmsDialog(w)) << w->objectName().toStdString();
    EXPECT_TRUE(AppKeyboardNavigation::enterConfirmsDialog(obs));
    raiz->setProperty(AppKeyboardNavigation::kEnterConfirmaProperty, false);
    QStringList caminho;
    for (int i = 0; i < 12 && QApplication::focusWidget() != salvar; ++i) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      caminho << w->objectName();
      EXPECT_FALSE(AppKeyboardNavigation::isLastField(w) && w != obs) << w->objectName().toStdString();
      if (w == caixaMarcada)
        AppKeyboardNavigation::nextFocus(w);  // a box is ticked by Space; Tab or Enter goes on
      else
        QTest::keyClick(w, Qt::Key_Return);
      // the next key typed at once lands in the field the Enter reached
      if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) QTest::keyClicks(e, QStringLiteral("7"));
    }
    EXPECT_EQ(caminho.join(QLatin1Char('>')), QStringLiteral("previsao>forma>busca>nota10>obs"));
    EXPECT_FALSE(caixaMarcada->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), salvar) << "the last field goes on to the form's own button";
    EXPECT_EQ(apertados, 0);
    EXPECT_EQ(previsao->text(), QString());
    EXPECT_EQ(busca->text(), QStringLiteral("7"));
    EXPECT_EQ(nota10->text(), QStringLiteral("7"));
    EXPECT_EQ(numero->text(), QStringLiteral("000123"));
    EXPECT_TRUE(AppKeyboardNavigation::isLastField(obs));
  }
}

// A form in tabs: Enter from a tab's last field opens the next tab on its first field rather
// than the form's buttons; only the last tab's last field is the form's last.
TEST(EnterOnAFormsField, TheLastFieldOfATabGoesOnToTheNextTab) {
  QDialog dialogo;
  dialogo.setProperty(AppKeyboardNavigation::kEnterConfirmaProperty, true);
  auto* v = new QVBoxLayout(&dialogo);
  auto* abas = new QTabWidget(&dialogo);
  QList<QLineEdit*> campos;
  for (const QString& nome : {QStringLiteral("1. Dados"), QStringLiteral("2. Carga"), QStringLiteral("3. Tributos")}) {
    auto* pagina = new QWidget;
    auto* pv = new QVBoxLayout(pagina);
    for (int i = 0; i < 2; ++i) {
      auto* e = new QLineEdit(pagina);
      e->setObjectName(nome.left(1) + QString::number(i));
      pv->addWidget(e);
      campos << e;
    }
    abas->addTab(pagina, nome);
  }
  v->addWidget(abas);
  auto* salvar = new QPushButton(QStringLiteral("Salvar Rascunho"), &dialogo);
  salvar->setAutoDefault(false);
  int salvou = 0;
  QObject::connect(salvar, &QPushButton::clicked, [&salvou] { ++salvou; });
  v->addWidget(salvar);
  dialogo.show();
  dialogo.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
  campos.first()->setFocus();
  for (int i = 0; i + 1 < campos.size(); ++i) {
    SCOPED_TRACE(campos[i]->objectName().toStdString());
    EXPECT_FALSE(AppKeyboardNavigation::isLastField(campos[i]));
    EXPECT_FALSE(AppKeyboardNavigation::enterConfirmsDialog(campos[i]));
    AppKeyboardNavigation::nextFocus(campos[i]);
    EXPECT_EQ(QApplication::focusWidget(), campos[i + 1]);
    EXPECT_EQ(abas->currentIndex(), (i + 1) / 2);
  }
  EXPECT_TRUE(AppKeyboardNavigation::enterConfirmsDialog(campos.last()));
  EXPECT_EQ(salvou, 0);
}

// However the keys arrive at a control in a scroll area (a picker's choice moving on, a form
// opening on it, Enter from a field of a screen's own), the area brings it into view: below the
// fold of a form, or past the end of a strip of cards that scrolls sideways.
// A table's own Tab walks its cells and wraps round them: the keys never left a note's items on
// the fiscal desk. Tab and Shift+Tab pass a table as any control; its arrows still walk its cells.
TEST(TabOnATable, PassesTheTableBothWaysAndTheArrowsStillWalkItsCells) {
  QWidget janela;
  auto* layout = new QVBoxLayout(&janela);
  auto* antes = new QLineEdit(&janela);
  auto* tabela = new QTableWidget(2, 3, &janela);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) tabela->setItem(r, c, new QTableWidgetItem(QString::number(r * 3 + c)));
  auto* depois = new QPushButton(QStringLiteral("Depois"), &janela);
  layout->addWidget(antes);
  layout->addWidget(tabela);
  layout->addWidget(depois);
  janela.resize(400, 300);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  antes->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(antes->hasFocus());
  const auto teclar = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  };
  teclar(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), tabela);
  tabela->setCurrentCell(0, 0);
  teclar(Qt::Key_Right);
  EXPECT_EQ(tabela->currentColumn(), 1) << "the arrows walk the cells";
  teclar(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), depois) << "Tab stayed among the table's cells";
  teclar(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), tabela);
  teclar(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), antes) << "Shift+Tab stayed among the table's cells";
}

// A note's text area (a warehouse's description, an observation) took Tab as a tab character:
// the keys never left it. Tab and Shift+Tab pass it, its text untouched, and Enter still breaks
// its lines.
TEST(TabOnATable, PassesATextAreaBothWaysLeavingItsTextAsTyped) {
  for (const bool plano : {true, false}) {
    SCOPED_TRACE(plano ? "QPlainTextEdit" : "QTextEdit");
    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    QWidget* area = plano ? static_cast<QWidget*>(new QPlainTextEdit(&janela)) : new QTextEdit(&janela);
    auto* depois = new QPushButton(QStringLiteral("Depois"), &janela);
    layout->addWidget(antes);
    layout->addWidget(area);
    layout->addWidget(depois);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    const auto texto = [&] {
      return plano ? static_cast<QPlainTextEdit*>(area)->toPlainText() : static_cast<QTextEdit*>(area)->toPlainText();
    };
    antes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(antes, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), area);
    QTest::keyClicks(area, QStringLiteral("Fundos"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("loja"));
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), depois) << "Tab stayed in the text area";
    QTest::keyClick(depois, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), area);
    QTest::keyClick(area, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), antes);
    EXPECT_EQ(texto(), QStringLiteral("Fundos\nloja"));
  }
}

TEST(FocusInView, TheControlThatTakesTheFocusIsScrolledIntoItsArea) {
  const struct {
    const char* caso;
    Qt::Orientation sentido;
    std::function<QWidget*()> fazer;
  } casos[] = {
      {"drop-downs down a form", Qt::Vertical,
       [] {
         auto* c = new QComboBox;
         c->addItems({QStringLiteral("Aluguel"), QStringLiteral("Energia")});
         return c;
       }},
      {"number boxes down a dialog", Qt::Vertical, [] { return new QSpinBox; }},
      {"cards along a strip", Qt::Horizontal,
       [] {
         auto* b = new QToolButton;
         b->setFixedSize(86, 78);
         return b;
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QWidget janela;
    auto* v = new QVBoxLayout(&janela);
    auto* area = new QScrollArea(&janela);
    area->setWidgetResizable(true);
    v->addWidget(area);
    auto* conteudo = new QWidget;
    QBoxLayout* fila = c.sentido == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(conteudo))
                                                 : static_cast<QBoxLayout*>(new QHBoxLayout(conteudo));
    QList<QWidget*> controles;
    for (int i = 0; i < 14; ++i) {
      QWidget* w = c.fazer();
      w->setMinimumSize(90, 40);
      fila->addWidget(w);
      controles << w;
    }
    area->setWidget(conteudo);
    janela.resize(320, 240);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    const auto naVista = [&](QWidget* w) {
      return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };
    ASSERT_FALSE(naVista(controles.last()));
    for (QWidget* w : {controles.at(9), controles.last(), controles.at(4), controles.first()}) {
      w->setFocus(Qt::OtherFocusReason);
      EXPECT_TRUE(QTest::qWaitFor([&] { return naVista(w); }, 1000)) << controles.indexOf(w);
    }
  }
}

// A body that Tab reached while it had nothing to focus (a screen still checking) keeps the keys
// only until its first control shows: then that control has them, as Tab would have given them.
// A body a screen gave the keys on purpose keeps them.
TEST(FocusInView, ABodyReachedWhileLoadingHandsTheKeysToItsFirstControl) {
  for (const Qt::FocusReason razao : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
    SCOPED_TRACE(razao);
    QWidget janela;
    auto* v = new QVBoxLayout(&janela);
    auto* antes = new QLineEdit(&janela);
    v->addWidget(antes);
    auto* area = new QScrollArea(&janela);
    area->setFocusPolicy(Qt::StrongFocus);
    area->setWidgetResizable(true);
    auto* corpo = new QWidget;
    auto* linhas = new QVBoxLayout(corpo);
    linhas->addWidget(new QLabel(QStringLiteral("Verificando...")));
    area->setWidget(corpo);
    v->addWidget(area);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    area->setFocus(razao);
    ASSERT_TRUE(area->hasFocus());
    auto* tentar = new QPushButton(QStringLiteral("Tentar novamente"));
    linhas->addWidget(tentar);
    if (razao == Qt::TabFocusReason) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return tentar->hasFocus(); }, 1000));
    } else {
      QTest::qWait(50);
      EXPECT_TRUE(area->hasFocus());
    }
  }
}

// The control the keys are on is drawn with the theme's ring, whatever paints it: the kit's
// buttons by their own rule (the ghost ones of a list's rows too), and a control of a screen's
// own (a chip with its list, a card, a box opening a picker) by the ring the kit lays over it.
TEST(FocusRing, EveryControlTheKeysReachIsDrawnWithItsRing) {
  const AppliedTheme tema;
  QWidget janela;
  auto* v = new QVBoxLayout(&janela);
  auto* antes = new QLineEdit(&janela);
  v->addWidget(antes);
  QList<QWidget*> controles;
  controles << AppButton::ghost(QStringLiteral("edit"), {}, [] {});
  controles << new AppIconButton(
      QStringLiteral("delete_outline"), QStringLiteral("Remover"), [] {}, AppButtonSize::small,
      AppButtonEmphasis::ghost);
  controles << new AppIconButton(
      QStringLiteral("add"), QStringLiteral("Novo"), [] {}, AppButtonSize::small, AppButtonEmphasis::primary);
  auto* chip = new QToolButton;
  chip->setText(QStringLiteral("Período"));
  chip->setPopupMode(QToolButton::InstantPopup);
  chip->setMenu(new QMenu(chip));
  chip->setStyleSheet(QStringLiteral("QToolButton{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  controles << chip;
  auto* cartao = new QToolButton;
  cartao->setFixedSize(86, 78);
  cartao->setStyleSheet(QStringLiteral("QToolButton{background:#2563EB;border:none;border-radius:10px;}"));
  controles << cartao;
  auto* caixa = new QFrame;
  caixa->setFocusPolicy(Qt::StrongFocus);
  caixa->setFixedSize(120, 40);
  caixa->setStyleSheet(QStringLiteral("QFrame{background:#FFFFFF;border:1px solid #CBD5E1;border-radius:8px;}"));
  controles << caixa;
  // a box ticked and a slider, their left ends painted in the primary colour
  auto* marcada = new QCheckBox(QStringLiteral("Ativa para Movimentações"));
  marcada->setChecked(true);
  controles << marcada;
  auto* peso = new QSlider(Qt::Horizontal);
  peso->setValue(60);
  controles << peso;
  // a scroll area the keys stop on (the keys scroll it)
  auto* rolagem = new QScrollArea;
  rolagem->setFocusPolicy(Qt::StrongFocus);
  rolagem->setFixedHeight(80);
  rolagem->setWidgetResizable(true);
  auto* dentro = new QWidget;
  dentro->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
  dentro->setMinimumHeight(300);
  rolagem->setWidget(dentro);
  controles << rolagem;
  for (QWidget* w : controles) v->addWidget(w);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  for (QWidget* w : controles) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_TRUE(anel_de_foco::desenhaAnel(w, antes)) << controles.indexOf(w);
  }
}

// A screen (a page of the window's stack) that holds the keys for its shortcuts gets no ring
// around the whole of it: its controls do.
TEST(FocusRing, AScreenThatHoldsTheKeysIsNotRinged) {
  const AppliedTheme tema;
  QWidget janela;
  auto* v = new QVBoxLayout(&janela);
  auto* antes = new QLineEdit(&janela);
  v->addWidget(antes);
  auto* pilha = new QStackedWidget(&janela);
  auto* tela = new QWidget;
  tela->setFocusPolicy(Qt::StrongFocus);
  tela->setMinimumSize(300, 200);
  auto* campo = new QSpinBox(tela);
  (new QVBoxLayout(tela))->addWidget(campo);
  pilha->addWidget(tela);
  v->addWidget(pilha);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  EXPECT_FALSE(anel_de_foco::desenhaAnel(tela, antes));
  EXPECT_TRUE(anel_de_foco::desenhaAnel(campo, antes));
}

// Enter presses a plain tool button as Space does (a card picks its table), and opens a chip's
// list of choices; Enter from a field stops on such a chip as on any picker.
TEST(FocusRing, EnterPressesAToolButtonAndOpensAChip) {
  QWidget janela;
  auto* v = new QVBoxLayout(&janela);
  auto* busca = new QLineEdit(&janela);
  v->addWidget(busca);
  auto* chip = new QToolButton(&janela);
  chip->setText(QStringLiteral("Período"));
  chip->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(chip);
  int escolhido = 0;
  menu->addAction(QStringLiteral("Hoje"), [&escolhido] { ++escolhido; });
  chip->setMenu(menu);
  v->addWidget(chip);
  auto* cartao = new QToolButton(&janela);
  int tocado = 0;
  QObject::connect(cartao, &QToolButton::clicked, [&tocado] { ++tocado; });
  v->addWidget(cartao);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));

  EXPECT_EQ(AppKeyboardNavigation::findNextPastField(busca), chip);
  for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(tecla);
    chip->setFocus(Qt::TabFocusReason);
    const int antes = escolhido;
    // the list, once open (in a loop of its own), is chosen from by the keys
    QTimer escolher;
    escolher.setInterval(20);
    QObject::connect(&escolher, &QTimer::timeout, [&escolher] {
      if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        escolher.stop();
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
      }
    });
    escolher.start();
    QTest::keyClick(chip, tecla);
    EXPECT_TRUE(QTest::qWaitFor([&] { return escolhido == antes + 1; }, 2000));
    escolher.stop();
  }
  cartao->setFocus(Qt::TabFocusReason);
  QTest::keyClick(cartao, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tocado == 1; }, 1000));
  QTest::keyClick(cartao, Qt::Key_Space);
  EXPECT_EQ(tocado, 2);
  QTest::keyClick(cartao, Qt::Key_Return, Qt::ControlModifier);
  QTest::qWait(50);
  EXPECT_EQ(tocado, 2) << "a combination is no press";
}
