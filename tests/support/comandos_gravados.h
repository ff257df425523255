#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>

// The statements one SQLite connection runs while this lives, as their texts: a test counts how
// often a piece of work reads the same thing.
class ComandosGravados {
 public:
  explicit ComandosGravados(sqlite3* h) : h_(h) {
    sqlite3_trace_v2(h_, SQLITE_TRACE_STMT, &ComandosGravados::gravar, this);
  }
  ~ComandosGravados() { parar(); }
  ComandosGravados(const ComandosGravados&) = delete;
  ComandosGravados& operator=(const ComandosGravados&) = delete;

  void parar() {
    if (h_) sqlite3_trace_v2(h_, 0, nullptr, nullptr);
    h_ = nullptr;
  }
  // How many statements held `trecho`.
  int vezes(const char* trecho) const { return static_cast<int>(textos_.filter(QString::fromLatin1(trecho)).size()); }
  const QStringList& textos() const { return textos_; }

 private:
  static int gravar(unsigned, void* ctx, void*, void* x) {
    static_cast<ComandosGravados*>(ctx)->textos_.append(QString::fromUtf8(static_cast<const char*>(x)));
    return 0;
  }
  sqlite3* h_;
  QStringList textos_;
};
