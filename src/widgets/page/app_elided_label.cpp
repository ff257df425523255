/*
 * Shows as much of a text as the width allows, keeping the whole string in full_ and cutting it
 * again when the width, the font or the text changes.
 */
#include "widgets/page/app_elided_label.h"

#include <QEvent>
#include <QFontMetrics>

AppElidedLabel::AppElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
  // Ignored makes layouts hand over whatever width is left, regardless of the hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setText(text);
}

void AppElidedLabel::setFullText(const QString& text) {
  full_ = text;
  elidir();
  updateGeometry();
}

QSize AppElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
}

QSize AppElidedLabel::minimumSizeHint() const { return {0, QLabel::sizeHint().height()}; }

void AppElidedLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  elidir();
}

void AppElidedLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  // a style sheet's font arrives after the text: the cut is measured again with it
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) elidir();
}

void AppElidedLabel::elidir() {
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
  // Skipping an unchanged text avoids a geometry update that could lead back here through
  // resizeEvent.
  if (shown != text()) setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}
