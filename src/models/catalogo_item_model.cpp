#include "models/catalogo_item_model.h"

QString CatalogoItemModel::labelExibicao() const {
  if (codigo.isEmpty()) return descricao;
  return codigo + QStringLiteral(" — ") + descricao;
}

CatalogoItemModel CatalogoItemModel::fromMap(const QVariantMap& row) {
  CatalogoItemModel m;
  m.id = row.value(QStringLiteral("id")).toInt();
  m.codigo = row.value(QStringLiteral("codigo")).toString().trimmed();
  m.descricao = row.value(QStringLiteral("descricao")).toString().trimmed();
  const QVariant detalhe = row.value(QStringLiteral("detalhe"));
  if (!detalhe.isNull() && !detalhe.toString().trimmed().isEmpty()) m.detalhe = detalhe.toString().trimmed();
  return m;
}

QVariantMap CatalogoItemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("codigo"), codigo},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("detalhe"), detalhe ? QVariant(*detalhe) : QVariant()}};
}
