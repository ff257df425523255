/*
 * Checks what a received NF-e proves from its own text. conferir parses the XML, verifies the
 * note's signature, and then compares the signer's certificate with the issuer, the items with the
 * totals, and the protocol with the signed digest. A note whose signature is absent or fails stops
 * early, with the later results at their defaults. Money is compared as whole centavos and other
 * decimals as scaled integers, so no floating-point rounding enters. The tree belongs to the parse
 * result, and the node pointers used here are valid only while that lives.
 */
#include "services/fiscal/nfe_recebida_conferencia.h"

#include <libxml/tree.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_leitura.h"

namespace {

const xmlChar* const kNsNfe = reinterpret_cast<const xmlChar*>("http://www.portalfiscal.inf.br/nfe");
const xmlChar* const kNsDsig = reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/09/xmldsig#");

// Matches the local name together with the namespace, so an element of the same name from another
// namespace is not taken for the note's, and the prefix used does not matter. A null node or one
// without a namespace gives false.
bool chamado(const xmlNode* n, const char* nome, const xmlChar* ns = kNsNfe) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome)) && n->ns &&
         xmlStrEqual(n->ns->href, ns);
}

const xmlNode* primeiro(const xmlNode* raiz, const char* nome, const xmlChar* ns) {
  return fiscalleitura::primeiroNoQue(raiz, [&](const xmlNode* n) { return chamado(n, nome, ns); });
}

// Looks at direct children only, unlike primeiro. A null parent gives null, so calls can be nested
// without testing each step.
const xmlNode* filhoNfe(const xmlNode* pai, const char* nome) {
  for (const xmlNode* n = pai ? pai->children : nullptr; n; n = n->next)
    if (chamado(n, nome)) return n;
  return nullptr;
}

QString textoDe(const xmlNode* pai, const char* nome, const xmlChar* ns) {
  const xmlNode* n = pai ? primeiro(pai, nome, ns) : nullptr;
  return fiscalleitura::texto(n).value_or(QString());
}

// A decimal as written in the layout ("123.45"): its digits and how many of them are decimals.
struct Decimal {
  // The pattern in decimal() admits 20 digits before the point and 12 after it, and 32 digits fit
  // in an __int128.
  __int128 digitos = 0;
  int casas = 0;
};

// Keeps the number exact: "123.45" gives digitos 12345 and casas 2, "-1.5" gives -15 and 1. A
// comma, a plus sign or an exponent is refused.
std::optional<Decimal> decimal(const QString& texto) {
  static const QRegularExpression forma(QStringLiteral("^-?[0-9]{1,20}(\\.[0-9]{1,12})?$"));
  if (!forma.match(texto).hasMatch()) return std::nullopt;
  Decimal d;
  const bool negativo = texto.startsWith(QLatin1Char('-'));
  bool depois = false;
  // The minus sign matches neither branch and is applied after the loop.
  for (const QChar c : texto) {
    if (c == QLatin1Char('.')) {
      depois = true;
    } else if (c.isDigit()) {
      d.digitos = d.digitos * 10 + c.digitValue();
      if (depois) ++d.casas;
    }
  }
  if (negativo) d.digitos = -d.digitos;
  return d;
}

// Gives 1 when n is zero or negative.
__int128 potencia10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Centavos of a money field (two decimals at most); nothing when absent or not a number.
std::optional<qint64> centavos(const xmlNode* pai, const char* nome) {
  const xmlNode* n = filhoNfe(pai, nome);
  if (!n) return std::nullopt;
  const auto d = decimal(fiscalleitura::texto(n).value_or(QString()));
  // A third decimal is refused rather than rounded, even when it is zero: "1.000" gives nothing.
  if (!d || d->casas > 2) return std::nullopt;
  // Scales to two decimals: "12.5" is 125 with one decimal, times 10, so 1250; "7" is 7 times 100,
  // so 700.
  return static_cast<qint64>(d->digitos * potencia10(2 - d->casas));
}

