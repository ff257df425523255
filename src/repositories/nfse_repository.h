#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/nfse_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Authorised NFS-e (`nfse`) and their events (`nfse_eventos`): the only writer of both. Every
// write and its outbox entry go in one transaction; database errors reach the caller.
class NfseRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit NfseRepository(Dependencias dependencias);

  // Newest first; each with a partial DPS (taker, description, values) when its DPS was found.
  // No company (or empty): every company's; status null, empty or "TODOS": any status.
  QList<NfseModel> listar(const std::optional<QString>& empresaId, const std::optional<QString>& busca = std::nullopt,
                          const std::optional<QString>& status = std::nullopt, int limite = 100) const;
  std::optional<NfseModel> obterPorId(const QString& id) const;
  std::optional<NfseModel> obterPorDpsId(const QString& dpsId) const;
  std::optional<NfseModel> obterPorOrdemServico(const QString& ordemServicoId) const;
  // Inserts, or updates in place the row with the record's id or access key; that row keeps
  // its id and sync id. Returns the record as stored.
  NfseModel salvar(const NfseModel& nfse) const;
  NfseEventoModel salvarEvento(const NfseEventoModel& evento) const;
  // The same inside the caller's transaction (the tables must exist already).
  NfseModel salvar(DatabaseExecutor& tx, const NfseModel& nfse) const;
  NfseEventoModel salvarEvento(DatabaseExecutor& tx, const NfseEventoModel& evento) const;

 private:
  std::shared_ptr<Database> database() const;
  std::optional<NfseDpsModel> dpsPorId(Database& db, const QVariant& dpsId) const;
  Dependencias deps_;
};
