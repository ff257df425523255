#include "services/fiscal/nfe_recebida_conferencia.h"

#include <libxml/tree.h>

#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_leitura.h"

namespace {

const xmlChar* const kNsNfe = reinterpret_cast<const xmlChar*>("http://www.portalfiscal.inf.br/nfe");
const xmlChar* const kNsDsig = reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/09/xmldsig#");

const xmlNode* primeiro(const xmlNode* raiz, const char* nome, const xmlChar* ns) {
  return fiscalleitura::primeiroNoQue(raiz, [&](const xmlNode* n) {
    return xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome)) && n->ns && xmlStrEqual(n->ns->href, ns);
  });
}

QString textoDe(const xmlNode* pai, const char* nome, const xmlChar* ns) {
  const xmlNode* n = pai ? primeiro(pai, nome, ns) : nullptr;
  return fiscalleitura::texto(n).value_or(QString());
}

}  // namespace

ConferenciaNfeRecebida ConferenciaNfeRecebida::conferir(const QString& xml) {
  ConferenciaNfeRecebida c;
  const fiscalleitura::Analise a = fiscalleitura::analisar(xml.toUtf8());
  if (!a.doc) return c;
  const xmlNode* raiz = xmlDocGetRootElement(a.doc.get());
  const xmlNode* nfe = primeiro(raiz, "NFe", kNsNfe);
  const xmlNode* inf = nfe ? primeiro(nfe, "infNFe", kNsNfe) : nullptr;
  const xmlNode* assinatura = nfe ? primeiro(nfe, "Signature", kNsDsig) : nullptr;
  if (!inf || !assinatura) return c;

  // the note's signature, over the note's own infNFe
  const QString id = fiscalleitura::atributo(inf, "Id").value_or(QString());
  const VerificacaoAssinaturaXml v = FiscalSignerService::instance().verificarAssinatura(xml);
  if (!v.valida || v.idReferenciado != id) {
    c.assinatura = Assinatura::naoConfere;
    c.motivo = v.valida ? QStringLiteral("A assinatura não se refere ao grupo infNFe da nota.") : v.mensagem;
    return c;
  }
  c.assinatura = Assinatura::confere;

  // an authorisation of this key, given to this signed content
  const xmlNode* prot = primeiro(raiz, "infProt", kNsNfe);
  if (!prot) return c;
  const QString cStat = textoDe(prot, "cStat", kNsNfe);
  const QString chave = textoDe(prot, "chNFe", kNsNfe);
  const QString digVal = textoDe(prot, "digVal", kNsNfe);
  const QString digest = textoDe(assinatura, "DigestValue", kNsDsig);
  c.protocolada = (cStat == QLatin1String("100") || cStat == QLatin1String("150")) &&
                  QStringLiteral("NFe") + chave == id && !textoDe(prot, "nProt", kNsNfe).isEmpty() &&
                  !digVal.isEmpty() && digVal == digest;
  return c;
}
