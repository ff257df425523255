/*
 * Stores the runs that cancel a sale and the steps of each run, and moves both from one status to
 * the next. A run enters through iniciarExecucao, which admits it only when no other run of the
 * sale is live; its steps then advance through updateStep and its end is written by
 * updateCancellationStatus. Both moves name the status the caller read, so a change made elsewhere
 * stops them. A return of the same sale asks recusaDeDevolucao first, and both sides meet on the
 * sale's row, held by segurarVenda.
 */
#include "repositories/cancelamento_venda_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "repositories/outbox_port.h"

namespace {
const QString kCvrRegistros = QStringLiteral("sale_cancellations");
const QString kCvrEtapas = QStringLiteral("sale_cancellation_steps");

// Reads the record back after a status move, so that the outbox entry carries the whole stored row
// and the version found in it instead of the few columns just changed. Call it after the move, on
// the same executor; an id with no row queues nothing.
void cvrEnfileirarRegistro(DatabaseExecutor& tx, OutboxPort& outbox, const QString& id) {
  const DbRows linha = tx.rawQuery(QStringLiteral("SELECT * FROM sale_cancellations WHERE id = ? LIMIT 1"), {id});
  if (!linha.isEmpty())
    outbox.adicionarOutbox(tx, kCvrRegistros, id, QStringLiteral("UPDATE"), linha.first(),
                           OutboxPort::versaoDaLinha(linha.first()));
}
}  // namespace

CancelamentoVendaRepository::CancelamentoVendaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// The fallback is looked up on each call and not in the constructor, so an instance built without
// a database uses whatever DatabaseHelper holds at that moment.
std::shared_ptr<Database> CancelamentoVendaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void CancelamentoVendaRepository::gravarRegistro(DatabaseExecutor& tx, const CancelamentoVendaModel& c) const {
  // a new run: a stored one is never rewritten whole, its status only moves
  const QVariantMap row = c.toMap();
  // The record goes in before its steps, which point to it through cancellation_id. Outbox entries
  // follow the same order: a run with three steps makes four inserts and four entries, record
  // first.
  tx.insert(kCvrRegistros, row);
  outbox_.adicionarOutbox(tx, kCvrRegistros, c.id, QStringLiteral("INSERT"), row, 1);
  for (const CancelamentoVendaEtapaModel& e : c.steps) {
    const QVariantMap linha = e.toMap();
    tx.insert(kCvrEtapas, linha);
    outbox_.adicionarOutbox(tx, kCvrEtapas, e.id, QStringLiteral("INSERT"), linha, 1);
  }
}

// Makes no check for another run of the sale; only iniciarExecucao does that.
void CancelamentoVendaRepository::saveCancellation(const CancelamentoVendaModel& cancelamento) const {
  db()->transaction([&](DatabaseTransaction& tx) { gravarRegistro(tx, cancelamento); });
}

void CancelamentoVendaRepository::iniciarExecucao(const CancelamentoVendaModel& cancelamento, const QDateTime& agora,
                                                  qint64 inatividadeMaximaSegundos) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // The sale is held before the count. On a server a second start for the same sale waits here
    // until the first one ends, and then counts the run it stored; counting first would let both
    // find zero.
    segurarVenda(tx, cancelamento.saleId);
    // The oldest moment that still counts as activity. With `agora` at 10:00:00 and 300 seconds
    // the limit is 09:55:00, and since the comparisons are strict, activity at exactly 09:55:00 is
    // already too old.
    const QString limite = DateFormatter::toIsoString(agora.addSecs(-inatividadeMaximaSegundos));
    // One recent time is enough: the run's start, a step's start or a step's end. With a limit of
    // 09:55, a run started at 09:40 still blocks if one of its steps finished at 09:58. A step
    // whose times are NULL never keeps a run alive.
    const auto ativos = tx.firstIntValue(
        QStringLiteral("SELECT COUNT(*) FROM sale_cancellations c WHERE c.sale_id = ? AND c.status = 'PROCESSING' "
                       "AND (c.started_at > ? OR EXISTS (SELECT 1 FROM sale_cancellation_steps s WHERE "
                       "s.cancellation_id = c.id AND (s.started_at > ? OR s.finished_at > ?)))"),
        {cancelamento.saleId, limite, limite, limite});
    if (ativos.value_or(0) > 0)
      throw AppException(
          QStringLiteral("Esta venda já está sendo cancelada em outro terminal ou janela. Aguarde a conclusão e "
                         "tente novamente."),
          QStringLiteral("CANCELAMENTO_EM_ANDAMENTO"));
    // a run that stopped part-way (its process ended) is closed by the one that resumes it
    const DbRows parados = tx.rawQuery(
        QStringLiteral("SELECT id FROM sale_cancellations WHERE sale_id = ? AND status = 'PROCESSING' AND id <> ?"),
        {cancelamento.saleId, cancelamento.id});
    // Whatever is still PROCESSING here has been idle past the limit, as the count above found no
    // live run. Each is closed before the new run is stored, and from then on a late updateStep of
    // the old run is refused, because its record is no longer PROCESSING.
    for (const DbRow& r : parados) {
      const QString id = r.value(QStringLiteral("id")).toString();
      MovimentosStatus::mover(tx, kCvrRegistros, QStringLiteral("status"), id,
                              CancelamentoVendaTexto::nome(StatusCancelamentoVenda::PROCESSING),
                              CancelamentoVendaTexto::nome(StatusCancelamentoVenda::FAILED),
                              {{QStringLiteral("finished_at"), CancelamentoVendaModel::horaLocalSemZona(agora)}},
                              QStringLiteral("Um cancelamento anterior desta venda mudou em outro terminal. Tente "
                                             "novamente."));
      cvrEnfileirarRegistro(tx, outbox_, id);
    }
    gravarRegistro(tx, cancelamento);
  });
}

