#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/mdfe_model.h"

class Database;
class OutboxPort;

// The cargo manifests (`mdfe`) with their unloading towns, documents, drivers and events: the
// only writer of these tables. Every write queues its outbox entries in its own transaction;
// database errors reach the caller. Blocking.
class MdfeRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit MdfeRepository(Dependencias dependencias);

  // Highest number first, removed ones included.
  QList<MdfeModel> listar() const;
  std::optional<MdfeModel> obterPorId(const QString& id) const;
  std::optional<MdfeModel> obterPorChave(const QString& chave) const;
  // Writes the manifest and replaces its towns, documents and drivers; events are untouched.
  MdfeModel salvar(const MdfeModel& mdfe) const;
  // Marks the manifest of that id or key "CANCELADO" and removed, with its audit event.
  void excluir(const QString& idOuChave) const;
  void registrarEvento(const MdfeEventoModel& evento) const;
  // By sequence, then oldest first.
  QList<MdfeEventoModel> listarEventos(const QString& mdfeId) const;

 private:
  std::shared_ptr<Database> database() const;
  OutboxPort& outbox() const;
  MdfeModel montar(Database& db, const QVariantMap& linha) const;
  Dependencias deps_;
};
