// The login's attempt count on every engine, with several database objects on one
// database standing in for several terminals.
#include "engine_suite.h"

#include "services/auth/login_tentativas.h"

#include <QUuid>

#include <atomic>
#include <thread>
#include <vector>

TEST_P(EngineSuite, LoginAttemptPlacesAreTakenAtomicallyAcrossTerminals) {
  constexpr int kLimite = 5;
  constexpr int kTerminais = 4;
  constexpr int kPorTerminal = 10;
  std::vector<std::shared_ptr<Database>> terminais{db};
  for (int i = 1; i < kTerminais; ++i) terminais.push_back(anotherConnection());
  // the key's secret lives in the settings table, which every installed schema has
  db->execute("CREATE TABLE IF NOT EXISTS configuracoes (chave VARCHAR(191) PRIMARY KEY, valor TEXT NOT NULL)");
  const QString chave =
      LoginTentativas(db, kLimite, 300).chave(QUuid::createUuid().toString(QUuid::WithoutBraces), "maria");
  // every terminal keys the typed login alike: they share the installation's secret
  EXPECT_EQ(LoginTentativas(terminais.back(), kLimite, 300).segredo(), LoginTentativas(db, kLimite, 300).segredo());

  std::atomic_int reservadas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kTerminais; ++t) {
    for (int i = 0; i < kPorTerminal; ++i) {
      threads.emplace_back([&, t] {
        if (LoginTentativas(terminais[t], kLimite, 300).reservar(chave)) ++reservadas;
      });
    }
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(reservadas.load(), kLimite);
  const LoginTentativas tentativas(db, kLimite, 300);
  EXPECT_GT(tentativas.segundosDeBloqueio(chave), 250);

  // a right password gives the places back; a lock that ran out starts a fresh count
  tentativas.liberar(chave);
  EXPECT_EQ(tentativas.segundosDeBloqueio(chave), 0);
  const LoginTentativas curto(db, 2, -1);
  EXPECT_TRUE(curto.reservar(chave));
  EXPECT_TRUE(curto.reservar(chave));  // fills the count; its lock has already run out
  EXPECT_TRUE(curto.reservar(chave));
  tentativas.liberar(chave);

  for (std::size_t i = 1; i < terminais.size(); ++i) terminais[i]->close();
}
