#include "services/sync_service/sync_versao_edicao.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "services/sync_service/sync_outbox_repository.h"

namespace {

std::optional<qint64> versaoInteiraDe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || d != static_cast<double>(static_cast<qint64>(d))) return std::nullopt;
  return static_cast<qint64>(d);
}

// The version this terminal and the server last agreed on for the row (the pull, the first load
// and each acknowledged push record it), when the file keeps them.
std::optional<qint64> versaoAcordada(DatabaseExecutor& tx, const QString& tabela, const QString& id) {
  if (!tx.hasTable(QStringLiteral("sync_versoes_base"))) return std::nullopt;
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT versao FROM sync_versoes_base WHERE tabela = ? AND registro_id = ? LIMIT 1"),
                  {tabela, id});
  if (r.isEmpty()) return std::nullopt;
  return versaoInteiraDe(r.first().value(QStringLiteral("versao")));
}

// Whether an earlier edit of the row, not acknowledged yet, is in the queue (it raised the version).
bool edicaoAnteriorNaFila(DatabaseExecutor& tx, const QString& entity, const QVariantMap& row) {
  QVariantList ids;
  for (const char* c : {"id", "sync_id"}) {
    const QString v = row.value(QString::fromLatin1(c)).toString().trimmed();
    if (!v.isEmpty() && !ids.contains(v)) ids << v;
  }
  if (ids.isEmpty()) return false;
  QVariantList args{entity};
  args << ids;
  return !tx.rawQuery(QStringLiteral("SELECT 1 FROM sync_outbox WHERE entity = ? AND entity_id IN (%1) AND status IN "
                                     "('PENDING', 'ERROR', 'SENDING') LIMIT 1")
                          .arg(ids.size() == 1 ? QStringLiteral("?") : QStringLiteral("?, ?")),
                      args)
              .isEmpty();
}

}  // namespace

namespace SyncVersaoEdicao {

void aplicar(DatabaseExecutor& tx, const QString& entity, const QString& operation, QVariantMap& row,
             int& baseVersion) {
  // a deletion is the row's last word; an insert starts at its own version
  if (operation != QLatin1String("UPDATE")) return;
  const QString chave = QStringLiteral("version");
  if (!row.contains(chave)) return;  // a table, or a partial payload, without versions
  const QString e = entity.trimmed().toLower();
  if (SyncOutboxRepository::isAppendOnly(e)) return;
  const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(e);
  if (!def || def->direction != SyncDirection::bidirecional) return;
  const QString tabela = def->localTable.trimmed().toLower();
  if (tabela.isEmpty() || SyncOutboxRepository::isAppendOnly(tabela)) return;

  qint64 base = baseVersion;
  const std::optional<qint64> enviada = versaoInteiraDe(row.value(chave));
  const QString id = row.value(QStringLiteral("id")).toString().trimmed();
  // A writer that names no base (1) is judged against what the row held before it wrote: the
  // version agreed with the server, raised by the edits still queued. A stored version that the
  // agreed one already reached, or one an earlier queued edit raised, is the version it read.
  if (base <= 1 && enviada && !id.isEmpty()) {
    if (const std::optional<qint64> acordada = versaoAcordada(tx, tabela, id)) {
      if (*enviada <= *acordada || (*enviada == *acordada + 1 && edicaoAnteriorNaFila(tx, entity.trimmed(), row)))
        base = *enviada;
      else if (*enviada == *acordada + 1)
        base = *acordada;  // raised by this writer from the agreed version
    }
  }
  if (enviada && *enviada == base + 1) {  // the writer raised it
    baseVersion = static_cast<int>(base);
    return;
  }
  // the version the row was written with (the form's, or the stored one the writer left alone)
  const qint64 anterior = enviada.value_or(base);
  const qint64 nova = std::max(anterior, base) + 1;
  // the row is found by its own id; a table keyed otherwise keeps what its writer sent
  if (id.isEmpty()) return;
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET version = ? WHERE id = ?").arg(tabela), {nova, id});
  row.insert(chave, nova);
  // a writer that names no base (1) made the edit against the version it wrote back
  baseVersion = static_cast<int>(base <= 1 ? anterior : std::min(anterior, base));
}

bool colunaDerivada(const QString& tabela, const QString& coluna) {
  static const QHash<QString, QSet<QString>> k = {
      {QStringLiteral("contas_pagar"),
       {QStringLiteral("valor_pago_centavos"), QStringLiteral("saldo_centavos"), QStringLiteral("status"),
        QStringLiteral("data_pagamento")}},
      {QStringLiteral("contas_receber"),
       {QStringLiteral("valor_recebido_centavos"), QStringLiteral("saldo_centavos"), QStringLiteral("status"),
        QStringLiteral("data_recebimento")}},
      {QStringLiteral("locais_conta"), {QStringLiteral("saldo_atual_centavos")}},
      {QStringLiteral("produtos"), {QStringLiteral("estoque")}},
  };
  const auto it = k.constFind(tabela.trimmed().toLower());
  return it != k.constEnd() && it->contains(coluna);
}

}  // namespace SyncVersaoEdicao
