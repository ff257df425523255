#include "services/fiscal/fiscal_ibpt_service.h"

FiscalIbptService& FiscalIbptService::instance() {
  static FiscalIbptService servico;
  return servico;
}

std::optional<FiscalIbptResultado> FiscalIbptService::calcularTributosDocumento(const FiscalDocumentoModel&,
                                                                                const QString&) const {
  return std::nullopt;
}
