#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/mdfe_model.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"

class Database;
class OutboxPort;
struct EmpresaCertificadoDigitalModel;

// The outcome of a closing or a cancellation; every field but `sucesso` may be absent.
struct MdfeResultadoTransmissao {
  bool sucesso = false;  // accepted (135, 136) and the manifest stored with its new status
  std::optional<QString> cStat;
  std::optional<QString> xMotivo;
  std::optional<QString> protocolo;
  std::optional<QString> xmlRetorno;
  std::optional<QString> mensagem;  // why it was not accepted
  std::optional<MdfeModel> mdfe;    // as stored after acceptance
};

// Closes (110112) or cancels (110111) an authorised manifest at the event reception of the
// loading state's authoriser (MDF-e 3.00). The accepted answer is stored as the event row first,
// then the manifest's new status: when the second write fails, a later request finds the
// accepted event and completes the manifest from it without sending again. Blocking (for a
// worker thread); never throws.
class MdfeTransmissionService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // none: the synchronisation's
    std::optional<SefazHosts> hosts;     // none: from the settings at each call
    int timeoutSegundos = 30;
  };
  explicit MdfeTransmissionService(Dependencias dependencias);
  static MdfeTransmissionService& instance();

  MdfeResultadoTransmissao encerrarMdfe(const EmpresaCertificadoDigitalModel& certificado, const MdfeModel& mdfe,
                                        const QString& municipioNome, const QString& uf) const;
  MdfeResultadoTransmissao cancelarMdfe(const EmpresaCertificadoDigitalModel& certificado, const MdfeModel& mdfe) const;

  static inline const QString kJustificativaCancelamento = QStringLiteral("Cancelamento operacional");

 private:
  struct Evento;
  MdfeResultadoTransmissao enviar(const EmpresaCertificadoDigitalModel& certificado, const MdfeModel& mdfe,
                                  const Evento& evento) const;
  std::shared_ptr<Database> database() const;
  OutboxPort* outbox() const;
  SefazHosts hosts() const;
  Dependencias deps_;
};
