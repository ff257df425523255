/*
 * Signs fiscal XML with a company certificate and checks signatures already present. The NF-e and
 * CT-e entry points build the Id and, when given a company record, open its certificate through a
 * small shared cache; they all end in assinarElementoXmlUtf8. There the text is parsed, an xmlsec
 * template is hung on the tree and filled in a fixed order (digest, signature value, certificate),
 * and the serialized Signature is spliced into the original bytes. The tree thus serves for
 * computing and the input bytes for output. Verification takes the other road: it leaves the
 * computing to xmlsec, restricted to one profile and to the key of the embedded certificate.
 * Signing reports failure by exception, verification through its result.
 */
#include "services/fiscal/fiscal_signer_service.h"

#include <QCryptographicHash>
#include <QList>

#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <stdexcept>

#include "models/empresa_certificado_digital_model.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/xmlsec_inicio.h"

namespace {

const QString kPrefixoFalhaAssinatura = QStringLiteral("Falha na assinatura digital: ");

// The cast yields a view of the same bytes, not a copy, so the source must live until the libxml2
// call returns. The temporaries passed further down do, since they last to the end of the full
// expression.
const xmlChar* xcAssinatura(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

using assinaturaxml::iniciarXmlsec;

// Being noreturn, it lets the callers go on without a return after a failed check. What they hold
// at that point is released by unwinding, except for raw pointers not yet owned by the document.
[[noreturn]] void falharAssinatura(const QString& motivo) {
  throw AssinaturaDigitalException(kPrefixoFalhaAssinatura + motivo);
}

// Joins the step's name and xmlsec's last recorded error as "context: error", or gives the context
// alone when none is recorded. Signing and verifying both call limparErroXmlsec first, so that an
// error left by an earlier operation is not reported as the reason.
QString motivoXmlsec(const char* contexto) {
  const QString erro = assinaturaxml::ultimoErroXmlsec();
  return erro.isEmpty() ? QString::fromUtf8(contexto) : QString::fromUtf8(contexto) + QStringLiteral(": ") + erro;
}

// Every element bearing the attribute Id (no namespace) with that value, in document order.
QList<xmlNodePtr> elementosComId(xmlNodePtr raiz, const QByteArray& id) {
  // The walk is iterative, so nesting depth costs no stack: down to the first child, else along to
  // the next sibling, else up until an ancestor has one.
  QList<xmlNodePtr> achados;
  xmlNodePtr no = raiz;
  while (no) {
    if (no->type == XML_ELEMENT_NODE) {
      xmlAttrPtr attr = xmlHasNsProp(no, xcAssinatura("Id"), nullptr);
      if (attr) {
        xmlChar* valor = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
        // A null id, as opposed to an empty one, matches whatever value the attribute has;
        // verificarAssinatura passes QByteArray() to collect all elements with an Id.
        if (valor && (id.isNull() || id == reinterpret_cast<const char*>(valor))) achados.append(no);
        xmlFree(valor);
      }
      if (no->children) {
        no = no->children;
        continue;
      }
    }
    while (no && no != raiz && !no->next) no = no->parent;
    // Climbing back to the starting node means its subtree is done. Without this stop the walk
    // would go on to the siblings of raiz.
    if (!no || no == raiz) break;
    no = no->next;
  }
  return achados;
}

// Makes the attribute Id of the element an XML ID, so that "#Id" finds it.
bool registrarId(xmlDocPtr doc, xmlNodePtr elemento) {
  xmlAttrPtr attr = xmlHasNsProp(elemento, xcAssinatura("Id"), nullptr);
  if (!attr) return false;
  xmlChar* valor = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
  if (!valor) return false;
  bool ok = true;
  // An ID value may belong to one attribute per document. If this same attribute already holds it,
  // the call succeeds again; if another element's attribute does, the result is false, which is
  // how verification notices duplicate Ids.
  xmlAttrPtr existente = xmlGetID(doc, valor);
  if (!existente) {
    ok = xmlAddID(nullptr, doc, valor, attr) != nullptr;
  } else {
    ok = existente == attr;
  }
  xmlFree(valor);
  return ok;
}

// The elements that receive the signature, in the order they are looked for; else the root.
const QList<QByteArray>& nomesDoAlvo(AlvoAssinatura alvo) {
  // The lists are static because callers keep a reference, and analisar receives a pointer.
  // Signing uses the same list for parsing and for choosing the target, so both must keep agreeing
  // on the names.
  static const QList<QByteArray> evento{QByteArrayLiteral("evento")};
  static const QList<QByteArray> documento{QByteArrayLiteral("DPS"), QByteArrayLiteral("NFe"),
                                           QByteArrayLiteral("MDFe"), QByteArrayLiteral("CTe"),
                                           QByteArrayLiteral("pedRegEvento")};
  return alvo == AlvoAssinatura::evento ? evento : documento;
}

// The order of the list decides, not the position in the text: with both a DPS and an NFe present,
// the DPS is taken even if the NFe comes first.
xmlNodePtr alvoDaAssinatura(xmlDocPtr doc, AlvoAssinatura alvo) {
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  for (const QByteArray& nome : nomesDoAlvo(alvo)) {
    // The search works on const nodes, but the caller adds a child to the result, hence the
    // const_cast; the tree itself is not const.
    if (const xmlNode* achado = fiscalleitura::primeiroNoDocumento(raiz, QString::fromLatin1(nome)))
      return const_cast<xmlNodePtr>(achado);
  }
  return raiz;
}

struct LiberarChaveXmlsec {
  void operator()(xmlSecKeyPtr k) const { xmlSecKeyDestroy(k); }
};
// Destroying the context also destroys the key stored in its signKey, so a key handed over to it
// must have been released by its own pointer.
struct LiberarCtxXmlsec {
  void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};
using ChaveXmlsec = std::unique_ptr<xmlSecKey, LiberarChaveXmlsec>;
using CtxXmlsec = std::unique_ptr<xmlSecDSigCtx, LiberarCtxXmlsec>;

// A key xmlsec owns: its own reference to the EVP key, and, for signing, the certificate to write.
ChaveXmlsec chaveXmlsec(EVP_PKEY* evp, X509* certificado) {
  // Adopting takes over one reference without adding its own. The extra one taken here leaves the
  // caller's key valid, and is given back by hand if the adoption fails.
  EVP_PKEY_up_ref(evp);
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(evp);
  if (!valor) {
    EVP_PKEY_free(evp);
    return nullptr;
  }
  ChaveXmlsec chave(xmlSecKeyCreate());
  if (!chave || xmlSecKeySetValue(chave.get(), valor) < 0) {
    // Until xmlSecKeySetValue succeeds the value does not belong to the key, so it is destroyed
    // separately; afterwards destroying the key covers it.
    xmlSecKeyDataDestroy(valor);
    return nullptr;
  }
  if (certificado) {
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(chave.get(), xmlSecOpenSSLKeyDataX509Id);
    // The same pattern as for the key: the reference is taken before the adoption and dropped here
    // if the adoption did not happen.
    X509_up_ref(certificado);
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptCert(x509, certificado) < 0) {
      X509_free(certificado);
      return nullptr;
    }
  }
  return chave;
}

QByteArray serializarNo(xmlDocPtr doc, xmlNodePtr no) {
  xmlBufferPtr buffer = xmlBufferCreate();
  QByteArray texto;
  // Level 0 and format 0 keep libxml2 from indenting. Blanks added inside SignedInfo at this point
  // would no longer match the canonical form that was signed.
  if (buffer && xmlNodeDump(buffer, doc, no, 0, 0) >= 0) {
    texto = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  }
  xmlBufferFree(buffer);
  return texto;
}

// The node set of a same-document reference after the enveloped-signature transform: the
// referenced element's subtree without comments, less the Signature's own subtree. A namespace
// node is asked about with its element.
struct ConjuntoReferenciado {
  // Both pointers are borrowed from the tree and compared by address, so the tree must not change
  // while the canonical form is produced.
  const xmlNode* raiz;
  const xmlNode* excluido;  // null: nothing left out
};

// Climbs from the node towards the root of the document and lets the first of the two marks it
// meets decide. For a Signature inside the referenced element, its nodes reach excluido before
// raiz and are left out; nodes outside both reach the top and are left out too.
int visivelNaForma(void* dados, xmlNodePtr no, xmlNodePtr pai) {
  const auto* c = static_cast<const ConjuntoReferenciado*>(dados);
  if (!no) return 0;
  if (no->type == XML_COMMENT_NODE) return 0;
  // A namespace declaration is a different libxml2 structure with no parent link, so reading its
  // parent would be invalid; the element passed in pai stands in for it. Attributes do have the
  // link and are followed as they are.
  const xmlNode* atual = no->type == XML_NAMESPACE_DECL ? pai : no;
  for (; atual; atual = atual->parent) {
    if (atual == c->excluido) return 0;
    if (atual == c->raiz) return 1;
  }
  return 0;
}

// Inclusive Canonical XML 1.0 without comments of `raiz`'s subtree (less `excluido`'s), written
// to `escrever` as it is produced.
bool canonicalizar(xmlDocPtr doc, const xmlNode* raiz, const xmlNode* excluido, xmlOutputWriteCallback escrever,
                   void* destino) {
  ConjuntoReferenciado conjunto{raiz, excluido};
  xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escrever, nullptr, destino, nullptr);
  if (!saida) return false;
  const int rc = xmlC14NExecute(doc, visivelNaForma, &conjunto, XML_C14N_1_0, nullptr, 0, saida);
  // Closing flushes the last buffered bytes to the callback, so its result counts as much as that
  // of the canonicalization. It comes first in the condition so that the buffer is freed even when
  // rc is negative.
  return xmlOutputBufferClose(saida) >= 0 && rc >= 0;
}

