/*
 * Keeps one state row for each company and environment, holding the synchronisation cursor and a
 * lock that expires, and records finished runs in a separate history table. The methods that
 * change the state first make sure the row exists through getOuCriarEstado, since their updates
 * would otherwise touch nothing. The lock is decided by the database in one conditional UPDATE and
 * not by a read followed by a write, so two terminals cannot both take it. Times come from the
 * injected clock.
 */
#include "repositories/dfe_sync_state_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "repositories/outbox_port.h"

using DfeSyncTextos::isoUtc;

DfeSyncStateRepository::DfeSyncStateRepository(std::shared_ptr<Database> database, OutboxPort& outbox,
                                               const Clock& clock)
    : database_(std::move(database)), outbox_(outbox), clock_(clock) {}

DfeSincronizacaoEstadoModel DfeSyncStateRepository::getOuCriarEstado(const QString& ambiente,
                                                                     const QString& empresaId) const {
  const QString sql =
      QStringLiteral("SELECT * FROM dfe_sincronizacao_estado WHERE empresa_id = ? AND ambiente = ? LIMIT 1");
  DbRows rows = database_->rawQuery(sql, {empresaId, ambiente});
  if (!rows.isEmpty()) return DfeSincronizacaoEstadoModel::fromMap(rows.first());
  // another terminal may create it at the same moment: the pair's uniqueness keeps one row
  database_->insert(QStringLiteral("dfe_sincronizacao_estado"),
                    DfeSincronizacaoEstadoModel::criar(empresaId, ambiente, clock_.now()).toMap(),
                    ConflictAlgorithm::Ignore);
  // Read back instead of returning the model just built: when another terminal inserted first, the
  // insert was ignored and the stored row is that terminal's.
  rows = database_->rawQuery(sql, {empresaId, ambiente});
  if (rows.isEmpty()) throw DatabaseException(QStringLiteral("Estado de sincronização DF-e não pôde ser criado."));
  return DfeSincronizacaoEstadoModel::fromMap(rows.first());
}

// A plain read that never creates the row, for callers that need to tell a pair not yet
// synchronised from one that has a state.
std::optional<DfeSincronizacaoEstadoModel> DfeSyncStateRepository::getEstado(const QString& ambiente,
                                                                             const QString& empresaId) const {
  const DbRows rows = database_->rawQuery(
      QStringLiteral("SELECT * FROM dfe_sincronizacao_estado WHERE empresa_id = ? AND ambiente = ? LIMIT 1"),
      {empresaId, ambiente});
  if (rows.isEmpty()) return std::nullopt;
  return DfeSincronizacaoEstadoModel::fromMap(rows.first());
}

bool DfeSyncStateRepository::tentarAdquirirLock(const QString& ambiente, const QString& empresaId,
                                                const QString& lockOwner) const {
  // Without a row the update would change nothing, and a free lock would look like one held by
  // someone else.
  getOuCriarEstado(ambiente, empresaId);
  // One instant serves the acquisition, the expiry and the test, so an expiry is judged by the
  // same time that is written.
  const QDateTime agora = clock_.now();
  const QString t = isoUtc(agora);
  // With kLockSegundos at 300, a lock taken at 10:00:00 expires at 10:05:00: another owner gets no
  // row at 10:04:59 and takes it at 10:05:00. The same owner calling again renews it for 300
  // seconds from now, so a longer run must call again in time.
  const int n = database_->rawUpdate(
      QStringLiteral("UPDATE dfe_sincronizacao_estado SET status = ?, lock_owner = ?, lock_adquirido_em = ?, "
                     "lock_expira_em = ?, versao = versao + 1, atualizado_em = ? WHERE empresa_id = ? AND "
                     "ambiente = ? AND (lock_owner IS NULL OR lock_owner = '' OR lock_owner = ? OR "
                     "lock_expira_em IS NULL OR lock_expira_em <= ?)"),
      {DfeSyncTextos::status(StatusDfeSync::sincronizando), lockOwner, t, isoUtc(agora.addSecs(kLockSegundos)), t,
       empresaId, ambiente, lockOwner, t});
  return n == 1;
}

void DfeSyncStateRepository::liberarLock(const QString& ambiente, const QString& empresaId, StatusDfeSync status,
                                         const QString& lockOwner) const {
  getOuCriarEstado(ambiente, empresaId);
  const QString t = isoUtc(clock_.now());
  // Uses the same ownership test as the acquisition. When another owner holds a live lock the
  // whole update is skipped, the status included, so a run that lost its lock cannot overwrite the
  // state of the one now working.
  database_->rawUpdate(
      QStringLiteral("UPDATE dfe_sincronizacao_estado SET status = ?, lock_owner = NULL, lock_adquirido_em = NULL, "
                     "lock_expira_em = NULL, versao = versao + 1, atualizado_em = ? WHERE empresa_id = ? AND "
                     "ambiente = ? AND (lock_owner IS NULL OR lock_owner = '' OR lock_owner = ? OR "
                     "lock_expira_em IS NULL OR lock_expira_em <= ?)"),
      {DfeSyncTextos::status(status), t, empresaId, ambiente, lockOwner, t});
}

void DfeSyncStateRepository::salvarEstado(const DfeSincronizacaoEstadoModel& estado) const {
  getOuCriarEstado(estado.ambiente, estado.empresaId);
  const QVariantMap m = estado.toMap();
  // The update time is taken from the clock and not from the model. There is no ownership test
  // here, so the status is written whoever holds the lock.
  database_->rawUpdate(
      QStringLiteral("UPDATE dfe_sincronizacao_estado SET ultimo_nsu = ?, maior_nsu = ?, ultima_consulta_em = ?, "
                     "ultima_consulta_sucesso_em = ?, ultimo_cstat = ?, ultimo_xmotivo = ?, status = ?, "
                     "atualizado_em = ? WHERE empresa_id = ? AND ambiente = ?"),
      {m.value(QStringLiteral("ultimo_nsu")), m.value(QStringLiteral("maior_nsu")),
       m.value(QStringLiteral("ultima_consulta_em")), m.value(QStringLiteral("ultima_consulta_sucesso_em")),
       m.value(QStringLiteral("ultimo_cstat")), m.value(QStringLiteral("ultimo_xmotivo")),
       m.value(QStringLiteral("status")), isoUtc(clock_.now()), estado.empresaId, estado.ambiente});
}

void DfeSyncStateRepository::salvarHistoricoSincronizacao(const DfeSincronizacaoModel& historico) const {
  const QVariantMap m = historico.toMap();
  database_->transaction([&](DatabaseTransaction& tx) {
    // Saving a history whose id is already stored replaces that row, and it is queued again as an
    // INSERT.
    tx.insert(QStringLiteral("dfe_sincronizacao"), m, ConflictAlgorithm::Replace);
    outbox_.adicionarOutbox(tx, QStringLiteral("dfe_sincronizacao"), m.value(QStringLiteral("id")).toString(),
                            QStringLiteral("INSERT"), m, 1);
  });
}
