/*
 * Turns an environment, a document model, a service and a state into the URL, SOAP action and
 * namespace needed to call the tax authority. The state and model first select an authoriser key;
 * model and key then select a row of a constant matrix, and the service selects a path column in
 * that row. The host comes from a SefazHosts object rather than straight from the row, so
 * configured addresses can replace the defaults while paths stay fixed. Contingency calls choose
 * their key from a separate state list and then share the same assembly step. The try variants
 * give nothing when a step has no answer, and their counterparts turn that into an exception.
 */
#include "services/fiscal/sefaz_endpoint_resolver.h"

#include "core/utils/log.h"
#include "repositories/configuracao_repository.h"

#include <QUrl>

#include <array>

namespace {

// Start of the XML namespaces and SOAP actions. It is an identifier compared as text and no
// connection is opened to it here, so its scheme must stay as written even though the service
// hosts use https.
constexpr const char* kPortalFiscal = "http://www.portalfiscal.inf.br";

// order of the path columns below
constexpr std::array<ServicoSefaz, 6> kColunasCaminho = {
    ServicoSefaz::autorizacao,       ServicoSefaz::retAutorizacao, ServicoSefaz::inutilizacao,
    ServicoSefaz::consultaProtocolo, ServicoSefaz::statusServico,  ServicoSefaz::recepcaoEvento,
};

// One authoriser for one document model; modelo and chave together identify the row. The URL is
// plain concatenation of base, prefixo and resto, so prefixo must begin and end with a slash and
// the resto entries must not begin with one. The two host names carry no scheme and serve only to
// fill the defaults in SefazHosts::padrao.
struct LinhaMatriz {
  int modelo;
  const char* chave;
  const char* producao;
  const char* homologacao;
  const char* prefixo;
  std::array<const char*, 6> resto;  // nullptr: the key does not offer the service
};

// Entries are matched to services by position alone, so reordering this list without
// kColunasCaminho would send a request to another service's path. The mixed letter case is part of
// each path, which a server may treat as case sensitive.
constexpr std::array<const char*, 6> kRestoRs = {
    "NfeAutorizacao/NFeAutorizacao4.asmx",     "NfeRetAutorizacao/NFeRetAutorizacao4.asmx",
    "nfeinutilizacao/nfeinutilizacao4.asmx",   "NfeConsulta/NfeConsulta4.asmx",
    "NfeStatusServico/NfeStatusServico4.asmx", "recepcaoevento/recepcaoevento4.asmx"};
// File names only: the rows using this list hold the whole directory in prefixo.
constexpr std::array<const char*, 6> kRestoSp = {"nfeautorizacao4.asmx",   "nferetautorizacao4.asmx",
                                                 "nfeinutilizacao4.asmx",  "nfeconsultaprotocolo4.asmx",
                                                 "nfestatusservico4.asmx", "nferecepcaoevento4.asmx"};
constexpr std::array<const char*, 6> kRestoAsmx = {
    "NFeAutorizacao4/NFeAutorizacao4.asmx",     "NFeRetAutorizacao4/NFeRetAutorizacao4.asmx",
    "NFeInutilizacao4/NFeInutilizacao4.asmx",   "NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx",
    "NFeStatusServico4/NFeStatusServico4.asmx", "NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"};
// The null third entry is inutilizacao. A contingency request for that service from a state served
// by SVC-AN therefore ends without an endpoint.
constexpr std::array<const char*, 6> kRestoSvcAn = {"NFeAutorizacao4/NFeAutorizacao4.asmx",
                                                    "NFeRetAutorizacao4/NFeRetAutorizacao4.asmx",
                                                    nullptr,
                                                    "NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx",
                                                    "NFeStatusServico4/NFeStatusServico4.asmx",
                                                    "NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"};
constexpr std::array<const char*, 6> kRestoNfe4 = {"NFeAutorizacao4",       "NFeRetAutorizacao4", "NFeInutilizacao4",
                                                   "NFeConsultaProtocolo4", "NFeStatusServico4",  "NFeRecepcaoEvento4"};
// Same names as kRestoNfe4 with the query kept as part of the address. This suffix is why the
// pieces are joined as text and not through a path-only helper.
constexpr std::array<const char*, 6> kRestoNfe4Wsdl = {"NFeAutorizacao4?wsdl",   "NFeRetAutorizacao4?wsdl",
                                                       "NFeInutilizacao4?wsdl",  "NFeConsultaProtocolo4?wsdl",
                                                       "NFeStatusServico4?wsdl", "NFeRecepcaoEvento4?wsdl"};
// Close to kRestoNfe4 but not interchangeable: the prefix is spelt Nfe, the protocol query is
// NfeConsulta4 and the event entry has no prefix at all.
constexpr std::array<const char*, 6> kRestoAm = {"NfeAutorizacao4", "NfeRetAutorizacao4", "NfeInutilizacao4",
                                                 "NfeConsulta4",    "NfeStatusServico4",  "RecepcaoEvento4"};
constexpr std::array<const char*, 6> kRestoMt = {"NfeAutorizacao4?wsdl",   "NfeRetAutorizacao4?wsdl",
                                                 "NfeInutilizacao4?wsdl",  "NfeConsulta4?wsdl",
                                                 "NfeStatusServico4?wsdl", "RecepcaoEvento4?wsdl"};

// CT-e 4.00 (model 57): synchronous authorisation, query, status and events
constexpr std::array<const char*, 6> kRestoCteSp = {"CTeRecepcaoSincV4.asmx", nullptr, nullptr,
                                                    "CTeConsultaV4.asmx",     "CTeStatusServicoV4.asmx",
                                                    "CTeRecepcaoEventoV4.asmx"};
// The nulls for retAutorizacao and inutilizacao agree with operacaoCte, which has no operation for
// them either. A service needs both an operation and a path to resolve, so adding one means
// changing both places.
constexpr std::array<const char*, 6> kRestoCteRs = {"CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx",
                                                    nullptr,
                                                    nullptr,
                                                    "CTeConsultaV4/CTeConsultaV4.asmx",
                                                    "CTeStatusServicoV4/CTeStatusServicoV4.asmx",
                                                    "CTeRecepcaoEventoV4/CTeRecepcaoEventoV4.asmx"};
constexpr std::array<const char*, 6> kRestoCte = {"CTeRecepcaoSincV4", nullptr, nullptr,
                                                  "CTeConsultaV4",     "CTeStatusServicoV4", "CTeRecepcaoEventoV4"};

// MDF-e 3.00 (model 58): the events only; every state's manifests are authorised by SVRS
constexpr std::array<const char*, 6> kRestoMdfe = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   "MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"};

