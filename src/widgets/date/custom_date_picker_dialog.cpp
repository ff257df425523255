/*
 * Builds a month calendar dialog and reports its outcome through a callback. Three values drive
 * the display: the selected date-time, the first day of the displayed month and the flag for the
 * month and year chooser. The navigation and selection methods change these and then call
 * refresh(), which rewrites the labels, the visible page, the grid and the button styles from
 * them. The grid holds only copies handed over by setState() and answers clicks with a signal that
 * leads back into selecionarDia(). Confirming emits the date before it accepts, and
 * showCustomDatePicker() relies on that order.
 */
#include "widgets/date/custom_date_picker_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"

namespace {

// HexRgb gives "#rrggbb" without alpha, ready to be inserted into the style sheets below.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

// Returns the label without text; callers fill it afterwards, or leave it to refresh(). The parent
// owns it.
QLabel* styledLabel(const QString& css, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setStyleSheet(css);
  return l;
}

// `glyph` is an icon name, looked up here. The button shows the icon as ordinary text, so the icon
// font has to be set as well.
QPushButton* iconButton(const QString& glyph, QWidget* parent) {
  auto* b = new QPushButton(MaterialIcons::glyph(glyph), parent);
  b->setFont(MaterialIcons::font(20));
  b->setFixedSize(34, 34);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton { color:#475569; background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:8px; } QPushButton:hover { background:#F8FAFC; }"));
  return b;
}

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

}  // namespace

// ---------------------------------------------------------------------------------------

AppDatePickerGrid::AppDatePickerGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("datePickerGrid"));
  setCursor(Qt::PointingHandCursor);
  // At this minimum a cell is (300 - 12) / 7 = 41 wide and (220 - 10) / 6 = 35 high, so the 34
  // pixel circle drawn by paintEvent() still fits.
  setMinimumSize(300, 220);
}

// Stores copies and schedules a repaint. `days` must start on a Sunday and hold at most 42
// entries, because painting and hit testing take row and column from the index alone.
void AppDatePickerGrid::setState(const QList<QDate>& days, const QDate& month, const QDate& selected) {
  days_ = days;
  month_ = month;
  selected_ = selected;
  update();
}

// Shared by painting and hit testing, so a click lands on the day that is drawn there. Integer
// division leaves spare pixels at the right and bottom edges. At 420 x 290 a cell is 58 x 46, and
// position 9 is column 2, row 1, hence at x = 120, y = 48.
QRect AppDatePickerGrid::cellRect(int position) const {
  const int spacing = 2;
  const int w = (width() - 6 * spacing) / 7;
  const int h = (height() - 5 * spacing) / 6;
  return QRect((position % 7) * (w + spacing), (position / 7) * (h + spacing), w, h);
}

void AppDatePickerGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = AppColors::primary();
  for (int i = 0; i < days_.size(); ++i) {
    const QDate& d = days_.at(i);
    const QRect cell = cellRect(i);
    // QRect::center() is a whole pixel, so the offset is 16.5 rather than half of 34: the circle's
    // middle then falls half a pixel further on, at the centre of that pixel.
    const QRectF circle(cell.center().x() - 16.5, cell.center().y() - 16.5, 34, 34);
    QFont f = font();
    f.setPixelSize(13);
    const bool isSelected = d == selected_;
    // The order is shadow, disc, dot, then number, each drawn over the one before. The pen is off
    // for the shapes so that they get no outline, and must be set to white again before the text,
    // which is drawn with the pen.
    if (isSelected) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 20));
      p.drawEllipse(circle.translated(0, 3));
      p.setBrush(primary);
      p.drawEllipse(circle);
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(circle.center().x() - 1.5, circle.bottom() - 6, 3, 3));
      f.setWeight(QFont::ExtraBold);
      p.setPen(Qt::white);
    } else {
      f.setWeight(QFont::DemiBold);
      const int column = i % 7;
      // Selection takes precedence over everything, and a day outside the month is grey even on a
      // weekend. Only days of the displayed month get the weekend colour, in columns 0 (Sunday)
      // and 6 (Saturday).
      if (d.month() != month_.month() || d.year() != month_.year()) {
        p.setPen(QColor(0xCB, 0xD5, 0xE1));
      } else if (column == 0 || column == 6) {
        p.setPen(primary);
      } else {
        p.setPen(QColor(0x1E, 0x29, 0x3B));
      }
    }
    p.setFont(f);
    p.drawText(circle, Qt::AlignCenter, QString::number(d.day()));
  }
}

