/*
 * Builds a permission from a table row: a missing or null modulo keeps the default GERAL, and
 * is_critical is true just for the exact texts "1" and "true", so "TRUE" reads as false.
 */
#include "models/permissao_model.h"

PermissaoModel PermissaoModel::fromMap(const QVariantMap& row) {
  PermissaoModel p;
  p.id = row.value(QStringLiteral("id")).toString();
  p.code = row.value(QStringLiteral("code")).toString();
  if (row.contains(QStringLiteral("modulo")) && !row.value(QStringLiteral("modulo")).isNull())
    p.modulo = row.value(QStringLiteral("modulo")).toString();
  p.nome = row.value(QStringLiteral("nome")).toString();
  p.descricao = row.value(QStringLiteral("descricao")).toString();
  const QString critical = row.value(QStringLiteral("is_critical")).toString();
  p.isCritical = critical == QLatin1String("1") || critical == QLatin1String("true");
  return p;
}
