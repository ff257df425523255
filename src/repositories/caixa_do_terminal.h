#pragma once

#include <QString>

class DatabaseExecutor;

// Which cash sessions are this terminal's drawer, one rule for every lookup that takes a session
// as this terminal's (the counter's open session, a refund's).
namespace CaixaDoTerminal {

// A condition on `caixas` with one "?" for this terminal's id: the session names this terminal,
// or it names none (as an older release's did) and this file did not receive it from another
// terminal (pulled or loaded rows are recorded in `sync_processed_events`).
QString condicao(DatabaseExecutor& ex);

}  // namespace CaixaDoTerminal
