/*
 * Sends a CT-e to the tax authority, records the answer, and cancels one that was authorized.
 * Transmission checks the user's right and the data, then builds, signs and validates the XML,
 * saves the record as TRANSMITINDO and sends it; processarRespostaAutorizacao turns the reply into
 * AUTORIZADO or REJEITADO. Cancellation follows the same path with an event document, but touches
 * the record only after the authority accepts. Problems met on the way are reported in the
 * result's message, and exceptions derived from std::exception are caught once the main work
 * begins. Database, hosts, outbox and timeout come from the injected dependencies, with defaults
 * for the first three.
 */
#include "services/fiscal/cte_transmission_service.h"

#include "services/fiscal/ato_fiscal.h"

#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/empresa_certificado_digital_model.h"
#include "repositories/cte_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/fiscal_xml_proc.h"
#include "services/fiscal/sefaz_soap_client.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"

#include <libxml/tree.h>
#include <zlib.h>

#include <cmath>

namespace {

// Looks among the direct children first, so that a field of `no` itself wins over one of the same
// name found by the wider search. A missing node gives an empty string, which callers then treat
// as "no such status" or "no such date".
QString ctTexto(const xmlNode* no, const QString& nome) {
  if (!no) return {};
  const xmlNode* achado = fiscalleitura::filho(no, nome);
  if (!achado) achado = fiscalleitura::primeiroNoDocumento(no, nome);
  return fiscalleitura::texto(achado).value_or(QString());
}

// Needs a non-null node, since its document is read at once. Level and format are 0, so no
// indentation is added to the node's text. The string is copied out before the buffer is freed.
QString ctSerializar(const xmlNode* no) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, no->doc, const_cast<xmlNode*>(no), 0, 0);
  const QString s = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return s;
}

// Everything except "1" maps to HOMOLOGACAO. The text is part of the key under which the number's
// reservation is marked as used.
QString ctAmbienteSerie(const QString& ambiente) {
  return ambiente == QLatin1String("1") ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

void ctAuditar(const CteModel& c, const QString& operacao, const QString& resultado, const QString& detalhes) {
  FiscalAuditOptions o;
  o.entidadeTipo = QStringLiteral("cte");
  o.entidadeId = c.id;
  FiscalAuditService::instance().registrar(QStringLiteral("CTE"), detalhes, c.empresaId.value_or(QString()), operacao,
                                           resultado, o);
}

}  // namespace

// Members left empty in the dependencies are not filled in here; database(), hosts() and the
// outbox choice fall back to the defaults each time they are needed.
CteTransmissionService::CteTransmissionService(Dependencias dependencias) : deps_(std::move(dependencias)) {}

CteTransmissionService& CteTransmissionService::instance() {
  static CteTransmissionService servico({});
  return servico;
}

std::shared_ptr<Database> CteTransmissionService::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

SefazHosts CteTransmissionService::hosts() const {
  return deps_.hosts ? *deps_.hosts : SefazHosts::carregar(database());
}

// Returns the message of the first rule that fails, or nothing when the CT-e may go on to be
// built. It runs before any XML is made, so a refusal here leaves the record as it was.
std::optional<QString> CteTransmissionService::preValidar(const CteModel& c) {
  if (c.chaveAcesso.size() != 44) return QStringLiteral("Chave de acesso inválida (deve possuir 44 dígitos).");
  if (c.cfopCodigo.trimmed().size() != 4)
    return QStringLiteral("CFOP de prestação de transporte inválido (ex: 5353, 6353).");
  if (c.remetente.cnpjCpf.isEmpty()) return QStringLiteral("Remetente não informado ou sem CPF/CNPJ.");
  if (c.destinatario.cnpjCpf.isEmpty()) return QStringLiteral("Destinatário não informado ou sem CPF/CNPJ.");
  // The amount is in cents, so 1 (R$ 0,01) is the smallest value accepted.
  if (c.valorTotalPrestacaoCentavos < 1) return QStringLiteral("O valor total da prestação deve ser superior a zero.");
  if (c.documentos.isEmpty())
    return QStringLiteral("O CT-e deve conter ao menos 1 documento originário vinculado (NF-e).");
  // Zero and negative weights are refused. NaN also fails `> 0`, and the isnan test is what lets
  // it pass this rule.
  if (!(c.pesoBrutoKg() > 0) && !std::isnan(c.pesoBrutoKg()))
    return QStringLiteral("O peso da carga deve ser superior a zero.");
  // the schema requires both towns by their IBGE code
  if (c.municipioInicioIbge.trimmed().size() != 7 || c.municipioFimIbge.trimmed().size() != 7)
    return QStringLiteral("Informe o código IBGE (7 dígitos) dos municípios de início e de término da prestação.");
  return std::nullopt;
}

