/*
 * Turns a close or cancel request for a manifest into a signed event, sends it over SOAP and
 * records the answer. The two public operations check the manifest's state and protocol, then fill
 * an Evento with the XML, the message texts and a function that gives the updated manifest. The
 * shared path looks first for an accepted event of the same type in the store, and only without
 * one does it sign, validate, send, parse and save. Failures it catches come back as a message in
 * the result, so callers must test `sucesso`.
 */
#include "services/fiscal/mdfe_transmission_service.h"

#include <libxml/tree.h>

#include <functional>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/empresa_certificado_digital_model.h"
#include "repositories/cidade_repository.h"
#include "repositories/mdfe_repository.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/fiscal_xml_proc.h"
#include "services/fiscal/mdfe_xml_builder.h"
#include "services/fiscal/sefaz_soap_client.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// Looks for a direct child first and falls back to the wider search, so a value belonging to the
// given node wins over one of the same name elsewhere. A null node, a missing element and an
// element without text all give an empty string.
QString mdTexto(const xmlNode* no, const QString& nome) {
  if (!no) return {};
  const xmlNode* achado = fiscalleitura::filho(no, nome);
  if (!achado) achado = fiscalleitura::primeiroNoDocumento(no, nome);
  return fiscalleitura::texto(achado).value_or(QString());
}

// An absent code counts as not accepted. Used both for the fresh answer and for stored events, so
// the two paths agree on what acceptance means.
bool aceito(const std::optional<QString>& cStat) {
  return cStat && (*cStat == QLatin1String("135") || *cStat == QLatin1String("136"));
}

// The pointer form of dynamic_cast gives null for other exception types, which then fall back to
// what() read as UTF-8.
QString textoErro(const std::exception& e) {
  const auto* f = dynamic_cast<const FiscalException*>(&e);
  return f ? f->toString() : QString::fromUtf8(e.what());
}

}  // namespace

// Everything that differs between closing and cancelling, so that enviar has no branch on the
// operation. `tipo` must be the same code the XML was built with, because enviar derives the
// signed Id from it and matches stored events by it.
struct MdfeTransmissionService::Evento {
  QString tipo;        // "110112" / "110111"
  QString descricao;   // "Encerramento" / "Cancelamento"
  QString rotulo;      // "encerramento" / "cancelamento", in the rejection message
  QString falha;       // "Falha ao encerrar MDF-e: " / "Falha ao cancelar MDF-e: "
  QString xml;
  std::optional<QString> justificativa;
  std::optional<QString> municipioNome, municipioIbge, municipioUf;
  // the manifest as it is once the event is accepted, from the accepted event row
  std::function<MdfeModel(const MdfeModel&, const MdfeEventoModel&)> aplicar;
};

MdfeTransmissionService::MdfeTransmissionService(Dependencias dependencias) : deps_(std::move(dependencias)) {}

MdfeTransmissionService& MdfeTransmissionService::instance() {
  static MdfeTransmissionService servico({});
  return servico;
}

std::shared_ptr<Database> MdfeTransmissionService::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// The injected pointer is not owned: whoever supplies it must keep it alive as long as the
// service.
OutboxPort* MdfeTransmissionService::outbox() const {
  return deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
}

SefazHosts MdfeTransmissionService::hosts() const {
  return deps_.hosts ? *deps_.hosts : SefazHosts::carregar(database());
}

MdfeResultadoTransmissao MdfeTransmissionService::encerrarMdfe(const EmpresaCertificadoDigitalModel& certificado,
                                                               const MdfeModel& mdfe, const QString& municipioNome,
                                                               const QString& uf) const {
  MdfeResultadoTransmissao r;
  if (!mdfe.isAutorizado()) {
    r.mensagem = QStringLiteral("Apenas MDF-e no status AUTORIZADO pode ser encerrado.");
    return r;
  }
  // A protocol of blanks counts as missing, since its trimmed text becomes nProt in the event.
  if (!mdfe.protocoloAutorizacao || mdfe.protocoloAutorizacao->trimmed().isEmpty()) {
    r.mensagem = QStringLiteral("Protocolo de autorização do MDF-e não encontrado.");
    return r;
  }
  // Normalised once, so the town lookup, the XML and the stored event row use the same values: "
  // sp " becomes "SP".
  const QString nome = municipioNome.trimmed();
  const QString ufEnc = uf.trimmed().toUpper();
  Evento e;
  e.tipo = QStringLiteral("110112");
  e.descricao = QStringLiteral("Encerramento");
  e.rotulo = QStringLiteral("encerramento");
  e.falha = QStringLiteral("Falha ao encerrar MDF-e: ");
  e.municipioNome = nome;
  e.municipioUf = ufEnc;
  try {
    // the event carries the town's IBGE code: the name typed must be a town of that state
    const auto cidade = CidadeRepository(database()).encontrarPorNomeEUf(nome, ufEnc);
    // A town found without an IBGE code is refused too, because cMun has nothing else to carry.
    if (!cidade || !cidade->codigoIbge) {
      r.mensagem = QStringLiteral("Município de encerramento não encontrado: %1 - %2. Informe o nome do município "
                                  "como no cadastro do IBGE.")
                       .arg(nome, ufEnc);
      return r;
    }
    e.municipioIbge = QString::number(*cidade->codigoIbge);
    // One reading of the clock feeds both the closing date and the event time, so they cannot fall
    // on different days when the call runs across midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    e.xml = MdfeXmlBuilder::instance().construirXmlEncerramento(
        ufEnc, agora.date().toString(QStringLiteral("yyyy-MM-dd")), mdfe, mdfe.protocoloAutorizacao->trimmed(),
        *e.municipioIbge, agora);
  } catch (const std::exception& ex) {
    r.mensagem = e.falha + textoErro(ex);
    return r;
  }
  // Works from the event row alone and captures nothing. When enviar resumes from a stored event,
  // the manifest therefore gets the town, date and protocol of the event that was accepted, even
  // if the caller typed another town this time.
  e.aplicar = [](const MdfeModel& m, const MdfeEventoModel& ev) {
    MdfeModel::Encerramento a;
    a.dataEncerramento = ev.dataEvento;
    a.protocoloEncerramento = ev.protocolo;
    a.municipioEncerramentoNome = ev.municipioEncerramentoNome;
    a.municipioEncerramentoIbge = ev.municipioEncerramentoIbge;
    a.municipioEncerramentoUf = ev.municipioEncerramentoUf;
    a.xmlEncerramento = ev.xmlRetorno;
    return m.copyWith(QStringLiteral("ENCERRADO"), a);
  };
  return enviar(certificado, mdfe, e);
}

