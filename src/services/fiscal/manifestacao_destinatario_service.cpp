/*
 * Registers the recipient's position on a received NF-e with the tax authority: it builds the
 * event XML, has it signed, checks it against the schema, posts it over SOAP and stores what came
 * back. A single transmission first runs checks that throw, then signs and sends, then reads the
 * answer, which decides both the status of the event row and the returned result. The batch method
 * calls the single one key by key and turns its exceptions into counted failures. Rows go through
 * the manifestation repository, which also gets the outbox, and audit entries are written in a
 * transaction of their own.
 */
#include "services/fiscal/manifestacao_destinatario_service.h"

#include <QCryptographicHash>

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/manifestacao_evento_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/fiscal_xml_proc.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/soap_envelope.h"
#include "services/fiscal/xml_escrita.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

const QString kLinha = QString(63, u'=');
// The action is the WSDL namespace below followed by the operation name. The sender gets the
// action and the envelope's nfeDadosMsg element gets the namespace, so a change of service has to
// touch both, and the path in endpoint() as well.
constexpr const char* kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento";
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";

// This wording goes into the signed XML, where the schema admits fixed texts, so it has no accents
// and stays apart from ManifestacaoTextos::descricao, which feeds messages and rows. The switch
// has no default label, which lets a compiler warn about a kind added to the enum and not handled
// here.
QString descEvento(TipoEventoManifestacao t) {
  switch (t) {
    case TipoEventoManifestacao::naoRealizada:
      return QStringLiteral("Operacao nao Realizada");
    case TipoEventoManifestacao::desconhecimento:
      return QStringLiteral("Desconhecimento da Operacao");
    case TipoEventoManifestacao::confirmacao:
      return QStringLiteral("Confirmacao da Operacao");
    case TipoEventoManifestacao::ciencia:
      return QStringLiteral("Ciencia da Operacao");
  }
  // Reached only by a value outside the cases above; descEvento would then be empty.
  return {};
}

// Finds the first element with this local name in the tree, whatever its prefix, since libxml2
// keeps the prefix out of n->name. lerResposta can so reach the answer however deep the SOAP
// envelope wraps it. A null root gives null, which lets lookups be nested without checks between
// them.
const xmlNode* primeiro(const xmlNode* raiz, const char* nome) {
  if (!raiz) return nullptr;
  return fiscalleitura::primeiroNoQue(
      raiz, [nome](const xmlNode* n) { return xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0; });
}
// Unlike primeiro, this looks at direct children alone, so a cStat read through it belongs to the
// given parent and not to something nested deeper. Null passes through here too.
const xmlNode* filho(const xmlNode* pai, const char* nome) {
  if (!pai) return nullptr;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0) return n;
  return nullptr;
}

struct Lido {
  std::optional<QString> cStat, xMotivo, nProt;
};
// The order of the branches matters because a batch answer carries a cStat of its own before the
// event's. With 128 on the batch and 135 inside retEvento the result is 135, where taking the
// first cStat of the document would give 128. A batch refused as a whole has no retEvento, so its
// own code and reason are read and nProt stays empty.
Lido lerResposta(const QString& xml) {
  Lido l;
  fiscalleitura::iniciarLibxml();
  const auto a = fiscalleitura::analisar(xml.toUtf8());
  // Text that does not parse gives three empty fields and no exception; the caller then falls back
  // on the code and reason the transport reported.
  if (!a.doc) return l;
  const xmlNode* raiz = xmlDocGetRootElement(a.doc.get());
  if (const xmlNode* inf = filho(primeiro(raiz, "retEvento"), "infEvento")) {
    l.cStat = fiscalleitura::texto(filho(inf, "cStat"));
    l.xMotivo = fiscalleitura::texto(filho(inf, "xMotivo"));
    l.nProt = fiscalleitura::texto(filho(inf, "nProt"));
  } else if (const xmlNode* lote = primeiro(raiz, "retEnvEvento")) {
    l.cStat = fiscalleitura::texto(filho(lote, "cStat"));
    l.xMotivo = fiscalleitura::texto(filho(lote, "xMotivo"));
  } else {
    // Neither known structure is present: take the first occurrence of each name wherever it
    // stands.
    l.cStat = fiscalleitura::texto(primeiro(raiz, "cStat"));
    l.xMotivo = fiscalleitura::texto(primeiro(raiz, "xMotivo"));
    l.nProt = fiscalleitura::texto(primeiro(raiz, "nProt"));
  }
  return l;
}

