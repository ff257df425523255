/*
 * Counts the local sync rows that still await the server and words the refusal of a company
 * switch. The one-argument count looks up which of the two tables exist, then hands over to the
 * other overload, so the query text lives in one place.
 */
#include "core/database/sync_pendencias.h"

#include "core/database/interfaces/database_executor.h"

namespace SyncPendencias {

qint64 contarNaoEnviadas(DatabaseExecutor& db) {
  QSet<QString> existentes;
  for (const char* t : {"sync_outbox", "sync_dead_letter"}) {
    if (db.hasTable(QString::fromLatin1(t))) existentes.insert(QString::fromLatin1(t));
  }
  return contarNaoEnviadas(db, existentes);
}

qint64 contarNaoEnviadas(DatabaseExecutor& db, const QSet<QString>& tabelasExistentes) {
  qint64 total = 0;
  if (tabelasExistentes.contains(QStringLiteral("sync_outbox"))) {
    // COALESCE makes a null status count as unsent: without it NULL NOT IN (...) would yield NULL
    // and the row would drop out. UPPER lets 'synced' match 'SYNCED'.
    total += db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE "
                                             "UPPER(COALESCE(status, '')) NOT IN ('SYNCED', 'DONE', 'COMPLETED')"))
                 .value_or(0);
  }
  if (tabelasExistentes.contains(QStringLiteral("sync_dead_letter"))) {
    total += db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_dead_letter")).value_or(0);
  }
  return total;
}

QString mensagemTrocaRecusada(qint64 quantidade) {
  const QString qtd = quantidade == 1
                          ? QStringLiteral("1 alteração deste terminal ainda não foi enviada")
                          : QStringLiteral("%1 alterações deste terminal ainda não foram enviadas").arg(quantidade);
  return QStringLiteral("Troca de empresa bloqueada: ") + qtd +
         QStringLiteral(
             " ao servidor central. Sincronize antes de trocar de empresa, ou confirme o descarte "
             "dessas alterações.");
}

}  // namespace SyncPendencias