// "SVC-RS" is the SVRS service under another name: it is resolved from the SVRS row.
const LinhaMatriz kMatriz[] = {
    {55, "AM", "nfe.sefaz.am.gov.br", "homnfe.sefaz.am.gov.br", "/services2/services/", kRestoAm},
    {55, "BA", "nfe.sefaz.ba.gov.br", "hnfe.sefaz.ba.gov.br", "/webservices/", kRestoAsmx},
    {55, "GO", "nfe.sefaz.go.gov.br", "homolog.sefaz.go.gov.br", "/nfe/services/", kRestoNfe4Wsdl},
    {55, "MG", "nfe.fazenda.mg.gov.br", "hnfe.fazenda.mg.gov.br", "/nfe2/services/", kRestoNfe4},
    {55, "MS", "nfe.sefaz.ms.gov.br", "hom.nfe.sefaz.ms.gov.br", "/ws/", kRestoNfe4},
    {55, "MT", "nfe.sefaz.mt.gov.br", "homologacao.sefaz.mt.gov.br", "/nfews/v2/services/", kRestoMt},
    {55, "PE", "nfe.sefaz.pe.gov.br", "nfehomolog.sefaz.pe.gov.br", "/nfe-service/services/", kRestoNfe4},
    {55, "PR", "nfe.sefa.pr.gov.br", "homologacao.nfe.sefa.pr.gov.br", "/nfe/", kRestoNfe4Wsdl},
    {55, "RS", "nfe.sefazrs.rs.gov.br", "nfe-homologacao.sefazrs.rs.gov.br", "/ws/", kRestoRs},
    {55, "SP", "nfe.fazenda.sp.gov.br", "homologacao.nfe.fazenda.sp.gov.br", "/ws/", kRestoSp},
    {55, "SVRS", "nfe.svrs.rs.gov.br", "nfe-homologacao.svrs.rs.gov.br", "/ws/", kRestoRs},
    {55, "SVAN", "www.sefazvirtual.fazenda.gov.br", "hom.sefazvirtual.fazenda.gov.br", "/", kRestoAsmx},
    {55, "SVC-AN", "www.svc.fazenda.gov.br", "hom.svc.fazenda.gov.br", "/", kRestoSvcAn},
    {65, "AM", "nfce.sefaz.am.gov.br", "homnfce.sefaz.am.gov.br", "/nfce-services/services/", kRestoAm},
    {65, "GO", "nfe.sefaz.go.gov.br", "homolog.sefaz.go.gov.br", "/nfe/services/", kRestoNfe4Wsdl},
    {65, "MS", "nfce.sefaz.ms.gov.br", "hom.nfce.sefaz.ms.gov.br", "/ws/", kRestoNfe4},
    {65, "MT", "nfce.sefaz.mt.gov.br", "homologacao.sefaz.mt.gov.br", "/nfcews/services/", kRestoMt},
    {65, "PR", "nfce.sefa.pr.gov.br", "homologacao.nfce.sefa.pr.gov.br", "/nfce/", kRestoNfe4Wsdl},
    {65, "RS", "nfce.sefazrs.rs.gov.br", "nfce-homologacao.sefazrs.rs.gov.br", "/ws/", kRestoRs},
    {65, "SP", "nfce.fazenda.sp.gov.br", "homologacao.nfce.fazenda.sp.gov.br", "/ws/", kRestoSp},
    {65, "SVRS", "nfce.svrs.rs.gov.br", "nfce-homologacao.svrs.rs.gov.br", "/ws/", kRestoRs},
    {57, "MG", "cte.fazenda.mg.gov.br", "hcte.fazenda.mg.gov.br", "/cte/services/", kRestoCte},
    {57, "MS", "producao.cte.ms.gov.br", "homologacao.cte.ms.gov.br", "/ws/", kRestoCte},
    {57, "MT", "cte.sefaz.mt.gov.br", "homologacao.sefaz.mt.gov.br", "/ctews2/services/", kRestoCte},
    {57, "PR", "cte.fazenda.pr.gov.br", "homologacao.cte.fazenda.pr.gov.br", "/cte4/", kRestoCte},
    {57, "SP", "nfe.fazenda.sp.gov.br", "homologacao.nfe.fazenda.sp.gov.br", "/CTeWS/WS/", kRestoCteSp},
    {57, "SVRS", "cte.svrs.rs.gov.br", "cte-homologacao.svrs.rs.gov.br", "/ws/", kRestoCteRs},
    {58, "SVRS", "mdfe.svrs.rs.gov.br", "mdfe-homologacao.svrs.rs.gov.br", "/ws/", kRestoMdfe},
};

