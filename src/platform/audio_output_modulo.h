#pragma once

#include "platform/audio_output.h"

// The entry of the sound module (Qt Multimedia, built on its own beside the application module):
// the system's default output, whose log lines go to `registrar` (aviso false: information, true:
// a warning), since the module has no logger of its own.
extern "C" {
using BalcoraRegistroSom = void (*)(bool aviso, const char* linhaUtf8);
using BalcoraCriarSaidaSom = AudioOutput* (*)(BalcoraRegistroSom registrar);
}

inline constexpr char kBalcoraCriarSaidaSom[] = "balcora_saida_som_criar";
