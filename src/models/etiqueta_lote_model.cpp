/*
 * Converts label batches and their items between rows and values, and batch statuses between enum,
 * code and display label. A batch row and its item rows are handled separately: the caller builds
 * the items first and hands them to the batch's fromMap, and each toMap covers one row only. The
 * batch status becomes an enum through two arrays indexed by its integer value, while an item's
 * status stays plain text. Optional fields travel as nulls in both directions.
 */
#include "models/etiqueta_lote_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "models/etiqueta_modelo_model.h"

using namespace EtiquetaModeloRow;

namespace LabelCodigos {
namespace {
// Indexed by the integer value of LabelBatchStatus, so the order here must match the enum's
// declaration. A new status needs an entry at the same position in both arrays and a higher bound
// in batchStatus, or codes and labels shift against each other.
const char* const kCodigosLote[] = {"DRAFT", "PENDING", "READY", "PARTIALLY_PRINTED", "PRINTED", "CANCELED", "ERROR"};
const char* const kLabelsLote[] = {"Rascunho",          "Aguardando impressão", "Pronto para imprimir",
                               "Parcialmente impresso", "Enviado para impressora", "Cancelado",
                               "Erro na impressão"};
}  // namespace
// The value must be one of the seven declared positions, 0 to 6, as it is used directly as the
// array index.
QString codigo(LabelBatchStatus v) { return QString::fromUtf8(kCodigosLote[static_cast<int>(v)]); }
// fromUtf8 is needed because labels such as "Aguardando impressão" hold accented letters.
QString label(LabelBatchStatus v) { return QString::fromUtf8(kLabelsLote[static_cast<int>(v)]); }
// The position of the matching code is the enum value: "ready" is upper-cased, matches at index 2
// and returns the status whose codigo is "READY". The comparison covers the whole code, so
// surrounding blanks prevent a match. Unknown or empty text falls back to pending.
LabelBatchStatus batchStatus(const QString& c) {
  const QString u = c.toUpper();
  for (int i = 0; i < 7; ++i)
    if (u == QString::fromUtf8(kCodigosLote[i])) return static_cast<LabelBatchStatus>(i);
  return LabelBatchStatus::pending;
}
}  // namespace LabelCodigos

// The calls to texto with a third argument yield a plain string with that fallback, while those
// without one keep a null column absent.
EtiquetaLoteItemModel EtiquetaLoteItemModel::fromMap(const QVariantMap& r) {
  EtiquetaLoteItemModel i;
  i.id = texto(r, QStringLiteral("id"), QString());
  i.uuid = texto(r, QStringLiteral("uuid"), QString());
  i.batchId = texto(r, QStringLiteral("batch_id"), QString());
  i.productId = texto(r, QStringLiteral("product_id"));
  i.lotId = texto(r, QStringLiteral("lot_id"));
  i.supplierId = texto(r, QStringLiteral("supplier_id"));
  i.entryId = texto(r, QStringLiteral("entry_id"));
  // A row without a requested quantity counts as one label, whereas the printed quantity starts at
  // 0.
  i.quantityRequested = static_cast<int>(inteiro(r, QStringLiteral("quantity_requested"), 1));
  i.quantityPrinted = static_cast<int>(inteiro(r, QStringLiteral("quantity_printed"), 0));
  if (const auto js = texto(r, QStringLiteral("snapshot_json"))) {
    const QJsonDocument d = QJsonDocument::fromJson(js->toUtf8());
    // Only a JSON object is accepted. Malformed text gives a null document and "[1,2]" gives an
    // array; in both cases the snapshot keeps its initial value and the rest of the item still
    // loads.
    if (d.isObject()) i.snapshot = d.object().toVariantMap();
  }
  // Kept as text and not passed through batchStatus, so an unfamiliar item status survives a load
  // and save unchanged.
  i.status = texto(r, QStringLiteral("status"), QStringLiteral("PENDING"));
  i.createdAt = instante(r, QStringLiteral("created_at"));
  i.createdBy = texto(r, QStringLiteral("created_by"));
  i.updatedAt = instante(r, QStringLiteral("updated_at"));
  i.updatedBy = texto(r, QStringLiteral("updated_by"));
  i.deletedAt = instanteOpcional(r, QStringLiteral("deleted_at"));
  i.deletedBy = texto(r, QStringLiteral("deleted_by"));
  return i;
}

// The snapshot is written as compact JSON even when empty, as "{}", and never as null. Values
// without a JSON type change on the way: a date in the snapshot is saved as text and comes back
// from fromMap as text.
QVariantMap EtiquetaLoteItemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("batch_id"), batchId},
          {QStringLiteral("product_id"), opcional(productId)},
          {QStringLiteral("lot_id"), opcional(lotId)},
          {QStringLiteral("supplier_id"), opcional(supplierId)},
          {QStringLiteral("entry_id"), opcional(entryId)},
          {QStringLiteral("quantity_requested"), quantityRequested},
          {QStringLiteral("quantity_printed"), quantityPrinted},
          {QStringLiteral("snapshot_json"),
           QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(snapshot)).toJson(QJsonDocument::Compact))},
          {QStringLiteral("status"), status},
          {QStringLiteral("created_at"), iso(createdAt)},
          {QStringLiteral("created_by"), opcional(createdBy)},
          {QStringLiteral("updated_at"), iso(updatedAt)},
          {QStringLiteral("updated_by"), opcional(updatedBy)},
          {QStringLiteral("deleted_at"), isoOuNulo(deletedAt)},
          {QStringLiteral("deleted_by"), opcional(deletedBy)}};
}

