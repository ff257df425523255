// The calendar dialog and the masked date box, driven by clicks and typed digits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "core/widgets/app_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_time_field.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/date/custom_date_picker_dialog.h"

namespace {

// The window is shown and exposed in the constructor so that clicks, focus and visibility checks
// act on a live window. The check is EXPECT because a constructor cannot hold an ASSERT, which
// returns from its function.
struct DatePickerHost {
  QWidget window;
  DatePickerHost() {
    window.resize(900, 640);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// Filled in by the dialog's callback. `finished` tells a dialog that has not answered yet from one
// that answered with no date, since `result` is empty in both cases.
struct Opened {
  QPointer<CustomDatePickerDialog> dialog;
  bool finished = false;
  std::optional<QDateTime> result;
};

// The callback keeps a reference to `o`, so `o` must outlive the dialog. A failed ASSERT here
// leaves this helper and not the test that called it.
void open(DatePickerHost& h, Opened& o, const QDateTime& initial) {
  o.dialog = showCustomDatePicker(&h.window, initial, [&o](std::optional<QDateTime> r) {
    o.finished = true;
    o.result = r;
  });
  ASSERT_TRUE(o.dialog);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(o.dialog));
}

// The lookup is by type as well as by name: a widget with this name that is no QPushButton counts
// as missing. The function returns void because ASSERT_NE needs it.
void clickNamed(QWidget* root, const char* name) {
  auto* b = root->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(b, nullptr) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

TEST(CustomDatePicker, MonthGridAlwaysSixWeeksFromSunday) {
  struct Case {
    QDate month;
    QDate first;
    QDate last;
  };
  // Worked case: 1 March 2025 is a Saturday, so six February days come before it, from the 23rd,
  // and 41 days after 23 February is 5 April.
  const Case cases[] = {
      {QDate(2025, 6, 1), QDate(2025, 6, 1), QDate(2025, 7, 12)},   // begins on a Sunday
      {QDate(2025, 3, 10), QDate(2025, 2, 23), QDate(2025, 4, 5)},  // begins on a Saturday
      {QDate(2026, 2, 14), QDate(2026, 2, 1), QDate(2026, 3, 14)},  // 28 days from a Sunday
      {QDate(2025, 4, 1), QDate(2025, 3, 30), QDate(2025, 5, 10)},
  };
  for (const Case& c : cases) {
    // Two of the cases pass a day in mid-month (the 10th and the 14th): the grid depends on the
    // month and not on the day given.
    const QList<QDate> days = CustomDatePickerDialog::gerarDiasDoMes(c.month);
    // A fatal check, because first() and last() need a list that is not empty.
    ASSERT_EQ(days.size(), 42);
    EXPECT_EQ(days.first(), c.first) << c.month.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(days.last(), c.last) << c.month.toString(Qt::ISODate).toStdString();
    // Qt numbers the days of the week from Monday as 1 to Sunday as 7.
    EXPECT_EQ(days.first().dayOfWeek(), 7);
  }
}

TEST(CustomDatePicker, ClickedDayComesBackAtLocalMidnight) {
  DatePickerHost h;
  Opened o;
  // The initial time is away from midnight on purpose: the midnight found at the end can then come
  // from the clicked day alone and not from the value passed in.
  open(h, o, QDateTime(QDate(2025, 4, 17), QTime(15, 42, 10)));
  EXPECT_EQ(o.dialog->titleText(), QStringLiteral("Abril 2025"));
  // position 1 of April 2025 is Monday 31 March: the display follows it
  QTest::mouseClick(o.dialog->grid(), Qt::LeftButton, {}, o.dialog->grid()->cellRect(1).center());
  // The displayed month is given as its first day, whichever day was clicked.
  EXPECT_EQ(o.dialog->displayedMonth(), QDate(2025, 3, 1));
  EXPECT_EQ(o.dialog->titleText(), QStringLiteral("Março 2025"));
  clickNamed(o.dialog, "confirmar");
  // The answer may come after the click has returned, so the event loop is run until the callback
  // has fired.
  QTRY_VERIFY(o.finished);
  ASSERT_TRUE(o.result.has_value());
  EXPECT_EQ(o.result->date(), QDate(2025, 3, 31));
  EXPECT_EQ(o.result->time(), QTime(0, 0));
  EXPECT_EQ(o.result->timeSpec(), Qt::LocalTime);
}

TEST(CustomDatePicker, ConfirmWithoutClickKeepsInitialAndOtherExitsGiveNothing) {
  DatePickerHost h;
  // 09:30 is kept in the expected result below: an untouched selection is handed back whole and is
  // not cut to midnight as a clicked day is.
  const QDateTime initial(QDate(2025, 1, 20), QTime(9, 30));
  Opened a;
  open(h, a, initial);
  // One step back crosses the year (January 2025 to December 2024) and two forward reach February.
  // Browsing leaves the selection alone, so the confirmation still gives 20 January.
  clickNamed(a.dialog, "mesAnterior");
  EXPECT_EQ(a.dialog->displayedMonth(), QDate(2024, 12, 1));
  clickNamed(a.dialog, "proximoMes");
  clickNamed(a.dialog, "proximoMes");
  EXPECT_EQ(a.dialog->displayedMonth(), QDate(2025, 2, 1));
  clickNamed(a.dialog, "confirmar");
  QTRY_VERIFY(a.finished);
  EXPECT_EQ(a.result, std::optional<QDateTime>(initial)) << "time of day included";

  // A day is clicked before each exit, so a chosen date exists and the empty answer is due to the
  // exit itself. Position 10 of January 2025 is the 8th, as the grid starts on 29 December.
  for (const char* exit : {"cancelar", "limparData"}) {
    Opened o;
    open(h, o, initial);
    QTest::mouseClick(o.dialog->grid(), Qt::LeftButton, {}, o.dialog->grid()->cellRect(10).center());
    clickNamed(o.dialog, exit);
    // Waiting here also keeps `o` alive until the callback that refers to it has run; the next
    // turn of the loop destroys it.
    QTRY_VERIFY(o.finished);
    EXPECT_FALSE(o.result.has_value()) << exit;
  }
  Opened e;
  open(h, e, initial);
  // The key goes to whatever holds the focus, as a real key would, and to the dialog itself when
  // nothing does.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e.dialog.data(), Qt::Key_Escape);
  QTRY_VERIFY(e.finished);
  EXPECT_FALSE(e.result.has_value());
}

TEST(CustomDatePicker, MonthAndYearChooser) {
  DatePickerHost h;
  Opened o;
  open(h, o, QDateTime(QDate(2045, 11, 5), QTime(0, 0)));
  // With a date of 2045 open, the offered years run from 2000 up to that year.
  const QList<int> years = o.dialog->anosOferecidos();
  EXPECT_EQ(years.first(), 2000);
  EXPECT_EQ(years.last(), 2045);
  QTest::mouseClick(o.dialog->titleButton(), Qt::LeftButton);
  EXPECT_TRUE(o.dialog->showYearPicker());
  EXPECT_EQ(o.dialog->yearCombo()->currentText(), QStringLiteral("2045"));
  // Choosing a year keeps the month: November 2045 becomes November 2030.
  o.dialog->selecionarAno(2030);
  EXPECT_EQ(o.dialog->displayedMonth(), QDate(2030, 11, 1));
  EXPECT_TRUE(o.dialog->showYearPicker()) << "picking a year keeps the chooser open";
  // The month buttons count from zero, so position 2 is March. Picking a month closes the chooser,
  // unlike picking a year.
  QTest::mouseClick(o.dialog->monthButtons().at(2), Qt::LeftButton);
  EXPECT_EQ(o.dialog->displayedMonth(), QDate(2030, 3, 1));
  EXPECT_FALSE(o.dialog->showYearPicker());
  // Back to March 2045: the ten clicks below pass December at the ninth and reach January 2046,
  // one year past the end of the list.
  o.dialog->selecionarAno(2045);
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  clickNamed(o.dialog, "proximoMes");
  EXPECT_EQ(o.dialog->displayedMonth(), QDate(2046, 1, 1)) << "browsing is not bounded";
  EXPECT_EQ(o.dialog->yearCombo()->currentIndex(), -1) << "no year selected past the list";
  // The dialog is closed while `o`, which its callback refers to, still exists.
  o.dialog->reject();
}

TEST(CustomDateField, TypedDigitsAreMaskedAndOnlyRealDatesReported) {
  DatePickerHost h;
  // Every report is kept in order, so the checks on size() also catch a report too many, not just
  // a wrong date.
  QList<std::optional<QDateTime>> reports;
  auto* field = new CustomDateField(
      std::nullopt, [&](std::optional<QDateTime> d) { reports.append(d); }, QStringLiteral("Venc. inicial"), &h.window);
  field->show();
  field->input()->setFocus();
  // The box puts in the slash by itself: four digits typed become "31/02".
  QTest::keyClicks(field->input(), QStringLiteral("3102"));
  EXPECT_EQ(field->text(), QStringLiteral("31/02"));
  EXPECT_TRUE(reports.isEmpty()) << "day and month alone are no date";
  QTest::keyClicks(field->input(), QStringLiteral("2024"));
  EXPECT_EQ(field->text(), QStringLiteral("31/02/2024"));
  EXPECT_TRUE(reports.isEmpty()) << "31/02/2024 is refused";
  EXPECT_TRUE(field->hasInvalidText());

  // A single key erases the whole text. The erasure is reported even though the refused date
  // before it never was.
  field->input()->selectAll();
  QTest::keyClick(field->input(), Qt::Key_Backspace);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_FALSE(reports.last().has_value()) << "erasing everything reports none";

  // The letter is dropped and the typed slash is not doubled. 2024 is a leap year, so 29 February
  // is a real date, and the whole run of keys adds one report, at the complete date.
  QTest::keyClicks(field->input(), QStringLiteral("29a02/2024"));
  EXPECT_EQ(field->text(), QStringLiteral("29/02/2024"));
  ASSERT_EQ(reports.size(), 2);
  ASSERT_TRUE(reports.last().has_value());
  EXPECT_EQ(*reports.last(), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::LocalTime));
  EXPECT_FALSE(field->hasInvalidText());

  // The clear button empties the box, reports no date and then hides, as there is nothing left to
  // clear.
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(field->text().isEmpty());
  ASSERT_EQ(reports.size(), 3);
  EXPECT_FALSE(reports.last().has_value());
  EXPECT_FALSE(field->clearButton()->isVisible());

  field->setValue(QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
  EXPECT_EQ(field->text(), QStringLiteral("01/12/2025")) << "a new value from the screen";
  field->setValue(std::nullopt);
  EXPECT_TRUE(field->text().isEmpty());
}

// Tab selects the whole date: a letter typed over it (a slip, a shortcut's letter) keeps the
// date and reports nothing
TEST(CustomDateField, ALetterTypedOverTheDateKeepsIt) {
  DatePickerHost h;
  QList<std::optional<QDateTime>> reports;
  // The field starts with a date, so an empty `reports` at the end means that no key below counted
  // as an edit.
  auto* field = new CustomDateField(
      QDateTime(QDate(2028, 12, 31), QTime(0, 0)), [&](std::optional<QDateTime> d) { reports.append(d); },
      QStringLiteral("Validade"), &h.window);
  field->show();
  field->input()->setFocus();
  // "Zq" tries a second key as well: after the first letter is refused, the next one must still
  // find the date in place.
  for (const QString& typed : {QStringLiteral("a"), QStringLiteral("Zq")}) {
    field->input()->selectAll();
    QTest::keyClicks(field->input(), typed);
    EXPECT_EQ(field->text(), QStringLiteral("31/12/2028")) << typed.toStdString();
  }
  // The cursor goes to the end with nothing selected, so a letter is also refused when it would be
  // added rather than replace the date.
  field->input()->end(false);
  QTest::keyClick(field->input(), Qt::Key_X);
  EXPECT_EQ(field->text(), QStringLiteral("31/12/2028"));
  EXPECT_TRUE(reports.isEmpty());
}

TEST(CustomDateField, PickerResultFillsTheBoxAndCancelChangesNothing) {
  DatePickerHost h;
  QList<std::optional<QDateTime>> reports;
  auto* field = new CustomDateField(
      QDateTime(QDate(2025, 5, 10), QTime(0, 0)), [&](std::optional<QDateTime> d) { reports.append(d); },
      QStringLiteral("Venc. final"), &h.window);
  field->show();
  QTest::mouseClick(field->calendarButton(), Qt::LeftButton);
  // The QPointer turns null when the dialog is deleted. The wait for that below makes sure that
  // the second findChild cannot pick up the cancelled dialog.
  QPointer<CustomDatePickerDialog> dialog = h.window.findChild<CustomDatePickerDialog*>();
  QTRY_VERIFY(dialog);
  clickNamed(dialog, "cancelar");
  QTRY_VERIFY(!dialog);
  EXPECT_EQ(field->text(), QStringLiteral("10/05/2025"));
  EXPECT_TRUE(reports.isEmpty());

  QTest::mouseClick(field->calendarButton(), Qt::LeftButton);
  dialog = h.window.findChild<CustomDatePickerDialog*>();
  QTRY_VERIFY(dialog);
  // May 2025 begins on a Thursday: position 4 is the 1st, position 25 the 22nd
  QTest::mouseClick(dialog->grid(), Qt::LeftButton, {}, dialog->grid()->cellRect(25).center());
  clickNamed(dialog, "confirmar");
  // One report for the whole visit to the picker: the click on a day gives none by itself, and the
  // cancelled visit before it gave none either.
  QTRY_COMPARE(reports.size(), 1);
  EXPECT_EQ(*reports.first(), QDateTime(QDate(2025, 5, 22), QTime(0, 0), Qt::LocalTime));
  EXPECT_EQ(field->text(), QStringLiteral("22/05/2025"));
}

// A date field in a row as the NF-e import lays out its instalments (caption, field of at most
// 200 px, value, stretch) shows the whole date: its box is never narrower than the date's text.
TEST(CustomDateField, ARowOfFieldsKeepsTheWholeDateInView) {
  DatePickerHost h;
  auto* v = new QVBoxLayout(&h.window);
  QList<CustomDateField*> campos;
  // The same row is built with two width limits, 200 and 150 px; the narrower one puts more
  // pressure on the date's box.
  for (const int largura : {200, 150}) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Parcela 1:")));
    // An empty callback is enough, as nothing is edited here. The field has no parent yet and gets
    // the window as its parent when its row joins the window's layout.
    auto* campo = new CustomDateField(QDateTime(QDate(2027, 1, 31), QTime(0, 0)), {}, QStringLiteral("Vencimento"));
    campo->setMaximumWidth(largura);
    linha->addWidget(campo);
    linha->addWidget(new QLabel(QStringLiteral("R$ ")));
    auto* valor = new QLineEdit(QStringLiteral("1250.00"));
    valor->setMaximumWidth(160);
    linha->addWidget(valor);
    linha->addStretch();
    v->addLayout(linha);
    campos << campo;
  }
  v->addStretch();
  // The layout is worked out by posted events, so a few rounds are run before any width is
  // measured.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  for (CustomDateField* campo : campos) {
    QLineEdit* e = campo->input();
    ASSERT_EQ(e->text(), QStringLiteral("31/01/2027"));
    const int texto = e->fontMetrics().horizontalAdvance(e->text());
    // The box must hold the text with 4 px to spare: a date 70 px wide needs at least 74 px inside
    // the frame.
    EXPECT_GE(e->contentsRect().width() - 4, texto)
        << "a caixa tem " << e->contentsRect().width() << " px para " << texto << " px de data";
  }
}

// The time picker steps its hour and minute by the kit's arrow buttons above and below each box
// (a click away, no Tab stop: Tab goes from the hour to the minute), and by the arrow keys.
TEST(TimePicker, TheArrowsAboveAndBelowStepTheHourAndTheMinute) {
  QWidget janela;
  janela.resize(400, 300);
  janela.show();
  std::optional<QTime> escolhido;
  QPointer<AppDialog> d = showAppTimePicker(&janela, QTime(9, 30), [&](std::optional<QTime> t) { escolhido = t; });
  ASSERT_TRUE(d);
  auto* hora = d->findChild<QSpinBox*>(QStringLiteral("timeHour"));
  auto* minuto = d->findChild<QSpinBox*>(QStringLiteral("timeMinute"));
  ASSERT_TRUE(hora && minuto);
  // The steps build on each other: 09:30, 10:30, 10:29, 10:30 and 09:30 again. Changing their
  // order changes the expected times, and the arrow key test below starts from the 9 they end on.
  for (const auto& [nome, esperado] :
       {std::pair{"timeHourMais", QTime(10, 30)}, std::pair{"timeMinuteMenos", QTime(10, 29)},
        std::pair{"timeMinuteMais", QTime(10, 30)}, std::pair{"timeHourMenos", QTime(9, 30)}}) {
    SCOPED_TRACE(nome);
    auto* seta = d->findChild<AppIconButton*>(QString::fromLatin1(nome));
    ASSERT_NE(seta, nullptr);
    EXPECT_EQ(seta->focusPolicy(), Qt::NoFocus);
    // The pause is longer than AppButton::kGuardMs, so each click falls outside that interval
    // after the previous one.
    QTest::qWait(AppButton::kGuardMs + 30);
    seta->click();
    EXPECT_EQ(QTime(hora->value(), minuto->value()), esperado);
  }
  EXPECT_EQ(hora->buttonSymbols(), QAbstractSpinBox::NoButtons) << "the box's own arrows draw as bare lines";
  hora->setFocus();
  QTest::keyClick(hora, Qt::Key_Up);
  EXPECT_EQ(hora->value(), 10);
  // The arrow buttons lie between the two boxes on screen but take no focus, so one Tab reaches
  // the minute.
  QTest::keyClick(hora, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), minuto);
  d->reject();
}
