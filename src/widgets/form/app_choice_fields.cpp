/*
 * Provides the choice controls of a form: a labelled drop-down around a QComboBox, and a radio and
 * a switch painted by hand. A press on a radio or a plain switch does not change what it shows; it
 * calls onChanged, and the screen answers with setGroupValue or setValue, which repaint. The
 * drop-down's combo shows a pick at once, but options_.value stays as it was until setValue is
 * called. New values and new items both go through rebuild, which refills the combo with its
 * signals blocked.
 */
#include "widgets/form/app_choice_fields.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/app_field_glossary.h"

#include <QComboBox>

// Puts a layout on the combo box itself, so the combo must not have one already. The stretch
// pushes the arrow to the right, 10 pixels from the edge, and the combo owns both the layout and
// the label.
QLabel* addDropdownArrow(QComboBox* combo, const QString& objectName, int size) {
  auto* row = new QHBoxLayout(combo);
  row->setContentsMargins(0, 0, 10, 0);
  row->addStretch(1);
  auto* arrow = new QLabel(MaterialIcons::glyph(QStringLiteral("keyboard_arrow_down_rounded")), combo);
  arrow->setObjectName(objectName);
  arrow->setFont(MaterialIcons::font(size));
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(arrow);
  return arrow;
}

namespace {

// Leaves out auto-repeat, so holding the key down chooses once.
bool isToggleKey(const QKeyEvent* e) {
  return !e->isAutoRepeat() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
}

QFont sized(QFont f, double px, QFont::Weight weight) {
  f.setPixelSize(qRound(px));
  f.setWeight(weight);
  return f;
}

}  // namespace

// ---- AppDropdown

AppDropdown::AppDropdown(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), combo_(new QComboBox(this)) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  // The star and the help icon belong to the caption row, so without a label neither is shown,
  // even for a required field.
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
    const QString help = AppFieldGlossary::getHintFor(options_.label);
    if (!help.isEmpty()) {
      auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("help_outline_rounded")), this);
      icon->setObjectName(QStringLiteral("fieldHelp"));
      icon->setFont(MaterialIcons::font(14));
      icon->setToolTip(help);
      icon->setCursor(Qt::WhatsThisCursor);
      caption->addSpacing(2);
      caption->addWidget(icon);
    }
    caption->addStretch(1);
    col->addLayout(caption);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  combo_->setObjectName(QStringLiteral("appDropdown"));
  combo_->setMinimumHeight(42);
  combo_->setCursor(Qt::PointingHandCursor);
  col->addWidget(combo_);
  addDropdownArrow(combo_, QStringLiteral("dropdownArrow"), 20);
  erro_ = new QLabel(this);
  erro_->setObjectName(QStringLiteral("fieldMessage"));
  erro_->setProperty("error", true);
  erro_->setWordWrap(true);
  erro_->hide();
  col->addWidget(erro_);
  // The activated signal comes from the user's picks, not from setCurrentIndex. The index can be
  // used on options_.items directly because rebuild adds the items one to one and in order.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= options_.items.size()) return;
    setErrorText({});
    // Copied out before the call, since the callback may call setItems and replace the list that
    // the value came from.
    const QVariant chosen = options_.items[index].value;
    if (options_.onChanged) options_.onChanged(chosen);
  });
  connect(combo_, &QComboBox::currentIndexChanged, this, [this] { AppKeyboardNavigation::ensureVisible(this); });
  rebuild();
}

// Only the stored value changes; a value that no item holds leaves the combo on its placeholder.
// An error text already shown stays until the user picks something or setErrorText is called.
void AppDropdown::setValue(const QVariant& value) {
  options_.value = value;
  rebuild();
}

// Selects again by the stored options_.value, not by what the combo shows. A screen that has not
// passed the last pick back through setValue will see the older value return.
void AppDropdown::setItems(const QList<AppDropdownItem>& items) {
  options_.items = items;
  rebuild();
}

QString AppDropdown::shownText() const {
  return combo_->currentIndex() < 0 ? combo_->placeholderText() : combo_->currentText();
}

