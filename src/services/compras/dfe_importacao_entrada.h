#pragma once

#include <QString>

#include <optional>

#include "models/dfe_documento_model.h"
#include "models/empresa_model.h"
#include "models/pre_entrada_model.h"

// The one way the recipient's manifestation screen hands a full NF-e to goods receipt: the
// key's form is checked, then the goods-receipt import makes (or finds) its pre-entry.
// Throws AppException with the message to show.
namespace DfeImportacaoEntrada {

// 44 characters: six digits, twelve of 0-9A-Z (the issuer's CNPJ), twenty-six digits.
bool chaveValida(const QString& chave);

PreEntradaModel importar(const DfeDocumentoModel& documento, const EmpresaModel& empresa,
                         const std::optional<QString>& usuarioId, const std::optional<QString>& usuarioNome);

}  // namespace DfeImportacaoEntrada