// Turns a configured host into a base without a final slash. A bare "meu.host" gains the https
// scheme, and an https address is kept minus one trailing slash. Another scheme, a path without a
// scheme, or a space inside gives the default, so a mistyped setting does not end up in the
// request address and plain http is not used.
QString baseDeHost(const QString& valor, const QString& padrao) {
  const QString v = valor.trimmed();
  if (v.isEmpty()) return padrao;
  if (v.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) return v.endsWith(u'/') ? v.chopped(1) : v;
  if (v.contains(QLatin1String("://")) || v.contains(u'/') || v.contains(u' ')) return padrao;
  return QStringLiteral("https://") + v;
}

}  // namespace

// The object is allocated once and never deleted, so it stays usable while other statics are being
// destroyed at exit.
ManifestacaoDestinatarioService& ManifestacaoDestinatarioService::instance() {
  static auto* s = new ManifestacaoDestinatarioService(nullptr, SyncOutboxPort::padrao(), Clock::system());
  return *s;
}

// Keeps plain pointers to the outbox and the clock: the caller owns both and they must outlive the
// service. The database may be null, which db() resolves.
ManifestacaoDestinatarioService::ManifestacaoDestinatarioService(std::shared_ptr<Database> database, OutboxPort& outbox,
                                                                 const Clock& clock)
    : database_(std::move(database)), outbox_(&outbox), clock_(&clock) {}

// The fallback is asked for on each call and not stored, so the shared instance works with the
// database the helper returns at that moment.
std::shared_ptr<Database> ManifestacaoDestinatarioService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The path is appended with its own leading slash, which is why baseDeHost drops a trailing one.
// Each environment has its own setting and default, so a host configured for tests does not affect
// production.
QString ManifestacaoDestinatarioService::endpoint(bool producao, const std::shared_ptr<Database>& database) {
  const QVariantMap c = (database ? ConfiguracaoRepository(database) : ConfiguracaoRepository()).getAll();
  const QString base =
      producao ? baseDeHost(c.value(kHostProducao).toString(), QStringLiteral("https://www.nfe.fazenda.gov.br"))
               : baseDeHost(c.value(kHostHomologacao).toString(), QStringLiteral("https://hom1.nfe.fazenda.gov.br"));
  return base + QStringLiteral("/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx");
}

QString ManifestacaoDestinatarioService::formatarDhEvento(const QDateTime& local) {
  return xmlescrita::dataHoraComFuso(local);
}

QString ManifestacaoDestinatarioService::montarXmlEvento(const QString& id, const QString& tpAmb, const QString& cnpj,
                                                         const QString& chave, const QString& dhEvento,
                                                         TipoEventoManifestacao tipo, const QString& justificativa) {
  const QString just = justificativa.trimmed();
  // Only naoRealizada carries xJust; a justification given with another kind is left out of the
  // XML. Escaping keeps characters such as & and < in the typed text from breaking the markup.
  // Without xJust the line is eight spaces, and as whitespace inside the event is signed too, it
  // must not be tidied away after signing.
  const QString linhaJust = tipo == TipoEventoManifestacao::naoRealizada && !just.isEmpty()
                                ? QStringLiteral("        <xJust>") + just.toHtmlEscaped() + QStringLiteral("</xJust>")
                                : QString(8, u' ');
  // One arg call fills all eight places in a single pass, so a justification that contains "%1"
  // stays as typed; chained calls would substitute inside it. nSeqEvento is fixed at 1 and has to
  // agree with the "01" that ends the Id built by the caller.
  return QStringLiteral(
             "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">\n"
             "  <idLote>1</idLote>\n"
             "  <evento versao=\"1.00\">\n"
             "    <infEvento Id=\"%1\">\n"
             "      <cOrgao>91</cOrgao>\n"
             "      <tpAmb>%2</tpAmb>\n"
             "      <CNPJ>%3</CNPJ>\n"
             "      <chNFe>%4</chNFe>\n"
             "      <dhEvento>%5</dhEvento>\n"
             "      <tpEvento>%6</tpEvento>\n"
             "      <nSeqEvento>1</nSeqEvento>\n"
             "      <verEvento>1.00</verEvento>\n"
             "      <detEvento versao=\"1.00\">\n"
             "        <descEvento>%7</descEvento>\n"
             "%8\n"
             "      </detEvento>\n"
             "    </infEvento>\n"
             "  </evento>\n"
             "</envEvento>")
      .arg(id, tpAmb, cnpj, chave, dhEvento, ManifestacaoTextos::codigo(tipo), descEvento(tipo), linhaJust);
}

