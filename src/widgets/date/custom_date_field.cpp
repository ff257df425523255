/*
 * Edits a date as masked text in a line edit, with buttons to clear it or open a calendar. User
 * edits pass through processarTexto, which masks them and reports a valid date or an emptied
 * field, but stays silent on partial or impossible text. value_ changes only through setValue, so
 * the owner must hand the reported value back. lastText_ holds the last accepted text for the mask
 * and for undoing letters, and refresh updates the border and clear button.
 */
#include "widgets/date/custom_date_field.h"

#include <algorithm>

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/date_formatter.h"
#include "core/utils/input_formatters.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"

namespace {

QToolButton* glyphButton(const QString& glyph, int size, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(MaterialIcons::glyph(glyph));
  b->setFont(MaterialIcons::font(size));
  b->setToolTip(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  // Without a focus policy, clicking a button leaves the focus where it was and Tab passes it by.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  // as wide as its glyph: a narrow row gives the room to the date, not to the buttons' padding
  b->setFixedSize(size + 6, size + 6);
  return b;
}

}  // namespace

CustomDateField::CustomDateField(std::optional<QDateTime> value,
                                 std::function<void(std::optional<QDateTime>)> onChanged, const QString& hint,
                                 QWidget* parent)
    : QFrame(parent), value_(std::move(value)), onChanged_(std::move(onChanged)), input_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("customDateField"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 6, 0);
  row->setSpacing(4);
  leading_ = glyphButton(QStringLiteral("calendar_today_rounded"), 18, {}, this);
  leading_->setObjectName(QStringLiteral("dateLeadingIcon"));
  row->addWidget(leading_);
  input_->setObjectName(QStringLiteral("dateInput"));
  input_->setFrame(false);
  input_->setPlaceholderText(hint);
  input_->setInputMethodHints(Qt::ImhDate | Qt::ImhDigitsOnly);
  input_->setText(value_ ? DateFormatter::formatDate(*value_) : QString());
  lastText_ = input_->text();
  // a whole date stays in view in a narrow row (the box's font is the style sheet's below)
  QFont fonte = input_->font();
  fonte.setPixelSize(13);
  fonte.setWeight(QFont::DemiBold);
  input_->setMinimumWidth(QFontMetrics(fonte).horizontalAdvance(QStringLiteral("00/00/0000")) + 8);
  row->addWidget(input_, 1);
  clear_ = glyphButton(QStringLiteral("close_rounded"), 16, QStringLiteral("Limpar data"), this);
  clear_->setObjectName(QStringLiteral("dateClear"));
  row->addWidget(clear_);
  calendar_ = glyphButton(QStringLiteral("event_rounded"), 18, QStringLiteral("Abrir calendário"), this);
  calendar_->setObjectName(QStringLiteral("dateCalendar"));
  row->addWidget(calendar_);
  // a row that caps the box never squeezes the date under its buttons (summed by hand: the children
  // are not shown yet, so the layout would leave them out)
  const QMargins m = row->contentsMargins();
  // Four widgets in the row make three gaps. Here that is 14 for margins, 12 for gaps and 24 + 22
  // + 24 for the buttons, 96 in all plus the input's minimum width. The clear button counts even
  // while hidden, so its appearance does not squeeze the date.
  setMinimumWidth(m.left() + m.right() + 3 * row->spacing() + leading_->width() + input_->minimumWidth() +
                  clear_->width() + calendar_->width());

  // Focus changes and keys go to the line edit rather than to this frame, so a filter is needed to
  // see them.
  input_->installEventFilter(this);
  // textEdited fires for user edits but not for setText, so the rewrites made in processarTexto,
  // setValue and the calendar callback do not loop back here.
  connect(input_, &QLineEdit::textEdited, this, &CustomDateField::processarTexto);
  connect(leading_, &QToolButton::clicked, this, &CustomDateField::abrirDatePicker);
  connect(calendar_, &QToolButton::clicked, this, &CustomDateField::abrirDatePicker);
  connect(clear_, &QToolButton::clicked, this, [this] {
    // clear() does not emit textEdited, so the remembered text, the look and the report are
    // handled here.
    input_->clear();
    lastText_.clear();
    refresh();
    if (onChanged_) onChanged_(std::nullopt);
  });
  connect(AppColors::notifier(), &AppColors::primaryChanged, this, &CustomDateField::refresh);
  refresh();
}

QString CustomDateField::text() const { return input_->text(); }

// Ten characters is the full length of dd/mm/aaaa: 31/02/2024 is invalid, while 12/03/20 is merely
// unfinished and does not count here.
bool CustomDateField::hasInvalidText() const {
  return input_->text().size() >= 10 && !DateFormatter::parseFormattedDate(input_->text()).isValid();
}

// Unlike hasInvalidText, this also counts unfinished text such as 12/0. An empty or blank field
// counts as no date on purpose and gives false.
bool CustomDateField::textoSemData() const {
  const QString t = input_->text().trimmed();
  return !t.isEmpty() && !DateFormatter::parseFormattedDate(t).isValid();
}

CustomDateField* CustomDateField::comTextoSemData(const QWidget* raiz) {
  if (!raiz) return nullptr;
  // Visibility is judged relative to raiz, so fields hidden inside it are skipped even if raiz
  // itself is not on screen.
  for (CustomDateField* f : raiz->findChildren<CustomDateField*>())
    if (f->isVisibleTo(raiz) && f->textoSemData()) return f;
  return nullptr;
}

