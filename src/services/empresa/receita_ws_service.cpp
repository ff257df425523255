#include "services/empresa/receita_ws_service.h"

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"

ReceitaWsService& ReceitaWsService::instance() {
  static ReceitaWsService service;
  return service;
}

ReceitaWsEmpresa ReceitaWsService::consultarCnpj(const QString& cnpj) {
  // a CNPJ with letters is asked about in its canonical form, like any other
  if (!DocumentNormalizer::hasCnpjLength(cnpj)) {
    throw AppException(QStringLiteral("CNPJ inválido. Informe os 14 dígitos numéricos."));
  }
  Log::warn(QStringLiteral("[RECEITA-WS] Consulta de CNPJ ainda não disponível nesta versão."));
  throw AppException(QStringLiteral("A consulta de CNPJ não está disponível nesta versão."));
}
