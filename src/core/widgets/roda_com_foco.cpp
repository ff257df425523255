#include "core/widgets/roda_com_foco.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool dentroDeRolagem(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
  return false;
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
  if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) return false;
  if (tipo == QEvent::Polish) {
    // the wheel would otherwise give these fields the focus before anyone sees it
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (w->hasFocus() || !dentroDeRolagem(w)) return false;
  // not delivered to the field; ignored, so the application hands it to the parents and
  // the scroll area moves
  evento->ignore();
  return true;
}
