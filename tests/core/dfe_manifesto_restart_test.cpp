/*
 * Runs a table of three handlers (none, one that returns, one that throws) through the static
 * setHandler and compares what reiniciar() answers for each with the expected value.
 */
#include "services/dfe/dfe_manifesto_restart.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The caller learns whether the DF-e service really restarted.
TEST(DfeManifestoRestartTest, TrueOnlyWhenTheHandlerRanToTheEnd) {
  int chamadas = 0;
  struct Caso {
    const char* nome;
    std::function<void()> handler;
    bool esperado;
  };
  const Caso casos[] = {
      {"sem handler", {}, false},
      {"handler concluído", [&] { ++chamadas; }, true},
      {"handler falhou",
       [&] {
         ++chamadas;
         throw std::runtime_error("serviço parado");
       },
       false},
  };
  for (const Caso& c : casos) {
    DfeManifestoRestart::setHandler(c.handler);
    EXPECT_EQ(DfeManifestoRestart::reiniciar(), c.esperado) << c.nome;
  }
  DfeManifestoRestart::setHandler({});
  // Two, not three: the throwing handler counts before it throws.
  EXPECT_EQ(chamadas, 2);
}

}  // namespace