// The whole cell reacts, not just the circle, while a release in the 2 pixel gap between cells
// emits nothing.
void AppDatePickerGrid::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < days_.size(); ++i) {
    if (cellRect(i).contains(event->position().toPoint())) {
      emit dayClicked(days_.at(i));
      // Leave at once: the slot connected by the dialog ends in setState(), which replaces days_
      // while this loop is still standing on it.
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------

const QStringList& CustomDatePickerDialog::mesesNomes() {
  static const QStringList names{QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                                 QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                                 QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                                 QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
  return names;
}

// Monday comes first to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday;
// refresh() therefore indexes with dayOfWeek() - 1. The column headings below start on Sunday
// instead, so the two lists can't share an index.
const QStringList& CustomDatePickerDialog::diasSemanaExtenso() {
  static const QStringList names{QStringLiteral("Segunda-feira"), QStringLiteral("Terça-feira"),
                                 QStringLiteral("Quarta-feira"),  QStringLiteral("Quinta-feira"),
                                 QStringLiteral("Sexta-feira"),   QStringLiteral("Sábado"),
                                 QStringLiteral("Domingo")};
  return names;
}

const QStringList& CustomDatePickerDialog::cabecalhosDias() {
  static const QStringList names{QStringLiteral("Dom"), QStringLiteral("Seg"), QStringLiteral("Ter"),
                                 QStringLiteral("Qua"), QStringLiteral("Qui"), QStringLiteral("Sex"),
                                 QStringLiteral("Sáb")};
  return names;
}

// Works back from day 1 to the Sunday on or before it. For May 2024 day 1 is a Wednesday, so
// fromSunday is 3 and the list runs from 28 April to 8 June. Five weeks would not always do: an
// offset of 6 plus 31 days needs 37 cells.
QList<QDate> CustomDatePickerDialog::gerarDiasDoMes(const QDate& month) {
  const QDate first = firstOfMonth(month);
  const int fromSunday = first.dayOfWeek() % 7;  // Sunday 0 .. Saturday 6
  const QDate start = first.addDays(-fromSunday);
  QList<QDate> days;
  days.reserve(42);
  for (int i = 0; i < 42; ++i) days.append(start.addDays(i));
  return days;
}

// Builds both pages once; later changes only go through refresh(). Of firstDate and lastDate just
// the years are kept, and they decide what the year list offers. displayed_ is held on day 1,
// which keeps addMonths() from shortening dates: 31 January plus one month would become the end of
// February.
CustomDatePickerDialog::CustomDatePickerDialog(QWidget* context, const QDateTime& initialDate,
                                               const QDateTime& firstDate, const QDateTime& lastDate)
    : AppOverlayDialog(context, 0.45, true),
      selected_(initialDate),
      displayed_(firstOfMonth(initialDate.date())),
      firstYear_(firstDate.date().year()),
      lastYear_(lastDate.date().year()) {
  setObjectName(QStringLiteral("customDatePicker"));
  setCardMaxWidth(680);
  QWidget* c = card();
  c->setFixedHeight(470);
  c->setStyleSheet(QStringLiteral("QWidget#appDialogCard { border-radius:20px; border:none; }"));
  const QString primary = hex(AppColors::primary());

  auto* row = new QHBoxLayout(c);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* left = new QFrame(c);
  left->setObjectName(QStringLiteral("datePickerSide"));
  left->setFixedWidth(210);
  left->setStyleSheet(
      QStringLiteral("QFrame#datePickerSide { background:#F8FAFC; border:none; "
                     "border-right:1.5px solid #EEF2F6; border-top-left-radius:20px; "
                     "border-bottom-left-radius:20px; }"));
  auto* side = new QVBoxLayout(left);
  side->setContentsMargins(24, 24, 24, 24);
  side->setSpacing(2);
  side->addWidget(styledLabel(QStringLiteral("color:#334155; font-size:16px; font-weight:700;"), left));
  // The cast relies on item 0 being the label added just above, so nothing may be put into this
  // layout ahead of it.
  static_cast<QLabel*>(side->itemAt(0)->widget())->setText(QStringLiteral("Selecionar data"));
  side->addStretch(1);
  weekday_ = styledLabel(QStringLiteral("color:%1; font-size:14px; font-weight:600;").arg(primary), left);
  dayNumber_ = styledLabel(QStringLiteral("color:#1E293B; font-size:56px; font-weight:800;"), left);
  QFont big = dayNumber_->font();
  big.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
  dayNumber_->setFont(big);
  monthName_ = styledLabel(QStringLiteral("color:#1E293B; font-size:20px; font-weight:700;"), left);
  year_ = styledLabel(QStringLiteral("color:#64748B; font-size:15px; font-weight:500;"), left);
  for (QLabel* l : {weekday_, dayNumber_, monthName_, year_}) side->addWidget(l);
  side->addStretch(1);
  auto* clearChip = new QPushButton(left);
  clearChip->setObjectName(QStringLiteral("limparData"));
  clearChip->setCursor(Qt::PointingHandCursor);
  auto* chipRow = new QHBoxLayout(clearChip);
  chipRow->setContentsMargins(12, 8, 12, 8);
  chipRow->setSpacing(8);
  auto* chipIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("calendar_today_outlined")), clearChip);
  chipIcon->setFont(MaterialIcons::font(14));
  chipIcon->setStyleSheet(QStringLiteral("color:%1; background:transparent; border:none;").arg(primary));
  auto* chipText = new QLabel(QStringLiteral("Limpar data"), clearChip);
  chipText->setStyleSheet(
      QStringLiteral("color:#475569; font-size:12px; font-weight:600; background:transparent; border:none;"));
  chipRow->addWidget(chipIcon);
  chipRow->addWidget(chipText);
  chipRow->addStretch(1);
  // A QPushButton takes its size hint from its own text and icon, not from a layout placed inside
  // it. This one has neither, so the height for the inner labels is set by hand.
  clearChip->setMinimumHeight(34);
  clearChip->setStyleSheet(
      QStringLiteral("QPushButton#limparData { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:8px; } QPushButton#limparData:hover { background:#F1F5F9; }"));
  // Clearing ends the dialog just as cancelling does: through reject(), so showCustomDatePicker()
  // passes std::nullopt to its callback.
  connect(clearChip, &QPushButton::clicked, this, &QDialog::reject);
  side->addWidget(clearChip);
  row->addWidget(left);

  auto* right = new QWidget(c);
  auto* col = new QVBoxLayout(right);
  col->setContentsMargins(24, 20, 24, 20);
  col->setSpacing(0);
  auto* header = new QHBoxLayout;
  auto* prev = iconButton(QStringLiteral("chevron_left_rounded"), right);
  prev->setObjectName(QStringLiteral("mesAnterior"));
  auto* next = iconButton(QStringLiteral("chevron_right_rounded"), right);
  next->setObjectName(QStringLiteral("proximoMes"));
  title_ = new QPushButton(right);
  title_->setObjectName(QStringLiteral("datePickerTitle"));
  title_->setCursor(Qt::PointingHandCursor);
  title_->setStyleSheet(
      QStringLiteral("QPushButton { border:none; background:transparent; } "
                     "QPushButton:hover { background:#F1F5F9; border-radius:8px; }"));
  title_->setMinimumHeight(34);
  auto* titleRow = new QHBoxLayout(title_);
  titleRow->setContentsMargins(8, 0, 4, 0);
  titleRow->setSpacing(6);
  titleText_ =
      styledLabel(QStringLiteral("color:#1E293B; font-size:17px; font-weight:800; background:transparent;"), title_);
  titleArrow_ = styledLabel(QStringLiteral("color:#1E293B; background:transparent;"), title_);
  titleArrow_->setFont(MaterialIcons::font(22));
  titleRow->addWidget(titleText_);
  titleRow->addWidget(titleArrow_);
  header->addWidget(prev);
  header->addStretch(1);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(next);
  col->addLayout(header);
  col->addSpacing(14);
  connect(prev, &QPushButton::clicked, this, &CustomDatePickerDialog::mesAnterior);
  connect(next, &QPushButton::clicked, this, &CustomDatePickerDialog::proximoMes);
  connect(title_, &QPushButton::clicked, this, &CustomDatePickerDialog::toggleYearPicker);

  body_ = new QStackedWidget(right);
  auto* dayPage = new QWidget(body_);
  auto* dayCol = new QVBoxLayout(dayPage);
  dayCol->setContentsMargins(0, 0, 0, 0);
  dayCol->setSpacing(6);
  auto* heads = new QHBoxLayout;
  heads->setSpacing(2);
  // Columns 0 and 6, Sunday and Saturday, get the primary colour, as the grid does for their days.
  // The spacing of 2 equals the gap in cellRect(), and equal stretch keeps the headings over their
  // columns.
  for (int i = 0; i < 7; ++i) {
    auto* h = styledLabel(QStringLiteral("color:%1; font-size:12px; font-weight:700;")
                              .arg(i == 0 || i == 6 ? primary : QStringLiteral("#475569")),
                          dayPage);
    h->setText(cabecalhosDias().at(i));
    h->setAlignment(Qt::AlignCenter);
    heads->addWidget(h, 1);
  }
  dayCol->addLayout(heads);
  auto* divider = new QFrame(dayPage);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:#F1F5F9; border:none;"));
  dayCol->addWidget(divider);
  grid_ = new AppDatePickerGrid(dayPage);
  dayCol->addWidget(grid_, 1);
  connect(grid_, &AppDatePickerGrid::dayClicked, this, &CustomDatePickerDialog::selecionarDia);
  // This must stay the first page and the month page the second: refresh() selects them by index,
  // 0 for days and 1 for months.
  body_->addWidget(dayPage);

  auto* monthPage = new QWidget(body_);
  auto* monthCol = new QVBoxLayout(monthPage);
  monthCol->setContentsMargins(0, 0, 0, 0);
  monthCol->setSpacing(8);
  auto* yearRow = new QHBoxLayout;
  yearRow->addStretch(1);
  auto* yearCaption = styledLabel(QStringLiteral("color:#334155; font-size:13px; font-weight:700;"), monthPage);
  yearCaption->setText(QStringLiteral("Ano: "));
  yearRow->addWidget(yearCaption);
  years_ = new QComboBox(monthPage);
  years_->setObjectName(QStringLiteral("anoCombo"));
  // The year is stored as item data too, so that refresh() can find an entry with findData() and
  // the handler below can read a number back.
  for (int y = firstYear_; y <= lastYear_; ++y) years_->addItem(QString::number(y), y);
  // activated fires only when the user picks an entry. currentIndexChanged would also fire from
  // setCurrentIndex() in refresh() and lead back into selecionarAno().
  connect(years_, &QComboBox::activated, this, [this](int i) { selecionarAno(years_->itemData(i).toInt()); });
  yearRow->addWidget(years_);
  yearRow->addStretch(1);
  monthCol->addLayout(yearRow);
  auto* months = new QGridLayout;
  months->setSpacing(8);
  for (int m = 1; m <= 12; ++m) {
    auto* b = new QPushButton(mesesNomes().at(m - 1), monthPage);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    connect(b, &QPushButton::clicked, this, [this, m] { selecionarMes(m); });
    // Three months to a row: May, m = 5, goes to row 1, column 1. The append below keeps month m
    // at index m - 1, which refresh() counts on.
    months->addWidget(b, (m - 1) / 3, (m - 1) % 3);
    monthButtons_.append(b);
  }
  monthCol->addLayout(months);
  monthCol->addStretch(1);
  body_->addWidget(monthPage);
  col->addWidget(body_, 1);

  col->addSpacing(8);
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancelar"), right);
  cancel->setObjectName(QStringLiteral("cancelar"));
  cancel->setCursor(Qt::PointingHandCursor);
  cancel->setStyleSheet(
      QStringLiteral("QPushButton { color:#475569; background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:10px; padding:10px 18px; font-size:13px; font-weight:600; } "
                     "QPushButton:hover { background:#F8FAFC; }"));
  auto* confirm = new QPushButton(QStringLiteral("Confirmar"), right);
  confirm->setObjectName(QStringLiteral("confirmar"));
  confirm->setCursor(Qt::PointingHandCursor);
  // Empties the button's own caption, since the icon and text labels laid out inside it would
  // otherwise be drawn over it.
  confirm->setText(QString());
  auto* confirmRow = new QHBoxLayout(confirm);
  confirmRow->setContentsMargins(20, 10, 20, 10);
  confirmRow->setSpacing(8);
  auto* confirmIcon = styledLabel(QStringLiteral("color:#FFFFFF; background:transparent;"), confirm);
  confirmIcon->setFont(MaterialIcons::font(16));
  confirmIcon->setText(MaterialIcons::glyph(QStringLiteral("check_circle_outline_rounded")));
  auto* confirmText =
      styledLabel(QStringLiteral("color:#FFFFFF; font-size:13px; font-weight:700; background:transparent;"), confirm);
  confirmText->setText(QStringLiteral("Confirmar"));
  confirmRow->addWidget(confirmIcon);
  confirmRow->addWidget(confirmText);
  // Without text the button's own hint knows nothing of the labels, so the inner layout supplies
  // the minimum size. It has to be asked after both labels have been added.
  confirm->setMinimumSize(confirmRow->sizeHint());
  confirm->setStyleSheet(
      QStringLiteral("QPushButton { background:%1; border:none; border-radius:10px; }").arg(primary));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm, &QPushButton::clicked, this, &CustomDatePickerDialog::confirmar);
  footer->addWidget(cancel);
  footer->addSpacing(10);
  footer->addWidget(confirm);
  col->addLayout(footer);
  row->addWidget(right, 1);

  new AppFocusTrap(this);
  // Must come after everything is built: refresh() dereferences the labels, the grid, the year
  // list and all twelve month buttons.
  refresh();
}

