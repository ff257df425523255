/*
 * Stores label batches and their lines, and writes the outbox entries in the same transaction as
 * the rows. salvarLote first tries to add two columns an older table may lack, then writes the
 * batch and replaces its lines. cancelarLote changes only the batch row. Both writers check the
 * stored status, so a cancelled batch stays cancelled whichever terminal saves last. listarLotes
 * and contarLotesPendentes only read, and skip batches stamped with deleted_at.
 */
#include "repositories/etiqueta_lote_repository.h"

#include <QSet>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "models/etiqueta_modelo_model.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "repositories/outbox_port.h"

namespace {
const QString kTabelaLotes = QStringLiteral("label_print_batches");
const QString kTabelaLoteItens = QStringLiteral("label_print_batch_items");

// Called before salvarLote opens its transaction, so the column lists read inside it already
// include what was added. On later saves the ALTER fails because the column exists, and that
// failure is expected.
void tentarAdicionarColuna(DatabaseExecutor& ex, const QString& sql) {
  try {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("colunas dos lotes de etiquetas"));
    ex.execute(sql);
  } catch (const std::exception&) {
    // the column is there already
  }
}

QSet<QString> colunasDaTabelaLote(DatabaseExecutor& ex, const QString& tabela) {
  QSet<QString> out;
  try {
    for (const DbRow& r : ex.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
      out.insert(r.value(QStringLiteral("name")).toString().toLower());
  } catch (const std::exception&) {
  }
  return out;
}

// Works on its own copy of the row. With cols {id, status}, a row {id, source_type, status} comes
// back as {id, status}; with empty cols it comes back whole.
QVariantMap filtrarColunasLote(QVariantMap row, const QSet<QString>& cols) {
  if (cols.isEmpty()) return row;
  for (auto it = row.begin(); it != row.end();) it = cols.contains(it.key().toLower()) ? std::next(it) : row.erase(it);
  return row;
}
}  // namespace

EtiquetaLoteRepository::EtiquetaLoteRepository(OutboxPort& outbox, std::shared_ptr<Database> database,
                                               const Clock* clock)
    : outbox_(outbox), database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

std::shared_ptr<Database> EtiquetaLoteRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QString EtiquetaLoteRepository::agora() const { return EtiquetaModeloRow::iso(clock_->now()); }

QList<EtiquetaLoteModel> EtiquetaLoteRepository::listarLotes() const {
  const auto d = db();
  QueryOptions o;
  o.where = QStringLiteral("deleted_at IS NULL");
  o.orderBy = QStringLiteral("created_at DESC");
  o.limit = 100;
  o.offset = 0;
  QList<EtiquetaLoteModel> out;
  for (const DbRow& r : d->query(kTabelaLotes, o)) {
    QueryOptions oi;
    oi.where = QStringLiteral("batch_id = ? AND deleted_at IS NULL");
    oi.whereArgs = {r.value(QStringLiteral("id"))};
    // salvarLote gives the lines of one save the same created_at, so among them id decides the
    // order.
    oi.orderBy = QStringLiteral("created_at ASC, id ASC");
    QList<EtiquetaLoteItemModel> itens;
    for (const DbRow& ri : d->query(kTabelaLoteItens, oi)) itens << EtiquetaLoteItemModel::fromMap(ri);
    out << EtiquetaLoteModel::fromMap(r, itens);
  }
  return out;
}

// A batch leaves this count once its status is anything but PENDING, for instance READY after a
// print job is registered.
qint64 EtiquetaLoteRepository::contarLotesPendentes() const {
  return db()
      ->firstIntValue(
          QStringLiteral("SELECT COUNT(*) FROM label_print_batches WHERE status = 'PENDING' AND deleted_at IS NULL"))
      .value_or(0);
}

