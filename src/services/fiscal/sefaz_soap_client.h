#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "services/fiscal/fiscal_exception.h"

class SefazEndpoint;
class SefazSoapService;
struct CertificadoCarregado;

// No usable HTTP exchange (certificate, TLS, network, time limit), an HTTP error outside
// 500-599 ("TRANSPORT_ERROR"), or a success status with a blank body ("EMPTY_BODY").
class SefazTransportException : public FiscalException {
 public:
  SefazTransportException(const QString& mensagem, const QString& codigo) : FiscalException(mensagem, codigo) {}
};

// The authoriser answered but cannot serve: a SOAP fault ("SOAP_FAULT") or an HTTP status
// from 500 to 599 ("HTTP_503").
class SefazUnavailableException : public FiscalException {
 public:
  SefazUnavailableException(const QString& mensagem, const QString& codigo) : FiscalException(mensagem, codigo) {}
};

struct SefazSoapResposta {
  QString xml;
};

// What a call may set besides the message.
struct SefazSoapOpcoes {
  std::optional<QString> codigoUfIbge;  // two-digit IBGE code of the state: the header's cUF
  int timeoutSegundos = 30;
  QString versaoDados = QStringLiteral("4.00");
};

// Builds the SOAP 1.2 envelope of a message for an endpoint, sends it and turns the outcome
// into the answer's XML or a typed exception. No retry at this level.
class SefazSoapClient {
 public:
  static SefazSoapClient& instance();

  using Opcoes = SefazSoapOpcoes;

  // Blocking, for a worker thread. `elementoDados` is the body's wrapper: "nfeDadosMsg",
  // "cteDadosMsg" or "mdfeDadosMsg". Throws SefazTransportException or
  // SefazUnavailableException.
  SefazSoapResposta executarRequisicao(const SefazEndpoint& endpoint, const std::optional<QByteArray>& certificadoPfx,
                                       const std::optional<QString>& senhaCertificado,
                                       const std::optional<QString>& numeroSerie, const QString& elementoDados,
                                       const QString& xmlMensagem, const Opcoes& opcoes = {}) const;
  // The same with a loaded certificate.
  SefazSoapResposta executarRequisicao(const SefazEndpoint& endpoint, const CertificadoCarregado& certificado,
                                       const QString& elementoDados, const QString& xmlMensagem,
                                       const Opcoes& opcoes = {}) const;

  // One line, no XML declaration; "<soap12:Header/>" without a state code. The header is
  // `mdfeCabecMsg` for an "mdfeDadosMsg" body, `nfeCabecMsg` otherwise.
  static QString construirEnvelopeSoap12(const std::optional<QString>& codigoUfIbge, const SefazEndpoint& endpoint,
                                         const QString& elementoDados, const QString& versaoDados,
                                         const QString& xmlMensagem);
  // The trimmed text of the first element of that name (any prefix, any attributes, any
  // letter case) that holds no child element; nothing when there is none.
  static std::optional<QString> _extrairTag(const QString& xml, const QString& tag);

 private:
  explicit SefazSoapClient(const SefazSoapService& service) : service_(service) {}
  const SefazSoapService& service_;
};
