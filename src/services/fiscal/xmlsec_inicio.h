#pragma once

// xmlsec1 (OpenSSL backend) and OpenSSL's legacy provider, each started once per process, for
// the fiscal signing sources and the clients that present the company's certificate.

#include <QString>

namespace assinaturaxml {

// Starts libxml2, xmlsec and its OpenSSL backend once; false when that failed.
bool iniciarXmlsec();
// The first xmlsec error reported on this thread since the last `limparErroXmlsec`.
QString ultimoErroXmlsec();
void limparErroXmlsec();

// PFX files of older issuers use RC2/3DES bags, which OpenSSL 3 reads only through the legacy
// provider, loaded beside the default one and held for the process. xmlsec starts first: it loads
// OpenSSL's configuration, and a provider loaded before that is never released.
void carregarProvedorLegadoOpenSsl();

}  // namespace assinaturaxml
