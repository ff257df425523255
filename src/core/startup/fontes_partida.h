#pragma once

// The font database, filled on a worker while the start-up opens the data file: on Linux its
// first use reads the whole fontconfig configuration and font list, which the login's first
// text would otherwise wait for on the UI thread. The database is shared by every thread and
// guarded by Qt; whoever needs it meanwhile waits for the same filling.
//
// The same worker then adds the icon font and asks once for the theme's default family, so that
// the fallback list of that family (a fontconfig sort of every installed font, kept by Qt for
// every thread) is ready when the login's first text asks for it. Font engines themselves are
// kept per thread and are not made here.
namespace FontesPartida {

void prepararEmSegundoPlano();

}  // namespace FontesPartida
