#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

#include "services/email/email_service.h"

// What the print and export dialog reads besides the printing settings.
namespace DocumentoImpressaoApoio {

// A QR code of `conteudo` for the screen, one pixel per module with a quiet zone of 4
// modules; a null image when it cannot be encoded.
QImage imagemQrCode(const QString& conteudo);

// The company's SMTP settings at the moment of a send (the settings store installs the source;
// without it, none is configured).
void definirFonteSmtp(std::function<ConfiguracaoSmtp()> fonte);
ConfiguracaoSmtp configuracaoSmtp();

// The e-mail of a customer to suggest as recipient, trimmed; none when the customer has
// none or the read fails. Blocking (database).
std::optional<QString> emailDoCliente(const QString& clienteId);
// The same for the customer whose CPF/CNPJ (punctuation ignored) is `documento`.
std::optional<QString> emailPorDocumento(const QString& documento);

}  // namespace DocumentoImpressaoApoio
