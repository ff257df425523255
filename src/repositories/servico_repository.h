#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/servico_model.h"

class Database;
class OutboxPort;

// The service catalogue (`servicos`). Every write and its outbox entry (and, for a deletion,
// its audit row) go in one transaction; database errors reach the caller with nothing written.
class ServicoRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit ServicoRepository(Dependencias dependencias);

  // Never soft-deleted ones; by description. Empty company: every company's; a blank search:
  // none (the search looks at the internal code, description, national code and NBS code).
  QList<ServicoModel> listar(bool apenasAtivos, const std::optional<QString>& empresaId,
                             const std::optional<QString>& busca = std::nullopt) const;
  // Soft-deleted ones too.
  std::optional<ServicoModel> obterPorId(const QString& id) const;
  // Inserts, or updates in place the row with the record's id: that row keeps its sync id,
  // author and deletion columns, and its version goes up by one.
  void salvar(const ServicoModel& servico) const;
  // The soft delete (inactive, deletion stamp and reason), its audit row and the queued deletion.
  void excluir(const QString& id) const;

 private:
  std::shared_ptr<Database> database() const;
  OutboxPort& outbox() const;
  Dependencias deps_;
};
