/*
 * Turns user scope rows into UserScopeModel and back, storing the scope type as its name, the
 * permission as 1 or 0 and the creation time as ISO text.
 */
#include "models/user_scope_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

QString UserScopeModel::scopeTypeName(ScopeType t) {
  switch (t) {
    case ScopeType::EMPRESA:
      return QStringLiteral("EMPRESA");
    case ScopeType::FILIAL:
      return QStringLiteral("FILIAL");
    case ScopeType::CAIXA:
      return QStringLiteral("CAIXA");
    // ALL shares the return after the switch, which also covers a value outside the enum.
    case ScopeType::ALL:
      break;
  }
  return QStringLiteral("ALL");
}

UserScopeModel UserScopeModel::fromMap(const QVariantMap& row) {
  UserScopeModel s;
  s.id = row.value(QStringLiteral("id")).toString();
  if (s.id.isEmpty()) s.id = UuidUtil::v7();
  s.userId = row.value(QStringLiteral("user_id")).toString();
  // The match is exact and case-sensitive; other text, or none, leaves the ALL default of the
  // struct.
  const QString tipo = row.value(QStringLiteral("scope_type")).toString();
  if (tipo == QLatin1String("EMPRESA"))
    s.scopeType = ScopeType::EMPRESA;
  else if (tipo == QLatin1String("FILIAL"))
    s.scopeType = ScopeType::FILIAL;
  else if (tipo == QLatin1String("CAIXA"))
    s.scopeType = ScopeType::CAIXA;
  const QVariant valor = row.value(QStringLiteral("scope_value"));
  // A null value becomes "*", while an empty text is kept empty.
  s.scopeValue = valor.isNull() ? QStringLiteral("*") : valor.toString();
  const QVariant p = row.value(QStringLiteral("permitido"));
  // Compared as text so that the integer 1, the text "1" and a boolean true, which converts to
  // "true", all count; 0 gives false.
  s.permitido = p.isNull() || p.toString() == QLatin1String("1") || p.toString() == QLatin1String("true");
  s.criadoEm = DateFormatter::parseIsoStringOrNull(row.value(QStringLiteral("criado_em")).toString());
  if (!s.criadoEm.isValid()) s.criadoEm = QDateTime::currentDateTime();
  return s;
}

QVariantMap UserScopeModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("user_id"), userId},
          {QStringLiteral("scope_type"), scopeTypeName(scopeType)},
          {QStringLiteral("scope_value"), scopeValue},
          {QStringLiteral("permitido"), permitido ? 1 : 0},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)}};
}
