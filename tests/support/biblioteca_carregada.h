#pragma once

#include <link.h>

#include <cstring>

// Whether this process has loaded a shared library whose path contains `trecho` (loaded on
// purpose, as a dependency, or by a library opened on its first call).
inline bool bibliotecaCarregada(const char* trecho) {
  struct Busca {
    const char* trecho;
    bool achou = false;
  } busca{trecho};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* dados) {
        auto* b = static_cast<Busca*>(dados);
        if (info->dlpi_name && std::strstr(info->dlpi_name, b->trecho)) b->achou = true;
        return 0;
      },
      &busca);
  return busca.achou;
}
