#include "core/database/database_seeder.h"

namespace DatabaseSeeder {
void garantirDadosPadroesObrigatorios(DatabaseExecutor&) {}
}
