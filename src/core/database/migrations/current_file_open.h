#pragma once

class Database;

namespace DatabaseMigrations {

// The fiscal guard for a file whose recorded structure revision is current: the column pass
// that recorded it ran the guard's tables and columns, so only its seeds run (the official
// natures of operation and the LC 116 service list, which put back rows the program brings),
// and the database object then counts as prepared for the repositories that ask again.
void garantirDadosFiscaisDeArquivoAtual(Database& db);

}  // namespace DatabaseMigrations