// Judges the item the combo shows now. An item with an invalid value or one whose text form is
// empty counts as no choice, while the number 0 counts as a choice because it reads as "0".
bool AppDropdown::semEscolhaObrigatoria() const {
  if (!options_.isRequired) return false;
  const int i = combo_->currentIndex();
  return i < 0 || i >= options_.items.size() || !options_.items[i].value.isValid() ||
         options_.items[i].value.toString().isEmpty();
}

void AppDropdown::setErrorText(const QString& error) {
  erro_->setText(error);
  erro_->setVisible(!error.isEmpty());
}

QString AppDropdown::errorText() const { return erro_->text(); }

bool AppDropdown::recusarSemEscolha(QWidget* raiz) {
  if (!raiz) return false;
  AppDropdown* primeiro = nullptr;
  for (AppDropdown* d : raiz->findChildren<AppDropdown*>()) {
    // Visibility is tested relative to raiz, so fields on a hidden page inside it are skipped,
    // even when raiz itself is not on screen yet.
    if (!d->isVisibleTo(raiz) || !d->semEscolhaObrigatoria()) continue;
    d->setErrorText(d->options_.label.isEmpty() ? QStringLiteral("Obrigatório")
                                                : QStringLiteral("Selecione: ") + d->options_.label);
    // The loop goes on after the first hit so that every missing choice gets its message in one
    // pass; only the focus is kept for the first.
    if (!primeiro) primeiro = d;
  }
  if (primeiro) {
    primeiro->combo_->setFocus(Qt::OtherFocusReason);
    AppKeyboardNavigation::ensureVisible(primeiro);
  }
  return primeiro != nullptr;
}

void AppDropdown::rebuild() {
  // Without the block, clearing and refilling would emit currentIndexChanged and run ensureVisible
  // on a field the user has not touched.
  combo_->blockSignals(true);
  combo_->clear();
  int selected = -1;
  for (int i = 0; i < options_.items.size(); ++i) {
    const AppDropdownItem& item = options_.items[i];
    combo_->addItem(item.label, item.value);
    // The first match wins when two items hold the same value. An invalid value never matches, so
    // an item standing for no choice is not selected here and the hint shows instead.
    if (selected < 0 && options_.value.isValid() && item.value.isValid() && item.value == options_.value) selected = i;
  }
  combo_->setPlaceholderText(options_.items.isEmpty() ? QStringLiteral("Nenhuma opção disponível") : options_.hint);
  combo_->setCurrentIndex(selected);
  // Without an onChanged callback the combo is locked too, but the "disabled" property follows
  // only options_.enabled.
  combo_->setEnabled(options_.enabled && static_cast<bool>(options_.onChanged));
  combo_->setProperty("disabled", !options_.enabled);
  combo_->blockSignals(false);
}

// ---- AppRadio