// Produces the form in which the signed CT-e travels: UTF-8 bytes, gzip, then Base64 text that can
// sit inside the SOAP element. Throws FiscalException when zlib fails.
QString CteTransmissionService::compactarMensagem(const QString& xml) {
  const QByteArray dados = xml.toUtf8();
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw FiscalException(QStringLiteral("Falha ao compactar o CT-e."), QStringLiteral("GZIP"));
  QByteArray saida;
  // The output is sized for the worst case up front because deflate is called just once, with no
  // loop to supply more room.
  saida.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  // Z_FINISH in a single call must end in Z_STREAM_END; any other code means the stream is
  // incomplete. The check comes after deflateEnd so that zlib's memory is released on the failing
  // path too.
  const int rc = deflate(&z, Z_FINISH);
  const auto escrito = static_cast<qsizetype>(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw FiscalException(QStringLiteral("Falha ao compactar o CT-e."), QStringLiteral("GZIP"));
  saida.resize(escrito);
  return QString::fromLatin1(saida.toBase64());
}

// The order matters: right, company and data are checked first, then the XML is built, signed and
// validated, and only then is the record changed and the network used. Each early return leaves
// the reason in `mensagem`.
CteResultadoTransmissao CteTransmissionService::transmitirCte(const EmpresaCertificadoDigitalModel& certificado,
                                                              const CteModel& cte) const {
  CteResultadoTransmissao r;
  // sending the freight bill and recording the authority's answer: the CT-e's right
  std::optional<GuardaDeAcesso::Resultado> ato;
  // `ato` is declared outside the condition so that whatever the check stores in it lives until
  // the method returns, covering the sending and the recording of the answer.
  if (const auto recusa = AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_CTE_EMIT"),
                                                    QStringLiteral("emitir CT-e"), database())) {
    r.mensagem = *recusa;
    return r;
  }
  std::optional<EmpresaModel> empresa;
  try {
    empresa = EmpresaRepository(database()).getEmpresaPrincipal();
  } catch (const std::exception& e) {
    // A failed read is logged and then handled like a missing company, so the user gets the same
    // message in both cases.
    Log::warn(QStringLiteral("[CT-e] Empresa emitente não lida: ") + QString::fromUtf8(e.what()));
  }
  if (!empresa) {
    r.mensagem = QStringLiteral("Empresa emitente não configurada no sistema.");
    return r;
  }
  if (const auto erro = preValidar(cte)) {
    r.mensagem = *erro;
    return r;
  }
  OutboxPort* outbox = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
  const CteRepository repo({database(), outbox});
  try {
    const QString xml = CteXmlBuilder::instance().construirXml(cte, *empresa);
    const QString assinado = FiscalSignerService::instance().assinarDocumentoCte(certificado, cte.chaveAcesso, xml);
    // a document the schema refuses is not sent
    const XsdValidationResult validacao = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::cte57);
    // Only the first schema error is shown. The record has not been saved yet at this point, so it
    // keeps its former status and XML.
    if (!validacao.valido) {
      r.mensagem =
          QStringLiteral("O XML do CT-e não passou na validação do schema oficial: ") + validacao.erros.first();
      ctAuditar(cte, QStringLiteral("TRANSMISSAO"), QStringLiteral("FALHA"), *r.mensagem);
      return r;
    }
    CteModel::Alteracao a;
    a.xmlOriginal = xml;
    a.xmlAssinado = assinado;
    // Saved before the request goes out, so that the signed XML and the TRANSMITINDO status are
    // already in the database if the reply never arrives. The returned model, not `cte`, is the
    // one the answer is applied to.
    const CteModel enviado = repo.salvar(cte.copyWith(QStringLiteral("TRANSMITINDO"), a));
    const bool homologacao = cte.ambiente == QLatin1String("2");
    const SefazEndpoint endpoint =
        SefazEndpointResolver::resolver(homologacao, 57, ServicoSefaz::autorizacao, empresa->uf, hosts());
    const CertificadoCarregado carregado = CertificadoCarregamento::doRegistro(certificado);
    SefazSoapClient::Opcoes opcoes;
    opcoes.versaoDados = QStringLiteral("4.00");
    opcoes.timeoutSegundos = deps_.timeoutSegundos;
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        endpoint, carregado, QStringLiteral("cteDadosMsg"), compactarMensagem(assinado), opcoes);
    // The reply is interpreted under that method's own try block, so a bad answer is reported as a
    // reading error and not as a failure to send.
    return processarRespostaAutorizacao(enviado, resposta.xml, assinado);
  } catch (const std::exception& e) {
    const FiscalException* f = dynamic_cast<const FiscalException*>(&e);
    const QString erro = f ? f->toString() : QString::fromUtf8(e.what());
    Log::error(QStringLiteral("Erro na transmissão do CT-e: ") + erro);
    r.mensagem = QStringLiteral("Falha durante o processo de envio do CT-e: ") + erro;
    ctAuditar(cte, QStringLiteral("TRANSMISSAO"), QStringLiteral("FALHA"), *r.mensagem);
    try {
      // Read again to show the caller what is really stored: the former status if the failure came
      // before the save, TRANSMITINDO if it came after. An error in this read is swallowed so that
      // it cannot replace the first one in `mensagem`.
      r.cte = repo.obterPorId(cte.id);
    } catch (...) {
    }
    return r;
  }
}

