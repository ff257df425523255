#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A confirmed product picture: one row of `product_images`. The files live under the
// data folder's "images" folder; the row keeps their paths relative to it. Times are UTC.
struct ProdutoImagemModel {
  QString id;    // a new UUID v7 unless given
  QString uuid;  // a new UUID v7 unless given
  QString productId;
  QString fileName;
  QString relativePath;
  std::optional<QString> thumbRelativePath;
  std::optional<QString> remoteKey;
  QString mimeType;
  qint64 fileSize = 0;
  std::optional<int> width;
  std::optional<int> height;
  QString hashSha256;
  int version = 1;
  bool isPrimary = true;
  QString syncStatus = QStringLiteral("LOCAL_ONLY");
  std::optional<QDateTime> lastSyncedAt;
  QDateTime criadoEm;
  std::optional<QString> criadoPor;
  QDateTime atualizadoEm;
  std::optional<QString> atualizadoPor;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  std::optional<QString> deleteReason;

  ProdutoImagemModel();

  // Only the column names are read.
  static ProdutoImagemModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
