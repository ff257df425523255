#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class LabelBatchStatus { draft, pending, ready, partiallyPrinted, printed, canceled, error };

namespace LabelCodigos {
QString codigo(LabelBatchStatus v);
QString label(LabelBatchStatus v);
// Upper-cased before comparing; absent or unknown is pending.
LabelBatchStatus batchStatus(const QString& c);
}  // namespace LabelCodigos

// One line of a batch: a product, how many labels, and its field values when saved.
struct EtiquetaLoteItemModel {
  QString id;
  QString uuid;
  QString batchId;
  std::optional<QString> productId;
  std::optional<QString> lotId;
  std::optional<QString> supplierId;
  std::optional<QString> entryId;
  int quantityRequested = 1;
  int quantityPrinted = 0;
  QVariantMap snapshot;
  QString status = QStringLiteral("PENDING");
  QDateTime createdAt = QDateTime::currentDateTime();
  std::optional<QString> createdBy;
  QDateTime updatedAt = QDateTime::currentDateTime();
  std::optional<QString> updatedBy;
  std::optional<QDateTime> deletedAt;
  std::optional<QString> deletedBy;

  static EtiquetaLoteItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

// A named list of products tied to a template, saved to print now or later.
struct EtiquetaLoteModel {
  QString id;
  QString uuid;
  std::optional<QString> companyId;
  std::optional<QString> branchId;
  std::optional<QString> warehouseId;
  std::optional<QString> terminalId;
  std::optional<QString> userId;
  QString templateId;
  std::optional<QString> templateVersionId;
  QString name = QStringLiteral("Lote de Etiquetas");
  std::optional<QString> notes;
  LabelBatchStatus status = LabelBatchStatus::pending;
  int totalProducts = 0;
  int totalLabels = 0;
  std::optional<QString> preferredPrinterName;
  QDateTime createdAt = QDateTime::currentDateTime();
  std::optional<QString> createdByUserId;
  QDateTime updatedAt = QDateTime::currentDateTime();
  std::optional<QString> updatedByUserId;
  std::optional<QDateTime> printedAt;
  std::optional<QDateTime> completedAt;
  std::optional<QDateTime> cancelledAt;
  std::optional<QString> cancelledByUserId;
  std::optional<QString> cancelReason;
  std::optional<QDateTime> deletedAt;
  std::optional<QString> deletedByUserId;
  std::optional<QString> deleteReason;
  QList<EtiquetaLoteItemModel> items;
  QString sourceType = QStringLiteral("MANUAL");
  std::optional<QString> sourceFiltersJson;

  static EtiquetaLoteModel fromMap(const QVariantMap& row, const QList<EtiquetaLoteItemModel>& itens = {});
  QVariantMap toMap() const;
};

// A line that no longer matches the product as it is now.
struct EtiquetaLoteDiff {
  QString nomeProduto;
  QString valorSalvo;
  QString valorAtual;
  QString motivo;
};