void CancelamentoVendaRepository::updateStep(const CancelamentoVendaEtapaModel& etapa,
                                             StatusEtapaCancelamentoVenda de) const {
  db()->transaction([&](DatabaseTransaction& tx) { updateStep(tx, etapa, de); });
}

void CancelamentoVendaRepository::updateStep(DatabaseExecutor& tx, const CancelamentoVendaEtapaModel& etapa,
                                             StatusEtapaCancelamentoVenda de) const {
  // A blank id would match no run in the update below and be reported as closed by another
  // terminal, which would hide the real cause.
  if (etapa.cancellationId.trimmed().isEmpty())
    throw AppException(QStringLiteral("Etapa de cancelamento sem o registro a que pertence."));
  // the run is held while its step is written: one another terminal closed (as stopped) writes
  // nothing more, and the step's effects in this transaction go with it
  if (tx.rawUpdate(QStringLiteral("UPDATE sale_cancellations SET status = status WHERE id = ? AND status = ?"),
                   {etapa.cancellationId, CancelamentoVendaTexto::nome(StatusCancelamentoVenda::PROCESSING)}) != 1)
    throw AppException(QStringLiteral("Este cancelamento foi encerrado em outro terminal ou janela: a etapa \"%1\" "
                                      "não foi gravada. Consulte o cancelamento da venda.")
                           .arg(etapa.description));
  const QVariantMap row = etapa.toMap();
  QVariantMap outros;
  // Only these columns go along with the status. The step's type, reference and other fields keep
  // their stored values, even if the model passed in differs.
  for (const char* c : {"started_at", "finished_at", "error_code", "error_message"})
    outros.insert(QLatin1String(c), row.value(QLatin1String(c)));
  MovimentosStatus::mover(tx, kCvrEtapas, QStringLiteral("status"), etapa.id, CancelamentoVendaTexto::nome(de),
                          CancelamentoVendaTexto::nome(etapa.status), outros,
                          QStringLiteral("A etapa \"%1\" do cancelamento mudou em outro terminal ou janela. "
                                         "Consulte o cancelamento da venda.")
                              .arg(etapa.description));
  // The entry is built from the row as stored after the move. The map of the model stands in only
  // if the read finds no row.
  const DbRows gravada =
      tx.rawQuery(QStringLiteral("SELECT * FROM sale_cancellation_steps WHERE id = ? LIMIT 1"), {etapa.id});
  outbox_.adicionarOutbox(tx, kCvrEtapas, etapa.id, QStringLiteral("UPDATE"), gravada.value(0, row),
                          OutboxPort::versaoDaLinha(gravada.value(0, row)));
}

void CancelamentoVendaRepository::updateCancellationStatus(const QString& id, StatusCancelamentoVenda de,
                                                           StatusCancelamentoVenda para,
                                                           const QDateTime& quando) const {
  db()->transaction([&](DatabaseTransaction& tx) { updateCancellationStatus(tx, id, de, para, quando); });
}

void CancelamentoVendaRepository::updateCancellationStatus(DatabaseExecutor& tx, const QString& id,
                                                           StatusCancelamentoVenda de, StatusCancelamentoVenda para,
                                                           const QDateTime& quando) const {
  // `finished_at` is written with every move made here, whatever `para` is, so this suits moves
  // that end a run. The record is queued after the move, so the entry shows the new status.
  MovimentosStatus::mover(tx, kCvrRegistros, QStringLiteral("status"), id, CancelamentoVendaTexto::nome(de),
                          CancelamentoVendaTexto::nome(para),
                          {{QStringLiteral("finished_at"), CancelamentoVendaModel::horaLocalSemZona(quando)}},
                          QStringLiteral("Este cancelamento foi encerrado em outro terminal ou janela: o desfecho "
                                         "não foi gravado. Consulte o cancelamento da venda."));
  cvrEnfileirarRegistro(tx, outbox_, id);
}

