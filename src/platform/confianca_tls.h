#pragma once

#include <QByteArray>
#include <QList>

#include <curl/curl.h>

// The roots an HTTPS transfer trusts, read once per process and kept: curl read the system's
// bundle (about 140 roots, 22-25 ms) again for every transfer, more than a small note's whole
// emission. A file whose size or time changed is read again from the next transfer on. The kept
// stores are shared by the transfers' contexts, which only read them.
namespace ConfiancaTls {

struct Origem {
  QByteArray arquivo;            // a bundle of roots (PEM)
  QByteArray pasta;              // a folder of hashed roots, looked up as needed
  QList<QByteArray> acrescimos;  // more roots (DER) beside those
  bool guardada = false;         // false: curl reads its own places, the additions go into its store
};

enum class Pasta {
  doSistema,  // a configured file adds to the system's folder of roots, as curl does
  nenhuma,    // a configured file is the only trust
};

// The trust of a transfer: the configured file, or (none configured) the places where curl would
// read the system's roots, with `acrescimos` beside them. curl is then set to read nothing itself;
// the transfer's context function calls aplicar(). Where curl knows no place of its own and none
// is configured, curl reads as it would and aplicar() only adds `acrescimos`.
Origem preparar(CURL* curl, const QByteArray& arquivoConfigurado, Pasta pasta,
                const QList<QByteArray>& acrescimos = {});

// Inside a context function (CURLOPT_SSL_CTX_FUNCTION): the kept store given to the context.
// CURLE_SSL_CACERT_BADFILE when the roots cannot be read, as curl would answer.
CURLcode aplicar(void* sslCtx, const Origem& origem);

// For a transfer with no context function of its own: one that calls aplicar(). `origem` must
// outlive the transfer.
void usar(CURL* curl, const Origem& origem);

}  // namespace ConfiancaTls
