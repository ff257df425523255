#pragma once

// Private to the transmission's sources (fiscal_transmission_*.cpp).

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_client.h"

class FiscalDocumentoRepository;

struct FiscalTransmissionService::Impl {
  Dependencias deps;

  std::shared_ptr<Database> db() const;
  OutboxPort& outbox() const;
  FiscalAuditService& auditoria() const;
  QDateTime agora() const;  // UTC
  void esperar(qint64 ms) const;
  // The time limit of an exchange: the service's own, capped by the dependencies' limit.
  int prazo(int segundos) const;
  FiscalDocumentoRepository documentos() const;

  // The web service of a call: the state's authoriser, or for an NF-e in SVC contingency
  // (emission type "6" or "7") the state's SVC. Throws SefazEndpointNotFoundException.
  SefazEndpoint resolver(bool homologacao, int modelo, ServicoSefaz servico, const EmpresaModel& empresa,
                         const QString& tipoEmissao = QStringLiteral("1")) const;

  // The receipt query against an endpoint already resolved.
  SefazTransmissaoResultado consultarRecibo(const CertificadoCarregado& certificado, const SefazEndpoint& endpoint,
                                            bool homologacao, const QString& codigoUfIbge, const QString& recibo,
                                            const QString& xmlAssinado) const;
  // Writes the authority's answer to an authorisation on the document (through its
  // repository) and completes the result with the document as stored.
  SefazTransmissaoResultado registrarDesfecho(const CertificadoCarregado& certificado,
                                              const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                              bool homologacao, int modelo, const QString& xmlAssinado,
                                              SefazTransmissaoResultado resultado) const;
  // The status query against an endpoint already resolved.
  SefazConsultaResultado consultarChave(const CertificadoCarregado& certificado, const SefazEndpoint& endpoint,
                                        bool homologacao, const QString& codigoUfIbge, const QString& chave) const;
};

namespace fiscaltransmissao {

inline const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The text without its XML declarations, trimmed.
QString semDeclaracao(const QString& xml);
// An ISO-8601 date-time of an answer; nothing when unreadable.
std::optional<QDateTime> lerDataHora(const std::optional<QString>& texto);
// The emission type of a signed document (its `tpEmis`), "1" when none is found.
QString tipoEmissaoDoXml(const QString& xml);
// The emission type an access key carries (its 35th character), "1" for a short key.
QString tipoEmissaoDaChave(const QString& chave);
// "1" production, "2" homologation.
QString tpAmb(bool homologacao);

}  // namespace fiscaltransmissao
