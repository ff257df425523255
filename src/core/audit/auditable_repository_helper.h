#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Stamp columns that repositories add to the rows they insert, update or soft-delete.
// The *_por columns hold the acting user's name. Each returns a new map.
class AuditableRepositoryHelper {
 public:
  // criado_em/atualizado_em (kept when present), the author and company of a logged-in
  // context, and version 1 when the key is missing.
  static QVariantMap applyAuditOnInsert(const QVariantMap& row);
  // atualizado_em now, atualizado_por of a logged-in user, version = current + 1.
  static QVariantMap applyAuditOnUpdate(const QVariantMap& row, int currentVersion);
  // The columns of a soft delete, for an update of the row.
  static QVariantMap buildSoftDeleteMap(const QString& motivo, std::optional<int> currentVersion = std::nullopt);
};
