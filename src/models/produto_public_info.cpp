/*
 * Renders a proposal as one line, writing `null` where marca, ncm or foto is absent.
 */
#include "models/produto_public_info.h"

QString ProdutoPublicInfo::toString() const {
  auto v = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); };
  return QStringLiteral("ProdutoPublicInfo(%1, marca: %2, ncm: %3, foto: %4)")
      .arg(descricao, v(marca), v(ncm), v(foto));
}
