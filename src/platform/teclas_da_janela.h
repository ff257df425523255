#pragma once

class QWindow;

// A window that has just been shown turns active only when the window system says so; until
// then the window system hands the keys typed to the window that had the focus, which a modal
// dialog blocks, and Qt drops them there before any object sees them: the first keys typed
// into a dialog right after it opens would be lost. While held, the keys the window system
// delivers are kept back in the order typed; on release they are delivered again to the window
// that has the focus by then, and keys arriving meanwhile queue behind them so none overtakes.
// X11 only: elsewhere the keys reach a Qt object, where the dialog's own hold takes them.
namespace TeclasDaJanela {

enum class Entrega {
  Todas,
  // a question shown takes only the keys pressed once it shows: what was typed while it opened
  // (a code and its Enter) is dropped, Escape, its "no", still goes
  SoEscape,
};

void reter();
void soltar(QWindow* para, Entrega entrega);
// Keys held or still on their way back.
bool retendo();

}  // namespace TeclasDaJanela
