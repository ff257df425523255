/*
 * Builds customer repositories already tied to the synchronisation outbox, and offers an insert
 * that passes the access check first.
 */
#include "services/clientes/clientes_repositorio.h"

#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"

ClienteRepository novoClienteRepository(std::shared_ptr<Database> database, const Clock* clock) {
  return ClienteRepository(std::move(database), SyncOutboxPort::padrao(), clock);
}

void cadastrarClienteComDireito(const ClienteModel& cliente, std::shared_ptr<Database> database) {
  // Asked before anything is written. The check gets database without a move, since the insert
  // still needs it.
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("CUSTOMER_MANAGE"), .descricao = QStringLiteral("cadastrar clientes")}, database);
  novoClienteRepository(std::move(database)).insert(cliente);
}
