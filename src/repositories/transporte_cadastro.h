#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Database;
class DatabaseExecutor;
class OutboxPort;

// Whether a transport record may be removed or cancelled: the operation policy answers it,
// inside the caller's transaction. Repositories only see this port.
class PoliticaExclusaoTransporte {
 public:
  virtual ~PoliticaExclusaoTransporte() = default;
  // The refusal's message for the user; none when the operation may run.
  virtual std::optional<QString> recusa(DatabaseExecutor& tx, const QString& tabela, const QString& id) = 0;
};

// What the transport repositories are built over.
struct TransporteDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // required by the deletions; saves queue through it
  PoliticaExclusaoTransporte* politica = nullptr;  // required by the deletions
};

namespace TransporteCadastro {

// The process-wide database (or the given one), its transport tables ensured.
std::shared_ptr<Database> banco(const TransporteDependencias& deps);

// The stored version; 1 when absent or not a whole number.
int versaoDe(const QVariantMap& row);

struct Exclusao {
  QString tabela;
  QString id;
  QString motivo;           // of the soft-delete stamps
  QString evento;           // audit event
  QString motivoAuditoria;  // audit reason
  QString tabelaFilhos;     // rows stamped with the parent's deletion; empty: none
  QString colunaPai;
};

// Inserts the row, or updates it by its id, and queues the stored row (INSERT or UPDATE) in the
// caller's transaction, so that every save reaches the other terminals, not only the first
// (nothing is queued without an outbox). An update writes over the version `row` names (see
// VersaoLida); `versaoGravada` takes the version stored now. True when the row is new.
bool gravar(const TransporteDependencias& deps, DatabaseExecutor& tx, const QString& tabela, QVariantMap row,
            const QString& id, int* versaoGravada = nullptr);
// Queues the stored row as an UPDATE (a status change) in the caller's transaction.
void enfileirar(const TransporteDependencias& deps, DatabaseExecutor& tx, const QString& tabela, const QString& id,
                const QString& operacao = QStringLiteral("UPDATE"));

// One transaction: the policy's consent, the soft-delete stamps (row and children), one audit
// event and one DELETE outbox entry carrying the stamps. A failure anywhere leaves none of them.
void excluir(const TransporteDependencias& deps, const Exclusao& e);

}  // namespace TransporteCadastro
