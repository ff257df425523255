#pragma once

#include <QString>

// Masks server addresses, tokens, passwords, IPv4 addresses and CPFs in texts bound for
// the screen or the console. Safe to call from any thread.
class SanitizadorLog {
 public:
  // The masked text; "Detalhe ocultado." when masking fails. Never throws.
  static QString limpar(const QString& texto);
};
