/*
 * Lets QCheckBox paint itself first and then strokes a mark over its indicator: a tick when
 * checked, a dash when partially checked. An unchecked box gets nothing extra.
 */
#include "widgets/form/app_check_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

AppCheckBox::AppCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void AppCheckBox::paintEvent(QPaintEvent* event) {
  QCheckBox::paintEvent(event);
  if (checkState() == Qt::Unchecked) return;
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // Asks the style where the indicator is, so the mark follows the box that the theme lays out.
  const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
  if (box.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke grows with the box but never falls below 1.6: an 18 pixel box gives 2.25, a 12
  // pixel one 1.6 instead of 1.5.
  QPen pen(isEnabled() ? QColor(Qt::white) : QColor(QStringLiteral("#F1F5F9")), std::max(1.6, box.width() / 8.0));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  const QRectF r = box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
  QPainterPath tick;
  if (checkState() == Qt::PartiallyChecked) {
    tick.moveTo(r.left(), r.center().y());
    tick.lineTo(r.right(), r.center().y());
  } else {
    tick.moveTo(r.left(), r.top() + r.height() * 0.55);
    tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
    tick.lineTo(r.right(), r.top());
  }
  p.drawPath(tick);
}
