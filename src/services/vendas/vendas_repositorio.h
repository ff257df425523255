#pragma once

#include <memory>

#include "repositories/venda_repository.h"

// The sales repository wired the way every caller outside the tests uses it: the
// synchronisation's outbox, this computer's terminal and the recovery of sale lines.
VendaRepository novoVendaRepository(std::shared_ptr<Database> database = {});