AppRadio::AppRadio(const QVariant& value, const QVariant& groupValue, const QString& label, const QString& description,
                   std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent),
      value_(value),
      groupValue_(groupValue),
      label_(label),
      description_(description),
      onChanged_(std::move(onChanged)) {
  setFocusPolicy(Qt::StrongFocus);
  // Enter's walk through a form passes it: only a key pressed where it stands chooses
  setProperty(AppKeyboardNavigation::kEscolhaProperty, true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void AppRadio::setGroupValue(const QVariant& groupValue) {
  groupValue_ = groupValue;
  update();
}

// The width is the 19 pixel circle, a gap of 10, the wider of the two texts and 6 spare, so a 60
// pixel text gives 95. The first two make the 29 at which paintEvent starts the text; the 8 added
// to the height is 4 above and 4 below.
QSize AppRadio::sizeHint() const {
  const QFontMetrics fm(sized(font(), 13.5, QFont::Medium));
  const QFontMetrics dm(sized(font(), 11.5, QFont::Normal));
  int w = fm.horizontalAdvance(label_);
  int h = fm.height();
  if (!description_.isEmpty()) {
    w = std::max(w, dm.horizontalAdvance(description_));
    h += 2 + dm.height();
  }
  return {19 + 10 + w + 6, std::max(19, h) + 8};
}

void AppRadio::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = AppColors::primary();
  const QFont labelFont = sized(font(), 13.5, QFont::Medium);
  const QFontMetrics fm(labelFont);
  const int top = 4;
  // With one line, the circle is centred on the text: a font height of 17 gives 4 - 1 = 3. With a
  // description it sits beside the first line, at 6.
  const int circleY = description_.isEmpty() ? top + (fm.height() - 19) / 2 : top + 2;
  const QRectF circle(1.5, circleY + 0.5, 18, 18);
  if (hasFocus()) {
    // the ring of the control with the keys, as a focused field's border
    QColor glow = primary;
    glow.setAlphaF(0.25f);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    p.setPen(QPen(primary, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(-1.25, -1.25, 1.25, 1.25));
  }
  p.setBrush(Qt::white);
  if (isSelected()) {
    // The thick pen makes the selected look: inset by half its width, it fills the 18 pixel circle
    // from the edge inwards and leaves a white dot of 18 - 11 = 7 pixels.
    p.setPen(QPen(primary, 5.5));
    p.drawEllipse(circle.adjusted(2.75, 2.75, -2.75, -2.75));
  } else {
    p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1.5));
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
  }
  p.setPen(QColor::fromRgb(AppColors::kText));
  p.setFont(labelFont);
  p.drawText(QPoint(29, top + fm.ascent()), label_);
  if (!description_.isEmpty()) {
    const QFont d = sized(font(), 11.5, QFont::Normal);
    p.setFont(d);
    p.setPen(QColor::fromRgb(AppColors::kTextSecondary));
    p.drawText(QPoint(29, top + fm.height() + 2 + QFontMetrics(d).ascent()), description_);
  }
}

// Only reports the value, also when this radio is already selected. The dot moves when the screen
// calls setGroupValue on the radios of the group.
void AppRadio::mouseReleaseEvent(QMouseEvent*) {
  if (onChanged_) onChanged_(value_);
}

