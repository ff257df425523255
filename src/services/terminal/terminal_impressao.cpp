/*
 * Holds one process-wide source of printing settings; each read calls it afresh, uncached.
 */
#include "services/terminal/terminal_impressao.h"

namespace TerminalAtual {
namespace {
Fonte g_fonte;
}

void setFonteImpressao(Fonte fonte) { g_fonte = std::move(fonte); }

std::optional<TerminalImpressao> impressao() { return g_fonte ? g_fonte() : std::nullopt; }

}  // namespace TerminalAtual
