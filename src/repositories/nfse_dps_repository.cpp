#include "repositories/nfse_dps_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "models/nfse_colunas.h"
#include "repositories/outbox_port.h"

namespace {
const QString kTabelaDps = QStringLiteral("nfse_dps");
}  // namespace

NfseDpsRepository::NfseDpsRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> NfseDpsRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

std::optional<NfseDpsModel> NfseDpsRepository::obterPorId(const QString& id) const {
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows rows = database()->query(kTabelaDps, o);
  if (rows.isEmpty()) return std::nullopt;
  return NfseDpsModel::fromMap(rows.first());
}

std::optional<NfseDpsModel> NfseDpsRepository::obterPorOrdemServico(const QString& ordemServicoId) const {
  QueryOptions o;
  o.where = QStringLiteral("ordem_servico_id = ?");
  o.whereArgs = {ordemServicoId};
  o.orderBy = QStringLiteral("data_emissao DESC, numero DESC");
  o.limit = 1;
  const DbRows rows = database()->query(kTabelaDps, o);
  if (rows.isEmpty()) return std::nullopt;
  return NfseDpsModel::fromMap(rows.first());
}

QList<NfseDpsModel> NfseDpsRepository::listarEmTransmissao(const QString& empresaId) const {
  QueryOptions o;
  o.where = QStringLiteral("empresa_id = ? AND status = 'TRANSMITINDO'");
  o.whereArgs = {empresaId};
  o.orderBy = QStringLiteral("criado_em, numero");
  QList<NfseDpsModel> out;
  for (const DbRow& r : database()->query(kTabelaDps, o)) out << NfseDpsModel::fromMap(r);
  return out;
}

NfseDpsModel NfseDpsRepository::salvar(const NfseDpsModel& dps) const {
  auto db = database();
  return db->transaction([&](DatabaseTransaction& tx) { return salvar(tx, dps); });
}

NfseDpsModel NfseDpsRepository::salvar(DatabaseExecutor& tx, const NfseDpsModel& dps) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[NfseDpsRepository] Fila de sincronização não informada."));
  NfseDpsModel m = dps.completado();
  [&] {
    // the stored row held: the copy's state is a move from the state stored now, never over it
    tx.rawUpdate(QStringLiteral("UPDATE nfse_dps SET atualizado_em = atualizado_em WHERE id = ? OR dps_id_tag = ?"),
                 {m.id, m.dpsIdTag});
    QueryOptions o;
    o.columns = {QStringLiteral("id"), QStringLiteral("sync_id"), QStringLiteral("status")};
    o.where = QStringLiteral("id = ? OR dps_id_tag = ?");
    o.whereArgs = {m.id, m.dpsIdTag};
    o.limit = 1;
    const DbRows achados = tx.query(kTabelaDps, o);
    if (achados.isEmpty()) {
      const QVariantMap linha = m.toMap();
      tx.insert(kTabelaDps, linha);
      deps_.outbox->adicionarOutbox(tx, kTabelaDps, m.syncId, QStringLiteral("INSERT"), linha, 1);
      return;
    }
    // the row found by its Id tag stays the same row: its NFS-e, events and work order point at its id
    const DbRow& achado = achados.first();
    m.id = achado.value(QStringLiteral("id")).toString();
    const QString syncGuardado = achado.value(QStringLiteral("sync_id")).toString();
    if (!syncGuardado.isEmpty()) m.syncId = syncGuardado;
    const QString guardado = achado.value(QStringLiteral("status")).toString();
    if (guardado != m.status)
      if (const auto recusa = MovimentosStatus::recusa(kTabelaDps, QStringLiteral("status"), guardado, m.status))
        throw AppException(QStringLiteral("A DPS nº %1 está %2 e não pode ser gravada como %3. %4")
                               .arg(QString::number(m.numero), guardado, m.status, *recusa));
    const QVariantMap linha = m.toMap();
    if (tx.update(kTabelaDps, linha, QStringLiteral("id = ? AND status = ?"), {m.id, guardado}) != 1)
      throw AppException(QStringLiteral("A DPS mudou em outro terminal. Abra-a novamente."));
    deps_.outbox->adicionarOutbox(tx, kTabelaDps, m.syncId, QStringLiteral("UPDATE"), linha,
                                  OutboxPort::versaoDaLinha(linha));
  }();
  return m;
}

void NfseDpsRepository::atualizarXmlAssinado(const QString& id, const QString& xmlAssinado) const {
  if (!deps_.outbox) throw AppException(QStringLiteral("[NfseDpsRepository] Fila de sincronização não informada."));
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    tx.update(kTabelaDps,
              {{QStringLiteral("xml_dps_assinado"), xmlAssinado},
               {QStringLiteral("atualizado_em"), nfsecolunas::iso(QDateTime::currentDateTime())}},
              QStringLiteral("id = ?"), {id});
    QueryOptions o;
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {id};
    o.limit = 1;
    const DbRows rows = tx.query(kTabelaDps, o);
    if (rows.isEmpty()) return;
    const QString syncId = rows.first().value(QStringLiteral("sync_id")).toString();
    deps_.outbox->adicionarOutbox(tx, kTabelaDps, syncId.isEmpty() ? id : syncId, QStringLiteral("UPDATE"),
                                  rows.first(), 1);
  });
}
