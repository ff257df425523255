#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"

class CancelamentoFiscalPort;
class Database;
class DatabaseExecutor;
class OutboxPort;

// The fiscal side of a sale undone in full, shared by every road that undoes one (its
// cancellation, a total return, the queue that sends an offline note later): the note the
// authority holds is cancelled there by its event, or the act waits for the authority, or it is
// refused while the note stands.
namespace CancelamentoFiscalDaVenda {

// The sale's own note (its derived ones aside) the authority holds or may hold: authorised, its
// cancellation pending, or signed and waiting to be sent. None: nothing of it stands there.
std::optional<FiscalDocumentoModel> notaNaSefaz(DatabaseExecutor& ex, const QString& vendaId);

// The refusal of an act that would undo the sale while its note stands at the authority, naming
// the road that cancels both; none when no note of it stands there.
std::optional<QString> recusaSemCancelamentoFiscal(DatabaseExecutor& ex, const QString& vendaId,
                                                   const QString& numeroVenda, const QString& ato);

struct Desfecho {
  bool cancelada = false;    // the authority homologated the event (135/136) or took it late (155)
  bool foraDoPrazo = false;  // 155: recorded, and still a matter for the accountant
  QString cStat;
  QString mensagem;
  std::optional<QString> protocolo;
};

// Sends the 110111 event of the authorised `documento` and records the answer. Throws
// AppException when the company, its certificate or the document's hold is missing.
// `devidoPelaVenda`: the event a cancelled sale owed; the authority's homologation ends the
// sale's cancellation with the note (see FiscalDocumentoRepository::marcarComoCancelado).
Desfecho cancelar(const std::shared_ptr<Database>& db, OutboxPort& outbox, CancelamentoFiscalPort& porta,
                  const FiscalDocumentoModel& documento, const QString& justificativa, const QString& motivo,
                  bool devidoPelaVenda = false);

// The authorised notes of sales whose cancellation waits for the authority (an offline note the
// queue sent after its sale was cancelled, an event the authority could not take at the act):
// each is cancelled now; one the authority cannot be reached for stays for the next pass, one it
// refused is left to the operator, told on the note and the sale. Each sale waiting for its note
// ends cancelled with it. Returns how many were cancelled.
int cancelarNotasDeVendasDesfeitas(const std::shared_ptr<Database>& db, OutboxPort& outbox,
                                   CancelamentoFiscalPort& porta);

}  // namespace CancelamentoFiscalDaVenda
