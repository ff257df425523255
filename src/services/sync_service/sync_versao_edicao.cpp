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

  const qint64 base = baseVersion;
  const std::optional<qint64> enviada = versaoInteiraDe(row.value(chave));
  if (enviada && *enviada == base + 1) return;  // the writer raised it
  // the version the row was written with (the form's, or the stored one the writer left alone)
  const qint64 anterior = enviada.value_or(base);
  const qint64 nova = std::max(anterior, base) + 1;
  // the row is found by its own id; a table keyed otherwise keeps what its writer sent
  const QString id = row.value(QStringLiteral("id")).toString().trimmed();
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
