#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class SqliteDatabase;

// The test build's check that every write of the terminal's own operations to a table the
// registry sends (`bidirecional`, `envio`) queues its outbox entry in the same transaction.
// Armed on a local file after a fixture's seeding: triggers record each insert, update and delete
// of those tables with the transaction that made it; the row's outbox entry, or the pull's cursor
// (a page applied from the server), written in that transaction clears the record. What is left
// once the transaction committed is a write that will never reach the other terminals.
class GuardaOutbox {
 public:
  // A table or columns written on purpose without an outbox entry, and why.
  struct Isencao {
    QString tabela;
    QStringList colunas;  // updates of only these columns are not recorded; empty: the whole table
    QString motivo;
  };
  static const QList<Isencao>& isencoes();

  explicit GuardaOutbox(std::shared_ptr<SqliteDatabase> db);
  ~GuardaOutbox();
  GuardaOutbox(const GuardaOutbox&) = delete;
  GuardaOutbox& operator=(const GuardaOutbox&) = delete;

  // The committed writes left without their entry, as "tabela id (operação)".
  QStringList semEntrada() const;
  // Writes recorded so far, with or without their entry (that the guard saw the writer at all).
  int escritasVistas() const;
  // The tables watched.
  QStringList tabelas() const { return tabelas_; }

 private:
  std::shared_ptr<SqliteDatabase> db_;
  QStringList tabelas_;
};
