#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <utility>
#include <vector>

#include "core/app_exception.h"
#include "core/utils/trava.h"
#include "services/fiscal/certificado_assinatura.h"

struct EmpresaCertificadoDigitalModel;

// A signature that could not be made. The message is the text for the user.
class AssinaturaDigitalException : public AppException {
 public:
  explicit AssinaturaDigitalException(const QString& mensagem) : AppException(mensagem, QStringLiteral("ASSINATURA")) {}
};

// Where the Signature element goes (it is always the last child of that element).
enum class AlvoAssinatura {
  documento,  // the first DPS in the document, else the first NFe, MDFe, CTe, pedRegEvento; else the root
  evento,     // the first evento, else the root (recipient's manifestation events)
};

struct VerificacaoAssinaturaXml {
  bool valida = false;
  QString mensagem;  // why not, in Portuguese; empty when valid
  QString idReferenciado;
  QByteArray certificadoDer;  // the signer's certificate the signature carries
};

// Enveloped XML signature of fiscal documents, in process (xmlsec1 over OpenSSL), in the profile
// the NF-e, CT-e and NFS-e layouts prescribe: Canonical XML 1.0 without comments, RSA-SHA1, one
// reference "#Id" with the enveloped-signature and C14N transforms, SHA-1 digest, and the signing
// certificate alone in KeyInfo. Outside the added Signature the signed text is the input byte for
// byte (declaration, blanks and line breaks included). Thread-safe; nothing is written to disk.
class FiscalSignerService {
 public:
  static FiscalSignerService& instance();

  // The infNFe, whose Id is "NFe" + the access key.
  QString assinarDocumentoNfe(const CertificadoAssinatura& certificado, const QString& chaveAcesso,
                              const QString& xml) const;
  // The infCte, whose Id is "CTe" + the access key.
  QString assinarDocumentoCte(const CertificadoAssinatura& certificado, const QString& chaveAcesso,
                              const QString& xml) const;
  // The element whose attribute Id is `id` (given without "#"); exactly one element must bear it.
  // Throws AssinaturaDigitalException. `digestValue`, when given, receives the reference's
  // DigestValue as just computed (no second reading of the signed text).
  QString assinarElementoXml(const CertificadoAssinatura& certificado, const QString& id, const QString& xml,
                             AlvoAssinatura alvo = AlvoAssinatura::documento, QString* digestValue = nullptr) const;
  // The same over UTF-8 text, signed text returned as UTF-8 (a large note is not converted on
  // its way from the builder to the validator).
  QByteArray assinarElementoXmlUtf8(const CertificadoAssinatura& certificado, const QString& id, const QByteArray& xml,
                                    AlvoAssinatura alvo = AlvoAssinatura::documento,
                                    QString* digestValue = nullptr) const;

  // The same with the company's certificate record: a store certificate by its serial, else the
  // stored PFX opened with its stored password (none stored: the empty one; one that cannot be
  // decrypted: SenhaCertificadoIndecifravelException, never a wrong-password error).
  QString assinarDocumentoNfe(const EmpresaCertificadoDigitalModel& registro, const QString& chaveAcesso,
                              const QString& xml, QString* digestValue = nullptr) const;
  QByteArray assinarDocumentoNfeUtf8(const EmpresaCertificadoDigitalModel& registro, const QString& chaveAcesso,
                                     const QByteArray& xml, QString* digestValue = nullptr) const;
  QString assinarDocumentoCte(const EmpresaCertificadoDigitalModel& registro, const QString& chaveAcesso,
                              const QString& xml) const;
  QString assinarElementoXml(const EmpresaCertificadoDigitalModel& registro, const QString& id,
                             const QString& xml) const;

  // Checks the document's signature against the certificate it carries (not the certificate's
  // chain of trust, which is the authority's to judge): one reference to an element of the
  // document, digest and signature value as computed. Never throws.
  VerificacaoAssinaturaXml verificarAssinatura(const QString& xml) const;

  // The DigestValue of the first signature of a signed text (the NFC-e QR code carries it).
  static QString extrairDigestValue(const QString& xmlAssinado);

  // The record's certificate open for signing: opened once per session and record.
  CertificadoAssinatura certificadoAberto(const EmpresaCertificadoDigitalModel& registro) const;

 private:
  FiscalSignerService() = default;
  mutable Trava cacheMutex_{"fiscal_signer_service:cacheMutex_"};
  mutable std::vector<std::pair<QByteArray, CertificadoAssinatura>> cache_;
};
