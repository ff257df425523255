#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/cte_model.h"

class Database;
class OutboxPort;

// The CT-e (`cte`) and its participants, documents, cargo quantities, value components and
// events: the only writer of these tables. A save writes the CT-e, replaces its children and
// queues their outbox entries in one transaction; database errors reach the caller. Blocking.
class CteRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit CteRepository(Dependencias dependencias);

  // Highest number first, each with its children and events. The search text is only ever a
  // bound argument: number, key, nature of operation, start and end town.
  QList<CteModel> listar(const std::optional<QString>& busca = std::nullopt,
                         const std::optional<CteStatus>& status = std::nullopt) const;
  std::optional<CteModel> obterPorId(const QString& id) const;
  // Returns the record as received.
  CteModel salvar(const CteModel& cte) const;
  void registrarEvento(const CteEventoModel& evento) const;
  QList<CteEventoModel> listarEventos(const QString& cteId) const;

 private:
  std::shared_ptr<Database> database() const;
  CteModel montar(Database& db, const QVariantMap& linha) const;
  Dependencias deps_;
};
