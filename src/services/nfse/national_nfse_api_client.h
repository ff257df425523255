#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class Database;
struct EmpresaCertificadoDigitalModel;

// One answer of the national NFS-e API, never interpreted here.
struct NationalNFSeHttpResposta {
  int statusCode = 500;  // 504 when no answer arrived, 500 for every local failure
  QString body;          // UTF-8; empty without an answer
  std::optional<QString> error;  // absent on a 2xx answer
  // No answer was read although the request may have reached the server (time-out or
  // connection lost after sending): the outcome of a POST is unknown, not a refusal.
  bool semRespostaAposEnvio = false;
};

// The national NFS-e REST API over HTTPS with the company's A1 certificate as TLS client
// certificate (libcurl, the PKCS#12 from memory, redirects not followed). Blocking, for a
// worker thread; never throws. Bodies carry XML gzip-compressed and base64-encoded.
//
// The base addresses (each ending in "/SefinNacional") are the settings below; the server is
// verified against the trust store of the tax authorities' calls (setting "sefaz_ca_bundle",
// else the system's store).
class NationalNFSeApiClient {
 public:
  static inline const QString kChaveUrlProducao = QStringLiteral("nfse_nacional_url_producao");
  static inline const QString kChaveUrlHomologacao = QStringLiteral("nfse_nacional_url_homologacao");
  static inline const QString kUrlProducaoPadrao = QStringLiteral("https://sefin.nfse.gov.br/SefinNacional");
  static inline const QString kUrlHomologacaoPadrao =
      QStringLiteral("https://sefin.producaorestrita.nfse.gov.br/SefinNacional");

  struct Dependencias {
    std::shared_ptr<Database> database;  // settings; none: the process-wide one
    int timeoutEnvioSegundos = 35;       // sending a DPS
    int timeoutSegundos = 30;            // events and queries
  };
  explicit NationalNFSeApiClient(Dependencias dependencias);
  static NationalNFSeApiClient& instance();

  // POST "/nfse" {"dpsXmlGZipB64": ...}
  NationalNFSeHttpResposta enviarDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                     const QString& xmlAssinado) const;
  // POST "/nfse/{key}/eventos" {"pedidoRegistroEventoXmlGZipB64": ...}, the key of the
  // national API's published description.
  NationalNFSeHttpResposta registrarEvento(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                           const QString& chaveAcesso, const QString& xmlAssinado) const;
  // GET "/nfse/{key}"
  NationalNFSeHttpResposta consultarNfse(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                         const QString& chaveAcesso) const;
  // GET "/dps/{Id}": the access key of the NFS-e issued from that DPS, 404 when the national
  // system never received it. Resolves a DPS whose sending ended without an answer.
  NationalNFSeHttpResposta consultarDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                        const QString& idDps) const;

  QString urlBase(bool producao) const;

  // UTF-8, gzip (level 6), standard base64 without line breaks.
  static QString compactarXml(const QString& xml);
  // The reverse; none when the text is not base64 of a gzip stream.
  static std::optional<QString> descompactarXml(const QString& base64);

 private:
  NationalNFSeHttpResposta executar(const EmpresaCertificadoDigitalModel& certificado, const QByteArray& metodo,
                                    int timeoutSegundos, const QString& url,
                                    const std::optional<QByteArray>& corpoJson) const;
  std::shared_ptr<Database> database() const;
  Dependencias deps_;
};
