#include "services/fiscal/fiscal_xml_leitura.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>

#include "platform/textos_falha.h"

namespace fiscalleitura {

namespace {

struct EstadoFechamentos {
  const QByteArray* entrada = nullptr;
  const QList<QByteArray>* nomes = nullptr;
  std::unordered_map<const xmlNode*, std::pair<qsizetype, qsizetype>>* fechamentos = nullptr;
};

// Whether `texto` starts with the qualified name "prefixo:local" (or "local").
bool comecaComNome(const char* texto, qsizetype tamanho, const xmlChar* local, const xmlChar* prefixo,
                   qsizetype& depois) {
  qsizetype i = 0;
  const auto consome = [&](const char* parte) {
    for (; *parte; ++parte, ++i)
      if (i >= tamanho || texto[i] != *parte) return false;
    return true;
  };
  if (prefixo && !(consome(reinterpret_cast<const char*>(prefixo)) && consome(":"))) return false;
  if (!consome(reinterpret_cast<const char*>(local))) return false;
  depois = i;
  return true;
}

// Whether the input holds this element's closing markup just before `fim`: its "/>" or its
// "</name>".
bool fechaEm(const QByteArray& entrada, long fim, const xmlChar* local, const xmlChar* prefixo) {
  if (fim < 2 || fim > entrada.size() || entrada.at(fim - 1) != '>') return false;
  const qsizetype abre = entrada.lastIndexOf('<', fim - 1);
  if (abre < 0) return false;
  const char* tag = entrada.constData() + abre;
  const qsizetype tamanho = fim - abre;
  qsizetype depois = 0;
  if (entrada.at(fim - 2) == '/') {
    // "<name .../>": the tag that ends here opens with this name
    if (!comecaComNome(tag + 1, tamanho - 1, local, prefixo, depois)) return false;
    const char c = tag[1 + depois];
    return 1 + depois < tamanho - 1 ? (c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') : false;
  }
  // "</name>" and nothing else
  return tamanho > 3 && tag[1] == '/' && comecaComNome(tag + 2, tamanho - 3, local, prefixo, depois) &&
         depois == tamanho - 3;
}

// Whether the closing of this element is asked for: the root's always, others by local name.
bool registrar(const EstadoFechamentos& estado, const xmlNode* no, const xmlChar* local) {
  if (!no->parent || no->parent->type == XML_DOCUMENT_NODE) return true;
  const QByteArrayView nome(reinterpret_cast<const char*>(local));
  for (const QByteArray& n : *estado.nomes)
    if (n == nome) return true;
  return false;
}

// The tree builder's own end of element, then where its closing markup lay in the input: the
// parser stands just past its ">" when it reports the end.
void fimDeElementoComPosicao(void* ctx, const xmlChar* local, const xmlChar* prefixo, const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  const xmlNode* no = ctxt->node;
  xmlSAX2EndElementNs(ctx, local, prefixo, uri);
  auto* estado = static_cast<EstadoFechamentos*>(ctxt->_private);
  if (!estado || !no || !registrar(*estado, no, local)) return;
  // UTF-8 read as UTF-8 is copied byte for byte, so the parser's own position is the input's.
  // xmlByteConsumed would convert the rest of the input at every element: quadratic in a
  // 990-item note. It is asked only when the position does not stand past a ">".
  long fim = static_cast<long>(ctxt->input->consumed + (ctxt->input->cur - ctxt->input->base));
  if (!fechaEm(*estado->entrada, fim, local, prefixo)) fim = xmlByteConsumed(ctxt);
  if (fim <= 0 || fim > estado->entrada->size()) return;
  // neither an end tag nor the rest of an empty element's tag holds a "<"
  const qsizetype inicio = estado->entrada->lastIndexOf('<', fim - 1);
  if (inicio >= 0) (*estado->fechamentos)[no] = {inicio, fim};
}

void ignorarErroLibxml(void* /*ctx*/, const char* /*formato*/, ...) {}

QString textoParser(const xmlError* erro) {
  if (!erro) return QStringLiteral("documento inválido");
  return TextosFalha::xml(erro->code, erro->line, erro->int2);
}

}  // namespace

void iniciarLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // libxml2 keeps its error handler per thread
  thread_local bool silenciado = false;
  if (!silenciado) {
    xmlSetGenericErrorFunc(nullptr, ignorarErroLibxml);
    silenciado = true;
  }
}

Analise analisar(const QByteArray& utf8) { return analisar(utf8, nullptr); }

Analise analisar(const QByteArray& utf8, const QList<QByteArray>* comFechamento) {
  iniciarLibxml();
  Analise resultado;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    resultado.erro = QStringLiteral("memória insuficiente");
    return resultado;
  }
  EstadoFechamentos estado{&utf8, comFechamento, &resultado.fechamentos};
  if (comFechamento) {
    ctxt->sax->endElementNs = fimDeElementoComPosicao;
    ctxt->_private = &estado;
  }
  // forced UTF-8: the text reaches us as UTF-8 whatever a declaration says
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc || !ctxt->wellFormed) {
    resultado.erro = textoParser(xmlCtxtGetLastError(ctxt));
    xmlFreeDoc(doc);
    resultado.fechamentos.clear();
  } else {
    resultado.doctype = doc->intSubset != nullptr || doc->extSubset != nullptr;
    resultado.doc.reset(doc);
  }
  ctxt->_private = nullptr;
  xmlFreeParserCtxt(ctxt);
  return resultado;
}

