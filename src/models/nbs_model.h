#pragma once

#include <QString>
#include <QVariantMap>

// One NBS service code (`nbs`).
struct NbsModel {
  QString id;
  QString codigo;
  QString descricao;

  // A row without id gets a new v7 id; a non-numeric `ativo` fails.
  static NbsModel fromMap(const QVariantMap& row);
};
