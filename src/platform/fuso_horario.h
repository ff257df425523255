#pragma once

// Header-only: the launcher calls it first thing in main, before any thread exists (setenv is
// not safe beside a getenv on another thread), and the benchmarks' main as the launcher does.
#if defined(__linux__)
#include <cstdlib>

#include <unistd.h>
#endif

namespace FusoHorario {

// With TZ unset glibc stats /etc/localtime again on every local-time conversion, and a sale
// makes a score of them (each stamp of its rows). Naming the system's file keeps the zone read
// once per process, with the same zone and its whole history; a TZ the user set is kept. The
// price: a change of the machine's zone is seen after the program restarts.
inline void lerDoSistemaUmaVez() {
#if defined(__linux__)
  if (std::getenv("TZ") == nullptr && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
#endif
}

}  // namespace FusoHorario
