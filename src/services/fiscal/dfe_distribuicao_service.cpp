/*
 * Queries the national NF-e distribution service for a company's documents and turns the answer
 * into DfeDocumentoModel rows. Both public queries go through consultar, which checks CNPJ and UF
 * before anything is sent, builds the SOAP envelope and passes the reply to
 * processarRespostaDistDFe. That method walks the batch, and each docZip goes through
 * descompactarDocZip and then _interpretarXmlDocumento, which picks the row's shape from the
 * elements it finds. A docZip that fails on the way becomes an error row instead of ending the
 * batch. Failures come back as a DfeDistribuicaoRetorno built by falha, which repeats the NSU
 * asked for so that a caller's position does not move.
 */
#include "services/fiscal/dfe_distribuicao_service.h"

#include "services/fiscal/nfe_recebida_conferencia.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <zlib.h>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/dfe_sincronizacao_model.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/soap_envelope.h"

namespace {

const QString kLinha = QString(63, u'=');
// The two namespaces are not interchangeable: kNsNfe is declared on distDFeInt itself, kNsWsdl
// belongs to the SOAP operation around it, and kAcao is that operation's action.
constexpr const char* kNsNfe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
constexpr const char* kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse";

// answers come with or without prefixes: elements are matched by their local name
const xmlNode* primeiro(const xmlNode* raiz, const char* nome) {
  // A null start gives null, as in filho and abaixo, so lookups can be chained without a check at
  // each step: a missing parent simply ends as a missing value.
  if (!raiz) return nullptr;
  return fiscalleitura::primeiroNoQue(
      raiz, [nome](const xmlNode* n) { return xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0; });
}
// Looks at direct children only. That matters where a name recurs deeper down: a CNPJ must be the
// one of the element asked about, not one from a nested group.
const xmlNode* filho(const xmlNode* pai, const char* nome) {
  if (!pai) return nullptr;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0) return n;
  return nullptr;
}
// first match anywhere below `raiz` (itself excluded)
const xmlNode* abaixo(const xmlNode* raiz, const char* nome) {
  // The search starts from the children, so an element with the same name as `raiz` can only be
  // matched below it.
  if (!raiz) return nullptr;
  for (const xmlNode* n = raiz->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (const xmlNode* r = primeiro(n, nome)) return r;
  }
  return nullptr;
}
// The order decides which element the fields are read from. A procEventoNFe wraps both the event
// and its retEvento, so the wrapper is tried first: starting at retEvento would leave out what
// stands only in the event, such as xCorrecao.
const xmlNode* primeiroEvento(const xmlNode* raiz) {
  const xmlNode* e = primeiro(raiz, "resEvento");
  if (!e) e = primeiro(raiz, "procEventoNFe");
  if (!e) e = primeiro(raiz, "retEvento");
  return e;
}
// An empty element counts as a missing one, so that the value_or defaults and the second-choice
// tags of the callers also apply to it.
std::optional<QString> textoDe(const xmlNode* n) {
  auto t = fiscalleitura::texto(n);
  if (t && t->isEmpty()) return std::nullopt;
  return t;
}

