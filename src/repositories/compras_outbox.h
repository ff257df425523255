#pragma once

#include <QString>
#include <QVariantMap>

#include "core/database/interfaces/database_executor.h"
#include "repositories/outbox_port.h"

// The purchasing writers queue the stored row as it reads back after the write, keyed by its
// sync id (its id while it has none), in the writer's transaction.
namespace ComprasOutbox {

inline QString chaveDaLinha(const QVariantMap& linha) {
  const QVariant s = linha.value(QStringLiteral("sync_id"));
  if (s.isValid() && !s.isNull() && !s.toString().trimmed().isEmpty()) return s.toString().trimmed();
  return linha.value(QStringLiteral("id")).toString();
}

// Queues the row of `tabela` with this id; an id that reads back nothing queues nothing.
inline void enfileirar(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id,
                       const QString& operacao) {
  // the table name is one of the writers' own constants, never outside text
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (r.isEmpty()) return;
  QVariantMap linha = r.first();
  const QString chave = chaveDaLinha(linha);
  linha.insert(QStringLiteral("sync_id"), chave);
  // the writers leave the version alone: the row read back holds the version the edit was made on
  outbox.adicionarOutbox(tx, tabela, chave, operacao, linha, OutboxPort::versaoDaLinha(linha));
}

// A row gone from this terminal (a removed link, an order line dropped by a save).
inline void enfileirarExclusao(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela,
                               const QVariantMap& linha, const QVariantMap& extras = {}) {
  const QString chave = chaveDaLinha(linha);
  QVariantMap e = extras;
  e.insert(QStringLiteral("id"), linha.value(QStringLiteral("id")));
  e.insert(QStringLiteral("sync_id"), chave);
  outbox.adicionarExclusaoOutbox(tx, 1, tabela, chave, e);
}

}  // namespace ComprasOutbox
