#include "core/widgets/app_clickable_frame.h"

#include <QMouseEvent>

AppClickableFrame::AppClickableFrame(std::function<void()> onClick, QWidget* parent)
    : QFrame(parent), onClick_(std::move(onClick)) {
  setCursor(Qt::PointingHandCursor);
}

void AppClickableFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
    const auto acao = onClick_;
    acao();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}
