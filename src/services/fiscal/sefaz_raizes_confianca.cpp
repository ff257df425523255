/*
 * Reads a PEM file of root certificates, keeps those whose SHA-256 is on a built-in list and hands
 * them as DER to the TLS trust set-up of a transfer. The shipped file is read on the first
 * transfer without a configured trust file, and the result is kept for the whole process. A
 * missing file gives an empty list and a warning, not an exception.
 */
#include "services/fiscal/sefaz_raizes_confianca.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// SHA-256 of the roots we accept from the shipped file.
const char* const kImpressoesConhecidas[] = {
    // Autoridade Certificadora Raiz Brasileira v10 (ICP-Brasil), 2019-07-01 to 2032-07-01
    "6E0BFF069A26994C15DE2C4888CC54AF84882E5495B7FBF66BE9CCFFEC7489F6",
};

// Answers OpenSSL's request for a PEM password with none; without it, the default callback could
// prompt on the terminal and block the process.
int semFraseRaizes(char*, int, int, void*) { return 0; }

}  // namespace

namespace SefazRaizesConfianca {

QString arquivoPadrao() {
  const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return base + QStringLiteral("/assets/certs/sefaz-raizes.pem");
}

QList<QByteArray> carregar(const QString& arquivo) {
  QList<QByteArray> raizes;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    Log::warn(QStringLiteral("[SEFAZ-SOAP] Raízes das autoridades não encontradas em ") + arquivo +
              QStringLiteral(": só o repositório do sistema será usado."));
    return raizes;
  }
  const QByteArray pem = f.readAll();
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  if (!bio) return raizes;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, &semFraseRaizes, nullptr)) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Stays empty if the digest fails, so it matches no known fingerprint and the certificate is
    // left out.
    QString impressao;
    if (X509_digest(cert, EVP_sha256(), md, &n)) {
      impressao =
          QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), static_cast<int>(n)).toHex().toUpper());
    }
    bool conhecida = false;
    for (const char* k : kImpressoesConhecidas) conhecida = conhecida || impressao == QLatin1String(k);
    if (conhecida) {
      unsigned char* der = nullptr;
      // With a null pointer, i2d_X509 allocates the buffer itself; the bytes are copied before it
      // is freed.
      const int tamanho = i2d_X509(cert, &der);
      if (tamanho > 0) raizes.append(QByteArray(reinterpret_cast<const char*>(der), tamanho));
      OPENSSL_free(der);
    } else {
      Log::warn(QStringLiteral("[SEFAZ-SOAP] Certificado de impressão digital desconhecida ignorado em ") + arquivo +
                QStringLiteral(": ") + impressao);
    }
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the file reads as an error
  BIO_free(bio);
  return raizes;
}

const QList<QByteArray>& embarcadas() {
  // An empty list is kept too: a file added later is seen only after a restart.
  static const QList<QByteArray> raizes = carregar(arquivoPadrao());
  return raizes;
}

ConfiancaTls::Origem confiancaDaTransferencia(CURL* curl, const QByteArray& arquivoConfigurado) {
  return ConfiancaTls::preparar(curl, arquivoConfigurado, ConfiancaTls::Pasta::nenhuma,
                                arquivoConfigurado.isEmpty() ? embarcadas() : QList<QByteArray>());
}

}  // namespace SefazRaizesConfianca
