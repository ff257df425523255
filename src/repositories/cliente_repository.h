#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/cliente_model.h"
#include "repositories/titulo_comum.h"

class Clock;
class Database;
class DatabaseExecutor;
class OutboxPort;

// The customers (`clientes`): pages, search, one by id, writes with their audit event and
// outbox entry in one transaction, and credit figures from the open receivables.
class ClienteRepository {
 public:
  static constexpr const char* kMotivoExclusao = "Inativação de cadastro de cliente";

  // Why the IE indicator and the registration cannot be stored together; empty when they can.
  // A "1 — Contribuinte ICMS" is named by its registration's digits: "ISENTO" or nothing is none.
  static QString erroInscricaoEstadual(const QString& indicadorIe, const std::optional<QString>& inscricao);

  // The outbox is the synchronisation's (services/clientes wires it); the clock decides
  // "today" for overdue titles.
  ClienteRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock = nullptr);

  // Active, not deleted customers, default first, then by name; the search looks in name,
  // document, e-mail, mobile and city.
  QList<ClienteModel> getClientes(int limite, std::optional<int> offset = std::nullopt,
                                  const QString& busca = {}) const;
  int countClientes() const;
  std::optional<ClienteModel> getClienteById(const QString& id) const;
  // The not deleted customer with this CPF/CNPJ, masked or not.
  std::optional<ClienteModel> getClienteByCpfCnpj(const QString& documento) const;
  // Deleted rows included.
  bool exists(const QString& id) const;
  qint64 insert(const ClienteModel& cliente) const;
  // Rows changed (1), over the version the form read: a customer changed or deleted since is
  // refused with AppException (VersaoLida). Refuses the default customer with
  // ClientePadraoException.
  int update(const ClienteModel& cliente) const;
  int deleteSoft(const QString& id) const;
  QList<ClienteCreditoResumo> getResumoCreditoTodosClientes() const;
  ClienteCreditoResumo obterResumoCreditoCliente(const QString& id) const;

  // Inside a sale's transaction: locks the customer's row, then answers whether `centavos`
  // more on account fit its limit, judged on the newest open receivables (a sale of the
  // same customer on another terminal at once waits, then sees this one's receivable). None
  // when no such customer exists.
  static std::optional<bool> limiteCobreEm(DatabaseExecutor& tx, const QString& clienteId, qint64 centavos);
  // The customer's limit less its open receivables (negative when it owes more).
  static qint64 creditoDisponivelEm(DatabaseExecutor& tx, const QString& clienteId);

 private:
  std::shared_ptr<Database> db() const;
  TituloComum::CondicaoSql vencidoHoje(const QString& coluna) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  const Clock* clock_;
};