// The key must match exactly, including case. The result points into the constant table, so it
// stays valid for the whole run and the caller must not free it; null means the model has no such
// authoriser.
const LinhaMatriz* linhaDaMatriz(int modelo, const QString& chave) {
  for (const LinhaMatriz& l : kMatriz) {
    if (l.modelo == modelo && chave == QLatin1String(l.chave)) return &l;
  }
  return nullptr;
}

// Authoriser of each state, by model: own authoriser, else "SVAN" or "SVRS".
QString chaveAutorizador(int modelo, const QString& uf) {
  // A state in this list returns its own code as the key, so it also needs a model 55 row in
  // kMatriz; without one, resolution would end empty. The three model 55 lists together also serve
  // models 57 and 58 as the set of known states, so removing a state here affects those models
  // too.
  static const QStringList proprios55 = {"AM", "BA", "GO", "MG", "MS", "MT", "PE", "PR", "RS", "SP"};
  static const QStringList svan55 = {"MA"};
  static const QStringList svrs55 = {"AC", "AL", "AP", "CE", "DF", "ES", "PA", "PB",
                                     "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "TO"};
  // Kept apart from the model 55 lists because the split differs: BA, MG and PE have their own
  // authoriser for model 55 but use SVRS for 65, and MA goes from SVAN to SVRS.
  static const QStringList proprios65 = {"AM", "GO", "MS", "MT", "PR", "RS", "SP"};
  static const QStringList svrs65 = {"AC", "AL", "AP", "BA", "CE", "DF", "ES", "MA", "MG", "PA",
                                     "PB", "PE", "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "TO"};
  if (modelo == 55) {
    if (proprios55.contains(uf)) return uf;
    if (svan55.contains(uf)) return QStringLiteral("SVAN");
    if (svrs55.contains(uf)) return QStringLiteral("SVRS");
  } else if (modelo == 65) {
    if (proprios65.contains(uf)) return uf;
    if (svrs65.contains(uf)) return QStringLiteral("SVRS");
  } else if (modelo == 57) {
    static const QStringList proprios57 = {"MG", "MS", "MT", "PR", "SP"};
    // Must come before the general test below, whose lists also contain these five states.
    // Otherwise SP, for example, would get SVRS instead of its own row.
    if (proprios57.contains(uf)) return uf;
    if (proprios55.contains(uf) || svan55.contains(uf) || svrs55.contains(uf)) return QStringLiteral("SVRS");
  } else if (modelo == 58) {
    if (proprios55.contains(uf) || svan55.contains(uf) || svrs55.contains(uf)) return QStringLiteral("SVRS");
  }
  // Reached for a model not handled above or a state missing from its lists. Callers treat the
  // empty key as not found.
  return {};
}

// The two variable parts of a SOAP call: caminho completes the namespace, and nome is added after
// a slash to form the action.
struct Operacao {
  const char* caminho;
  const char* nome;
};

// Serves models 55 and 65 alike. An operation found here is not yet an endpoint, because the
// service must also have a path column in the matrix row. The switch has no default, so a compiler
// that checks enum switches can point out a newly added service.
std::optional<Operacao> operacaoNfe(ServicoSefaz servico) {
  switch (servico) {
    case ServicoSefaz::autorizacao:
      return Operacao{"/nfe/wsdl/NFeAutorizacao4", "nfeAutorizacaoLote"};
    case ServicoSefaz::retAutorizacao:
      return Operacao{"/nfe/wsdl/NFeRetAutorizacao4", "nfeRetAutorizacaoLote"};
    case ServicoSefaz::consultaProtocolo:
      return Operacao{"/nfe/wsdl/NFeConsultaProtocolo4", "nfeConsultaNF"};
    case ServicoSefaz::statusServico:
      return Operacao{"/nfe/wsdl/NFeStatusServico4", "nfeStatusServicoNF"};
    case ServicoSefaz::recepcaoEvento:
      return Operacao{"/nfe/wsdl/NFeRecepcaoEvento4", "nfeRecepcaoEvento"};
    case ServicoSefaz::inutilizacao:
      return Operacao{"/nfe/wsdl/NFeInutilizacao4", "nfeInutilizacaoNF"};
    case ServicoSefaz::distribuicaoDFe:
      return Operacao{"/nfe/wsdl/NFeDistribuicaoDFe", "nfeDistDFeInteresse"};
    case ServicoSefaz::consultaNaoEncerrados:
      break;
  }
  return std::nullopt;
}

// The MDF-e 3.00 event reception, as its service description publishes it.
std::optional<Operacao> operacaoMdfe(ServicoSefaz servico) {
  // Matches the single filled column of kRestoMdfe; other services stop here before the matrix is
  // consulted.
  if (servico == ServicoSefaz::recepcaoEvento) return Operacao{"/mdfe/wsdl/MDFeRecepcaoEvento", "mdfeRecepcaoEvento"};
  return std::nullopt;
}

// The CT-e 4.00 web services, as their service descriptions publish them.
std::optional<Operacao> operacaoCte(ServicoSefaz servico) {
  // autorizacao maps to the synchronous reception, which answers in the same call, so there is no
  // separate result query and retAutorizacao falls to the default.
  switch (servico) {
    case ServicoSefaz::autorizacao:
      return Operacao{"/cte/wsdl/CTeRecepcaoSincV4", "cteRecepcao"};
    case ServicoSefaz::consultaProtocolo:
      return Operacao{"/cte/wsdl/CTeConsultaV4", "cteConsultaCT"};
    case ServicoSefaz::statusServico:
      return Operacao{"/cte/wsdl/CTeStatusServicoV4", "cteStatusServicoCT"};
    case ServicoSefaz::recepcaoEvento:
      return Operacao{"/cte/wsdl/CTeRecepcaoEventoV4", "cteRecepcaoEvento"};
    default:
      break;
  }
  return std::nullopt;
}

// The state lists are upper case and compared exactly, so " sp " has to become "SP" before any
// lookup.
QString normalizarUf(const QString& uf) { return uf.trimmed().toUpper(); }

// The two texts fill the first two markers in one call, and the number then fills the remaining
// one. The text is in Portuguese and becomes the message of the exception thrown by the resolvers.
QString mensagemNaoEncontrado(const QString& servico, const QString& uf, int modelo) {
  return QStringLiteral(
             "Serviço fiscal \"%1\" não disponível ou inexistente para UF=\"%2\" e Modelo=%3 na matriz "
             "oficial da SEFAZ.")
      .arg(servico, uf)
      .arg(modelo);
}

// Holds no authoriser name, because the same SVRS row is reported as "SVRS" in normal use and as
// "SVC-RS" in contingency. The caller adds the label.
struct PartesEndpoint {
  QString url;
  QString acao;
  QString ns;
};

// URL, action and namespace of a service under a key of the matrix.
std::optional<PartesEndpoint> montarPartesEndpoint(bool homologacao, int modelo, ServicoSefaz servico,
                                                   const QString& chave, const SefazHosts& hosts) {
  // Any model other than 57 and 58 takes the NF-e operations here; an unknown model is stopped by
  // the row lookup that follows.
  const auto operacao =
      modelo == 57 ? operacaoCte(servico) : (modelo == 58 ? operacaoMdfe(servico) : operacaoNfe(servico));
  if (!operacao) return std::nullopt;
  const LinhaMatriz* linha = linhaDaMatriz(modelo, chave);
  if (!linha) return std::nullopt;
  // Stays null in two cases: the row holds null for the service, or the service has no column at
  // all, as with distribuicaoDFe.
  const char* resto = nullptr;
  for (size_t i = 0; i < kColunasCaminho.size(); ++i) {
    if (kColunasCaminho[i] == servico) resto = linha->resto[i];
  }
  if (!resto) return std::nullopt;
  // Asks hosts and not the row, since this is where a configured address takes effect. The base
  // has no trailing slash, which prefixo supplies.
  const auto base = hosts.base(modelo, chave, homologacao);
  if (!base) return std::nullopt;
  const QString ns = QString::fromLatin1(kPortalFiscal) + QString::fromLatin1(operacao->caminho);
  // For model 55, key "SP" and autorizacao, the base is followed by "/ws/" and
  // "nfeautorizacao4.asmx". The namespace ends in "/nfe/wsdl/NFeAutorizacao4" and the action is
  // that namespace plus "/nfeAutorizacaoLote".
  return PartesEndpoint{*base + QString::fromLatin1(linha->prefixo) + QString::fromLatin1(resto),
                        ns + QLatin1Char('/') + QString::fromLatin1(operacao->nome), ns};
}

// "https://host[:port]" from a host, "host:port" or an https address; nothing otherwise.
std::optional<QString> baseDeHost(QString valor) {
  // Spaces go first so that the slashes before them can be found: "servidor:8443/ " becomes
  // "servidor:8443". Removing the slashes also keeps a bare trailing slash from counting as a path
  // below.
  valor = valor.trimmed();
  while (valor.endsWith(QLatin1Char('/'))) valor.chop(1);
  if (valor.isEmpty()) return std::nullopt;
  // Added before parsing because QUrl would otherwise read "servidor:8443" as a scheme named
  // "servidor". A value with another scheme, such as http, is left alone here and refused by the
  // scheme test.
  if (!valor.contains(QStringLiteral("://"))) valor = QStringLiteral("https://") + valor;
  const QUrl url(valor, QUrl::StrictMode);
  // Strict mode makes malformed text invalid instead of repairing it. A path, query or fragment is
  // refused because the matrix prefix is appended directly to the result, and credentials in the
  // address are refused too.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !(url.path().isEmpty()) ||
      url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
    return std::nullopt;
  }
  // The encoded form turns an international host name into its ASCII form. Rebuilding the base
  // from parsed parts also drops differences in how the value was typed.
  QString base = QStringLiteral("https://") + url.host(QUrl::FullyEncoded);
  // Only an IPv6 literal has a colon in its host, and QUrl returns it without brackets. They are
  // put back so the port stays distinguishable: "[::1]:8443" gives a base ending in "[::1]:8443".
  if (url.host().contains(QLatin1Char(':'))) base = QStringLiteral("https://[") + url.host() + QLatin1Char(']');
  // QUrl reports -1 when the address names no port; the base then has none and the https default
  // applies.
  if (url.port() > 0) base += QLatin1Char(':') + QString::number(url.port());
  return base;
}

}  // namespace

