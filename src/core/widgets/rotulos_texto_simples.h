#pragma once

class QCoreApplication;
class QLabel;

// Labels show what they are given as text: a name, a note or a message with a stored value in it
// never turns into markup, links or pictures because it holds "<b>", "<a href>" or "<img>". A label
// left on Qt's guess (AutoText) becomes plain text when it is first polished; rich text only where
// the program asks for it (setTextFormat(Qt::RichText)) and escapes every value it puts in.
namespace RotulosTextoSimples {

// Once per application (later calls do nothing).
void instalar(QCoreApplication* app);

// Whether `rotulo` shows its text as markup, as Qt decides when it paints it.
bool mostraComoMarcacao(const QLabel* rotulo);

}  // namespace RotulosTextoSimples

#include <QLabel>

// A label whose markup the program writes itself, every value in it escaped (toHtmlEscaped).
template <typename Rotulo>
Rotulo* rico(Rotulo* rotulo) {
  rotulo->setTextFormat(Qt::RichText);
  return rotulo;
}
