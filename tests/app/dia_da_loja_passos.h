#pragma once

// Steps of the shop day kept in functions of their own: each drives the real windows by the
// keyboard and reads the file back; a failed step ends the day (check HasFatalFailure()).

class PDVScreen;

namespace DiaDaLojaPassos {

// The cash closed: a scan asks to open it, the opening is given up with Esc, and the code
// goes with the dialog (the field empty, the cart empty, no session).
void leituraComAberturaCancelada(PDVScreen* tela);

}  // namespace DiaDaLojaPassos