// Returns true when a field was refused and false when nothing stands in the way. The message
// names the field by its accessible name, if it has one.
bool CustomDateField::recusarTextoSemData(QWidget* raiz) {
  CustomDateField* f = comTextoSemData(raiz);
  if (!f) return false;
  const QString nome = f->input_->accessibleName();
  showBlurredPopup(raiz,
                   QStringLiteral("A data \"%1\"%2 está incompleta ou não existe. Informe dia, mês e ano "
                                  "(dd/mm/aaaa) ou limpe o campo.")
                       .arg(f->text().trimmed(), nome.isEmpty() ? QString() : QStringLiteral(" em ") + nome),
                   QStringLiteral("Data Inválida"), PopupType::warning);
  f->input_->setFocus(Qt::OtherFocusReason);
  f->refresh();
  return true;
}

// Returning true consumes the key; returning false leaves Enter to the usual handling, as when the
// dialog has no confirming button. Enter with a modifier such as Ctrl is not treated here, but the
// keypad's Enter is.
bool CustomDateField::eventFilter(QObject* watched, QEvent* event) {
  // a date left half typed shows as wrong once the field is left
  if (watched == input_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn)) refresh();
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // Enter goes on to the next field, as the kit's text fields do, past the calendar's buttons;
      // the last field of a dialog confirms it
      if (AppKeyboardNavigation::enterConfirmsDialog(input_)) return false;
      if (qobject_cast<QDialog*>(input_->window()) && AppKeyboardNavigation::isLastField(input_)) {
        if (AppButton* confirma = AppButton::confirmadorDe(input_->window())) {
          confirma->click();
          return true;
        }
        return false;
      }
      AppKeyboardNavigation::nextFocus(input_);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CustomDateField::processarTexto(const QString& edited) {
  // a letter never edits a date: typed over a selected date it would erase it
  if (std::any_of(edited.cbegin(), edited.cend(), [](QChar c) { return c.isLetter(); })) {
    // The rejected text may be longer than the restored one, so the cursor is capped: pasting
    // letters into an empty field puts it at 0.
    const int cursor = std::min(input_->cursorPosition(), static_cast<int>(lastText_.size()));
    input_->setText(lastText_);
    input_->setCursorPosition(cursor);
    return;
  }
  // the mask keeps digits only and puts the slashes back as the text grows
  DateInputFormatter formatter;
  const TextEditValue masked =
      formatter.formatEditUpdate({lastText_, static_cast<int>(lastText_.size())}, {edited, input_->cursorPosition()});
  // Rewriting only when the mask changed something leaves the line edit's own cursor alone
  // otherwise.
  if (masked.text != edited) {
    input_->setText(masked.text);
    input_->setCursorPosition(masked.cursor);
  }
  lastText_ = masked.text;
  // onChanged_ may call setValue straight away. With this flag up, setValue stores the value but
  // does not rewrite the text under the user's cursor.
  processing_ = true;
  const QDateTime parsed = DateFormatter::parseFormattedDate(masked.text);
  // Text that is neither a date nor empty reports nothing, so the owner keeps the previous value
  // until the date is complete.
  if (parsed.isValid()) {
    if (onChanged_) onChanged_(parsed);
  } else if (masked.text.trimmed().isEmpty()) {
    if (onChanged_) onChanged_(std::nullopt);
  }
  processing_ = false;
  refresh();
}

// The comparison has to precede the move. value_ is stored even on the early returns, which skip
// just the text update.
void CustomDateField::setValue(std::optional<QDateTime> value) {
  const bool differs = value.has_value() != value_.has_value() || (value && value_ && *value != *value_);
  value_ = std::move(value);
  if (!differs || processing_) return;
  // typed text that already stands for the new value stays as typed
  const QDateTime typed = DateFormatter::parseFormattedDate(input_->text());
  // Only the day is compared, so a value of 10/03/2024 14:30 leaves a typed 10/03/2024 untouched.
  if (value_ && typed.isValid() && typed.date() == value_->date()) return;
  input_->setText(value_ ? DateFormatter::formatDate(*value_) : QString());
  lastText_ = input_->text();
  refresh();
}

// Opens at the current value, or at today when there is none. Closing without a choice changes
// nothing. The text is written before onChanged_, so a setValue made from it finds the chosen day
// already shown.
void CustomDateField::abrirDatePicker() {
  QPointer<CustomDateField> self(this);
  showCustomDatePicker(this, value_ ? *value_ : QDateTime::currentDateTime(), [self](std::optional<QDateTime> chosen) {
    if (!self || !chosen) return;
    self->processing_ = false;
    self->input_->setText(DateFormatter::formatDate(*chosen));
    self->lastText_ = self->input_->text();
    self->refresh();
    if (self->onChanged_) self->onChanged_(chosen);
  });
}

void CustomDateField::refresh() {
  const QString primary = AppColors::primary().name();
  clear_->setVisible(!input_->text().isEmpty());
  // Unfinished text turns the border red only once the input has lost focus, so typing 12/0 is not
  // flagged midway; a complete impossible date is flagged at once.
  const bool invalid = hasInvalidText() || (textoSemData() && !input_->hasFocus());
  setStyleSheet(QStringLiteral("QFrame#customDateField { background:#FFFFFF; border:1px solid %1; border-radius:10px; }"
                               "QLineEdit#dateInput { color:#0F172A; font-size:13px; font-weight:600; "
                               "background:transparent; border:none; padding:0px; }"
                               "QToolButton { border:none; background:transparent; }"
                               "QToolButton#dateLeadingIcon, QToolButton#dateCalendar { color:%2; }"
                               "QToolButton#dateClear { color:#94A3B8; }")
                    .arg(invalid ? QStringLiteral("#EF4444") : QStringLiteral("#E2E8F0"), primary));
}
