#include "services/fiscal/fiscal_document_service.h"

#include "core/utils/log.h"
#include "models/venda_model.h"

FiscalDocumentService& FiscalDocumentService::instance() {
  static FiscalDocumentService service;
  return service;
}

bool FiscalDocumentService::isNfceEmProcessamento(const QString&) const { return false; }
bool FiscalDocumentService::isNfeEmProcessamento(const QString&) const { return false; }

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::processarEmissaoNfceCompleta(const VendaModel& venda,
                                                                                    const OpcoesEmissaoNfce&) {
  ResultadoEmissaoDocumentoFiscal r;
  if (venda.status == StatusVenda::CANCELADA) {
    r.codigo = QStringLiteral("VENDA_CANCELADA");
    r.mensagem = QStringLiteral("Não é possível emitir NFC-e para uma venda cancelada.");
    return r;
  }
  Log::warn(QStringLiteral("[FISCAL][NFC-e] Emissão fiscal indisponível nesta versão (venda %1).").arg(venda.id));
  r.codigo = QStringLiteral("INDISPONIVEL");
  r.mensagem = QStringLiteral("Emissão fiscal indisponível nesta versão.");
  return r;
}
