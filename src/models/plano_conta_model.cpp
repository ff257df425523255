#include "models/plano_conta_model.h"

#include "models/leitura_linha.h"

using namespace LeituraLinha;

PlanoContaModel PlanoContaModel::fromMap(const QVariantMap& row) {
  PlanoContaModel p;
  p.id = texto(row.value(QStringLiteral("id"))).value_or(QString());
  p.codigo = texto(row.value(QStringLiteral("codigo")));
  p.nome = texto(row.value(QStringLiteral("nome"))).value_or(QString());
  p.tipo = texto(row.value(QStringLiteral("tipo"))).value_or(QStringLiteral("DESPESA"));
  p.corHex = texto(row.value(QStringLiteral("cor_hex"))).value_or(QStringLiteral("#16A34A"));
  p.icone = texto(row.value(QStringLiteral("icone"))).value_or(QStringLiteral("category"));
  return p;
}