// These names appear in the not-found message and in servicoSefazTexto. The last one is returned
// after the switch, so the function has a value on every path.
QString nomeServicoSefaz(ServicoSefaz servico) {
  switch (servico) {
    case ServicoSefaz::autorizacao:
      return QStringLiteral("autorizacao");
    case ServicoSefaz::retAutorizacao:
      return QStringLiteral("retAutorizacao");
    case ServicoSefaz::consultaProtocolo:
      return QStringLiteral("consultaProtocolo");
    case ServicoSefaz::statusServico:
      return QStringLiteral("statusServico");
    case ServicoSefaz::recepcaoEvento:
      return QStringLiteral("recepcaoEvento");
    case ServicoSefaz::inutilizacao:
      return QStringLiteral("inutilizacao");
    case ServicoSefaz::distribuicaoDFe:
      return QStringLiteral("distribuicaoDFe");
    case ServicoSefaz::consultaNaoEncerrados:
      break;
  }
  return QStringLiteral("consultaNaoEncerrados");
}

QString servicoSefazTexto(ServicoSefaz servico) { return QStringLiteral("ServicoSefaz.") + nomeServicoSefaz(servico); }

QString tipoEmissaoNfeTexto(TipoEmissaoNfe tipo) {
  return tipo == TipoEmissaoNfe::svcAn ? QStringLiteral("TipoEmissaoNfe.svcAn")
                                       : QStringLiteral("TipoEmissaoNfe.svcRs");
}

