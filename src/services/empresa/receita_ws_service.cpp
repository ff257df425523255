#include "services/empresa/receita_ws_service.h"

#include "core/app_exception.h"
#include "core/utils/log.h"

ReceitaWsService& ReceitaWsService::instance() {
  static ReceitaWsService service;
  return service;
}

ReceitaWsEmpresa ReceitaWsService::consultarCnpj(const QString& cnpj) {
  QString digits;
  for (const QChar c : cnpj) {
    if (c.isDigit()) digits += c;
  }
  if (digits.size() != 14) throw AppException(QStringLiteral("CNPJ inválido. Informe os 14 dígitos numéricos."));
  Log::warn(QStringLiteral("[RECEITA-WS] Consulta de CNPJ ainda não disponível nesta versão."));
  throw AppException(QStringLiteral("A consulta de CNPJ não está disponível nesta versão."));
}
