#pragma once

#include <QString>

#include <memory>

#include "repositories/outbox_port.h"
#include "repositories/restaurante/restaurante_repository.h"

class Database;

// What the restaurant screens work for outside the tests: the current company and the
// synchronisation's outbox.
namespace RestauranteContexto {

// The main company's id; "empresa-principal" without one.
QString empresaAtual();
OutboxPort& outbox();
RestauranteRepository repositorio(std::shared_ptr<Database> database = {});

}  // namespace RestauranteContexto
