#pragma once

#include <QString>
#include <QVariantMap>

// One entry of the permission catalogue (table `permissions`).
struct PermissaoModel {
  QString id;
  QString code;
  QString modulo = QStringLiteral("GERAL");
  QString nome;
  QString descricao;
  bool isCritical = false;

  static PermissaoModel fromMap(const QVariantMap& row);
};