// Tells a new run what earlier ones already did. If an earlier run ended STOCK_REVERSAL with
// SUCCESS and its CASH_REVERSAL failed, only the first is returned. The status of the run itself
// plays no part, a step repeated in two runs appears twice, and no order is set.
QList<QPair<TipoEtapaCancelamentoVenda, QString>> CancelamentoVendaRepository::etapasConcluidasDaVenda(
    const QString& saleId, const QString& excetoCancelamentoId) const {
  QList<QPair<TipoEtapaCancelamentoVenda, QString>> out;
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT s.type, s.reference_id FROM sale_cancellation_steps s JOIN sale_cancellations c ON "
                     "c.id = s.cancellation_id WHERE c.sale_id = ? AND c.id <> ? AND s.status = 'SUCCESS'"),
      {saleId, excetoCancelamentoId});
  for (const DbRow& r : rows) {
    // A type text that has no matching enum value is left out of the list. A NULL reference_id
    // comes back as an empty string.
    const auto tipo = CancelamentoVendaTexto::tipoDeTexto(r.value(QStringLiteral("type")).toString());
    if (tipo) out.append({*tipo, r.value(QStringLiteral("reference_id")).toString()});
  }
  return out;
}

// Setting the column to its own value takes the row's write lock without changing the data. It
// must come before the reads it is meant to protect; an id that matches no sale holds nothing and
// raises nothing.
void CancelamentoVendaRepository::segurarVenda(DatabaseExecutor& tx, const QString& saleId) {
  tx.rawUpdate(QStringLiteral("UPDATE vendas SET atualizado_em = atualizado_em WHERE id = ?"), {saleId});
}

// Asks two questions in order: is a run live, and has any run given something back. A run that
// failed an hour ago after its STOCK_REVERSAL succeeded passes the first and is refused by the
// second. An empty result means the return may go on.
std::optional<QString> CancelamentoVendaRepository::recusaDeDevolucao(DatabaseExecutor& tx, const QString& saleId,
                                                                      const QString& numeroVenda,
                                                                      const QDateTime& agora,
                                                                      qint64 inatividadeMaximaSegundos) {
  // A database without these tables has no runs to conflict with, and the queries below would fail
  // on it.
  if (!tx.hasTable(kCvrRegistros) || !tx.hasTable(kCvrEtapas)) return std::nullopt;
  const QString limite = DateFormatter::toIsoString(agora.addSecs(-inatividadeMaximaSegundos));
  // The same test as in iniciarExecucao. The two must change together, or a return could be
  // accepted while a run that blocks other runs is still going on.
  const auto ativos = tx.firstIntValue(
      QStringLiteral("SELECT COUNT(*) FROM sale_cancellations c WHERE c.sale_id = ? AND c.status = 'PROCESSING' "
                     "AND (c.started_at > ? OR EXISTS (SELECT 1 FROM sale_cancellation_steps s WHERE "
                     "s.cancellation_id = c.id AND (s.started_at > ? OR s.finished_at > ?)))"),
      {saleId, limite, limite, limite});
  if (ativos.value_or(0) > 0)
    return QStringLiteral(
               "A venda #%1 está sendo cancelada em outro terminal ou janela: a devolução não foi "
               "gravada. Aguarde o fim do cancelamento e consulte a venda.")
        .arg(numeroVenda);
  // the stock, money or titles a run gave back would be given back again by the return
  const auto devolveu = tx.firstIntValue(
      QStringLiteral("SELECT COUNT(*) FROM sale_cancellation_steps s JOIN sale_cancellations c ON c.id = "
                     "s.cancellation_id WHERE c.sale_id = ? AND s.status = 'SUCCESS' AND s.type IN "
                     "('PAYMENT_REFUND', 'STOCK_REVERSAL', 'CASH_REVERSAL', 'RECEIVABLES_REVERSAL')"),
      {saleId});
  // No time limit and no run status apply here: one successful step of the four types is enough,
  // even in a run long closed. Successful steps of other types do not refuse the return.
  if (devolveu.value_or(0) > 0)
    return QStringLiteral(
               "O cancelamento da venda #%1 já começou a devolvê-la (estoque, estorno ou títulos): a "
               "devolução não foi gravada. Conclua o cancelamento em Reconciliar / Retentar.")
        .arg(numeroVenda);
  return std::nullopt;
}
