#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

#include "models/cancelamento_venda_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The records of sale cancellation runs (`sale_cancellations`) and their steps
// (`sale_cancellation_steps`). Every write queues its row for the central server in the
// same transaction; database failures reach the caller unchanged.
class CancelamentoVendaRepository {
 public:
  // database: none for the process-wide one.
  CancelamentoVendaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // The record and then each step, new rows; in one transaction.
  void saveCancellation(const CancelamentoVendaModel& cancelamento) const;
  // Stores a new run only when no other run of the same sale is going on: one still
  // PROCESSING whose record or steps were written within `inatividadeMaxima` before
  // `agora`. The check and the insert hold the sale's row, so two terminals starting at
  // once cannot both pass. Throws AppException when another run is going on.
  void iniciarExecucao(const CancelamentoVendaModel& cancelamento, const QDateTime& agora,
                       qint64 inatividadeMaximaSegundos) const;
  // Moves the step's row from `de` (the status it was read with) to the step's status, with its
  // times and error; only while its run is still PROCESSING. Throws AppException (nothing
  // written) when the step or its run moved meanwhile.
  void updateStep(const CancelamentoVendaEtapaModel& etapa, StatusEtapaCancelamentoVenda de) const;
  // The same inside the caller's transaction, so that a step's effects and its end commit
  // together (or not at all).
  void updateStep(DatabaseExecutor& tx, const CancelamentoVendaEtapaModel& etapa,
                  StatusEtapaCancelamentoVenda de) const;
  // Moves the record from `de` to `para` with `finished_at` (local time, no zone); nothing else
  // changes. Throws AppException when the record no longer holds `de`.
  void updateCancellationStatus(const QString& id, StatusCancelamentoVenda de, StatusCancelamentoVenda para,
                                const QDateTime& quando) const;
  // The same inside the caller's transaction (the one that writes the sale's outcome: a run
  // stopped after it leaves no record processing).
  void updateCancellationStatus(DatabaseExecutor& tx, const QString& id, StatusCancelamentoVenda de,
                                StatusCancelamentoVenda para, const QDateTime& quando) const;

  // The steps that earlier runs of the sale ended with success, as (type, reference id or
  // empty), leaving out the run `excetoCancelamentoId`.
  QList<QPair<TipoEtapaCancelamentoVenda, QString>> etapasConcluidasDaVenda(
      const QString& saleId, const QString& excetoCancelamentoId = {}) const;

  // Holds the sale's row to the caller's commit on a server (a local file's writer is alone
  // anyway), as a return of the sale holds it: what the caller reads then stands until it commits.
  static void segurarVenda(DatabaseExecutor& tx, const QString& saleId);
  // Why a return of the sale is refused now, in the caller's transaction (which holds the sale's
  // row): a run of its cancellation going on (as iniciarExecucao judges it) or one that already
  // gave something back (card, stock, drawer, titles); none when there is neither.
  static std::optional<QString> recusaDeDevolucao(DatabaseExecutor& tx, const QString& saleId,
                                                  const QString& numeroVenda, const QDateTime& agora,
                                                  qint64 inatividadeMaximaSegundos = 300);

 private:
  std::shared_ptr<Database> db() const;
  void gravarRegistro(DatabaseExecutor& tx, const CancelamentoVendaModel& cancelamento) const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
