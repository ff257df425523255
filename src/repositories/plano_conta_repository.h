#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/plano_conta_model.h"
#include "repositories/outbox_port.h"

class Database;

// The chart of accounts: listing, writes with their outbox rows, one entry's balance and
// the built-in official chart.
class PlanoContaRepository {
 public:
  // An empty database means the process-wide one.
  PlanoContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Every live entry, active and inactive, by classification, code and name.
  QList<PlanoContaModel> getAll() const;
  std::optional<PlanoContaModel> getById(const QString& id) const;
  void insert(const PlanoContaModel& plano) const;
  // Rows changed: 0 for a deleted or missing entry.
  int update(const PlanoContaModel& plano) const;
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