// Leaves out the action and namespace; the authoriser label and URL are enough to tell normal
// service from contingency in a text.
QString SefazEndpoint::toString() const {
  return QStringLiteral("SefazEndpoint(") + autorizador_ + QStringLiteral(" · ") + url_ + QLatin1Char(')');
}

// --- hosts

QString SefazHosts::chaveConfiguracao(int modelo, const QString& autorizador, bool homologacao) {
  // Builds names such as "sefaz_host_55_SP_producao". The same text is the lookup key inside
  // bases_ and the name of the setting, so changing the format would leave saved overrides
  // unmatched and the defaults would quietly return.
  return QStringLiteral("sefaz_host_%1_%2_%3")
      .arg(modelo)
      .arg(autorizador, homologacao ? QStringLiteral("homologacao") : QStringLiteral("producao"));
}

// Gives two keys for each matrix row, production before homologation. There is none for "SVC-RS",
// whose address is set through the SVRS key of model 55.
QStringList SefazHosts::chavesConfiguracao() {
  QStringList chaves;
  for (const LinhaMatriz& l : kMatriz) {
    chaves << chaveConfiguracao(l.modelo, QString::fromLatin1(l.chave), false)
           << chaveConfiguracao(l.modelo, QString::fromLatin1(l.chave), true);
  }
  return chaves;
}

