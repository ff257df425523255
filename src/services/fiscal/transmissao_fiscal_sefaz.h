#pragma once

#include "services/fiscal/transmissao_fiscal_port.h"

class FiscalTransmissionService;

// The emission roads' exchanges with the authority, over the transmission service and the
// failure classifier.
class TransmissaoFiscalSefaz : public TransmissaoFiscalPort {
 public:
  static TransmissaoFiscalSefaz& instance();
  // Over a transmission service of the caller's (tests: one with a shorter time limit).
  explicit TransmissaoFiscalSefaz(const FiscalTransmissionService& servico);

  RetornoTransmissaoFiscal autorizarDocumentoFiscal(const EmpresaCertificadoDigitalModel& certificado,
                                                    const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                    const EmpresaFiscalConfigModel& config,
                                                    const QString& xmlAssinado) override;
  RetornoConsultaFiscal consultarSituacaoNfe(const EmpresaCertificadoDigitalModel& certificado,
                                             const QString& chaveAcesso, const EmpresaModel& empresa,
                                             const EmpresaFiscalConfigModel& config, const QString& modelo) override;
  AnaliseFalhaTransmissao classificar(std::exception_ptr erro, const QString& texto, int modelo, const QString& uf,
                                      const std::optional<QString>& cstat) override;

 private:
  const FiscalTransmissionService& servico_;
};