// Failures reach the caller in two ways. A precondition throws and leaves no event row; from the
// try block on, a failure is stored as a row and returned with sucesso false. Callers have to
// handle both, as the batch method does.
ManifestacaoEnvioResultado ManifestacaoDestinatarioService::transmitirManifestacao(const QString& chaveAcesso,
                                                                                   const QString& empresaId,
                                                                                   const QString& justificativa,
                                                                                   TipoEventoManifestacao tipoEvento,
                                                                                   const QString& usuarioNome) {
  const std::shared_ptr<Database> banco = db();
  // the recipient's answer to the authority about a note received: the entry's act, held over the event's rows
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("manifestar notas recebidas na SEFAZ")},
      banco);
  const std::optional<EmpresaModel> empresa = EmpresaRepository(banco).getPorId(empresaId);
  if (!empresa) throw AppException(QStringLiteral("Empresa não encontrada no cadastro."));
  EmpresaFiscalConfigModel fiscal;
  if (auto f = FiscalConfigRepository(banco).getPorEmpresaId(empresaId)) {
    fiscal = *f;
  } else {
    // A company without a fiscal configuration gets defaults fixed to the test environment, so a
    // missing configuration cannot lead to an event in production.
    fiscal = EmpresaFiscalConfigModel::padrao(empresaId, empresa->uf);
    fiscal.codigoUfIbge = empresa->codigoUfIbge;
    fiscal.ambiente = AmbienteFiscal::homologacao;
    fiscal.timeoutResposta = 60;
  }
  const std::optional<EmpresaCertificadoDigitalModel> cert =
      CertificadoDigitalRepository(banco).getPorEmpresaId(empresaId);
  if (!cert) throw AppException(QStringLiteral("Certificado digital não configurado para a empresa."));
  // isExpirado also holds for a certificate without a date, so that case is sorted out first; the
  // message below dereferences dataValidade.
  if (cert->isExpirado()) {
    if (!cert->dataValidade)
      throw AppException(QStringLiteral("Certificado digital da empresa sem data de validade: considerado expirado."));
    throw AppException(QStringLiteral("Certificado digital da empresa expirado em ") +
                       cert->dataValidade->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("."));
  }
  QString senha;
  // A password that is missing or cannot be deciphered becomes an empty one and the flow goes on.
  // If the certificate does need it, the failure shows up at signing, inside the try block, and is
  // recorded there.
  if (!cert->senhaCriptografada.isEmpty() && !cert->senhaNonce.isEmpty()) {
    try {
      senha = CriptografiaFiscalService::instance().decifrarSenha(cert->senhaCriptografada, cert->senhaNonce);
    } catch (const std::exception&) {
      senha.clear();
    }
  }
  // The length counts after trimming, as montarXmlEvento also trims before writing xJust. Ten
  // characters padded with spaces to twenty are refused.
  if (tipoEvento == TipoEventoManifestacao::naoRealizada && justificativa.trimmed().size() < 15)
    throw AppException(
        QStringLiteral("A justificativa para \"Operação Não Realizada\" é obrigatória e deve conter no "
                       "mínimo 15 caracteres."));
  // the manifestation's schema takes digits only (Id "ID" + 52 digits): a key or CNPJ with
  // letters is refused here rather than sent invalid
  const QString chave = DocumentNormalizer::documentCharacters(chaveAcesso);
  // Letters are looked for before the length, so a 44-character key with letters gets the message
  // about the layout and not the one about an invalid key.
  bool letras = false;
  for (QChar c : chave) letras = letras || c.isLetter();
  if (letras)
    throw AppException(
        QStringLiteral("A manifestação do destinatário ainda não aceita chave de acesso com letras: o "
                       "leiaute do evento na SEFAZ exige 44 dígitos."));
  if (chave.size() != 44)
    throw AppException(QStringLiteral("Chave de acesso inválida: a manifestação exige os 44 dígitos da NF-e."));
  // what the authority said of the note decides which events it still takes, before anything is
  // signed: a cancelled or denied note's ciência is refused by SEFAZ, and no operation stands
  // under it to confirm, whatever screen or batch asks
  if (const SituacaoFiscalNfe situacao = DfeDocumentRepository(banco, *outbox_).situacaoNaSefaz(empresaId, chave);
      !ManifestacaoTextos::aceitaNaSituacao(tipoEvento, situacao)) {
    // The message knows two refused situations: whatever is not cancelada is worded as denied. The
    // loop then asks the same rule about every kind, to tell the user which ones the note still
    // takes.
    const bool cancelada = situacao == SituacaoFiscalNfe::cancelada;
    QStringList aindaCabem;
    for (TipoEventoManifestacao t : kTiposManifestacao)
      if (ManifestacaoTextos::aceitaNaSituacao(t, situacao))
        aindaCabem << QStringLiteral("\"") + ManifestacaoTextos::descricao(t) + QStringLiteral("\"");
    // Number and series are cut out of the key itself: nine characters from offset 25 and three
    // from offset 22. "000001234" and "001" come out as 1234 and 1, the conversion dropping the
    // zeros.
    throw AppException(
        QStringLiteral("A NF-e nº %1, série %2, %3: a \"%4\" não se registra para uma nota %5.%6 Nada foi enviado.")
            .arg(chave.mid(25, 9).toLongLong())
            .arg(chave.mid(22, 3).toInt())
            .arg(cancelada ? QStringLiteral("foi cancelada pelo emitente na SEFAZ")
                           : QStringLiteral("teve o uso denegado pela SEFAZ"),
                 ManifestacaoTextos::descricao(tipoEvento),
                 cancelada ? QStringLiteral("cancelada") : QStringLiteral("denegada"),
                 aindaCabem.isEmpty() ? QString()
                                      : QStringLiteral(" Para ela cabe só: ") + aindaCabem.join(QStringLiteral(", ")) +
                                            QLatin1Char('.')));
  }
  const QString cnpjCanonico = DocumentNormalizer::normalizeCnpj(empresa->cnpj);
  // letras is still false here, since a key with letters has thrown already. The canonical form is
  // searched for letters, and the digits alone are what goes into the XML.
  for (QChar c : cnpjCanonico) letras = letras || c.isLetter();
  const QString cnpj = DocumentNormalizer::normalizeDigits(empresa->cnpj);
  if (letras || cnpj.size() != 14)
    throw AppException(
        QStringLiteral("CNPJ da empresa inválido para a manifestação: o leiaute do evento exige 14 "
                       "dígitos."));

  // The environment takes three shapes that must agree: the name stored in the row, tpAmb in the
  // XML and the address it is sent to. All derive from this one flag.
  const bool producao = fiscal.ambiente == AmbienteFiscal::producao;
  const QString ambiente = producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
  const QString tpAmb = producao ? QStringLiteral("1") : QStringLiteral("2");
  const QString url = endpoint(producao, banco);
  // Read once, so dhEvento in the XML and dataEvento in the row are the same instant. It is made
  // local first because the text carries the local offset.
  const QDateTime local = clock_->now().toLocalTime();
  const QString dhEvento = formatarDhEvento(local);
  ManifestacaoEventoRepository repo(banco, *outbox_);
  // the authority refuses a denial of an operation the recipient already confirmed: said here
  if (tipoEvento == TipoEventoManifestacao::desconhecimento || tipoEvento == TipoEventoManifestacao::naoRealizada) {
    for (const ManifestacaoDestinatarioEventoModel& anterior : repo.listarPorChave(chave, empresaId)) {
      // Only a confirmation that was registered in the same environment blocks the request. One
      // that was rejected, or one made in the test environment before a production event, is
      // passed over.
      if (anterior.codigoEvento != QLatin1String("210200") ||
          anterior.statusEvento != StatusEventoManifestacao::registrado || anterior.ambiente != ambiente)
        continue;
      throw AppException(QStringLiteral("A Confirmação da Operação desta NF-e já foi registrada na SEFAZ (protocolo "
                                        "%1): depois dela não é possível registrar \"%2\".")
                             .arg(anterior.protocolo.value_or(QStringLiteral("sem número")),
                                  ManifestacaoTextos::descricao(tipoEvento)));
    }
  }
  // Counts the rows already kept for this key and company: after two earlier ones this is attempt
  // 3. The number lives in the row only and does not enter the XML.
  const int tentativa = repo.contarPorChave(chave, empresaId) + 1;
  const QString codigo = ManifestacaoTextos::codigo(tipoEvento);
  const QString descricao = ManifestacaoTextos::descricao(tipoEvento);
  // "ID", the 6-digit event code, the 44-digit key and the sequence "01" make 54 characters. The
  // signature refers to this Id, so the same value goes to montarXmlEvento and to the signer.
  // Repeating an event yields the same Id again.
  const QString id = QStringLiteral("ID") + codigo + chave + QStringLiteral("01");
  const QString xml = montarXmlEvento(id, tpAmb, cnpj, chave, dhEvento, tipoEvento, justificativa);

  ManifestacaoDestinatarioEventoModel ev;
  ev.id = UuidUtil::v7();
  ev.empresaId = empresaId;
  ev.ambiente = ambiente;
  ev.chaveAcesso = chave;
  ev.codigoEvento = codigo;
  ev.tipoEvento = descricao;
  ev.tentativa = tentativa;
  ev.dataEvento = local;
  ev.justificativa = justificativa;
  ev.usuarioNome = usuarioNome;
  ev.criadoEm = clock_->now();
  ev.atualizadoEm = ev.criadoEm;
  // An A1 certificate is passed as its stored blob, any other type by its serial number. The
  // signing and the sending below make the same choice and have to stay alike.
  const bool a1 = cert->tipoCertificado.trimmed().toUpper() == QLatin1String("A1");
  // Runs in its own transaction and is called after salvarEvento, so the row that entidadeId
  // points to is written first. The catch block at the end stores the row without calling it.
  const auto auditar = [&](const QString& operacao, const QString& resultado, const QString& detalhes) {
    FiscalAuditOptions op;
    op.entidadeTipo = QStringLiteral("MANIFESTACAO_EVENTO");
    op.entidadeId = ev.id;
    op.usuarioNome = usuarioNome;
    banco->transaction([&](DatabaseTransaction& tx) {
      FiscalAuditService::instance().registrar(tx, QStringLiteral("MANIFESTACAO"), detalhes, empresaId, operacao,
                                               resultado, op);
    });
  };
  try {
    const QString assinado = SefazSoapService::instance().assinarXmlEvento(
        a1 ? std::optional<QByteArray>(cert->certificadoBlob) : std::nullopt, senha,
        a1 ? std::nullopt : cert->numeroSerie, id, xml);
    // Set before the validation, so the row the catch block saves for an event the schema refused
    // still holds the signed text.
    ev.xmlEnvio = assinado.toUtf8();
    // an event the official schema refuses is not sent (nor written)
    const XsdValidationResult validacao =
        XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfeManifestacao);
    // value(0) gives an empty string when the validator lists no errors, where indexing would be
    // out of range.
    if (!validacao.valido)
      throw AppException(QStringLiteral("O evento de manifestação não passou na validação do schema oficial: ") +
                         validacao.erros.value(0));
    // whitespace inside the signed event is part of its digest: it goes as signed, only a
    // declaration the signer may put first is left out of the envelope
    QString corpo = assinado.trimmed();
    // An XML declaration is allowed only at the very start of a document, so it cannot stay once
    // the event sits inside the envelope. Both trims touch only whitespace outside the root
    // element.
    if (corpo.startsWith(QLatin1String("<?xml"))) corpo = corpo.mid(corpo.indexOf(QLatin1String("?>")) + 2).trimmed();
    const QString envelope = soapenvelope::recuado(QStringLiteral("nfeDadosMsg"), QLatin1String(kNsWsdl), corpo);
    Log::info(kLinha);
    Log::info(QStringLiteral("[MANIFESTO-ENVIO] Transmitindo evento de manifestação para SEFAZ..."));
    Log::info(QStringLiteral("[MANIFESTO-ENVIO] Chave: ") + chave + QStringLiteral(" | Evento: ") + descricao +
              QStringLiteral(" (") + codigo + QStringLiteral(")"));
    Log::info(QStringLiteral("[MANIFESTO-ENVIO] Ambiente: ") +
              (producao ? QStringLiteral("Produção") : QStringLiteral("Homologação (Testes)")) +
              QStringLiteral(" (tpAmb=") + tpAmb + QStringLiteral(") | cOrgao: 91 (Ambiente Nacional)"));
    Log::info(QStringLiteral("[MANIFESTO-ENVIO] Endpoint: ") + url);
    // A configured timeout of zero or less falls back to 30 seconds.
    const int timeout = fiscal.timeoutResposta >= 1 ? fiscal.timeoutResposta : 30;
    const SefazSoapResultado t = SefazSoapService::instance().enviarSoap12(
        url, a1 ? std::optional<QByteArray>(cert->certificadoBlob) : std::nullopt, senha,
        a1 ? std::nullopt : cert->numeroSerie, QLatin1String(kAcao), envelope, timeout);
    ManifestacaoEnvioResultado out;
    // An answer means a successful transport and a body that is not empty. Without either, the
    // attempt is handled below as a communication failure.
    if (t.sucesso && t.xml && !t.xml->isEmpty()) {
      const Lido l = lerResposta(*t.xml);
      // The code read from the body wins, then the one the transport reported, then 999.
      const QString cStat = l.cStat ? *l.cStat : t.cStat.value_or(QStringLiteral("999"));
      const QString motivo =
          l.xMotivo ? *l.xMotivo : t.xMotivo.value_or(QStringLiteral("Retorno sem motivo especificado"));
      // 573 is the authority's answer to an event it already has. As a repeated attempt carries
      // the same Id, it means the wanted state is reached and counts as success.
      const bool registrado =
          cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("573");
      ev.statusEvento = registrado ? StatusEventoManifestacao::registrado : StatusEventoManifestacao::rejeitado;
      ev.cstat = cStat;
      ev.xmotivo = motivo;
      ev.protocolo = l.nProt;
      ev.xmlRetorno = t.xml->toUtf8();
      // montar gives nothing when the answer has no protocol, so a registered row may be without
      // its processed document.
      if (registrado) ev.xmlProc = fiscalproc::montar(TipoProcFiscal::eventoNfe, assinado, *t.xml);
      if (!registrado) ev.tipoErro = QStringLiteral("REJEICAO_SEFAZ");
      Log::info(QStringLiteral("[MANIFESTO-ENVIO] Resposta SEFAZ: cStat=") + cStat + QStringLiteral(" | xMotivo=") +
                motivo + QStringLiteral(" | Protocolo=") + l.nProt.value_or(QStringLiteral("null")) +
                QStringLiteral(" | Homologado=") + (registrado ? QStringLiteral("true") : QStringLiteral("false")));
      Log::info(kLinha);
      repo.salvarEvento(ev);
      auditar(QStringLiteral("TRANSMISSAO_EVENTO_MANIFESTO"),
              registrado ? QStringLiteral("SUCESSO") : QStringLiteral("REJEICAO"),
              QStringLiteral("Evento \"%1\" (%2) processado pela SEFAZ. cStat: %3 (%4). Protocolo: %5.")
                  .arg(descricao, codigo, cStat, motivo, l.nProt.value_or(QStringLiteral("N/A"))));
      out.sucesso = registrado;
      out.cStat = cStat;
      out.protocolo = l.nProt;
      out.mensagem = registrado ? QStringLiteral("Evento de \"%1\" registrado com sucesso na SEFAZ!").arg(descricao)
                                : QStringLiteral("Rejeição SEFAZ: [cStat %1] %2").arg(cStat, motivo);
      return out;
    }
    const QString erro = t.erro.value_or(QString());
    // There is no usable answer, so the authority's decision is unknown. The row gets
    // erroComunicacao and not rejeitado, which keeps it apart from a refusal.
    ev.statusEvento = StatusEventoManifestacao::erroComunicacao;
    ev.cstat = t.cStat.value_or(QStringLiteral("999"));
    ev.xmotivo = erro.isEmpty() ? QStringLiteral("Falha de comunicação com a SEFAZ.") : erro;
    ev.tipoErro = QStringLiteral("ERRO_COMUNICACAO");
    ev.erroTecnico = t.erro;
    // Whatever body did come back is kept with the failed attempt.
    if (t.xml && !t.xml->isEmpty()) ev.xmlRetorno = t.xml->toUtf8();
    Log::warn(QStringLiteral("[MANIFESTO-ENVIO] Falha na comunicação com a SEFAZ: ") + erro);
    Log::info(kLinha);
    repo.salvarEvento(ev);
    auditar(QStringLiteral("FALHA_TRANSMISSAO_MANIFESTO"), QStringLiteral("FALHA"),
            QStringLiteral("Falha na transmissão do evento \"%1\": %2").arg(descricao, erro));
    out.sucesso = false;
    out.cStat = ev.cstat;
    out.mensagem = erro.isEmpty() ? QStringLiteral("Falha na comunicação com a SEFAZ.") : erro;
    return out;
  } catch (const std::exception& e) {
    // Signing errors, a schema refusal and exceptions from the sender end here. The caller gets
    // 999 and the text of the exception, and the row is marked EXCECAO_LOCAL to tell it from a
    // transport failure.
    const QString erro = QString::fromUtf8(e.what());
    ev.statusEvento = StatusEventoManifestacao::erroComunicacao;
    ev.cstat = QStringLiteral("999");
    ev.xmotivo = QStringLiteral("Exceção local ao preparar/transmitir evento: ") + erro;
    ev.tipoErro = QStringLiteral("EXCECAO_LOCAL");
    ev.erroTecnico = erro;
    ev.xmlRetorno.reset();
    ev.xmlRetornoHash.reset();
    ev.protocolo.reset();
    repo.salvarEvento(ev);
    ManifestacaoEnvioResultado out;
    out.sucesso = false;
    out.cStat = QStringLiteral("999");
    out.mensagem = QStringLiteral("Erro ao manifestar na SEFAZ: ") + erro;
    return out;
  }
}

