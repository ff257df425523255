#pragma once

// What the bootstrap mappings share: the batch's map items with an id, numbers read strictly,
// and the standard columns.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace BootstrapMapa {

// The map elements that carry a non-empty "id" text, with that id; the rest are skipped.
QList<std::pair<QString, QVariantMap>> itensComId(const QVariantList& itens);
// The first key present and not null, as an integer (fraction dropped) or a real; a value that
// is not a number fails the batch (AppException); `padrao` when every key is absent.
QVariant inteiroDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao);
QVariant realDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao);
// The first key's value as text, else `padrao`.
QVariant textoDe(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao);
// ativo (when asked), version, criado_em, atualizado_em and deletado_em from the server's keys.
void padroes(QVariantMap& row, const QVariantMap& item, const QString& agora, bool comAtivo);

}  // namespace BootstrapMapa
