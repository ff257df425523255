#pragma once

#include "platform/host_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QTest>

#include <functional>

// Runs the event loop until `cond` holds or `ms` pass; answers the last value of `cond`. It returns as
// soon as `cond` holds, so the default is generous: a sanitised build on a loaded machine is slow.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

// The launcher's window without its plug-ins: every channel answers "not handled".
class HostSemPlugins : public HostBridge {
 public:
  QObject* mainWindow() override { return &window; }
  QVariant invoke(const QString&, const QString&, const QVariantMap&, bool* ok) override {
    if (ok) *ok = false;
    return {};
  }
  void setCloseHandler(std::function<bool()>) override {}
  QMainWindow window;
};
