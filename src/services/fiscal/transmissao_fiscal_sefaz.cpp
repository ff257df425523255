#include "services/fiscal/transmissao_fiscal_sefaz.h"

#include "core/utils/log.h"

// Least form until the transmission service lands: nothing is sent, and an unsent
// document is never taken for a communication failure (no contingency).
TransmissaoFiscalSefaz& TransmissaoFiscalSefaz::instance() {
  static TransmissaoFiscalSefaz t;
  return t;
}

RetornoTransmissaoFiscal TransmissaoFiscalSefaz::autorizarDocumentoFiscal(const EmpresaCertificadoDigitalModel&,
                                                                          const FiscalDocumentoModel& documento,
                                                                          const EmpresaModel&,
                                                                          const EmpresaFiscalConfigModel&,
                                                                          const QString&) {
  Log::warn(
      QStringLiteral("[FISCAL] Transmissão à SEFAZ indisponível nesta versão (documento %1).").arg(documento.numero));
  RetornoTransmissaoFiscal r;
  r.xMotivo = QStringLiteral("Transmissão à SEFAZ indisponível nesta versão.");
  r.erroTecnico = r.xMotivo;
  return r;
}

RetornoConsultaFiscal TransmissaoFiscalSefaz::consultarSituacaoNfe(const EmpresaCertificadoDigitalModel&,
                                                                   const QString&, const EmpresaModel&,
                                                                   const EmpresaFiscalConfigModel&, const QString&) {
  RetornoConsultaFiscal r;
  r.xMotivo = QStringLiteral("Consulta à SEFAZ indisponível nesta versão.");
  return r;
}

AnaliseFalhaTransmissao TransmissaoFiscalSefaz::classificar(std::exception_ptr, const QString& texto, int,
                                                            const QString&, const std::optional<QString>&) {
  AnaliseFalhaTransmissao a;
  a.mensagemTecnica = texto;
  return a;
}
