#pragma once

#include <functional>

class QThreadPool;

// What the start-up leaves resident at the idle login. glibc gives every thread that allocates
// an arena of its own (up to eight per core) and hands freed pages back only from the top of
// each: the start's short-lived workers (fonts, fiscal tables, the update check) left their
// pages behind, one arena apiece.
namespace MemoriaPartida {

// At most two arenas for the process, set before the start's first worker.
void limitarArenas();

// Calls `devolver` once on this thread when `pool` has no task running any more, or after
// `limiteMs` if it stays busy; by default it hands the heaps' free pages back to the system.
void devolverQuandoOcioso(QThreadPool* pool, int limiteMs = 10000, std::function<void()> devolver = {});

}  // namespace MemoriaPartida
