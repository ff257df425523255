/*
 * Turns the authority's answer about a key into one outcome and records it on the document. The
 * tests run in a fixed order: no usable answer, cancelled, authorised, denied, still processing.
 * The first that fits writes through the repository and returns, so an answer has one effect at
 * most; the caller decides from the outcome whether to send or to consult again.
 */
#include "services/fiscal/fiscal_consulta_previa.h"

#include "core/utils/log.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_transmission_service.h"

DesfechoConsultaPrevia registrarConsultaPrevia(const FiscalDocumentoRepository& documentos,
                                               const FiscalDocumentoModel& doc, const RetornoConsultaFiscal& c) {
  // Nothing is recorded here, so the document keeps the status it had.
  if (!c.sucesso || !c.consta) return DesfechoConsultaPrevia::nenhum;
  // a cancelled document still carries its authorisation: the outer code decides first
  if (c.cStat == QLatin1String("101") || c.cStat == QLatin1String("151") || c.cStat == QLatin1String("155")) {
    Log::info(QStringLiteral("[FISCAL] Chave %1 consta como CANCELADA na SEFAZ.").arg(doc.chaveAcesso));
    // Code 155 is a cancellation accepted after the deadline: its code and reason are passed on as
    // well, while 101 and 151 leave both empty.
    const bool foraDoPrazo = c.cStat == QLatin1String("155");
    documentos.marcarComoCancelado(doc.id, c.xMotivo, c.protocolo.value_or(QString()), std::nullopt,
                                   foraDoPrazo ? std::optional<QString>(c.cStat) : std::nullopt,
                                   foraDoPrazo ? std::optional<QString>(c.xMotivo) : std::nullopt);
    return DesfechoConsultaPrevia::cancelado;
  }
  if (c.autorizado) {
    // The processed XML needs protNFe and the record needs the protocol number, so one without the
    // other is not enough.
    const bool comProtocolo = c.protNFe && !c.protNFe->isEmpty() && c.protocolo && !c.protocolo->isEmpty();
    if (!comProtocolo || !doc.xmlEnvio || doc.xmlEnvio->isEmpty()) {
      Log::warn(QStringLiteral("[FISCAL] Chave %1 autorizada sem o protocolo na resposta: fica para nova consulta.")
                    .arg(doc.chaveAcesso));
      // Our own signed XML being absent leads here too: without it there is nothing to join the
      // protocol to. The document stays waiting for a consultation instead of being marked as
      // authorised.
      documentos.atualizarStatus(doc.id, StatusDocumentoFiscal::pendenteConsulta, c.cStat, c.xMotivo);
      return DesfechoConsultaPrevia::semProtocolo;
    }
    OpcoesAutorizacaoFiscal o;
    o.cstat = c.cStat;
    o.xmotivo = c.xMotivo;
    // The authority's date is preferred; the local clock fills in when the answer has none.
    documentos.marcarComoAutorizado(c.dataAutorizacao.value_or(QDateTime::currentDateTime()), doc.id, *c.protocolo,
                                    FiscalTransmissionService::montarNfeProc(*doc.xmlEnvio, *c.protNFe), o);
    return DesfechoConsultaPrevia::autorizado;
  }
  if (c.cStat == QLatin1String("110") || c.cStat == QLatin1String("301") || c.cStat == QLatin1String("302")) {
    Log::warn(QStringLiteral("[FISCAL] Chave %1 DENEGADA na SEFAZ: %2").arg(doc.chaveAcesso, c.xMotivo));
    // A denial is recorded even when the processed XML cannot be assembled; `proc` then stays
    // empty.
    std::optional<QString> proc;
    if (c.protNFe && !c.protNFe->isEmpty() && doc.xmlEnvio && !doc.xmlEnvio->isEmpty())
      proc = FiscalTransmissionService::montarNfeProc(*doc.xmlEnvio, *c.protNFe);
    documentos.marcarComoDenegado(c.cStat, doc.id, c.xMotivo, c.protocolo, proc, c.dataAutorizacao);
    return DesfechoConsultaPrevia::denegado;
  }
  if (c.cStat == QLatin1String("105")) {
    // Skips the write when the document already has this status, so repeated consultations do not
    // rewrite it.
    if (doc.statusFiscal != StatusDocumentoFiscal::processamentoIndeterminado)
      documentos.atualizarStatus(doc.id, StatusDocumentoFiscal::processamentoIndeterminado, c.cStat, c.xMotivo);
    return DesfechoConsultaPrevia::emProcessamento;
  }
  // Any other code leaves the document untouched.
  return DesfechoConsultaPrevia::nenhum;
}
