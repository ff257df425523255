/*
 * Writes and soft-deletes transport rows together with their outbox entries, inside one
 * transaction. A save goes through gravar, which picks insert or update and then has enfileirar
 * queue the row as it now stands in the table. A deletion goes through excluir, which opens its
 * own transaction over banco. versaoDe supplies the version number to both paths.
 */
#include "repositories/transporte_cadastro.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/versao_lida.h"
#include "models/leitura_linha.h"
#include "models/transporte_leitura.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace TransporteCadastro {

// The fiscal structure is ensured at each call, before the caller's first query on those tables.
std::shared_ptr<Database> banco(const TransporteDependencias& deps) {
  auto db = deps.database ? deps.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

int versaoDe(const QVariantMap& row) {
  const QVariant v = row.value(QStringLiteral("version"));
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

// The row is read back through `tx`, so the entry carries the values just written, including those
// the caller did not set. It must therefore run after the write.
void enfileirar(const TransporteDependencias& deps, DatabaseExecutor& tx, const QString& tabela, const QString& id,
                const QString& operacao) {
  if (!deps.outbox) return;  // a tool writing without synchronisation
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (r.isEmpty()) return;
  // the identity the deletions queue under, so a pending save and a deletion are one entry
  QString syncId = r.first().value(QStringLiteral("sync_id")).toString();
  if (syncId.isEmpty()) syncId = id;
  deps.outbox->adicionarOutbox(tx, tabela, syncId, operacao, r.first(), versaoDe(r.first()));
}

bool gravar(const TransporteDependencias& deps, DatabaseExecutor& tx, const QString& tabela, QVariantMap row,
            const QString& id, int* versaoGravada) {
  // vehicles, drivers, insurers, routes and trips: each typed value within its column's bound
  LimitesRetaguarda::validarLinha(tx, tabela, row);
  // The look-up does not filter on the deletion stamp, so a soft-deleted row still counts as
  // existing and takes the update branch.
  const bool nova = tx.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id}).isEmpty();
  if (nova) {
    // a row copied from another starts at its own first version
    row.remove(QStringLiteral("version"));
    tx.insert(tabela, row);
  } else {
    row.insert(QStringLiteral("atualizado_em"), TransporteLeitura::agoraIso());
    VersaoLida::gravar(tx, tabela, id, row, versaoDe(row));
  }
  // Read back because the caller's row cannot tell: an insert dropped its version, and an update's
  // new one is settled by the write.
  if (versaoGravada)
    *versaoGravada = versaoDe(tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id}).value(0));
  enfileirar(deps, tx, tabela, id, nova ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"));
  return nova;
}

// A missing outbox or policy is refused before the transaction opens, so nothing has been touched
// by then.
void excluir(const TransporteDependencias& deps, const Exclusao& e) {
  if (!deps.outbox || !deps.politica)
    throw AppException(QStringLiteral("Exclusão indisponível: a fila de sincronização não foi configurada."));
  auto db = banco(deps);
  db->transaction([&](DatabaseTransaction& tx) {
    // Asked before the first write and through the same transaction, so the answer rests on the
    // state the deletion will change.
    if (const auto recusa = deps.politica->recusa(tx, e.tabela, e.id)) throw OperationPolicyViolationException(*recusa);
    QueryOptions o;
    o.columns = {QStringLiteral("id"), QStringLiteral("sync_id"), QStringLiteral("version")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {e.id};
    o.limit = 1;
    const DbRows antes = tx.query(e.tabela, o);
    // Taken before the stamps are written; the stamps and the outbox entry are both built from
    // this earlier version.
    const int versao = antes.isEmpty() ? 1 : versaoDe(antes.first());
    const QVariantMap mapa = AuditableRepositoryHelper::buildSoftDeleteMap(e.motivo, versao);
    tx.update(e.tabela, mapa, QStringLiteral("id = ?"), {e.id});
    if (!e.tabelaFilhos.isEmpty()) {
      QVariantMap filhos = mapa;
      // The version in the stamps was derived from the parent's, so the children must not receive
      // it.
      filhos.remove(QStringLiteral("version"));
      QStringList ids;
      for (const DbRow& f :
           tx.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = ?").arg(e.tabelaFilhos, e.colunaPai), {e.id}))
        ids << f.value(QStringLiteral("id")).toString();
      tx.update(e.tabelaFilhos, filhos, e.colunaPai + QStringLiteral(" = ?"), {e.id});
      // children that travel on their own carry the stamps to the other terminals too
      const auto def = SyncRegistry::instance().obter(e.tabelaFilhos);
      // Children whose table is unregistered or does not synchronise are stamped locally without
      // entries of their own.
      if (def && def->sincroniza())
        for (const QString& id : ids) enfileirar(deps, tx, e.tabelaFilhos, id, QStringLiteral("UPDATE"));
    }
    AuditEventOptions a;
    a.entidadeId = e.id;
    a.motivo = e.motivoAuditoria;
    // Passing the transaction ties the audit event to the deletion: both stay or both go.
    a.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::softDelete, e.tabela, e.evento, a);
    QString syncId = antes.isEmpty() ? QString() : antes.first().value(QStringLiteral("sync_id")).toString();
    if (syncId.isEmpty()) syncId = e.id;
    // The entry holds the stamps and the two identities, not the whole row.
    QVariantMap payload = mapa;
    payload.insert(QStringLiteral("id"), e.id);
    payload.insert(QStringLiteral("sync_id"), syncId);
    deps.outbox->adicionarExclusaoOutbox(tx, versao, e.tabela, syncId, payload);
  });
}

}  // namespace TransporteCadastro
