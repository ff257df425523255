#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The tax authority's SOAP 1.2 web services on 127.0.0.1 over HTTPS with an ephemeral
// port. Like the real ones it requires a client certificate, here one issued by the test CA
// (TestCertificates), and speaks TLS 1.2. Every POST is recorded with what the client sent,
// whether its SOAP 1.2 envelope is well formed, and the client certificate's subject.
//
// Answers: by default 200 with a status-service result (cStat 107). Per path, a test can
// script a fixed answer (status, body, delay) or a handler that builds one from the request,
// which later transmissions use to play an authoriser. A request without the SOAP 1.2
// content type and action gets 415, a malformed envelope 400.
class SefazTestServer {
 public:
  struct Pedido {
    QString path;
    QByteArray body;
    QByteArray contentType;
    QByteArray userAgent;
    QString soapAction;  // the content type's action parameter
    bool envelopeValido = false;
    QString elementoDados;       // local name of the body's first element
    QString namespaceDados;      // its namespace
    QString cUF;                 // header's cUF, if any
    QString elementoCabecalho;   // local name of the header's first element, if any
    QString namespaceCabecalho;  // its namespace
    QString certificadoCliente;  // subject of the client certificate
  };
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/soap+xml; charset=utf-8";
    int delayMs = 0;

    // 200 with `conteudo` inside a SOAP 1.2 envelope's body
    static Resposta envelope(const QByteArray& conteudo, int status = 200);
    // a SOAP 1.2 fault (Reason/Text) with the given status
    static Resposta soapFault(const QString& texto, int status = 200);
  };
  using Handler = std::function<Resposta(const Pedido&)>;

  enum class CertificadoServidor {
    confiavel,  // issued by the test CA for 127.0.0.1
    outraCa,    // issued by a second CA: a client trusting the test CA refuses it
  };

  explicit SefazTestServer(CertificadoServidor certificado = CertificadoServidor::confiavel);
  ~SefazTestServer();

  void start();
  void stop();
  int port() const;
  // "127.0.0.1:port", the value the host settings take
  QString host() const;
  QString baseUrl() const;  // "https://127.0.0.1:port"

  // Answers of a path until cleared (the path as requested, query string left out).
  void script(const QString& path, const Resposta& resposta);
  void responder(const QString& path, Handler handler);
  void clearScript(const QString& path);
  // The answer of every path without one of its own (a program playing every service at once).
  void responderDemais(Handler handler);

  QList<Pedido> pedidos() const;
  // The time this server spent on the requests it answered, from reading one to answering it
  // (the TLS and the network not counted): a measurement on one core subtracts it.
  std::chrono::nanoseconds tempoAtendendo() const;
  // The CPU time of the threads that served its connections, the TLS handshakes and the
  // reading and answering included: on one core it is the authority's work, not the client's.
  std::chrono::nanoseconds tempoDeCpu() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
