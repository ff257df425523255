// The authority's answers to the authorisation, the receipt query and the status query, read
// with libxml2; and the processed document made from them.

#include <QRegularExpression>

#include <libxml/tree.h>

#include "services/fiscal/fiscal_transmission_interno.h"
#include "services/fiscal/fiscal_xml_leitura.h"

namespace fiscaltransmissao {

// Works on the text and touches nothing but the declarations and the outer white space, so a
// signed document keeps its content. It lets a document be placed inside another element, where a
// declaration would make the XML malformed.
QString semDeclaracao(const QString& xml) {
  static const QRegularExpression declaracao(QStringLiteral("<\\?xml[^>]*\\?>"));
  QString t = xml;
  t.remove(declaracao);
  return t.trimmed();
}

// Missing, blank and invalid texts all give nothing, so callers never hold an invalid QDateTime.
// An offset such as -03:00 is kept in the value; converting to local time is left to whoever
// stores it.
std::optional<QDateTime> lerDataHora(const std::optional<QString>& texto) {
  if (!texto || texto->trimmed().isEmpty()) return std::nullopt;
  const QDateTime d = QDateTime::fromString(texto->trimmed(), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Accepts any namespace prefix and white space around the digit. The fallback "1" makes the
// resolver choose the state's ordinary authoriser.
QString tipoEmissaoDoXml(const QString& xml) {
  static const QRegularExpression tpEmis(QStringLiteral("<(?:\\w+:)?tpEmis>\\s*(\\d)\\s*</(?:\\w+:)?tpEmis>"));
  const auto m = tpEmis.match(xml);
  return m.hasMatch() ? m.captured(1) : QStringLiteral("1");
}

// Index 34 is the 35th character, counting from zero. The length must be exactly 44, so a longer
// text gives "1" too. A "6" in that place, for model 55, sends the call to the state's SVC.
QString tipoEmissaoDaChave(const QString& chave) {
  const QString c = chave.trimmed();
  return c.size() == 44 ? QString(c.at(34)) : QStringLiteral("1");
}

QString tpAmb(bool homologacao) { return homologacao ? QStringLiteral("2") : QStringLiteral("1"); }

namespace {

using fiscalleitura::filho;
using fiscalleitura::primeiroNoDocumento;
using fiscalleitura::texto;

std::optional<QString> textoDoFilho(const xmlNode* pai, const char* nome) {
  return texto(filho(pai, QString::fromLatin1(nome)));
}

// By local name, whatever prefix the authority's answer gives the NF-e namespace.
bool nomeLocal(const xmlNode* no, const char* nome) {
  // libxml2 keeps the prefix apart from the name, so ns0:cStat and cStat both match "cStat". The
  // type test comes first to pass over text and comments between elements.
  return no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, reinterpret_cast<const xmlChar*>(nome));
}

const xmlNode* primeiroLocal(const xmlNode* raiz, const char* nome) {
  return fiscalleitura::primeiroNoQue(raiz, [nome](const xmlNode* no) { return nomeLocal(no, nome); });
}

// Looks at direct children alone. In a status answer this keeps the outer cStat of retConsSitNFe
// apart from the one inside infProt.
const xmlNode* filhoLocal(const xmlNode* pai, const char* nome) {
  if (!pai) return nullptr;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (nomeLocal(n, nome)) return n;
  return nullptr;
}

std::optional<QString> textoLocal(const xmlNode* pai, const char* nome) { return texto(filhoLocal(pai, nome)); }

// The element alone as XML text, with the namespace it had in the answer declared on it.
QString serializarElemento(const xmlNode* no) {
  // The node is copied into a document of its own, so the parsed answer is not changed.
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr copia = xmlDocCopyNode(const_cast<xmlNode*>(no), doc, 1);
  // From here doc owns the copy: xmlFreeDoc below releases it, and it must not be freed by itself.
  xmlDocSetRootElement(doc, copia);
  xmlReconciliateNs(doc, copia);
  xmlBufferPtr buffer = xmlBufferCreate();
  // The two zeros are the indent level and the formatting flag: no white space is added to the
  // element.
  xmlNodeDump(buffer, doc, copia, 0, 0);
  // fromUtf8 copies the bytes, so the buffer can be freed right after.
  const QString out =
      QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  xmlFreeDoc(doc);
  return out;
}

// For an answer that is not readable XML. The raw text stays in xmlRetorno, from where
// registrarDesfecho copies it into the stored diagnosis.
SefazTransmissaoResultado falhaLeitura(const QString& prefixo, const QString& erro, const QString& xml) {
  SefazTransmissaoResultado r;
  r.cStat = QStringLiteral("999");
  r.xMotivo = prefixo + erro;
  r.erroTecnico = r.xMotivo;
  r.xmlRetorno = xml;
  return r;
}

// The protocol of the answer, when its first protNFe has an infProt.
bool lerProtocolo(const xmlNode* raiz, const QString& xmlAssinado, SefazTransmissaoResultado& r) {
  // On false r is untouched, and the caller falls back to the status of the batch. On true the
  // protocol's status stands, whether it authorises or refuses the document.
  const xmlNode* prot = primeiroNoDocumento(raiz, QStringLiteral("protNFe"));
  const xmlNode* inf = prot ? filho(prot, QStringLiteral("infProt")) : nullptr;
  if (!inf) return false;
  r.cStat = textoDoFilho(inf, "cStat").value_or(QString());
  r.xMotivo = textoDoFilho(inf, "xMotivo").value_or(QString());
  r.protocolo = textoDoFilho(inf, "nProt");
  r.dataAutorizacao = lerDataHora(textoDoFilho(inf, "dhRecbto"));
  // The whole protNFe is kept, not just the fields read from it, because the processed document
  // needs the element itself.
  r.protNFe = serializarElemento(prot);
  r.sucesso = r.cStat == QLatin1String("100") || r.cStat == QLatin1String("150");
  // Must follow the line that fills protNFe, which is dereferenced here. xmlAutorizado is set
  // together with sucesso, and registrarDesfecho asks for both.
  if (r.sucesso) r.xmlAutorizado = FiscalTransmissionService::montarNfeProc(xmlAssinado, *r.protNFe);
  return true;
}

}  // namespace
}  // namespace fiscaltransmissao

using namespace fiscaltransmissao;

// Joins the signed document and the protocol as text, in that order. Parsing and writing the
// document again could change the signed content. Both lose their declarations, since the result
// has one of its own at the top.
QString FiscalTransmissionService::montarNfeProc(const QString& xmlAssinado, const QString& protNFe) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><nfeProc xmlns=\"") + kNamespaceNfe +
         QStringLiteral("\" versao=\"4.00\">") + semDeclaracao(xmlAssinado) + semDeclaracao(protNFe) +
         QStringLiteral("</nfeProc>");
}

