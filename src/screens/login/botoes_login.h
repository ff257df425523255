#pragma once

#include <QPushButton>
#include <QString>

// The login's own buttons are reached by Tab and pressed by Enter, as the kit's are; their style
// sheets would otherwise hide where the focus is, and outside a dialog Qt presses a focused
// button only on Space.
namespace BotoesLogin {

enum class Foco { borda, sublinhado, fundo };

inline void paraTeclado(QPushButton* b, Foco foco = Foco::borda) {
  b->setAutoDefault(true);
  const char* regra = foco == Foco::sublinhado ? " QPushButton:focus { text-decoration:underline; }"
                      : foco == Foco::fundo    ? " QPushButton:focus { background:#E2E8F0; border-radius:6px; }"
                                               : " QPushButton:focus { border:2px solid #2563EB; }";
  b->setStyleSheet(b->styleSheet() + QLatin1String(regra));
}

}  // namespace BotoesLogin
