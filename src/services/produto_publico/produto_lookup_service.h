#pragma once

#include <QString>

#include <optional>

#include "models/produto_public_info.h"
#include "services/produto_publico/enderecos_consulta_publica.h"

// Proposes a new product's description, brand, NCM, category, unit and photo from public
// sources found by its barcode: web search result pages first, then the open product
// database, then the image search for a photo. Blocking (callers run it on a worker);
// a source that fails gives nothing and the next one is asked.
class ProdutoLookupService {
 public:
  explicit ProdutoLookupService(EnderecosConsultaPublica enderecos = {});

  // Nothing when the code has fewer than 7 or more than 14 digits (no request is made) or
  // when no source gives a description.
  std::optional<ProdutoPublicInfo> consultarCodigoBarras(const QString& codigo) const;

  std::optional<ProdutoPublicInfo> consultarWebEan(const QString& digitos) const;
  std::optional<ProdutoPublicInfo> consultarDuckDuckGo(const QString& digitos) const;
  std::optional<ProdutoPublicInfo> consultarYahoo(const QString& digitos) const;
  std::optional<ProdutoPublicInfo> consultarOpenFoodFacts(const QString& digitos) const;

  static QString formatarTextoDescricao(const QString& texto);
  static QString decodeHtmlEntities(const QString& texto);
  static QString deduzirUnidade(const QString& texto);
  static std::optional<QString> deduzirMarca(const QString& texto);
  static QString deduzirCategoria(const QString& texto, const QString& extra);

  // Host of the product catalogue whose result links carry a product's name.
  static inline const QString kHostCatalogo = QStringLiteral("cosmos.bluesoft.com.br");

 private:
  EnderecosConsultaPublica e_;
};
