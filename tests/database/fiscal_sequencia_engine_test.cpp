// Fiscal number reservations on every engine, with several database objects on one
// database standing in for several terminals reserving at the same moment.
#include "engine_suite.h"

#include "core/app_exception.h"
#include "core/database/migrations/database_migrations.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "support/preparo_do_teste.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

// Three terminals, each with its own thread and Database object, take 12 numbers apiece from one
// series. Two terminals reading the same counter would produce a duplicate and a lost reservation
// would leave a gap, so the sorted result has to be exactly 1 to 36.
TEST_P(EngineSuite, ParallelReservationsGetDistinctNumbersAndTheCounterMatches) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  constexpr int kTerminais = 3;
  constexpr int kPorTerminal = 12;
  // Slot 0 is the fixture's own connection, so the loop opens two more. The structure is ensured
  // on all three before a thread starts, which keeps table creation out of the race being
  // measured.
  std::vector<std::shared_ptr<Database>> terminais{db};
  for (int i = 1; i < kTerminais; ++i) terminais.push_back(anotherConnection());
  for (auto& t : terminais) DatabaseMigrations::garantirEstruturaFiscal(*t);

  std::mutex m;
  std::vector<qint64> numeros;
  QStringList erros;
  std::vector<std::thread> threads;
  for (int t = 0; t < kTerminais; ++t) {
    // The index is captured by value because the loop changes it while threads are starting. The
    // rest is captured by reference, which holds because the threads are joined before those
    // locals end.
    threads.emplace_back([&, t] {
      const auto preparo = preparoDoTeste();  // a thread holds its own
      FiscalSequenciaRepository repo(terminais[static_cast<std::size_t>(t)]);
      // Even turns pass a null series and odd turns pass "01". The counts below expect one
      // sequence row and all 36 reservations under '1', so both spellings must reach the same
      // series.
      for (int i = 0; i < kPorTerminal; ++i) {
        try {
          // a shared series: every terminal may take numbers from it, the first one creates it
          const qint64 n = repo.reservarProximoNumero(QStringLiteral("empresa-a"), QStringLiteral("homologacao"),
                                                      QStringLiteral("55"), i % 2 ? QStringLiteral("01") : QString(),
                                                      QStringLiteral("loja-1"), QStringLiteral("term-%1").arg(t));
          std::lock_guard<std::mutex> lock(m);
          numeros.push_back(n);
        } catch (const std::exception& e) {
          // An exception leaving a std::thread would end the whole process, so the text is kept
          // and checked after the join.
          std::lock_guard<std::mutex> lock(m);
          erros << QString::fromUtf8(e.what());
        }
      }
    });
  }
  // From here the vectors are read without the mutex, which is sound once every writer has
  // finished.
  for (auto& th : threads) th.join();
  EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
  std::sort(numeros.begin(), numeros.end());
  std::vector<qint64> esperados(kTerminais * kPorTerminal);
  for (std::size_t i = 0; i < esperados.size(); ++i) esperados[i] = static_cast<qint64>(i) + 1;
  EXPECT_EQ(numeros, esperados);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT ultimo_numero FROM fiscal_sequencia WHERE empresa_id = "
                                             "'empresa-a' AND modelo = '55'")),
            kTerminais * kPorTerminal);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_sequencia")), 1);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE serie = '1'")),
            kTerminais * kPorTerminal);
  // Starts at 1 because entry 0 is the fixture's connection.
  for (std::size_t i = 1; i < terminais.size(); ++i) terminais[i]->close();
}

TEST_P(EngineSuite, RefusedReservationsWriteNothing) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas fiscais";
  useFiscalStructure();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  // the program's database always holds its settings, where a series still to be set is noted
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT)"));
  FiscalSequenciaRepository repo(db);
  const QString emp = QStringLiteral("empresa-b");
  const QString amb = QStringLiteral("PRODUCAO");
  // an exclusive NFC-e series binds to the first terminal and refuses the next, on this engine too
  EXPECT_EQ(repo.reservarProximoNumero(emp, amb, "65", "2", QStringLiteral("loja-1"), QStringLiteral("caixa-a")), 1);
  // Caught by hand because the exact message is compared; ADD_FAILURE covers the case where
  // nothing is thrown.
  try {
    repo.reservarProximoNumero(emp, amb, "65", "2", QStringLiteral("loja-1"), QStringLiteral("caixa-b"));
    ADD_FAILURE() << "outro terminal reservou da série exclusiva";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A série 2 (Modelo 65) é EXCLUSIVA de outro terminal e não pode ser "
                                           "emitida por este caixa."));
  }
  // The retry uses caixa-a, the terminal the series is bound to, so the block is what must refuse
  // it.
  db->rawUpdate(QStringLiteral("UPDATE fiscal_sequencia SET bloqueado = 1 WHERE serie = '2'"));
  EXPECT_THROW(repo.reservarProximoNumero(emp, amb, "65", "2", QStringLiteral("loja-1"), QStringLiteral("caixa-a")),
               AppException);
  // One reservation succeeded and two were refused, so the counter and the reservation rows both
  // stay at 1.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT ultimo_numero FROM fiscal_sequencia WHERE serie = '2'")), 1);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero")), 1);
}