void AppRadio::keyPressEvent(QKeyEvent* event) {
  if (isToggleKey(event)) {
    if (onChanged_) onChanged_(value_);
    event->accept();
    return;
  }
  // the arrows go to the option before or after in the same group (the radios beside it) and
  // choose it, as a group of radios does
  const int k = event->key();
  const int passo = (k == Qt::Key_Left || k == Qt::Key_Up) ? -1 : (k == Qt::Key_Right || k == Qt::Key_Down) ? 1 : 0;
  // The keypad flag is ignored because arrow keys can carry it, as they do on macOS; with Shift,
  // Ctrl or Alt the key is left to the base class.
  if (passo != 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && parentWidget()) {
    QList<AppRadio*> grupo;
    // The group is simply the visible, enabled radios directly under the same parent, in child
    // order. Two separate groups therefore need a parent each, or the arrows would run from one
    // into the other.
    for (AppRadio* r : parentWidget()->findChildren<AppRadio*>(Qt::FindDirectChildrenOnly))
      if (r->isVisible() && r->isEnabled()) grupo << r;
    const qsizetype aqui = grupo.indexOf(this);
    if (grupo.size() > 1 && aqui >= 0) {
      // Adding the size before the remainder keeps the index from going negative, so the ends wrap
      // round: with three radios, Up on the first gives (0 - 1 + 3) % 3 = 2, the last.
      AppRadio* alvo = grupo[(aqui + passo + grupo.size()) % grupo.size()];
      // the choice may build the group again: what it needs is taken first
      const auto escolher = alvo->onChanged_;
      const QVariant valor = alvo->value_;
      alvo->setFocus(Qt::TabFocusReason);
      if (escolher) escolher(valor);
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void AppRadio::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  AppKeyboardNavigation::ensureVisible(this);
  update();
}

void AppRadio::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- AppSwitch

AppSwitch::AppSwitch(bool value, std::function<void(bool)> onChanged, const QString& label, const QString& activeText,
                     const QString& inactiveText, QWidget* parent)
    : QWidget(parent),
      value_(value),
      onChanged_(std::move(onChanged)),
      label_(label),
      activeText_(activeText),
      inactiveText_(inactiveText) {
  setFocusPolicy(Qt::StrongFocus);
  setProperty(AppKeyboardNavigation::kEscolhaProperty, true);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The switch is made without a callback first, because the callback needs the pointer to it. The
// new value is set before the caller's function runs, so value() already gives the new state
// there.
AppSwitch* AppSwitch::showingPresses(bool value, std::function<void(bool)> onChanged, const QString& label,
                                     const QString& activeText, const QString& inactiveText, QWidget* parent) {
  auto* s = new AppSwitch(value, {}, label, activeText, inactiveText, parent);
  s->onChanged_ = [s, onChanged = std::move(onChanged)](bool v) {
    s->setValue(v);
    if (onChanged) onChanged(v);
  };
  return s;
}

void AppSwitch::setValue(bool value) {
  value_ = value;
  update();
}

// Painting and sizeHint both take the track's place from here. With a label it moves below the
// text: a text height of 15 gives 15 + 6 + 2 = 23 instead of 2.
QRect AppSwitch::trackRect() const {
  const int top = label_.isEmpty() ? 2 : QFontMetrics(sized(font(), 12, QFont::DemiBold)).height() + 6 + 2;
  return {2, top, 42, 24};
}

QSize AppSwitch::sizeHint() const {
  const QFontMetrics sm(sized(font(), 12.5, QFont::DemiBold));
  // Measures both status texts, so the size stays the same when the switch flips from a short text
  // to a long one.
  const int status = std::max(sm.horizontalAdvance(activeText_), sm.horizontalAdvance(inactiveText_));
  const int labelW = QFontMetrics(sized(font(), 12, QFont::DemiBold)).horizontalAdvance(label_);
  return {std::max(4 + 42 + 8 + status + 4, labelW + 4), trackRect().bottom() + 4};
}

void AppSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = AppColors::primary();
  if (!label_.isEmpty()) {
    const QFont f = sized(font(), 12, QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(0x33, 0x41, 0x55));
    p.drawText(QPoint(2, QFontMetrics(f).ascent()), label_);
  }
  const QRectF track = QRectF(trackRect()).adjusted(0.75, 0.75, -0.75, -0.75);
  if (hasFocus()) {
    QColor glow = primary;
    glow.setAlphaF(0.25f);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 14, 14);
  }
  // The transparent pen keeps the outline's width when there is no border, so the track does not
  // change size on hover or focus.
  QPen border(Qt::transparent, 1.5);
  if (hasFocus()) {
    border.setColor(primary);
  } else if (hovered_) {
    border.setColor(QColor(0x94, 0xA3, 0xB8));
  }
  p.setPen(border);
  p.setBrush(value_ ? primary : QColor(0xCB, 0xD5, 0xE1));
  p.drawRoundedRect(track, 12, 12);
  const double d = 17;
  // The track runs from 2.75 to 43.25 after the inset, so the 17 pixel knob starts at 5.25 when
  // off and at 23.75 when on.
  const double x = value_ ? track.right() - 2.5 - d : track.left() + 2.5;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 38));
  p.drawEllipse(QRectF(x, track.top() + 3.5 + 1, d, d));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 3.5, d, d));
  const QFont sf = sized(font(), 12.5, QFont::DemiBold);
  p.setFont(sf);
  p.setPen(value_ ? QColor::fromRgb(AppColors::kSuccess) : QColor::fromRgb(AppColors::kTextSecondary));
  // QRect::right() is the last pixel inside, here 43, so the text starts at 53.
  const QRect textRect(trackRect().right() + 10, trackRect().top(), width(), trackRect().height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, value_ ? activeText_ : inactiveText_);
}

void AppSwitch::mouseReleaseEvent(QMouseEvent*) {
  if (onChanged_) onChanged_(!value_);
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Repeats of a held key are accepted but do nothing, so the switch does not flip back and
    // forth and the parent does not get them.
    if (!event->isAutoRepeat() && onChanged_) onChanged_(!value_);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppSwitch::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  update();
}

void AppSwitch::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  update();
}

void AppSwitch::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  AppKeyboardNavigation::ensureVisible(this);
  update();
}

void AppSwitch::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}
