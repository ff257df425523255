/*
 * Paints a rounded card with a soft shadow and animates it between looks. Pointer and focus
 * handlers set the hovered, pressed and focused flags and call `restyle`, which freezes the look
 * on screen as the new start, takes `targetLook` as the end and restarts a 0 to 1 animation. Each
 * animation step asks for a repaint, and `paintEvent` blends the two looks by the current value.
 * Without an action the card keeps its resting look and leaves mouse and key events to the base.
 */
#include "core/widgets/app_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"

namespace {

constexpr int kShadowRoom = 6;  // room below and around the card for its shadow
constexpr double kRadius = 12;

// Linear blend per channel, alpha included: t = 0 gives `a`, t = 1 gives `b`.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

AppCard::AppCard(QWidget* child, std::function<void()> onTap, const QMargins& padding, const QColor& borderColor,
                 QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      borderColor_(borderColor.isValid() ? borderColor : QColor::fromRgb(AppColors::kBorder)) {
  setObjectName(QStringLiteral("appCard"));
  setAttribute(Qt::WA_Hover, isInteractive());
  auto* layout = new QVBoxLayout(this);
  // The padding counts from the painted card, not the widget edge: these extras are the insets
  // `paintEvent` uses, 2 left and right, 1 above and 5 below.
  layout->setContentsMargins(padding + QMargins(2, 1, 2, kShadowRoom - 1));
  if (child) layout->addWidget(child);
  if (isInteractive()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  } else {
    setFocusPolicy(Qt::NoFocus);
  }
  // Start and end are equal at first, so the first paint shows the resting look with no animation.
  to_ = from_ = targetLook();
  anim_.setDuration(150);
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Pressed wins over hover for the background only; the border, its width and the shadow still
// follow hover and focus, so a pressed tile stays lifted. Focus beats hover for the border: full
// primary instead of half transparent.
AppCard::Look AppCard::targetLook() const {
  const bool on = isInteractive();
  const QColor primary = AppColors::primary();
  Look l;
  if (on && pressed_) {
    l.background = QColor::fromRgb(AppColors::kSurface);
  } else if (on && (hovered_ || focused_)) {
    l.background = QColor::fromRgb(AppColors::kSurfaceLight);
  } else {
    l.background = Qt::white;
  }
  if (on && focused_) {
    l.border = primary;
  } else if (on && hovered_) {
    l.border = primary;
    l.border.setAlphaF(0.5f);
  } else {
    l.border = borderColor_;
  }
  const bool lifted = on && (hovered_ || focused_);
  l.borderWidth = lifted ? 1.4 : 1.0;
  l.shadowAlpha = lifted ? 0.05 : 0.02;
  l.shadowBlur = lifted ? 8 : 4;
  return l;
}

void AppCard::restyle() {
  // A change halfway through starts from the blended look, not from an end point, so the card does
  // not jump; when nothing runs, t = 1 means `to_` is what is shown.
  const double t = anim_.state() == QAbstractAnimation::Running ? anim_.currentValue().toDouble() : 1.0;
  Look now;
  now.background = mix(from_.background, to_.background, t);
  now.border = mix(from_.border, to_.border, t);
  now.borderWidth = from_.borderWidth + (to_.borderWidth - from_.borderWidth) * t;
  now.shadowAlpha = from_.shadowAlpha + (to_.shadowAlpha - from_.shadowAlpha) * t;
  now.shadowBlur = from_.shadowBlur + (to_.shadowBlur - from_.shadowBlur) * t;
  from_ = now;
  to_ = targetLook();
  anim_.stop();
  anim_.start();
}

void AppCard::paintEvent(QPaintEvent*) {
  const double t = anim_.state() == QAbstractAnimation::Running ? anim_.currentValue().toDouble() : 1.0;
  const QColor bg = mix(from_.background, to_.background, t);
  const QColor border = mix(from_.border, to_.border, t);
  const double bw = from_.borderWidth + (to_.borderWidth - from_.borderWidth) * t;
  const double sa = from_.shadowAlpha + (to_.shadowAlpha - from_.shadowAlpha) * t;
  const double blur = from_.shadowBlur + (to_.shadowBlur - from_.shadowBlur) * t;

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -kShadowRoom + 1);
  // a soft shadow 2 px down: a few widening rings fading out
  const int rings = std::max(1, static_cast<int>(blur / 2));
  for (int i = rings; i >= 1; --i) {
    QColor c(0, 0, 0);
    c.setAlphaF(static_cast<float>(sa / rings));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double grow = i * (blur / 2) / rings;
    p.drawRoundedRect(card.translated(0, 2).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), kRadius + grow / 2,
                      kRadius + grow / 2);
  }
  p.setBrush(bg);
  p.setPen(QPen(border, bw));
  p.drawRoundedRect(card.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), kRadius, kRadius);
}

void AppCard::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!isInteractive()) return;
  hovered_ = true;
  restyle();
}

void AppCard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!isInteractive()) return;
  hovered_ = false;
  pressed_ = false;
  restyle();
}

void AppCard::mousePressEvent(QMouseEvent* event) {
  if (!isInteractive() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  restyle();
}

void AppCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!isInteractive() || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool wasPressed = pressed_;
  pressed_ = false;
  restyle();
  // Last, so the action finds the card already released, and only for a press that began here and
  // ends inside.
  if (wasPressed && rect().contains(event->position().toPoint())) onTap_();
}

void AppCard::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (isInteractive() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    // A held key is consumed but acts once.
    if (!event->isAutoRepeat()) onTap_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppCard::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // the highlight shows only for keyboard focus
  focused_ = event->reason() != Qt::MouseFocusReason;
  restyle();
}

void AppCard::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  focused_ = false;
  restyle();
}
