#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "services/fiscal/fiscal_exception.h"

class Database;

// The tax authority's web services, in their fixed order.
enum class ServicoSefaz {
  autorizacao,
  retAutorizacao,
  consultaProtocolo,
  statusServico,
  recepcaoEvento,
  inutilizacao,
  distribuicaoDFe,
  consultaNaoEncerrados,
};
// The bare name ("retAutorizacao"), as error messages show it.
QString nomeServicoSefaz(ServicoSefaz servico);
// "ServicoSefaz.retAutorizacao"
QString servicoSefazTexto(ServicoSefaz servico);

// The virtual contingency authoriser (SVC) that serves a state's NF-e.
enum class TipoEmissaoNfe { svcAn, svcRs };
// "TipoEmissaoNfe.svcAn"
QString tipoEmissaoNfeTexto(TipoEmissaoNfe tipo);

// One web service to call: built only by the resolver.
class SefazEndpoint {
 public:
  const QString& url() const { return url_; }
  const QString& soapAction() const { return soapAction_; }
  // namespace of the message wrapper and of the `nfeCabecMsg` header
  const QString& namespaceMensagem() const { return namespace_; }
  // the authoriser key the URL came from: a state ("SP"), "SVRS", "SVAN", "SVC-AN" or "SVC-RS"
  const QString& autorizador() const { return autorizador_; }
  // "SefazEndpoint(SP · https://...)"
  QString toString() const;

 private:
  friend class SefazEndpointResolver;
  SefazEndpoint(QString url, QString soapAction, QString ns, QString autorizador)
      : url_(std::move(url)),
        soapAction_(std::move(soapAction)),
        namespace_(std::move(ns)),
        autorizador_(std::move(autorizador)) {}
  QString url_;
  QString soapAction_;
  QString namespace_;
  QString autorizador_;
};

class SefazEndpointNotFoundException : public FiscalException {
 public:
  explicit SefazEndpointNotFoundException(const QString& mensagem)
      : FiscalException(mensagem, QStringLiteral("ENDPOINT_NOT_FOUND")) {}
};

// The production and homologation host of every authoriser key, per model. Built-in
// defaults are the authorities' own hosts; each can be replaced by the setting
// "sefaz_host_<model>_<key>_<producao|homologacao>" (for example
// "sefaz_host_65_SVRS_homologacao"), whose value is a host, "host:port" or an https address.
class SefazHosts {
 public:
  static const SefazHosts& padrao();
  // The defaults with the settings given in `configuracoes` applied (an http address or
  // anything that is not a host is ignored).
  static SefazHosts daConfiguracao(const QVariantMap& configuracoes);
  // The settings of `database` (the process-wide one when null).
  static SefazHosts carregar(const std::shared_ptr<Database>& database = nullptr);

  // Every setting key, in the matrix's order.
  static QStringList chavesConfiguracao();
  static QString chaveConfiguracao(int modelo, const QString& autorizador, bool homologacao);

  // "https://host[:port]" of a key, or nothing for a key the model does not have.
  std::optional<QString> base(int modelo, const QString& autorizador, bool homologacao) const;

 private:
  QMap<QString, QString> bases_;  // setting key -> https base
};

// The fixed matrix of the tax authorities' web services (models 55, 65, 57 and 58): which
// authoriser serves a state, and the URL, SOAP action and namespace of each service.
class SefazEndpointResolver {
 public:
  static std::optional<SefazEndpoint> tryResolver(bool homologacao, int modelo, ServicoSefaz servico, const QString& uf,
                                                  const SefazHosts& hosts = SefazHosts::padrao());
  // Throws SefazEndpointNotFoundException where tryResolver gives nothing.
  static SefazEndpoint resolver(bool homologacao, int modelo, ServicoSefaz servico, const QString& uf,
                                const SefazHosts& hosts = SefazHosts::padrao());
  // Which SVC serves the state's NF-e; throws SefazEndpointNotFoundException for a state
  // outside the table.
  static TipoEmissaoNfe tipoContingenciaSvcParaUf(const QString& uf);

  // A model-55 document in SVC contingency goes to the state's SVC ("SVC-AN" or "SVC-RS",
  // the latter being the SVRS service); SVC-AN has no number voiding.
  static std::optional<SefazEndpoint> tryResolverSvc(bool homologacao, ServicoSefaz servico, const QString& uf,
                                                     const SefazHosts& hosts = SefazHosts::padrao());
  static SefazEndpoint resolverSvc(bool homologacao, ServicoSefaz servico, const QString& uf,
                                   const SefazHosts& hosts = SefazHosts::padrao());
};
