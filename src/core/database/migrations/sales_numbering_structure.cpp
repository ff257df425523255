// The row the sale numbers are taken from, raised by one statement per number, and the
// blocks of numbers the central server leased to this database.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {
// a new company's first sale starts again at 000001; a leased block is one company's numbers
const CompanyTables::Registro kTabelasDaEmpresaNumeracao{
    CompanyTables::Papel::daEmpresa,
    {{"vendas_numeracao", 1}, {"vendas_numeracao_faixas", 1}, {"caixas_numeracao", 1}}};
}  // namespace

void garantirEstruturaNumeracaoVendas(DatabaseExecutor& db) {
  // started by the first sale at the greatest number the file holds (drafts and held sales
  // count), so no number is given twice
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS vendas_numeracao (
  id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
  // a paired terminal numbers its sales from blocks the central server gives each terminal of
  // the company, so two terminals that sync separate files never give one number twice;
  // `proximo` is the next number to give, past `fim` when the block is used up
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS vendas_numeracao_faixas (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  inicio INTEGER NOT NULL,
  fim INTEGER NOT NULL,
  proximo INTEGER NOT NULL,
  concedida_em TEXT NOT NULL
))"));
  // the last cash-session label given here: raised before it is read, so two terminals opening a
  // session at the same moment on one server never take one label
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS caixas_numeracao (
  id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
}

}  // namespace DatabaseMigrations
