// The cancellation event, the correction letter and the number voiding of
// FiscalTransmissionService, and the service-status request.

#include <QRegularExpression>

#include <libxml/tree.h>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/utils/log.h"
#include "repositories/fiscal_inutilizacao_repository.h"
#include "services/fiscal/fiscal_failure_classifier.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_transmission_interno.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/fiscal_xml_proc.h"
#include "services/fiscal/xsd_validator.h"

using namespace fiscaltransmissao;

namespace {

using fiscalleitura::filho;
using fiscalleitura::primeiroNoDocumento;
using fiscalleitura::texto;

// Gives nothing when the child is absent, so each caller picks its own default with value_or:
// "999" for a missing cStat, a fixed sentence for a missing xMotivo.
std::optional<QString> textoDoFilhoEvento(const xmlNode* pai, const char* nome) {
  return texto(filho(pai, QString::fromLatin1(nome)));
}

QString textoDaExcecao(const std::exception& e) { return FiscalFailureClassifier::textoDaFalha(e); }

// The first element of that name in a text we signed (no prefix), its content.
QString campoXml(const QString& xml, const QString& nome) {
  // The optional group needs white space after the name, so looking for mod does not stop at a
  // longer tag that begins with mod. The content may hold no markup: an element with children
  // gives no match, and the result is then an empty string, the same as for an empty element.
  const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(nome));
  const auto m = re.match(xml);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString idDoElemento(const QString& xml, const QString& elemento) {
  // [^>]* keeps the search inside the opening tag, so an Id on a later element is not taken by
  // mistake. The quotes must be double, and an empty string comes back when nothing matches.
  const QRegularExpression re(QStringLiteral("<%1\\s[^>]*Id=\"([^\"]+)\"").arg(elemento));
  const auto m = re.match(xml);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The shape every local failure of an event takes. 999 is the code this service gives when it has
// no answer to quote; sucesso and the XML fields stay at their defaults.
SefazEventoResultado eventoComFalha(const QString& texto) {
  SefazEventoResultado r;
  r.cStat = QStringLiteral("999");
  r.xMotivo = texto;
  return r;
}

SefazInutilizacaoResultado inutilizacaoComFalha(const QString& texto) {
  SefazInutilizacaoResultado r;
  r.cStat = QStringLiteral("999");
  r.xMotivo = texto;
  return r;
}

// Reads the answer in three steps: unreadable XML gives 999 with the parser's error, an answer
// without retEvento gives the status of the batch, and otherwise the event's own infEvento
// decides. It reports unreadable XML in the result, while lerRetornoInutilizacao throws for it.
SefazEventoResultado lerRetornoEvento(const QString& xml) {
  SefazEventoResultado r;
  r.xmlRetorno = xml;
  // The nodes used below belong to analise.doc, so analise has to stay alive until the last text
  // is taken out of them.
  const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc) {
    r.cStat = QStringLiteral("999");
    r.xMotivo = QStringLiteral("Erro ao interpretar retorno do evento: ") + analise.erro;
    return r;
  }
  const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
  const xmlNode* ret = primeiroNoDocumento(raiz, QStringLiteral("retEvento"));
  if (!ret) {
    // the batch was refused as a whole (128 without an event answered, 215...): not cancelled
    const xmlNode* lote = primeiroNoDocumento(raiz, QStringLiteral("retEnvEvento"));
    r.cStat = textoDoFilhoEvento(lote, "cStat").value_or(QStringLiteral("999"));
    r.xMotivo = textoDoFilhoEvento(lote, "xMotivo").value_or(QStringLiteral("Resposta sem retEvento"));
    return r;
  }
  // The status comes from the event, not from the batch around it. With 128 on retEnvEvento and
  // 135 inside infEvento, r.cStat is 135.
  const xmlNode* inf = filho(ret, QStringLiteral("infEvento"));
  r.cStat = textoDoFilhoEvento(inf, "cStat").value_or(QStringLiteral("999"));
  r.xMotivo = textoDoFilhoEvento(inf, "xMotivo").value_or(QStringLiteral("Erro desconhecido"));
  r.protocolo = textoDoFilhoEvento(inf, "nProt");
  r.dataEvento = lerDataHora(textoDoFilhoEvento(inf, "dhRegEvento"));
  // The key, type and sequence are the ones the authority states it registered, not the ones that
  // were sent, so a caller can compare the two.
  r.chaveRegistrada = textoDoFilhoEvento(inf, "chNFe");
  r.tipoRegistrado = textoDoFilhoEvento(inf, "tpEvento");
  r.sequenciaRegistrada = textoDoFilhoEvento(inf, "nSeqEvento");
  // These three codes count as success for any event sent through enviarEvento.
  // enviarCartaCorrecao narrows them to the first two afterwards.
  r.sucesso = r.cStat == QLatin1String("135") || r.cStat == QLatin1String("136") || r.cStat == QLatin1String("155");
  return r;
}

// Expects infInut inside retInutNFe; when either is missing the result is 999 with the raw answer
// kept in xmlRetorno.
SefazInutilizacaoResultado lerRetornoInutilizacao(const QString& xml) {
  const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  // Thrown rather than returned: the catch in inutilizarSequencia turns it into a 999 result and
  // puts its own prefix before the parser's error.
  if (!analise.doc) throw std::runtime_error(analise.erro.toStdString());
  SefazInutilizacaoResultado r;
  r.xmlRetorno = xml;
  const xmlNode* ret = primeiroNoDocumento(xmlDocGetRootElement(analise.doc.get()), QStringLiteral("retInutNFe"));
  const xmlNode* inf = ret ? filho(ret, QStringLiteral("infInut")) : nullptr;
  if (!inf) {
    r.cStat = QStringLiteral("999");
    r.xMotivo = QStringLiteral("Erro desconhecido");
    return r;
  }
  r.cStat = textoDoFilhoEvento(inf, "cStat").value_or(QStringLiteral("999"));
  r.xMotivo = textoDoFilhoEvento(inf, "xMotivo").value_or(QStringLiteral("Erro desconhecido"));
  r.protocolo = textoDoFilhoEvento(inf, "nProt");
  r.dataRecebimento = lerDataHora(textoDoFilhoEvento(inf, "dhRecbto"));
  r.sucesso = r.cStat == QLatin1String("102");
  return r;
}

}  // namespace

