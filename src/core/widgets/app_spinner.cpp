/*
 * Draws a three-quarter arc that turns clockwise. A timer runs between the show and hide events,
 * so a hidden spinner asks for no repaints. Its ticks only move the angle; painting reads it
 * afresh with the current colour and stroke.
 */
#include "core/widgets/app_spinner.h"

#include <QPainter>

#include "core/constants/app_colors.h"

AppSpinner::AppSpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(AppColors::primary()) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // 8 degrees every 16 ms closes a turn in 45 ticks, about 0.72 s.
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void AppSpinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

void AppSpinner::setStrokeWidth(double width) {
  stroke_ = width;
  update();
}

void AppSpinner::setDiameter(int diameter) {
  diameter_ = diameter;
  setFixedSize(diameter, diameter);
}

QSize AppSpinner::sizeHint() const { return {diameter_, diameter_}; }

void AppSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Half the pen falls outside the arc's rectangle: a stroke of 2 needs an inset of 1.5 px to stay
  // unclipped.
  const double m = stroke_ / 2 + 0.5;
  const QRectF r(m, m, width() - 2 * m, height() - 2 * m);
  // Qt takes sixteenths of a degree, counter-clockwise, hence the minus for a clockwise turn.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

void AppSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void AppSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}
