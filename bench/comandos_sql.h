// Statements a piece of work runs on one SQLite connection, counted only when
// BALCORA_BENCH_COMANDOS is set (the timed runs go without the trace); the texts of one round
// are then printed with their counts, to see where a figure's statements come from: the first
// round's, or those of round N when it is set to a number N (a round past the first-use reads).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace bench {

class ComandosSql {
 public:
  explicit ComandosSql(sqlite3* h) : h_(h), ligado_(std::getenv("BALCORA_BENCH_COMANDOS") != nullptr) {
    if (ligado_) rodadaImpressa_ = std::max(1, std::atoi(std::getenv("BALCORA_BENCH_COMANDOS")));
    if (ligado_) sqlite3_trace_v2(h_, SQLITE_TRACE_STMT, &ComandosSql::contar, this);
  }
  ~ComandosSql() {
    if (ligado_) sqlite3_trace_v2(h_, 0, nullptr, nullptr);
  }
  bool ligado() const { return ligado_; }
  ComandosSql(const ComandosSql&) = delete;
  ComandosSql& operator=(const ComandosSql&) = delete;

  // a round is done: its texts are printed once when asked
  void fimDaRodada(const char* nome) {
    ++rodadas_;
    if (impresso_ || !ligado_ || rodadas_ < rodadaImpressa_) {
      textos_.clear();
      totalAntes_ = total_;
      return;
    }
    impresso_ = true;
    // a benchmark's function runs more than once (its rounds are sized first): printed once
    static std::set<std::string> vistos;
    if (!vistos.insert(nome).second) {
      textos_.clear();
      return;
    }
    std::fprintf(stderr, "== %s: %ld comandos na rodada %d\n", nome, total_ - totalAntes_, rodadas_);
    for (const auto& [texto, n] : textos_) std::fprintf(stderr, "%4d  %s\n", n, texto.c_str());
    textos_.clear();
  }
  double porRodada() const { return rodadas_ > 0 ? static_cast<double>(total_) / rodadas_ : 0; }
  void pausar(bool p) { pausado_ = p; }

 private:
  static int contar(unsigned, void* ctx, void*, void* x) {
    auto* self = static_cast<ComandosSql*>(ctx);
    if (self->pausado_) return 0;
    const char* sql = static_cast<const char*>(x);
    // a trigger's own statements come as "-- ..." comments: counted with their statement
    if (sql && sql[0] == '-' && sql[1] == '-') return 0;
    ++self->total_;
    if (!self->impresso_ && sql) ++self->textos_[std::string(sql).substr(0, 160)];
    return 0;
  }
  sqlite3* h_;
  bool ligado_;
  long total_ = 0;
  long totalAntes_ = 0;  // before the printed round
  int rodadaImpressa_ = 1;
  int rodadas_ = 0;
  bool impresso_ = false;
  bool pausado_ = false;
  std::map<std::string, int> textos_;
};

}  // namespace bench
