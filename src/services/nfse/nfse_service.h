#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"
#include "services/nfse/nfse_provider.h"

class Clock;
class Database;
class NfseOrdemServicoPort;
class OutboxPort;

struct NFSeEmissaoResultadoGeral {
  bool sucesso = false;
  QString mensagem;
  std::optional<NfseModel> nfse;    // as stored, on success
  std::optional<NfseDpsModel> dps;  // as stored: authorised, rejected or still transmitting
  QStringList erros;

  static NFSeEmissaoResultadoGeral ok(const NfseDpsModel& dps, const QString& mensagem, const NfseModel& nfse);
  static NFSeEmissaoResultadoGeral erro(const QString& mensagem, const std::optional<NfseDpsModel>& dps = std::nullopt,
                                        const QStringList& erros = {});
};

struct NFSeEventoResultadoGeral {
  bool sucesso = false;
  QString mensagem;
};

// Emission, cancellation and query of NFS-e at the national system, and the book-keeping of
// their outcome: DPS and NFS-e rows, the receivable (linked by origin "NFSE" and the NFS-e's
// id, with the DPS's company and store), the number reservation, the work order and the fiscal
// audit trail. The writes of one outcome go in one transaction. Blocking, for a worker thread
// (runInBackground); never throws.
//
// A DPS sent without a usable answer stays "TRANSMITINDO": it may have been authorised. It is
// resolved by looking it up by its Id (GET "/dps/{Id}") before the same service is emitted again
// (same company and work order, or without one the same taker, value and description), so a
// retry never takes a second number while the first may be an NFS-e.
class NFSeService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;      // none: the process-wide one
    OutboxPort* outbox = nullptr;            // none: the synchronisation's
    NFSeProvider* provider = nullptr;        // none: the national provider
    NfseOrdemServicoPort* ordens = nullptr;  // none: this file's work orders
    const Clock* clock = nullptr;            // none: the system clock
  };
  explicit NFSeService(Dependencias dependencias);
  ~NFSeService();
  static NFSeService& instance();

  NFSeEmissaoResultadoGeral emitirNfse(const NfseDpsModel& dps);
  // The outcome of a DPS left "TRANSMITINDO": authorised (booked as an emission), never
  // received ("REJEITADA", its number given up), or still unknown (unchanged).
  NFSeEmissaoResultadoGeral resolverTransmissao(const QString& dpsId);
  NFSeEventoResultadoGeral cancelarNfse(const QString& codigoMotivo, const QString& justificativa,
                                        const QString& nfseId);
  NFSeConsultaResultado consultarNfse(const QString& nfseId);

 private:
  struct Contexto;
  NFSeEmissaoResultadoGeral registrarAutorizacao(const Contexto& c, const NfseDpsModel& dps,
                                                 const NFSeEmissaoResultado& resposta);
  // Returns how many received titles it kept.
  int aplicarCancelamento(const NfseModel& nfse, const QString& quem, const QString& operacao, const QString& resultado,
                          const QString& detalhes, const NfseEventoModel* evento);
  // The order is released only from the NFS-e being cancelled: an order another NFS-e invoices
  // keeps it.
  void liberarOrdemServico(const std::optional<QString>& ordemServicoId, const QString& nfseCancelada);
  std::shared_ptr<Database> database() const;
  OutboxPort& outbox() const;
  NFSeProvider& provider();
  NfseOrdemServicoPort& ordens() const;
  const Clock& clock() const;
  Dependencias deps_;
  std::unique_ptr<NFSeProvider> proprio_;
  std::unique_ptr<NfseOrdemServicoPort> ordensProprias_;
};
