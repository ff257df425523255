// The tax authorities' web-service matrix of NF-e and NFC-e.
#include "services/fiscal/sefaz_endpoint_resolver.h"

#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Checks the look-up that turns environment, document model, service and state into a web-service
// endpoint with its address, authoriser, message namespace and SOAP action. The first argument is
// true for the test environment and false for production. One form of the look-up throws when the
// matrix has no entry and the other returns an empty optional, and both are held to the same
// cases. Contingency endpoints have their own entry points, and a set of configured hosts can
// replace the default ones.
const QStringList kUfs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The services that resolve for every state in models 55 and 65. Adding one here demands an
// address from each authoriser in both environments; the two services tested further down as not
// found must stay out.
const ServicoSefaz kServicosNfe[] = {ServicoSefaz::autorizacao,       ServicoSefaz::retAutorizacao,
                                     ServicoSefaz::consultaProtocolo, ServicoSefaz::statusServico,
                                     ServicoSefaz::recepcaoEvento,    ServicoSefaz::inutilizacao};

// Gives UTF-8 text that GoogleTest prints readably on failure and that compares by content with
// the plain literals, including those with accents.
std::string txtResolver(const QString& t) { return t.toStdString(); }

}  // namespace

// Who serves every state, for both models and both environments, and that every service
// of that authoriser resolves on its host.
TEST(SefazEndpointResolverTest, EveryStateHasItsAuthoriserForBothModels) {
  // The lists differ by BA, MG and PE, which authorise model 55 themselves but use SVRS for model
  // 65. A state's authoriser therefore cannot be worked out without the model.
  const QSet<QString> proprios55 = {"AM", "BA", "GO", "MG", "MS", "MT", "PE", "PR", "RS", "SP"};
  const QSet<QString> proprios65 = {"AM", "GO", "MS", "MT", "PR", "RS", "SP"};
  for (const QString& uf : kUfs) {
    // MA is the one state on SVAN, and only for model 55; under 65 it falls to SVRS like the
    // others without a service of their own.
    const QString esperado55 = proprios55.contains(uf) ? uf
                               : uf == "MA"            ? QStringLiteral("SVAN")
                                                       : QStringLiteral("SVRS");
    const QString esperado65 = proprios65.contains(uf) ? uf : QStringLiteral("SVRS");
    for (const ServicoSefaz servico : kServicosNfe) {
      for (const int modelo : {55, 65}) {
        // The throwing form is used on purpose: a gap in the matrix raises an exception and fails
        // the test instead of being passed over.
        const auto producao = SefazEndpointResolver::resolver(false, modelo, servico, uf);
        const auto homologacao = SefazEndpointResolver::resolver(true, modelo, servico, uf);
        const QString esperado = modelo == 55 ? esperado55 : esperado65;
        EXPECT_EQ(txtResolver(producao.autorizador()), txtResolver(esperado)) << txtResolver(uf) << modelo;
        EXPECT_EQ(txtResolver(homologacao.autorizador()), txtResolver(esperado)) << txtResolver(uf) << modelo;
        // one path on two hosts
        const QUrl p(producao.url());
        const QUrl h(homologacao.url());
        EXPECT_EQ(p.scheme(), "https");
        EXPECT_NE(txtResolver(p.host()), txtResolver(h.host()));
        // The query is part of the comparison because some addresses end in ?wsdl, and losing that
        // ending in one environment must show.
        EXPECT_EQ(txtResolver(p.path() + p.query()), txtResolver(h.path() + h.query()));
        EXPECT_EQ(txtResolver(producao.soapAction()), txtResolver(homologacao.soapAction()));
      }
    }
  }
}

