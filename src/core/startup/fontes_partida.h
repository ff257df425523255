#pragma once

// The font database, filled on a worker while the start-up opens the data file: on Linux its
// first use reads the whole fontconfig configuration and font list, which the login's first
// text would otherwise wait for on the UI thread. The database is shared by every thread and
// guarded by Qt; whoever needs it meanwhile waits for the same filling.
//
// The same worker then adds the icon font and asks once for the theme's default family, so that
// the fallback lists of that family and of the one it resolves to (each a fontconfig sort of
// every installed font, kept by Qt for every thread) are ready when the login's first texts ask
// for them. The font engines made for that stay the worker's: Qt keeps engines per thread.
namespace FontesPartida {

void prepararEmSegundoPlano();

}  // namespace FontesPartida
