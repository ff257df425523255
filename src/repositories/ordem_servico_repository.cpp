/*
 * Stores service work orders with their lines, and keeps the synchronisation outbox in step with
 * them. Each write runs in one transaction that reads the stored row, judges whether the change is
 * allowed, writes it with a raised version and queues the same change, so data and queue stand or
 * fall together. Saving and the NFS-e link guard each other: linking freezes an order and
 * unlinking opens it again. Status changes outside a plain save go through moverOrdem, which
 * writes only over the status that was read. Deleting marks the order as cancelled and keeps its
 * row and number.
 */
#include "repositories/ordem_servico_repository.h"

#include "core/database/movimentos_status.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "models/leitura_linha.h"
#include "models/nfse_colunas.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/numeracao_documentos.h"
#include "repositories/outbox_port.h"
#include "repositories/registro_vivo.h"

namespace {

const QString kTabelaOrdensServico = QStringLiteral("ordens_servico");
const QString kTabelaItensOrdem = QStringLiteral("ordem_servico_itens");
// engines refuse statements with too many parameters; the lines of a long list come in parts
constexpr int kIdsOrdemPorConsulta = 500;

// The version to build on. No row, a null or a non-numeric value counts as 1, and so does a
// fraction: 3.0 gives 3, 2.5 gives 1. The update in salvar applies the same default to null
// through COALESCE.
int versaoDaOrdem(const DbRows& rows) {
  if (rows.isEmpty()) return 1;
  const QVariant v = rows.first().value(QStringLiteral("version"));
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

// A row without a sync id of its own is known to the other side by its local id. A new order takes
// the same path and so starts with both ids equal.
QString syncIdDaOrdem(const DbRows& rows, const QString& id) {
  const QString s = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("sync_id")).toString();
  return s.isEmpty() ? id : s;
}

// Takes any executor, so it can read inside a transaction, and the caller then sees that
// transaction's own changes. It does not look at the status: cancelled orders are found too.
DbRows linhaDaOrdem(DatabaseExecutor& db, const QString& id) {
  QueryOptions o;
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  return db.query(kTabelaOrdensServico, o);
}

// The order moved from the state read with its row held to `para`, as the status table allows; the
// same state again only rewrites the other fields, still over the state read.
void moverOrdem(DatabaseExecutor& tx, const DbRows& antes, const QString& id, const QString& para,
                const QVariantMap& outros) {
  // `antes` must hold a row; callers check that first. It must also come from this same
  // transaction, otherwise the status compared against could be stale.
  const QString de = antes.first().value(QStringLiteral("status")).toString();
  const QString mudou = QStringLiteral("A ordem de serviço mudou em outro terminal. Abra-a novamente.");
  if (de != para) {
    MovimentosStatus::mover(tx, kTabelaOrdensServico, QStringLiteral("status"), id, de, para, outros, mudou);
    return;
  }
  QVariantMap linha = outros;
  linha.insert(QStringLiteral("status"), para);
  // The old status is part of the condition, so an order moved by someone else in between matches
  // no row, and the caller gets an error rather than a silent overwrite. This branch is what lets
  // a second link or cancellation refresh the fields of an order already in that status.
  if (tx.update(kTabelaOrdensServico, linha, QStringLiteral("id = ? AND status = ?"), {id, de}) != 1)
    throw AppException(mudou);
}

// A company's work orders are numbered in one series, cancelled and deleted ones included.
QString serieDaEmpresa(const QString& empresaId) { return QStringLiteral("ordem_servico:") + empresaId; }

qint64 maiorNumeroDaEmpresa(DatabaseExecutor& db, const QString& empresaId) {
  // No status filter: numbers of cancelled orders count as used. For a company without orders MAX
  // is null and the result 0, which makes its first number 1.
  const DbRows r = db.rawQuery(QStringLiteral("SELECT MAX(numero) as max_num FROM ordens_servico WHERE empresa_id = ?"),
                               {empresaId});
  return r.isEmpty() ? 0 : nfsecolunas::inteiro(r.first(), "max_num").value_or(0);
}

// The stored row after a change, as the outbox carries it.
void enfileirarOrdemAtualizada(DatabaseExecutor& tx, OutboxPort& outbox, const QString& id, int versaoBase) {
  // Read again after the update, so the queue carries the complete row and not just the changed
  // columns. `versaoBase` is the version before the change, the one the update was built on.
  const DbRows r = linhaDaOrdem(tx, id);
  if (r.isEmpty()) return;
  outbox.adicionarOutbox(tx, kTabelaOrdensServico, syncIdDaOrdem(r, id), QStringLiteral("UPDATE"), r.first(),
                         versaoBase);
}

}  // namespace

