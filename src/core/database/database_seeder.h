#pragma once

#include "core/database/interfaces/database_executor.h"

// The mandatory default rows every open makes sure of, without writing anything twice.
namespace DatabaseSeeder {
void garantirDadosPadroesObrigatorios(DatabaseExecutor& db);
}
