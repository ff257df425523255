/*
 * Decides whether a fiscal XML is valid in two stages: the structural rules run on the parsed
 * tree, and only when they find nothing is the document checked against the XSD files of its kind.
 * The document type and the root element choose the schema files, which come from a configured
 * folder or from one beside the program. Compiled schemas are cached by path, and for NFS-e an
 * altered types file must be registered with libxml2 before the first compilation. A schema that
 * cannot be found or loaded becomes an error message, so the document is not reported as valid.
 * The folders, the cache and the altered files are process-wide, each under its own lock.
 */
#include "services/fiscal/xsd_validator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "core/utils/trava.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/xsd_estrutura_fiscal.h"

namespace {

// The batch envelope built around a lone event must be in this namespace, or its root would not
// match the element the schema declares.
const char* const kNamespaceNfeXsd = "http://www.portalfiscal.inf.br/nfe";

// Guards the four folders below. The getters return a copy taken under the lock, so a later change
// does not touch a validation that has already read its folder.
Trava g_pastasMutex{"xsd_validator:g_pastasMutex"};
QString g_pastaNfe;
QString g_pastaNfse;
QString g_pastaCte;
QString g_pastaMdfe;

// Without an application object there is no program directory to ask for. The empty result then
// makes arquivosAusentes list every required file as missing.
QString pastaAoLadoDoPrograma(const char* relativa) {
  if (!QCoreApplication::instance()) return {};
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(relativa);
}

// Callback for libxml2, which owns `erro` and may reuse it after the call, so the text is copied.
// Its messages end in a line break, which trimmed() removes.
void juntarMensagemXsd(void* destino, xmlErrorPtr erro) {
  if (!erro || !erro->message) return;
  static_cast<QStringList*>(destino)->append(QString::fromUtf8(erro->message).trimmed());
}

// --- the NFS-e package's local overrides (assets/schemas/nfse/LEIAME.md) ---
// The files stay as published; when a schema of that package is compiled, its simple types file is
// served from memory with these patterns in place of the official ones. A pattern is replaced only
// while the file still holds the official value, so a newer package is read as it stands.
struct AjusteTipoNfse {
  const char* tipo;
  // Must equal the published pattern character by character; any difference leaves the type as the
  // file has it.
  const char* oficial;
  const char* local;
};
// Each lettered pattern keeps the total length of the official one, changing only where letters
// may stand: TSIdDPS has 8 + 12 + 22 = 42 positions after its prefix, TSChaveNFSe 9 + 12 + 29 = 50
// and TSChaveNFe 6 + 12 + 26 = 44.
const AjusteTipoNfse kAjustesNfse[] = {
    // libxml2 reads the anchors as literal characters and would refuse every real series
    {"TSSerieDPS", "^0{0,4}\\d{1,5}$", "0{0,4}\\d{1,5}"},
    // the lettered CNPJ: 12 characters 0-9A-Z and 2 check digits, also where an identifier embeds it
    {"TSCNPJ", "[0-9]{14}", "[0-9A-Z]{12}[0-9]{2}"},
    {"TSIdDPS", "DPS[0-9]{42}", "DPS[0-9]{8}[0-9A-Z]{12}[0-9]{22}"},
    {"TSIdNFSe", "NFS[0-9]{50}", "NFS[0-9]{9}[0-9A-Z]{12}[0-9]{29}"},
    {"TSChaveNFSe", "[0-9]{50}", "[0-9]{9}[0-9A-Z]{12}[0-9]{29}"},
    {"TSChaveNFe", "[0-9]{44}", "[0-9]{6}[0-9A-Z]{12}[0-9]{26}"},
    {"TSIdPedRegEvt", "PRE[0-9]{56}", "PRE[0-9]{9}[0-9A-Z]{12}[0-9]{35}"},
    {"TSIdEvento", "EVT[0-9]{59}", "EVT[0-9]{9}[0-9A-Z]{12}[0-9]{38}"},
    {"TSIdNumEvento", "[0-9]{59}", "[0-9]{9}[0-9A-Z]{12}[0-9]{38}"},
};
// The file is matched by this exact name inside the package folder; under another name nothing is
// overridden.
const char* const kArquivoTiposNfse = "tiposSimples_v1.01.xsd";

// Edits the schema as plain text. For TSCNPJ it finds name="TSCNPJ", then the first pattern after
// it, and swaps [0-9]{14} for the local value if that is what stands between the quotes. Positions
// are searched anew for each entry, since a replacement shifts the text behind it.
QByteArray ajustarTiposNfse(QByteArray texto) {
  for (const AjusteTipoNfse& a : kAjustesNfse) {
    // The closing quote is part of the search, so a short name does not match a longer one that
    // begins with it.
    const QByteArray nome = QByteArray("name=\"") + a.tipo + '"';
    const qsizetype tipo = texto.indexOf(nome);
    if (tipo < 0) continue;
    const qsizetype fim = texto.indexOf("</xs:simpleType>", tipo);
    const QByteArray marca("<xs:pattern value=\"");
    const qsizetype padrao = texto.indexOf(marca, tipo);
    // A pattern found after the end of this type belongs to a later type and must not be touched.
    if (padrao < 0 || (fim >= 0 && padrao > fim)) continue;
    const qsizetype inicio = padrao + marca.size();
    const qsizetype aspas = texto.indexOf('"', inicio);
    if (aspas < 0 || texto.mid(inicio, aspas - inicio) != a.oficial) continue;
    texto.replace(inicio, aspas - inicio, a.local);
  }
  return texto;
}

// The libxml2 callbacks take this lock while schemaCompilado holds its own. Never compile a schema
// while holding this one: the order would be reversed and two threads could block each other.
Trava g_ajustesMutex{"xsd_validator:g_ajustesMutex"};
std::map<QString, QByteArray>& arquivosAjustados() {
  // Left on the heap and never destroyed, so a callback that runs while the process ends still
  // finds the map.
  static auto* mapa = new std::map<QString, QByteArray>();
  return *mapa;
}

QString caminhoDeUri(const char* uri) {
  QString c = QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(uri)));
  if (c.startsWith(QLatin1String("file://"))) c = c.mid(7);
  return QDir::cleanPath(c);
}