// --- cancellation -----------------------------------------------------------------------

SefazEventoResultado FiscalTransmissionService::cancelarDocumentoCompleto(
    const EmpresaCertificadoDigitalModel& certificado, const QString& chaveAcesso, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, const QString& justificativa, int modelo, const QString& protocolo) const {
  // the event names the document by its key, as stored: an alphanumeric CNPJ keeps its letters
  FiscalDocumentoModel documento;
  // The trimmed key goes both into the event XML and into the Id below. A space left in one of
  // them would make the two disagree.
  documento.chaveAcesso = chaveAcesso.trimmed();
  documento.modelo = QString::number(modelo);
  documento.ambiente = ambienteFiscalTexto(config.ambiente);
  // Nothing is caught in this method, so a failure in building or signing reaches the caller as an
  // exception. Failures of the sending come back as a 999 result from enviarEvento.
  const QString xml =
      FiscalXmlBuilder::instance().construirXmlCancelamento(documento, empresa, justificativa, protocolo.trimmed());
  // Put together here rather than read from the XML, so it has to equal the Id the builder wrote
  // for the signer to refer to the right element. For a 44-character key it is 2 + 6 + 44 + 2 = 54
  // characters, and the closing 01 is fixed: a cancellation is sent as sequence 1.
  const QString id = QStringLiteral("ID110111") + documento.chaveAcesso + QStringLiteral("01");
  const QString assinado = FiscalSignerService::instance().assinarElementoXml(certificado, id, xml);
  return cancelarDocumento(certificado, empresa, config, modelo, assinado);
}

