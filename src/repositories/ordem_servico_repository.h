#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/ordem_servico_model.h"

class Database;
class OutboxPort;

// Work orders (`ordens_servico`) and their lines (`ordem_servico_itens`). Every write, its
// outbox entries and (for a cancellation) its audit row go in one transaction; database
// errors reach the caller with nothing written.
class OrdemServicoRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit OrdemServicoRepository(Dependencias dependencias);

  // By number, newest first, each with its lines; cancelled and deleted orders included.
  // Empty company: every company's; status null, empty or "TODAS": any; a blank search: none.
  QList<OrdemServicoModel> listar(const std::optional<QString>& busca = std::nullopt,
                                  const std::optional<QString>& empresaId = std::nullopt,
                                  const std::optional<QString>& status = std::nullopt) const;
  std::optional<OrdemServicoModel> obterPorId(const QString& id) const;
  // Inserts, or updates in place the row with the order's id (it keeps its sync id, creation
  // and deletion; a cancelled order saved under another status loses its deletion stamp and
  // reason), and replaces its lines with the given ones. A new order keeps its number unless
  // another order of the company holds it (saved at once elsewhere): it then takes the next
  // free one. Returns the number stored.
  qint64 salvar(const OrdemServicoModel& ordem) const;
  // A proposal for a new order: one past the company's highest number and every number its
  // counter gave; cancelled and deleted orders count. Reserves nothing.
  qint64 obterProximoNumero(const QString& empresaId) const;
  // Cancels with a deletion stamp; the lines stay. Writes the audit row and queues the deletion.
  void excluir(const QString& id) const;
  // The order becomes "FATURADA" with the NFS-e's id; an unknown order changes nothing.
  void vincularNfse(const QString& ordemId, const QString& nfseId) const;
  // The NFS-e of the order was cancelled: back to "CONCLUIDA" with the link cleared; an
  // unknown order changes nothing.
  void desvincularNfse(const QString& ordemId) const;

 private:
  std::shared_ptr<Database> database() const;
  OutboxPort& outbox() const;
  Dependencias deps_;
};