// One open reading. It holds its own QByteArray, so replacing the map entry meanwhile does not
// change the bytes being read.
struct LeituraAjustada {
  QByteArray dados;
  qsizetype posicao = 0;
};

// Once registered, this is asked about files libxml2 opens anywhere in the process, so it must
// answer 0 for whatever is not in the map and leave those to the default handlers.
int ehArquivoAjustado(const char* uri) {
  if (!uri) return 0;
  std::lock_guard<Trava> trava(g_ajustesMutex);
  return arquivosAjustados().count(caminhoDeUri(uri)) ? 1 : 0;
}

// The object created here becomes the context of the read and close callbacks;
// fecharArquivoAjustado deletes it.
void* abrirArquivoAjustado(const char* uri) {
  std::lock_guard<Trava> trava(g_ajustesMutex);
  const auto achado = arquivosAjustados().find(caminhoDeUri(uri));
  if (achado == arquivosAjustados().end()) return nullptr;
  return new LeituraAjustada{achado->second, 0};
}

int lerArquivoAjustado(void* contexto, char* buffer, int tamanho) {
  auto* l = static_cast<LeituraAjustada*>(contexto);
  // Returns what is left, up to the buffer size, and 0 at the end, which libxml2 takes as end of
  // file. With 10000 bytes and a buffer of 4000 the calls give 4000, 4000, 2000 and 0.
  const qsizetype n = std::min<qsizetype>(tamanho, l->dados.size() - l->posicao);
  if (n > 0) std::memcpy(buffer, l->dados.constData() + l->posicao, static_cast<size_t>(n));
  l->posicao += n;
  return static_cast<int>(n);
}

int fecharArquivoAjustado(void* contexto) {
  delete static_cast<LeituraAjustada*>(contexto);
  return 0;
}

// Puts the overridden simple types of the package in `pasta` in place for the compilation.
void prepararAjustesNfse(const QString& pasta) {
  // Registration is global to libxml2 and must happen once; repeating it would fill its limited
  // table of handlers with copies.
  static std::once_flag registro;
  std::call_once(registro, [] {
    // ours are asked first; the defaults must be in place before, or no other file would open
    xmlInitParser();
    xmlRegisterDefaultInputCallbacks();
    xmlRegisterInputCallbacks(ehArquivoAjustado, abrirArquivoAjustado, lerArquivoAjustado, fecharArquivoAjustado);
  });
  // The key has to be absolute and clean, as caminhoDeUri yields it for the path libxml2 resolves
  // from the including schema.
  const QString arquivo = QDir::cleanPath(QDir(pasta).absoluteFilePath(QString::fromLatin1(kArquivoTiposNfse)));
  QFile f(arquivo);
  // When the file cannot be read the map stays as it was, and any problem shows up when the schema
  // is compiled.
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray ajustado = ajustarTiposNfse(f.readAll());
  // Taken only after the file has been read and edited, so the lock covers just the assignment.
  std::lock_guard<Trava> trava(g_ajustesMutex);
  arquivosAjustados()[arquivo] = ajustado;
}

