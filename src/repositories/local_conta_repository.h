#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/local_conta_model.h"
#include "repositories/outbox_port.h"

class Database;

// Money accounts: listing, writes and soft deletion with their outbox rows. The balances
// are moved by the cash book and the settlements, not here.
class LocalContaRepository {
 public:
  // An empty database means the process-wide one.
  LocalContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Every live account, active and inactive, by name.
  QList<LocalContaModel> getAll() const;
  void insert(const LocalContaModel& conta) const;
  // Writes every column but the two balances, which only postings move, over the version the
  // form read (refused when changed or deleted since); 0 for a missing account.
  int update(const LocalContaModel& conta) const;
  // Live titles, settlements and cash-book entries that name the account.
  int verificarUso(const QString& id) const;
  // Soft delete with its outbox row; refused (AppException, nothing written) while the
  // account holds a balance or is named by a live row. 0 when the account was already gone.
  int remove(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
