#pragma once

// A server connection that measures what each statement the program sends costs the engine: the
// rows it read, by the server's own counters, taken just before and just after it on the same
// session (MariaDB's handler reads; PostgreSQL's table reads, only inside a transaction block),
// summed per statement text while `medir` is on.
//
// MariaDB's session counters also take the server's reads of its own statistics catalogue
// (mysql.table_stats, column_stats, index_stats: a look-up per column and index) whenever it
// loads a table's definition, which a busy server does again each time other databases' tables
// pushed it out of its definition cache. Those are no row of the shop and no step of the plan,
// and they follow the machine's load: the measured session does without that catalogue. The
// program never fills it, so no plan changes.

#include "core/database/adapters/database_connection.h"

#include <functional>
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
  // Run before each measured statement, outside the measure (a test that models a busy server).
  void antesDeCada(std::function<void()> f) {
    std::lock_guard lock(m_);
    antesDeCada_ = std::move(f);
  }
  // A text as this engine runs it, outside any measure (a plan asked for, a statistic).
  typename Motor::Result direto(const QString& sql, const QVariantList& args = {}) {
    return Motor::runEngine(sql, args, Kind::Query);
  }

 protected:
  typename Motor::Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override {
    bool medindo = false;
    std::function<void()> preparar;
    {
      std::lock_guard lock(m_);
      medindo = medindo_;
      preparar = antesDeCada_;
    }
    if (!medindo || kind == Kind::Control) return Motor::runEngine(sql, args, kind);
    if (preparar) preparar();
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
    const auto contar = [this] {
      return Motor::runEngine(
          QStringLiteral("SELECT SUM(VARIABLE_VALUE) AS n, @@session.use_stat_tables AS u FROM "
                         "information_schema.SESSION_STATUS WHERE VARIABLE_NAME LIKE 'HANDLER_READ%'"),
          {}, Kind::Query);
    };
    auto r = contar();
    // set again after anything that reset the session (the adapter does, on a changed state)
    if (r.rows.value(0).value(QStringLiteral("u")).toString() != QLatin1String("NEVER")) {
      Motor::runEngine(QStringLiteral("SET SESSION use_stat_tables = 'NEVER'"), {}, Kind::Control);
      r = contar();
    }
    return r.rows.value(0).value(QStringLiteral("n")).toLongLong();
  }

  mutable std::mutex m_;
  bool medindo_ = false;
  std::function<void()> antesDeCada_;
  std::map<std::string, Custo> custos_;
};