// Built on the first call and shared afterwards; C++ guarantees that concurrent first calls
// initialise the static once. Taking the entries from kMatriz means a new row gets its default
// hosts without a change here.
const SefazHosts& SefazHosts::padrao() {
  static const SefazHosts hosts = [] {
    SefazHosts h;
    for (const LinhaMatriz& l : kMatriz) {
      const QString chave = QString::fromLatin1(l.chave);
      h.bases_.insert(chaveConfiguracao(l.modelo, chave, false), QStringLiteral("https://") + l.producao);
      h.bases_.insert(chaveConfiguracao(l.modelo, chave, true), QStringLiteral("https://") + l.homologacao);
    }
    return h;
  }();
  return hosts;
}

// Starts from a copy of the defaults, so overrides never reach the shared object. Looping over the
// known keys instead of the settings means unrelated settings are ignored, and an absent setting
// keeps its default.
SefazHosts SefazHosts::daConfiguracao(const QVariantMap& configuracoes) {
  SefazHosts h = padrao();
  for (auto it = h.bases_.begin(); it != h.bases_.end(); ++it) {
    const QString valor = configuracoes.value(it.key()).toString();
    // A blank setting counts as not set and produces no warning.
    if (valor.trimmed().isEmpty()) continue;
    // Only the value under the iterator changes, never the set of keys, so the loop can go on.
    // What is stored is the normalised base and not the text typed in the setting.
    if (const auto base = baseDeHost(valor)) {
      it.value() = *base;
    } else {
      // The default remains in use after this warning, so a mistyped address does not stop the
      // service from resolving. The message names the setting but not its value.
      Log::warn(QStringLiteral("[SEFAZ-SOAP] Endereço ignorado na configuração ") + it.key() +
                QStringLiteral(": use um host ou um endereço https."));
    }
  }
  return h;
}