CteResultadoTransmissao CteTransmissionService::processarRespostaAutorizacao(const CteModel& enviado,
                                                                             const QString& resposta,
                                                                             const QString& assinado) const {
  CteResultadoTransmissao r;
  // Set before parsing, so the caller has the raw answer even when it cannot be read.
  r.xmlRetorno = resposta;
  try {
    // `raiz`, `prot` and the other nodes point into this document, so `analise` has to outlive
    // their use.
    const fiscalleitura::Analise analise = fiscalleitura::analisar(resposta.toUtf8());
    if (!analise.doc) throw FiscalException(analise.erro, QStringLiteral("XML_INVALIDO"));
    const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
    const xmlNode* prot = fiscalleitura::primeiroNoDocumento(raiz, QStringLiteral("protCTe"));
    const xmlNode* infProt = fiscalleitura::filho(prot, QStringLiteral("infProt"));
    // The protocol's own status takes precedence over the one on the root. If the root says 104
    // and infProt says 100, cStat is 100 and the CT-e is authorized; without infProt the root's
    // status decides.
    const xmlNode* base = infProt ? infProt : raiz;
    const QString cStat = ctTexto(base, QStringLiteral("cStat"));
    const QString xMotivo = ctTexto(base, QStringLiteral("xMotivo"));
    const std::optional<QString> nProt =
        infProt ? std::optional<QString>(ctTexto(infProt, QStringLiteral("nProt"))) : std::nullopt;
    const QString dhRecbto = infProt ? ctTexto(infProt, QStringLiteral("dhRecbto")) : QString();
    const bool autorizado = cStat == QLatin1String("100");
    CteModel::Alteracao a;
    a.cstat = cStat;
    a.xmotivo = xMotivo;
    if (nProt && !nProt->isEmpty()) a.protocolo = nProt;
    if (!dhRecbto.isEmpty()) {
      const QDateTime d = QDateTime::fromString(dhRecbto, Qt::ISODate);
      // The authority's time carries its own offset and is stored in local time: 14:30:00-03:00
      // becomes 17:30 on a machine set to UTC. The machine's clock is used only when an authorized
      // answer has no dhRecbto.
      if (d.isValid()) a.dataAutorizacao = d.toLocalTime();
    } else if (autorizado) {
      a.dataAutorizacao = QDateTime::currentDateTime();
    }
    // Joins the signed XML with the protocol exactly as received. ctSerializar cannot take a null
    // node, hence the test of `prot`.
    if (autorizado && prot) a.xmlProc = CteXmlBuilder::instance().construirCteProc(assinado, ctSerializar(prot));
    OutboxPort* outbox = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
    const CteRepository repo({database(), outbox});
    // Any cStat other than 100, an empty one included, is stored as REJEITADO.
    const CteModel guardado =
        repo.salvar(enviado.copyWith(autorizado ? QStringLiteral("AUTORIZADO") : QStringLiteral("REJEITADO"), a));
    // By now the authorization is saved. The inner try keeps a failure to mark the number from
    // reaching the outer catch, which would report an authorized CT-e as unsuccessful.
    if (autorizado && guardado.empresaId) {
      try {
        FiscalSequenciaRepository(database())
            .marcarReservaUtilizada({*guardado.empresaId, ctAmbienteSerie(guardado.ambiente), QStringLiteral("57"),
                                     guardado.serie, guardado.numero},
                                    guardado.chaveAcesso);
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[CT-e] Reserva do número não marcada: ") + QString::fromUtf8(e.what()));
      }
    }
    ctAuditar(guardado, QStringLiteral("TRANSMISSAO"),
              autorizado ? QStringLiteral("SUCESSO") : QStringLiteral("REJEITADO"),
              QStringLiteral("cStat %1: %2").arg(cStat, xMotivo));
    r.sucesso = autorizado;
    r.cstat = cStat;
    r.xmotivo = xMotivo;
    if (nProt) r.protocolo = nProt;
    // Falls back to the model just saved if the row is not found again.
    r.cte = repo.obterPorId(guardado.id).value_or(guardado);
  } catch (const std::exception& e) {
    const FiscalException* f = dynamic_cast<const FiscalException*>(&e);
    r.sucesso = false;
    r.mensagem =
        QStringLiteral("Erro ao interpretar resposta da SEFAZ: ") + (f ? f->toString() : QString::fromUtf8(e.what()));
  }
  return r;
}