// Returning n tells libxml2 that the whole block was taken; a smaller number would count as a
// partial write.
int juntarBytes(void* destino, const char* bytes, int n) {
  static_cast<QByteArray*>(destino)->append(bytes, n);
  return n;
}

// A digest error becomes -1, which puts the output buffer in error and makes canonicalizar return
// false, so a digest of partial data is not used.
int resumirBytes(void* destino, const char* bytes, int n) {
  return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(destino), bytes, static_cast<size_t>(n)) == 1 ? n : -1;
}

// Holds the whole form in memory, which is acceptable for the small SignedInfo it is used on.
// Empty means failure.
QByteArray formaCanonica(xmlDocPtr doc, const xmlNode* raiz) {
  QByteArray texto;
  if (!canonicalizar(doc, raiz, nullptr, juntarBytes, &texto)) return {};
  return texto;
}

// SHA-1 of the canonical form of the referenced element, without holding the form itself
// (a megabyte for a large note).
QByteArray sha1DaForma(xmlDocPtr doc, const xmlNode* referenciado, const xmlNode* assinatura) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1) return {};
  if (!canonicalizar(doc, referenciado, assinatura, resumirBytes, ctx.get())) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &n) != 1) return {};
  // For SHA-1, n is 20, which becomes 28 characters of Base64 in DigestValue. An empty array is
  // the failure signal the caller tests.
  return QByteArray(reinterpret_cast<const char*>(md), static_cast<qsizetype>(n));
}

