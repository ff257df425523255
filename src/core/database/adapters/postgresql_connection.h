#pragma once

#include "core/database/adapters/database_connection.h"

#include <QByteArray>
#include <QHash>

struct pg_conn;

// PostgreSQL over libpq. Arguments travel as text parameters (bytes as binary bytea);
// a deadlock or serialisation failure outside a transaction is retried. A statement with
// arguments seen a second time is prepared on the server and reused from then on, per
// connection: it is parsed and planned once, not at every call.
class PostgreSQLConnection : public DatabaseConnection {
 public:
  PostgreSQLConnection();
  ~PostgreSQLConnection() override;

  void open(const DatabaseConfiguration& configuration) override;
  void close() override;
  bool isConnected() const override;

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override;
  // libpq's transaction status of the session.
  bool engineInTransaction() const override;
  // In a READ ONLY transaction, or inside one already a savepoint made read only; rolled back
  // after, so what the text set on the session (a setting the triggers read) goes with it; a
  // session lock it took, which no rollback undoes, is released and the text refused.
  Result runComoLeitura(const QString& sql, const QVariantList& args) override;

 private:
  // `vencido`, when given, is set when a prepared statement failed as stale (and is forgotten);
  // `umComando`: a text without arguments is sent as one statement too (the server refuses a second)
  Result runOnce(const QString& sql, const QVariantList& args, bool* vencido = nullptr, bool umComando = false);
  // runOnce, once more after a prepared statement the server no longer holds as it was
  // (its table changed shape, or the session dropped it); `pontoDeSalvamento`: inside the
  // statement's own savepoint, which is rolled back before the second try
  Result runStatement(const QString& sql, const QVariantList& args, bool pontoDeSalvamento);
  // Forgets every prepared statement: after a reset or a new connection the server holds none.
  void forgetStatements();
  // Releases the session's advisory locks but the program's structure lock; whether there was one.
  bool soltarTravasAlheias();
  // Refuses a read that calls what the catalogue keeps from PUBLIC (the server's files, its
  // configuration, large objects written out) or acts on other sessions or runs text as SQL.
  void conferirFuncoesDaLeitura(const QString& sql);

  pg_conn* conn_ = nullptr;
  // statement text and parameter types -> name of its prepared statement on this connection
  QHash<QByteArray, QByteArray> prepared_;
  // texts seen once: a statement run a single time (a migration, a copy) costs no preparation
  QHash<QByteArray, char> seen_;
  // a prepared statement found stale, to deallocate once the transaction can run statements
  QByteArray stale_;
  quint64 statementSeq_ = 0;
  // function name -> refused in a read, as the catalogue answered
  QHash<QString, bool> funcoesRecusadas_;
};
