#pragma once

#include <QString>

#include <functional>
#include <optional>

// The current terminal's printing columns, as read by the settings store's printing
// getters. The terminals feature installs the source; until then there is no current
// terminal and the company-wide keys are used.
struct TerminalImpressao {
  std::optional<QString> impressoraComprovante;
  std::optional<QString> tamanhoPapel;
  std::optional<bool> imprimirAutomatico;
  std::optional<bool> cortarPapel;
  int viasImpressao = 1;
};

namespace TerminalAtual {

using Fonte = std::function<std::optional<TerminalImpressao>()>;
void setFonteImpressao(Fonte fonte);
// nullopt when no terminal is identified (or no source is installed yet).
std::optional<TerminalImpressao> impressao();

}  // namespace TerminalAtual
