#pragma once

#include <memory>

#include "repositories/cliente_repository.h"

class Clock;

// The customer repository wired to the synchronisation's outbox, the way every caller
// outside the tests creates it.
ClienteRepository novoClienteRepository(std::shared_ptr<Database> database = {}, const Clock* clock = nullptr);

// A customer registered from another screen (the NF-e's recipient, the NFS-e's taker): the act asks
// the customers' right, as the customers' screen does.
void cadastrarClienteComDireito(const ClienteModel& cliente, std::shared_ptr<Database> database = {});