// Milliseconds since 1970 have 13 digits today, as in 1700000000000, and pass whole. A number
// longer than 15 digits would keep its last 15, the ones that change fastest. Two calls within the
// same millisecond give the same value.
QString FiscalTransmissionService::gerarIdLote(const QDateTime& agora) {
  const QString ms = QString::number(agora.toMSecsSinceEpoch());
  return ms.size() > 15 ? ms.right(15) : ms;
}

SefazTransmissaoResultado FiscalTransmissionService::_parseRespostaAutorizacao(const QString& xml,
                                                                               const QString& xmlAssinado) {
  const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc)
    return falhaLeitura(QStringLiteral("Erro ao interpretar XML retornado pela SEFAZ: "), analise.erro, xml);
  const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
  SefazTransmissaoResultado r;
  r.xmlRetorno = xml;
  const xmlNode* lote = primeiroNoDocumento(raiz, QStringLiteral("retEnviNFe"));
  if (lote) {
    // Searched at any depth inside the batch, while the receipt query below reads nRec as a direct
    // child.
    if (const xmlNode* nRec = primeiroNoDocumento(lote, QStringLiteral("nRec"))) r.recibo = texto(nRec);
  }
  // Comes before the batch status on purpose: with 104 on the batch and 100 in the protocol, the
  // result has to be 100.
  if (lerProtocolo(raiz, xmlAssinado, r)) return r;
  if (lote) {
    // No protocol yet: the batch speaks for itself. A 103 with its receipt leaves here and makes
    // autorizarDocumentoFiscal query that receipt.
    r.cStat = textoDoFilho(lote, "cStat").value_or(QStringLiteral("999"));
    r.xMotivo =
        textoDoFilho(lote, "xMotivo").value_or(QStringLiteral("Erro desconhecido retornado pelo lote da SEFAZ."));
    return r;
  }
  r.cStat = QStringLiteral("999");
  // Neither a protocol nor a batch: a SOAP fault is looked for under its prefixed name first, then
  // under the plain one.
  const xmlNode* falha = primeiroNoDocumento(raiz, QStringLiteral("soap12:Fault"));
  if (!falha) falha = primeiroNoDocumento(raiz, QStringLiteral("Fault"));
  if (falha) {
    const xmlNode* t = primeiroNoDocumento(falha, QStringLiteral("soap12:Text"));
    if (!t) t = primeiroNoDocumento(falha, QStringLiteral("faultstring"));
    r.xMotivo = texto(t).value_or(QStringLiteral("SOAP Fault retornado pela SEFAZ."));
  } else {
    r.xMotivo = QStringLiteral("Resposta SEFAZ não continha tags reconhecidas de processamento de lote.");
  }
  r.erroTecnico = r.xMotivo;
  return r;
}

