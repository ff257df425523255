/*
 * Builds a captioned one-line entry box with a note or error line, and derives password, money,
 * number, quantity and percentage boxes from it. The derived constructors adjust the Options
 * before the base constructor runs, since the base lays out its widgets from them once. A
 * keystroke goes from the line edit through applyFormatters, which rewrites the text, records it
 * and then reports it; text set by code takes setText and skips the formatters. lastText_ and
 * lastCursor_ carry the previous state from one edit to the next, so both paths keep them current.
 * Changes to focus, error, note or enabled state end in refreshBox, which redraws from options_.
 */
#include "widgets/form/app_text_field.h"

#include "widgets/button/app_button.h"
#include "widgets/form/leitor_codigo_guarda.h"

#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/app_field_glossary.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "widgets/form/app_field_box.h"
#include "widgets/form/leitor_codigo_guarda.h"

namespace {

// A style sheet rule that tests a dynamic property is not re-evaluated when the property changes.
// Dropping and reapplying the style makes the new value take effect.
void repolishField(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

QLabel* fieldGlyphLabel(const QString& name, int size, const char* objectName, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(name), parent);
  l->setObjectName(QString::fromLatin1(objectName));
  l->setFont(MaterialIcons::font(size));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLabel* cell(const QString& text, const char* objectName, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(objectName));
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(40);
  return l;
}

}  // namespace

// The parameter is moved into options_ first, so the body must read options_ and never `options`.
// Box, input and message row all have to exist before setFieldEnabled near the end, because it
// calls refreshBox, which touches each of them.
AppTextField::AppTextField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setProperty(AppKeyboardNavigation::kCampoCompostoProperty, true);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);

  if (!options_.label.isEmpty()) {
    auto* caption = new QHBoxLayout();
    caption->setSpacing(4);
    auto* label = new QLabel(options_.label, this);
    label->setObjectName(QStringLiteral("fieldCaption"));
    caption->addWidget(label);
    if (options_.isRequired) {
      auto* star = new QLabel(QStringLiteral("*"), this);
      star->setObjectName(QStringLiteral("fieldRequired"));
      caption->addWidget(star);
    }
    const QString help = options_.tooltip.isEmpty() ? AppFieldGlossary::getHintFor(options_.label) : options_.tooltip;
    // With neither a tooltip nor a glossary entry for the label, no help icon is made.
    if (!help.isEmpty()) {
      auto* icon = fieldGlyphLabel(QStringLiteral("help_outline_rounded"), 14, "fieldHelp", this);
      icon->setToolTip(help);
      icon->setCursor(Qt::WhatsThisCursor);
      caption->addSpacing(2);
      caption->addWidget(icon);
    }
    caption->addStretch(1);
    col->addLayout(caption);
  }

  box_ = new AppFieldBox(0.15, this);
  box_->setMinimumHeight(42);
  boxRow_ = new QHBoxLayout(box_);
  boxRow_->setContentsMargins(0, 0, 0, 0);
  boxRow_->setSpacing(0);
  if (!options_.prefixLabel.isEmpty()) {
    boxRow_->addWidget(cell(options_.prefixLabel, "fieldPrefixCell", box_));
  }
  // The box layout has no margins, so a prefix cell sits flush against the edge. This gap, matched
  // by one on the right, is the inner padding of the text.
  boxRow_->addSpacing(14);
  // The icon takes precedence: when prefixIcon and prefixText are both given, the text is not
  // shown. The suffix side follows the same rule.
  if (!options_.prefixIcon.isEmpty()) {
    boxRow_->addWidget(fieldGlyphLabel(options_.prefixIcon, 18, "fieldAffixIcon", box_));
    boxRow_->addSpacing(8);
  } else if (!options_.prefixText.isEmpty()) {
    auto* t = new QLabel(options_.prefixText, box_);
    t->setObjectName(QStringLiteral("fieldPrefixText"));
    boxRow_->addWidget(t);
    boxRow_->addSpacing(6);
  }
  input_ = new QLineEdit(box_);
  input_->setObjectName(QStringLiteral("fieldInput"));
  if (options_.autofocus) input_->setProperty(AppKeyboardNavigation::kAutofocusProperty, true);
  input_->setFrame(false);
  input_->setPlaceholderText(options_.hint);
  // The initial value goes in as given, without passing through the formatters, so it must already
  // have the form the field shows.
  input_->setText(options_.initialValue);
  input_->setAlignment(options_.align | Qt::AlignVCenter);
  input_->setReadOnly(options_.readOnly);
  if (options_.readOnly && options_.onTap) input_->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
  if (options_.obscure) input_->setEchoMode(QLineEdit::Password);
  if (options_.maxLength > 0) input_->setMaxLength(options_.maxLength);
  boxRow_->addWidget(input_, 1);
  if (!options_.suffixIcon.isEmpty()) {
    boxRow_->addSpacing(8);
    boxRow_->addWidget(fieldGlyphLabel(options_.suffixIcon, 18, "fieldAffixIcon", box_));
  } else if (!options_.suffixText.isEmpty()) {
    auto* t = new QLabel(options_.suffixText, box_);
    t->setObjectName(QStringLiteral("fieldSuffixText"));
    boxRow_->addSpacing(6);
    boxRow_->addWidget(t);
  }
  boxRow_->addSpacing(14);
  if (!options_.suffixLabelIcon.isEmpty()) {
    auto* c = fieldGlyphLabel(options_.suffixLabelIcon, 18, "fieldSuffixCell", box_);
    c->setMinimumWidth(40);
    boxRow_->addWidget(c);
  } else if (!options_.suffixLabel.isEmpty()) {
    boxRow_->addWidget(cell(options_.suffixLabel, "fieldSuffixCell", box_));
  }
  col->addWidget(box_);

  messageRow_ = new QWidget(this);
  auto* mr = new QHBoxLayout(messageRow_);
  mr->setContentsMargins(2, 0, 0, 0);
  mr->setSpacing(4);
  messageIcon_ = fieldGlyphLabel(QStringLiteral("error_outline_rounded"), 14, "fieldErrorIcon", messageRow_);
  message_ = new QLabel(messageRow_);
  message_->setObjectName(QStringLiteral("fieldMessage"));
  message_->setWordWrap(true);
  mr->addWidget(messageIcon_);
  mr->addWidget(message_, 1);
  col->addWidget(messageRow_);

  // Giving focus to the whole field lands on the line edit, so callers need not reach for input().
  setFocusProxy(input_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  input_->installEventFilter(this);
  // Read back from the line edit instead of initialValue, because setMaxLength may have cut the
  // text.
  lastText_ = input_->text();
  // textEdited fires for the user's edits and not for QLineEdit::setText, so a value put in by
  // code leaves digitado_ false.
  connect(input_, &QLineEdit::textEdited, this, [this] { digitado_ = true; });
  connect(input_, &QLineEdit::textEdited, this, &AppTextField::applyFormatters);
  connect(input_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) { lastCursor_ = now; });
  setFieldEnabled(options_.enabled);
  refreshBox();
}