EtiquetaLoteModel EtiquetaLoteRepository::salvarLote(const EtiquetaLoteModel& lote) const {
  const auto d = db();
  const QString agoraIso = agora();
  tentarAdicionarColuna(
      *d, QStringLiteral("ALTER TABLE label_print_batches ADD COLUMN source_type TEXT NOT NULL DEFAULT 'MANUAL'"));
  tentarAdicionarColuna(*d, QStringLiteral("ALTER TABLE label_print_batches ADD COLUMN source_filters_json TEXT"));
  d->transaction([&](DatabaseTransaction& tx) {
    const QSet<QString> colsLote = colunasDaTabelaLote(tx, kTabelaLotes);
    QVariantMap row = filtrarColunasLote(lote.toMap(), colsLote);
    const DbRows guardado =
        tx.rawQuery(QStringLiteral("SELECT status FROM label_print_batches WHERE id = ?"), {lote.id});
    const bool existe = !guardado.isEmpty();
    row.insert(QStringLiteral("updated_at"), agoraIso);
    if (existe) {
      QVariantMap semId = row;
      semId.remove(QStringLiteral("id"));
      // over the situation stored: a batch cancelled meanwhile is not brought back by its form
      const QString lido = guardado.first().value(QStringLiteral("status")).toString();
      // Saving a cancelled batch as CANCELED passes; any other status is refused.
      if (lido == QLatin1String("CANCELED") && semId.value(QStringLiteral("status")).toString() != lido)
        throw AppException(QStringLiteral("Este lote de etiquetas foi cancelado e não pode ser alterado."));
      // The status just read is part of the condition: if it was PENDING and the row now holds
      // PRINTED, no row matches, and the throw abandons the whole save.
      if (tx.update(kTabelaLotes, semId, QStringLiteral("id = ? AND COALESCE(status, '') = ?"), {lote.id, lido}) != 1)
        throw AppException(
            QStringLiteral("Este lote de etiquetas mudou em outro terminal. Nada foi gravado: abra-o "
                           "de novo e refaça a alteração."));
    } else {
      row.insert(QStringLiteral("created_at"), agoraIso);
      tx.insert(kTabelaLotes, row);
    }
    outbox_.adicionarOutbox(tx, kEntidadeLotes, lote.id, existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"),
                            row, OutboxPort::versaoDaLinha(row));
    // The ids must be collected before the delete, since they tell kept lines from new and dropped
    // ones. With A and B stored and B and C saved, B goes out as UPDATE, C as INSERT and A as a
    // removal.
    QSet<QString> antigos;
    for (const DbRow& r :
         tx.rawQuery(QStringLiteral("SELECT id FROM label_print_batch_items WHERE batch_id = ?"), {lote.id}))
      antigos.insert(r.value(QStringLiteral("id")).toString());
    tx.remove(kTabelaLoteItens, QStringLiteral("batch_id = ?"), {lote.id});
    const QSet<QString> colsItem = colunasDaTabelaLote(tx, kTabelaLoteItens);
    QSet<QString> novos;
    for (const EtiquetaLoteItemModel& item : lote.items) {
      QVariantMap ri = item.toMap();
      QString id = item.id;
      // Two lines with id L1 would collide: the first keeps it, the second gets a fresh one.
      if (id.isEmpty() || novos.contains(id)) id = UuidUtil::v7();
      ri.insert(QStringLiteral("id"), id);
      if (item.uuid.isEmpty()) ri.insert(QStringLiteral("uuid"), UuidUtil::v7());
      ri.insert(QStringLiteral("batch_id"), lote.id);
      ri.insert(QStringLiteral("created_at"), agoraIso);
      ri.insert(QStringLiteral("updated_at"), agoraIso);
      // Filtered last, so the keys added above are dropped too when an older table lacks them.
      ri = filtrarColunasLote(ri, colsItem);
      tx.insert(kTabelaLoteItens, ri);
      outbox_.adicionarOutbox(tx, kEntidadeItens, id,
                              antigos.contains(id) ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), ri, 1);
      novos.insert(id);
    }
    for (const QString& id : antigos)
      if (!novos.contains(id)) outbox_.adicionarExclusaoOutbox(tx, 1, kEntidadeItens, id, {});
  });
  return lote;
}

// A batch already cancelled keeps its first reason, user and time: the update matches no row and
// no outbox entry is written. An unknown id ends the same way, without an exception.
void EtiquetaLoteRepository::cancelarLote(const QString& id, const QString& motivo) const {
  const QString agoraIso = agora();
  const QString usuario = etiquetaUsuarioAtual();
  db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap mudancas{{QStringLiteral("status"), LabelCodigos::codigo(LabelBatchStatus::canceled)},
                               {QStringLiteral("cancelled_at"), agoraIso},
                               {QStringLiteral("cancelled_by_user_id"), usuario},
                               {QStringLiteral("cancel_reason"), motivo},
                               {QStringLiteral("updated_at"), agoraIso},
                               {QStringLiteral("updated_by_user_id"), usuario}};
    if (tx.update(kTabelaLotes, mudancas, QStringLiteral("id = ? AND COALESCE(status, '') <> 'CANCELED'"), {id}) == 0)
      return;
    // Read back after the update so the entry and its version come from the full stored row, not
    // just the six changed columns.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM label_print_batches WHERE id = ?"), {id});
    if (!r.isEmpty())
      outbox_.adicionarOutbox(tx, kEntidadeLotes, id, QStringLiteral("UPDATE"), r.first(),
                              OutboxPort::versaoDaLinha(r.first()));
  });
}
