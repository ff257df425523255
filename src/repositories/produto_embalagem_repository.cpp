/*
 * Reads and writes product packagings in `produto_embalagens`, where removal is a soft delete: a
 * row stays in the table with `ativo` 0 and the reads filter it out. The overloads without an
 * executor use the repository's own database, opening a transaction for writes; the static ones
 * run on the executor given, so a caller can join them to its own transaction. Writes change the
 * rows first and then queue their final state in the outbox on the same executor, so both commit
 * or roll back together.
 */
#include "repositories/produto_embalagem_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

#include <QSet>

namespace {

const QString kTabela = QStringLiteral("produto_embalagens");

// Local wall-clock time to the millisecond with no offset, so the stored text does not tell which
// zone it came from.
QString horaLocalSemZona() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Inactive rows are included, as there is no filter on `ativo`.
QStringList idsDoProduto(DatabaseExecutor& db, const QString& produtoId) {
  QStringList ids;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT id FROM produto_embalagens WHERE produto_id = ? ORDER BY id"), {produtoId}))
    ids << r.value(QStringLiteral("id")).toString();
  return ids;
}

// Each row as it now stands, in the caller's transaction; `novos` were not there before.
void enfileirar(DatabaseExecutor& db, OutboxPort& outbox, const QStringList& ids, const QSet<QString>& novos) {
  for (const QString& id : ids) {
    // The row is read again after the writes, so the outbox gets what is stored and not the model
    // the caller passed in.
    const DbRows r = db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE id = ? LIMIT 1"), {id});
    if (r.isEmpty()) continue;
    bool inteira = false;
    // A version that is null, not a number or below 1 is sent as 1; a stored 3 goes out as 3, a
    // stored 0 as 1.
    const int versao = r.first().value(QStringLiteral("version")).toInt(&inteira);
    outbox.adicionarOutbox(db, kTabela, id, novos.contains(id) ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
                           r.first(), inteira && versao > 0 ? versao : 1);
  }
}

}  // namespace

ProdutoEmbalagemRepository::ProdutoEmbalagemRepository() = default;
ProdutoEmbalagemRepository::ProdutoEmbalagemRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> ProdutoEmbalagemRepository::db() const {
  // Without an injected database the process-wide one is looked up at each call, not kept.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByProdutoId(const QString& produtoId) const {
  return getByProdutoId(*db(), produtoId);
}

QList<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByProdutoId(DatabaseExecutor& db,
                                                                        const QString& produtoId) {
  QList<ProdutoEmbalagemModel> out;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE produto_id = ? AND ativo = 1 "
                                  "ORDER BY fator_conversao ASC, id ASC"),
                   {produtoId}))
    out.append(ProdutoEmbalagemModel::fromMap(r));
  return out;
}

QHash<QString, QList<ProdutoEmbalagemModel>> ProdutoEmbalagemRepository::getByProdutoIds(DatabaseExecutor& db,
                                                                                         const QStringList& ids) {
  QHash<QString, QList<ProdutoEmbalagemModel>> out;
  // With no ids the IN list would have no placeholders, so no query is run.
  if (ids.isEmpty()) return out;
  QStringList marcas;
  QVariantList args;
  for (const QString& id : ids) {
    marcas << QStringLiteral("?");
    args << id;
  }
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE produto_id IN (%1) AND "
                                                   "ativo = 1 ORDER BY fator_conversao ASC, id ASC")
                                        .arg(marcas.join(QStringLiteral(", "))),
                                    args)) {
    const ProdutoEmbalagemModel e = ProdutoEmbalagemModel::fromMap(r);
    // Rows arrive ordered by factor across all products, and appending keeps that order within
    // each: A/1, B/6, A/12 gives A [1, 12] and B [6]. A product without active packagings has no
    // key in the result.
    out[e.produtoId].append(e);
  }
  return out;
}

std::optional<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByCodigoBarras(const QString& codigoBarras) const {
  return getByCodigoBarras(*db(), codigoBarras);
}