// Takes an event that is already signed and sends it unchanged, so modelo and config must fit the
// document named in it: they choose the endpoint, while the text states its own environment.
SefazEventoResultado FiscalTransmissionService::cancelarDocumento(const EmpresaCertificadoDigitalModel& certificado,
                                                                  const EmpresaModel& empresa,
                                                                  const EmpresaFiscalConfigModel& config, int modelo,
                                                                  const QString& xmlEventoAssinado) const {
  return enviarEvento(certificado, empresa, config, modelo, xmlEventoAssinado, QStringLiteral("cancelamento"));
}

// --- correction letter ------------------------------------------------------------------

SefazEventoResultado FiscalTransmissionService::enviarCartaCorrecao(const EmpresaCertificadoDigitalModel& certificado,
                                                                    const QString& chaveAcesso,
                                                                    const EmpresaModel& empresa,
                                                                    const EmpresaFiscalConfigModel& config,
                                                                    const QString& correcao, int sequencia) const {
  FiscalDocumentoModel documento;
  documento.chaveAcesso = chaveAcesso.trimmed();
  // Correction letters are handled for model 55 alone, here and in the call to enviarEvento below.
  documento.modelo = QStringLiteral("55");
  documento.ambiente = ambienteFiscalTexto(config.ambiente);
  const QString xml = FiscalXmlBuilder::instance().construirXmlCartaCorrecao(documento, empresa, correcao, sequencia);
  // The sequence is padded to two digits: 3 becomes "03" and 12 stays "12". rightJustified pads
  // but does not cut, so the Id keeps its fixed length for sequences up to 99. As with the
  // cancellation, it must equal the Id the builder wrote from the same sequence.
  const QString id = QStringLiteral("ID110110") + documento.chaveAcesso +
                     QString::number(sequencia).rightJustified(2, QLatin1Char('0'));
  // Signing comes before the schema check, so what is validated is the exact text that will be
  // sent, signature included.
  const QString assinado = FiscalSignerService::instance().assinarElementoXml(certificado, id, xml);
  // a letter the authority's schema refuses is not sent
  const XsdValidationResult v = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfeCartaCorrecao);
  // A schema refusal is thrown with all its errors joined, unlike a failed sending, which is
  // returned as 999. Callers have to handle both.
  if (!v.valido)
    throw AppException(QStringLiteral("A Carta de Correção não passou na validação do schema oficial: ") +
                       v.erros.join(QStringLiteral("; ")));
  SefazEventoResultado r =
      enviarEvento(certificado, empresa, config, 55, assinado, QStringLiteral("carta de correção"));
  // only 135 and 136 register a letter
  r.sucesso = r.cStat == QLatin1String("135") || r.cStat == QLatin1String("136");
  // enviarEvento has already built xmlProc for any code that lerRetornoEvento accepts. An answer
  // of 155 arrives here as a success with xmlProc set, is turned into a failure by the line above,
  // and must lose the processed document too.
  if (!r.sucesso) r.xmlProc.reset();
  return r;
}