// RSASSA-PKCS1-v1_5 with SHA-1, as rsa-sha1 names it.
QByteArray assinarRsaSha1(EVP_PKEY* chave, const QByteArray& dados) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Set by EVP_DigestSignInit and owned by ctx, so it must not be freed here.
  EVP_PKEY_CTX* pctx = nullptr;
  if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha1(), nullptr, chave) != 1) return {};
  if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) return {};
  size_t tamanho = 0;
  const auto* d = reinterpret_cast<const unsigned char*>(dados.constData());
  // With a null output the call only reports the largest size the signature can take; the second
  // call signs and sets the real size, to which the buffer is cut. A 2048-bit key gives 256 bytes.
  if (EVP_DigestSign(ctx.get(), nullptr, &tamanho, d, static_cast<size_t>(dados.size())) != 1) return {};
  QByteArray valor(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(valor.data()), &tamanho, d,
                     static_cast<size_t>(dados.size())) != 1)
    return {};
  valor.truncate(static_cast<qsizetype>(tamanho));
  return valor;
}

QByteArray derDoCertificado(X509* certificado) {
  if (!certificado) return {};
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the buffer itself, and it must go back through OPENSSL_free
  // once copied.
  const int n = i2d_X509(certificado, &der);
  if (n <= 0) return {};
  QByteArray bytes(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  return bytes;
}

// Only the profile of the layouts is accepted when checking: inclusive C14N, the enveloped
// transform, RSA-SHA1 and SHA-1, references inside the document.
void restringirAoPerfil(xmlSecDSigCtxPtr ctx) {
  // Must run before the verification. In xmlsec an empty list of enabled transforms means no
  // restriction; the first one added turns it into a list of what is allowed. Signature and
  // reference transforms have separate lists, which is why inclusive C14N is enabled in both.
  ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
  xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformInclC14NId);
  xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformRsaSha1Id);
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformEnvelopedId);
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformInclC14NId);
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformSha1Id);
}

}  // namespace

