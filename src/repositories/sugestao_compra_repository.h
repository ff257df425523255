#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/sugestao_compra_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Purchase suggestions and their lines. Errors reach the caller. A line change and the
// processed mark queue their row in their own transaction; a new suggestion reaches the
// server through the synchronisation's scan.
class SugestaoCompraRepository {
 public:
  explicit SugestaoCompraRepository(OutboxPort& outbox);  // the process-wide database
  SugestaoCompraRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Header (replacing a row of the same id) and exactly these lines under its id, all or nothing.
  bool salvarSugestao(const SugestaoCompraModel& sugestao, const QList<SugestaoCompraItemModel>& itens) const;
  // The one generated last, with its lines; none when nothing is stored.
  std::optional<SugestaoCompraModel> getUltimaSugestao() const;
  // Lines whose product row is gone are left out; by class rank, then cost, highest first.
  std::optional<SugestaoCompraModel> getSugestaoPorId(const QString& id) const;
  // True when a row changed.
  bool atualizarItem(const SugestaoCompraItemModel& item) const;
  // Marks the suggestion "PROCESSADA" from the status read on its held row (statusArmazenado);
  // false when it is not stored. One that no longer holds `lido` is refused in Portuguese.
  bool atualizarStatus(const QString& sugestaoId) const;
  bool atualizarStatus(DatabaseExecutor& tx, const QString& sugestaoId, const QString& lido) const;
  // The stored status, none when the suggestion is not stored; the row stays held to the end of
  // the caller's transaction (call it inside the conversion's).
  static std::optional<QString> statusArmazenado(DatabaseExecutor& db, const QString& sugestaoId);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
