#pragma once

#include <QStringList>

// The whole table set on PostgreSQL as guarded statements: for each table of the list, one
// CREATE TABLE IF NOT EXISTS with every column, then one ADD COLUMN IF NOT EXISTS per column.
// A table's columns are the leading columns of its local table (the local schema replayed in
// memory), as many as its definition has, under the PostgreSQL type rule, followed by the
// columns listed here as added after it. A table the local schema does not hold yet is left
// out until its feature brings it.
class PostgresFullSchemaSync {
 public:
  static QStringList buildStatements();

  struct Tabela {
    QString nome;
    int colunas = 0;                             // the column count the full set gives the table
    QList<QPair<QString, QString>> adicionadas;  // name, PostgreSQL definition
  };
  // The table list, in statement order.
  static const QList<Tabela>& tabelas();

  // "TEXT NOT NULL DEFAULT 'x'" -> "TEXT NOT NULL DEFAULT 'x'"; "SERIAL PRIMARY KEY" -> "BIGINT";
  // "TEXT NOT NULL" -> "TEXT": the definition an ADD COLUMN takes.
  static QString definicaoAdicao(const QString& definicao);

 private:
  static const char* tableScript();
};