// Initialization of a function's static is thread-safe in C++, so the first calls may come from
// several threads.
FiscalSignerService& FiscalSignerService::instance() {
  static FiscalSignerService service;
  return service;
}

QString FiscalSignerService::assinarDocumentoNfe(const CertificadoAssinatura& certificado, const QString& chaveAcesso,
                                                 const QString& xml) const {
  // The Id is rebuilt from the access key rather than read from the XML, so a key that differs
  // from the one in the document ends in the error for an Id not found.
  return assinarElementoXml(certificado, QStringLiteral("NFe") + chaveAcesso, xml);
}

QString FiscalSignerService::assinarDocumentoCte(const CertificadoAssinatura& certificado, const QString& chaveAcesso,
                                                 const QString& xml) const {
  return assinarElementoXml(certificado, QStringLiteral("CTe") + chaveAcesso, xml);
}

QString FiscalSignerService::assinarDocumentoNfe(const EmpresaCertificadoDigitalModel& registro,
                                                 const QString& chaveAcesso, const QString& xml,
                                                 QString* digestValue) const {
  return assinarElementoXml(certificadoAberto(registro), QStringLiteral("NFe") + chaveAcesso, xml,
                            AlvoAssinatura::documento, digestValue);
}

QByteArray FiscalSignerService::assinarDocumentoNfeUtf8(const EmpresaCertificadoDigitalModel& registro,
                                                        const QString& chaveAcesso, const QByteArray& xml,
                                                        QString* digestValue) const {
  // Keeps the text in UTF-8 from end to end; the QString overload above converts it on the way in
  // and again on the way out.
  return assinarElementoXmlUtf8(certificadoAberto(registro), QStringLiteral("NFe") + chaveAcesso, xml,
                                AlvoAssinatura::documento, digestValue);
}

QString FiscalSignerService::assinarDocumentoCte(const EmpresaCertificadoDigitalModel& registro,
                                                 const QString& chaveAcesso, const QString& xml) const {
  return assinarElementoXml(registro, QStringLiteral("CTe") + chaveAcesso, xml);
}

QString FiscalSignerService::assinarElementoXml(const EmpresaCertificadoDigitalModel& registro, const QString& id,
                                                const QString& xml) const {
  return assinarElementoXml(certificadoAberto(registro), id, xml);
}

