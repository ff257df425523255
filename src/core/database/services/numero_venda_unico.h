#pragma once

#include <QStringList>

class DatabaseConnection;

// The server's sale numbers made unique as the local file's are: a unique index on
// vendas.numero_venda. A server database from before, where concurrent sales repeated a
// number, keeps the first sale of each number (oldest first) and gives the others new
// numbers after the greatest, the old one kept in the sale's note; then the index is made.
// Never fails the migration run: what could not be done is logged and tried at the next.
namespace NumeroVendaUnico {
// The renumbered sales as "old -> new (id)" lines; empty when nothing was renumbered.
QStringList garantir(DatabaseConnection& connection);
}  // namespace NumeroVendaUnico
