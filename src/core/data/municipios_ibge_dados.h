#pragma once

#include <span>

// The raw IBGE municipality register; read only through localidades_embutidas.h.
namespace LocalidadesEmbutidas::Dados {

// One text per federative unit (see the data file for the layout).
std::span<const char* const> municipiosIbge();

}  // namespace LocalidadesEmbutidas::Dados
