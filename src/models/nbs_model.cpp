/*
 * Builds an NBS code from a table row, giving it an id if it has none.
 */
#include "models/nbs_model.h"

#include "core/app_exception.h"
#include "core/utils/uuid_util.h"

NbsModel NbsModel::fromMap(const QVariantMap& row) {
  NbsModel m;
  const QVariant ativo = row.value(QStringLiteral("ativo"));
  // Checked but not kept: null passes, "1" passes, and text such as "sim" throws before any field
  // is filled.
  if (!ativo.isNull()) {
    bool ok = false;
    ativo.toString().toLongLong(&ok);
    if (!ok) throw AppException(QStringLiteral("NBS com situação inválida: ") + ativo.toString());
  }
  m.id = row.value(QStringLiteral("id")).toString();
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.codigo = row.value(QStringLiteral("codigo")).toString();
  m.descricao = row.value(QStringLiteral("descricao")).toString();
  return m;
}
