#pragma once

#include <QObject>

class QCoreApplication;

// In a scrollable form the mouse wheel scrolls the form: a drop-down, spin box or date
// field takes the wheel only when it has the focus (clicked or tabbed into). Installed
// once on the application; an unfocused field passes the wheel on to its scroll area.
class RodaSomenteComFoco : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  static void instalar(QCoreApplication* app);
  bool eventFilter(QObject* alvo, QEvent* evento) override;
};