OrdemServicoRepository::OrdemServicoRepository(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::shared_ptr<Database> OrdemServicoRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  // Runs at every call, before the connection is handed out, so the methods below can rely on the
  // fiscal tables and columns being there. The writing methods call it before they open their
  // transaction.
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

OutboxPort& OrdemServicoRepository::outbox() const {
  // The writing methods ask for the queue as their first step, so a repository built without one
  // refuses the write before touching any data. Reading works without it.
  if (!deps_.outbox)
    throw AppException(QStringLiteral("[OrdemServicoRepository] Fila de sincronização não informada."));
  return *deps_.outbox;
}

QList<OrdemServicoModel> OrdemServicoRepository::listar(const std::optional<QString>& busca,
                                                        const std::optional<QString>& empresaId,
                                                        const std::optional<QString>& status) const {
  auto db = database();
  QStringList condicoes;
  QVariantList args;
  // Each filter is optional, and null and empty text mean the same. Conditions and arguments are
  // added in pairs, as the placeholders are bound by position. Cancelled orders are listed too
  // unless a status is asked for.
  if (empresaId && !empresaId->isEmpty()) {
    condicoes << QStringLiteral("empresa_id = ?");
    args << *empresaId;
  }
  if (status && !status->isEmpty() && *status != QLatin1String("TODAS")) {
    condicoes << QStringLiteral("status = ?");
    args << *status;
  }
  if (busca && !busca->trimmed().isEmpty()) {
    // CHAR, not TEXT: the one cast of a number to text every engine takes
    condicoes << QStringLiteral("(%1 OR cliente_documento LIKE ? OR CAST(numero AS CHAR(20)) LIKE ?)")
                     .arg(TextoDobradoSql::contem(*db, QStringLiteral("cliente_nome")));
    const QString termo = QLatin1Char('%') + busca->trimmed() + QLatin1Char('%');
    // The order follows the placeholders of the condition above: the folded name first, then the
    // document and the number. Searching " 12 " looks for "%12%" in the last two, so it finds
    // orders 12, 112 and 120.
    args << TextoDobradoSql::contendo(*busca) << termo << termo;
  }
  QueryOptions o;
  o.where = condicoes.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("numero DESC");
  const DbRows ordens = db->query(kTabelaOrdensServico, o);
  if (ordens.isEmpty()) return {};

  // Lines are fetched for many orders at once and grouped by order id, instead of one query per
  // order. With 1200 orders there are three queries, of 500, 500 and 200 ids.
  QHash<QString, QList<OrdemServicoItemModel>> porOrdem;
  for (int inicio = 0; inicio < ordens.size(); inicio += kIdsOrdemPorConsulta) {
    QVariantList ids;
    for (int i = inicio; i < qMin(int(ordens.size()), inicio + kIdsOrdemPorConsulta); ++i)
      ids << ordens.at(i).value(QStringLiteral("id"));
    QueryOptions oi;
    oi.where = QStringLiteral("ordem_servico_id IN (") + QStringList(ids.size(), QStringLiteral("?")).join(',') +
               QLatin1Char(')');
    oi.whereArgs = ids;
    for (const DbRow& r : db->query(kTabelaItensOrdem, oi)) {
      const OrdemServicoItemModel item = OrdemServicoItemModel::fromMap(r);
      if (item.ordemServicoId && !item.ordemServicoId->isEmpty()) porOrdem[*item.ordemServicoId] << item;
    }
  }
  QList<OrdemServicoModel> out;
  out.reserve(ordens.size());
  // Walking the orders again, and not the map, keeps the descending number order. An order without
  // lines gets an empty list.
  for (const DbRow& r : ordens)
    out << OrdemServicoModel::fromMap(r, porOrdem.value(r.value(QStringLiteral("id")).toString()));
  return out;
}

// Gives a cancelled order as well, so a caller that must not show one has to look at its status.
std::optional<OrdemServicoModel> OrdemServicoRepository::obterPorId(const QString& id) const {
  auto db = database();
  const DbRows r = linhaDaOrdem(*db, id);
  if (r.isEmpty()) return std::nullopt;
  QueryOptions oi;
  oi.where = QStringLiteral("ordem_servico_id = ?");
  oi.whereArgs = {id};
  QList<OrdemServicoItemModel> itens;
  for (const DbRow& l : db->query(kTabelaItensOrdem, oi)) itens << OrdemServicoItemModel::fromMap(l);
  return OrdemServicoModel::fromMap(r.first(), itens);
}

qint64 OrdemServicoRepository::salvar(const OrdemServicoModel& ordem) const {
  OutboxPort& fila = outbox();
  // Work goes on in a copy, since the id and the number may be settled here. The caller's object
  // stays as it was and only the number is returned.
  OrdemServicoModel m = ordem;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  auto db = database();
  LimitesRetaguarda::validarLinha(*db, kTabelaOrdensServico, m.toMap());
  db->transaction([&](DatabaseTransaction& tx) {
    // Whether this is a new order or an edit is decided by the row found in this transaction, not
    // by the caller having filled in an id. An order that arrives with an id of its own is still
    // inserted when no such row exists.
    const DbRows antes = linhaDaOrdem(tx, m.id);
    // a deleted customer takes no new order; an edit keeping the stored order's customer keeps it
    if (antes.isEmpty() ||
        antes.first().value(QStringLiteral("cliente_id")).toString().trimmed() != m.clienteId.trimmed())
      RegistroVivo::exigirComTrava(tx, RegistroVivo::Tipo::cliente, m.clienteId);
    // a new order keeps the number proposed unless another order of the company took it
    // meanwhile (two terminals at once): then the next free one, under the company's counter
    if (antes.isEmpty())
      m.numero = NumeracaoDocumentos::tomar(
          tx, serieDaEmpresa(m.empresaId), m.numero,
          [&](qint64 n) {
            // A number is taken when another order of the same company holds it, whatever that
            // order's status. If 15 was proposed and another terminal saved 15 first, this answers
            // yes for 15 and the numbering goes on to a free one.
            return !tx.rawQuery(QStringLiteral("SELECT id FROM ordens_servico WHERE empresa_id = ? AND numero = ? AND "
                                               "id <> ? LIMIT 1"),
                                {m.empresaId, n, m.id})
                        .isEmpty();
          },
          [&] { return maiorNumeroDaEmpresa(tx, m.empresaId); });
    // Built only now, after the number is settled: a map made earlier would store and queue the
    // proposed number instead of the one taken.
    QVariantMap linha = m.toMap();
    const QString syncId = syncIdDaOrdem(antes, m.id);
    const int versao = versaoDaOrdem(antes);
    if (antes.isEmpty()) {
      linha.insert(QStringLiteral("sync_id"), syncId);
      linha.insert(QStringLiteral("version"), 1);
      tx.insert(kTabelaOrdensServico, linha);
      fila.adicionarOutbox(tx, kTabelaOrdensServico, syncId, QStringLiteral("INSERT"), linha, 1);
    } else {
      // a copy read before another save (another terminal, an issue of its NFS-e) is refused, and
      // an invoiced order is frozen: its taker, services and values are the NFS-e's
      const QString statusAtual = antes.first().value(QStringLiteral("status")).toString();
      // Checked before the version, so someone holding an old copy of an invoiced order learns
      // that it is invoiced and not merely that it changed. Either the status or a linked NFS-e is
      // enough to freeze it.
      const QString nfseAtual = antes.first().value(QStringLiteral("nfse_id")).toString();
      if (statusAtual == OrdemServicoModel::kFaturada || !nfseAtual.isEmpty())
        throw AppException(QStringLiteral("A ordem de serviço nº %1 já foi faturada (NFS-e vinculada) e não pode "
                                          "mais ser alterada. Para corrigi-la, cancele a NFS-e.")
                               .arg(m.numero));
      // A copy opened at version 3 is refused once the row is at 4. A `versaoLida` of 0 means that
      // the copy carries no version, and this test is then skipped; the condition on the update
      // below still applies.
      if (m.versaoLida > 0 && m.versaoLida != versao)
        throw AppException(QStringLiteral("A ordem de serviço nº %1 foi alterada em outro terminal depois que foi "
                                          "aberta aqui. Abra-a de novo para ver como está agora.")
                               .arg(m.numero));
      // the row keeps its creation time: the form may hand back a record read long ago
      linha.remove(QStringLiteral("id"));
      linha.remove(QStringLiteral("criado_em"));
      // Raised by one at each edit; it is what makes copies read earlier recognisable as old.
      linha.insert(QStringLiteral("version"), versao + 1);
      // a cancelled order reopened under another status is no longer deleted
      if (antes.first().value(QStringLiteral("status")).toString() == OrdemServicoModel::kCancelada &&
          m.status != OrdemServicoModel::kCancelada) {
        // An empty QVariant writes null, which clears the marks that excluir left on the row.
        linha.insert(QStringLiteral("deletado_em"), QVariant());
        linha.insert(QStringLiteral("motivo_cancelamento"), QVariant());
      }
      // over the version read in this transaction: a save that ran meanwhile makes this one fail
      if (tx.update(kTabelaOrdensServico, linha, QStringLiteral("id = ? AND COALESCE(version, 1) = ?"),
                    {m.id, versao}) == 0)
        throw AppException(
            QStringLiteral("A ordem de serviço nº %1 foi alterada em outro terminal ao mesmo tempo. Abra-a "
                           "de novo para ver como está agora.")
                .arg(m.numero));
      enfileirarOrdemAtualizada(tx, fila, m.id, versao);
    }

    QueryOptions oi;
    oi.columns = {QStringLiteral("id"), QStringLiteral("sync_id")};
    oi.where = QStringLiteral("ordem_servico_id = ?");
    oi.whereArgs = {m.id};
    // The lines are about to be deleted and inserted again, so their sync ids are collected first;
    // after the delete, nothing would be left to tell a kept line from a new one. The keys are the
    // line ids.
    QHash<QString, QString> syncAnterior;
    for (const DbRow& r : tx.query(kTabelaItensOrdem, oi)) {
      const QString id = r.value(QStringLiteral("id")).toString();
      const QString s = r.value(QStringLiteral("sync_id")).toString();
      syncAnterior.insert(id, s.isEmpty() ? id : s);
    }
    tx.remove(kTabelaItensOrdem, QStringLiteral("ordem_servico_id = ?"), {m.id});
    QSet<QString> mantidos;
    for (const OrdemServicoItemModel& item : m.itens) {
      const QString itemId = item.id.isEmpty() ? UuidUtil::v7() : item.id;
      const bool existia = syncAnterior.contains(itemId);
      // A line that was there before keeps its sync id, so the other side updates the line it
      // already has instead of gaining a second one.
      const QString itemSync = existia ? syncAnterior.value(itemId) : itemId;
      const QVariantMap l{{QStringLiteral("id"), itemId},
                          {QStringLiteral("ordem_servico_id"), m.id},
                          {QStringLiteral("servico_id"), item.servicoId},
                          {QStringLiteral("descricao"), item.descricao},
                          {QStringLiteral("quantidade"), item.quantidade},
                          {QStringLiteral("valor_unitario_centavos"), item.valorUnitarioCentavos},
                          {QStringLiteral("valor_desconto_centavos"), item.valorDescontoCentavos},
                          {QStringLiteral("valor_total_centavos"), item.valorTotalCentavos},
                          {QStringLiteral("sync_id"), itemSync}};
      LimitesRetaguarda::validarLinha(*db, kTabelaItensOrdem, l);
      // no conflict rule: a line id stored under another order fails the whole save
      tx.insert(kTabelaItensOrdem, l);
      QVariantMap carga = l;
      // The order's sync id travels only in the queued copy, added after the insert, so that the
      // receiver can find the parent; it is not among the columns written to the line.
      carga.insert(QStringLiteral("ordem_servico_sync_id"), syncId);
      fila.adicionarOutbox(tx, kTabelaItensOrdem, itemSync,
                           existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), carga, 1);
      mantidos.insert(itemId);
    }
    // What was stored before and not saved again was removed by the user. With A, B and C stored
    // and B and D saved, B is queued as an update, D as an insert, and A and C as deletions.
    for (auto it = syncAnterior.cbegin(); it != syncAnterior.cend(); ++it) {
      if (mantidos.contains(it.key())) continue;
      fila.adicionarExclusaoOutbox(tx, 1, kTabelaItensOrdem, it.value(),
                                   {{QStringLiteral("id"), it.key()}, {QStringLiteral("sync_id"), it.value()}});
    }
  });
  return m.numero;
}

