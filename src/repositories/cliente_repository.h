#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/cliente_model.h"

class Clock;
class Database;
class DatabaseExecutor;
class OutboxPort;

// The customers (`clientes`): pages, search, one by id, writes with their audit event and
// outbox entry in one transaction, and credit figures from the open receivables.
class ClienteRepository {
 public:
  static constexpr const char* kMotivoExclusao = "Inativação de cadastro de cliente";

  // The outbox is the synchronisation's (services/clientes wires it); the clock decides
  // "today" for overdue titles.
  ClienteRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock = nullptr);

  // Active, not deleted customers, default first, then by name; the search looks in name,
  // document, e-mail, mobile and city.
  QList<ClienteModel> getClientes(int limite, std::optional<int> offset = std::nullopt,
                                  const QString& busca = {}) const;
  int countClientes() const;
  std::optional<ClienteModel> getClienteById(const QString& id) const;
  // Deleted rows included.
  bool exists(const QString& id) const;
  qint64 insert(const ClienteModel& cliente) const;
  // Rows changed: 0 (and nothing audited or queued) when no row has the id. Refuses the
  // default customer with ClientePadraoException.
  int update(const ClienteModel& cliente) const;
  int deleteSoft(const QString& id) const;
  QList<ClienteCreditoResumo> getResumoCreditoTodosClientes() const;
  ClienteCreditoResumo obterResumoCreditoCliente(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  QString hoje() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  const Clock* clock_;
};