// Uses the repository's default construction when no database is given. The result is a snapshot:
// settings changed later take effect only in an object loaded again.
SefazHosts SefazHosts::carregar(const std::shared_ptr<Database>& database) {
  const ConfiguracaoRepository repo = database ? ConfiguracaoRepository(database) : ConfiguracaoRepository();
  return daConfiguracao(repo.getAll());
}

// Objects built by padrao or daConfiguracao hold both environments of each matrix row, so an empty
// result from them means a model and authoriser pair outside the matrix. It takes an authoriser
// key, not a state: SC under model 55 must be asked for as "SVRS".
std::optional<QString> SefazHosts::base(int modelo, const QString& autorizador, bool homologacao) const {
  const auto it = bases_.constFind(chaveConfiguracao(modelo, autorizador, homologacao));
  if (it == bases_.constEnd()) return std::nullopt;
  return it.value();
}

// --- resolver

std::optional<SefazEndpoint> SefazEndpointResolver::tryResolver(bool homologacao, int modelo, ServicoSefaz servico,
                                                                const QString& uf, const SefazHosts& hosts) {
  // The key chosen here selects the row and host and is also the authoriser name in the result.
  // For model 55, "sc" gives "SVRS" and "MA" gives "SVAN".
  const QString chave = chaveAutorizador(modelo, normalizarUf(uf));
  if (chave.isEmpty()) return std::nullopt;
  const auto partes = montarPartesEndpoint(homologacao, modelo, servico, chave, hosts);
  if (!partes) return std::nullopt;
  return SefazEndpoint(partes->url, partes->acao, partes->ns, chave);
}