qint64 OrdemServicoRepository::obterProximoNumero(const QString& empresaId) const {
  auto db = database();
  // A proposal for the form and not a reservation: two terminals may be shown the same number, and
  // salvar settles it. The greater of counter and stored maximum is used, as either may be ahead:
  // with the counter at 12 and order 15 stored, the answer is 16.
  return std::max(NumeracaoDocumentos::ultimo(*db, serieDaEmpresa(empresaId)), maiorNumeroDaEmpresa(*db, empresaId)) +
         1;
}

void OrdemServicoRepository::excluir(const QString& id) const {
  OutboxPort& fila = outbox();
  const QString agora = nfsecolunas::iso(QDateTime::currentDateTime());
  const QString motivo = QStringLiteral("Cancelamento/exclusão de Ordem de Serviço");
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    // the order's row held before it is judged, as an NFS-e's DPS holds it: an invoice under
    // way or authorised keeps the order
    tx.rawUpdate(QStringLiteral("UPDATE ordens_servico SET atualizado_em = atualizado_em WHERE id = ?"), {id});
    QueryOptions o;
    o.columns = {QStringLiteral("id"),     QStringLiteral("sync_id"), QStringLiteral("version"),
                 QStringLiteral("numero"), QStringLiteral("status"),  QStringLiteral("nfse_id")};
    o.where = QStringLiteral("id = ?");
    o.whereArgs = {id};
    o.limit = 1;
    const DbRows antes = tx.query(kTabelaOrdensServico, o);
    if (!antes.isEmpty()) {
      const DbRow& a = antes.first();
      const QString numero = a.value(QStringLiteral("numero")).toString();
      const QVariant nfse = a.value(QStringLiteral("nfse_id"));
      // An order still without a linked NFS-e may have one being transmitted, which only
      // `nfse_dps` shows. The table is looked for first, so a database without it skips the query
      // instead of failing on it.
      const bool dpsViva =
          tx.hasTable(QStringLiteral("nfse_dps")) &&
          !tx.rawQuery(QStringLiteral("SELECT id FROM nfse_dps WHERE ordem_servico_id = ? AND status IN "
                                      "('TRANSMITINDO', 'AUTORIZADA') LIMIT 1"),
                       {id})
               .isEmpty();
      if (a.value(QStringLiteral("status")).toString() == OrdemServicoModel::kFaturada ||
          (!nfse.isNull() && !nfse.toString().isEmpty()) || dpsViva)
        throw AppException(QStringLiteral("A ordem de serviço nº %1 está faturada (ou tem NFS-e em emissão) e não pode "
                                          "ser excluída. Cancele a NFS-e antes.")
                               .arg(numero));
    }
    const int versao = versaoDaOrdem(antes);
    const QVariantMap valores{{QStringLiteral("status"), OrdemServicoModel::kCancelada},
                              {QStringLiteral("deletado_em"), agora},
                              {QStringLiteral("motivo_cancelamento"), motivo},
                              {QStringLiteral("atualizado_em"), agora}};
    QVariantMap comVersao = valores;
    // The status is handed to moverOrdem as its own argument, so it is taken out of the other
    // fields. `valores` keeps it for the queued copy further down.
    comVersao.remove(QStringLiteral("status"));
    comVersao.insert(QStringLiteral("version"), versao + 1);
    if (!antes.isEmpty()) moverOrdem(tx, antes, id, OrdemServicoModel::kCancelada, comVersao);
    AuditEventOptions a;
    a.entidadeId = id;
    a.motivo = QStringLiteral("Cancelamento de Ordem de Serviço");
    // The audit event is handed this transaction, so that it belongs to the same unit of work as
    // the cancellation it records.
    a.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::cancel, kTabelaOrdensServico,
                                         QStringLiteral("ordem_servico.cancelada"), a);
    const QString syncId = syncIdDaOrdem(antes, id);
    QVariantMap carga = valores;
    carga.insert(QStringLiteral("id"), id);
    carga.insert(QStringLiteral("sync_id"), syncId);
    // The version read before the change goes along as its own argument; the queued fields hold
    // the cancellation marks and the two ids.
    fila.adicionarExclusaoOutbox(tx, versao, kTabelaOrdensServico, syncId, carga);
  });
}