// Common path of the cancellation and the correction letter: resolve the endpoint, load the
// certificate, wrap the event in a batch, send it and read the answer. Any std::exception on the
// way becomes a 999 result, so callers test sucesso instead of catching.
SefazEventoResultado FiscalTransmissionService::enviarEvento(const EmpresaCertificadoDigitalModel& certificado,
                                                             const EmpresaModel& empresa,
                                                             const EmpresaFiscalConfigModel& config, int modelo,
                                                             const QString& xmlEventoAssinado,
                                                             const QString& descricao) const {
  const bool homologacao = config.ambiente == AmbienteFiscal::homologacao;
  // Declared outside the try because the sending below needs them. Both are set once the try has
  // passed, since its catch returns, and that is what makes the later dereferences of endpoint
  // valid.
  std::optional<SefazEndpoint> endpoint;
  CertificadoCarregado cert;
  try {
    // an NF-e authorised in SVC contingency has its events received there
    endpoint = d_->resolver(homologacao, modelo, ServicoSefaz::recepcaoEvento, empresa,
                            tipoEmissaoDaChave(campoXml(xmlEventoAssinado, QStringLiteral("chNFe"))));
    cert = CertificadoCarregamento::doRegistro(certificado);
  } catch (const std::exception& e) {
    // Nothing has been sent at this point.
    return eventoComFalha(textoDaExcecao(e));
  }
  // The signed event goes in as text, without being parsed and written again, so the content
  // covered by the signature is not altered. Its XML declaration has to go, because a declaration
  // is not allowed inside another element.
  const QString envEvento = QStringLiteral("<envEvento xmlns=\"") + kNamespaceNfe +
                            QStringLiteral("\" versao=\"1.00\"><idLote>1</idLote>") + semDeclaracao(xmlEventoAssinado) +
                            QStringLiteral("</envEvento>");
  Log::info(QStringLiteral("[SEFAZ EVENTO] Enviando evento de %1 para %2").arg(descricao, endpoint->url()));
  SefazSoapClient::Opcoes opcoes;
  opcoes.codigoUfIbge = empresa.codigoUfIbge;
  // Must agree with the versao attribute written on envEvento above. The other requests here leave
  // versaoDados at its default.
  opcoes.versaoDados = QStringLiteral("1.00");
  opcoes.timeoutSegundos = d_->prazo(20);
  try {
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        *endpoint, cert, QStringLiteral("nfeDadosMsg"), envEvento, opcoes);
    SefazEventoResultado r = lerRetornoEvento(resposta.xml);
    // Set for refused events as well, so the result shows what was sent together with the
    // authority's reason. A result made by eventoComFalha does not carry it.
    r.xmlEnvio = semDeclaracao(xmlEventoAssinado);
    // kept with the document: the event as signed with the authority's registration
    if (r.sucesso) r.xmlProc = fiscalproc::montar(TipoProcFiscal::eventoNfe, xmlEventoAssinado, resposta.xml);
    Log::info(QStringLiteral("[SEFAZ EVENTO] cStat %1: %2").arg(r.cStat, r.xMotivo));
    return r;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SEFAZ EVENTO] Falha no envio do evento: ") + textoDaExcecao(e));
    // 999 here means that no usable answer was obtained, not that the event was refused: after a
    // timeout it may still have reached the authority.
    return eventoComFalha(textoDaExcecao(e));
  }
}

// --- number voiding ---------------------------------------------------------------------

SefazInutilizacaoResultado FiscalTransmissionService::inutilizarSequenciaCompleta(
    const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, const QString& justificativa, int modelo, qint64 numeroFinal,
    qint64 numeroInicial, int serie) const {
  // This method takes numeroFinal before numeroInicial while the builder takes the first number
  // before the last. Both are qint64, so a swapped pair would compile without a warning.
  const QString xml = FiscalXmlBuilder::instance().construirXmlInutilizacao(
      empresa, config.ambiente, justificativa, QString::number(modelo), numeroInicial, numeroFinal, serie);
  // the Id the builder wrote is the one signed
  const QString id = idDoElemento(xml, QStringLiteral("infInut"));
  // An empty id, when the builder wrote no Id on infInut, is passed to the signer as it is. A
  // failure in building or signing leaves this method as an exception.
  const QString assinado = FiscalSignerService::instance().assinarElementoXml(certificado, id, xml);
  return inutilizarSequencia(certificado, empresa, config, modelo, assinado);
}

