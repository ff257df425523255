#pragma once

class DatabaseConnection;

// The indexes the local file gives the sales history and the sync push, made on a server
// database too: the history's totals by status, and the outbox's oldest rows per status.
// Never fails the migration run: an index that cannot be made (a column missing on an old
// server) is logged and tried at the next run.
namespace IndicesDesempenhoServidor {
void garantir(DatabaseConnection& connection);
}  // namespace IndicesDesempenhoServidor