std::optional<ProdutoEmbalagemModel> ProdutoEmbalagemRepository::getByCodigoBarras(DatabaseExecutor& db,
                                                                                   const QString& codigoBarras) {
  // Only the code searched for is trimmed; the stored one is compared as it is.
  const DbRows r =
      db.rawQuery(QStringLiteral("SELECT * FROM produto_embalagens WHERE codigo_barras = ? AND ativo = 1 LIMIT 1"),
                  {codigoBarras.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return ProdutoEmbalagemModel::fromMap(r.first());
}

void ProdutoEmbalagemRepository::insert(const ProdutoEmbalagemModel& embalagem, OutboxPort& outbox) const {
  // without an id every such packaging would replace the last one, and none could be sent
  QVariantMap row = embalagem.toMap();
  if (embalagem.id.trimmed().isEmpty()) row.insert(QStringLiteral("id"), UuidUtil::v7());
  // Read back from the row, since an id generated above is not in the model.
  const QString id = row.value(QStringLiteral("id")).toString();
  LimitesRetaguarda::validarLinha(*db(), kTabela, row);
  db()->transaction([&](DatabaseTransaction& tx) {
    // Must be asked before the replace: afterwards the id is always found, and a new packaging
    // would be queued as UPDATE.
    const bool nova =
        tx.rawQuery(QStringLiteral("SELECT id FROM produto_embalagens WHERE id = ? LIMIT 1"), {id}).isEmpty();
    tx.insert(kTabela, row, ConflictAlgorithm::Replace);
    enfileirar(tx, outbox, {id}, nova ? QSet<QString>{id} : QSet<QString>{});
  });
}

int ProdutoEmbalagemRepository::deleteByProdutoId(const QString& produtoId, OutboxPort& outbox) const {
  return db()->transaction([&](DatabaseTransaction& tx) { return deleteByProdutoId(tx, produtoId, outbox); });
}

int ProdutoEmbalagemRepository::deleteByProdutoId(DatabaseExecutor& db, const QString& produtoId, OutboxPort& outbox) {
  const QStringList ids = idsDoProduto(db, produtoId);
  // Rows already inactive match too: they get a new `deletado_em`, count in the result and are
  // queued again.
  const int n =
      db.rawUpdate(QStringLiteral("UPDATE produto_embalagens SET ativo = 0, deletado_em = ? WHERE produto_id = ?"),
                   {horaLocalSemZona(), produtoId});
  enfileirar(db, outbox, ids, {});
  return n;
}

void ProdutoEmbalagemRepository::salvarEmbalagens(const QString& produtoId,
                                                  const QList<ProdutoEmbalagemModel>& embalagens,
                                                  OutboxPort& outbox) const {
  db()->transaction([&](DatabaseTransaction& tx) { salvarEmbalagens(tx, produtoId, embalagens, outbox); });
}

// The list given becomes the product's whole active set: all its rows are deactivated, then those
// listed are written back as active. With A and B stored and a list of B plus one without id, A is
// queued as an inactive UPDATE, B as an active UPDATE and the new one as INSERT. An empty list
// leaves the product with no active packaging.
void ProdutoEmbalagemRepository::salvarEmbalagens(DatabaseExecutor& db, const QString& produtoId,
                                                  const QList<ProdutoEmbalagemModel>& embalagens, OutboxPort& outbox) {
  const QString agora = horaLocalSemZona();
  // All packagings go through the limits check before the first row is touched.
  for (const ProdutoEmbalagemModel& e : embalagens) LimitesRetaguarda::validarLinha(db, kTabela, e.toMap());
  // Taken before the new rows are added, so that packagings dropped from the list are queued as
  // well.
  QStringList ids = idsDoProduto(db, produtoId);
  QSet<QString> novos;
  db.rawUpdate(QStringLiteral("UPDATE produto_embalagens SET ativo = 0, deletado_em = ? WHERE produto_id = ?"),
               {agora, produtoId});
  for (ProdutoEmbalagemModel e : embalagens) {
    e.produtoId = produtoId;
    if (e.id.trimmed().isEmpty()) e.id = UuidUtil::v7();
    QVariantMap row = e.toMap();
    // These three override whatever the model carries, which brings back a packaging that was
    // deactivated earlier or just above.
    row.insert(QStringLiteral("ativo"), 1);
    row.insert(QStringLiteral("deletado_em"), QVariant());
    row.insert(QStringLiteral("atualizado_em"), agora);
    // An id outside this product's rows may still exist under another product; it then counts as
    // an UPDATE. Adding it to `ids` also keeps an id repeated in the list from being queued twice.
    if (!ids.contains(e.id)) {
      if (db.rawQuery(QStringLiteral("SELECT id FROM produto_embalagens WHERE id = ? LIMIT 1"), {e.id}).isEmpty())
        novos.insert(e.id);
      ids << e.id;
    }
    db.insert(kTabela, row, ConflictAlgorithm::Replace);
  }
  // Queued once after the loop, so a row deactivated and then restored goes out only in its final
  // state.
  enfileirar(db, outbox, ids, novos);
}