// Sends a signed voiding request and, when the authority accepts it, records it locally. The two
// halves fail differently: before acceptance the result is a 999 or the authority's refusal, and
// after it sucesso stays true whatever happens to the local record.
SefazInutilizacaoResultado FiscalTransmissionService::inutilizarSequencia(
    const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, int modelo, const QString& xmlInutilizacaoAssinado) const {
  const bool homologacao = config.ambiente == AmbienteFiscal::homologacao;
  std::optional<SefazEndpoint> endpoint;
  try {
    // No emission type is passed, so the default "1" applies and the request goes to the state's
    // ordinary authoriser, not to an SVC.
    endpoint = d_->resolver(homologacao, modelo, ServicoSefaz::inutilizacao, empresa);
  } catch (const std::exception& e) {
    return inutilizacaoComFalha(textoDaExcecao(e));
  }
  // This one text is sent, built into xmlProc and read again for the record, so all three agree.
  const QString mensagem = semDeclaracao(xmlInutilizacaoAssinado);
  SefazInutilizacaoResultado r;
  try {
    const CertificadoCarregado cert = CertificadoCarregamento::doRegistro(certificado);
    Log::info(QStringLiteral("[SEFAZ INUTILIZACAO] Enviando inutilização para ") + endpoint->url());
    SefazSoapClient::Opcoes opcoes;
    opcoes.codigoUfIbge = empresa.codigoUfIbge;
    opcoes.timeoutSegundos = d_->prazo(20);
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        *endpoint, cert, QStringLiteral("nfeDadosMsg"), mensagem, opcoes);
    r = lerRetornoInutilizacao(resposta.xml);
    if (r.sucesso) r.xmlProc = fiscalproc::montar(TipoProcFiscal::inutilizacaoNfe, mensagem, resposta.xml);
  } catch (const std::exception& e) {
    return inutilizacaoComFalha(QStringLiteral("Erro ao interpretar retorno de inutilização: ") + textoDaExcecao(e));
  }
  Log::info(QStringLiteral("[SEFAZ INUTILIZACAO] cStat %1: %2").arg(r.cStat, r.xMotivo));
  // A refused request leaves no local record; the caller gets the authority's code and reason.
  if (!r.sucesso) return r;

  // Voided at the authority: recorded with its protocol, the range as the signed request
  // states it, and the reservations of those numbers marked used.
  const AuditContext quem = AuditContext::current();
  FiscalInutilizacaoModel registro;
  // The configuration supplies the company when the model passed in has no id.
  registro.empresaId = !empresa.id.isEmpty() ? empresa.id : config.empresaId;
  // Read from the signed text, not from config: "1" is recorded as PRODUCAO and anything else, a
  // missing tag included, as HOMOLOGACAO.
  registro.ambiente = campoXml(mensagem, QStringLiteral("tpAmb")) == QLatin1String("1") ? QStringLiteral("PRODUCAO")
                                                                                        : QStringLiteral("HOMOLOGACAO");
  registro.modelo = campoXml(mensagem, QStringLiteral("mod"));
  if (registro.modelo.isEmpty()) registro.modelo = QString::number(modelo);
  registro.serie = campoXml(mensagem, QStringLiteral("serie"));
  // toLongLong gives 0 when the tag is missing or is not a number.
  registro.numeroInicial = campoXml(mensagem, QStringLiteral("nNFIni")).toLongLong();
  registro.numeroFinal = campoXml(mensagem, QStringLiteral("nNFFin")).toLongLong();
  registro.justificativa = campoXml(mensagem, QStringLiteral("xJust"));
  registro.protocolo = r.protocolo;
  registro.cstat = r.cStat;
  registro.xmotivo = r.xMotivo;
  // The result keeps the offset the authority sent, while the record holds local time. On a
  // machine set to UTC, 10:00-03:00 is recorded as 13:00.
  if (r.dataRecebimento) registro.dataRecebimento = r.dataRecebimento->toLocalTime();
  registro.xmlEnvio = mensagem;
  registro.xmlRetorno = r.xmlRetorno;
  registro.xmlProc = r.xmlProc;
  registro.usuarioId = quem.usuarioId();
  registro.filialId = quem.filialId();
  registro.criadoEm = d_->agora().toLocalTime();
  // This try stands apart from the one around the sending, because a database failure must not
  // turn an accepted voiding into a failed one.
  try {
    FiscalInutilizacaoRepository::Dependencias dep;
    dep.database = d_->db();
    dep.outbox = &d_->outbox();
    dep.auditoria = &d_->auditoria();
    r.inutilizacaoId = FiscalInutilizacaoRepository(dep).registrar(registro).id;
  } catch (const std::exception& e) {
    // sucesso is left true and the problem is told in erroRegistro alone, so a caller that tests
    // only sucesso will not notice that the local record is missing. The protocol is put in the
    // message, so the voiding can still be identified.
    r.erroRegistro = QStringLiteral(
                         "Inutilização homologada na SEFAZ (protocolo %1), mas não foi possível registrá-la neste "
                         "computador: %2")
                         .arg(r.protocolo.value_or(QString()), textoDaExcecao(e));
    Log::error(QStringLiteral("[SEFAZ INUTILIZACAO] ") + *r.erroRegistro);
  }
  return r;
}