// Compiled schemas by file, kept for the life of the process. A schema that does not compile is
// not kept: the next call tries again (a package may be put in place meanwhile).
xmlSchemaPtr schemaCompilado(const QString& arquivo, QString& erro) {
  // Held during the whole compilation, so two threads never compile the same schema twice; the
  // price is that other lookups wait meanwhile.
  static Trava mutex{"xsd_validator:mutex"};
  // never destroyed: validations may still run while the process ends
  static auto* cache = new std::map<QString, xmlSchemaPtr>();
  std::lock_guard<Trava> trava(mutex);
  const auto achado = cache->find(arquivo);
  // The key is the path alone: a file changed on disk, or new overrides, have no effect once its
  // schema is in the cache.
  if (achado != cache->end()) return achado->second;
  const QByteArray caminho = QFile::encodeName(arquivo);
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.constData());
  if (!pctx) {
    erro = QStringLiteral("memória insuficiente");
    return nullptr;
  }
  QStringList mensagens;
  // Sends the parser's messages to the list, which must outlive the parse since the context keeps
  // a pointer to it.
  xmlSchemaSetParserStructuredErrors(pctx, juntarMensagemXsd, &mensagens);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  // The compiled schema does not depend on the parser context, so the context is released here on
  // both the success and the failure path.
  xmlSchemaFreeParserCtxt(pctx);
  if (!schema) {
    // Only the first message is passed on; later ones often follow from it.
    erro = mensagens.isEmpty() ? QStringLiteral("schema inválido") : mensagens.first();
    return nullptr;
  }
  cache->emplace(arquivo, schema);
  return schema;
}

// An NFS-e message also names the group of the element it is about, which libxml2's text leaves
// out and the diagnosis needs: " (em <tribMun>)".
void juntarMensagemNfse(void* destino, xmlErrorPtr erro) {
  if (!erro || !erro->message) return;
  QString m = QString::fromUtf8(erro->message).trimmed();
  const auto* no = static_cast<const xmlNode*>(erro->node);
  // The root element's parent is the document, not an element, so its messages get no suffix. For
  // a <vBC> inside <tribMun> the parent is an element and its name is added.
  if (no && no->type == XML_ELEMENT_NODE && no->parent && no->parent->type == XML_ELEMENT_NODE && no->parent->name)
    m += QStringLiteral(" (em <%1>)").arg(QString::fromUtf8(reinterpret_cast<const char*>(no->parent->name)));
  static_cast<QStringList*>(destino)->append(m);
}

// Returns an empty list only when the document passed. `nfse` changes just the callback, adding
// the parent's name to each message.
QStringList validarContraSchema(xmlDocPtr doc, const QString& arquivo, bool nfse = false) {
  QString erro;
  xmlSchemaPtr schema = schemaCompilado(arquivo, erro);
  if (!schema) {
    return {QStringLiteral("Validação XSD indisponível: o schema \"%1\" não pôde ser carregado (%2).")
                .arg(QFileInfo(arquivo).fileName(), erro)};
  }
  // The cached schema is shared between threads, while the validation context holds the state of
  // one run and so is created for each call.
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  if (!vctx) return {QStringLiteral("Validação XSD indisponível: memória insuficiente.")};
  QStringList mensagens;
  xmlSchemaSetValidStructuredErrors(vctx, nfse ? juntarMensagemNfse : juntarMensagemXsd, &mensagens);
  const int rc = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  // A nonzero result can come without any message, for instance on an internal error (-1). Without
  // this line the empty list would read as a valid document.
  if (rc != 0 && mensagens.isEmpty()) {
    mensagens << QStringLiteral("Validação XSD interrompida pelo validador (código %1).").arg(rc);
  }
  return mensagens;
}

// Each required file of the package must be there; otherwise the check cannot be made.
QStringList arquivosAusentes(const QString& pasta, const QStringList& arquivos) {
  QStringList ausentes;
  for (const QString& a : arquivos) {
    // The empty folder is tested first because QDir takes an empty path as the current directory,
    // and a file there could be picked up by chance.
    if (pasta.isEmpty() || !QFileInfo(QDir(pasta).filePath(a)).isFile()) ausentes << a;
  }
  return ausentes;
}

