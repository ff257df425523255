// Time of one Argon2id hash and one verification with the stored parameters.
#include "principal.h"

#include <benchmark/benchmark.h>

#include "core/security/password_security_service.h"

static void BM_HashPassword(benchmark::State& state) {
  // The result is used nowhere else; DoNotOptimize keeps the compiler from dropping the work being
  // timed.
  for (auto _ : state) benchmark::DoNotOptimize(PasswordSecurityService::instance().hashPassword("senha-de-teste"));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond);

static void BM_VerifyPassword(benchmark::State& state) {
  // Hashed once ahead of the loop, so the figure holds verification alone.
  const QString stored = PasswordSecurityService::instance().hashPassword("senha-de-teste");
  // The password is the one hashed above, so the matching case is timed, not a refusal.
  for (auto _ : state)
    benchmark::DoNotOptimize(PasswordSecurityService::instance().verifyPassword("senha-de-teste", stored));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::executar(argc, argv); }
