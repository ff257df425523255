// Least interface: the printing feature replaces it.
#include "services/impressao/export_service.h"

#include "core/utils/log.h"

ExportService& ExportService::instance() {
  static ExportService service;
  return service;
}

ExportService::Resultado ExportService::exportarListagem(const Listagem& listagem) {
  // Only rows count: a listing with headings or totals but no rows is reported as having no data,
  // and nothing is logged.
  if (listagem.linhas.isEmpty()) return Resultado::semDados;
  Log::info(QStringLiteral("[Export] Exportação de listagem indisponível: ") + listagem.titulo);
  return Resultado::indisponivel;
}