QString mensagemIndisponivel(const QString& pasta, const QStringList& ausentes) {
  return QStringLiteral("Validação XSD indisponível: %1 não encontrado em \"%2\".")
      .arg(ausentes.join(QStringLiteral(", ")), pasta.isEmpty() ? QStringLiteral("(pasta dos schemas)") : pasta);
}

// A cancellation event given alone is checked as the one event of a batch: the package
// declares the batch, not the event, as a document.
QStringList validarEventoEmLote(xmlDocPtr doc, const QString& arquivo) {
  xmlNodePtr evento = xmlDocGetRootElement(doc);
  // The batch is a separate document, so the caller's tree is not changed; freeing it at the end
  // also frees the copied event.
  xmlDocPtr lote = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr env = xmlNewDocNode(lote, nullptr, reinterpret_cast<const xmlChar*>("envEvento"), nullptr);
  xmlDocSetRootElement(lote, env);
  // A null prefix makes this the default namespace of the envelope; xmlSetNs then puts the root
  // itself in it, which the declaration alone does not do.
  xmlNsPtr ns = xmlNewNs(env, reinterpret_cast<const xmlChar*>(kNamespaceNfeXsd), nullptr);
  xmlSetNs(env, ns);
  xmlNewProp(env, reinterpret_cast<const xmlChar*>("versao"), reinterpret_cast<const xmlChar*>("1.00"));
  // The batch number is only there to complete the envelope and says nothing about the event. It
  // goes in before the event, as the children of a schema sequence must keep their order.
  xmlNewTextChild(env, ns, reinterpret_cast<const xmlChar*>("idLote"), reinterpret_cast<const xmlChar*>("1"));
  xmlAddChild(env, xmlDocCopyNode(evento, lote, 1));
  QStringList mensagens = validarContraSchema(lote, arquivo);
  xmlFreeDoc(lote);
  return mensagens;
}

// The first element of that local name, in document order.
xmlNodePtr primeiroPorNomeLocal(xmlNodePtr no, const char* nome) {
  // Goes through the node's siblings as well as their descendants, testing an element before its
  // children. libxml2 keeps the prefix out of `name`, so "ns:chNFe" is found as "chNFe".
  for (; no; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(no->name, reinterpret_cast<const xmlChar*>(nome))) return no;
    if (xmlNodePtr achado = primeiroPorNomeLocal(no->children, nome)) return achado;
  }
  return nullptr;
}

// The package's own cancellation schema still takes a key of digits only; the authority checks
// an event of a lettered CNPJ's key with the generic event schema and its detEvento with the
// event's own (e110111), which is what is done here for such a key.
bool chaveComLetras(xmlDocPtr doc) {
  const xmlNodePtr chave = primeiroPorNomeLocal(xmlDocGetRootElement(doc), "chNFe");
  // Without a key there is no sign of letters, and the event goes to the package's usual schema,
  // which then judges it.
  if (!chave) return false;
  const auto texto = fiscalleitura::texto(chave).value_or(QString());
  for (const QChar c : texto)
    if (c.isLetter()) return true;
  return false;
}

// A schema validates from the root, so <detEvento> is copied into a document of its own; the
// original stays whole for other checks.
QStringList validarDetEvento(xmlDocPtr doc, const QString& arquivo) {
  const xmlNodePtr det = primeiroPorNomeLocal(xmlDocGetRootElement(doc), "detEvento");
  if (!det) return {QStringLiteral("Evento sem o grupo detEvento.")};
  xmlDocPtr so = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr copia = xmlDocCopyNode(det, so, 1);
  xmlDocSetRootElement(so, copia);
  // Namespaces declared on ancestors of the copied element must also be declared in the new
  // document, or its names would not resolve there.
  xmlReconciliateNs(so, copia);
  QStringList mensagens = validarContraSchema(so, arquivo);
  xmlFreeDoc(so);
  return mensagens;
}

// The first element of that name checked alone against a schema that declares it (the
// content the envelope's schema leaves unchecked: a CT-e's modal, an event's detail).
QStringList validarElemento(xmlDocPtr doc, const char* nome, const QString& arquivo, const QString& ausente) {
  const xmlNodePtr no = primeiroPorNomeLocal(xmlDocGetRootElement(doc), nome);
  if (!no) return {ausente};
  xmlDocPtr so = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr copia = xmlDocCopyNode(no, so, 1);
  xmlDocSetRootElement(so, copia);
  xmlReconciliateNs(so, copia);
  QStringList mensagens = validarContraSchema(so, arquivo);
  xmlFreeDoc(so);
  return mensagens;
}

