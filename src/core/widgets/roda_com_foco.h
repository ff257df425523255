#pragma once

#include <QObject>

class QCoreApplication;

// A wheel turned over a page that scrolls scrolls the page: a drop-down, spin box, date
// field or slider inside it never changes by the wheel, focused or not (a field that kept the focus
// after a click passes under the pointer as the page moves). Such a field takes the wheel
// only when no page around it can scroll that way, and then only while it has the focus;
// an open list or calendar is a window of its own and takes the wheel as usual. Installed
// once on the application.
class RodaSomenteComFoco : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  static void instalar(QCoreApplication* app);
  bool eventFilter(QObject* alvo, QEvent* evento) override;
};
