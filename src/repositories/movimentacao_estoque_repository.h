#pragma once

#include <QString>

#include <optional>

#include "models/movimentacao_estoque_model.h"
#include "repositories/outbox_port.h"

class DatabaseExecutor;

// The one way stock changes are written, inside the caller's transaction: warehouse
// balances (`armazem_estoque_saldos`), the product's total (`produtos.estoque`) and the
// ledger (`movimentacoes_estoque`) are written here and nowhere else.
namespace MovimentacaoEstoqueRepository {

// How the product's total follows a balance change; each writer keeps its own rule.
enum class TotalDoProduto {
  mesmaVariacao,  // estoque = estoque + the balance's change
  somaDosSaldos,  // estoque = the sum of the product's balances in every warehouse
  inalterado,     // a move between warehouses, which changes no total
};

// Who a ledger row is recorded as made by.
enum class Autor {
  sessao,       // the row's user, else the operator logged in now
  doMovimento,  // only the row's own user: a row that came from another terminal
};

// Which deletion marks a move of the session checks (RegistroVivo), after it holds the balance
// row. A writer of many moves in one transaction checks each record once: the hold its first
// move took keeps the record's deletion waiting, or the writer read the mark under its own hold.
struct Vivos {
  bool produto = true;
  bool armazem = true;
};

// Applies a ledger row: the warehouse balance moves by its quantity (an AJUSTE sets it to
// the quantity); a missing balance row is created with the warehouse's store and company;
// with no warehouse only the product total moves. The row is inserted and queued through
// `outbox`. `agoraIso` is the caller's timestamp for `atualizado_em`. A quantity that is
// not a finite number is refused (AppException) before anything is written.
// Returns the warehouse balance after the change (the total without a warehouse).
double registrar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso,
                 TotalDoProduto total = TotalDoProduto::mesmaVariacao, Autor autor = Autor::sessao, Vivos vivos = {});
// The same, for a writer that does not use the balance after the change: it is not read back.
void lancar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso,
            TotalDoProduto total = TotalDoProduto::mesmaVariacao, Autor autor = Autor::sessao, Vivos vivos = {});

// Holds the balance row of a product in a warehouse for the rest of the transaction (a second
// writer of it waits); with `criar`, a missing row is made at zero first (the warehouse's store
// and company). Writers that read a balance before they move it take its row with this first.
// Returns whether the row is there.
bool travarSaldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId, bool criar,
                 const std::optional<QString>& filialDoMovimento = std::nullopt);

// Holds every balance row of a warehouse, one by one in the products' order (the order each
// stock writer takes its rows in): a writer holding some of them is waited for, never met
// half-way in a deadlock. A statement holding them all at once takes them in whatever order the
// engine scans them.
void travarSaldosDoArmazem(DatabaseExecutor& tx, const QString& armazemId);

// The warehouse that a movement of the store goes to when it names none: the store's
// active default, else another active warehouse of the store.
std::optional<QString> armazemDaFilial(DatabaseExecutor& tx, const QString& filialId);

// The balance row of a product in a warehouse; 0 without a row.
double saldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId);

// A product that arrives from the server with its stock: its balance in the warehouse
// starts at that stock when it has no row there yet (no ledger row: the stock is the
// server's sum of movements already recorded).
void semearSaldo(DatabaseExecutor& tx, const QString& armazemId, const QString& produtoId, double quantidade,
                 const QString& agoraIso);

// The refusal of a manual reversal of this row, or none when it may be reversed: only
// manual entries and exits (a legacy row without origin and sale counts as manual) that no
// reversal points at yet. Shared by the writer of reversals and the operation policy.
struct RecusaEstorno {
  QString codigo;  // VENDA, AUTOMATICA, ESTORNO, JA_ESTORNADA, TRANSFERENCIA, AJUSTE, ...
  QString mensagem;
};
std::optional<RecusaEstorno> recusaEstorno(DatabaseExecutor& tx, const MovimentacaoEstoqueModel& mov);

}  // namespace MovimentacaoEstoqueRepository
