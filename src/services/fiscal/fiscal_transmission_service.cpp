/*
 * Sends a signed fiscal document to the state's authority, turns the answer into a stored outcome,
 * and queries receipts and access keys. An authorisation resolves its endpoint, refuses a number
 * already rejected with 539, loads the certificate, sends the batch, follows a receipt when one is
 * given, and ends in registrarDesfecho, which writes the document's new status. The receipt and
 * status queries that callers make directly return their result without writing it. Failures of
 * the exchange come back as results with code 999, and a document whose fate is unknown is left
 * waiting for a query instead of being sent again.
 */
#include "services/fiscal/fiscal_transmission_service.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_failure_classifier.h"
#include "services/fiscal/fiscal_transmission_interno.h"
#include "services/sync_service/sync_outbox_port.h"

using namespace fiscaltransmissao;

namespace {

const QString kMotivoTimeout =
    QStringLiteral("Timeout na transmissão SEFAZ. Situação indeterminada pendente de consulta.");

// Both mean that the authority has the batch but has not answered for the document, so
// registrarDesfecho leaves it pending.
bool cStatProcessando(const QString& c) { return c == QLatin1String("103") || c == QLatin1String("105"); }
// Used twice: to accept a denied document found after a 204, and to record the denial as final.
bool cStatDenegado(const QString& c) {
  return c == QLatin1String("110") || c == QLatin1String("301") || c == QLatin1String("302");
}
// The authoriser paused its service: nothing was received, as when it cannot be reached.
bool cStatParalisado(const QString& c) { return c == QLatin1String("108") || c == QLatin1String("109"); }

QString textoExcecao(const std::exception& e) { return FiscalFailureClassifier::textoDaFalha(e); }

// The key the authority names in a 539 ("... [chNFe:3526...]"), letters of a CNPJ kept.
std::optional<QString> chaveCitada(const QString& motivo) {
  static const QRegularExpression re(QStringLiteral("chNFe\\s*:\\s*([0-9A-Za-z]{44})"));
  const auto m = re.match(motivo);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toUpper();
}

// Result for a failure on this side. The text goes into both the message and the technical error;
// status is left unset, so a caller that knows the document's state has to add it.
SefazTransmissaoResultado falhaLocal(const QString& texto) {
  SefazTransmissaoResultado r;
  r.cStat = QStringLiteral("999");
  r.xMotivo = texto;
  r.erroTecnico = texto;
  return r;
}

QString descricaoModelo(const QString& modelo) {
  // Any text other than "55" is named NFC-e. The name goes into logs and audit details and does
  // not choose an endpoint.
  return modelo == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
}

}  // namespace

// --- dependencies -----------------------------------------------------------------------

std::shared_ptr<Database> FiscalTransmissionService::Impl::db() const {
  // The shared database is asked for at each call, not kept, so a service without injected
  // dependencies uses whatever DatabaseHelper holds at that moment.
  return deps.database ? deps.database : DatabaseHelper::instance().database();
}

OutboxPort& FiscalTransmissionService::Impl::outbox() const {
  return deps.outbox ? *deps.outbox : SyncOutboxPort::padrao();
}

FiscalAuditService& FiscalTransmissionService::Impl::auditoria() const {
  return deps.auditoria ? *deps.auditoria : FiscalAuditService::instance();
}

QDateTime FiscalTransmissionService::Impl::agora() const {
  // UTC here, so callers convert with toLocalTime before storing. An injected clock fixes the time
  // for the batch number too.
  return (deps.clock ? *deps.clock : Clock::system()).now().toUTC();
}