CertificadoAssinatura FiscalSignerService::certificadoAberto(const EmpresaCertificadoDigitalModel& registro) const {
  // Opening a PFX (the password's key derivation, the file's decryption) costs more than the
  // signature itself: a record already opened in this session is signed with as it was. The
  // key covers everything the opening reads, so a replaced file or password opens anew.
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(registro.certificadoBlob);
  h.addData(registro.senhaCriptografada);
  h.addData(registro.senhaNonce);
  h.addData(registro.tipoCertificado.toUtf8());
  h.addData(registro.numeroSerie.value_or(QString()).toUtf8());
  h.addData(registro.certificadoHash.toUtf8());
  const QByteArray chave = h.result();
  {
    // The lock covers the lookup alone and is released before the certificate is opened, so a slow
    // opening does not hold up threads whose record is already cached. The entry is returned as a
    // copy, since another thread may evict it afterwards.
    std::lock_guard trava(cacheMutex_);
    for (const auto& [k, c] : cache_)
      if (k == chave) return c;
  }
  // If reading the record or opening the PFX throws, nothing has been added to the cache, and the
  // next call tries again.
  const CertificadoCarregado c = CertificadoCarregamento::doRegistro(registro);
  const CertificadoAssinatura aberto = CertificadoAssinatura::abrirPkcs12(c.pkcs12, c.senha);
  std::lock_guard trava(cacheMutex_);
  cache_.emplace_back(chave, aberto);
  // Keeps at most four entries and drops the one added first, not the one least recently used:
  // with A, B, C and D cached, adding E removes A even if A has just been used.
  if (cache_.size() > 4) cache_.erase(cache_.begin());
  return aberto;
}

QString FiscalSignerService::assinarElementoXml(const CertificadoAssinatura& certificado, const QString& id,
                                                const QString& xml, AlvoAssinatura alvo, QString* digestValue) const {
  // This branch always ends in an exception, with the checks in the order of the UTF-8 version. It
  // is needed because QString::trimmed also strips Unicode spaces: a text made of non-breaking
  // spaces is blank here, while QByteArray::trimmed would leave its bytes in place.
  if (xml.trimmed().isEmpty()) {
    if (!iniciarXmlsec()) falharAssinatura(QStringLiteral("a biblioteca de assinatura XML não pôde ser iniciada."));
    if (id.isEmpty()) falharAssinatura(QStringLiteral("o Id do elemento a assinar não foi informado."));
    falharAssinatura(QStringLiteral("o XML a assinar está vazio."));
  }
  return QString::fromUtf8(assinarElementoXmlUtf8(certificado, id, xml.toUtf8(), alvo, digestValue));
}