// The sum of a money field in the grandchildren of a group: imposto/ICMS/ICMS00/vICMS.
qint64 somaNoGrupo(const xmlNode* grupo, const char* campo) {
  // The group's child changes its name with the tax situation, so every element child is tried and
  // one without the field adds zero. A null group sums to zero.
  qint64 soma = 0;
  for (const xmlNode* g = grupo ? grupo->children : nullptr; g; g = g->next)
    if (g->type == XML_ELEMENT_NODE) soma += centavos(g, campo).value_or(0);
  return soma;
}

QString reais(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// The length of the issuer's document chooses the test: 14 characters compare companies, 11
// compare individuals, and any other length, an empty document included, is false.
bool emitenteAssinou(const QByteArray& der, const QString& documentoEmitente) {
  // d2i_X509 advances the pointer it is given, hence a separate variable. Bytes that are not a
  // certificate give null and the answer is false.
  const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
  std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), &X509_free);
  if (!cert) return false;
  const QString emitente = DocumentNormalizer::normalizeCpfCnpj(documentoEmitente);
  if (emitente.size() == 14) {
    const QString doCertificado = DocumentNormalizer::normalizeCpfCnpj(
        CertificadoDigitalService::cnpjDoCertificado(cert.get()).value_or(QString()));
    // the root (the first eight characters, letters kept) names the company; any of its establishments signs
    return doCertificado.size() == 14 && doCertificado.left(8) == emitente.left(8);
  }
  if (emitente.size() != 11) return false;
  // an individual issuer (a rural producer): the e-CPF names the CPF after the holder's name,
  // or in the ICP-Brasil otherName 2.16.76.1.3.1 (birth date, then the CPF)
  const X509_NAME* sujeito = X509_get_subject_name(cert.get());
  // Every entry of the subject is examined, not just the common name. The colon is part of the
  // search, so the number must directly follow one.
  for (int i = 0; i < X509_NAME_entry_count(sujeito); ++i) {
    const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, i));
    const QString texto =
        QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(valor)), ASN1_STRING_length(valor));
    if (texto.contains(QLatin1Char(':') + emitente)) return true;
  }
  // X509_get_ext_d2i returns null when the certificate has no such extension; the loop condition
  // below tests for that. The list it returns belongs to the caller, so the pointer frees it.
  std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr)),
      &GENERAL_NAMES_free);
  std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> oid(OBJ_txt2obj("2.16.76.1.3.1", 1), &ASN1_OBJECT_free);
  for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes.get(), i);
    if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid.get()) != 0) continue;
    const ASN1_TYPE* v = g->d.otherName->value;
    // For these types the union does not hold a string, so reading asn1_string would misread the
    // memory.
    if (!v || v->type == V_ASN1_BOOLEAN || v->type == V_ASN1_NULL || v->type == V_ASN1_OBJECT) continue;
    const ASN1_STRING* s = v->value.asn1_string;
    const QString texto =
        QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    // The birth date takes positions 0 to 7 and the CPF the eleven from 8 to 18. A shorter text
    // yields fewer characters and cannot match.
    if (texto.mid(8, 11) == emitente) return true;
  }
  return false;
}

