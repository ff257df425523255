#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One chart-of-accounts entry, as far as titles and settlements show it.
struct PlanoContaModel {
  QString id;
  std::optional<QString> codigo;
  QString nome;
  QString tipo = QStringLiteral("DESPESA");
  QString corHex = QStringLiteral("#16A34A");
  QString icone = QStringLiteral("category");

  static PlanoContaModel fromMap(const QVariantMap& row);
};