// Times with an offset or a Z are converted to UTC: 2024-05-10T10:00:00-03:00 becomes 13:00 UTC.
// Text without an offset is kept as local time, and a bare date stands for its midnight. Text in
// no ISO form gives nothing rather than an invalid date.
std::optional<QDateTime> dataEstrita(const std::optional<QString>& t) {
  if (!t || t->isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(*t, Qt::ISODate);
  if (!d.isValid()) {
    const QDate dia = QDate::fromString(*t, Qt::ISODate);
    if (!dia.isValid()) return std::nullopt;
    d = QDateTime(dia, QTime(0, 0));
  }
  if (d.timeSpec() == Qt::OffsetFromUTC || d.timeSpec() == Qt::UTC) d = d.toUTC();
  return d;
}

// Goes through a number to drop leading zeros: "001" gives "1" and "000" gives "0". Text that is
// not an integer, or does not fit in 64 bits, gives nothing.
std::optional<QString> inteiroSemZeros(const QString& s) {
  bool ok = false;
  const qlonglong n = s.toLongLong(&ok);
  if (!ok || s.isEmpty()) return std::nullopt;
  return QString::number(n);
}

// A distributed document is some hundred kilobytes at most: inflating stops well before a
// crafted stream could fill the memory of the shop computer that runs the background service.
QByteArray inflarGzip(const QByteArray& dados, int janela) {
  // `janela` is zlib's windowBits, which also selects the accepted header. After this call
  // succeeds, every way out must go through inflateEnd, or zlib's internal state leaks.
  z_stream z{};
  if (inflateInit2(&z, janela) != Z_OK) throw AppException(QStringLiteral("zlib indisponível"));
  // zlib declares next_in without const by default, hence the cast; inflate only reads the input,
  // so the caller's bytes stay as they are.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  QByteArray saida;
  char buffer[16384];
  int r = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof(buffer);
    r = inflate(&z, Z_NO_FLUSH);
    // Empty input also ends here: with nothing to read, inflate reports Z_BUF_ERROR, which is
    // neither of the two accepted results.
    if (r != Z_OK && r != Z_STREAM_END) {
      inflateEnd(&z);
      throw AppException(QStringLiteral("conteúdo gzip inválido"));
    }
    const auto produzidos = static_cast<qsizetype>(sizeof(buffer) - z.avail_out);
    // Checked before the append, so `saida` never grows past the limit: exactly 4194304 bytes
    // still pass, one more is refused.
    if (saida.size() + produzidos > DfeDistribuicaoService::kTamanhoMaximoDocumento) {
      inflateEnd(&z);
      throw AppException(QStringLiteral("documento descompactado excede %1 MB: recusado")
                             .arg(DfeDistribuicaoService::kTamanhoMaximoDocumento / (1024 * 1024)));
    }
    saida.append(buffer, produzidos);
    // Used-up input alone does not mean truncation: with the output buffer full, zlib may still
    // hold bytes to deliver, so the loop goes round again. Only spare room in the buffer as well
    // shows that the stream stopped before its end.
    if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated stream
  } while (r != Z_STREAM_END);
  inflateEnd(&z);
  if (r != Z_STREAM_END) throw AppException(QStringLiteral("conteúdo gzip incompleto"));
  return saida;
}

// Both NSU fields repeat the NSU of the query, so a failed call never looks like progress along
// the sequence. `documentos` stays empty.
DfeDistribuicaoRetorno falha(const QString& tipo, const QString& nsu, const QString& cStat, const QString& motivo,
                             const std::optional<QString>& tecnico = std::nullopt) {
  DfeDistribuicaoRetorno r;
  r.sucesso = false;
  r.cStat = cStat;
  r.xMotivo = motivo;
  r.ultNSU = nsu;
  r.maxNSU = nsu;
  r.tipoErro = tipo;
  r.erroTecnico = tecnico;
  return r;
}

QString baseDeHost(const QString& valor, const QString& padrao) {
  const QString v = valor.trimmed();
  if (v.isEmpty()) return padrao;
  if (v.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) return v.endsWith(u'/') ? v.chopped(1) : v;
  if (v.contains(QLatin1String("://")) || v.contains(u'/') || v.contains(u' ')) {
    Log::warn(
        QStringLiteral("[DFE-DISTRIBUICAO] Endereço ignorado na configuração: use um host ou um endereço https."));
    return padrao;
  }
  return QStringLiteral("https://") + v;
}

}  // namespace

DfeDistribuicaoService& DfeDistribuicaoService::instance() {
  static DfeDistribuicaoService s;
  return s;
}