// --- service status ---------------------------------------------------------------------

SefazStatusServicoResultado FiscalTransmissionService::consultarStatusServico(
    const EmpresaCertificadoDigitalModel& certificado, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, int modelo) const {
  SefazStatusServicoResultado r;
  // Starts as a failure, so each early exit below already carries a valid code.
  r.cStat = QStringLiteral("999");
  const bool homologacao = config.ambiente == AmbienteFiscal::homologacao;
  try {
    const SefazEndpoint endpoint = d_->resolver(homologacao, modelo, ServicoSefaz::statusServico, empresa);
    // Filled before the certificate is loaded and the request sent, so a failed check still tells
    // which address was meant.
    r.autorizador = endpoint.autorizador();
    r.endpointUsado = endpoint.url();
    const CertificadoCarregado cert = CertificadoCarregamento::doRegistro(certificado);
    const QString mensagem = QStringLiteral("<consStatServ xmlns=\"") + kNamespaceNfe +
                             QStringLiteral("\" versao=\"4.00\"><tpAmb>") + tpAmb(homologacao) +
                             QStringLiteral("</tpAmb><cUF>") + empresa.codigoUfIbge.toHtmlEscaped() +
                             QStringLiteral("</cUF><xServ>STATUS</xServ></consStatServ>");
    SefazSoapClient::Opcoes opcoes;
    opcoes.codigoUfIbge = empresa.codigoUfIbge;
    opcoes.timeoutSegundos = d_->prazo(15);
    const SefazSoapResposta resposta =
        SefazSoapClient::instance().executarRequisicao(endpoint, cert, QStringLiteral("nfeDadosMsg"), mensagem, opcoes);
    const fiscalleitura::Analise analise = fiscalleitura::analisar(resposta.xml.toUtf8());
    // A null ret covers both unreadable XML and an answer without the tag. ret points into
    // analise.doc and is valid while analise lives.
    const xmlNode* ret =
        analise.doc ? primeiroNoDocumento(xmlDocGetRootElement(analise.doc.get()), QStringLiteral("retConsStatServ"))
                    : nullptr;
    if (!ret) {
      r.xMotivo = QStringLiteral("Resposta SEFAZ não continha tag retConsStatServ.");
      return r;
    }
    // Tells an authority that answered, even with bad news, from one that could not be reached or
    // understood. respondido with sucesso false means that it answered with a code other than 107.
    r.respondido = true;
    r.cStat = textoDoFilhoEvento(ret, "cStat").value_or(QStringLiteral("999"));
    r.xMotivo = textoDoFilhoEvento(ret, "xMotivo").value_or(QString());
    r.dataRecebimento = lerDataHora(textoDoFilhoEvento(ret, "dhRecbto"));
    r.sucesso = r.cStat == QLatin1String("107");
  } catch (const std::exception& e) {
    r.xMotivo = textoDaExcecao(e);
  }
  return r;
}
