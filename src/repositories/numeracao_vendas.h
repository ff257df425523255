#pragma once

#include <QString>

#include <optional>

class DatabaseExecutor;

// The blocks of sale numbers the central server leases to a paired terminal (table
// `vendas_numeracao_faixas`). Every terminal of a company gets blocks of its own, so sales made
// on two terminals between two synchronisations keep their numbers on every file. A database
// without blocks (a terminal never paired) numbers from its local sequence alone.
namespace NumeracaoVendas {

inline constexpr auto kTabelaFaixas = "vendas_numeracao_faixas";

// The greatest all-digit sale number stored, in numeric order; none when there is none.
std::optional<qint64> maiorNumeroGuardado(DatabaseExecutor& ex);

// The next number of the lowest block that has one left, taken by one conditional statement
// (on a server the block's row stays locked to the caller's commit, so two connections never
// take the same number); a number already stored by another road is passed over. None when
// no block has a number left.
std::optional<qint64> tomarDaFaixa(DatabaseExecutor& ex);

// The greatest number any block held here reaches; none without blocks.
std::optional<qint64> maiorFimConcedido(DatabaseExecutor& ex);

// The next number of this file's own series ("K7Q2XM-000001"), for a paired terminal whose
// blocks ran out while the server is out of reach. The series name is drawn at random once
// per file (and company) and kept in `vendas_numeracao` as the row `serie:<name>`, whose
// counter the number raises. A number with letters and a dash is outside every block the
// server can lease, so no other terminal ever gives it and the sale keeps it everywhere.
QString tomarDaSerieDoTerminal(DatabaseExecutor& ex);

// Numbers still to give in the tenant's blocks.
qint64 numerosRestantes(DatabaseExecutor& ex, const QString& tenantId);

// Records a block the server gave the tenant: blocks of other tenants and used-up ones go; a
// block that overlaps one held is not recorded twice. Throws AppException for a block that is
// not a range of six-to-twelve-digit positive numbers.
void registrarFaixa(DatabaseExecutor& ex, const QString& tenantId, qint64 inicio, qint64 fim);

// Drops every block (the company of this database changed).
void descartarFaixas(DatabaseExecutor& ex);
// Drops the blocks of every tenant but this one.
void descartarFaixasDeOutrasEmpresas(DatabaseExecutor& ex, const QString& tenantId);

}  // namespace NumeracaoVendas
