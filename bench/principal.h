// The one main of the benchmarks: a measurement whose work failed (SkipWithError, or a
// check of what the work left behind) makes the program end with a message and a non-zero
// status, so that a run never reports a figure for work that was not done.
#pragma once

#include "platform/fuso_horario.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

class RelatorComFalhas : public benchmark::ConsoleReporter {
 public:
  RelatorComFalhas() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (!r.error_occurred) continue;
      ++falhas_;
      std::fprintf(stderr, "FALHOU %s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int falhas() const { return falhas_; }

 private:
  int falhas_ = 0;
};

// Ends the measurement with the message; the program then ends with status 1.
inline void falhar(benchmark::State& state, const QString& mensagem) {
  state.SkipWithError(mensagem.toUtf8().constData());
}

// Setup that cannot go on (a seed the schema refused): the figures would mean nothing.
[[noreturn]] inline void abortar(const QString& mensagem) {
  std::fprintf(stderr, "FALHOU a preparação: %s\n", mensagem.toUtf8().constData());
  std::fflush(stderr);
  std::exit(2);
}

inline int executar(int argc, char** argv) {
  // the process's environment as the launcher leaves it
  FusoHorario::lerDoSistemaUmaVez();
  // a bench speaks only to this machine: a request to any other host (the start-up's update
  // check) goes to a proxy that is not there and fails at once, without a name look-up
  for (const char* var : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(var, "http://127.0.0.1:9", 1);
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RelatorComFalhas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  if (relator.falhas() > 0) {
    std::fprintf(stderr, "%d medição(ões) falharam: os números acima não valem.\n", relator.falhas());
    return 1;
  }
  return 0;
}

}  // namespace bench