// Status, justification and protocol are checked before anything is built or sent. Until the
// authority accepts the event, no path here writes to the CT-e's record.
CteResultadoTransmissao CteTransmissionService::cancelarCte(const EmpresaCertificadoDigitalModel& certificado,
                                                            const CteModel& cte, const QString& justificativa) const {
  CteResultadoTransmissao r;
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto recusa = AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_CANCEL"),
                                                    QStringLiteral("cancelar documentos fiscais"), database())) {
    r.mensagem = *recusa;
    return r;
  }
  if (cte.status != QLatin1String("AUTORIZADO")) {
    r.mensagem = QStringLiteral("Apenas CT-e no status AUTORIZADO pode ser cancelado.");
    return r;
  }
  // Outer spaces do not count: 14 letters followed by three spaces are refused.
  if (justificativa.trimmed().size() < 15) {
    r.mensagem = QStringLiteral("A justificativa de cancelamento deve possuir no mínimo 15 caracteres.");
    return r;
  }
  // The event quotes this protocol, and the value is dereferenced without another test when the
  // XML is built.
  if (!cte.protocolo || cte.protocolo->isEmpty()) {
    r.mensagem = QStringLiteral("Protocolo de autorização do CT-e não encontrado.");
    return r;
  }
  try {
    const std::optional<EmpresaModel> empresa = EmpresaRepository(database()).getEmpresaPrincipal();
    if (!empresa) {
      r.mensagem = QStringLiteral("Empresa emitente não configurada no sistema.");
      return r;
    }
    const QString chave = cte.toMap().value(QStringLiteral("chave_acesso")).toString();
    const QString xml =
        CteXmlBuilder::instance().construirXmlCancelamento(cte, *empresa, justificativa, *cte.protocolo);
    // The Id of the element to sign: "ID", the event type 110111, the access key and the sequence
    // 001. With a 44-digit key that makes 2 + 6 + 44 + 3 = 55 characters. It has to equal the Id
    // in the event XML, and the 1 in `sequenciaEvento` below has to agree with it.
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(
        certificado, QStringLiteral("ID110111") + chave + QStringLiteral("001"), xml);
    const XsdValidationResult validacao = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::cteEvento);
    if (!validacao.valido) {
      r.mensagem = QStringLiteral("O evento de cancelamento não passou na validação do schema oficial: ") +
                   validacao.erros.first();
      return r;
    }
    const bool homologacao = cte.ambiente == QLatin1String("2");
    const SefazEndpoint endpoint =
        SefazEndpointResolver::resolver(homologacao, 57, ServicoSefaz::recepcaoEvento, empresa->uf, hosts());
    SefazSoapClient::Opcoes opcoes;
    opcoes.versaoDados = QStringLiteral("4.00");
    opcoes.timeoutSegundos = deps_.timeoutSegundos;
    // Unlike the CT-e itself, the event is sent as plain signed XML, without compactarMensagem.
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        endpoint, CertificadoCarregamento::doRegistro(certificado), QStringLiteral("cteDadosMsg"), assinado, opcoes);
    const fiscalleitura::Analise analise = fiscalleitura::analisar(resposta.xml.toUtf8());
    // An unreadable answer jumps to the catch below, and the record stays AUTORIZADO.
    if (!analise.doc) throw FiscalException(analise.erro, QStringLiteral("XML_INVALIDO"));
    const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
    const xmlNode* infEvento = fiscalleitura::primeiroNoDocumento(raiz, QStringLiteral("infEvento"));
    // As with authorization, the event's own status is preferred to the one on the root, which may
    // speak only for the batch.
    const xmlNode* base = infEvento ? infEvento : raiz;
    const QString cStat = ctTexto(base, QStringLiteral("cStat"));
    const QString xMotivo = ctTexto(base, QStringLiteral("xMotivo"));
    const std::optional<QString> nProt =
        infEvento ? std::optional<QString>(ctTexto(infEvento, QStringLiteral("nProt"))) : std::nullopt;
    r.cstat = cStat;
    r.xmotivo = xMotivo;
    r.xmlRetorno = resposta.xml;
    // Only 135 and 136 count as accepted. Any other status is audited as REJEITADO and returned
    // with the authority's reason, while the CT-e stays AUTORIZADO.
    if (cStat != QLatin1String("135") && cStat != QLatin1String("136")) {
      r.mensagem = QStringLiteral("SEFAZ rejeitou o cancelamento (") + cStat + QStringLiteral("): ") + xMotivo;
      ctAuditar(cte, QStringLiteral("CANCELAMENTO"), QStringLiteral("REJEITADO"), *r.mensagem);
      return r;
    }
    OutboxPort* outbox = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
    const CteRepository repo({database(), outbox});
    // the accepted answer is kept first: the event row follows it
    const CteModel cancelado = repo.salvar(cte.copyWith(QStringLiteral("CANCELADO")));
    // Keeps the whole exchange with the CT-e: what was sent, what came back and the two joined in
    // xmlProc. The date is this machine's clock, and the protocol is absent when the answer had no
    // infEvento.
    CteEventoModel evento;
    evento.cteId = cte.id;
    evento.tipoEvento = QStringLiteral("110111");
    evento.descricaoEvento = QStringLiteral("Cancelamento");
    evento.sequenciaEvento = 1;
    evento.dataEvento = QDateTime::currentDateTime();
    evento.justificativa = justificativa;
    evento.protocolo = nProt;
    evento.cstat = cStat;
    evento.xmotivo = xMotivo;
    evento.xmlEnvio = assinado;
    evento.xmlRetorno = resposta.xml;
    evento.xmlProc = fiscalproc::montar(TipoProcFiscal::eventoCte, assinado, resposta.xml);
    repo.registrarEvento(evento);
    ctAuditar(cte, QStringLiteral("CANCELAMENTO"), QStringLiteral("SUCESSO"),
              QStringLiteral("cStat %1: %2").arg(cStat, xMotivo));
    r.sucesso = true;
    r.protocolo = nProt;
    r.cte = repo.obterPorId(cancelado.id).value_or(cancelado);
  } catch (const std::exception& e) {
    const FiscalException* f = dynamic_cast<const FiscalException*>(&e);
    r.sucesso = false;
    r.mensagem = QStringLiteral("Falha ao cancelar CT-e: ") + (f ? f->toString() : QString::fromUtf8(e.what()));
  }
  return r;
}
