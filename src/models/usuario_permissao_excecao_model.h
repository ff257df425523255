#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

enum class OverrideEffect { GRANT, DENY };

// A per-user GRANT or DENY of one permission code (table `user_permission_overrides`).
struct UsuarioPermissaoExcecaoModel {
  QString userId;
  QString permissionCode;
  OverrideEffect effect = OverrideEffect::GRANT;
  QString motivo;
  QString concedidoPor;  // null text when absent
  QDateTime concedidoEm;

  static UsuarioPermissaoExcecaoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