// An unknown state, an unsupported model and a service the authoriser does not offer all end in
// the same exception. Use tryResolver where a missing service is an expected case.
SefazEndpoint SefazEndpointResolver::resolver(bool homologacao, int modelo, ServicoSefaz servico, const QString& uf,
                                              const SefazHosts& hosts) {
  auto endpoint = tryResolver(homologacao, modelo, servico, uf, hosts);
  if (!endpoint) {
    throw SefazEndpointNotFoundException(mensagemNaoEncontrado(nomeServicoSefaz(servico), normalizarUf(uf), modelo));
  }
  return *endpoint;
}

// Independent of chaveAutorizador: a state with its own authoriser still has a contingency one, as
// SP maps to svcAn and BA to svcRs. The lists share no state, so the order of the two tests does
// not matter. An unknown state throws, with model 55 in the message because contingency is
// resolved for that model alone.
TipoEmissaoNfe SefazEndpointResolver::tipoContingenciaSvcParaUf(const QString& uf) {
  static const QStringList svcRs = {"AM", "BA", "CE", "GO", "MA", "MS", "MT", "PE", "PR", "RS"};
  static const QStringList svcAn = {"AC", "AL", "AP", "DF", "ES", "MG", "PA", "PB", "PI",
                                    "RJ", "RN", "RO", "RR", "SC", "SE", "SP", "TO"};
  const QString n = normalizarUf(uf);
  if (svcRs.contains(n)) return TipoEmissaoNfe::svcRs;
  if (svcAn.contains(n)) return TipoEmissaoNfe::svcAn;
  throw SefazEndpointNotFoundException(mensagemNaoEncontrado(QStringLiteral("CONTINGENCIA_SVC"), n, 55));
}

std::optional<SefazEndpoint> SefazEndpointResolver::tryResolverSvc(bool homologacao, ServicoSefaz servico,
                                                                   const QString& uf, const SefazHosts& hosts) {
  // Left without a value because the only path past the try block has assigned it; the catch
  // returns.
  TipoEmissaoNfe tipo;
  try {
    tipo = tipoContingenciaSvcParaUf(uf);
  } catch (const SefazEndpointNotFoundException&) {
    return std::nullopt;
  }
  const bool an = tipo == TipoEmissaoNfe::svcAn;
  // SVC-RS has no row of its own, so the SVRS key is passed and a host configured for SVRS under
  // model 55 applies to contingency as well.
  const auto partes =
      montarPartesEndpoint(homologacao, 55, servico, an ? QStringLiteral("SVC-AN") : QStringLiteral("SVRS"), hosts);
  if (!partes) return std::nullopt;
  // Here the label differs from the key used for the lookup: callers see "SVC-RS" although the
  // address came from the SVRS row.
  return SefazEndpoint(partes->url, partes->acao, partes->ns, an ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS"));
}

// The message carries the normalised state and the service name, not the contingency authoriser,
// so it reads the same whether the state was unknown or the service was not offered.
SefazEndpoint SefazEndpointResolver::resolverSvc(bool homologacao, ServicoSefaz servico, const QString& uf,
                                                 const SefazHosts& hosts) {
  auto endpoint = tryResolverSvc(homologacao, servico, uf, hosts);
  if (!endpoint) {
    throw SefazEndpointNotFoundException(mensagemNaoEncontrado(nomeServicoSefaz(servico), normalizarUf(uf), 55));
  }
  return *endpoint;
}
