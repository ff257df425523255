#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

#include "models/livro_caixa_model.h"
#include "repositories/outbox_port.h"

class Database;
class DatabaseExecutor;

// The cash book: the filtered listing with the joined names, manual entries and their edits
// (each moving its account's balance and queuing its row in one transaction), the balance
// before a period and the one-time fill from history.
class LivroCaixaRepository {
 public:
  // An empty database means the process-wide one.
  LivroCaixaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  struct Filtro {
    std::optional<QDate> inicio;  // whole local days
    std::optional<QDate> fim;
    std::optional<QString> localContaId;
    QString busca;
    QString tipo = QStringLiteral("TODOS");  // TODOS, ENTRADA, SAIDA, TRANSFERENCIA or one type
  };
  // Live entries, oldest first.
  QList<LivroCaixaModel> getAll(const Filtro& filtro) const;
  // Stores the entry (a new id when it has none) and moves its account; returns the id.
  QString insert(const LivroCaixaModel& lancamento) const;
  // Undoes the stored entry's effect, applies the new one, over the version the form read: an
  // entry changed, deleted or missing since is refused with AppException.
  int update(const LivroCaixaModel& lancamento) const;
  // Soft-deletes one manual entry and undoes its effect on its account, with its outbox row,
  // in one transaction. Refuses (OperationPolicyViolationException, nothing written) an
  // entry posted by a document or a reconciled one. 0 when no live entry has the id.
  int remove(const QString& id) const;
  struct Transferencia {
    QDateTime dataMovimento;
    QString descricao;
    std::optional<QString> documentoNumero;
    QString origemId;   // money account the amount leaves
    QString destinoId;  // money account it reaches
    std::optional<QString> observacao;
    QString usuarioNome;
    qint64 valorCentavos = 0;
  };
  // Both rows, both balance moves and their outbox rows in one transaction; throws
  // AppException on the same account twice or an amount not above zero. Returns the two ids
  // (out, in).
  QPair<QString, QString> realizarTransferencia(const Transferencia& t) const;
  // Every live entry before the start day, of one account when given.
  qint64 getSaldoAnteriorCentavos(const QDate& inicio, const std::optional<QString>& localContaId) const;
  // Books each movement of the history the book does not hold yet (paid payables, received
  // receivables, finished sales, the drawer's withdrawals, top-ups and cancellation refunds);
  // a movement booked once is never booked again. Returns the rows written. The column pass
  // runs it once for a file from before the book was kept as money moves.
  int sincronizarHistoricoSeNecessario() const;

  // The one step every writer of a movement of money passes (a sale, a refund, a supply, a
  // withdrawal, a settlement): the entry stored in the movement's own transaction, with its
  // outbox row as stored; an id and a creation time when it has none. The account's balance
  // is the caller's (a settlement moves it with its title). Returns the id.
  static QString lancar(DatabaseExecutor& tx, OutboxPort& outbox, QVariantMap linha);
  // A finished sale's entry (LivroCaixaHistorico::entradaDaVenda), in the sale's transaction;
  // nothing when the whole sale became receivables.
  static void lancarVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& entrada);
  // A drawer's movement the book is for (a supply, a withdrawal, a cancellation's cash given
  // back), in the movement's transaction; nothing for the others.
  static void lancarMovimentoDoCaixa(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& movimento);

  // A stored entry's effect on its account's balance, put on (+1) or taken off (-1); a deleted
  // entry has none. For entries that reach this terminal from another one.
  static void moverSaldoDaEntrada(DatabaseExecutor& tx, const QVariantMap& linha, int sinal, const QString& agora);
  // The account's balance as its opening figure plus its live entries.
  static void recalcularSaldoDaConta(DatabaseExecutor& tx, const QString& contaId, const QString& agora);

 private:
  std::shared_ptr<Database> db() const;
  // One row of a transfer: the money leaving the origin, or reaching the destination.
  static LivroCaixaModel pernaDaTransferencia(const Transferencia& t, const QString& id, bool saida);
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
