#pragma once

// The font database, filled on a worker while the start-up opens the data file: on Linux its
// first use reads the whole fontconfig configuration and font list, which the login's first
// text would otherwise wait for on the UI thread. The database is shared by every thread and
// guarded by Qt; whoever needs it meanwhile waits for the same filling.
//
// The same worker then adds the icon font, which the theme asks for first.
namespace FontesPartida {

void prepararEmSegundoPlano();

}  // namespace FontesPartida