// Blocks the calling thread unless an injected function takes over the wait.
void FiscalTransmissionService::Impl::esperar(qint64 ms) const {
  if (ms <= 0) return;
  if (deps.esperar) {
    deps.esperar(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The limit can shorten a time but not lengthen it: for 25 seconds, a limit of 10 gives 10 and a
// limit of 60 gives 25. Zero or less means no limit.
int FiscalTransmissionService::Impl::prazo(int segundos) const {
  return deps.limiteSegundos > 0 ? std::min(segundos, deps.limiteSegundos) : segundos;
}

// Made anew for each use, with the same database, outbox and audit service as the rest of the
// transmission.
FiscalDocumentoRepository FiscalTransmissionService::Impl::documentos() const {
  return FiscalDocumentoRepository(FiscalDocumentoRepository::Dependencias{db(), &outbox(), &auditoria()});
}

SefazEndpoint FiscalTransmissionService::Impl::resolver(bool homologacao, int modelo, ServicoSefaz servico,
                                                        const EmpresaModel& empresa, const QString& tipoEmissao) const {
  // The hosts are loaded from the database on each call, so a failure to read them is thrown from
  // here as well. That is why callers resolve inside a try.
  const SefazHosts hosts = SefazHosts::carregar(db());
  // Both conditions are needed: model 55 with type "6" goes to the SVC, while model 65 with the
  // same type stays with the ordinary authoriser.
  const bool svc = modelo == 55 && (tipoEmissao == QLatin1String("6") || tipoEmissao == QLatin1String("7"));
  if (svc) return SefazEndpointResolver::resolverSvc(homologacao, servico, empresa.uf, hosts);
  return SefazEndpointResolver::resolver(homologacao, modelo, servico, empresa.uf, hosts);
}

// Built on first use with empty dependencies, so each accessor of Impl falls back to the
// application's shared object.
FiscalTransmissionService& FiscalTransmissionService::instance() {
  static FiscalTransmissionService servico;
  return servico;
}

FiscalTransmissionService::FiscalTransmissionService() : d_(std::make_unique<Impl>()) {}

FiscalTransmissionService::FiscalTransmissionService(Dependencias dependencias) : d_(std::make_unique<Impl>()) {
  d_->deps = std::move(dependencias);
}

// Defined here, where Impl is complete: unique_ptr cannot destroy a type that is only declared.
FiscalTransmissionService::~FiscalTransmissionService() = default;

// --- receipt and status queries ---------------------------------------------------------

SefazTransmissaoResultado FiscalTransmissionService::Impl::consultarRecibo(
    const CertificadoCarregado& certificado, const SefazEndpoint& endpoint, bool homologacao,
    const QString& codigoUfIbge, const QString& recibo, const QString& xmlAssinado) const {
  // The receipt is trimmed and escaped, since it is placed straight into the XML text.
  const QString mensagem = QStringLiteral("<consReciNFe xmlns=\"") + kNamespaceNfe +
                           QStringLiteral("\" versao=\"4.00\"><tpAmb>") + tpAmb(homologacao) +
                           QStringLiteral("</tpAmb><nRec>") + recibo.trimmed().toHtmlEscaped() +
                           QStringLiteral("</nRec></consReciNFe>");
  SefazSoapClient::Opcoes opcoes;
  opcoes.codigoUfIbge = codigoUfIbge;
  opcoes.timeoutSegundos = prazo(15);
  constexpr int kTentativas = 3;
  // The loop has no condition of its own: the third attempt returns on both paths, with its answer
  // or with its failure.
  for (int tentativa = 1;; ++tentativa) {
    Log::info(QStringLiteral("[SEFAZ RET_AUT] (%1/%2) Consultando recibo %3 em %4")
                  .arg(tentativa)
                  .arg(kTentativas)
                  .arg(recibo, endpoint.url()));
    try {
      const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
          endpoint, certificado, QStringLiteral("nfeDadosMsg"), mensagem, opcoes);
      SefazTransmissaoResultado r = _parseRespostaRetAutorizacao(resposta.xml, xmlAssinado);
      // Only 105 is worth another attempt. Any other code, the 999 of an unreadable answer
      // included, is returned at once.
      if (r.cStat != QLatin1String("105") || tentativa == kTentativas) return r;
      Log::info(QStringLiteral("[SEFAZ RET_AUT] Lote ainda em processamento (cStat 105). Aguardando 2s..."));
    } catch (const std::exception& e) {
      // The last failure is the one reported; the earlier ones are only logged.
      if (tentativa == kTentativas) return falhaLocal(textoExcecao(e));
      Log::warn(QStringLiteral("[SEFAZ RET_AUT] Falha na consulta do recibo: ") + textoExcecao(e));
    }
    // Reached after a 105 and after a failed exchange alike, but not after the last attempt. With
    // three exchanges of up to 15 seconds and two pauses of 2, the method can hold its thread for
    // about 49 seconds.
    esperar(2000);
  }
}

SefazTransmissaoResultado FiscalTransmissionService::consultarRetornoAutorizacao(
    const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, int modelo, const QString& recibo, const QString& xmlAssinado) const {
  const bool homologacao = config.ambiente == AmbienteFiscal::homologacao;
  try {
    // The emission type is read from the signed XML, the one place this method has it. The receipt
    // must be asked of the authoriser that gave it, and a type of "6" or "7" leads back to the
    // SVC.
    const SefazEndpoint endpoint =
        d_->resolver(homologacao, modelo, ServicoSefaz::retAutorizacao, empresa, tipoEmissaoDoXml(xmlAssinado));
    const CertificadoCarregado cert = CertificadoCarregamento::doRegistro(certificado);
    // The answer is returned and not written on the document: unlike autorizarDocumentoFiscal,
    // this path does not go through registrarDesfecho.
    return d_->consultarRecibo(cert, endpoint, homologacao, empresa.codigoUfIbge, recibo, xmlAssinado);
  } catch (const std::exception& e) {
    return falhaLocal(textoExcecao(e));
  }
}

SefazConsultaResultado FiscalTransmissionService::Impl::consultarChave(const CertificadoCarregado& certificado,
                                                                       const SefazEndpoint& endpoint, bool homologacao,
                                                                       const QString& codigoUfIbge,
                                                                       const QString& chave) const {
  const QString mensagem = QStringLiteral("<consSitNFe xmlns=\"") + kNamespaceNfe +
                           QStringLiteral("\" versao=\"4.00\"><tpAmb>") + tpAmb(homologacao) +
                           QStringLiteral("</tpAmb><xServ>CONSULTAR</xServ><chNFe>") + chave.toHtmlEscaped() +
                           QStringLiteral("</chNFe></consSitNFe>");
  Log::info(QStringLiteral("[SEFAZ CONSULTA] Consultando chave ") + chave + QStringLiteral(" no endpoint: ") +
            endpoint.url());
  SefazSoapClient::Opcoes opcoes;
  opcoes.codigoUfIbge = codigoUfIbge;
  opcoes.timeoutSegundos = prazo(15);
  // A single attempt, unlike the receipt query.
  try {
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        endpoint, certificado, QStringLiteral("nfeDadosMsg"), mensagem, opcoes);
    return _parseRespostaConsulta(resposta.xml);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SEFAZ CONSULTA] Falha na consulta SOAP: ") + textoExcecao(e));
    // sucesso stays at its default, which is how registrarDesfecho tells a query that failed from
    // one that found no usable protocol.
    SefazConsultaResultado r;
    r.cStat = QStringLiteral("999");
    r.xMotivo = textoExcecao(e);
    r.erroTecnico = r.xMotivo;
    return r;
  }
}

