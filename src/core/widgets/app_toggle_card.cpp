/*
 * Draws an on/off setting as a card with a pill switch, both painted from a progress value between
 * 0 (off) and 1 (on). A click changes nothing by itself: it calls onChanged with the opposite
 * value, and the display moves only when the owner answers with setValue on the card. That call
 * stores the value, starts the card's animation, passes the value to the pill, which runs its own,
 * and refreshes texts and icon. Card and pill hold separate copies of the value, so changes must
 * go through the card to keep them equal.
 */
#include "core/widgets/app_toggle_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"

namespace {

constexpr int kGlow = 4;  // room around the track for its glow

QColor toggleWithAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

QColor mixToggle(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The animation counts only while it runs; at rest the position comes from the stored value, so a
// switch created on is painted on although its animation never started.
double progress(const QVariantAnimation& a, bool value) {
  return a.state() == QAbstractAnimation::Running ? a.currentValue().toDouble() : (value ? 1.0 : 0.0);
}

// A change during a running animation starts from the current position, so the knob turns back
// without a jump: switched off at 0.7, it runs from 0.7 to 0. The position must be read before
// stop(), after which the state is no longer Running.
void animateTo(QVariantAnimation& a, bool value) {
  const double from = a.state() == QAbstractAnimation::Running ? a.currentValue().toDouble() : (value ? 0.0 : 1.0);
  a.stop();
  a.setStartValue(from);
  a.setEndValue(value ? 1.0 : 0.0);
  a.start();
}

}  // namespace

// The 44 px icon disc with its small check/cancel badge on the lower right.
class ToggleIconDisc : public QWidget {
 public:
  explicit ToggleIconDisc(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    // The 44 px disc plus the 2 px by which the badge sticks out: the badge spans 30 to 46.
    setFixedSize(46, 46);
  }
  void setOn(bool on) {
    on_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = AppColors::primary();
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? toggleWithAlpha(primary, 0.12) : QColor::fromRgb(AppColors::kSurface));
    p.drawEllipse(QRectF(0, 0, 44, 44));
    p.setFont(MaterialIcons::font(23));
    p.setPen(on_ ? primary : QColor::fromRgb(AppColors::kTextFaint));
    p.drawText(QRectF(0, 0, 44, 44), Qt::AlignCenter, MaterialIcons::glyph(icon_));
    // the badge overlaps the disc's lower right corner by 2 px
    const QRectF badge(44 - 16 + 2, 44 - 16 + 2, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(badge);
    p.setFont(MaterialIcons::font(14));
    p.setPen(on_ ? primary : QColor::fromRgb(AppColors::kTextFaint));
    p.drawText(badge, Qt::AlignCenter,
               MaterialIcons::glyph(on_ ? QStringLiteral("check_circle_rounded") : QStringLiteral("cancel_rounded")));
  }

 private:
  QString icon_;
  bool on_ = false;
};

ModernSwitchPill::ModernSwitchPill(bool value, std::function<void(bool)> onChanged, const QColor& activeColor,
                                   QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)), activeColor_(activeColor) {
  setObjectName(QStringLiteral("modernSwitchPill"));
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  anim_.setDuration(200);
  anim_.setEasingCurve(QEasingCurve::InOutCubic);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ModernSwitchPill::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  animateTo(anim_, value);
}

void ModernSwitchPill::setActiveColor(const QColor& color) {
  activeColor_ = color;
  update();
}

