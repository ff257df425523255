#include "repositories/local_conta_repository.h"

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "repositories/titulo_comum.h"

LocalContaRepository::LocalContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> LocalContaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<LocalContaModel> LocalContaRepository::getAll() const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM locais_conta WHERE deletado_em IS NULL ORDER BY nome ASC"));
  QList<LocalContaModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << LocalContaModel::fromMap(r);
  return out;
}

void LocalContaRepository::insert(const LocalContaModel& conta) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = TituloComum::filtrado(tx, QStringLiteral("locais_conta"), conta.toMap());
    tx.insert(QStringLiteral("locais_conta"), row);
    outbox_.adicionarOutbox(tx, QStringLiteral("locais_conta"), row.value(QStringLiteral("id")).toString(),
                            QStringLiteral("INSERT"), row, 1);
  });
}

int LocalContaRepository::update(const LocalContaModel& conta) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    QVariantMap row = conta.toMap();
    row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    row.remove(QStringLiteral("id"));
    row = TituloComum::filtrado(tx, QStringLiteral("locais_conta"), row);
    const int n =
        tx.update(QStringLiteral("locais_conta"), row, QStringLiteral("id = ? AND deletado_em IS NULL"), {conta.id});
    if (n > 0) TituloComum::enfileirar(tx, outbox_, QStringLiteral("locais_conta"), conta.id, QStringLiteral("UPDATE"));
    return n;
  });
}

int LocalContaRepository::remove(const QString& id) const {
  const AuditContext quem = AuditContext::current();
  const QString por = quem.usuarioNome().isEmpty() ? QStringLiteral("Sistema") : quem.usuarioNome();
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const int n = tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET deletado_em = ?, deletado_por = ?, "
                                              "atualizado_em = ? WHERE id = ? AND deletado_em IS NULL"),
                               {agora, por, agora, id});
    if (n > 0) TituloComum::enfileirar(tx, outbox_, QStringLiteral("locais_conta"), id, QStringLiteral("UPDATE"));
    return n;
  });
}
