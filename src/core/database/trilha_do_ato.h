#pragma once

class DatabaseExecutor;

// The audit row of each user's act that wrote in the transaction now ending (see
// GuardaDeEscrita::Trilha), written through `executor`, which is that transaction; none when the
// transaction wrote its own audit row. Clears what was noted. Never throws.
namespace TrilhaDoAto {
void escrever(DatabaseExecutor& executor);
}
