#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// An access profile: permission codes plus the point-of-sale limit parameters.
struct CargoModel {
  QString id;
  QString nome;
  QString descricao;
  bool ativo = true;
  bool isSystem = false;
  QVariantMap parametros;
  QSet<QString> permissionCodes;
  int usuariosCount = 0;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  QDateTime deletadoEm;

  int permissoesCount() const { return static_cast<int>(permissionCodes.size()); }
  qint64 maxRefundCents() const;

  static CargoModel fromMap(const QVariantMap& row, const QSet<QString>& codes = {},
                            std::optional<int> userCount = std::nullopt);
  QVariantMap toMap() const;
  CargoModel copyWith(std::optional<bool> ativo, std::optional<QDateTime> atualizadoEm = std::nullopt) const;

  // A JSON object text as a map; anything else reads as empty.
  static QVariantMap parseObjetoJson(const QVariant& value);
};