SefazConsultaResultado FiscalTransmissionService::consultarSituacaoNfe(
    const EmpresaCertificadoDigitalModel& certificado, const QString& chaveAcesso, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, const QString& modelo) const {
  bool ok = false;
  int numeroModelo = modelo.trimmed().toInt(&ok);
  // An empty or non-numeric model is taken as 65, while autorizarDocumentoFiscal refuses one.
  if (!ok) numeroModelo = 65;
  // the key as stored: an alphanumeric CNPJ keeps its letters
  const QString chave = chaveAcesso.trimmed();
  const bool homologacao = config.ambiente == AmbienteFiscal::homologacao;
  try {
    // The key itself tells which authoriser has the document, so an NF-e issued in SVC contingency
    // is looked up there without reading its XML.
    const SefazEndpoint endpoint =
        d_->resolver(homologacao, numeroModelo, ServicoSefaz::consultaProtocolo, empresa, tipoEmissaoDaChave(chave));
    const CertificadoCarregado cert = CertificadoCarregamento::doRegistro(certificado);
    return d_->consultarChave(cert, endpoint, homologacao, empresa.codigoUfIbge, chave);
  } catch (const std::exception& e) {
    SefazConsultaResultado r;
    r.cStat = QStringLiteral("999");
    r.xMotivo = textoExcecao(e);
    r.erroTecnico = r.xMotivo;
    return r;
  }
}