QString nomeQualificado(const xmlNode* no) {
  const QString local = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
  if (no->ns && no->ns->prefix) {
    return QString::fromUtf8(reinterpret_cast<const char*>(no->ns->prefix)) + QLatin1Char(':') + local;
  }
  return local;
}

const xmlNode* primeiroNoDocumento(const xmlNode* raiz, const QString& nome) {
  // compared as bytes: a text per element would cost more than the walk (a note has tens of
  // thousands of elements)
  const QByteArray utf8 = nome.toUtf8();
  const qsizetype doisPontos = utf8.indexOf(':');
  const QByteArray prefixo = doisPontos < 0 ? QByteArray() : utf8.left(doisPontos);
  const QByteArray local = doisPontos < 0 ? utf8 : utf8.mid(doisPontos + 1);
  return primeiroNoQue(raiz, [&](const xmlNode* no) {
    if (!no->name || local != reinterpret_cast<const char*>(no->name)) return false;
    const xmlChar* p = no->ns ? no->ns->prefix : nullptr;
    return doisPontos < 0 ? p == nullptr : (p != nullptr && prefixo == reinterpret_cast<const char*>(p));
  });
}

const xmlNode* primeiroNoQue(const xmlNode* raiz, const std::function<bool(const xmlNode*)>& aceita) {
  // iterative walk: a deep document must not exhaust the stack
  const xmlNode* no = raiz;
  while (no) {
    if (no->type == XML_ELEMENT_NODE && aceita(no)) return no;
    if (no->children && no->type == XML_ELEMENT_NODE) {
      no = no->children;
      continue;
    }
    while (no && no != raiz && !no->next) no = no->parent;
    if (!no || no == raiz) return nullptr;
    no = no->next;
  }
  return nullptr;
}

const xmlNode* filho(const xmlNode* pai, const QString& nome) {
  if (!pai) return nullptr;
  for (const xmlNode* n = pai->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nomeQualificado(n) == nome) return n;
  }
  return nullptr;
}

std::optional<QString> texto(const xmlNode* no) {
  if (!no) return std::nullopt;
  xmlChar* conteudo = xmlNodeGetContent(no);
  QString t = conteudo ? QString::fromUtf8(reinterpret_cast<const char*>(conteudo)).trimmed() : QString();
  xmlFree(conteudo);
  return t;
}

std::optional<QString> atributo(const xmlNode* no, const char* nome) {
  if (!no) return std::nullopt;
  xmlChar* valor = xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>(nome));
  if (!valor) return std::nullopt;
  QString t = QString::fromUtf8(reinterpret_cast<const char*>(valor));
  xmlFree(valor);
  return t;
}

}  // namespace fiscalleitura
