#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/dia_operacional_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Reads and writes of `dias_operacionais`. Opening and closing a day queue their outbox
// entries in the same transaction, as every synchronised table does.
class DiaOperacionalRepository {
 public:
  // database: none for the process-wide one.
  DiaOperacionalRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  std::optional<DiaOperacionalModel> getById(const QString& id) const;
  // The newest day in ABERTO or EM_FECHAMENTO.
  std::optional<DiaOperacionalModel> getDiaOperacionalAberto(DatabaseExecutor* txn = nullptr) const;
  // The open day, or a new one dated today, inside the given transaction (or a new one).
  DiaOperacionalModel obterOuAbrirDiaOperacional(DatabaseExecutor* txn, const std::optional<QString>& usuarioId) const;
  // Throws with the Portuguese refusal when a day is open or the date is not yyyy-MM-dd.
  DiaOperacionalModel abrirNovoDiaOperacional(const QString& dataOperacional, const QString& observacao,
                                              const std::optional<QString>& usuarioId) const;
  void encerrarDiaOperacional(const QString& id, const QString& observacao,
                              const std::optional<QString>& usuarioId) const;
  bool validarTodosCaixasEncerrados(const QString& diaId, DatabaseExecutor* txn = nullptr) const;
  QList<DiaOperacionalModel> getHistoricoDias() const;

  // A valid calendar date written exactly as yyyy-MM-dd.
  static bool dataOperacionalValida(const QString& texto);

 private:
  std::shared_ptr<Database> db() const;
  DiaOperacionalModel inserirNovo(DatabaseExecutor& tx, const QString& data, const std::optional<QString>& observacao,
                                  const std::optional<QString>& usuarioId) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
