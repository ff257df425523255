#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/database/interfaces/database_executor.h"

// What the cash book holds of the money that moved before it booked each movement as it
// happened: the rows the live writers book (a sale's money taken at the counter, a drawer's
// supply or withdrawal, a cancellation's cash given back) built by one rule, and the fill of
// a file's history with them.
namespace LivroCaixaHistorico {

// The entry of a finished sale: `naHora`, the money taken at the counter (its total less what
// became a receivable: on account, a card's forecast, which enters the book when received).
// Empty when nothing was taken at the counter.
QVariantMap entradaDaVenda(const QString& vendaId, const QString& numero, const QDateTime& dataHora, qint64 naHora,
                           const QString& forma, const std::optional<QString>& observacao);

// The entry of an active drawer movement the book is for (a supply, a withdrawal, the cash a
// sale's cancellation gave back); empty for the others, which their title or return books.
QVariantMap entradaDoMovimento(const QVariantMap& movimento);

// The entry that gives back what a cancelled sale's counter entries still hold in the book:
// its sale entries less what was given back already (the drawer's refunds of the sale, its
// returns' cash refunds, an earlier run of this reversal) and less `devidoPorDevolucoes`, the
// refunds its returns still owe, which book themselves when paid; at most `teto`, the money the
// cancellation gives back outside the drawer. Empty when nothing is left.
QVariantMap estornoDaVenda(DatabaseExecutor& tx, const QString& vendaId, const QString& numero, const QString& forma,
                           qint64 devidoPorDevolucoes, qint64 teto, const QString& agora,
                           const std::optional<QString>& motivo);

// Books each movement of the file's history that the book does not hold yet (a sale, a
// drawer's supply, withdrawal or cancellation refund, a paid payable or received receivable
// without its settlement's entry), in the caller's transaction. A movement already booked,
// even by an entry deleted since, is never booked again. Returns the rows written.
int preencher(DatabaseExecutor& tx);

}  // namespace LivroCaixaHistorico
