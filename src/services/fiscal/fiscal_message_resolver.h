#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/operation/fiscal_resolved_message.h"

// What a fiscal result is explained from.
struct FiscalMessageContext {
  QString tipoDocumento = QStringLiteral("NFC-e");
  QString operacao = QStringLiteral("Emissão");
  QString mensagemSefaz;
  QString codigoResultado;
  QString numeroDocumento;
  QString modelo = QStringLiteral("65");
  std::optional<QString> chaveAcesso;
  std::optional<QString> protocolo;
  QString ambiente;  // "Produção" or "Homologação"
  std::function<void()> acaoRetry;
  std::optional<QString> detalheTecnico;
};

// Turns a fiscal result into the cashier's message. Least form: a communication failure
// offers a retry; every other code is explained by the authority's own text. The fiscal
// emission feature completes the table of rejections.
class FiscalMessageResolver {
 public:
  static FiscalResolvedMessage resolve(const FiscalMessageContext& contexto);
};
