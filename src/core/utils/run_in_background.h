#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <utility>

// Runs `work` on a worker thread and hands its result (or the exception it threw) to
// `onDone` on the thread of `context`. Nothing is delivered when the context is gone.
// The work handed here mostly waits (a server, a child process, the disk): on a two-core
// machine a pool of two threads left a user's confirmation queued behind the start-up's
// update check for seconds. Four at the least.
inline void garantirTrabalhadoresEmSegundoPlano() {
  static const bool feito = [] {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < 4) pool->setMaxThreadCount(4);
    return true;
  }();
  (void)feito;
}

template <typename R>
void runInBackground(QObject* context, std::function<R()> work,
                     std::function<void(R result, std::exception_ptr error)> onDone) {
  garantirTrabalhadoresEmSegundoPlano();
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