QStringList checarSchemaCte(xmlDocPtr doc, TipoDocumentoFiscalXml tipo) {
  const QString pasta = XsdValidator::pastaSchemasCte();
  const QString raiz = fiscalleitura::nomeQualificado(xmlDocGetRootElement(doc));
  // These starting values describe a plain CT-e. An event replaces all four, while a processed
  // document replaces only the main schema and keeps the check of the <rodo> group.
  QString principal = QStringLiteral("cte_v4.00.xsd");
  QString detalhe = QStringLiteral("cteModalRodoviario_v4.00.xsd");
  const char* elementoDetalhe = "rodo";
  QString semDetalhe = QStringLiteral("CT-e sem o grupo rodo do modal rodoviário.");
  if (tipo == TipoDocumentoFiscalXml::cteEvento) {
    principal = QStringLiteral("eventoCTe_v4.00.xsd");
    detalhe = QStringLiteral("evCancCTe_v4.00.xsd");
    elementoDetalhe = "evCancCTe";
    semDetalhe = QStringLiteral("Evento sem o grupo evCancCTe.");
  } else if (raiz == QLatin1String("cteProc")) {
    principal = QStringLiteral("procCTe_v4.00.xsd");
  }
  // Both files are required before either check starts, so a result never rests on half of the
  // validation.
  const QStringList ausentes = arquivosAusentes(pasta, {principal, detalhe});
  if (!ausentes.isEmpty()) return {mensagemIndisponivel(pasta, ausentes)};
  QStringList mensagens = validarContraSchema(doc, QDir(pasta).filePath(principal));
  // Runs even when the first schema reported errors; the messages of the main document come first
  // in the list.
  mensagens << validarElemento(doc, elementoDetalhe, QDir(pasta).filePath(detalhe), semDetalhe);
  return mensagens;
}

// The envelope's schema leaves detEvento unchecked: the closing or cancellation group is checked
// against its own schema.
QStringList checarSchemaMdfeEvento(xmlDocPtr doc) {
  const QString pasta = XsdValidator::pastaSchemasMdfe();
  const QString principal = QStringLiteral("eventoMDFe_v3.00.xsd");
  // Anything without <evEncMDFe> is treated as a cancellation. If <evCancMDFe> is missing too,
  // validarElemento returns the message that names both groups.
  const bool encerramento = primeiroPorNomeLocal(xmlDocGetRootElement(doc), "evEncMDFe") != nullptr;
  const QString detalhe = encerramento ? QStringLiteral("evEncMDFe_v3.00.xsd") : QStringLiteral("evCancMDFe_v3.00.xsd");
  const QStringList ausentes = arquivosAusentes(pasta, {principal, detalhe});
  if (!ausentes.isEmpty()) return {mensagemIndisponivel(pasta, ausentes)};
  QStringList mensagens = validarContraSchema(doc, QDir(pasta).filePath(principal));
  mensagens << validarElemento(doc, encerramento ? "evEncMDFe" : "evCancMDFe", QDir(pasta).filePath(detalhe),
                               QStringLiteral("Evento sem o grupo evEncMDFe ou evCancMDFe."));
  return mensagens;
}

