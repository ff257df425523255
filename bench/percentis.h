// p50 and p99 of a benchmark's iterations, as counters beside the mean: the counter's
// targets are about the slow scans, not the average one.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

class Percentis {
 public:
  void inicio() { t0_ = std::chrono::steady_clock::now(); }
  void fim() { fimEm(std::chrono::steady_clock::now()); }
  // The iteration ended at `momento`, taken elsewhere (another thread's).
  void fimEm(std::chrono::steady_clock::time_point momento) {
    amostras_.push_back(std::chrono::duration<double, std::micro>(momento - t0_).count());
  }
  // The median of the samples so far (0 with none).
  double p50() {
    if (amostras_.empty()) return 0;
    std::sort(amostras_.begin(), amostras_.end());
    return amostras_[amostras_.size() / 2];
  }
  // `prefixo` names a second phase measured in the same iterations.
  void publicar(benchmark::State& state, const std::string& prefixo = std::string()) {
    if (amostras_.empty()) return;
    std::sort(amostras_.begin(), amostras_.end());
    auto p = [&](double q) { return amostras_[std::min(amostras_.size() - 1, size_t(q * amostras_.size()))]; };
    state.counters[prefixo + "p50_us"] = p(0.50);
    state.counters[prefixo + "p99_us"] = p(0.99);
  }

 private:
  std::chrono::steady_clock::time_point t0_;
  std::vector<double> amostras_;
};

}  // namespace bench