QByteArray FiscalSignerService::assinarElementoXmlUtf8(const CertificadoAssinatura& certificado, const QString& id,
                                                       const QByteArray& entrada, AlvoAssinatura alvo,
                                                       QString* digestValue) const {
  if (!iniciarXmlsec()) falharAssinatura(QStringLiteral("a biblioteca de assinatura XML não pôde ser iniciada."));
  assinaturaxml::limparErroXmlsec();
  if (id.isEmpty()) falharAssinatura(QStringLiteral("o Id do elemento a assinar não foi informado."));
  if (entrada.trimmed().isEmpty()) falharAssinatura(QStringLiteral("o XML a assinar está vazio."));
  // The template names rsa-sha1 as its method, so another type of key is refused here with a clear
  // reason, before the XML is parsed.
  if (EVP_PKEY_get_base_id(certificado.chavePrivada()) != EVP_PKEY_RSA) {
    falharAssinatura(QStringLiteral("a chave do certificado não é RSA."));
  }

  // Besides the tree, the analysis yields byte positions in entrada for closing tags, keyed by
  // node. They are what later allows writing into the original text instead of serializing the
  // tree.
  fiscalleitura::Analise analise = fiscalleitura::analisar(entrada, &nomesDoAlvo(alvo));
  if (!analise.doc) falharAssinatura(QStringLiteral("XML malformado (erro de sintaxe XML): ") + analise.erro);
  xmlDocPtr doc = analise.doc.get();

  const QList<xmlNodePtr> comId = elementosComId(xmlDocGetRootElement(doc), id.toUtf8());
  if (comId.isEmpty()) falharAssinatura(QStringLiteral("nenhum elemento do XML tem o atributo Id \"%1\".").arg(id));
  // With two elements under the same Id the reference would be ambiguous, and a verifier could
  // resolve it to the one that was not digested.
  if (comId.size() > 1) {
    falharAssinatura(QStringLiteral("mais de um elemento do XML tem o atributo Id \"%1\".").arg(id));
  }
  if (!registrarId(doc, comId.first())) {
    falharAssinatura(QStringLiteral("o atributo Id \"%1\" não pôde ser registrado como identificador.").arg(id));
  }

  // The target and its position are settled before the template enters the tree; the position
  // refers to the input bytes and is unaffected by the nodes added below.
  xmlNodePtr alvoNo = alvoDaAssinatura(doc, alvo);
  const auto fechamento = analise.fechamentos.find(alvoNo);
  if (fechamento == analise.fechamentos.end()) {
    falharAssinatura(QStringLiteral("não foi possível localizar o fim do elemento que recebe a assinatura."));
  }

  const QByteArray uri = QByteArrayLiteral("#") + id.toUtf8();
  // The template has to hang in its final place before anything is computed: inclusive C14N writes
  // into SignedInfo the namespaces in scope from its ancestors, so a detached Signature could give
  // other bytes than the verifier sees.
  xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!assinatura) falharAssinatura(motivoXmlsec("modelo da assinatura"));
  // until it is added to the tree, the template is ours to free
  if (!xmlAddChild(alvoNo, assinatura)) {
    xmlFreeNode(assinatura);
    falharAssinatura(QStringLiteral("não foi possível inserir a assinatura no XML."));
  }
  // The transforms are applied in the order they are added: first the Signature is taken out of
  // the referenced element, then the rest is canonicalized and digested.
  xmlNodePtr referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                          xcAssinatura(uri.constData()), nullptr);
  if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
      !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId)) {
    falharAssinatura(motivoXmlsec("referência da assinatura"));
  }
  xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
  xmlNodePtr x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data)) falharAssinatura(motivoXmlsec("KeyInfo"));

  // The values the template lacks, computed here over libxml2's canonical form: xmlsec's own
  // signing asks its node sets about every node of the document several times over, which
  // made it most of the cost of a 990-item note. The template is xmlsec's, the profile fixed.
  xmlNodePtr noDigest = xmlSecFindNode(assinatura, xmlSecNodeDigestValue, xmlSecDSigNs);
  xmlNodePtr noSignedInfo = xmlSecFindNode(assinatura, xmlSecNodeSignedInfo, xmlSecDSigNs);
  xmlNodePtr noValor = xmlSecFindNode(assinatura, xmlSecNodeSignatureValue, xmlSecDSigNs);
  xmlNodePtr noCertificado = xmlSecFindNode(assinatura, xmlSecNodeX509Certificate, xmlSecDSigNs);
  if (!noDigest || !noSignedInfo || !noValor || !noCertificado) falharAssinatura(motivoXmlsec("modelo da assinatura"));
  // The Signature is already in the tree, so it is passed as the part to leave out. In an NFe it
  // is a sibling of the signed infNFe and the exclusion changes nothing; it matters when the
  // signed element is the target itself.
  const QByteArray digest = sha1DaForma(doc, comId.first(), assinatura);
  if (digest.isEmpty()) falharAssinatura(QStringLiteral("cálculo da assinatura: forma canônica do elemento assinado."));
  const QByteArray digestBase64 = digest.toBase64();
  // Must precede the canonical form of SignedInfo, because the signature value covers the digest.
  // xmlNodeSetContent interprets entity references, which the Base64 alphabet cannot form.
  xmlNodeSetContent(noDigest, xcAssinatura(digestBase64.constData()));
  const QByteArray signedInfo = formaCanonica(doc, noSignedInfo);
  const QByteArray valor = assinarRsaSha1(certificado.chavePrivada(), signedInfo);
  if (signedInfo.isEmpty() || valor.isEmpty())
    falharAssinatura(QStringLiteral("cálculo da assinatura: a chave do certificado não assinou."));
  // SignatureValue and KeyInfo lie outside SignedInfo and inside the excluded Signature, so
  // filling them now changes neither the digest nor the signed bytes.
  xmlNodeSetContent(noValor, xcAssinatura(valor.toBase64().constData()));
  const QByteArray der = derDoCertificado(certificado.certificado());
  if (der.isEmpty()) falharAssinatura(QStringLiteral("KeyInfo: o certificado não pôde ser lido."));
  xmlNodeSetContent(noCertificado, xcAssinatura(der.toBase64().constData()));
  // Handed over once all values have been computed; a failure in any earlier step leaves the
  // caller's string untouched.
  if (digestValue) *digestValue = QString::fromLatin1(digestBase64);

  const QByteArray textoAssinatura = serializarNo(doc, assinatura);
  if (textoAssinatura.isEmpty()) falharAssinatura(QStringLiteral("não foi possível escrever a assinatura."));

  // The input stays as it was; only the Signature is added before the target's end tag.
  const auto [inicio, fim] = fechamento->second;
  QByteArray saida;
  // The spare 64 bytes cover the closing tag written for an empty element, whose net growth is the
  // name plus two bytes: 8 for evento. A longer name only costs a reallocation.
  saida.reserve(entrada.size() + textoAssinatura.size() + 64);
  saida.append(entrada.constData(), inicio);
  // Tells an empty element from a normal end tag. An empty evento element of 9 bytes starting at 3
  // has fim 12: the byte at 10 is the slash and the one at 4 is a letter, so the 7 bytes before
  // the slash are kept and the tag is closed anew. In an end tag the slash comes right after
  // inicio, and the Signature goes before it.
  if (entrada.at(fim - 2) == '/' && entrada.at(inicio + 1) != '/') {
    // an empty element written as <x .../> becomes <x ...>Signature</x>
    saida.append(entrada.constData() + inicio, fim - 2 - inicio);
    saida.append('>');
    saida.append(textoAssinatura);
    saida.append("</");
    // The new end tag must repeat the name exactly as the start tag has it, prefix included, or
    // the result would not be well-formed.
    saida.append(fiscalleitura::nomeQualificado(alvoNo).toUtf8());
    saida.append('>');
  } else {
    saida.append(textoAssinatura);
    saida.append(entrada.constData() + inicio, fim - inicio);
  }
  saida.append(entrada.constData() + fim, entrada.size() - fim);
  return saida;
}

