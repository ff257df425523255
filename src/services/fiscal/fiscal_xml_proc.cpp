#include "services/fiscal/fiscal_xml_proc.h"

#include <libxml/tree.h>

#include "services/fiscal/fiscal_xml_leitura.h"

namespace fiscalproc {

namespace {

struct Forma {
  const char* raiz;
  const char* versao;
  const char* ns;
  const char* mensagem;
  const char* resposta;
};

Forma forma(TipoProcFiscal tipo) {
  switch (tipo) {
    case TipoProcFiscal::inutilizacaoNfe:
      // the official schema's root is spelt so
      return {"ProcInutNFe", "4.00", "http://www.portalfiscal.inf.br/nfe", "inutNFe", "retInutNFe"};
    case TipoProcFiscal::eventoCte:
      return {"procEventoCTe", "4.00", "http://www.portalfiscal.inf.br/cte", "eventoCTe", "retEventoCTe"};
    case TipoProcFiscal::eventoMdfe:
      return {"procEventoMDFe", "3.00", "http://www.portalfiscal.inf.br/mdfe", "eventoMDFe", "retEventoMDFe"};
    case TipoProcFiscal::eventoNfe:
      break;
  }
  return {"procEventoNFe", "1.00", "http://www.portalfiscal.inf.br/nfe", "evento", "retEvento"};
}

// The first element of that local name in the layout's namespace, whatever its prefix.
const xmlNode* elemento(const fiscalleitura::Documento& doc, const char* nome, const char* ns) {
  return fiscalleitura::primeiroNoQue(xmlDocGetRootElement(doc.get()), [&](const xmlNode* n) {
    return xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome)) && n->ns &&
           xmlStrEqual(n->ns->href, reinterpret_cast<const xmlChar*>(ns));
  });
}

// The element as XML text, with the namespaces it declares itself.
QString despejar(xmlDoc* doc, const xmlNode* no) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, doc, const_cast<xmlNode*>(no), 0, 0);
  QString out = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return out;
}

}  // namespace

QString nomeRaiz(TipoProcFiscal tipo) { return QString::fromLatin1(forma(tipo).raiz); }

std::optional<QString> montar(TipoProcFiscal tipo, const QString& assinado, const QString& resposta) {
  const Forma f = forma(tipo);
  const fiscalleitura::Analise envio = fiscalleitura::analisar(assinado.toUtf8());
  const fiscalleitura::Analise retorno = fiscalleitura::analisar(resposta.toUtf8());
  if (!envio.doc || !retorno.doc) return std::nullopt;
  const xmlNode* mensagem = elemento(envio.doc, f.mensagem, f.ns);
  const xmlNode* ret = elemento(retorno.doc, f.resposta, f.ns);
  if (!mensagem || !ret) return std::nullopt;

  // Each element as its own tree writes it, side by side under the new root: every text and
  // attribute stays as read, so what each signature covers canonicalises as before. No copy
  // between trees (libxml2 then invents prefixes, and the digest no longer matches). An answer
  // that took its namespace from the batch or the envelope takes it from the new root.
  if (ret->ns && ret->ns->prefix) return std::nullopt;  // a prefix the new root does not declare
  QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 xmlns=\"%2\" versao=\"%3\">")
                      .arg(QLatin1String(f.raiz), QLatin1String(f.ns), QLatin1String(f.versao)) +
                  despejar(envio.doc.get(), mensagem) + despejar(retorno.doc.get(), ret) +
                  QStringLiteral("</%1>").arg(QLatin1String(f.raiz));
  // read back: only a document that parses is kept
  if (!fiscalleitura::analisar(texto.toUtf8()).doc) return std::nullopt;
  return texto;
}

}  // namespace fiscalproc
