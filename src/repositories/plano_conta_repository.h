#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/app_exception.h"
#include "models/plano_conta_model.h"
#include "repositories/outbox_port.h"

class Database;

// A chart entry still used by titles or cash-book entries is never deleted.
class PlanoContaEmUsoException : public AppException {
 public:
  explicit PlanoContaEmUsoException(int usos);
  int usos() const { return usos_; }

 private:
  int usos_;
};

// The chart of accounts: listing, writes with their outbox rows, one entry's balance and
// the built-in official chart.
class PlanoContaRepository {
 public:
  // An empty database means the process-wide one.
  PlanoContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Every live entry, active and inactive, by classification, code and name.
  QList<PlanoContaModel> getAll() const;
  // The live entry, none for a deleted or missing one.
  std::optional<PlanoContaModel> getById(const QString& id) const;
  void insert(const PlanoContaModel& plano) const;
  // Rows changed, over the version the form read (refused when changed or deleted since); 0 for
  // a missing entry.
  int update(const PlanoContaModel& plano) const;
  // Live payables, receivables and cash-book entries that name the entry.
  int verificarUso(const QString& id) const;
  // Soft delete with its outbox row, in one transaction; throws PlanoContaEmUsoException
  // (nothing written) while the entry is used. Rows changed.
  int remove(const QString& id) const;
  // Live entry only; each change queues its row in the same transaction.
  void ativar(const QString& id) const;
  void inativar(const QString& id) const;
  // Realised money of the entry (and of every entry below `codigo` when given), taken from
  // the cash book alone: settlements write their entries there, so the titles' paid sums
  // would count each settlement twice. Never throws: a failing read adds nothing.
  qint64 obterSaldoCentavos(const QString& id, const std::optional<QString>& codigo = std::nullopt) const;
  // Inserts every official entry whose code has no live row; an existing row is never changed.
  // Returns how many were inserted.
  int sincronizarPlanoContasOficial() const;

  static constexpr int kEntradasOficiais = 73;
  // The official codes in their order.
  static QStringList codigosOficiais();

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
