/*
 * Adapts the transmission service and the failure classifier to the port of the emission roads.
 * Each method forwards its arguments and copies the answer field by field into the port's own
 * struct, so the callers do not depend on the service's types. The object holds a reference to the
 * service and no changing state.
 */
#include "services/fiscal/transmissao_fiscal_sefaz.h"

#include "services/fiscal/fiscal_failure_classifier.h"
#include "services/fiscal/fiscal_transmission_service.h"

TransmissaoFiscalSefaz& TransmissaoFiscalSefaz::instance() {
  static TransmissaoFiscalSefaz t(FiscalTransmissionService::instance());
  return t;
}

// The service is kept by reference, not copied, so it must outlive this object.
TransmissaoFiscalSefaz::TransmissaoFiscalSefaz(const FiscalTransmissionService& servico) : servico_(servico) {}

RetornoTransmissaoFiscal TransmissaoFiscalSefaz::autorizarDocumentoFiscal(
    const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& documento,
    const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config, const QString& xmlAssinado) {
  const SefazTransmissaoResultado t =
      servico_.autorizarDocumentoFiscal(certificado, documento, empresa, config, xmlAssinado);
  RetornoTransmissaoFiscal r;
  r.sucesso = t.sucesso;
  r.elegivelContingencia = t.elegivelContingencia;
  // An empty code becomes "999", the port's own default, so a reader of the result does not meet
  // an empty cStat here.
  r.cStat = t.cStat.isEmpty() ? QStringLiteral("999") : t.cStat;
  r.xMotivo = t.xMotivo;
  r.protocolo = t.protocolo;
  r.dataAutorizacao = t.dataAutorizacao;
  r.xmlAutorizado = t.xmlAutorizado;
  r.erroTecnico = t.erroTecnico;
  r.autorizador = t.autorizador;
  r.endpointUsado = t.endpointUsado;
  r.status = t.status;
  r.documento = t.documento;
  return r;
}

RetornoConsultaFiscal TransmissaoFiscalSefaz::consultarSituacaoNfe(const EmpresaCertificadoDigitalModel& certificado,
                                                                   const QString& chaveAcesso,
                                                                   const EmpresaModel& empresa,
                                                                   const EmpresaFiscalConfigModel& config,
                                                                   const QString& modelo) {
  const SefazConsultaResultado c = servico_.consultarSituacaoNfe(certificado, chaveAcesso, empresa, config, modelo);
  RetornoConsultaFiscal r;
  r.sucesso = c.sucesso;
  r.consta = c.consta;
  r.autorizado = c.autorizado;
  r.cStat = c.cStat;
  r.xMotivo = c.xMotivo;
  r.protocolo = c.protocolo;
  r.dataAutorizacao = c.dataAutorizacao;
  // the authority's own protNFe, which the documents' writers put beside our signed XML
  r.xmlRetorno = c.protNFe ? c.protNFe : c.xmlRetorno;
  // Tells the reader which text xmlRetorno holds: when this is set, both carry the protocol
  // element; when it is none, xmlRetorno is the service's full answer, if there was one.
  r.protNFe = c.protNFe;
  r.erroTecnico = c.erroTecnico;
  return r;
}

AnaliseFalhaTransmissao TransmissaoFiscalSefaz::classificar(std::exception_ptr erro, const QString& texto, int modelo,
                                                            const QString& uf, const std::optional<QString>& cstat) {
  FiscalFailureAnalysis a;
  bool feito = false;
  // An exception_ptr can be looked into only by rethrowing it. Catching by reference keeps the
  // exception's real type for the classifier.
  if (erro) {
    try {
      std::rethrow_exception(erro);
    } catch (const std::exception& e) {
      a = FiscalFailureClassifier::instance().classificar(e, modelo, uf, cstat);
      feito = true;
    } catch (...) {
    }
  }
  // The text decides when there is no exception or when the one raised does not derive from
  // std::exception: a thrown int ends in the empty catch, feito stays false and texto is
  // classified.
  if (!feito) a = FiscalFailureClassifier::instance().classificar(texto, modelo, uf, cstat);
  AnaliseFalhaTransmissao r;
  r.mensagemTecnica = a.mensagemTecnica;
  r.permiteContingenciaSvc = a.permiteContingenciaSvc;
  r.permiteContingenciaOffline = a.permiteContingenciaOffline;
  return r;
}
