#pragma once

#include <QSet>
#include <QString>

class DatabaseExecutor;

// Local changes that the central server has not acknowledged: outbox rows in any status
// but SYNCED, and the dead letters (the push puts those back in the queue). A company
// switch never drops them silently.
namespace SyncPendencias {

// Outbox rows not yet SYNCED plus dead letters; a table the database lacks counts 0.
qint64 contarNaoEnviadas(DatabaseExecutor& db);
// The same, for callers that already know which tables exist (names in lower case): inside a
// server transaction, where a failed look-up would end the transaction.
qint64 contarNaoEnviadas(DatabaseExecutor& db, const QSet<QString>& tabelasExistentes);

// The refusal shown when a switch would drop `quantidade` unsent changes.
QString mensagemTrocaRecusada(qint64 quantidade);

}  // namespace SyncPendencias
