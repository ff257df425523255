#pragma once

#include <QObject>

// Base of the app-wide state holders: screens read them and follow `changed()`.
class AppStateHolder : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppStateHolder)

 public:
  explicit AppStateHolder(QObject* parent = nullptr) : QObject(parent) {}
  ~AppStateHolder() override = default;

 signals:
  void changed();
};
