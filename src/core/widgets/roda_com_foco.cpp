#include "core/widgets/roda_com_foco.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace {

struct Rolagem {
  bool dentro = false;  // some scroll area holds the field
  bool rola = false;    // and one of them can move the way the wheel turns
};

Rolagem rolagemEm(const QWidget* w, Qt::Orientation sentido) {
  Rolagem r;
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(p);
    if (!area) continue;
    r.dentro = true;
    const QScrollBar* barra = sentido == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    if (barra && barra->maximum() > barra->minimum()) r.rola = true;
  }
  return r;
}

}  // namespace

void RodaSomenteComFoco::instalar(QCoreApplication* app) {
  if (!app) return;
  static QPointer<RodaSomenteComFoco> instalado;
  if (instalado) return;
  instalado = new RodaSomenteComFoco(app);
  app->installEventFilter(instalado);
}

bool RodaSomenteComFoco::eventFilter(QObject* alvo, QEvent* evento) {
  const QEvent::Type tipo = evento->type();
  if ((tipo != QEvent::Wheel && tipo != QEvent::Polish) || !alvo->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(alvo);
  // a slider is a field too; a scroll bar is the page's own
  const bool slider = qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w);
  if (!slider && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) return false;
  if (tipo == QEvent::Polish) {
    // the wheel would otherwise give these fields the focus before anyone sees it
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  const QPoint giro = static_cast<QWheelEvent*>(evento)->angleDelta();
  // the scroll area turns a mostly sideways wheel into a sideways scroll
  const Rolagem r = rolagemEm(w, qAbs(giro.x()) > qAbs(giro.y()) ? Qt::Horizontal : Qt::Vertical);
  if (!r.dentro || (!r.rola && w->hasFocus())) return false;
  // not delivered to the field; ignored, so the application hands it to the parents and
  // the scroll area moves
  evento->ignore();
  return true;
}
