/*
 * Stores, lists and soft-deletes the image rows of a product. Both writes change the table and
 * queue the outbox entry on one transaction, and the listing leaves out what softDeleteByProductId
 * has stamped.
 */
#include "repositories/produto_imagem_repository.h"

#include <QDateTime>

#include "core/database/interfaces/database_executor.h"
#include "repositories/outbox_port.h"

namespace {
const QString kTabelaImagens = QStringLiteral("product_images");
// Goes both into the row and into the queued payload, so the two carry the same reason.
const QString kMotivoRemocaoImagem = QStringLiteral("Removido pelo usuário na edição");
}  // namespace

// There is no fallback to a process-wide database here: the methods dereference the pointer
// directly, so it must not be null.
ProdutoImagemRepository::ProdutoImagemRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

void ProdutoImagemRepository::insert(const ProdutoImagemModel& imagem) const {
  database_->transaction([&](DatabaseTransaction& tx) {
    // The old marks are cleared before the insert. The update matches by product, so running it
    // afterwards would clear the new image's mark as well.
    if (imagem.isPrimary) {
      tx.rawUpdate(
          QStringLiteral("UPDATE product_images SET is_primary = 0 WHERE product_id = ? AND deletado_em IS NULL"),
          {imagem.productId});
    }
    const QVariantMap row = imagem.toMap();
    // An image whose id already exists replaces the stored row, and the map written is the same
    // one queued below.
    tx.insert(kTabelaImagens, row, ConflictAlgorithm::Replace);
    outbox_.adicionarOutbox(tx, kTabelaImagens, imagem.id, QStringLiteral("INSERT"), row, 1);
  });
}

QList<ProdutoImagemModel> ProdutoImagemRepository::getByProductId(const QString& productId) const {
  QList<ProdutoImagemModel> out;
  for (const DbRow& r :
       database_->rawQuery(QStringLiteral("SELECT * FROM product_images WHERE product_id = ? AND deletado_em IS NULL "
                                          "ORDER BY is_primary DESC, criado_em DESC"),
                           {productId})) {
    out.append(ProdutoImagemModel::fromMap(r));
  }
  return out;
}

void ProdutoImagemRepository::softDeleteByProductId(const QString& productId) const {
  // Taken once, so the rows and their payloads share one UTC stamp.
  const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  database_->transaction([&](DatabaseTransaction& tx) {
    // The ids must be read before the update: afterwards the same filter would find none. With
    // three images, one of them already deleted, two are stamped and two DELETE entries queued.
    const DbRows vivas = tx.rawQuery(
        QStringLiteral("SELECT id FROM product_images WHERE product_id = ? AND deletado_em IS NULL"), {productId});
    tx.rawUpdate(QStringLiteral("UPDATE product_images SET deletado_em = ?, deletado_por = NULL, delete_reason = ?, "
                                "is_primary = 0, atualizado_em = ? WHERE product_id = ? AND deletado_em IS NULL"),
                 {agora, kMotivoRemocaoImagem, agora, productId});
    for (const DbRow& r : vivas) {
      const QString id = r.value(QStringLiteral("id")).toString();
      outbox_.adicionarOutbox(tx, kTabelaImagens, id, QStringLiteral("DELETE"),
                              {{QStringLiteral("id"), id},
                               {QStringLiteral("product_id"), productId},
                               {QStringLiteral("deletado_em"), agora},
                               {QStringLiteral("delete_reason"), kMotivoRemocaoImagem}},
                              1);
    }
  });
}