// --- authorisation ----------------------------------------------------------------------

SefazTransmissaoResultado FiscalTransmissionService::autorizarDocumentoFiscal(
    const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& documento,
    const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config, const QString& xmlAssinado) const {
  const Impl& d = *d_;
  // The number must parse, because it selects the endpoint and the right to contingency. A bad
  // model ends here with nothing sent or stored.
  bool modeloOk = false;
  const int modelo = documento.modelo.trimmed().toInt(&modeloOk);
  if (!modeloOk)
    return falhaLocal(QStringLiteral("Modelo de documento fiscal inválido: \"%1\".").arg(documento.modelo));
  // the environment the document was built in is the one its XML states
  const AmbienteFiscal ambiente =
      documento.ambiente.trimmed().isEmpty() ? config.ambiente : ambienteFiscalFromString(documento.ambiente);
  const bool homologacao = ambiente == AmbienteFiscal::homologacao;
  const QString tipo = descricaoModelo(documento.modelo.trimmed());

  // Optional so that it can be set inside the try. The catch returns, so the code after it may
  // dereference it.
  std::optional<SefazEndpoint> endpoint;
  try {
    endpoint = d.resolver(homologacao, modelo, ServicoSefaz::autorizacao, empresa, documento.tipoEmissao.trimmed());
  } catch (const std::exception& e) {
    // Returned without comEndpoint, because there is no endpoint to name yet.
    return falhaLocal(textoExcecao(e));
  }
  // Valid only once the endpoint is resolved, as it dereferences it. It takes the result by value
  // and returns the completed copy.
  auto comEndpoint = [&](SefazTransmissaoResultado r) {
    r.autorizador = endpoint->autorizador();
    r.endpointUsado = endpoint->url();
    return r;
  };

  const FiscalDocumentoRepository repo = d.documentos();
  // A number the authority holds under another key is never sent again.
  try {
    // the stored rejection first, alone: the header row is read only when it says so
    const auto armazenado = repo.cstatRejeicaoPorId(documento.id) == QLatin1String("539")
                                ? repo.obterCabecalhoPorId(documento.id)
                                : std::nullopt;
    // Checked again on the row itself, since the code and the header come from two separate reads.
    if (armazenado && armazenado->cstatRejeicao.value_or(QString()) == QLatin1String("539")) {
      // Starts from a local failure to get an empty result, then replaces its code and clears the
      // technical error: this is a known rejection, not a breakdown. The document is not written
      // to, as the rejection is already stored.
      SefazTransmissaoResultado r = comEndpoint(falhaLocal(QString()));
      r.cStat = QStringLiteral("539");
      r.erroTecnico.reset();
      r.xMotivo = QStringLiteral("Documento nº %1 (série %2) não reenviado: %3. Emita-o com uma nova numeração.")
                      .arg(documento.numero)
                      .arg(documento.serie, armazenado->erroTecnico.value_or(QStringLiteral(
                                                "número já utilizado na SEFAZ por outra chave de acesso")));
      r.status = StatusDocumentoFiscal::rejeitado;
      // The header row read above serves when the full document cannot be found.
      r.documento = repo.obterPorId(documento.id).value_or(*armazenado);
      return r;
    }
  } catch (const std::exception& e) {
    // Being unable to read the document does not stop the sending; the check is skipped and the
    // transmission goes on.
    Log::warn(QStringLiteral("[SEFAZ TRANSMISSAO] Documento não pôde ser lido antes do envio: ") + textoExcecao(e));
  }

  CertificadoCarregado cert;
  try {
    cert = CertificadoCarregamento::doRegistro(certificado);
  } catch (const std::exception& e) {
    // Nothing was sent, so the stored document is left alone and the result has no status.
    return comEndpoint(falhaLocal(textoExcecao(e)));
  }

  // The batch number comes from the clock through agora, so it differs between sendings made at
  // different milliseconds.
  const QString idLote = gerarIdLote(d.agora());
  // appended into one buffer: the signed note may be a megabyte
  const QString nota = semDeclaracao(xmlAssinado);
  QString enviNFe;
  // The envelope around the note takes about 130 characters, so 160 leaves room and the buffer
  // does not grow while the note is appended.
  enviNFe.reserve(nota.size() + 160);
  // indSinc 1 asks for the answer in the same exchange, yet the authority may still reply with a
  // receipt, which is handled after the call.
  enviNFe += QStringLiteral("<enviNFe xmlns=\"") + kNamespaceNfe + QStringLiteral("\" versao=\"4.00\"><idLote>") +
             idLote + QStringLiteral("</idLote><indSinc>1</indSinc>");
  enviNFe += nota;
  enviNFe += QLatin1String("</enviNFe>");
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] ==================================================="));
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] Lote %1 | %2 nº %3").arg(idLote, tipo).arg(documento.numero));
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] Chave: ") + documento.chaveAcesso);
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] Endpoint: %1 (%2)").arg(endpoint->url(), endpoint->autorizador()));
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] Ambiente: ") +
            (homologacao ? QStringLiteral("Homologação (Testes)") : QStringLiteral("Produção")));
  Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] ==================================================="));

  SefazSoapClient::Opcoes opcoes;
  opcoes.timeoutSegundos = d.prazo(25);  // no state code: the batch goes without the header
  SefazSoapResposta resposta;
  try {
    resposta =
        SefazSoapClient::instance().executarRequisicao(*endpoint, cert, QStringLiteral("nfeDadosMsg"), enviNFe, opcoes);
  } catch (const std::exception& e) {
    const QString texto = textoExcecao(e);
    Log::warn(QStringLiteral("[SEFAZ TRANSMISSAO] Falha na chamada SOAP: ") + texto);
    // The classifier works on the exception itself, not on its text, and is given the model and
    // the state as well.
    const FiscalFailureAnalysis a = FiscalFailureClassifier::instance().classificar(e, modelo, empresa.uf);
    SefazTransmissaoResultado r = comEndpoint(falhaLocal(texto));
    // Offline contingency is offered for model 65 alone, whatever the classifier says about an
    // NF-e.
    r.elegivelContingencia = modelo == 65 && a.permiteContingenciaOffline;
    // The starting assumption is that nothing arrived: for such failures the document is not
    // written to. The two kinds tested next override it.
    r.status = StatusDocumentoFiscal::erroComunicacao;
    if (a.tipo == TipoFalhaFiscal::timeout || a.tipo == TipoFalhaFiscal::processamentoIndeterminado) {
      // the batch may have arrived: the document waits for a query, never a blind resend
      r.status = StatusDocumentoFiscal::processamentoIndeterminado;
      try {
        // Stored before the result is returned, so the document is found as undetermined later
        // even if the caller drops the result. If this write fails it is only logged, and r.status
        // still tells the caller.
        repo.atualizarStatus(documento.id, StatusDocumentoFiscal::processamentoIndeterminado, QStringLiteral("999"),
                             kMotivoTimeout, texto);
        r.documento = repo.obterPorId(documento.id);
      } catch (const std::exception& erro) {
        Log::error(QStringLiteral("[SEFAZ TRANSMISSAO] Situação indeterminada não registrada: ") + textoExcecao(erro));
      }
    }
    // Leaves without registrarDesfecho, as there is no answer of the authority to record.
    return r;
  }

  SefazTransmissaoResultado r = _parseRespostaAutorizacao(resposta.xml, xmlAssinado);
  // A 103 without a receipt cannot be followed up; it goes on to registrarDesfecho, which stores
  // it as processing.
  if (r.cStat == QLatin1String("103") && r.recibo && !r.recibo->isEmpty()) {
    Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] Lote recebido. Recibo: ") + *r.recibo);
    // Gives the authority time to work before the first query. consultarRecibo does not wait
    // before its first attempt.
    d.esperar(2000);
    try {
      // The receipt is queried at another service of the same authoriser, so it needs an endpoint
      // of its own. The emission type must be passed again, or an SVC document would be asked of
      // the wrong one.
      const SefazEndpoint retorno =
          d.resolver(homologacao, modelo, ServicoSefaz::retAutorizacao, empresa, documento.tipoEmissao.trimmed());
      const SefazTransmissaoResultado q =
          d.consultarRecibo(cert, retorno, homologacao, empresa.codigoUfIbge, *r.recibo, xmlAssinado);
      // the batch was received: a query still "105", or one that failed, leaves it processing
      if (q.cStat != QLatin1String("105") && q.cStat != QLatin1String("999")) {
        // Copied first because the next line overwrites r. The query's answer may lack the
        // receipt, and it is then put back.
        const QString recibo = *r.recibo;
        r = q;
        if (!r.recibo) r.recibo = recibo;
      } else if (q.cStat == QLatin1String("999")) {
        // r keeps its 103, and only the reason for the failed query is added. Taking over the 999
        // would store a communication error for a batch that the authority has received.
        r.erroTecnico = q.erroTecnico;
      }
    } catch (const std::exception& e) {
      r.erroTecnico = textoExcecao(e);
    }
  }
  // Must come after the query, since r = q brings in a result that names no authoriser.
  // registrarDesfecho reads these two fields.
  r = comEndpoint(r);
  return d.registrarDesfecho(cert, documento, empresa, homologacao, modelo, xmlAssinado, r);
}

