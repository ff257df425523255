#pragma once

#include <QString>

#include "models/cte_model.h"
#include "models/empresa_model.h"

// Freight bills for the tests: a carrier company and a draft with sender, addressee, one NF-e
// and its gross weight.
namespace cte_teste {

// A transport company of São Paulo (or of `uf`), with the CNPJ given (letters allowed).
EmpresaModel transportadora(const QString& cnpj = QStringLiteral("11222333000181"), const QString& uf = QStringLiteral("SP"));
// A valid NF-e key of that issuer (letters of an alphanumeric CNPJ kept in positions 7-18).
QString chaveNfe(const QString& cnpjEmitente = QStringLiteral("33444555000190"), qint64 numero = 1234);
// The draft the new-CT-e dialog would store, with its own key.
CteModel rascunho(const EmpresaModel& empresa, qint64 numero = 42, const QString& chaveNota = chaveNfe());

}  // namespace cte_teste
