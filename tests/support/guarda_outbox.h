#pragma once

#include <QString>
#include <QStringList>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>
#include <memory>

class Database;
class SqliteDatabase;
struct sqlite3;

// The test build's check that every write of the terminal's own operations to a table the
// registry sends (`bidirecional`, `envio`) queues its outbox entry in the same transaction.
// Armed on a local file after a fixture's seeding: triggers record each insert, update and delete
// of those tables with the transaction that made it; the row's outbox entry, the removal of its
// entry (a refused edit resolved against the server's row), or the pull's cursor (a page applied
// from the server), written in that transaction clears the record. What is left
// once the transaction committed is a write that will never reach the other terminals.
class GuardaOutbox {
 public:
  // A table or columns written on purpose without an outbox entry, and why.
  struct Isencao {
    QString tabela;
    QStringList colunas;  // updates of only these columns are not recorded; empty: the whole table
    QString motivo;
    // Instead, when set: the rows written on purpose without an entry, as an SQL condition over
    // the row `R` as written (the old row for a deletion) and `ANTES`, the row before an update
    // (the written row itself for an insert or a deletion). Other writes are recorded as usual.
    QString quando = {};
  };
  static const QList<Isencao>& isencoes();
  // Tables whose rows travel inside their parent's entry: table -> the column naming the parent.
  static const QHash<QString, QString>& dentroDoPai();

  explicit GuardaOutbox(std::shared_ptr<SqliteDatabase> db);
  ~GuardaOutbox();
  GuardaOutbox(const GuardaOutbox&) = delete;
  GuardaOutbox& operator=(const GuardaOutbox&) = delete;

  // The committed writes left without their entry, as "tabela id (operação)".
  QStringList semEntrada() const;
  // Writes recorded so far, with or without their entry (that the guard saw the writer at all).
  int escritasVistas() const;
  // Forgets what was recorded so far; the guard stays armed.
  void esquecer();
  // Still armed on this database object's open connection.
  bool armadaEm(const Database& db) const;
  // The tables watched.
  QStringList tabelas() const { return tabelas_; }

  // An entry queued through a test's own outbox port, which keeps it in memory instead of the
  // outbox table: counted for the write in the transaction each armed connection has open.
  static void anotarEntrada(const QString& entityId);

 private:
  std::shared_ptr<SqliteDatabase> db_;
  sqlite3* handle_ = nullptr;  // as armed: the file may close before the guard goes
  QStringList tabelas_;
  QList<QPair<qint64, QString>> entradasEmMemoria_;  // transaction, entity id
};

// A fixture's guard: armed on the test's local file once the test's own rows are in, checked at
// the test's end. On a server engine it does nothing.
class GuardaDoTeste {
 public:
  GuardaDoTeste() = default;
  ~GuardaDoTeste();
  GuardaDoTeste(const GuardaDoTeste&) = delete;
  GuardaDoTeste& operator=(const GuardaDoTeste&) = delete;

  // Arms (again: what was written before is forgotten) on `db` if it is a local file.
  void armar(const std::shared_ptr<Database>& db);
  // Arms on `db` when the test's first window shows: a screen test's rows are in by then.
  void armarAoAbrirJanela(const std::shared_ptr<Database>& db);
  // Expects every committed write since arming to have its entry, and disarms. Call it before
  // the file closes.
  void verificar();
  // The same once the program's background work has drained and its posted events ran: what a
  // window's worker writes after the window closed counts too.
  void verificarAposTrabalhoPendente();
  // A write of the test's own between two steps under test: what came before is checked, the
  // write runs unwatched, and the guard is armed again after it.
  void semVigiar(const std::function<void()>& escritaDoTeste);
  bool armada() const { return guarda_ != nullptr; }
  GuardaOutbox* operator->() const { return guarda_.get(); }

 private:
  std::unique_ptr<GuardaOutbox> guarda_;
  std::weak_ptr<Database> db_;
  std::unique_ptr<QObject> aoAbrir_;
};