SefazTransmissaoResultado FiscalTransmissionService::_parseRespostaRetAutorizacao(const QString& xml,
                                                                                  const QString& xmlAssinado) {
  const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc)
    return falhaLeitura(QStringLiteral("Erro ao interpretar XML de retorno do lote: "), analise.erro, xml);
  const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
  SefazTransmissaoResultado r;
  r.xmlRetorno = xml;
  const xmlNode* lote = primeiroNoDocumento(raiz, QStringLiteral("retConsReciNFe"));
  if (lote) r.recibo = textoDoFilho(lote, "nRec");
  // Same order as in the authorisation: a protocol, when there is one, outranks the batch's code.
  // consultarRecibo asks again when 105 comes out of here.
  if (lerProtocolo(raiz, xmlAssinado, r)) return r;
  if (lote) {
    r.cStat = textoDoFilho(lote, "cStat").value_or(QStringLiteral("999"));
    r.xMotivo = textoDoFilho(lote, "xMotivo").value_or(QStringLiteral("Lote em processamento"));
    return r;
  }
  r.cStat = QStringLiteral("999");
  r.xMotivo = QStringLiteral("Resposta de consulta de lote não continha retConsReciNFe.");
  r.erroTecnico = r.xMotivo;
  return r;
}

// Fills three separate flags: sucesso says that the authority gave a status, consta that it holds
// the document, autorizado that the document is authorised. The codes are read with the lookups by
// local name, so prefixed answers work too.
SefazConsultaResultado FiscalTransmissionService::_parseRespostaConsulta(const QString& xml) {
  SefazConsultaResultado r;
  r.cStat = QStringLiteral("999");
  r.xmlRetorno = xml;
  const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
  if (!analise.doc) {
    r.xMotivo = QStringLiteral("Erro ao interpretar retorno da consulta SEFAZ: ") + analise.erro;
    r.erroTecnico = analise.erro;
    return r;
  }
  const xmlNode* ret = primeiroLocal(xmlDocGetRootElement(analise.doc.get()), "retConsSitNFe");
  if (!ret) {
    r.xMotivo = QStringLiteral("Resposta SEFAZ não continha tag retConsSitNFe.");
    r.erroTecnico = r.xMotivo;
    return r;
  }
  const std::optional<QString> cStat = textoLocal(ret, "cStat");
  r.xMotivo = textoLocal(ret, "xMotivo").value_or(QString());
  if (!cStat || cStat->isEmpty()) {
    // an answer without its status says nothing about the document
    r.erroTecnico = QStringLiteral("Resposta SEFAZ sem cStat na consulta do documento.");
    if (r.xMotivo.isEmpty()) r.xMotivo = *r.erroTecnico;
    return r;
  }
  r.cStat = *cStat;
  r.sucesso = true;
  // The query itself worked, so sucesso is already true; leaving here keeps consta and autorizado
  // unset.
  if (r.cStat == QLatin1String("217")) return r;
  r.consta = true;
  const xmlNode* prot = primeiroLocal(ret, "protNFe");
  const xmlNode* inf = prot ? filhoLocal(prot, "infProt") : nullptr;
  // a cancelled document still carries its authorisation's protocol: the outer code decides
  const bool cancelado =
      r.cStat == QLatin1String("101") || r.cStat == QLatin1String("151") || r.cStat == QLatin1String("155");
  if (inf) {
    if (!cancelado) {
      // The protocol's code replaces the outer one unless the document is cancelled. With 101
      // outside and 100 inside, cStat stays 101, while the protocol and date below still come from
      // the authorisation.
      r.cStat = textoLocal(inf, "cStat").value_or(r.cStat);
      r.xMotivo = textoLocal(inf, "xMotivo").value_or(r.xMotivo);
    }
    r.protocolo = textoLocal(inf, "nProt");
    r.dataAutorizacao = lerDataHora(textoLocal(inf, "dhRecbto"));
    r.protNFe = serializarElemento(prot);
  }
  // Has to come after the choice above, since it tests the code that was finally kept.
  r.autorizado = r.cStat == QLatin1String("100") || r.cStat == QLatin1String("150");
  return r;
}
