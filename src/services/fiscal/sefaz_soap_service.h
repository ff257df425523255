#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// The outcome of one HTTPS exchange with a tax authority's web service.
struct SefazSoapResultado {
  bool sucesso = false;        // success status and a body that is not empty
  int statusCode = 0;          // 0 when no HTTP answer was read
  std::optional<QString> xml;  // the body, also of an HTTP error
  std::optional<QString> erro;
  std::optional<QString> cStat;
  std::optional<QString> xMotivo;
};

// SOAP 1.2 over HTTPS with the A1 certificate as TLS client certificate (libcurl). The
// certificate goes to the TLS library from memory, never through a file. TLS 1.2 only; the
// server is verified against the trust store: the setting "sefaz_ca_bundle" (a PEM file)
// when set, else the system's store plus the authorities' roots shipped with the program.
class SefazSoapService {
 public:
  static SefazSoapService& instance();

  static inline const QString kChaveCaBundle = QStringLiteral("sefaz_ca_bundle");

  // Blocking, for a worker thread; never throws. PFX bytes win over a serial number, which
  // is looked up in the user's certificate store. The whole exchange ends within
  // `timeoutSegundos`.
  SefazSoapResultado enviarSoap12(const QString& url, const std::optional<QByteArray>& certificadoPfx,
                                  const std::optional<QString>& senhaCertificado,
                                  const std::optional<QString>& numeroSerie, const QString& soapAction,
                                  const QString& envelope, int timeoutSegundos) const;

  // Signs an event document (the recipient's manifestation): the signature goes into the first
  // `evento`. PFX bytes with their password win over a serial number of the certificate store.
  // Throws AssinaturaDigitalException, CertificadoAssinaturaException or a FiscalException of the
  // certificate store.
  QString assinarXmlEvento(const std::optional<QByteArray>& certificadoPfx, const QString& senha,
                           const std::optional<QString>& numeroSerie, const QString& id, const QString& xml) const;

  // The trimmed text of the first `cStat` and of the first `xMotivo`, wherever they are
  // (names as written); nothing for both when the text is not XML.
  static std::pair<std::optional<QString>, std::optional<QString>> _extrairCstatEXmotivo(const QString& xml);

 private:
  SefazSoapService() = default;
};
