#pragma once

class QWindow;

// A window that has just been shown turns active only when the window system says so; until
// then the keys typed go to the window that had the focus. Under a modal dialog that window
// is blocked and Qt drops them: the first letters typed into a dialog right after it opens
// would be lost. Until `para` is active (or hidden), the keys the window system addresses to
// `de` are delivered to `para` instead. X11 only: where activation is immediate there is
// nothing to do.
namespace TeclasDaJanela {

void desviarAteAtivar(QWindow* de, QWindow* para);

}  // namespace TeclasDaJanela