// --- outcome ----------------------------------------------------------------------------

SefazTransmissaoResultado FiscalTransmissionService::Impl::registrarDesfecho(
    const CertificadoCarregado& certificado, const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
    bool homologacao, int modelo, const QString& xmlAssinado, SefazTransmissaoResultado r) const {
  const QString tipo = descricaoModelo(documento.modelo.trimmed());
  const QString autorizador = r.autorizador.value_or(QString());
  const FiscalDocumentoRepository repo = documentos();

  // Duplicity of this very key: the authority holds the document, so its situation is asked
  // and its own protocol adopted.
  if (r.cStat == QLatin1String("204")) {
    // Replaces the 204 by the situation of the document when it can be read. If the query fails or
    // gives nothing to adopt, r stays 204 and is stored as pending further down.
    Log::warn(QStringLiteral("[SEFAZ TRANSMISSAO] Duplicidade (204): consultando a chave ") + documento.chaveAcesso);
    try {
      const SefazEndpoint consulta =
          resolver(homologacao, modelo, ServicoSefaz::consultaProtocolo, empresa, documento.tipoEmissao.trimmed());
      const SefazConsultaResultado c =
          consultarChave(certificado, consulta, homologacao, empresa.codigoUfIbge, documento.chaveAcesso);
      // Adopted only with a protocol in hand and a final answer, authorised or denied. A key found
      // cancelled, say 101, meets neither, so the 204 stands and the document waits for a query.
      if (c.sucesso && c.protNFe && (c.autorizado || cStatDenegado(c.cStat))) {
        r.sucesso = c.autorizado;
        r.cStat = c.cStat;
        r.xMotivo = c.xMotivo;
        r.protocolo = c.protocolo;
        r.dataAutorizacao = c.dataAutorizacao;
        r.protNFe = c.protNFe;
        r.xmlRetorno = c.xmlRetorno;
        // The protocol found by the query is joined to the XML signed for this sending, which
        // gives the same form of processed document as a direct authorisation.
        if (c.autorizado) r.xmlAutorizado = montarNfeProc(xmlAssinado, *c.protNFe);
      } else if (!c.sucesso) {
        // Tells why the situation is still unknown; it is stored with the pending status below.
        r.erroTecnico = c.erroTecnico.value_or(c.xMotivo);
      }
    } catch (const std::exception& e) {
      r.erroTecnico = textoExcecao(e);
    }
  }

  const QString operacao = modelo == 55 ? QStringLiteral("TRANSMISSAO_NFE") : QStringLiteral("TRANSMISSAO_NFCE");
  auto auditar = [&](const QString& categoria, const QString& detalhes, const QString& resultado) {
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("fiscal_documento");
    o.entidadeId = documento.id;
    // The document supplies the company when the model passed in has no id.
    const QString empresaId = !empresa.id.isEmpty() ? empresa.id : documento.empresaId;
    auditoria().registrar(*db(), categoria, detalhes, empresaId, operacao, resultado, o);
  };
  // the header row the outcome's writer read back after its write, when it went through one
  std::optional<QVariantMap> gravado;
  // Gives the document as it now stands. After a write that returned its header row, that row is
  // joined to the items already in memory; after any other it is read from the database in full.
  // If reading fails or finds nothing, a copy of the document sent is filled with the authority's
  // answer alone.
  auto recarregar = [&](StatusDocumentoFiscal status) {
    std::optional<FiscalDocumentoModel> lido;
    try {
      // an outcome changes the header alone: the items sent stand as they are
      lido = gravado ? repo.comCabecalhoGravado(*gravado, documento.itens) : repo.obterPorId(documento.id);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[SEFAZ TRANSMISSAO] Documento não pôde ser relido: ") + textoExcecao(e));
    }
    if (lido) return *lido;
    // only what the authority said: nothing is made up for a document that was not stored
    FiscalDocumentoModel::Alteracoes a;
    a.statusFiscal = status;
    a.cstat = r.cStat;
    a.xmotivo = r.xMotivo;
    a.protocoloAutorizacao = r.protocolo;
    a.dataAutorizacao = r.dataAutorizacao;
    a.xmlAutorizado = r.xmlAutorizado;
    return documento.copyWith(a);
  };

  try {
    // The branches are tried in order, and the last takes whatever code is left. A new code with a
    // meaning of its own needs its branch before that one, or it is stored as a plain rejection.
    if (r.sucesso && r.xmlAutorizado) {
      OpcoesAutorizacaoFiscal o;
      o.qrcodeUrl = documento.qrcodeUrl;
      o.autorizador = r.autorizador;
      o.endpointUsado = r.endpointUsado;
      o.cstat = r.cStat;
      o.xmotivo = r.xMotivo;
      // The authority's own time is preferred; the clock is used only when the answer had no
      // readable date.
      const QDateTime data = (r.dataAutorizacao ? *r.dataAutorizacao : agora()).toLocalTime();
      gravado = repo.marcarComoAutorizado(data, documento.id, r.protocolo.value_or(QString()), *r.xmlAutorizado, o);
      // Set after the write, as in the other branches that write. If the write throws, status
      // stays unset and the reload at the end is skipped, so the result does not claim a stored
      // state.
      r.status = StatusDocumentoFiscal::autorizado;
      Log::info(QStringLiteral("[SEFAZ TRANSMISSAO] %1 autorizada pela SEFAZ (%2). Protocolo: %3")
                    .arg(tipo, autorizador, r.protocolo.value_or(QString())));
    } else if (cStatDenegado(r.cStat)) {
      // the use is denied: final, and the number is spent
      std::optional<QString> xml;
      // A denial is archived in the same form as an authorisation, when the answer carried its
      // protocol.
      if (r.protNFe) xml = montarNfeProc(xmlAssinado, *r.protNFe);
      std::optional<QDateTime> data;
      if (r.dataAutorizacao) data = r.dataAutorizacao->toLocalTime();
      gravado = repo.marcarComoDenegado(r.cStat, documento.id, r.xMotivo, r.protocolo, xml, data);
      r.status = StatusDocumentoFiscal::denegado;
    } else if (cStatProcessando(r.cStat) || r.cStat == QLatin1String("204")) {
      // received but not answered yet (or a duplicity whose situation could not be read): the
      // document waits for a query, never a blind resend
      repo.atualizarStatus(documento.id, StatusDocumentoFiscal::processamentoIndeterminado, r.cStat, r.xMotivo,
                           r.erroTecnico);
      // The two causes are told apart for the audit: a duplicity quotes the authority's reason, an
      // asynchronous batch quotes its receipt.
      const QString detalhes = r.cStat == QLatin1String("204")
                                   ? tipo + QStringLiteral(" em duplicidade na SEFAZ (") + autorizador +
                                         QStringLiteral("): situação pendente de consulta. ") + r.xMotivo
                                   : tipo + QStringLiteral(" em processamento assíncrono na SEFAZ (") + autorizador +
                                         QStringLiteral("). Recibo: ") + r.recibo.value_or(QString());
      auditar(QStringLiteral("SEFAZ_PROCESSAMENTO"), detalhes, QStringLiteral("PENDENTE"));
      r.status = StatusDocumentoFiscal::processamentoIndeterminado;
    } else if (r.cStat == QLatin1String("539")) {
      // May find no key in the message; the number is recorded as already used all the same.
      r.chaveJaUtilizada = chaveCitada(r.xMotivo);
      // This stored 539 is what autorizarDocumentoFiscal looks for before sending, and it keeps
      // the same number from going out again.
      gravado = repo.marcarNumeroJaUtilizado(r.cStat, documento.id, r.xMotivo, r.chaveJaUtilizada, r.autorizador,
                                             r.endpointUsado);
      r.status = StatusDocumentoFiscal::rejeitado;
    } else if (cStatParalisado(r.cStat)) {
      // nothing was received: like an authoriser out of reach, eligible for contingency
      const FiscalFailureAnalysis a =
          FiscalFailureClassifier::instance().classificar(r.xMotivo, modelo, empresa.uf, r.cStat);
      r.elegivelContingencia = modelo == 65 && a.permiteContingenciaOffline;
      r.status = StatusDocumentoFiscal::erroComunicacao;
      // Nothing is written in this branch, so the reload returns the document with the state it
      // had before, while r.status tells of the communication error.
      r.documento = recarregar(StatusDocumentoFiscal::erroComunicacao);
      return r;
    } else if (r.cStat == QLatin1String("999") || r.cStat.isEmpty()) {
      // an answer that could not be read: kept whole for diagnosis
      r.cStat = QStringLiteral("999");
      // The raw answer is appended to the error, so the stored text shows what was received and
      // not only why it could not be read.
      const QString diagnostico =
          r.erroTecnico.value_or(r.xMotivo) + QStringLiteral(" | Resposta: ") + r.xmlRetorno.value_or(QString());
      repo.atualizarStatus(documento.id, StatusDocumentoFiscal::erroComunicacao, r.cStat, r.xMotivo, diagnostico);
      r.status = StatusDocumentoFiscal::erroComunicacao;
    } else {
      // Every code not dealt with above ends here as a rejection, stored with the authority's
      // reason and the full answer.
      gravado =
          repo.marcarComoRejeitado(r.cStat, documento.id, r.xmlRetorno, r.xMotivo, r.autorizador, r.endpointUsado);
      r.status = StatusDocumentoFiscal::rejeitado;
    }
  } catch (const std::exception& e) {
    // The authority's answer stands; the document stays as it was and is settled by a query.
    const QString texto = textoExcecao(e);
    Log::error(QStringLiteral("[SEFAZ TRANSMISSAO] Resultado da SEFAZ não pôde ser gravado: ") + texto);
    // sucesso, the protocol and xmlAutorizado are left as they were, so a caller can still see an
    // authorisation that could not be stored. The erroTecnico set here replaces any earlier one.
    r.erroTecnico = QStringLiteral("Resultado da SEFAZ não pôde ser gravado: ") + texto;
  }
  // Reads the document only after the outcome is written, so the caller gets the new state.
  if (r.status) r.documento = recarregar(*r.status);
  return r;
}