QString AppTextField::text() const { return input_->text(); }

// Recording the text and caret here makes the next keystroke compare against this value and not
// the one before it. externallyChanged is emitted even when the text is the same. digitado_ is
// left alone, so once the user has typed, entering the field no longer selects its text.
void AppTextField::setText(const QString& text) {
  input_->setText(text);
  lastText_ = text;
  lastCursor_ = input_->cursorPosition();
  emit externallyChanged(text);
}

// The error hides the note without erasing it: the note stays in options_, and an empty error
// brings it back.
void AppTextField::setErrorText(const QString& error) {
  options_.errorText = error;
  refreshBox();
}

void AppTextField::setNote(const QString& note) {
  options_.note = note;
  refreshBox();
}

void AppTextField::setFieldEnabled(bool enabled) {
  options_.enabled = enabled;
  input_->setEnabled(enabled);
  refreshBox();
}

void AppTextField::setObscure(bool obscure) {
  options_.obscure = obscure;
  input_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

// The box becomes the widget's parent and so its owner. Looking up the input's index keeps the
// position right whatever prefix was built; the widget lands directly after the input, ahead of
// any suffix icon, text or cell.
void AppTextField::setSuffixWidget(QWidget* widget) {
  widget->setParent(box_);
  boxRow_->insertWidget(boxRow_->indexOf(input_) + 1, widget);
}

// Runs on each user edit. Every formatter gets the same old value, while the new value is passed
// from one to the next, so their order in the vector matters. Null entries are skipped.
void AppTextField::applyFormatters(const QString& newText) {
  // The remembered caret is capped to the old text's length, so formatters never get an old caret
  // beyond the end of the old text.
  TextEditValue oldValue{lastText_, std::min<int>(lastCursor_, static_cast<int>(lastText_.size()))};
  TextEditValue value{newText, input_->cursorPosition()};
  for (const auto& f : options_.formatters) {
    if (f) value = f->formatEditUpdate(oldValue, value);
  }
  if (value.text != newText) {
    // This does not emit textEdited, so the method does not call itself again. It does move the
    // caret to the end, which is why the formatter's caret is applied afterwards.
    input_->setText(value.text);
  }
  input_->setCursorPosition(std::clamp(value.cursor, 0, static_cast<int>(value.text.size())));
  // State is stored before anyone is told. If onChanged answers with setText, the values that call
  // records stay in place and are not overwritten on return.
  lastText_ = value.text;
  lastCursor_ = input_->cursorPosition();
  if (options_.onChanged) options_.onChanged(value.text);
  emit edited(value.text);
}

void AppTextField::refreshBox() {
  const bool hasError = !options_.errorText.isEmpty();
  box_->setState({input_->hasFocus(), false, options_.enabled, hasError});
  // The properties set here and on the message are matched by style rules, hence the repolish
  // after each.
  input_->setProperty("disabled", !options_.enabled);
  repolishField(input_);
  if (hasError) {
    message_->setText(options_.errorText);
    message_->setProperty("error", true);
    messageIcon_->setVisible(true);
    messageRow_->setVisible(true);
  } else {
    message_->setText(options_.note);
    message_->setProperty("error", false);
    messageIcon_->setVisible(false);
    // With neither error nor note the row is hidden, and the layout gives it no height.
    messageRow_->setVisible(!options_.note.isEmpty());
  }
  repolishField(message_);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_) {
    switch (event->type()) {
      case QEvent::FocusIn:
        // A mouse click is left out so that the caret stays where the user clicked. Tab, a
        // shortcut or the autofocus in showEvent do select the text.
        if (selecionaAoEntrar_ && !digitado_ && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
          input_->selectAll();
        refreshBox();
        AppKeyboardNavigation::ensureVisible(this);
        break;
      case QEvent::FocusOut:
        refreshBox();
        break;
      case QEvent::MouseButtonPress:
        // The press is not consumed, so the line edit still handles it after the callback.
        if (options_.onTap) options_.onTap();
        break;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // a field filled by a picker opens it from the keyboard as a click does
        if (options_.readOnly && options_.onTap && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
          options_.onTap();
          return true;
        }
        // A field with onSubmitted skips both dialog steps below and goes straight to moving the
        // focus and calling it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
          // the last field of a dialog confirms it, rather than handing the focus to its buttons
          if (!options_.onSubmitted && AppKeyboardNavigation::enterConfirmsDialog(input_)) return false;
          // ...and so does a dialog with no Enter of its own: its confirming button, never the
          // one after the field that may be "Cancelar" or "Voltar"
          if (!options_.onSubmitted && qobject_cast<QDialog*>(input_->window()) &&
              AppKeyboardNavigation::isLastField(input_)) {
            // When the dialog offers no confirming button, control falls through to the plain move
            // to the next field.
            if (AppButton* confirma = AppButton::confirmadorDe(input_->window())) {
              confirma->click();
              return true;
            }
          }
          // Focus moves first, so an onSubmitted that sets the focus itself has the last word.
          // Returning true then keeps Enter from travelling up to a dialog and pressing its
          // default button as well.
          AppKeyboardNavigation::nextFocus(input_);
          if (options_.onSubmitted) options_.onSubmitted(input_->text());
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AppTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on the first show alone; a field that is hidden and shown again does not pull the focus
  // back.
  if (options_.autofocus && !autofocusDone_) {
    autofocusDone_ = true;
    input_->setFocus(Qt::OtherFocusReason);
  }
}

// ---- AppPasswordField

AppPasswordField::AppPasswordField(Options options, QWidget* parent)
    : AppTextField(
          [&options] {
            // These override whatever the caller asked for: the field starts masked and enabled,
            // and does not take the focus by itself.
            options.obscure = true;
            options.enabled = true;
            options.autofocus = false;
            return options;
          }(),
          parent) {
  // Created without a parent; setSuffixWidget hands it to the box. The glyph matches the masked
  // state the field starts in.
  eye_ = new QLabel(MaterialIcons::glyph(QStringLiteral("visibility")));
  eye_->setObjectName(QStringLiteral("fieldAffixIcon"));
  eye_->setFont(MaterialIcons::font(18));
  eye_->setCursor(Qt::PointingHandCursor);
  setSuffixWidget(eye_);
  // QLabel has no click signal, so a small filter object turns the mouse release into a toggle. It
  // is a child of the field and is destroyed with it.
  struct Toggle : QObject {
    AppPasswordField* field;
    explicit Toggle(AppPasswordField* f) : QObject(f), field(f) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) {
        field->toggleMask();
        return true;
      }
      return false;
    }
  };
  eye_->installEventFilter(new Toggle(this));
}

// The echo mode itself is the state, so no separate flag can drift from what is displayed.
bool AppPasswordField::isMasked() const { return input()->echoMode() == QLineEdit::Password; }

// The caret is saved before the mode switch and restored after it. The glyph is chosen last
// because isMasked must already give the new state.
void AppPasswordField::toggleMask() {
  const int cursor = input()->cursorPosition();
  setObscure(!isMasked());
  input()->setCursorPosition(cursor);
  eye_->setText(MaterialIcons::glyph(isMasked() ? QStringLiteral("visibility") : QStringLiteral("visibility_off")));
}

// ---- AppCurrencyField

AppCurrencyField::AppCurrencyField(Options options, QWidget* parent)
    : AppTextField(
          [&options] {
            options.prefixLabel = QStringLiteral("R$");
            // the cell says it already; a second "R$" read "R$ R$ 0,00"
            if (options.prefixText.trimmed() == QLatin1String("R$")) options.prefixText.clear();
            options.enabled = true;
            options.readOnly = false;
            // Replaces any formatters the caller supplied, and the field is always editable at the
            // start.
            options.formatters = {std::make_shared<CurrencyInputFormatter>()};
            return options;
          }(),
          parent) {
  input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Text arriving through this callback goes in by setText, so it updates the remembered state and
  // does not count as an edit.
  LeitorCodigoGuarda::instalar(input(), [this](const QString& t) { setText(t); });
  selecionaAoEntrar_ = true;
}

// The amount is parsed from the text on each call; no separate number is stored.
qint64 AppCurrencyField::centavos() const { return CurrencyFormatter::parseToCentavos(text()); }

void AppCurrencyField::setCentavos(qint64 centavos) { setText(CurrencyFormatter::formatCentavos(centavos, false)); }

// ---- AppNumberField

AppTextField::Options AppNumberField::prepare(Options options, const NumberOptions& number) {
  // The formatter follows from the mode and replaces the caller's list, whereas a hint or note the
  // caller supplied is kept.
  if (number.decimal) {
    options.formatters = {std::make_shared<QuantityInputFormatter>(number.decimalPlaces)};
  } else {
    options.formatters = {std::make_shared<IntegerInputFormatter>()};
  }
  if (options.hint.isEmpty()) options.hint = number.decimal ? QStringLiteral("1.234,567") : QStringLiteral("123");
  if (options.note.isEmpty() && number.autoNote) {
    // With three decimal places this reads "Até 3 casas decimais".
    options.note = number.decimal ? QStringLiteral("Até %1 casas decimais").arg(number.decimalPlaces)
                                  : QStringLiteral("Apenas números inteiros");
  }
  // A unit takes the end cell and rules out the calculator icon, which also gives way to a
  // suffixText.
  if (!number.unit.isEmpty()) {
    options.suffixLabel = number.unit;
  } else if (options.suffixText.isEmpty() && number.showCalculator) {
    options.suffixLabelIcon = QStringLiteral("calculate_outlined");
  }
  return options;
}

// prepare is static and is given `number`, because number_ is not initialised until the base
// constructor has finished.
AppNumberField::AppNumberField(Options options, NumberOptions number, QWidget* parent)
    : AppTextField(prepare(std::move(options), number), parent), number_(number) {
  input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  LeitorCodigoGuarda::instalar(input(), [this](const QString& t) { setText(t); });
  // The base has put in initialValue as it came, so a machine number such as "12.5" is rewritten
  // here.
  if (!text().isEmpty()) setRawText(text());
}

// Expects the Brazilian form: "1.234,5" loses its dot, the comma becomes a point, and 1234.5 is
// returned. A machine "12.5" would lose its point and read as 125, so such text must enter through
// setRawText.
double AppNumberField::value() const {
  QString t = text();
  t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : 0.0;
}

// A dot with no comma is taken as a decimal point, so "1.234" means a little over one, not a
// grouped thousand. Text with a comma, without a dot, or not readable as a finite number goes in
// unchanged.
void AppNumberField::setRawText(const QString& raw) {
  QString result = raw;
  if (!raw.isEmpty() && raw.contains(QLatin1Char('.')) && !raw.contains(QLatin1Char(','))) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (ok && std::isfinite(v)) {
      // Integer mode rounds halves away from zero: "12.5" becomes 13 and "-2.5" becomes -3.
      result = number_.decimal ? MaskUtils::formatarQuantidade(v, number_.decimalPlaces, true)
                               : MaskUtils::formatarInteiro(static_cast<qint64>(std::llround(v)));
    }
  }
  setText(result);
  input()->setCursorPosition(static_cast<int>(result.size()));
}

// The values follow the declaration order of NumberOptions: decimal, places, automatic note,
// calculator, unit. Reordering that struct would change their meaning here.
AppQuantityField::AppQuantityField(Options options, const QString& unit, bool showCalculator, QWidget* parent)
    : AppNumberField(std::move(options), NumberOptions{true, 3, true, showCalculator && unit.isEmpty(), unit}, parent) {
}

AppPercentageField::AppPercentageField(Options options, QWidget* parent)
    : AppNumberField(
          [&options] {
            // A percentage is never marked as required and starts enabled, whatever the caller
            // set.
            options.isRequired = false;
            options.enabled = true;
            return options;
          }(),
          NumberOptions{true, 2, false, false, QStringLiteral("%")}, parent) {}
