#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/cte_model.h"
#include "models/empresa_model.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"

class Database;
class OutboxPort;
struct EmpresaCertificadoDigitalModel;

// The outcome of an authorisation or a cancellation; every field but `sucesso` may be absent.
struct CteResultadoTransmissao {
  bool sucesso = false;  // authorised (100), or the cancellation accepted (135, 136)
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> protocolo;
  std::optional<QString> xmlRetorno;
  std::optional<QString> mensagem;  // a local failure
  std::optional<CteModel> cte;      // as stored after the operation
};

// Sends a CT-e to the authoriser of the issuer's state (model 57, synchronous reception 4.00)
// and records the outcome on its row; cancels an authorised one with the event 110111. The
// issuer is the main company: its state, CNPJ and name, whatever the record carries. Blocking
// (for a worker thread); never throws: every failure is in the result.
//
// The synchronous reception takes the CT-e gzip-compressed and base64-encoded as the text of
// `cteDadosMsg`, the event reception the signed event as XML; neither service of layout 4.00
// has a SOAP header, so none is written.
class CteTransmissionService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // none: the synchronisation's
    std::optional<SefazHosts> hosts;     // none: from the settings at each call
    int timeoutSegundos = 30;
  };
  explicit CteTransmissionService(Dependencias dependencias);
  static CteTransmissionService& instance();

  CteResultadoTransmissao transmitirCte(const EmpresaCertificadoDigitalModel& certificado, const CteModel& cte) const;
  CteResultadoTransmissao cancelarCte(const EmpresaCertificadoDigitalModel& certificado, const CteModel& cte,
                                      const QString& justificativa) const;

  // The first rule that fails, or none.
  static std::optional<QString> preValidar(const CteModel& cte);
  // The document as the synchronous reception takes it: gzip, then base64.
  static QString compactarMensagem(const QString& xml);

 private:
  CteResultadoTransmissao processarRespostaAutorizacao(const CteModel& enviado, const QString& resposta,
                                                      const QString& assinado) const;
  std::shared_ptr<Database> database() const;
  SefazHosts hosts() const;
  Dependencias deps_;
};
