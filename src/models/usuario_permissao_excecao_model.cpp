/*
 * Converts a user's permission exception between a column map and the struct, keeping a missing
 * grantor null both ways and giving each exception it reads a valid grant time.
 */
#include "models/usuario_permissao_excecao_model.h"

#include "core/utils/date_formatter.h"

UsuarioPermissaoExcecaoModel UsuarioPermissaoExcecaoModel::fromMap(const QVariantMap& row) {
  UsuarioPermissaoExcecaoModel e;
  e.userId = row.value(QStringLiteral("user_id")).toString();
  e.permissionCode = row.value(QStringLiteral("permission_code")).toString();
  e.effect = row.value(QStringLiteral("effect")).toString() == QLatin1String("DENY") ? OverrideEffect::DENY
                                                                                     : OverrideEffect::GRANT;
  e.motivo = row.value(QStringLiteral("motivo")).toString();
  // An absent or null column becomes a null QString, which toMap turns back into a null column; an
  // empty but non-null text is written as text.
  const QVariant por = row.value(QStringLiteral("concedido_por"));
  e.concedidoPor = por.isNull() ? QString() : por.toString();
  e.concedidoEm = DateFormatter::parseIsoStringOrNull(row.value(QStringLiteral("concedido_em")).toString());
  // When parsing gives no valid date the moment of reading stands in, so reading the same undated
  // row twice can give two different times.
  if (!e.concedidoEm.isValid()) e.concedidoEm = QDateTime::currentDateTime();
  return e;
}

QVariantMap UsuarioPermissaoExcecaoModel::toMap() const {
  return {{QStringLiteral("user_id"), userId},
          {QStringLiteral("permission_code"), permissionCode},
          {QStringLiteral("effect"), effect == OverrideEffect::DENY ? QStringLiteral("DENY") : QStringLiteral("GRANT")},
          {QStringLiteral("motivo"), motivo},
          {QStringLiteral("concedido_por"), concedidoPor.isNull() ? QVariant() : QVariant(concedidoPor)},
          {QStringLiteral("concedido_em"), DateFormatter::toIsoString(concedidoEm)}};
}
