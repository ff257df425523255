// The start-up hands its freed heap pages back once its workers are done: not while one of them
// still runs (its frees would come after), and not never when a worker stays busy.
#include "core/startup/memoria_partida.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "support/qtry_gtest.h"

namespace {

// A pool with one task that runs until released.
struct PoolOcupado {
  PoolOcupado() {
    pool.start([this] { solta.acquire(); });
  }
  ~PoolOcupado() {
    soltar();
    pool.waitForDone();
  }
  void soltar() {
    if (!solto) solta.release();
    solto = true;
  }
  QThreadPool pool;
  QSemaphore solta;
  bool solto = false;
};

}  // namespace

TEST(MemoriaPartida, HandsBackOnceWhenThePoolsWorkEndsOrAtTheLimit) {
  {
    PoolOcupado ocupado;
    int devolvidas = 0;
    MemoriaPartida::devolverQuandoOcioso(&ocupado.pool, 60000, [&] { ++devolvidas; });
    // the check runs every few milliseconds: a fifth of a second is many of them
    EXPECT_FALSE(QTest::qWaitFor([&] { return devolvidas > 0; }, 200)) << "handed back while a task still ran";
    ocupado.soltar();
    QTRY_COMPARE(devolvidas, 1);
    EXPECT_FALSE(QTest::qWaitFor([&] { return devolvidas > 1; }, 100)) << "handed back twice";
  }
  {
    // a worker that outlives the limit does not keep the pages forever
    PoolOcupado ocupado;
    int devolvidas = 0;
    MemoriaPartida::devolverQuandoOcioso(&ocupado.pool, 50, [&] { ++devolvidas; });
    QTRY_COMPARE(devolvidas, 1);
    EXPECT_EQ(ocupado.pool.activeThreadCount(), 1);
  }
}
