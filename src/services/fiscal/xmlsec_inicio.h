#pragma once

// Private to the fiscal signing sources: xmlsec1 (OpenSSL backend), started once per process.

#include <QString>

namespace assinaturaxml {

// Starts libxml2, xmlsec and its OpenSSL backend once; false when that failed.
bool iniciarXmlsec();
// The first xmlsec error reported on this thread since the last `limparErroXmlsec`.
QString ultimoErroXmlsec();
void limparErroXmlsec();

}  // namespace assinaturaxml
