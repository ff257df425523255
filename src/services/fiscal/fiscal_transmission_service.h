#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"

class Clock;
class Database;
class FiscalAuditService;
class OutboxPort;

// The outcome of sending a signed NF-e or NFC-e for authorisation.
struct SefazTransmissaoResultado {
  bool sucesso = false;               // authorised (protocol cStat 100 or 150)
  bool elegivelContingencia = false;  // an NFC-e may go to offline contingency (failed exchange, authoriser paused)
  QString cStat;                      // the authority's code, or "999" for a local or communication failure
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlAutorizado;  // the nfeProc: our signed NFe with the authority's own protNFe
  std::optional<QString> recibo;
  std::optional<QString> erroTecnico;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
  std::optional<StatusDocumentoFiscal> status;
  std::optional<FiscalDocumentoModel> documento;  // as stored after the outcome
  std::optional<QString> protNFe;                 // the authority's protNFe, as it sent it
  std::optional<QString> xmlRetorno;              // the authority's answer, as received
  // cStat 539: the key under which the authority already holds this number
  std::optional<QString> chaveJaUtilizada;
};

// The answer to a status query of one access key.
struct SefazConsultaResultado {
  bool sucesso = false;     // answered and understood
  bool consta = false;      // the authority knows the key (false for 217)
  bool autorizado = false;  // the decisive cStat is 100 or 150
  QString cStat;
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlRetorno;
  std::optional<QString> erroTecnico;  // set when the query itself failed
  // The authority's own protNFe: with the signed document it makes the nfeProc
  // (FiscalTransmissionService::montarNfeProc).
  std::optional<QString> protNFe;
};

// The answer to an NF-e event (cancellation, correction letter).
struct SefazEventoResultado {
  bool sucesso = false;  // cStat 135, 136 or 155
  QString cStat;
  QString xMotivo;
  // what the registration names: the key, the event's type and its number
  std::optional<QString> chaveRegistrada;
  std::optional<QString> tipoRegistrado;
  std::optional<QString> sequenciaRegistrada;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataEvento;
  std::optional<QString> xmlRetorno;
  std::optional<QString> xmlEnvio;  // the signed event, as sent
  // The event with the authority's answer (procEventoNFe), when it was registered.
  std::optional<QString> xmlProc;
};

// The answer to a number voiding.
struct SefazInutilizacaoResultado {
  bool sucesso = false;  // cStat 102
  QString cStat;
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataRecebimento;
  std::optional<QString> xmlRetorno;
  std::optional<QString> xmlProc;         // procInutNFe, when voided
  std::optional<QString> inutilizacaoId;  // the `fiscal_inutilizacao` row written
  // The authority voided the numbers but the local record could not be written.
  std::optional<QString> erroRegistro;
};

// The answer to the service-status request (consStatServ): whether the authoriser serves.
struct SefazStatusServicoResultado {
  bool respondido = false;  // the authority answered (whatever its code)
  bool sucesso = false;     // cStat 107
  QString cStat;
  QString xMotivo;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
  std::optional<QDateTime> dataRecebimento;
};

// The exchanges with the tax authority on NF-e (55) and NFC-e (65): authorisation with the
// receipt query, status query, cancellation and number voiding. Blocking: run it on a worker
// thread. Only the authorisation and the voiding write to the database, each outcome through
// its repository in one transaction with the sale, the outbox and the fiscal audit.
class FiscalTransmissionService {
 public:
  // Everything may be left empty for the program's own; tests hand in a file, an outbox, a
  // clock that moves by hand and a wait that does not sleep.
  struct Dependencias {
    std::shared_ptr<Database> database;       // empty: the process-wide database
    OutboxPort* outbox = nullptr;             // empty: the synchronisation's outbox
    FiscalAuditService* auditoria = nullptr;  // empty: the process-wide fiscal audit
    Clock* clock = nullptr;                   // empty: the system clock
    std::function<void(qint64 ms)> esperar;   // empty: the calling thread sleeps
    int limiteSegundos = 0;                   // above 0: no exchange waits longer than this
  };

  static FiscalTransmissionService& instance();
  FiscalTransmissionService();
  explicit FiscalTransmissionService(Dependencias dependencias);
  ~FiscalTransmissionService();