// The protNFe alone, as a document of its own, for its signature to be verified: the node as
// written, with the layout's namespace it inherits (a copy through libxml would declare the
// signature's namespace again on the root, which changes what the signature covers).
QString protocoloSozinho(const xmlNode* prot) {
  xmlBufferPtr buffer = xmlBufferCreate();
  // The last argument turns indentation off, because added white space would change the signed
  // content.
  xmlNodeDump(buffer, prot->doc, const_cast<xmlNode*>(prot), 0, 0);
  QString texto = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  bool declarado = false;
  // nsDef lists only what this very node declares. A namespace inherited from the parent does not
  // appear in the dump, and without it the protocol would parse as elements of no namespace.
  for (const xmlNs* ns = prot->nsDef; ns; ns = ns->next)
    if (!ns->prefix && xmlStrEqual(ns->href, kNsNfe)) declarado = true;
  // The 8 is the length of "<protNFe", so the declaration lands right after the element's name. A
  // prefixed element does not start that way and stays as written.
  if (!declarado && texto.startsWith(QLatin1String("<protNFe")))
    texto.insert(8, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
  return texto;
}

// Walks the items once, checking each one's own arithmetic and adding up its fields, then compares
// the sums with ICMSTot and vNF. The result is empty when everything agrees, and conferir relies
// on that.
QString divergencias(const xmlNode* inf) {
  QStringList achadas;
  qint64 prod = 0;
  QMap<QString, qint64> somas;
  bool temIssqn = false;
  for (const xmlNode* det = inf->children; det; det = det->next) {
    if (!chamado(det, "det")) continue;
    const QString nItem = fiscalleitura::atributo(det, "nItem").value_or(QString());
    const xmlNode* p = filhoNfe(det, "prod");
    const xmlNode* imposto = filhoNfe(det, "imposto");
    if (!p) continue;
    const qint64 vProd = centavos(p, "vProd").value_or(0);
    // An absent indTot counts as 1. With another value the item stays out of the product total,
    // while its discount, freight and taxes are still added below.
    if (fiscalleitura::texto(filhoNfe(p, "indTot")).value_or(QStringLiteral("1")) == QLatin1String("1")) prod += vProd;
    // An absent field adds zero.
    for (const char* campo : {"vDesc", "vFrete", "vSeg", "vOutro"})
      somas[QLatin1String(campo)] += centavos(p, campo).value_or(0);
    // the item's value is its quantity times its unit price, within a centavo of rounding
    for (const auto& [q, v] : {std::pair{"qCom", "vUnCom"}, std::pair{"qTrib", "vUnTrib"}}) {
      const auto qd = decimal(fiscalleitura::texto(filhoNfe(p, q)).value_or(QString()));
      const auto vd = decimal(fiscalleitura::texto(filhoNfe(p, v)).value_or(QString()));
      if (!qd || !vd) continue;
      const int casas = qd->casas + vd->casas;
      const __int128 produto = qd->digitos * vd->digitos;
      // Both sides are brought to the product's scale. For "3.0000" times "1.3333", casas is 8 and
      // produto 399990000; a vProd of 4.00 is 400 centavos, so 400000000. They differ by 10000,
      // and a centavo at this scale is 1000000, so the item passes.
      const __int128 declarado = static_cast<__int128>(vProd) * potencia10(casas) / 100;
      const __int128 diferenca = produto > declarado ? produto - declarado : declarado - produto;
      if (casas >= 2 && diferenca > potencia10(casas - 2)) {
        achadas << QStringLiteral("o item %1 vale %2 (vProd), e a quantidade vezes o valor unitário dá %3")
                       .arg(nItem, reais(vProd), reais(static_cast<qint64>(produto / potencia10(casas - 2))));
        // One finding per item is enough; the taxable pair would often repeat the commercial one.
        break;
      }
    }
    if (imposto) {
      const xmlNode* icms = filhoNfe(imposto, "ICMS");
      somas[QStringLiteral("vICMS")] += somaNoGrupo(icms, "vICMS");
      somas[QStringLiteral("vST")] += somaNoGrupo(icms, "vICMSST");
      somas[QStringLiteral("vICMSDeson")] += somaNoGrupo(icms, "vICMSDeson");
      somas[QStringLiteral("vIPI")] += somaNoGrupo(filhoNfe(imposto, "IPI"), "vIPI");
      somas[QStringLiteral("vII")] += centavos(filhoNfe(imposto, "II"), "vII").value_or(0);
      somas[QStringLiteral("vPIS")] += somaNoGrupo(filhoNfe(imposto, "PIS"), "vPIS");
      somas[QStringLiteral("vCOFINS")] += somaNoGrupo(filhoNfe(imposto, "COFINS"), "vCOFINS");
      if (filhoNfe(imposto, "ISSQN")) temIssqn = true;
    }
    // impostoDevol is a sibling of imposto, so it is read even for an item without imposto.
    if (const xmlNode* devol = filhoNfe(det, "impostoDevol"))
      somas[QStringLiteral("vIPIDevol")] += centavos(filhoNfe(devol, "IPI"), "vIPIDevol").value_or(0);
  }
  somas[QStringLiteral("vProd")] = prod;

  const xmlNode* total = filhoNfe(inf, "total");
  const xmlNode* tot = filhoNfe(total, "ICMSTot");
  // Without this group there is nothing to compare, so this single reason is returned in place of
  // any item findings.
  if (!tot) return QStringLiteral("A nota não tem o grupo de totais (ICMSTot).");
  const QList<std::pair<const char*, const char*>> campos{{"vProd", "total dos produtos"},
                                                          {"vDesc", "desconto"},
                                                          {"vFrete", "frete"},
                                                          {"vSeg", "seguro"},
                                                          {"vOutro", "outras despesas"},
                                                          {"vICMS", "ICMS"},
                                                          {"vST", "ICMS ST"},
                                                          {"vIPI", "IPI"},
                                                          {"vII", "Imposto de Importação"},
                                                          {"vIPIDevol", "IPI devolvido"},
                                                          {"vPIS", "PIS"},
                                                          {"vCOFINS", "COFINS"}};
  // The order matters to the reader: only the first three findings are shown, and those of the
  // items come before these.
  for (const auto& [campo, nome] : campos) {
    // services' PIS and COFINS are totalled apart (ISSQNtot)
    if (temIssqn && (qstrcmp(campo, "vPIS") == 0 || qstrcmp(campo, "vCOFINS") == 0)) continue;
    const std::optional<qint64> declarado = centavos(tot, campo);
    const qint64 soma = somas.value(QLatin1String(campo));
    // A total missing from the header is accepted only when the items sum to zero. A declared one
    // must be equal to the centavo, with no tolerance.
    if (!declarado ? soma != 0 : *declarado != soma)
      achadas << QStringLiteral("o %1 (%2) da nota é %3, e a soma dos itens é %4")
                     .arg(QString::fromLatin1(nome), QString::fromLatin1(campo),
                          declarado ? reais(*declarado) : QStringLiteral("ausente"), reais(soma));
  }
  const auto t = [&](const char* campo) { return centavos(tot, campo).value_or(0); };
  const qint64 servicos = centavos(filhoNfe(total, "ISSQNtot"), "vServ").value_or(0);
  // Built from the declared totals, not from the item sums. With vProd 10000, vDesc 500 and vFrete
  // 1200, the base is 10700 centavos.
  const qint64 base = t("vProd") - t("vDesc") + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") + t("vOutro") +
                      t("vII") + t("vIPI") + t("vIPIDevol") + servicos;
  const std::optional<qint64> vNF = centavos(tot, "vNF");
  // the relieved ICMS is taken off the total or not, as the issuer's operation says
  if (!vNF || (*vNF != base && *vNF != base - t("vICMSDeson")))
    achadas << QStringLiteral("o valor total da nota (vNF) é %1, e a soma de seus componentes é %2")
                   .arg(vNF ? reais(*vNF) : QStringLiteral("ausente"), reais(base));
  if (achadas.isEmpty()) return {};
  return QStringLiteral("Os valores da nota não conferem: ") + achadas.mid(0, 3).join(QStringLiteral("; ")) +
         QLatin1Char('.');
}

}  // namespace

