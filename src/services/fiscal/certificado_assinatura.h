#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "core/app_exception.h"

// OpenSSL's own names, declared as its headers do, so that this header stays light.
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Why an A1 certificate could not be opened for signing. The message is the text for the user.
class CertificadoAssinaturaException : public AppException {
 public:
  enum class Motivo { arquivoVazio, formatoInvalido, senhaIncorreta, semChavePrivada, semCertificado, falhaLeitura };

  CertificadoAssinaturaException(Motivo motivo, const QString& mensagem);
  Motivo motivo() const { return motivo_; }

 private:
  Motivo motivo_;
};

// A certificate and its private key, open in memory, ready to sign and to authenticate a
// connection. A value: copies share the same OpenSSL objects, which live while any copy does.
// The key never leaves memory: nothing here writes it anywhere.
class CertificadoAssinatura {
 public:
  // Opens an A1 file (PKCS#12) with its password; an empty password opens a file that has
  // none. Throws CertificadoAssinaturaException (wrong password, not a PKCS#12, no key...).
  static CertificadoAssinatura abrirPkcs12(const QByteArray& pfx, const QString& senha);
  // A key and its certificate opened elsewhere (the personal store, for one). Both are
  // referenced, not taken over: the caller still frees its own. Throws
  // CertificadoAssinaturaException when either is missing or the key does not match.
  static CertificadoAssinatura deChaveECertificado(EVP_PKEY* chave, X509* certificado,
                                                   const std::vector<X509*>& cadeia = {});

  // Borrowed pointers, valid while this value (or a copy) lives.
  EVP_PKEY* chavePrivada() const;
  X509* certificado() const;
  // The other certificates the file carried (issuers), in the file's order.
  const std::vector<X509*>& cadeia() const;

  // DER form of the certificate, and its serial number in upper-case hexadecimal.
  QByteArray certificadoDer() const;
  QString numeroSerie() const;

 private:
  struct Dados;
  explicit CertificadoAssinatura(std::shared_ptr<const Dados> dados);
  std::shared_ptr<const Dados> d_;
};
