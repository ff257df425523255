#pragma once

#include <QString>
#include <QVariantMap>

class DatabaseExecutor;

// The version of a two-way row moves with every edit queued for the server, whatever writer
// made it: the outbox step every writer passes calls it in the writer's transaction.
namespace SyncVersaoEdicao {

// An edit (UPDATE) of a row of a table the registry sends and receives, whose payload
// carries its `version`: when the writer did not raise it already (payload version = base + 1),
// the row takes the next version in the table and in `row`, and `baseVersion` becomes the one the
// edit was made against. Inserts, one-way and append-only rows pass untouched.
void aplicar(DatabaseExecutor& tx, const QString& entity, const QString& operation, QVariantMap& row, int& baseVersion);

// Columns each terminal works out from rows of their own (a title's paid total and status from
// its settlements, an account's balance from its entries, a product's stock from its movements):
// never compared field by field, recomputed where they arrive.
bool colunaDerivada(const QString& tabela, const QString& coluna);

}  // namespace SyncVersaoEdicao
