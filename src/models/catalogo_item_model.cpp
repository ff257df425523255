#include "models/catalogo_item_model.h"

#include "core/app_exception.h"
#include "models/leitura_linha.h"

QString CatalogoItemModel::labelExibicao() const {
  if (codigo.isEmpty()) return descricao;
  return codigo + QStringLiteral(" — ") + descricao;
}

CatalogoItemModel CatalogoItemModel::fromMap(const QVariantMap& row) {
  CatalogoItemModel m;
  // a row without a numeric id cannot be told apart from another: the read fails
  const auto id = LeituraLinha::inteiro(row.value(QStringLiteral("id")), "id", "item de catálogo");
  if (!id) throw AppException(QStringLiteral("Item de catálogo sem id."));
  m.id = static_cast<int>(*id);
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