MdfeResultadoTransmissao MdfeTransmissionService::cancelarMdfe(const EmpresaCertificadoDigitalModel& certificado,
                                                               const MdfeModel& mdfe) const {
  MdfeResultadoTransmissao r;
  if (mdfe.status != QLatin1String("AUTORIZADO")) {
    r.mensagem = QStringLiteral("Apenas MDF-e AUTORIZADO pode ser cancelado.");
    return r;
  }
  // The length is measured after trimming, so padding does not count. The fixed text "Cancelamento
  // operacional" has 24 characters and passes; the check matters if that constant is shortened.
  const QString justificativa = kJustificativaCancelamento.trimmed();
  if (justificativa.size() < 15) {
    r.mensagem = QStringLiteral("A justificativa de cancelamento deve possuir no mínimo 15 caracteres.");
    return r;
  }
  if (!mdfe.protocoloAutorizacao || mdfe.protocoloAutorizacao->trimmed().isEmpty()) {
    r.mensagem = QStringLiteral("Protocolo de autorização do MDF-e não encontrado.");
    return r;
  }
  Evento e;
  e.tipo = QStringLiteral("110111");
  e.descricao = QStringLiteral("Cancelamento");
  e.rotulo = QStringLiteral("cancelamento");
  e.falha = QStringLiteral("Falha ao cancelar MDF-e: ");
  e.justificativa = justificativa;
  e.xml = MdfeXmlBuilder::instance().construirXmlCancelamento(mdfe, mdfe.protocoloAutorizacao->trimmed(), justificativa);
  e.aplicar = [](const MdfeModel& m, const MdfeEventoModel& ev) {
    MdfeModel::Encerramento a;
    a.xmlCancelamento = ev.xmlRetorno;
    return m.copyWith(QStringLiteral("CANCELADO"), a);
  };
  return enviar(certificado, mdfe, e);
}