// The items come from the caller and are attached as given; their batchId is not compared with the
// row's id, so the caller must pass those of this batch.
EtiquetaLoteModel EtiquetaLoteModel::fromMap(const QVariantMap& r, const QList<EtiquetaLoteItemModel>& itens) {
  EtiquetaLoteModel b;
  b.id = texto(r, QStringLiteral("id"), QString());
  b.uuid = texto(r, QStringLiteral("uuid"), QString());
  b.companyId = texto(r, QStringLiteral("company_id"));
  b.branchId = texto(r, QStringLiteral("branch_id"));
  b.warehouseId = texto(r, QStringLiteral("warehouse_id"));
  b.terminalId = texto(r, QStringLiteral("terminal_id"));
  b.userId = texto(r, QStringLiteral("user_id"));
  b.templateId = texto(r, QStringLiteral("template_id"), QString());
  b.templateVersionId = texto(r, QStringLiteral("template_version_id"));
  b.name = texto(r, QStringLiteral("name"), QStringLiteral("Lote de Etiquetas"));
  b.notes = texto(r, QStringLiteral("notes"));
  // A null status arrives as an empty string, which batchStatus turns into pending.
  b.status = LabelCodigos::batchStatus(texto(r, QStringLiteral("status"), QString()));
  // Both totals are taken from the row and not counted from itens: a row with total_products 3 and
  // an empty list still gives 3. Code that changes the items has to update the totals itself.
  b.totalProducts = static_cast<int>(inteiro(r, QStringLiteral("total_products"), 0));
  b.totalLabels = static_cast<int>(inteiro(r, QStringLiteral("total_labels"), 0));
  b.preferredPrinterName = texto(r, QStringLiteral("preferred_printer_name"));
  b.createdAt = instante(r, QStringLiteral("created_at"));
  b.createdByUserId = texto(r, QStringLiteral("created_by_user_id"));
  b.updatedAt = instante(r, QStringLiteral("updated_at"));
  b.updatedByUserId = texto(r, QStringLiteral("updated_by_user_id"));
  // The optional times keep "has not happened" apart from a date, unlike created_at and
  // updated_at, which are read with instante.
  b.printedAt = instanteOpcional(r, QStringLiteral("printed_at"));
  b.completedAt = instanteOpcional(r, QStringLiteral("completed_at"));
  b.cancelledAt = instanteOpcional(r, QStringLiteral("cancelled_at"));
  b.cancelledByUserId = texto(r, QStringLiteral("cancelled_by_user_id"));
  b.cancelReason = texto(r, QStringLiteral("cancel_reason"));
  b.deletedAt = instanteOpcional(r, QStringLiteral("deleted_at"));
  b.deletedByUserId = texto(r, QStringLiteral("deleted_by_user_id"));
  b.deleteReason = texto(r, QStringLiteral("delete_reason"));
  b.items = itens;
  b.sourceType = texto(r, QStringLiteral("source_type"), QStringLiteral("MANUAL"));
  // Carried as raw text in both directions, without the JSON parsing that an item's snapshot gets.
  b.sourceFiltersJson = texto(r, QStringLiteral("source_filters_json"));
  return b;
}

// Covers the batch row only. The items are left out, so saving a whole batch also needs the toMap
// of each item. The status is written as its code, such as "DRAFT", which batchStatus reads back
// to the same value.
QVariantMap EtiquetaLoteModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("company_id"), opcional(companyId)},
          {QStringLiteral("branch_id"), opcional(branchId)},
          {QStringLiteral("warehouse_id"), opcional(warehouseId)},
          {QStringLiteral("terminal_id"), opcional(terminalId)},
          {QStringLiteral("user_id"), opcional(userId)},
          {QStringLiteral("template_id"), templateId},
          {QStringLiteral("template_version_id"), opcional(templateVersionId)},
          {QStringLiteral("name"), name},
          {QStringLiteral("notes"), opcional(notes)},
          {QStringLiteral("status"), LabelCodigos::codigo(status)},
          {QStringLiteral("total_products"), totalProducts},
          {QStringLiteral("total_labels"), totalLabels},
          {QStringLiteral("preferred_printer_name"), opcional(preferredPrinterName)},
          {QStringLiteral("created_at"), iso(createdAt)},
          {QStringLiteral("created_by_user_id"), opcional(createdByUserId)},
          {QStringLiteral("updated_at"), iso(updatedAt)},
          {QStringLiteral("updated_by_user_id"), opcional(updatedByUserId)},
          {QStringLiteral("printed_at"), isoOuNulo(printedAt)},
          {QStringLiteral("completed_at"), isoOuNulo(completedAt)},
          {QStringLiteral("cancelled_at"), isoOuNulo(cancelledAt)},
          {QStringLiteral("cancelled_by_user_id"), opcional(cancelledByUserId)},
          {QStringLiteral("cancel_reason"), opcional(cancelReason)},
          {QStringLiteral("deleted_at"), isoOuNulo(deletedAt)},
          {QStringLiteral("deleted_by_user_id"), opcional(deletedByUserId)},
          {QStringLiteral("delete_reason"), opcional(deleteReason)},
          {QStringLiteral("source_type"), sourceType},
          {QStringLiteral("source_filters_json"), opcional(sourceFiltersJson)}};
}