// Keys are sent one after another and a failing one does not stop the rest, so after the loop
// sucessos plus falhas equals total. An empty list returns zeros.
ManifestacaoLoteResultado ManifestacaoDestinatarioService::transmitirLoteManifestacao(
    const QStringList& chavesAcesso, const QString& empresaId, const QString& justificativa,
    const std::function<void(int, int)>& onProgresso, TipoEventoManifestacao tipoEvento) {
  // refused once for the whole batch, before any key is sent
  (void)GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("manifestar notas recebidas na SEFAZ")},
      db());
  ManifestacaoLoteResultado lote;
  lote.total = static_cast<int>(chavesAcesso.size());
  int i = 0;
  for (const QString& chave : chavesAcesso) {
    // The last eight characters identify the key in the error list; a shorter text is shown whole.
    const QString fim = chave.size() > 8 ? chave.right(8) : chave;
    try {
      const ManifestacaoEnvioResultado r =
          transmitirManifestacao(chave, empresaId, justificativa, tipoEvento, QStringLiteral("Sistema"));
      if (r.sucesso) {
        ++lote.sucessos;
      } else {
        ++lote.falhas;
        lote.erros << QStringLiteral("Chave ...%1: [cStat %2] %3").arg(fim, r.cStat.value_or(QString()), r.mensagem);
      }
      // Only calls that returned add a result. If one key of three throws, resultados has two
      // entries, so its positions do not match those of chavesAcesso.
      lote.resultados << r;
    } catch (const AppException& e) {
      ++lote.falhas;
      lote.erros << QStringLiteral("Chave ...%1: %2").arg(fim, e.mensagem());
    } catch (const std::exception& e) {
      ++lote.falhas;
      lote.erros << QStringLiteral("Chave ...%1: %2").arg(fim, QString::fromUtf8(e.what()));
    }
    // Reported after each key, failed ones included, so the last call says total of total. It runs
    // outside the try, and an exception from the callback ends the batch.
    if (onProgresso) onProgresso(++i, lote.total);
  }
  return lote;
}
