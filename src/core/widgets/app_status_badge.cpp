/*
 * Paints a one-line label in a rounded, bordered box just large enough for its text. The named
 * factories differ only in the colours they pass to the constructor. Measuring and painting both
 * take their font from labelFont(), so the text fits the box that sizeHint() reports.
 */
#include "core/widgets/app_status_badge.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/constants/app_colors.h"

AppStatusBadge::AppStatusBadge(const QString& label, const QColor& textColor, const QColor& backgroundColor,
                               const QColor& borderColor, QWidget* parent)
    : QWidget(parent),
      label_(label),
      text_(textColor),
      background_(backgroundColor),
      border_(borderColor.isValid() ? borderColor : backgroundColor) {
  setObjectName(QStringLiteral("appStatusBadge"));
  // Fixed both ways, so a layout gives the badge its hinted size and never stretches the box.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AppStatusBadge* AppStatusBadge::success(const QString& label, QWidget* parent) {
  return new AppStatusBadge(label, QColor(0x16, 0xA3, 0x4A), QColor(0xF0, 0xFD, 0xF4), QColor(0xBB, 0xF7, 0xD0),
                            parent);
}
AppStatusBadge* AppStatusBadge::warning(const QString& label, QWidget* parent) {
  return new AppStatusBadge(label, QColor(0xD9, 0x77, 0x06), QColor(0xFF, 0xFB, 0xEB), QColor(0xFD, 0xE6, 0x8A),
                            parent);
}
AppStatusBadge* AppStatusBadge::danger(const QString& label, QWidget* parent) {
  return new AppStatusBadge(label, QColor(0xDC, 0x26, 0x26), QColor(0xFE, 0xF2, 0xF2), QColor(0xFE, 0xCA, 0xCA),
                            parent);
}
AppStatusBadge* AppStatusBadge::info(const QString& label, QWidget* parent) {
  // The tints are read when the badge is built and kept as values; a later change of primary
  // colour does not reach it.
  return new AppStatusBadge(label, AppColors::primary(), AppColors::primaryLight(), AppColors::primaryBorder(), parent);
}
AppStatusBadge* AppStatusBadge::neutral(const QString& label, QWidget* parent) {
  return new AppStatusBadge(label, QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC), QColor(0xE2, 0xE8, 0xF0),
                            parent);
}

QFont AppStatusBadge::labelFont() const {
  QFont f = font();
  f.setPixelSize(12);  // 11.5 px: pixel sizes are whole, point size keeps the half
  // At 96 dpi this is 11.5 * 72 / 96 = 8.625 pt, which is 11.5 px.
  f.setPointSizeF(11.5 * 72.0 / logicalDpiY());
  f.setWeight(QFont::Bold);
  return f;
}

QSize AppStatusBadge::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  // 8 px of padding and 1 px of border on each side: a text 40.3 px wide gives 41 + 16 + 2 = 59.
  // Rounding up keeps a fraction of a pixel from cutting the last letter.
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(label_))) + 16 + 2,
          static_cast<int>(std::ceil(fm.height())) + 6 + 2};
}

void AppStatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(border_, 1));
  p.setBrush(background_);
  // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels and
  // inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.setFont(labelFont());
  p.setPen(text_);
  p.drawText(rect(), Qt::AlignCenter, label_);
}
