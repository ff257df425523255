#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "services/auth/guarda_de_acesso.h"

class Database;

// The right of a fiscal act (issuing, cancelling, voiding, correcting) held over its writes, on the
// thread that writes. An act open on this thread that already holds it is kept (the counter's sale
// holds the NFC-e's right); otherwise the user as stored now is asked, and refused with the right's
// name (AppException "ACESSO_NEGADO").
namespace AtoFiscal {

// The right to issue a document of `modelo` ("55", "65", "57", "58"; anything else is the NF-e's).
QString direitoDeEmissao(const QString& modelo);

std::optional<GuardaDeAcesso::Resultado> exigir(const QString& codigo, const QString& descricao,
                                                std::shared_ptr<Database> database = {});

// The same, its refusal as text for a writer that answers with a result: none when it is held.
std::optional<QString> exigirOuRecusa(std::optional<GuardaDeAcesso::Resultado>& ato, const QString& codigo,
                                      const QString& descricao, std::shared_ptr<Database> database = {});

}  // namespace AtoFiscal
