/*
 * Turns the state of a text control into style-sheet properties and a fading glow. setState writes
 * the properties and starts the fade when the glow condition flips; each animation step goes
 * through setShadowStrength, which keeps strength_ and the effect object in step. Pointer events
 * call setState again with the stored state.
 */
#include "widgets/form/app_field_box.h"

#include <QGraphicsDropShadowEffect>
#include <QStyle>
#include <QVariantAnimation>

#include "core/constants/app_colors.h"

AppFieldBox::AppFieldBox(double focusShadowOpacity, QWidget* parent)
    : QFrame(parent), focusOpacity_(focusShadowOpacity) {
  setObjectName(QStringLiteral("fieldBox"));
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(kAnimationMs);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  connect(fade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setShadowStrength(value.toDouble()); });
  connect(AppColors::notifier(), &AppColors::primaryChanged, this, [this] { setShadowStrength(strength_); });
}

void AppFieldBox::setState(const State& state) {
  // Read before state_ is overwritten; the enter and leave handlers pass state_ itself, so `state`
  // may be the same object.
  const bool glowBefore = stateSet_ && state_.focused && state_.enabled;
  const bool glowNow = state.focused && state.enabled;
  state_ = state;
  state_.hovered = pointerInside_ && state.enabled;
  stateSet_ = true;
  setProperty("error", state.error);
  setProperty("focused", state.focused);
  setProperty("hovered", state_.hovered);
  setProperty("disabled", !state.enabled);
  // Qt does not re-evaluate property selectors when a property changes; unpolish and polish force
  // it.
  style()->unpolish(this);
  style()->polish(this);
  update();
  if (glowBefore == glowNow) return;
  fade_->stop();
  // Starting at the current strength avoids a jump: focus lost at 0.4 fades from 0.4 to 0.
  fade_->setStartValue(strength_);
  fade_->setEndValue(glowNow ? 1.0 : 0.0);
  fade_->start();
}

void AppFieldBox::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  pointerInside_ = true;
  if (stateSet_) setState(state_);
}

void AppFieldBox::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  pointerInside_ = false;
  if (stateSet_) setState(state_);
}

double AppFieldBox::shadowOpacity() const { return strength_ * focusOpacity_; }

void AppFieldBox::setShadowStrength(double strength) {
  strength_ = strength;
  if (strength_ <= 0.0) {
    // no effect object at rest: an effect renders the whole box through a pixmap
    if (shadow_) {
      // Removing the effect deletes it, so the pointer must be dropped too.
      setGraphicsEffect(nullptr);
      shadow_ = nullptr;
    }
    return;
  }
  if (!shadow_) {
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setBlurRadius(4);
    shadow_->setOffset(0, 1);
    setGraphicsEffect(shadow_);
  }
  QColor c = AppColors::primary();
  // Strength 0.5 with a focus opacity of 0.2 draws at alpha 0.1.
  c.setAlphaF(static_cast<float>(strength_ * focusOpacity_));
  shadow_->setColor(c);
}
