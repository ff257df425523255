/*
 * Keeps the record of label print jobs in two steps. registrarTentativaJob writes the job and its
 * lines as PREPARING and moves a linked batch to READY; finalizarJob later gives them the sent or
 * error status and the batch PRINTED or ERROR. Each step is one transaction, so job, lines and
 * batch change together. The PREPARING status ties the steps: finalizarJob changes only job and
 * line rows that still have it, and a cancelled batch keeps its status in both.
 */
#include "repositories/etiqueta_trabalho_repository.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"

EtiquetaTrabalhoRepository::EtiquetaTrabalhoRepository(std::shared_ptr<Database> database, const Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

std::shared_ptr<Database> EtiquetaTrabalhoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// label rows keep local wall-clock time, like the price history they serve
QString EtiquetaTrabalhoRepository::agora() const {
  return clock_->now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void EtiquetaTrabalhoRepository::registrarTentativaJob(const EtiquetaTrabalhoImpressaoModel& job,
                                                       const std::optional<QString>& batchId) const {
  // One stamp, the job's own and not the clock's, serves the job, its lines and the batch.
  const QString criado = job.createdAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawInsert(QStringLiteral("INSERT INTO label_print_jobs (id, uuid, batch_id, template_id, printer_name, "
                                "printer_type, copies_per_label, status, total_items, total_labels, started_at, "
                                "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {job.id, job.uuid, batchId ? QVariant(*batchId) : QVariant(), job.templateId, job.printerName,
                  job.printerType, job.copiesPerLabel, LabelCodigos::codigo(LabelJobStatus::preparing), job.totalItems,
                  job.totalLabels, job.startedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), criado});
    // The line's data is stored as JSON, so the record does not depend on later changes to the
    // product. A missing product or batch line becomes NULL.
    for (const EtiquetaItemImpressaoModel& i : job.itens)
      tx.rawInsert(
          QStringLiteral("INSERT INTO label_print_job_items (id, print_job_id, batch_item_id, product_id, "
                         "quantity, status, snapshot_json, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          {UuidUtil::v7(), job.id, i.batchItemId ? QVariant(*i.batchItemId) : QVariant(),
           i.produtoId ? QVariant(*i.produtoId) : QVariant(), i.quantidade,
           LabelCodigos::codigo(LabelJobStatus::preparing),
           QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(i.dados)).toJson(QJsonDocument::Compact)),
           criado});
    // A batch cancelled before printing stays so, yet the job itself remains recorded. An empty
    // batchId counts as no batch.
    if (batchId && !batchId->isEmpty())
      tx.rawUpdate(QStringLiteral("UPDATE label_print_batches SET status = 'READY', updated_at = ? WHERE id = ? AND "
                                  "COALESCE(status, '') <> 'CANCELED'"),
                   {criado, *batchId});
  });
}

void EtiquetaTrabalhoRepository::finalizarJob(const QString& jobId, const std::optional<QString>& batchId, bool sucesso,
                                              const std::optional<QString>& erro) const {
  const QString quando = agora();
  const QString status = LabelCodigos::codigo(sucesso ? LabelJobStatus::sent : LabelJobStatus::error);
  // The update matches no row both for a settled job and for an unknown one; the SELECT tells them
  // apart. Only a settled job ends here, while for an unknown id the batch passed in is still
  // updated.
  db()->transaction([&](DatabaseTransaction& tx) {
    // a run settled before (a late answer of the printer) leaves it, its lines and its batch alone
    if (tx.rawUpdate(QStringLiteral(
                         "UPDATE label_print_jobs SET status = ?, finished_at = ?, error_message = ? WHERE id = ? AND "
                         "status = 'PREPARING'"),
                     {status, quando, erro ? QVariant(*erro) : QVariant(), jobId}) == 0 &&
        !tx.rawQuery(QStringLiteral("SELECT 1 AS ok FROM label_print_jobs WHERE id = ?"), {jobId}).isEmpty())
      return;
    tx.rawUpdate(
        QStringLiteral("UPDATE label_print_job_items SET status = ? WHERE print_job_id = ? AND status = 'PREPARING'"),
        {status, jobId});
    // A given batchId wins, even an empty one, which means no batch; only when it is absent is the
    // job's own row asked.
    QString lote = batchId.value_or(QString());
    if (!batchId) {
      const DbRows r =
          tx.rawQuery(QStringLiteral("SELECT batch_id FROM label_print_jobs WHERE id = ? LIMIT 1"), {jobId});
      if (!r.isEmpty()) lote = r.first().value(QStringLiteral("batch_id")).toString();
    }
    if (!lote.isEmpty()) {
      // Failure leaves printed_at and completed_at as they were, so an earlier successful run
      // keeps its dates.
      if (sucesso)
        tx.rawUpdate(QStringLiteral("UPDATE label_print_batches SET status = 'PRINTED', printed_at = ?, "
                                    "completed_at = ?, updated_at = ? WHERE id = ? AND COALESCE(status, '') <> "
                                    "'CANCELED'"),
                     {quando, quando, quando, lote});
      else
        tx.rawUpdate(QStringLiteral("UPDATE label_print_batches SET status = 'ERROR', updated_at = ? WHERE id = ? AND "
                                    "COALESCE(status, '') <> 'CANCELED'"),
                     {quando, lote});
    }
  });
}
