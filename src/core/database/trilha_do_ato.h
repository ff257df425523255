#pragma once

class DatabaseExecutor;

// Called as the transaction that `executor` is ends, before it commits: spends the supervisor's
// release each act open while it wrote holds (LiberacaoPendente), and writes the audit row
// of each user's act that wrote (see GuardaDeEscrita::Trilha); none when the transaction wrote its
// own audit row. Clears what was noted. Throws AppException when a release was spent meanwhile by
// another act: the transaction then rolls back.
namespace TrilhaDoAto {
void escrever(DatabaseExecutor& executor);
// The transaction escrever ran in committed: what it spent stays spent.
void confirmada();
// It did not commit (rolled back, or its commit failed): the releases it spent go back to their
// acts, which may write again.
void desfeita();
}  // namespace TrilhaDoAto
