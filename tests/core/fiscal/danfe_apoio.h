#pragma once

#include <QDateTime>
#include <QString>

#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"

// Documents and companies the DANFE tests print.
namespace DanfeApoio {

// A key with a matching check digit from its first 43 characters.
QString chaveValida(const QString& corpo43);
// An NFC-e of a Pará company: 35 characters of the issuer CNPJ 11.222.333/0001-81.
QString chaveNfce();
// An NF-e whose issuer CNPJ has letters (12.ABC.345/01DE-35).
QString chaveNfeAlfanumerica();
QString chaveNfe();

EmpresaModel empresa();
EmpresaFiscalConfigModel configFiscal();

FiscalDocumentoItemModel item(int n, const QString& codigo, const QString& descricao, double quantidade,
                              qint64 unitario);

// An authorised production NFC-e with two items, two payments, change and a CPF consumer.
FiscalDocumentoModel nfceAutorizada();
// An NF-e with `itens` items, authorised in production.
FiscalDocumentoModel nfeAutorizada(int itens);

}  // namespace DanfeApoio