void OrdemServicoRepository::vincularNfse(const QString& ordemId, const QString& nfseId) const {
  OutboxPort& fila = outbox();
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    // Assigning the column to itself changes nothing but makes the engine lock the row on a
    // server, so the status and version read next cannot change before the commit. It has to come
    // before the read.
    tx.rawUpdate(QStringLiteral("UPDATE ordens_servico SET atualizado_em = atualizado_em WHERE id = ?"), {ordemId});
    const DbRows antes = linhaDaOrdem(tx, ordemId);
    // An unknown order is passed over without an error, and nothing is queued for it.
    if (antes.isEmpty()) return;
    const int versao = versaoDaOrdem(antes);
    // Linking again an order that is already invoiced is not a status change: moverOrdem then just
    // rewrites the NFS-e id and raises the version. From here on salvar and excluir refuse the
    // order.
    moverOrdem(tx, antes, ordemId, OrdemServicoModel::kFaturada,
               {{QStringLiteral("nfse_id"), nfseId},
                {QStringLiteral("atualizado_em"), nfsecolunas::iso(QDateTime::currentDateTime())},
                {QStringLiteral("version"), versao + 1}});
    enfileirarOrdemAtualizada(tx, fila, ordemId, versao);
  });
}

void OrdemServicoRepository::desvincularNfse(const QString& ordemId) const {
  OutboxPort& fila = outbox();
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE ordens_servico SET atualizado_em = atualizado_em WHERE id = ?"), {ordemId});
    const DbRows antes = linhaDaOrdem(tx, ordemId);
    if (antes.isEmpty()) return;
    const int versao = versaoDaOrdem(antes);
    // The order goes back to the concluded status, whichever one it had before it was invoiced, as
    // that earlier status is not kept. The NFS-e id has to be cleared along with it, because
    // salvar treats either one as a sign of an invoiced order.
    moverOrdem(tx, antes, ordemId, OrdemServicoModel::kConcluida,
               {{QStringLiteral("nfse_id"), QVariant()},
                {QStringLiteral("atualizado_em"), nfsecolunas::iso(QDateTime::currentDateTime())},
                {QStringLiteral("version"), versao + 1}});
    enfileirarOrdemAtualizada(tx, fila, ordemId, versao);
  });
}
