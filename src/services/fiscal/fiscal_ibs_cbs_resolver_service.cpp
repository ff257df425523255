#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"

#include "services/fiscal/fiscal_exception.h"

FiscalIbsCbsResolverService& FiscalIbsCbsResolverService::instance() {
  static FiscalIbsCbsResolverService servico;
  return servico;
}

ResultadoResolucaoIbsCbs FiscalIbsCbsResolverService::resolverParaProduto(const ProdutoModel&,
                                                                          const std::optional<QString>&, const QString&,
                                                                          qint64, bool) {
  throw FiscalException(QStringLiteral("Resolução de IBS/CBS indisponível nesta versão."),
                        QStringLiteral("INDISPONIVEL"));
}
