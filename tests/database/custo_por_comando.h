#pragma once

// A server connection that measures what each statement the program sends costs the engine: the
// rows it read, by the server's own counters, taken just before and just after it on the same
// session (MariaDB's handler reads; PostgreSQL's table reads, only inside a transaction block),
// summed per statement text while `medir` is on.

#include "core/database/adapters/database_connection.h"

#include <map>
#include <mutex>
#include <string>

template <class Motor>
class ConexaoMedida : public Motor {
 public:
  using Kind = DatabaseConnection::Kind;
  struct Custo {
    long long vezes = 0;
    long long linhas = 0;  // rows read, the counters' own reads included (the same each time)
    QVariantList args;     // of its first run
    Kind kind = Kind::Query;
  };

  void medir(bool sim) {
    std::lock_guard lock(m_);
    medindo_ = sim;
  }
  void esquecer() {
    std::lock_guard lock(m_);
    custos_.clear();
  }
  std::map<std::string, Custo> porComando() const {
    std::lock_guard lock(m_);
    return custos_;
  }
  // A text as this engine runs it, outside any measure (a plan asked for, a statistic).
  typename Motor::Result direto(const QString& sql, const QVariantList& args = {}) {
    return Motor::runEngine(sql, args, Kind::Query);
  }

 protected:
  typename Motor::Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override {
    bool medindo = false;
    {
      std::lock_guard lock(m_);
      medindo = medindo_;
    }
    if (!medindo || kind == Kind::Control) return Motor::runEngine(sql, args, kind);
    const long long antes = lidas();
    typename Motor::Result r = Motor::runEngine(sql, args, kind);
    const long long depois = lidas();
    std::lock_guard lock(m_);
    Custo& c = custos_[sql.toStdString()];
    if (c.vezes++ == 0) {
      c.args = args;
      c.kind = kind;
    }
    if (antes >= 0 && depois >= 0) c.linhas += depois - antes;
    return r;
  }

 private:
  long long lidas() {
    if (this->type() == DatabaseType::postgresql) {
      // its counters are the backend's since it last reported them, which it does between
      // transactions: only a statement inside an open transaction block is measured
      if (!this->engineInTransaction()) return -1;
      const auto r =
          Motor::runEngine(QStringLiteral("SELECT COALESCE(SUM(seq_tup_read), 0) + "
                                          "COALESCE(SUM(idx_tup_fetch), 0) AS n FROM pg_stat_xact_user_tables"),
                           {}, Kind::Query);
      return r.rows.value(0).value(QStringLiteral("n")).toLongLong();
    }
    const auto r =
        Motor::runEngine(QStringLiteral("SELECT SUM(VARIABLE_VALUE) AS n FROM information_schema.SESSION_STATUS "
                                        "WHERE VARIABLE_NAME LIKE 'HANDLER_READ%'"),
                         {}, Kind::Query);
    return r.rows.value(0).value(QStringLiteral("n")).toLongLong();
  }

  mutable std::mutex m_;
  bool medindo_ = false;
  std::map<std::string, Custo> custos_;
};
