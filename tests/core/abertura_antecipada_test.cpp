// The start-up's open of the data file runs on a thread of its own while the UI thread goes on,
// and its join hands back what the open did: the file opened for every caller, or its refusal.
#include "core/database/abertura_antecipada.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/local_database_check.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

namespace {

struct HelperRestaurado {
  HelperRestaurado() : anterior(DatabaseHelper::instance().getDatabaseFilePath()) {}
  ~HelperRestaurado() { DatabaseHelper::instance().setDatabaseFilePathForTests(anterior); }
  QString anterior;
};

}  // namespace

TEST(AberturaAntecipada, OpensBesideTheStarterAndTheFileAnswersItAfterTheJoin) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  HelperRestaurado restaurar;
  BancoModelo::usarCopia(dir.filePath(QStringLiteral("pdv.db")));

  std::promise<void> starterDone;
  std::future<void> sinal = starterDone.get_future();
  std::thread::id fio;
  bool viuOStarter = false;
  AberturaAntecipada abertura([&] {
    fio = std::this_thread::get_id();
    // an open run by the constructor itself would wait here for work that comes only after it
    viuOStarter = sinal.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    (void)DatabaseHelper::instance().database();
  });
  starterDone.set_value();  // the starter's own work, done while the open is still running
  ASSERT_NO_THROW(abertura.aguardar());
  EXPECT_TRUE(viuOStarter);
  EXPECT_NE(fio, std::this_thread::get_id());

  // the connection made there serves this thread: the same object, reading the file
  auto db = DatabaseHelper::instance().database();
  const auto linhas = db->rawQuery(QStringLiteral("SELECT COUNT(*) FROM usuarios"));
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_GE(linhas.first().first().toInt(), 1);
  EXPECT_EQ(DatabaseHelper::instance().database(), db);
  DatabaseHelper::instance().close();
}

TEST(AberturaAntecipada, ARefusedFileIsAnsweredByEveryJoinAndByTheHelperWithoutTouchingItAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  HelperRestaurado restaurar;
  // a folder where the file should be cannot be opened as a database
  const QString arquivo = dir.filePath(QStringLiteral("pdv.db"));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pdv.db")));
  DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);

  AberturaAntecipada abertura;  // the start-up's own open
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    try {
      abertura.aguardar();
      ADD_FAILURE() << "a folder was taken for the data file";
    } catch (const LocalDatabaseUnavailable& e) {
      EXPECT_EQ(e.problem(), LocalDatabaseProblem::damaged);
      EXPECT_EQ(e.path(), arquivo);
    }
  }
  // the refusal the worker met is the helper's answer on this thread too
  ASSERT_TRUE(DatabaseHelper::instance().openFailure().has_value());
  EXPECT_THROW(DatabaseHelper::instance().database(), LocalDatabaseUnavailable);
}

// A transaction on one thread that asks the helper for the connection (a repository made inside
// it), while another thread asks too: both go on. Holding the helper's lock while waiting for the
// connection's lock hung the program (the fiscal settings' save beside the background timers).
TEST(AberturaAntecipada, AskingForTheConnectionInsideATransactionWhileAnotherThreadAsksGoesOn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  HelperRestaurado restaurar;
  BancoModelo::usarCopia(dir.filePath(QStringLiteral("pdv.db")));
  auto db = DatabaseHelper::instance().database();

  auto dentro = std::make_shared<std::promise<void>>();
  auto fimTransacao = std::make_shared<std::promise<void>>();
  auto fimOutro = std::make_shared<std::promise<void>>();
  std::future<void> estaDentro = dentro->get_future();
  std::future<void> transacao = fimTransacao->get_future();
  std::future<void> outro = fimOutro->get_future();
  std::thread([db, dentro, fimTransacao] {
    db->transaction([&](DatabaseTransaction&) {
      dentro->set_value();
      // the other thread is asking meanwhile
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      (void)DatabaseHelper::instance().database();
    });
    fimTransacao->set_value();
  }).detach();
  ASSERT_EQ(estaDentro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::thread([fimOutro] {
    (void)DatabaseHelper::instance().database();
    fimOutro->set_value();
  }).detach();
  const bool terminaram = transacao.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                          outro.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!terminaram) {
    ADD_FAILURE() << "the two threads wait for each other";
    std::_Exit(1);  // they can be neither joined nor ended
  }
  DatabaseHelper::instance().close();
}
