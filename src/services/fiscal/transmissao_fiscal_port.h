#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"

// What the authoriser answered to one transmission, as the emission roads read it.
struct RetornoTransmissaoFiscal {
  bool sucesso = false;               // authorised (100 or 150)
  bool elegivelContingencia = false;  // the authoriser could not serve (paused): like no connection
  QString cStat = QStringLiteral("999");
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlAutorizado;
  std::optional<QString> erroTecnico;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
  std::optional<StatusDocumentoFiscal> status;  // the outcome recorded on the document
  std::optional<FiscalDocumentoModel> documento;
};

// The authority's situation of one access key.
struct RetornoConsultaFiscal {
  bool sucesso = false;     // answered and understood
  bool consta = false;      // the authority knows the key
  bool autorizado = false;  // 100 or 150
  QString cStat = QStringLiteral("999");
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlRetorno;
  std::optional<QString> protNFe;  // the authority's own protocol element, as it sent it
  std::optional<QString> erroTecnico;
};

// Kind and contingency eligibility of a failed transmission.
struct AnaliseFalhaTransmissao {
  QString mensagemTecnica;
  bool permiteContingenciaSvc = false;
  bool permiteContingenciaOffline = false;
};

// The exchanges with the authority the emission roads and the pending queue need: the
// transmission service answers it (authorisation with its receipt follow-up, status query)
// together with the failure classifier. Implementations are thread-safe and never throw
// from the two transmissions.
class TransmissaoFiscalPort {
 public:
  virtual ~TransmissaoFiscalPort() = default;
  // Sends the signed document and records the outcome on it (authorised, rejected,
  // denied, processing undetermined).
  virtual RetornoTransmissaoFiscal autorizarDocumentoFiscal(const EmpresaCertificadoDigitalModel& certificado,
                                                            const FiscalDocumentoModel& documento,
                                                            const EmpresaModel& empresa,
                                                            const EmpresaFiscalConfigModel& config,
                                                            const QString& xmlAssinado) = 0;
  // Writes nothing.
  virtual RetornoConsultaFiscal consultarSituacaoNfe(const EmpresaCertificadoDigitalModel& certificado,
                                                     const QString& chaveAcesso, const EmpresaModel& empresa,
                                                     const EmpresaFiscalConfigModel& config, const QString& modelo) = 0;
  // `erro` (may be null) is the failure raised, `texto` its text form.
  virtual AnaliseFalhaTransmissao classificar(std::exception_ptr erro, const QString& texto, int modelo,
                                              const QString& uf, const std::optional<QString>& cstat) = 0;
};