// The settings are read again on each call, so a changed host applies from the next query. A null
// database selects the repository's default constructor.
QString DfeDistribuicaoService::endpoint(bool producao, const std::shared_ptr<Database>& database) {
  const QVariantMap c = (database ? ConfiguracaoRepository(database) : ConfiguracaoRepository()).getAll();
  const QString base =
      producao ? baseDeHost(c.value(kHostProducao).toString(), QStringLiteral("https://www1.nfe.fazenda.gov.br"))
               : baseDeHost(c.value(kHostHomologacao).toString(), QStringLiteral("https://hom1.nfe.fazenda.gov.br"));
  return base + QStringLiteral("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
}

// Works on the digits as text, never on a floating-point number, so no binary rounding enters the
// amount. The comma is turned into a point first; a value with thousands separators such as
// "1.234,56" then has two points, does not match and gives 0.
qint64 DfeDistribuicaoService::centavosDe(const QString& valor) {
  QString v = valor.trimmed();
  v.replace(u',', u'.');
  static const QRegularExpression forma(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
  const auto m = forma.match(v);
  // The pattern also matches an empty text, a lone sign or a lone point, so at least one digit on
  // either side is required here.
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return 0;
  const bool negativo = m.captured(1) == QLatin1String("-");
  bool ok = true;
  const qint64 inteiro = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
  if (!ok) return 0;
  // The padding guarantees three decimals to read. For "12,345" the text is "345000": 12 * 100 +
  // 34 is 1234, and the third digit, 5, raises it to 1235. For "7" it is "000" and the result is
  // 700.
  const QString frac = (m.captured(3) + QStringLiteral("000"));
  qint64 c = inteiro * 100 + frac.left(2).toLongLong();
  if (frac.at(2) >= u'5') c += 1;  // halves away from zero
  // The sign is applied after rounding the magnitude, which is what takes halves away from zero:
  // "-0,005" gives -1.
  return negativo ? -c : c;
}

QByteArray DfeDistribuicaoService::descompactarDocZip(const QString& conteudo) {
  QString limpo;
  limpo.reserve(conteudo.size());
  for (QChar c : conteudo)
    if (!c.isSpace()) limpo += c;
  // Without the abort option Qt skips invalid characters and returns whatever is left, which would
  // only fail later as a damaged stream. Empty text decodes without an error, hence its own test.
  const auto decodificado = QByteArray::fromBase64Encoding(
      limpo.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decodificado || limpo.isEmpty()) throw AppException(QStringLiteral("conteúdo docZip não é base64"));
  try {
    // Adding 16 makes zlib accept a gzip header only; adding 32, in the retry below, lets it
    // detect gzip or zlib by itself.
    return inflarGzip(*decodificado, 16 + MAX_WBITS);
  } catch (const AppException& e) {
    // The size refusal is recognised by the start of its message in inflarGzip, so the two texts
    // must change together. Otherwise an oversized document would be inflated a second time before
    // being refused.
    if (e.mensagem().startsWith(QLatin1String("documento descompactado excede"))) throw;
    return inflarGzip(*decodificado, 32 + MAX_WBITS);  // zlib or gzip, detected
  }
}

// Tries the shapes in a fixed order: summary (resNFe), full note (infNFe), event, then anything
// else. Well-formed XML of an unknown kind still gives a row, of type OUTROS; nothing is returned
// only when the bytes do not parse.
std::optional<DfeDocumentoModel> DfeDistribuicaoService::_interpretarXmlDocumento(
    const QString& ambiente, const QString& empresaId, const QString& nsu, const QString& schema,
    const QByteArray& bytes, const QString& hash) const {
  fiscalleitura::iniciarLibxml();
  const auto analise = fiscalleitura::analisar(bytes);
  if (!analise.doc) {
    Log::warn(QStringLiteral("Falha ao interpretar elemento XML: ") + analise.erro);
    return std::nullopt;
  }
  // The nodes used from here on belong to `analise.doc` and are valid only while `analise` lives,
  // so only copied values may go into the model.
  const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
  DfeDocumentoModel d;
  d.id = UuidUtil::v7();
  d.empresaId = empresaId;
  d.ambiente = ambiente;
  d.nsu = nsu;
  // The bytes are stored exactly as inflated, since the signature check and the hash depend on
  // them; writing the parsed tree out again could change them.
  d.xmlOriginal = bytes;
  d.xmlHash = hash;
  d.xmlTamanhoBytes = bytes.size();
  d.statusProcessamento = StatusProcessamentoDoc::processado;
  d.recebidoEm = QDateTime::currentDateTimeUtc();
  d.atualizadoEm = d.recebidoEm;
  // CNPJ is tried first and CPF second, as an issuer can be a natural person. Notes and summaries
  // look at direct children only, while events search at any level because the tag's depth differs
  // between event shapes.
  auto docEmitente = [](const xmlNode* pai, bool qualquerNivel) {
    const xmlNode* c = qualquerNivel ? primeiro(pai, "CNPJ") : filho(pai, "CNPJ");
    auto t = textoDe(c);
    if (!t) t = textoDe(qualquerNivel ? primeiro(pai, "CPF") : filho(pai, "CPF"));
    if (t) t = DocumentNormalizer::normalizeCpfCnpj(*t);
    return t;
  };
  if (const xmlNode* res = primeiro(raiz, "resNFe")) {
    d.chaveAcesso = textoDe(filho(res, "chNFe"));
    d.cnpjEmitente = docEmitente(res, false);
    d.nomeEmitente = textoDe(filho(res, "xNome"));
    d.dataEmissao = dataEstrita(textoDe(filho(res, "dhEmi")));
    d.valorTotalCentavos = centavosDe(textoDe(filho(res, "vNF")).value_or(QStringLiteral("0")));
    // A summary without cSitNFe is read as "1", and any value other than 2 or 3 also ends up as
    // authorised.
    const QString sit = textoDe(filho(res, "cSitNFe")).value_or(QStringLiteral("1"));
    // 2 is use denied (the schema's own note), 3 cancelled
    d.situacaoFiscal = sit == QLatin1String("2")   ? SituacaoFiscalNfe::denegada
                       : sit == QLatin1String("3") ? SituacaoFiscalNfe::cancelada
                                                   : SituacaoFiscalNfe::autorizada;
    // A summary has no fields for series and number here, so they are cut out of the access key:
    // with zero-based positions, 22 to 24 are the series and 25 to 33 the number. "001" and
    // "000012345" give "1" and "12345". A key of any other length is not cut, and the number then
    // stays unset.
    if (d.chaveAcesso && d.chaveAcesso->size() == 44) {
      d.serie = inteiroSemZeros(d.chaveAcesso->mid(22, 3));
      d.numeroNfe = inteiroSemZeros(d.chaveAcesso->mid(25, 9));
    }
    if (!d.serie) d.serie = QStringLiteral("1");
    d.tipoDocumento = QStringLiteral("RESUMO_NFE");
    d.schema = schema.isEmpty() ? QStringLiteral("resNFe_v1.01.xsd") : schema;
    d.disponibilidadeDocumento = DisponibilidadeDocumento::resumoDisponivel;
  } else if (const xmlNode* inf = primeiro(raiz, "infNFe")) {
    const xmlNode* prot = primeiro(raiz, "protNFe");
    // The key in the protocol comes first. Without one, the Id attribute of infNFe is used, minus
    // its "NFe" prefix, so both sources give the bare key in the same form.
    d.chaveAcesso = prot ? textoDe(abaixo(prot, "chNFe")) : std::nullopt;
    if (!d.chaveAcesso) {
      QString id = fiscalleitura::atributo(inf, "Id").value_or(QString());
      id.remove(QRegularExpression(QStringLiteral("^NFe")));
      if (!id.isEmpty()) d.chaveAcesso = id;
    }
    const xmlNode* ide = filho(inf, "ide");
    d.numeroNfe = textoDe(filho(ide, "nNF"));
    d.serie = textoDe(filho(ide, "serie")).value_or(QStringLiteral("1"));
    auto emissao = textoDe(filho(ide, "dhEmi"));
    // dEmi, a date without a time, is the older layout's tag and is read only when dhEmi is
    // missing.
    if (!emissao) emissao = textoDe(filho(ide, "dEmi"));
    d.dataEmissao = dataEstrita(emissao);
    const xmlNode* emitente = filho(inf, "emit");
    d.cnpjEmitente = docEmitente(emitente, false);
    d.nomeEmitente = textoDe(filho(emitente, "xNome"));
    // vNF sits in a group inside total, hence the search at any depth; limiting it to total keeps
    // it away from other parts of the note.
    d.valorTotalCentavos = centavosDe(textoDe(abaixo(filho(inf, "total"), "vNF")).value_or(QStringLiteral("0")));
    d.situacaoFiscal = SituacaoFiscalNfe::autorizada;
    // The protocol's cStat can only replace the authorised state set above: 101 and 151 mean
    // cancelled, 110, 301 and 302 denied. Other codes change nothing.
    if (prot) {
      const QString c = textoDe(abaixo(prot, "cStat")).value_or(QString());
      if (c == QLatin1String("101") || c == QLatin1String("151")) d.situacaoFiscal = SituacaoFiscalNfe::cancelada;
      if (c == QLatin1String("110") || c == QLatin1String("301") || c == QLatin1String("302"))
        d.situacaoFiscal = SituacaoFiscalNfe::denegada;
    }
    d.tipoDocumento = QStringLiteral("NFE");
    d.schema = schema.isEmpty() ? QStringLiteral("procNFe_v4.00.xsd") : schema;
    d.disponibilidadeDocumento = DisponibilidadeDocumento::xmlCompletoDisponivel;
    // the file is the issuer's as the authority kept it: one whose signature does not hold, or
    // whose signer or figures are not the issuer's, is kept with why, never as authentic
    const ConferenciaNfeRecebida conferencia = ConferenciaNfeRecebida::conferir(QString::fromUtf8(bytes));
    // At most one reason is recorded, the first that applies: a signature that fails, then a valid
    // signature on a note that is not authentic, then a protocol digest of other content. A
    // recorded reason turns only the authorised state into naoIdentificada; cancelled and denied
    // stay as they are.
    if (conferencia.assinatura == ConferenciaNfeRecebida::Assinatura::naoConfere)
      d.motivoErro = QStringLiteral("XML não autenticado: a assinatura digital não confere (") + conferencia.motivo +
                     QLatin1Char(')');
    else if (conferencia.assinatura == ConferenciaNfeRecebida::Assinatura::confere && !conferencia.autentica())
      d.motivoErro = QStringLiteral("XML não autenticado: ") + conferencia.motivoNaoAutentica;
    else if (conferencia.protocoloDeOutroConteudo())
      d.motivoErro =
          QStringLiteral("XML diferente do autorizado pela SEFAZ: o resumo (digVal) do protocolo não é o deste XML.");
    // a document that fails its own check is not said authorised on its row
    if (d.motivoErro && d.situacaoFiscal == SituacaoFiscalNfe::autorizada)
      d.situacaoFiscal = SituacaoFiscalNfe::naoIdentificada;
  } else if (const xmlNode* ev = primeiroEvento(raiz)) {
    // The fields are searched at any depth because a resEvento holds them directly, while
    // procEventoNFe and retEvento nest them in inner groups.
    d.chaveAcesso = textoDe(primeiro(ev, "chNFe"));
    d.cnpjEmitente = docEmitente(ev, true);
    // For events the issuer-name field carries the event's description, so its meaning depends on
    // tipoDocumento.
    d.nomeEmitente = textoDe(primeiro(ev, "xEvento")).value_or(QStringLiteral("Evento DF-e"));
    // The time of the event itself is preferred; the time of its registration is the substitute
    // when the former is missing.
    auto quando = textoDe(primeiro(ev, "dhEvento"));
    if (!quando) quando = textoDe(primeiro(ev, "dhRegEvento"));
    d.dataEmissao = dataEstrita(quando);
    d.tipoDocumento = QStringLiteral("EVENTO");
    d.schema = schema.isEmpty() ? QStringLiteral("resEvento_v1.01.xsd") : schema;
    // Trimmed because the cancellation test below compares the code exactly; surrounding space
    // would make a cancellation look like an authorised note.
    d.tipoEvento = textoDe(primeiro(ev, "tpEvento")).value_or(QString()).trimmed();
    d.textoEvento = textoDe(primeiro(ev, "xCorrecao")).value_or(QString()).trimmed();
    // the event's row tells its note's situation after it: a cancellation's says cancelled
    d.situacaoFiscal = d.tipoEvento == QLatin1String(DfeEventos::kCancelamento) ? SituacaoFiscalNfe::cancelada
                                                                                : SituacaoFiscalNfe::autorizada;
    d.disponibilidadeDocumento = DisponibilidadeDocumento::eventoDisponivel;
  } else {
    d.tipoDocumento = QStringLiteral("OUTROS");
    d.schema = schema.isEmpty() ? QStringLiteral("desconhecido.xsd") : schema;
    d.situacaoFiscal = SituacaoFiscalNfe::naoIdentificada;
    d.disponibilidadeDocumento = DisponibilidadeDocumento::resumoDisponivel;
  }
  return d;
}

// Returns a result for every kind of answer: XML that does not parse and a missing retDistDFeInt
// go through falha, anything else is read field by field. Documents are collected whatever the
// cStat.
DfeDistribuicaoRetorno DfeDistribuicaoService::processarRespostaDistDFe(const QString& ambiente,
                                                                        const QString& empresaId,
                                                                        const QString& nsuConsultado,
                                                                        const QString& xml) const {
  fiscalleitura::iniciarLibxml();
  const auto analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc)
    return falha(QStringLiteral("ERRO_PARSE_XML"), nsuConsultado, QStringLiteral("999"),
                 QStringLiteral("Erro ao interpretar XML de retorno da SEFAZ: ") + analise.erro, analise.erro);
  const xmlNode* ret = primeiro(xmlDocGetRootElement(analise.doc.get()), "retDistDFeInt");
  if (!ret)
    return falha(QStringLiteral("RESPOSTA_INVALIDA"), nsuConsultado, QStringLiteral("999"),
                 QStringLiteral("Estrutura de resposta inválida da SEFAZ: tag <retDistDFeInt> não encontrada."));
  DfeDistribuicaoRetorno r;
  // A missing cStat becomes "999", which also leaves `sucesso` false. Missing NSU fields fall back
  // to the one asked for, so an incomplete answer does not move the position.
  r.cStat = fiscalleitura::texto(filho(ret, "cStat")).value_or(QStringLiteral("999"));
  r.xMotivo = fiscalleitura::texto(filho(ret, "xMotivo")).value_or(QString());
  r.ultNSU = fiscalleitura::texto(filho(ret, "ultNSU")).value_or(nsuConsultado);
  r.maxNSU = fiscalleitura::texto(filho(ret, "maxNSU")).value_or(nsuConsultado);
  // 137 says that no document was found and 138 that some were. Both are valid answers, so an
  // empty batch is not an error.
  r.sucesso = r.cStat == QLatin1String("137") || r.cStat == QLatin1String("138");
  if (const xmlNode* lote = filho(ret, "loteDistDFeInt")) {
    for (const xmlNode* z = lote->children; z; z = z->next) {
      if (z->type != XML_ELEMENT_NODE || xmlStrcmp(z->name, reinterpret_cast<const xmlChar*>("docZip")) != 0) continue;
      const auto nsuAttr = fiscalleitura::atributo(z, "NSU");
      // A docZip without the NSU attribute gets fifteen zeros, the same width as the other NSUs,
      // so it is still listed.
      const QString nsu = nsuAttr ? DfeSyncTextos::nsu15(nsuAttr->trimmed()) : QStringLiteral("000000000000000");
      const QString schema = fiscalleitura::atributo(z, "schema").value_or(QString()).trimmed();
      const QString conteudo = fiscalleitura::texto(z).value_or(QString());
      std::optional<DfeDocumentoModel> doc;
      QString erro;
      if (conteudo.isEmpty()) {
        erro = QStringLiteral("docZip sem conteúdo");
      } else
        try {
          // The try covers a single docZip: a bad base64 text or a damaged stream is noted in
          // `erro` and the loop goes on with the next one.
          const QByteArray bytes = descompactarDocZip(conteudo);
          // The hash is taken over the inflated XML, not the compressed text, so the same document
          // compressed differently still has the same hash.
          const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
          doc = _interpretarXmlDocumento(ambiente, empresaId, nsu, schema, bytes, hash);
          if (!doc) erro = QStringLiteral("XML do documento ilegível");
        } catch (const std::exception& e) {
          erro = QString::fromUtf8(e.what());
        }
      if (!doc) {
        Log::warn(QStringLiteral("[DFE-DISTRIBUICAO] Erro ao descompactar docZip NSU ") + nsu + QStringLiteral(": ") +
                  erro);
        // kept as received, so that the NSU the cursor moves past is never lost
        DfeDocumentoModel bruto;
        bruto.id = UuidUtil::v7();
        bruto.empresaId = empresaId;
        bruto.ambiente = ambiente;
        bruto.nsu = nsu;
        bruto.schema = schema.isEmpty() ? QStringLiteral("desconhecido.xsd") : schema;
        bruto.tipoDocumento = QStringLiteral("OUTROS");
        bruto.situacaoFiscal = SituacaoFiscalNfe::naoIdentificada;
        bruto.statusProcessamento = StatusProcessamentoDoc::erroProcessamento;
        bruto.disponibilidadeDocumento = DisponibilidadeDocumento::indisponivel;
        // Here xmlOriginal holds the base64 text as it came, not XML as in the other rows. Check
        // statusProcessamento before parsing it.
        bruto.xmlOriginal = conteudo.toUtf8();
        bruto.motivoErro = erro;
        bruto.completar();
        r.documentos << bruto;
        continue;
      }
      Log::info(QStringLiteral("[DFE-DISTRIBUICAO]   Doc NSU ") + nsu + QStringLiteral(" | Tipo: ") +
                doc->tipoDocumento + QStringLiteral(" | Chave: ") + doc->chaveAcesso.value_or(QStringLiteral("N/A")) +
                QStringLiteral(" | Emitente: ") + doc->nomeEmitente.value_or(QStringLiteral("N/A")));
      r.documentos << *doc;
    }
  }
  Log::info(QStringLiteral("[DFE-DISTRIBUICAO] Resultado: cStat=") + r.cStat + QStringLiteral(" | xMotivo=") +
            r.xMotivo + QStringLiteral(" | ultNSU=") + r.ultNSU + QStringLiteral(" | maxNSU=") + r.maxNSU +
            QStringLiteral(" | Documentos=") + QString::number(r.documentos.size()));
  return r;
}

// `ultNsu` is the last NSU already held: the service answers with the documents that come after
// it, whereas consultarNsu asks for exactly the one it names.
DfeDistribuicaoRetorno DfeDistribuicaoService::consultarLoteDistribuicao(
    const EmpresaCertificadoDigitalModel& certificado, const EmpresaFiscalConfigModel& fiscal,
    const EmpresaModel& empresa, const QString& senha, const QString& ultNsu,
    const std::shared_ptr<Database>& database) const {
  return consultar(certificado, fiscal, empresa, senha, ultNsu, database, false);
}

DfeDistribuicaoRetorno DfeDistribuicaoService::consultarNsu(const EmpresaCertificadoDigitalModel& certificado,
                                                            const EmpresaFiscalConfigModel& fiscal,
                                                            const EmpresaModel& empresa, const QString& senha,
                                                            const QString& nsu,
                                                            const std::shared_ptr<Database>& database) const {
  return consultar(certificado, fiscal, empresa, senha, nsu, database, true);
}

// The checks run in order and return before any network use, each with its own tipoErro or
// message. `ultNsu` is either the last NSU held or the single one wanted, as `nsuUnico` says.
DfeDistribuicaoRetorno DfeDistribuicaoService::consultar(const EmpresaCertificadoDigitalModel& certificado,
                                                         const EmpresaFiscalConfigModel& fiscal,
                                                         const EmpresaModel& empresa, const QString& senha,
                                                         const QString& ultNsu,
                                                         const std::shared_ptr<Database>& database,
                                                         bool nsuUnico) const {
  const QString nsu = DfeSyncTextos::nsu15(ultNsu);
  const QString canonico = DocumentNormalizer::normalizeCnpj(empresa.cnpj);
  bool temLetra = false;
  // Letters are looked for before the digits are counted, so that an alphanumeric CNPJ gets the
  // message that explains it instead of the general one about an invalid CNPJ.
  for (QChar c : canonico) temLetra = temLetra || c.isLetter();
  if (temLetra)
    // the distribution request's schema still takes 14 digits only
    return falha(QStringLiteral("CNPJ_INVALIDO"), nsu, QStringLiteral("999"),
                 QStringLiteral("A consulta de distribuição DF-e ainda não aceita CNPJ com letras (\"") + empresa.cnpj +
                     QStringLiteral("\"): o leiaute da SEFAZ exige 14 dígitos. Nenhuma consulta foi enviada."));
  const QString cnpj = DocumentNormalizer::normalizeDigits(empresa.cnpj);
  if (cnpj.size() != 14)
    return falha(
        QStringLiteral("CNPJ_INVALIDO"), nsu, QStringLiteral("999"),
        QStringLiteral("CNPJ da empresa inválido para consulta fiscal: \"") + empresa.cnpj + QStringLiteral("\"."));
  QString cUF = DocumentNormalizer::normalizeDigits(fiscal.codigoUfIbge);
  // The company's own code is used only when the fiscal setting has no digits at all. A setting of
  // the wrong length, such as "355", is refused below rather than replaced.
  if (cUF.isEmpty()) cUF = DocumentNormalizer::normalizeDigits(empresa.codigoUfIbge);
  if (cUF.size() != 2)
    return falha(QStringLiteral("UF_NAO_CONFIGURADA"), nsu, QStringLiteral("999"),
                 QStringLiteral("Código IBGE da UF não informado na configuração fiscal nem no cadastro da empresa: "
                                "a consulta DF-e não foi enviada."));
  // Every environment other than producao is treated as homologation, so an unexpected value
  // cannot reach the production service.
  const bool producao = fiscal.ambiente == AmbienteFiscal::producao;
  const QString tpAmb = producao ? QStringLiteral("1") : QStringLiteral("2");
  const QString ambiente = producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
  // Reading the settings, sending and parsing all happen inside this try; an exception from any of
  // them becomes an EXCECAO_LOCAL result instead of reaching the worker thread.
  try {
    const QString url = endpoint(producao, database);
    Log::info(kLinha);
    Log::info(QStringLiteral("[DFE-DISTRIBUICAO] Iniciando consulta Distribuição DF-e..."));
    Log::info(QStringLiteral("[DFE-DISTRIBUICAO] Empresa: ") + empresa.razaoSocial + QStringLiteral(" | CNPJ: ") +
              cnpj);
    Log::info(QStringLiteral("[DFE-DISTRIBUICAO] Ambiente: ") +
              (producao ? QStringLiteral("Produção") : QStringLiteral("Homologação (Testes)")) +
              QStringLiteral(" (tpAmb=") + tpAmb + QStringLiteral(") | cUFAutor: ") + cUF +
              QStringLiteral(" | ultNSU: ") + nsu);
    Log::info(QStringLiteral("[DFE-DISTRIBUICAO] Endpoint: ") + url);
    // The NSU element is completed on its own template before being inserted, so its %1 does not
    // clash with the outer one. The outer arg call replaces all five markers in one pass and does
    // not look for markers inside the inserted values.
    const QString envelope =
        soapenvelope::recuado(QStringLiteral("nfeDistDFeInteresse"), QLatin1String(kNsWsdl),
                              QStringLiteral("<nfeDadosMsg>\n"
                                             "        <distDFeInt xmlns=\"%1\" versao=\"1.01\">\n"
                                             "          <tpAmb>%2</tpAmb>\n"
                                             "          <cUFAutor>%3</cUFAutor>\n"
                                             "          <CNPJ>%4</CNPJ>\n"
                                             "          %5\n"
                                             "        </distDFeInt>\n"
                                             "      </nfeDadosMsg>")
                                  .arg(QLatin1String(kNsNfe), tpAmb, cUF, cnpj,
                                       nsuUnico ? QStringLiteral("<consNSU><NSU>%1</NSU></consNSU>").arg(nsu)
                                                : QStringLiteral("<distNSU><ultNSU>%1</ultNSU></distNSU>").arg(nsu)));
    // An A1 certificate travels as its stored bytes; any other type is identified by its serial
    // number. Exactly one of the two ways is chosen, and the password is passed in both cases.
    const bool a1 = certificado.tipoCertificado.trimmed().toUpper() == QLatin1String("A1");
    // A timeout of zero or less counts as not configured and becomes 30.
    const int timeout = fiscal.timeoutResposta > 0 ? fiscal.timeoutResposta : 30;
    const SefazSoapResultado t = SefazSoapService::instance().enviarSoap12(
        url, a1 ? std::optional<QByteArray>(certificado.certificadoBlob) : std::nullopt, senha,
        a1 ? std::nullopt : certificado.numeroSerie, QLatin1String(kAcao), envelope, timeout);
    DfeDistribuicaoRetorno r;
    // This tests the transport only. A rejection by SEFAZ arrives as ordinary XML, goes through
    // the parser and keeps its own cStat and xMotivo.
    if (t.sucesso && t.xml && !t.xml->trimmed().isEmpty()) {
      r = processarRespostaDistDFe(ambiente, empresa.id, nsu, *t.xml);
    } else {
      // The most specific text available wins: the transport's error, then its xMotivo, then a
      // general sentence. An empty error text is passed over so that the user is not shown a blank
      // reason.
      const QString motivo = t.erro && !t.erro->isEmpty() ? *t.erro
                             : t.xMotivo                  ? *t.xMotivo
                                                          : QStringLiteral("Falha de comunicação com a SEFAZ.");
      Log::warn(QStringLiteral("[DFE-DISTRIBUICAO] Falha na resposta SOAP da SEFAZ: ") + motivo);
      r = falha(QStringLiteral("ERRO_COMUNICACAO"), nsu, t.cStat.value_or(QStringLiteral("999")), motivo, t.erro);
    }
    Log::info(kLinha);
    return r;
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[DFE-DISTRIBUICAO] Exceção ao consultar SEFAZ: ") + erro);
    Log::info(kLinha);
    return falha(QStringLiteral("EXCECAO_LOCAL"), nsu, QStringLiteral("999"),
                 QStringLiteral("Exceção ao consultar SEFAZ: ") + erro, erro);
  }
}
