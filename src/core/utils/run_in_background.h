#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <utility>

// Runs `work` on a worker thread and hands its result (or the exception it threw) to
// `onDone` on the thread of `context`. Nothing is delivered when the context is gone.
template <typename R>
void runInBackground(QObject* context, std::function<R()> work,
                     std::function<void(R result, std::exception_ptr error)> onDone) {
  auto* watcher = new QFutureWatcher<std::pair<R, std::exception_ptr>>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, onDone = std::move(onDone)] {
    auto [value, error] = watcher->result();
    watcher->deleteLater();
    if (onDone) onDone(std::move(value), error);
  });
  watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> std::pair<R, std::exception_ptr> {
    try {
      return {work(), nullptr};
    } catch (...) {
      return {R{}, std::current_exception()};
    }
  }));
}

// The text of a captured exception, for log lines.
QString describeException(const std::exception_ptr& error);
