#pragma once

class QKeyEvent;
class QWidget;

// From the key that opens a dialog until the dialog's field holds the focus, what is typed
// belongs to that field. Until then the keys go where the window system still sends them: the
// window behind, blocked by the dialog and dropped there, or a field behind it. Those keys are
// held and handed to the dialog's focused field in the order typed, once its window is the
// focused one (or after a short time-out, or to whatever has the focus if the dialog closes
// first). A second dialog opened meanwhile takes over what is held. A question (a dialog with no
// field) takes none of them but Escape, its "no": only the keys pressed once it shows answer it.
namespace TeclasDaAbertura {

void reterPara(QWidget* alvo);
// The key that opened the dialog is also its field's (a letter typed on a catalogue's box opens
// the catalogue and is the first of its search): held first, before any typed after it.
void incluir(const QKeyEvent* tecla);
// A page in the window it opens in: its opening focus settled, what is held goes to it now.
void concluir(QWidget* alvo);
// Keys held for a dialog not yet ready.
bool retendo();
// A question opened tells the keys typed with the one that opened it by the window system's
// stamps, which only a screen's window system gives; a test sending stamped keys offscreen asks it.
void julgarPelaHoraDaJanela(bool sim);

}  // namespace TeclasDaAbertura
