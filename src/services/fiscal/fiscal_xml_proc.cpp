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

std::optional<EventoNfeRegistrado> eventoNfeDaConsulta(const QString& resposta, const QString& tipo, int sequencia) {
  const Forma f = forma(TipoProcFiscal::eventoNfe);
  const fiscalleitura::Analise analise = fiscalleitura::analisar(resposta.toUtf8());
  if (!analise.doc) return std::nullopt;
  const auto doLayout = [&](const xmlNode* n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome)) && n->ns &&
           xmlStrEqual(n->ns->href, reinterpret_cast<const xmlChar*>(f.ns));
  };
  const auto filhoDoLayout = [&](const xmlNode* pai, const char* nome) -> const xmlNode* {
    for (const xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
      if (doLayout(c, nome)) return c;
    return nullptr;
  };
  const auto textoDe = [&](const xmlNode* pai, const char* nome) {
    return fiscalleitura::texto(filhoDoLayout(pai, nome)).value_or(QString());
  };
  // every procEventoNFe of the answer, in document order
  QList<const xmlNode*> pendentes{xmlDocGetRootElement(analise.doc.get())};
  while (!pendentes.isEmpty()) {
    const xmlNode* n = pendentes.takeFirst();
    if (!n) continue;
    if (!doLayout(n, f.raiz)) {
      QList<const xmlNode*> filhos;
      for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) filhos << c;
      pendentes = filhos + pendentes;
      continue;
    }
    const xmlNode* evento = filhoDoLayout(n, f.mensagem);
    const xmlNode* ret = filhoDoLayout(n, f.resposta);
    const xmlNode* inf = filhoDoLayout(evento, "infEvento");
    const xmlNode* infRet = filhoDoLayout(ret, "infEvento");
    if (!inf || !infRet) continue;
    if (textoDe(inf, "tpEvento") != tipo || textoDe(inf, "nSeqEvento").toInt() != sequencia) continue;
    // a prefix the new root does not declare
    if ((ret->ns && ret->ns->prefix) || (evento->ns && evento->ns->prefix)) return std::nullopt;
    EventoNfeRegistrado r;
    r.chave = textoDe(inf, "chNFe");
    r.tipo = tipo;
    r.sequencia = sequencia;
    r.correcao = textoDe(filhoDoLayout(inf, "detEvento"), "xCorrecao");
    r.cStat = textoDe(infRet, "cStat");
    r.xMotivo = textoDe(infRet, "xMotivo");
    if (const QString p = textoDe(infRet, "nProt"); !p.isEmpty()) r.protocolo = p;
    if (const QString d = textoDe(infRet, "dhRegEvento"); !d.isEmpty()) r.dataRegistro = d;
    r.xmlEvento = despejar(analise.doc.get(), evento);
    r.xmlRetorno = despejar(analise.doc.get(), ret);
    // as montar keeps one: the two elements side by side under a root of its own
    r.xmlProc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 xmlns=\"%2\" versao=\"%3\">")
                    .arg(QLatin1String(f.raiz), QLatin1String(f.ns), QLatin1String(f.versao)) +
                r.xmlEvento + r.xmlRetorno + QStringLiteral("</%1>").arg(QLatin1String(f.raiz));
    if (!fiscalleitura::analisar(r.xmlProc.toUtf8()).doc) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

}  // namespace fiscalproc
