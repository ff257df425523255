#pragma once

#include <memory>

#include "repositories/cliente_repository.h"

class Clock;

// The customer repository wired to the synchronisation's outbox, the way every caller
// outside the tests creates it.
ClienteRepository novoClienteRepository(std::shared_ptr<Database> database = {}, const Clock* clock = nullptr);