QString CustomDatePickerDialog::titleText() const { return titleText_->text(); }

// Counts over the same range as the year list, both ends included; empty if the first year is
// greater than the last.
QList<int> CustomDatePickerDialog::anosOferecidos() const {
  QList<int> out;
  for (int y = firstYear_; y <= lastYear_; ++y) out.append(y);
  return out;
}

// Moves only the view; the selected date stays as it is. From January this goes on to December of
// the year before.
void CustomDatePickerDialog::mesAnterior() {
  displayed_ = displayed_.addMonths(-1);
  refresh();
}

void CustomDatePickerDialog::proximoMes() {
  displayed_ = displayed_.addMonths(1);
  refresh();
}

void CustomDatePickerDialog::toggleYearPicker() {
  showYearPicker_ = !showYearPicker_;
  refresh();
}

// The time of the initial date is lost with the first click: starting from 14:30, clicking that
// same day gives the start of the day. `day` may refer to an element of the grid's own list, which
// refresh() replaces, so read it only before that call.
void CustomDatePickerDialog::selecionarDia(const QDate& day) {
  selected_ = day.startOfDay(Qt::LocalTime);  // midnight did not exist on some days
  // Clicking one of the grey days turns the view to its month: 30 April in the grid for May brings
  // up April.
  if (day.month() != displayed_.month() || day.year() != displayed_.year()) displayed_ = firstOfMonth(day);
  refresh();
}

