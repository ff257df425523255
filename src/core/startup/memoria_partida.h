#pragma once

#include <functional>

class QThreadPool;

// What the start-up leaves resident at the idle login. glibc gives every thread that allocates
// an arena of its own and hands freed pages back only from the top of each: the start's
// short-lived workers (fonts, fiscal tables, the update check) left their pages behind, one
// arena apiece. Capping the arenas instead made the start's workers queue on each other's
// allocations (a warm start about 15 ms slower for half a MiB).
namespace MemoriaPartida {

// Calls `devolver` once on this thread when `pool` has no task running any more, or after
// `limiteMs` if it stays busy; by default it hands the heaps' free pages back to the system.
void devolverQuandoOcioso(QThreadPool* pool, int limiteMs = 10000, std::function<void()> devolver = {});

}  // namespace MemoriaPartida
