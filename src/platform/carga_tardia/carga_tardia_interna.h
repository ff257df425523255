#pragma once

#include <mutex>

// What the generated stubs of a library opened on first use share with the resolver. A stub jumps
// through its slot of `tabela`; every slot starts at a trampoline that calls `resolver`, which opens
// the library once, fills every slot (the real function, or its entry of `falhas` when the library
// or the function is missing) and returns the slot asked for. A library's variables are reached
// through `balcora_ct_<nome>_dado`, generated beside the stubs.
namespace CargaTardia {

inline constexpr unsigned long kTamanhoMensagem = 512;

struct Biblioteca {
  constexpr Biblioteca(const char* nome_, const char* soname_, const char* uso_, const char* const* simbolos_,
                       void** tabela_, void* const* falhas_, unsigned long quantidade_, char* mensagem_)
      : nome(nome_),
        soname(soname_),
        uso(uso_),
        simbolos(simbolos_),
        tabela(tabela_),
        falhas(falhas_),
        quantidade(quantidade_),
        mensagem(mensagem_) {}

  const char* nome;
  const char* soname;
  const char* uso;  // what it is for, in the log's words
  const char* const* simbolos;
  void** tabela;
  void* const* falhas;
  unsigned long quantidade;
  char* mensagem;  // the reason, for the functions whose fallback is the error text
  std::once_flag aberta;
  void* handle = nullptr;
};

void* resolver(Biblioteca& b, unsigned long indice);
// The address of a variable of the library, opening it as a first call would; null when the
// library or the variable is missing.
void* dado(Biblioteca& b, const char* simbolo);

}  // namespace CargaTardia