QStringList checarSchema(xmlDocPtr doc, TipoDocumentoFiscalXml tipo) {
  // These types need two schemas each and have their own functions, so they leave before the
  // single-schema selection below.
  if (tipo == TipoDocumentoFiscalXml::cte57 || tipo == TipoDocumentoFiscalXml::cteEvento)
    return checarSchemaCte(doc, tipo);
  if (tipo == TipoDocumentoFiscalXml::mdfeEvento) return checarSchemaMdfeEvento(doc);
  const QString raiz = fiscalleitura::nomeQualificado(xmlDocGetRootElement(doc));
  const bool nfse = tipo == TipoDocumentoFiscalXml::nfseDps || tipo == TipoDocumentoFiscalXml::nfseEvento;
  const QString pasta = nfse ? XsdValidator::pastaSchemasNfse() : XsdValidator::pastaSchemasNfe();
  QStringList exigidos;
  bool emLote = false;
  switch (tipo) {
    case TipoDocumentoFiscalXml::nfseDps:
      // The first file is the one compiled. The signature schema is listed only so that its
      // absence is reported by name, instead of as a compilation failure.
      exigidos = {QStringLiteral("DPS_v1.01.xsd"), QStringLiteral("xmldsig-core-schema.xsd")};
      break;
    case TipoDocumentoFiscalXml::nfseEvento:
      exigidos = {QStringLiteral("pedRegEvento_v1.01.xsd"), QStringLiteral("xmldsig-core-schema.xsd")};
      break;
    case TipoDocumentoFiscalXml::nfeCancelamento:
      exigidos = {QStringLiteral("envEventoCancNFe_v1.00.xsd")};
      // Only a bare <evento> is wrapped; a document that already has another root, such as the
      // batch, is validated as it stands.
      emLote = raiz == QLatin1String("evento");
      break;
    case TipoDocumentoFiscalXml::nfeInutilizacao:
      exigidos = {QStringLiteral("inutNFe_v4.00.xsd")};
      break;
    case TipoDocumentoFiscalXml::nfeManifestacao:
      exigidos = {QStringLiteral("envConfRecebto_v1.00.xsd")};
      break;
    case TipoDocumentoFiscalXml::nfeCartaCorrecao:
      exigidos = {QStringLiteral("envCCe_v1.00.xsd")};
      emLote = raiz == QLatin1String("evento");
      break;
    case TipoDocumentoFiscalXml::nfe55:
    case TipoDocumentoFiscalXml::nfce65:
      // a batch is judged by the batch's schema, a processed document by its own
      if (raiz == QLatin1String("enviNFe")) {
        exigidos = {QStringLiteral("enviNFe_v4.00.xsd")};
      } else if (raiz == QLatin1String("nfeProc")) {
        exigidos = {QStringLiteral("procNFe_v4.00.xsd")};
      } else {
        exigidos = {QStringLiteral("nfe_v4.00.xsd")};
      }
      break;
    case TipoDocumentoFiscalXml::nfeOutro:
    case TipoDocumentoFiscalXml::cte57:
    case TipoDocumentoFiscalXml::cteEvento:
    case TipoDocumentoFiscalXml::mdfeEvento:
      // The CT-e and MDF-e types have already returned above, so only nfeOutro gets here.
      exigidos = {QStringLiteral("nfe_v4.00.xsd")};
      break;
  }
  const bool carta = tipo == TipoDocumentoFiscalXml::nfeCartaCorrecao;
  const bool generico = (tipo == TipoDocumentoFiscalXml::nfeCancelamento || carta) && chaveComLetras(doc);
  // Replaces the choice made in the switch but keeps `emLote`, since a bare event still needs the
  // envelope. The order matters: index 0 is the envelope's schema and index 1 the detail's.
  if (generico)
    exigidos = {QStringLiteral("envEvento_v1.00.xsd"),
                carta ? QStringLiteral("e110110_v1.00.xsd") : QStringLiteral("e110111_v1.00.xsd")};
  const QStringList ausentes = arquivosAusentes(pasta, exigidos);
  if (!ausentes.isEmpty()) return {mensagemIndisponivel(pasta, ausentes)};
  if (generico) {
    const QString envelope = QDir(pasta).filePath(exigidos.at(0));
    QStringList mensagens = emLote ? validarEventoEmLote(doc, envelope) : validarContraSchema(doc, envelope);
    // The detail is taken from the original document, so this works the same whether or not the
    // event was wrapped above.
    mensagens << validarDetEvento(doc, QDir(pasta).filePath(exigidos.at(1)));
    return mensagens;
  }
  if (nfse) {
    // Has to run before the validation: the first compilation stays in the cache, and one made
    // without the overrides would be used until the process ends.
    prepararAjustesNfse(pasta);
    // The absolute, clean path lets libxml2 resolve the included types file to the same name
    // prepararAjustesNfse used as key.
    return validarContraSchema(doc, QDir::cleanPath(QDir(pasta).absoluteFilePath(exigidos.first())), true);
  }
  const QString arquivo = QDir(pasta).filePath(exigidos.first());
  return emLote ? validarEventoEmLote(doc, arquivo) : validarContraSchema(doc, arquivo);
}

