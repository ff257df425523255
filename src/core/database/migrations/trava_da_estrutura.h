#pragma once

#include <QString>

#include "core/database/adapters/database_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"

namespace DatabaseMigrations {

// On a server several terminals may run the structure guards and the first-use seeds at the same
// moment: they take turns on a lock of the server's own, held by the connection (not by a
// transaction of the caller), so the second finds what the first made instead of failing on it
// (PostgreSQL refuses two CREATE ... IF NOT EXISTS of one name at once). Guards call each other:
// the outermost takes the lock. A local file needs none: SQLite has one writer.
class TravaDaEstrutura {
 public:
  explicit TravaDaEstrutura(DatabaseExecutor& db) {
    auto* servidor = dynamic_cast<ServerDatabaseProxy*>(&db);
    tomar(servidor ? &servidor->connection() : nullptr);
  }
  explicit TravaDaEstrutura(DatabaseConnection& c) { tomar(&c); }
  ~TravaDaEstrutura() {
    --profundidade();
    if (!conexao_) return;
    try {
      if (conexao_->type() == DatabaseType::postgresql)
        conexao_->rawQuery(QStringLiteral("SELECT pg_advisory_unlock(%1) AS ok").arg(kChave));
      else
        conexao_->rawQuery(QStringLiteral("SELECT RELEASE_LOCK('balcora_estrutura') AS ok"));
    } catch (const std::exception&) {
    }
  }
  TravaDaEstrutura(const TravaDaEstrutura&) = delete;
  TravaDaEstrutura& operator=(const TravaDaEstrutura&) = delete;

 private:
  static constexpr qint64 kChave = 7246101;
  static int& profundidade() {
    thread_local int n = 0;
    return n;
  }
  void tomar(DatabaseConnection* c) {
    if (profundidade()++ > 0 || !c) return;
    try {
      if (c->type() == DatabaseType::postgresql) {
        c->rawQuery(QStringLiteral("SELECT 1 AS ok FROM pg_advisory_lock(%1)").arg(kChave));
        conexao_ = c;
      } else if (c->type() == DatabaseType::mysql) {
        // a guard runs well under two minutes; past that the caller goes on and tolerates what it meets
        c->rawQuery(QStringLiteral("SELECT GET_LOCK('balcora_estrutura', 120) AS ok"));
        conexao_ = c;
      }
    } catch (const std::exception&) {
    }
  }

  DatabaseConnection* conexao_ = nullptr;
  // the guards' first rows (payment methods, catalogues) are the program's own work, whoever is logged in
  EscopoDeOperacao sistema_ = EscopoDeOperacao::sistema(QStringLiteral("estrutura do arquivo"));
};

}  // namespace DatabaseMigrations
