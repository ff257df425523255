#pragma once

#include "platform/confianca_tls.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The tax authorities' root certificates that the system's store lacks (ICP-Brasil),
// shipped beside the program and trusted for the authorities' hosts only. A certificate of
// the file is taken only when its SHA-256 fingerprint is one of the known ones.
namespace SefazRaizesConfianca {

// assets/certs/sefaz-raizes.pem beside the program
QString arquivoPadrao();
// DER of each known root in the PEM file; unknown or unreadable ones are left out, logged.
QList<QByteArray> carregar(const QString& arquivo);
// carregar(arquivoPadrao()), read once per process.
const QList<QByteArray>& embarcadas();
// The trust of a transfer to an authority: the configured file alone; without one, the system's
// roots and these.
ConfiancaTls::Origem confiancaDaTransferencia(CURL* curl, const QByteArray& arquivoConfigurado);

}  // namespace SefazRaizesConfianca