// Adds to `erros` only; an empty list afterwards is what lets the schema check go ahead.
void aplicarRegras(const xmlNode* raiz, TipoDocumentoFiscalXml tipo, QStringList& erros) {
  switch (tipo) {
    case TipoDocumentoFiscalXml::nfe55:
      xsdestrutura::validarEstruturaNfe(raiz, false, erros);
      break;
    case TipoDocumentoFiscalXml::nfce65:
      xsdestrutura::validarEstruturaNfe(raiz, true, erros);
      break;
    case TipoDocumentoFiscalXml::nfeCancelamento:
      xsdestrutura::validarEstruturaCancelamento(raiz, erros);
      break;
    case TipoDocumentoFiscalXml::nfeInutilizacao:
      xsdestrutura::validarEstruturaInutilizacao(raiz, erros);
      break;
    // No structural rules exist for these three types, so the schema alone judges them, and
    // validarEstrutura accepts any that is well formed.
    case TipoDocumentoFiscalXml::nfeOutro:
    case TipoDocumentoFiscalXml::nfeManifestacao:
    case TipoDocumentoFiscalXml::nfeCartaCorrecao:
      break;
    case TipoDocumentoFiscalXml::cte57:
      // Tests only the root, by local name, so a prefix makes no difference. Both roots accepted
      // here have a schema in checarSchemaCte.
      if (raiz && !xmlStrEqual(raiz->name, reinterpret_cast<const xmlChar*>("CTe")) &&
          !xmlStrEqual(raiz->name, reinterpret_cast<const xmlChar*>("cteProc")))
        erros << QStringLiteral("O documento não é um CT-e: elemento raiz <%1>.")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(raiz->name)));
      break;
    case TipoDocumentoFiscalXml::cteEvento:
      if (raiz && !xmlStrEqual(raiz->name, reinterpret_cast<const xmlChar*>("eventoCTe")))
        erros << QStringLiteral("O documento não é um evento de CT-e: elemento raiz <%1>.")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(raiz->name)));
      break;
    case TipoDocumentoFiscalXml::mdfeEvento:
      if (raiz && !xmlStrEqual(raiz->name, reinterpret_cast<const xmlChar*>("eventoMDFe")))
        erros << QStringLiteral("O documento não é um evento de MDF-e: elemento raiz <%1>.")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(raiz->name)));
      break;
    case TipoDocumentoFiscalXml::nfseDps:
      xsdestrutura::validarEstruturaNfseDps(raiz, erros);
      break;
    case TipoDocumentoFiscalXml::nfseEvento:
      xsdestrutura::validarEstruturaNfseEvento(raiz, erros);
      break;
  }
}

// The sequence is blank input, syntax, structural rules and schema, and a failure at one step
// keeps the following ones from running. The schema messages therefore appear only for a document
// that passed the structural rules.
XsdValidationResult verificar(const QByteArray& utf8, TipoDocumentoFiscalXml tipo, bool comSchema) {
  XsdValidationResult r;
  if (utf8.trimmed().isEmpty()) {
    r.erros << QStringLiteral("XML para validação está vazio.");
    return r;
  }
  // `analise` owns the parsed tree, and both stages use pointers into it, so it has to live until
  // the end of the function.
  const fiscalleitura::Analise analise = fiscalleitura::analisar(utf8);
  if (!analise.doc) {
    r.erros << QStringLiteral("XML malformado (erro de sintaxe XML): ") + analise.erro;
    return r;
  }
  aplicarRegras(xmlDocGetRootElement(analise.doc.get()), tipo, r.erros);
  if (comSchema && r.erros.isEmpty()) {
    const QStringList mensagens = checarSchema(analise.doc.get(), tipo);
    r.erros << mensagens;
    if (tipo == TipoDocumentoFiscalXml::nfseDps || tipo == TipoDocumentoFiscalXml::nfseEvento) {
      // Adds one diagnosis for each schema message, in the same order. Errors of syntax or
      // structure get none.
      for (const QString& m : mensagens) r.diagnosticos << NFSeErrorResolver::instance().decodificarErroXsd(m);
    }
  }
  r.valido = r.erros.isEmpty();
  return r;
}

// Tests for blank text before paying for the conversion; the rest is left to the UTF-8 overload.
XsdValidationResult verificar(const QString& xml, TipoDocumentoFiscalXml tipo, bool comSchema) {
  if (xml.trimmed().isEmpty()) {
    XsdValidationResult r;
    r.erros << QStringLiteral("XML para validação está vazio.");
    return r;
  }
  return verificar(xml.toUtf8(), tipo, comSchema);
}

}  // namespace