  // Sends the signed document, follows a "103" with the receipt query and records the
  // outcome on the document. Never throws.
  SefazTransmissaoResultado autorizarDocumentoFiscal(const EmpresaCertificadoDigitalModel& certificado,
                                                     const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                     const EmpresaFiscalConfigModel& config,
                                                     const QString& xmlAssinado) const;
  // Up to three queries of a receipt, 2 s apart while the batch is still "105". Writes
  // nothing. Never throws.
  SefazTransmissaoResultado consultarRetornoAutorizacao(const EmpresaCertificadoDigitalModel& certificado,
                                                        const EmpresaModel& empresa,
                                                        const EmpresaFiscalConfigModel& config, int modelo,
                                                        const QString& recibo, const QString& xmlAssinado) const;
  // The authority's situation of an access key (letters of an alphanumeric CNPJ kept); a model
  // text that is not a number is taken as "65". Writes nothing. Never throws.
  SefazConsultaResultado consultarSituacaoNfe(const EmpresaCertificadoDigitalModel& certificado,
                                              const QString& chaveAcesso, const EmpresaModel& empresa,
                                              const EmpresaFiscalConfigModel& config, const QString& modelo) const;

  // The cancellation event (110111) of an authorised document: built, signed with the company's
  // certificate and sent. Failures of building and signing are thrown; the sending never throws.
  // Writes nothing: the caller records the cancellation (sucesso: cStat 135, 136 or 155).
  SefazEventoResultado cancelarDocumentoCompleto(const EmpresaCertificadoDigitalModel& certificado,
                                                 const QString& chaveAcesso, const EmpresaModel& empresa,
                                                 const EmpresaFiscalConfigModel& config, const QString& justificativa,
                                                 int modelo, const QString& protocolo) const;
  // Sends a signed cancellation event. Never throws.
  SefazEventoResultado cancelarDocumento(const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
                                         const EmpresaFiscalConfigModel& config, int modelo,
                                         const QString& xmlEventoAssinado) const;
  // The correction letter (110110) number `sequencia` of an authorised NF-e: built, signed,
  // checked against the official schema and sent. Failures of building, signing and the schema
  // are thrown; the sending never throws. Writes nothing (sucesso: cStat 135 or 136).
  SefazEventoResultado enviarCartaCorrecao(const EmpresaCertificadoDigitalModel& certificado,
                                           const QString& chaveAcesso, const EmpresaModel& empresa,
                                           const EmpresaFiscalConfigModel& config, const QString& correcao,
                                           int sequencia) const;
  // Voids the numbers from `numeroInicial` to `numeroFinal` of a series: built, signed and sent.
  // Failures of building and signing are thrown; the sending never throws.
  SefazInutilizacaoResultado inutilizarSequenciaCompleta(const EmpresaCertificadoDigitalModel& certificado,
                                                         const EmpresaModel& empresa,
                                                         const EmpresaFiscalConfigModel& config,
                                                         const QString& justificativa, int modelo, qint64 numeroFinal,
                                                         qint64 numeroInicial, int serie) const;
  // Sends a signed voiding. When the authority accepts it (cStat 102) it is recorded: one
  // `fiscal_inutilizacao` row with its outbox entry and audit row, and the reservations of
  // the voided numbers marked used. Never throws.
  SefazInutilizacaoResultado inutilizarSequencia(const EmpresaCertificadoDigitalModel& certificado,
                                                 const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config,
                                                 int modelo, const QString& xmlInutilizacaoAssinado) const;

  // The service-status request (consStatServ) of the company's authoriser for a model: whether
  // it serves now (cStat 107). Writes nothing. Never throws.
  SefazStatusServicoResultado consultarStatusServico(const EmpresaCertificadoDigitalModel& certificado,
                                                     const EmpresaModel& empresa,
                                                     const EmpresaFiscalConfigModel& config, int modelo) const;

  // The answer parsers. Never throw.
  static SefazTransmissaoResultado _parseRespostaAutorizacao(const QString& xml, const QString& xmlAssinado);
  static SefazTransmissaoResultado _parseRespostaRetAutorizacao(const QString& xml, const QString& xmlAssinado);
  static SefazConsultaResultado _parseRespostaConsulta(const QString& xml);

  // The processed document: an XML declaration, then `nfeProc` (version 4.00) holding the
  // signed NFe as it was signed and the authority's protNFe.
  static QString montarNfeProc(const QString& xmlAssinado, const QString& protNFe);
  // The batch number: the milliseconds since the epoch, its last 15 digits when longer.
  static QString gerarIdLote(const QDateTime& agora);

 private:
  struct Impl;
  SefazEventoResultado enviarEvento(const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
                                    const EmpresaFiscalConfigModel& config, int modelo,
                                    const QString& xmlEventoAssinado, const QString& descricao) const;
  std::unique_ptr<Impl> d_;
};