MdfeResultadoTransmissao MdfeTransmissionService::enviar(const EmpresaCertificadoDigitalModel& certificado,
                                                         const MdfeModel& mdfe, const Evento& e) const {
  MdfeResultadoTransmissao r;
  try {
    const MdfeRepository repo({database(), outbox()});
    // an event the authority accepted earlier, whose manifest was not stored after it
    for (const MdfeEventoModel& anterior : repo.listarEventos(mdfe.id)) {
      // Type and code must both match: a stored 110112 with 135 completes a closing but is passed
      // over when cancelling.
      if (anterior.tipoEventoCodigo != e.tipo || !aceito(anterior.cstat)) continue;
      Log::info(QStringLiteral("[MDF-e] Evento %1 já aceito pela SEFAZ (protocolo %2): manifesto concluído sem novo envio.")
                    .arg(e.tipo, anterior.protocolo.value_or(QString())));
      // If this write fails again, the outer catch reports it and the event row stays, so the next
      // request can resume from the same point.
      const MdfeModel guardado = repo.salvar(e.aplicar(mdfe, anterior));
      r.sucesso = true;
      r.cStat = anterior.cstat;
      r.xMotivo = anterior.xmotivo;
      r.protocolo = anterior.protocolo;
      r.xmlRetorno = anterior.xmlRetorno;
      // Read back so the caller gets the record as stored; the value returned by salvar stands in
      // when the row is not found.
      r.mdfe = repo.obterPorId(guardado.id).value_or(guardado);
      return r;
    }

    // The signature refers to the element with this Id, so it has to equal the infEvento Id inside
    // e.xml. Both come from idEvento.
    const QString id = MdfeXmlBuilder::idEvento(e.tipo, mdfe);
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(certificado, id, e.xml);
    // an event the schema refuses is not sent
    const XsdValidationResult validacao = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::mdfeEvento);
    if (!validacao.valido) {
      r.mensagem = e.falha + QStringLiteral("o evento não passou na validação do schema oficial: ") +
                   validacao.erros.first();
      return r;
    }
    // Only the exact text "2" selects homologation; any other value, an empty one included, goes
    // to production.
    const bool homologacao = mdfe.ambiente == QLatin1String("2");
    const SefazEndpoint endpoint =
        SefazEndpointResolver::resolver(homologacao, 58, ServicoSefaz::recepcaoEvento, mdfe.ufCarregamento, hosts());
    SefazSoapClient::Opcoes opcoes;
    opcoes.codigoUfIbge = CteXmlBuilder::codigoUf(mdfe.ufCarregamento.trimmed());
    opcoes.versaoDados = QStringLiteral("3.00");
    opcoes.timeoutSegundos = deps_.timeoutSegundos;
    const SefazSoapResposta resposta = SefazSoapClient::instance().executarRequisicao(
        endpoint, CertificadoCarregamento::doRegistro(certificado), QStringLiteral("mdfeDadosMsg"), assinado, opcoes);

    // `analise` owns the parsed tree and the node pointers below only borrow from it, so it must
    // stay in scope until the last value is read.
    const fiscalleitura::Analise analise = fiscalleitura::analisar(resposta.xml.toUtf8());
    if (!analise.doc) throw FiscalException(analise.erro, QStringLiteral("XML_INVALIDO"));
    const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
    const xmlNode* infEvento = fiscalleitura::primeiroNoDocumento(raiz, QStringLiteral("infEvento"));
    // A reply without infEvento carries its code at the outer level, so the root is searched
    // instead and the reason for the refusal still reaches the user.
    const xmlNode* base = infEvento ? infEvento : raiz;
    const QString cStat = mdTexto(base, QStringLiteral("cStat"));
    const QString xMotivo = mdTexto(base, QStringLiteral("xMotivo"));
    std::optional<QString> nProt;
    // The protocol is taken only from an event answer, and an empty one stays absent rather than
    // being stored as an empty string.
    if (infEvento) {
      const QString p = mdTexto(infEvento, QStringLiteral("nProt"));
      if (!p.isEmpty()) nProt = p;
    }
    // Filled before the acceptance test so a rejection also returns the code, the reason and the
    // raw answer.
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    r.xmlRetorno = resposta.xml;
    if (!aceito(cStat)) {
      // The three values go in through a single arg call, so a percent sign followed by a digit in
      // the authority's text is not taken for a placeholder.
      r.mensagem = QStringLiteral("SEFAZ rejeitou o %1 (%2): %3").arg(e.rotulo, cStat, xMotivo);
      return r;
    }

    MdfeEventoModel evento;
    evento.mdfeId = mdfe.id;
    evento.tipoEventoCodigo = e.tipo;
    evento.descricaoEvento = e.descricao;
    // Matches the nSeqEvento of 1 and the "01" that ends the event Id; the three have to change
    // together.
    evento.sequencia = 1;
    evento.protocolo = nProt;
    evento.cstat = cStat;
    evento.xmotivo = xMotivo;
    evento.xmlEnvio = assinado;
    evento.xmlRetorno = resposta.xml;
    evento.xmlProc = fiscalproc::montar(TipoProcFiscal::eventoMdfe, assinado, resposta.xml);
    evento.justificativa = e.justificativa;
    evento.municipioEncerramentoNome = e.municipioNome;
    evento.municipioEncerramentoIbge = e.municipioIbge;
    evento.municipioEncerramentoUf = e.municipioUf;
    // the accepted answer first: it is what a retry completes the manifest from
    repo.registrarEvento(evento);
    // Kept apart from the outer catch because the event is already registered here. `sucesso`
    // stays false while cStat still holds 135 or 136, so acceptance alone must not be read as a
    // finished operation.
    try {
      const MdfeModel guardado = repo.salvar(e.aplicar(mdfe, evento));
      r.sucesso = true;
      r.protocolo = nProt;
      r.mdfe = repo.obterPorId(guardado.id).value_or(guardado);
    } catch (const std::exception& ex) {
      Log::error(QStringLiteral("[MDF-e] Evento %1 aceito pela SEFAZ (protocolo %2), mas o manifesto não foi gravado: %3")
                     .arg(e.tipo, nProt.value_or(QString()), textoErro(ex)));
      r.mensagem = e.falha + QStringLiteral("o evento foi aceito pela SEFAZ e registrado, mas o manifesto não foi "
                                            "atualizado (%1). Repita a operação para concluir.")
                                 .arg(textoErro(ex));
    }
    return r;
  } catch (const std::exception& ex) {
    // A fresh result, so a code or answer read before the exception is not returned beside the
    // failure message.
    MdfeResultadoTransmissao falha;
    falha.mensagem = e.falha + textoErro(ex);
    Log::error(QStringLiteral("[MDF-e] ") + *falha.mensagem);
    return falha;
  }
}