// The result starts as not valid, so an early return needs only its message; valida is set at the
// very end, after all the checks.
VerificacaoAssinaturaXml FiscalSignerService::verificarAssinatura(const QString& xml) const {
  VerificacaoAssinaturaXml r;
  if (!iniciarXmlsec()) {
    r.mensagem = QStringLiteral("A biblioteca de assinatura XML não pôde ser iniciada.");
    return r;
  }
  assinaturaxml::limparErroXmlsec();
  fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc) {
    r.mensagem = QStringLiteral("XML malformado (erro de sintaxe XML): ") + analise.erro;
    return r;
  }
  xmlDocPtr doc = analise.doc.get();
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  // Registration has to come before the verification, since xmlsec resolves "#Id" through the
  // document's table of IDs.
  for (xmlNodePtr no : elementosComId(raiz, QByteArray())) {
    if (!registrarId(doc, no)) {
      r.mensagem = QStringLiteral("O XML tem mais de um elemento com o mesmo atributo Id.");
      return r;
    }
  }
  xmlNodePtr assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
  if (!assinatura) {
    r.mensagem = QStringLiteral("O XML não tem assinatura digital.");
    return r;
  }
  // the certificate the signature carries, alone
  xmlNodePtr certNo = xmlSecFindNode(assinatura, xmlSecNodeX509Certificate, xmlSecDSigNs);
  if (!certNo || xmlSecFindNode(certNo->next, xmlSecNodeX509Certificate, xmlSecDSigNs)) {
    r.mensagem = QStringLiteral("A assinatura deve trazer exatamente um certificado (X509Certificate).");
    return r;
  }
  const QByteArray der = QByteArray::fromBase64(fiscalleitura::texto(certNo).value_or(QString()).toLatin1());
  // d2i_X509 advances the pointer it is given, hence a separate one; der keeps the bytes for the
  // result.
  const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  // This key is borrowed from cert. chaveXmlsec takes a reference of its own, which is why cert
  // can be freed before the key is used.
  EVP_PKEY* publica = cert ? X509_get0_pubkey(cert) : nullptr;
  ChaveXmlsec chave = publica ? chaveXmlsec(publica, nullptr) : nullptr;
  X509_free(cert);
  if (!chave) {
    r.mensagem = QStringLiteral("O certificado da assinatura não pôde ser lido.");
    return r;
  }
  CtxXmlsec ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) {
    r.mensagem = QStringLiteral("Falha ao preparar a verificação da assinatura.");
    return r;
  }
  // The context now owns the key. With it set and no keys manager given, xmlsec verifies with this
  // key instead of looking for one.
  ctx->signKey = chave.release();
  restringirAoPerfil(ctx.get());
  // A negative return means the check could not be carried out, for instance because of a
  // transform outside the profile. A digest or signature that does not match is no error here and
  // shows in ctx->status below.
  if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0) {
    r.mensagem = QStringLiteral("A assinatura digital não pôde ser verificada: ") + motivoXmlsec("verificação");
    return r;
  }
  // The list is filled by the verification, so it can be counted only now. Each reference covers
  // its own element, and the result has room for a single Id.
  if (xmlSecPtrListGetSize(&ctx->signedInfoReferences) != 1) {
    r.mensagem = QStringLiteral("A assinatura deve ter exatamente uma referência.");
    return r;
  }
  auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, 0));
  const QString uri = ref && ref->uri ? QString::fromUtf8(reinterpret_cast<const char*>(ref->uri)) : QString();
  // An empty URI would refer to the whole document and a lone "#" to nothing; both are refused.
  // From "#NFe35" the result keeps "NFe35".
  if (!uri.startsWith(QLatin1Char('#')) || uri.size() < 2) {
    r.mensagem = QStringLiteral("A referência da assinatura deve apontar para um elemento do documento.");
    return r;
  }
  // Set before the status is tested, so that a result for an altered document still tells which
  // element the signature refers to.
  r.idReferenciado = uri.mid(1);
  if (ctx->status != xmlSecDSigStatusSucceeded) {
    r.mensagem = QStringLiteral("Assinatura digital inválida: o documento foi alterado depois de assinado.");
    return r;
  }
  r.valida = true;
  // Filled on success only, so a caller does not receive a certificate from a signature that
  // failed the check.
  r.certificadoDer = der;
  return r;
}

// Reads the value as written, without checking the signature or recomputing the digest. A text
// that cannot be parsed gives an empty string, not an exception from this class.
QString FiscalSignerService::extrairDigestValue(const QString& xmlAssinado) {
  fiscalleitura::Analise analise = fiscalleitura::analisar(xmlAssinado.toUtf8());
  if (!analise.doc) return {};
  xmlNodePtr raiz = xmlDocGetRootElement(analise.doc.get());
  xmlNodePtr assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
  xmlNodePtr digest = assinatura ? xmlSecFindNode(assinatura, xmlSecNodeDigestValue, xmlSecDSigNs) : nullptr;
  return fiscalleitura::texto(digest).value_or(QString());
}
