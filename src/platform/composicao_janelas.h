#pragma once

#include <optional>

// Whether the window system shows what lies beneath a window's transparent pixels. An X11
// session without a compositing manager paints them black, so a dimmed overlay would hide
// the window it covers; there the overlay paints its host itself.
namespace ComposicaoJanelas {

bool translucidezDisponivel();
// Tests stand in for either kind of desktop; nullopt goes back to asking the window system.
void definirParaTestes(std::optional<bool> disponivel);

}  // namespace ComposicaoJanelas
