#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/titulo_baixa_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// One settlement asked for: what the settlement dialogs hand over.
struct PedidoBaixaTitulo {
  std::optional<QString> caixaId;  // the open cash session, for a cash method only
  QString tituloId;
  QDateTime dataBaixa;
  qint64 descontoCentavos = 0;
  QString formaPagamentoNome;
  qint64 jurosMultaCentavos = 0;
  std::optional<QString> localContaId;
  std::optional<QString> observacao;
  qint64 valorCentavos = 0;
};

// The settlement and reversal transaction of either kind of title; the two title
// repositories are its only callers.
namespace TituloBaixaEscrita {

enum class Lado { pagar, receber };

// Writes the settlement row, the cash movement, the money account, the cash book, the title's
// new totals, the audit row and the outbox rows in one transaction; throws AppException with
// the refusal (nothing written).
void baixar(const std::shared_ptr<Database>& db, OutboxPort& outbox, Lado lado, const PedidoBaixaTitulo& pedido);
// Where a reversal is made: the cash of a settlement whose session is closed goes back through
// this terminal's open session of this operator (none given: the reversal of cash is refused).
struct LocalEstorno {
  std::optional<QString> terminalId;
  std::optional<QString> operadorId;
};

// False when the settlement is not one of the title's; throws when it was already reversed.
bool estornar(const std::shared_ptr<Database>& db, OutboxPort& outbox, Lado lado, const QString& tituloId,
              const QString& baixaId, const QString& motivo, const LocalEstorno& local = {});
// The title's paid total, discount, interest, balance, status and payment date worked out again from
// every settlement of it held here, as the settlement and the reversal do: where a settlement or
// its title arrives from another terminal. False (nothing written) when the title is not here or
// holds no settlement rows (settled by a release that kept none).
bool recalcularTitulo(DatabaseExecutor& tx, Lado lado, const QString& tituloId, const QString& agora);
// Every settlement of the title, reversed ones included, latest first.
QList<TituloBaixaModel> historico(DatabaseExecutor& db, const QString& tituloId);
// Whether the title has a settlement in force (false while the table does not exist).
bool temBaixaEfetivada(DatabaseExecutor& db, const QString& tituloId);
// The same with the title's row held first, as a settlement holds it: a settlement of another
// terminal committing meanwhile is found, or waits and then meets the title as this transaction
// leaves it. The check of a cancellation or a deletion.
bool temBaixaEfetivadaComTituloPreso(DatabaseExecutor& tx, const QString& tabela, const QString& tituloId);

}  // namespace TituloBaixaEscrita
