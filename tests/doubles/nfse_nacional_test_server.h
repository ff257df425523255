#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

// The national NFS-e REST API ("SEFIN Nacional") on 127.0.0.1 over HTTPS with an ephemeral
// port, requiring a client certificate issued by the test CA (TestCertificates), TLS 1.2 or
// newer. Every request is recorded with its method, path, headers, the JSON body's key and the
// XML it carried (base64 and gzip undone), and the client certificate's subject.
//
// By default it plays the authority under the base path "/SefinNacional":
//   POST /nfse                 {"dpsXmlGZipB64"}: 201 with "chaveAcesso", "idDps",
//                              "dataHoraProcessamento" and "nfseXmlGZipB64"; the DPS is kept
//   GET  /dps/{Id}             200 {"chaveAcesso"} of a kept DPS, else 404
//   GET  /nfse/{key}           200 {"chaveAcesso", "nfseXmlGZipB64"} of a kept NFS-e, else 404
//   POST /nfse/{key}/eventos   {"pedidoRegistroEventoXmlGZipB64"}: 201 with "eventoXmlGZipB64"
// A test scripts a fixed answer or a handler per method and path instead.
class NfseNacionalTestServer {
 public:
  struct Pedido {
    QString metodo;
    QString path;
    QByteArray body;
    QByteArray contentType;
    QByteArray accept;
    QString chaveJson;  // the body's one key
    QString xml;        // its XML, unpacked
    QString certificadoCliente;
  };
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
  };
  using Handler = std::function<Resposta(const Pedido&)>;

  NfseNacionalTestServer();
  ~NfseNacionalTestServer();

  void start();
  void stop();
  QString baseUrl() const;  // "https://127.0.0.1:port/SefinNacional"

  void script(const QString& metodo, const QString& path, const Resposta& resposta);
  void responder(const QString& metodo, const QString& path, Handler handler);
  void clearScript(const QString& metodo, const QString& path);

  // The default authorisation of a DPS request (the DPS and its NFS-e are kept).
  Resposta autorizar(const Pedido& pedido);
  // An NFS-e XML as the authority returns it for the DPS, with that key and number.
  static QString xmlNfse(const QString& xmlDps, const QString& chave, qint64 numero, const QString& dhProc);
  static QByteArray compactar(const QString& xml);  // gzip + base64

  QList<Pedido> pedidos() const;
  QList<Pedido> pedidos(const QString& metodo, const QString& prefixo) const;
  // Key of the NFS-e kept for a DPS Id; empty when none.
  QString chaveDaDps(const QString& idDps) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
