/*
 * Polls a thread pool from a timer and runs one callback when the pool goes idle or time runs out;
 * the timer needs the event loop of the calling thread.
 */
#include "core/startup/memoria_partida.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoriaPartida {

void devolverQuandoOcioso(QThreadPool* pool, int limiteMs, std::function<void()> devolver) {
  if (!devolver) {
    devolver = [] {
#if defined(__GLIBC__)
      malloc_trim(0);
#endif
    };
  }
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QElapsedTimer desde;
  desde.start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, pool, limiteMs, desde, devolver = std::move(devolver)] {
    // A null pool ends the wait at the first tick, about 20 ms in.
    if (pool && pool->activeThreadCount() > 0 && !desde.hasExpired(limiteMs)) return;
    timer->stop();
    timer->deleteLater();
    devolver();
  });
  timer->start();
}

}  // namespace MemoriaPartida