QString textoTipoDocumentoFiscalXml(TipoDocumentoFiscalXml tipo) {
  // The starting value serves nfe55 and also any value that matches no case. For nfce65 the result
  // is "TipoDocumentoFiscalXml.nfce65".
  const char* nome = "nfe55";
  switch (tipo) {
    case TipoDocumentoFiscalXml::nfe55:
      break;
    case TipoDocumentoFiscalXml::nfce65:
      nome = "nfce65";
      break;
    case TipoDocumentoFiscalXml::nfeCancelamento:
      nome = "nfeCancelamento";
      break;
    case TipoDocumentoFiscalXml::nfeInutilizacao:
      nome = "nfeInutilizacao";
      break;
    case TipoDocumentoFiscalXml::nfeOutro:
      nome = "nfeOutro";
      break;
    case TipoDocumentoFiscalXml::nfseDps:
      nome = "nfseDps";
      break;
    case TipoDocumentoFiscalXml::nfseEvento:
      nome = "nfseEvento";
      break;
    case TipoDocumentoFiscalXml::cte57:
      nome = "cte57";
      break;
    case TipoDocumentoFiscalXml::cteEvento:
      nome = "cteEvento";
      break;
    case TipoDocumentoFiscalXml::mdfeEvento:
      nome = "mdfeEvento";
      break;
    case TipoDocumentoFiscalXml::nfeManifestacao:
      nome = "nfeManifestacao";
      break;
    case TipoDocumentoFiscalXml::nfeCartaCorrecao:
      nome = "nfeCartaCorrecao";
      break;
  }
  return QStringLiteral("TipoDocumentoFiscalXml.") + QString::fromLatin1(nome);
}

XsdValidator& XsdValidator::instance() {
  static XsdValidator validador;
  return validador;
}

XsdValidationResult XsdValidator::validar(const QString& xml, TipoDocumentoFiscalXml tipo) const {
  return verificar(xml, tipo, true);
}

XsdValidationResult XsdValidator::validarUtf8(const QByteArray& xml, TipoDocumentoFiscalXml tipo) const {
  return verificar(xml, tipo, true);
}

// Skips the schema, so it needs no schema folder; a valid result here means only that the XML is
// well formed and passed the structural rules.
XsdValidationResult XsdValidator::validarEstrutura(const QString& xml, TipoDocumentoFiscalXml tipo) const {
  return verificar(xml, tipo, false);
}

// Sets both folders under one lock. An empty text goes back to the folder beside the program.
// Schemas already compiled stay cached under their old paths, and a new folder gets its own
// entries.
void XsdValidator::definirPastasSchemas(const QString& pastaNfe, const QString& pastaNfse) {
  std::lock_guard<Trava> trava(g_pastasMutex);
  g_pastaNfe = pastaNfe;
  g_pastaNfse = pastaNfse;
}

QString XsdValidator::pastaSchemasNfe() {
  std::lock_guard<Trava> trava(g_pastasMutex);
  return g_pastaNfe.isEmpty() ? pastaAoLadoDoPrograma("assets/schemas/nfe/4.00") : g_pastaNfe;
}

// The folder returned here is also where prepararAjustesNfse looks for the types file, so the
// package must be kept together in it.
QString XsdValidator::pastaSchemasNfse() {
  std::lock_guard<Trava> trava(g_pastasMutex);
  return g_pastaNfse.isEmpty() ? pastaAoLadoDoPrograma("assets/schemas/nfse/1.01") : g_pastaNfse;
}

void XsdValidator::definirPastaSchemasCte(const QString& pasta) {
  std::lock_guard<Trava> trava(g_pastasMutex);
  g_pastaCte = pasta;
}

// An empty setting is resolved at each call, so the default folder becomes available as soon as
// the application object exists.
QString XsdValidator::pastaSchemasCte() {
  std::lock_guard<Trava> trava(g_pastasMutex);
  return g_pastaCte.isEmpty() ? pastaAoLadoDoPrograma("assets/schemas/cte/4.00") : g_pastaCte;
}

// Affects only validations that read the folder afterwards; as with the other setters, an empty
// text restores the default.
void XsdValidator::definirPastaSchemasMdfe(const QString& pasta) {
  std::lock_guard<Trava> trava(g_pastasMutex);
  g_pastaMdfe = pasta;
}

QString XsdValidator::pastaSchemasMdfe() {
  std::lock_guard<Trava> trava(g_pastasMutex);
  return g_pastaMdfe.isEmpty() ? pastaAoLadoDoPrograma("assets/schemas/mdfe/3.00") : g_pastaMdfe;
}
