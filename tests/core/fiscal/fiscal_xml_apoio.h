#pragma once

#include <QDateTime>
#include <QString>

#include "doubles/test_pfx.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"

// What the fiscal XML tests share: the official schemas, a signature made by xmlsec1 with a
// throw-away certificate, and small documents to build.
namespace fiscal_teste {

// The schema package the program ships, "PL_010_V1.30" (the only one).
QString pastaSchemas(const QString& pacote);
// Empty when the text is valid against the schema; otherwise the validator's messages.
QString errosXsd(const QString& xml, const QString& pacote, const QString& arquivoXsd);
// The element `elemento` (its n-th occurrence, from 0) of the text, alone, as a document of its own.
QString extrairElemento(const QString& xml, const char* elemento, int ordem = 0);
// Signs the element with the given Id the way the tax authority asks (enveloped, C14N,
// RSA-SHA1, certificate in KeyInfo) with xmlsec1; the signature is the last child of the root.
QString assinar(const QString& xml, const char* elementoAssinado);
// The same, signed with this throw-away certificate (another holder, an ICP-Brasil otherName...).
QString assinar(const QString& xml, const char* elementoAssinado, const TestPfx& certificado);
// The empty enveloped RSA-SHA1 signature the tool fills, for the element with this Id.
QString modeloAssinatura(const QString& id);

// What the outside standards say of a processed document (the event with its protocol...):
// empty when xmllint finds it valid against `caminhoXsd` and xmlsec1 verifies its signature
// with the test CA, the Id attribute given as "namespace:elemento"; otherwise their messages.
QString falhasDoProtocolado(const QString& xml, const QString& caminhoXsd, const QString& idAtributo);

EmpresaModel empresaSimples();  // Simples Nacional in São Paulo
EmpresaModel empresaNormal();   // regime normal, São Paulo
EmpresaFiscalConfigModel configuracao(AmbienteFiscal ambiente = AmbienteFiscal::homologacao);
// 9 March 2026, 14:05:09 at UTC-3.
QDateTime dataEmissao();
FiscalDocumentoItemModel item(const QString& cstIcms, qint64 valorCentavos = 1000);
// An NFC-e or NF-e of one item with its key made for the company, one cash payment.
FiscalDocumentoModel documento(const EmpresaModel& empresa, const QString& modelo, qint64 numero = 4567);
// The NF-e's recipient: a company in Rio de Janeiro with its full address.
void destinatarioEmpresaRj(FiscalDocumentoModel& doc, const QString& cnpj = QStringLiteral("33000167000101"));

}  // namespace fiscal_teste