QString ConferenciaNfeRecebida::divergenciaDeValores(const QString& xml) {
  const fiscalleitura::Analise a = fiscalleitura::analisar(xml.toUtf8());
  if (!a.doc) return {};
  const xmlNode* inf = primeiro(xmlDocGetRootElement(a.doc.get()), "infNFe", kNsNfe);
  return inf ? divergencias(inf) : QString();
}

// Each early return leaves a result for which autentica() is false, because assinatura is then
// ausente or naoConfere.
ConferenciaNfeRecebida ConferenciaNfeRecebida::conferir(const QString& xml) {
  ConferenciaNfeRecebida c;
  const fiscalleitura::Analise a = fiscalleitura::analisar(xml.toUtf8());
  if (!a.doc) return c;
  const xmlNode* raiz = xmlDocGetRootElement(a.doc.get());
  const xmlNode* nfe = primeiro(raiz, "NFe", kNsNfe);
  const xmlNode* inf = nfe ? primeiro(nfe, "infNFe", kNsNfe) : nullptr;
  // Searched from the note, not from the root, so that a signature inside the protocol is not
  // taken for the note's.
  const xmlNode* assinatura = nfe ? primeiro(nfe, "Signature", kNsDsig) : nullptr;
  if (!inf || !assinatura) return c;

  // the note's signature, over the note's own infNFe
  const QString id = fiscalleitura::atributo(inf, "Id").value_or(QString());
  const VerificacaoAssinaturaXml v = FiscalSignerService::instance().verificarAssinatura(xml);
  // A valid signature is not enough: it must refer to the Id of the infNFe read here, or the
  // fields checked below could lie outside what was signed.
  if (!v.valida || v.idReferenciado != id) {
    c.assinatura = Assinatura::naoConfere;
    c.motivo = v.valida ? QStringLiteral("A assinatura não se refere ao grupo infNFe da nota.") : v.mensagem;
    return c;
  }
  c.assinatura = Assinatura::confere;
  c.digest = textoDe(assinatura, "DigestValue", kNsDsig);

  // anyone can sign an edited note with a certificate of their own: the signer must be the issuer
  const xmlNode* noEmit = filhoNfe(inf, "emit");
  // The CPF is used only when the CNPJ gives no text; with neither, the document is empty and
  // emitenteAssinou answers false.
  const QString documentoEmitente = fiscalleitura::texto(filhoNfe(noEmit, "CNPJ"))
                                        .value_or(fiscalleitura::texto(filhoNfe(noEmit, "CPF")).value_or(QString()));
  c.emitenteConfere = emitenteAssinou(v.certificadoDer, documentoEmitente);
  const QString valores = divergencias(inf);
  c.valoresConferem = valores.isEmpty();

  // an authorisation of this key, given to this signed content
  const xmlNode* protNFe = primeiro(raiz, "protNFe", kNsNfe);
  const xmlNode* prot = protNFe ? primeiro(protNFe, "infProt", kNsNfe) : nullptr;
  if (prot) {
    const QString cStat = textoDe(prot, "cStat", kNsNfe);
    const QString chave = textoDe(prot, "chNFe", kNsNfe);
    const QString digVal = textoDe(prot, "digVal", kNsNfe);
    // Filled even when protocolada ends up false, since protocoloDeOutroConteudo compares it with
    // the digest.
    c.digValProtocolo = digVal.trimmed();
    // Four things must hold together: one of two status codes, the note's own key ("NFe" plus
    // chNFe equals the Id), a protocol number, and the digest of the signed content. The test for
    // an empty digVal keeps two missing digests from counting as equal.
    c.protocolada = (cStat == QLatin1String("100") || cStat == QLatin1String("150")) &&
                    QStringLiteral("NFe") + chave == id && !textoDe(prot, "nProt", kNsNfe).isEmpty() &&
                    !digVal.isEmpty() && digVal == c.digest;
    // the authority rarely signs its protocol; when it did, the signature must hold
    if (primeiro(protNFe, "Signature", kNsDsig)) {
      const VerificacaoAssinaturaXml vp =
          FiscalSignerService::instance().verificarAssinatura(protocoloSozinho(protNFe));
      // An infProt without Id is given a value no real reference would have, so it cannot match an
      // empty idReferenciado.
      c.protocoloConfere =
          vp.valida && vp.idReferenciado == fiscalleitura::atributo(prot, "Id").value_or(QStringLiteral("\x01"));
    }
  }

  // Only the first failing check gives the reason, in this order. A note without its own protocol
  // gets none here, because protocolada is not part of autentica().
  if (!c.emitenteConfere)
    c.motivoNaoAutentica = QStringLiteral(
                               "O certificado que assinou o XML não é do emitente (CNPJ/CPF %1): a nota pode ter "
                               "sido alterada e assinada por terceiros.")
                               .arg(MaskUtils::formatarCpfCnpj(documentoEmitente));
  else if (!c.valoresConferem)
    c.motivoNaoAutentica = valores;
  else if (!c.protocoloConfere)
    c.motivoNaoAutentica =
        QStringLiteral("A assinatura do protocolo de autorização não confere: o protocolo foi alterado.");
  return c;
}
