#pragma once

#include <QString>

class QWidget;

// The login screen's message popups: a titled card with "OK" over the dimmed window
// (warnings and errors stay until confirmed); success floats as a toast.
namespace LoginPopup {

enum class Tipo { aviso, erro, sucesso };

// `depois`: the control that takes the keys once the card is confirmed (the field a refusal names).
void mostrar(QWidget* context, Tipo tipo, const QString& titulo, const QString& mensagem, QWidget* depois = nullptr);

}  // namespace LoginPopup