void ModernSwitchPill::paintEvent(QPaintEvent*) {
  const double t = progress(anim_, value_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(kGlow, kGlow, 52, 28);
  if (t > 0) {  // glow of the active colour at 30 %
    // Three stacked layers, each a third of the strength (0.1 when fully on), overlap most next to
    // the track and so fade outwards. The lowest reaches 4 px below it, which is all the room
    // kGlow leaves.
    for (int i = 3; i >= 1; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(toggleWithAlpha(activeColor_, 0.3 * t / 3));
      p.drawRoundedRect(track.adjusted(-i, -i + 1, i, i + 1), 20 + i, 20 + i);
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(mixToggle(QColor::fromRgb(AppColors::kBorder), activeColor_, t));
  p.drawRoundedRect(track, 20, 20);
  // The knob keeps 3 px from either end and travels 52 - 6 - 22 = 24 px: its left edge goes from 7
  // (off) to 31 (on).
  const double x = track.left() + 3 + t * (52 - 6 - 22);
  p.setBrush(QColor(0, 0, 0, 25));
  p.drawEllipse(QRectF(x, track.top() + 3 + 1, 22, 22));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 3, 22, 22));
}

void ModernSwitchPill::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // The release stops here. Passed on, it would reach the card behind the pill, which holds the
    // same callback and would call it a second time.
    event->accept();
    if (onChanged_) onChanged_(!value_);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

AppToggleCard::AppToggleCard(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appToggleCard"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setSizeConstraint(QLayout::SetNoConstraint);  // narrow cards drop the status word
  // The second terms match the insets of the card rectangle in paintEvent (2, 1, 2, 4), leaving 16
  // px at the sides and 14 px above and below inside the drawn card. Change both together.
  row->setContentsMargins(16 + 2, 14 + 1, 16 + 2, 14 + 4);
  row->setSpacing(0);
  disc_ = new ToggleIconDisc(options_.icon, this);
  row->addWidget(disc_, 0, Qt::AlignVCenter);
  row->addSpacing(14);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  title_ = new QLabel(options_.title, this);
  title_->setObjectName(QStringLiteral("toggleCardTitle"));
  title_->setWordWrap(true);
  QFont tf = title_->font();
  tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
  title_->setFont(tf);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("toggleCardDescription"));
  description_->setWordWrap(true);
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(description_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  row->addSpacing(12);
  pill_ = new ModernSwitchPill(options_.value, options_.onChanged, AppColors::primary(), this);
  row->addWidget(pill_, 0, Qt::AlignVCenter);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("toggleCardStatus"));
  // 10 px of indent plus the 48 px to which refresh() cuts the word. The fixed width keeps the
  // pill in place when the two words differ in length.
  status_->setFixedWidth(48 + 10);
  status_->setIndent(10);
  row->addWidget(status_, 0, Qt::AlignVCenter);
  anim_.setDuration(200);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  refresh();
}

void AppToggleCard::setValue(bool value) {
  if (value == options_.value) return;
  options_.value = value;
  animateTo(anim_, value);
  pill_->setValue(value);
  refresh();
}

// Asks for the label's own hidden flag, since isVisible() would also be false while the card
// itself is not on screen.
bool AppToggleCard::statusWordShown() const { return !status_->isHidden(); }

// Reads options_.value, so setValue stores the new value before calling this. An empty description
// hides its label, leaving the title centred alone.
void AppToggleCard::refresh() {
  const bool on = options_.value;
  const QString desc = on ? options_.activeDescription : options_.inactiveDescription;
  description_->setText(desc);
  description_->setVisible(!desc.isEmpty());
  disc_->setOn(on);
  pill_->setActiveColor(AppColors::primary());
  const QString word = on ? options_.activeLabel : options_.inactiveLabel;
  status_->setText(status_->fontMetrics().elidedText(word, Qt::ElideRight, 48));
  status_->setProperty("on", on);
  // A style sheet rule that selects on a dynamic property is not evaluated again when the property
  // changes; polishing the label anew makes it so.
  status_->style()->unpolish(status_);
  status_->style()->polish(status_);
  update();
}

void AppToggleCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At 219 px the word goes and its 58 px fall to the texts; at 220 px it is back.
  status_->setVisible(width() >= 220);
}

void AppToggleCard::paintEvent(QPaintEvent*) {
  const double t = progress(anim_, options_.value);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -4);
  const QColor primary = AppColors::primary();
  // shadow 3 px down: primary at 6 % when on, black at 2 % when off
  const QColor shadow = mixToggle(QColor(0, 0, 0, 5), toggleWithAlpha(primary, 0.06), t);
  for (int i = 3; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(toggleWithAlpha(shadow, shadow.alphaF() / 3));
    p.drawRoundedRect(card.translated(0, 3).adjusted(-i, -i, i, i), 16 + i, 16 + i);
  }
  const double bw = 1.0 + 0.4 * t;
  p.setPen(QPen(mixToggle(QColor::fromRgb(AppColors::kBorder), toggleWithAlpha(primary, 0.45), t), bw));
  p.setBrush(Qt::white);
  // A stroke is centred on its outline, so insetting by half its width (0.5 px off, 0.7 px on)
  // keeps the growing border inside the card rectangle.
  p.drawRoundedRect(card.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 16, 16);
}

void AppToggleCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (options_.onChanged) options_.onChanged(!options_.value);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}