// Leaves the chooser open so that a month can be picked next; selecionarMes() is the one that
// returns to the days.
void CustomDatePickerDialog::selecionarAno(int year) {
  displayed_ = QDate(year, displayed_.month(), 1);
  refresh();
}

void CustomDatePickerDialog::selecionarMes(int month) {
  displayed_ = QDate(displayed_.year(), month, 1);
  showYearPicker_ = false;
  refresh();
}

void CustomDatePickerDialog::confirmar() {
  // Emit before accept(): accept() triggers finished, and its handler in showCustomDatePicker()
  // reads the date that this signal stores.
  emit dateChosen(selected_);
  accept();
}

// Rewrites everything from the current state, so it may be called any number of times. An invalid
// selected date leaves the four labels of the side panel empty.
void CustomDatePickerDialog::refresh() {
  const QDate d = selected_.date();
  weekday_->setText(d.isValid() ? diasSemanaExtenso().value(d.dayOfWeek() - 1) : QString());
  dayNumber_->setText(d.isValid() ? QString::number(d.day()) : QString());
  monthName_->setText(d.isValid() ? mesesNomes().value(d.month() - 1) : QString());
  year_->setText(d.isValid() ? QString::number(d.year()) : QString());
  titleText_->setText(mesesNomes().value(displayed_.month() - 1) + QLatin1Char(' ') +
                      QString::number(displayed_.year()));
  titleArrow_->setText(MaterialIcons::glyph(showYearPicker_ ? QStringLiteral("arrow_drop_up_rounded")
                                                            : QStringLiteral("arrow_drop_down_rounded")));
  // Needs the new title and arrow in place, since the width comes from the inner layout. The
  // button's own hint would not grow for a longer month name.
  title_->setMinimumWidth(title_->layout()->sizeHint().width());
  body_->setCurrentIndex(showYearPicker_ ? 1 : 0);
  grid_->setState(gerarDiasDoMes(displayed_), displayed_, d);
  const int yearIndex = years_->findData(displayed_.year());
  years_->setCurrentIndex(yearIndex);  // -1 past the offered years: none shown
  const QString primary = hex(AppColors::primary());
  for (int m = 1; m <= 12; ++m) {
    // Marks the month on view, which can differ from the month of the selected date.
    const bool current = m == displayed_.month();
    monthButtons_.at(m - 1)->setStyleSheet(
        QStringLiteral("QPushButton { background:%1; color:%2; border:none; border-radius:8px; font-size:12px; "
                       "font-weight:700; }")
            .arg(current ? primary : QStringLiteral("#F1F5F9"),
                 current ? QStringLiteral("#FFFFFF") : QStringLiteral("#334155")));
  }
}

CustomDatePickerDialog* showCustomDatePicker(QWidget* context, const QDateTime& initialDate,
                                             std::function<void(std::optional<QDateTime>)> onResult,
                                             const QDateTime& firstDate, const QDateTime& lastDate) {
  auto* dialog = new CustomDatePickerDialog(context, initialDate, firstDate, lastDate);
  // Both handlers run after this function may have returned, so they share the value through a
  // shared_ptr instead of a local. It stays empty until dateChosen arrives.
  auto chosen = std::make_shared<std::optional<QDateTime>>();
  QObject::connect(dialog, &CustomDatePickerDialog::dateChosen, dialog, [chosen](const QDateTime& d) { *chosen = d; });
  // An empty onResult is allowed. Both connections are made before openOver(), so no outcome can
  // be missed.
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen, onResult = std::move(onResult)](int result) {
    if (onResult) onResult(result == QDialog::Accepted ? *chosen : std::nullopt);
  });
  dialog->openOver();
  return dialog;
}
