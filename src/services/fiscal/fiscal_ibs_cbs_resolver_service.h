#pragma once

#include <QString>

#include <optional>

struct ProdutoModel;

// The IBS/CBS profile that applies to an item.
struct PerfilFiscalIbsCbsModel {
  std::optional<QString> cstIbscbs;
  std::optional<QString> cclassTrib;
};

// IBS and CBS of one item: the profile found, the effective rates (percent) and the values
// on the given base (centavos).
struct ResultadoResolucaoIbsCbs {
  PerfilFiscalIbsCbsModel perfil;
  double aliquotaIbs = 0;
  double aliquotaCbs = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
};

// Resolves the tax-reform profile of a product. Least form until the tax-reform rules land:
// every resolution fails with "indisponível", so callers apply their fallback values.
class FiscalIbsCbsResolverService {
 public:
  FiscalIbsCbsResolverService() = default;
  virtual ~FiscalIbsCbsResolverService() = default;
  static FiscalIbsCbsResolverService& instance();

  // Throws FiscalException when no result can be given.
  virtual ResultadoResolucaoIbsCbs resolverParaProduto(const ProdutoModel& produto,
                                                       const std::optional<QString>& naturezaId,
                                                       const QString& empresaId, qint64 valorBaseCentavos,
                                                       bool ignorarCache = false);
};