// One URL per key of the matrix, and the namespace and action of each service.
TEST(SefazEndpointResolverTest, UrlsNamespacesAndActions) {
  struct Caso {
    bool homologacao;
    int modelo;
    ServicoSefaz servico;
    const char* uf;
    const char* url;
  };
  // Final path segments vary between authorisers in spelling, letter case and ending: the protocol
  // query is NfeConsulta4 for AM and MT but NFeConsultaProtocolo4 on SVAN. An address therefore
  // cannot be composed from the service name and has to be kept entry by entry. MA appears under
  // both models because its authoriser changes with the model.
  const Caso casos[] = {
      {false, 55, ServicoSefaz::autorizacao, "AM", "https://nfe.sefaz.am.gov.br/services2/services/NfeAutorizacao4"},
      {true, 65, ServicoSefaz::consultaProtocolo, "AM",
       "https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeConsulta4"},
      {false, 55, ServicoSefaz::statusServico, "BA",
       "https://nfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx"},
      {true, 65, ServicoSefaz::autorizacao, "GO", "https://homolog.sefaz.go.gov.br/nfe/services/NFeAutorizacao4?wsdl"},
      {false, 55, ServicoSefaz::recepcaoEvento, "MG", "https://nfe.fazenda.mg.gov.br/nfe2/services/NFeRecepcaoEvento4"},
      {true, 65, ServicoSefaz::inutilizacao, "MS", "https://hom.nfce.sefaz.ms.gov.br/ws/NFeInutilizacao4"},
      {true, 55, ServicoSefaz::consultaProtocolo, "MT",
       "https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeConsulta4?wsdl"},
      {true, 65, ServicoSefaz::recepcaoEvento, "MT",
       "https://homologacao.sefaz.mt.gov.br/nfcews/services/RecepcaoEvento4?wsdl"},
      {false, 55, ServicoSefaz::retAutorizacao, "PE",
       "https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeRetAutorizacao4"},
      {false, 65, ServicoSefaz::statusServico, "PR", "https://nfce.sefa.pr.gov.br/nfce/NFeStatusServico4?wsdl"},
      {false, 55, ServicoSefaz::inutilizacao, "RS",
       "https://nfe.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx"},
      {true, 55, ServicoSefaz::autorizacao, "SP", "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"},
      {false, 65, ServicoSefaz::recepcaoEvento, "SC",
       "https://nfce.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx"},
      {true, 55, ServicoSefaz::retAutorizacao, "DF",
       "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx"},
      {false, 55, ServicoSefaz::consultaProtocolo, "MA",
       "https://www.sefazvirtual.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx"},
      {true, 65, ServicoSefaz::autorizacao, "MA",
       "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
  };
  for (const Caso& c : casos) {
    const auto e = SefazEndpointResolver::resolver(c.homologacao, c.modelo, c.servico, c.uf);
    // The left side is a std::string, so this compares the characters and not two pointers.
    EXPECT_EQ(txtResolver(e.url()), c.url) << c.uf << " " << c.modelo;
  }

  struct Acao {
    ServicoSefaz servico;
    const char* ns;
    const char* operacao;
  };
  // The operation does not follow from the service name: consultaProtocolo calls nfeConsultaNF and
  // autorizacao calls nfeAutorizacaoLote.
  const Acao acoes[] = {
      {ServicoSefaz::autorizacao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4", "nfeAutorizacaoLote"},
      {ServicoSefaz::retAutorizacao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4",
       "nfeRetAutorizacaoLote"},
      {ServicoSefaz::consultaProtocolo, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4",
       "nfeConsultaNF"},
      {ServicoSefaz::statusServico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", "nfeStatusServicoNF"},
      {ServicoSefaz::recepcaoEvento, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4", "nfeRecepcaoEvento"},
      {ServicoSefaz::inutilizacao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4", "nfeInutilizacaoNF"},
  };
  for (const Acao& a : acoes) {
    // Model 65 is asked for, yet the namespaces are those of NF-e: both models share one set of
    // messages.
    const auto e = SefazEndpointResolver::resolver(false, 65, a.servico, "SP");
    EXPECT_EQ(txtResolver(e.namespaceMensagem()), a.ns);
    // The action is the namespace, a slash and the operation, so a change to a namespace must
    // reach the action too.
    EXPECT_EQ(txtResolver(e.soapAction()), std::string(a.ns) + "/" + a.operacao);
  }
  // Surrounding spaces and lower case are cleaned off before the look-up, so " sp " finds SP and
  // the endpoint reports the cleaned form.
  const auto sp = SefazEndpointResolver::resolver(true, 55, ServicoSefaz::statusServico, " sp ");
  EXPECT_EQ(txtResolver(sp.autorizador()), "SP");
  EXPECT_EQ(txtResolver(sp.toString()),
            "SefazEndpoint(SP · https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx)");
  EXPECT_EQ(txtResolver(servicoSefazTexto(ServicoSefaz::retAutorizacao)), "ServicoSefaz.retAutorizacao");
}

// What the matrix does not hold ends in ENDPOINT_NOT_FOUND, with the normalised state.
TEST(SefazEndpointResolverTest, ServicesAStateDoesNotOfferAreNotFound) {
  struct Caso {
    int modelo;
    ServicoSefaz servico;
    const char* uf;
  };
  // Several reasons end in the same result: a service not held for the model, an empty or unknown
  // state, and a model not held at all, such as 59. Model 58 takes events but not authorisation,
  // and its events still need a known state, so EX fails there as well.
  const Caso casos[] = {
      {55, ServicoSefaz::consultaNaoEncerrados, "SP"},
      {65, ServicoSefaz::consultaNaoEncerrados, "AC"},
      {55, ServicoSefaz::distribuicaoDFe, "SP"},
      {65, ServicoSefaz::distribuicaoDFe, "MA"},
      {55, ServicoSefaz::autorizacao, ""},
      {65, ServicoSefaz::statusServico, "EX"},
      {59, ServicoSefaz::statusServico, "SP"},
      {57, ServicoSefaz::inutilizacao, "SP"},
      {57, ServicoSefaz::retAutorizacao, "BA"},
      {57, ServicoSefaz::autorizacao, "EX"},
      {58, ServicoSefaz::autorizacao, "SP"},
      {58, ServicoSefaz::recepcaoEvento, "EX"},
  };
  for (const Caso& c : casos) {
    for (const bool homologacao : {false, true}) {
      // The optional form must come back empty for exactly the keys on which the other form
      // throws, in both environments.
      EXPECT_FALSE(SefazEndpointResolver::tryResolver(homologacao, c.modelo, c.servico, c.uf).has_value()) << c.uf;
      try {
        SefazEndpointResolver::resolver(homologacao, c.modelo, c.servico, c.uf);
        // Reached only if the call returned normally. The handler takes just the not-found type,
        // so any other exception escapes it and fails the test.
        ADD_FAILURE() << c.uf << " " << c.modelo;
      } catch (const SefazEndpointNotFoundException& e) {
        EXPECT_EQ(txtResolver(e.codigo()), "ENDPOINT_NOT_FOUND");
      }
    }
  }
  try {
    // The state goes in as " rj" and comes out as RJ in the message: it is normalised before the
    // error is built, not only for the look-up.
    SefazEndpointResolver::resolver(false, 55, ServicoSefaz::consultaNaoEncerrados, " rj");
    ADD_FAILURE();
  } catch (const SefazEndpointNotFoundException& e) {
    // The message names the service by its bare name, without the ServicoSefaz prefix that
    // servicoSefazTexto adds.
    EXPECT_EQ(txtResolver(e.mensagem()),
              "Serviço fiscal \"consultaNaoEncerrados\" não disponível ou inexistente para UF=\"RJ\" e Modelo=55 na "
              "matriz oficial da SEFAZ.");
    EXPECT_EQ(txtResolver(e.toString()), "FiscalException [ENDPOINT_NOT_FOUND]: " + txtResolver(e.mensagem()));
  }
}

// The SVC of each state, and the SVC endpoints a contingency document goes to.
TEST(SefazEndpointResolverTest, ContingencyAuthoriserOfEveryState) {
  // This set does not follow from the normal authorisers. MG and SP authorise for themselves but
  // fall back to SVC-AN, while CE and MA, which do not, fall back to SVC-RS. It must be kept as a
  // list of its own.
  const QSet<QString> svcRs = {"AM", "BA", "CE", "GO", "MA", "MS", "MT", "PE", "PR", "RS"};
  for (const QString& uf : kUfs) {
    const TipoEmissaoNfe esperado = svcRs.contains(uf) ? TipoEmissaoNfe::svcRs : TipoEmissaoNfe::svcAn;
    EXPECT_EQ(SefazEndpointResolver::tipoContingenciaSvcParaUf(uf.toLower()), esperado) << txtResolver(uf);
    // No model is passed, since this contingency serves model 55 only; the error message checked
    // below names that model as well.
    const auto e = SefazEndpointResolver::resolverSvc(true, ServicoSefaz::autorizacao, uf);
    if (esperado == TipoEmissaoNfe::svcAn) {
      EXPECT_EQ(txtResolver(e.autorizador()), "SVC-AN");
      EXPECT_EQ(txtResolver(e.url()), "https://hom.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx");
      // SVC-AN does no number voiding
      EXPECT_FALSE(SefazEndpointResolver::tryResolverSvc(true, ServicoSefaz::inutilizacao, uf));
    } else {
      EXPECT_EQ(txtResolver(e.autorizador()), "SVC-RS");
      // The address is on the same host that serves SVRS for model 55, so only the authoriser name
      // tells the two apart.
      EXPECT_EQ(txtResolver(e.url()), "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
      // Voiding separates the two contingency services: SVC-RS offers it and SVC-AN does not, so a
      // caller must be ready for an empty result depending on the state.
      EXPECT_TRUE(SefazEndpointResolver::tryResolverSvc(true, ServicoSefaz::inutilizacao, uf));
    }
  }
  EXPECT_EQ(txtResolver(tipoEmissaoNfeTexto(SefazEndpointResolver::tipoContingenciaSvcParaUf(" ce"))),
            "TipoEmissaoNfe.svcRs");
  // The production counterpart of the SVC-AN address above, reached with a lower-case state; only
  // the host differs between environments.
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolverSvc(false, ServicoSefaz::statusServico, "sp").url()),
            "https://www.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx");
  try {
    // A state outside the list has no default contingency. The call throws, and the message
    // carries CONTINGENCIA_SVC where a service name would stand.
    SefazEndpointResolver::tipoContingenciaSvcParaUf("ex");
    ADD_FAILURE();
  } catch (const SefazEndpointNotFoundException& e) {
    EXPECT_EQ(txtResolver(e.mensagem()),
              "Serviço fiscal \"CONTINGENCIA_SVC\" não disponível ou inexistente para UF=\"EX\" e Modelo=55 na "
              "matriz oficial da SEFAZ.");
  }
  // An empty state fails here too: resolverSvc needs the state to choose between the two services
  // before it can look for an address.
  EXPECT_THROW(SefazEndpointResolver::resolverSvc(false, ServicoSefaz::statusServico, ""),
               SefazEndpointNotFoundException);
}

// The CT-e (model 57): five states authorise their own, the others through SVRS; the services and
// namespaces of layout 4.00.
TEST(SefazEndpointResolverTest, CteAutorizadoresEServicos) {
  struct Caso {
    const char* uf;
    const char* autorizador;
    const char* url;
  };
  // RS and BA authorise their own NF-e but go through SVRS for CT-e, so the authoriser lists of
  // models 55 and 65 must not be reused for model 57. The state " pr" shows that normalisation
  // applies to this model too.
  const Caso casos[] = {
      {"SP", "SP", "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/CTeRecepcaoSincV4.asmx"},
      {" pr", "PR", "https://homologacao.cte.fazenda.pr.gov.br/cte4/CTeRecepcaoSincV4"},
      {"MG", "MG", "https://hcte.fazenda.mg.gov.br/cte/services/CTeRecepcaoSincV4"},
      {"RS", "SVRS", "https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx"},
      {"BA", "SVRS", "https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx"},
  };
  for (const Caso& c : casos) {
    const SefazEndpoint e = SefazEndpointResolver::resolver(true, 57, ServicoSefaz::autorizacao, c.uf);
    EXPECT_EQ(txtResolver(e.autorizador()), c.autorizador) << c.uf;
    EXPECT_EQ(txtResolver(e.url()), c.url) << c.uf;
    // Namespace and action are the same for every authoriser, though the addresses differ.
    // Authorisation goes to the CTeRecepcaoSincV4 service with the operation cteRecepcao, and
    // retAutorizacao has no entry for this model.
    EXPECT_EQ(txtResolver(e.namespaceMensagem()), "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4");
    EXPECT_EQ(txtResolver(e.soapAction()), "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4/cteRecepcao");
  }
  // Covers MT, which has a host of its own, together with a second service and the production
  // environment, none of which the cases above reach.
  const SefazEndpoint evento = SefazEndpointResolver::resolver(false, 57, ServicoSefaz::recepcaoEvento, "MT");
  EXPECT_EQ(txtResolver(evento.url()), "https://cte.sefaz.mt.gov.br/ctews2/services/CTeRecepcaoEventoV4");
  EXPECT_EQ(txtResolver(evento.soapAction()),
            "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4/cteRecepcaoEvento");
}

// Every state's manifest events go to SVRS's MDF-e event reception.
TEST(SefazEndpointResolverTest, MdfeEventosDeTodoEstadoNoSvrs) {
  // The state has no influence on the address here, but it must still be one of the known ones, as
  // the EX case among the services not found shows.
  for (const QString& uf : kUfs) {
    for (const bool homologacao : {true, false}) {
      const SefazEndpoint e = SefazEndpointResolver::resolver(homologacao, 58, ServicoSefaz::recepcaoEvento, uf);
      EXPECT_EQ(txtResolver(e.autorizador()), "SVRS") << txtResolver(uf);
      // The MDF-e path names the service without a trailing 4 or V4, unlike the NF-e and CT-e
      // addresses, so no common suffix can be assumed.
      EXPECT_EQ(txtResolver(e.url()), homologacao
                                          ? "https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"
                                          : "https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx");
      EXPECT_EQ(txtResolver(e.soapAction()),
                "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento/mdfeRecepcaoEvento");
    }
  }
}

// The hosts are settings: a host, host:port or an https address replaces one key's host;
// anything else keeps the default.
TEST(SefazEndpointResolverTest, HostsComeFromTheSettings) {
  // The number of keys is pinned, so adding or dropping an authoriser for a model means updating
  // it here.
  EXPECT_EQ(SefazHosts::chavesConfiguracao().size(), 56);
  // A key is made of model, authoriser and environment, and the authoriser is the one that
  // answers, not the state: the SVRS entry moves every state it serves. Three values are usable: a
  // host with port, an https address and a bare host. The http address and the text with spaces
  // are not, and they are ignored without an error.
  const QVariantMap config = {
      {"sefaz_host_65_SVRS_homologacao", "127.0.0.1:4443"},
      {"sefaz_host_55_SP_producao", "https://nfe.exemplo.local:8443/"},
      {"sefaz_host_55_SVRS_homologacao", "http://inseguro.local"},
      {"sefaz_host_55_MG_producao", "host com espaço"},
      {"sefaz_host_55_SVC-AN_homologacao", "svc.local"},
  };
  const SefazHosts hosts = SefazHosts::daConfiguracao(config);
  // PI is served by SVRS, so the SVRS key applies to it. Only the host and port change; the path
  // stays that of the matrix.
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::statusServico, "PI", hosts).url()),
            "https://127.0.0.1:4443/ws/NfeStatusServico/NfeStatusServico4.asmx");
  // Scheme and closing slash are stripped from the setting before the path is added, so the result
  // has no double slash.
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolver(false, 55, ServicoSefaz::statusServico, "SP", hosts).url()),
            "https://nfe.exemplo.local:8443/ws/nfestatusservico4.asmx");
  // An http address does not turn off encryption: the entry is dropped and the default https host
  // answers.
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::statusServico, "PI", hosts).url()),
            "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolver(false, 55, ServicoSefaz::statusServico, "MG", hosts).url()),
            "https://nfe.fazenda.mg.gov.br/nfe2/services/NFeStatusServico4");
  // Contingency hosts are configured under their own authoriser name, so the SP key set above for
  // normal use has no effect on this address.
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolverSvc(true, ServicoSefaz::statusServico, "SP", hosts).url()),
            "https://svc.local/NFeStatusServico4/NFeStatusServico4.asmx");
  // the other environment of a key keeps its own host
  EXPECT_EQ(txtResolver(SefazEndpointResolver::resolver(false, 65, ServicoSefaz::statusServico, "PI", hosts).url()),
            "https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");
}
