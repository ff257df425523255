#pragma once

// Private to the fiscal sources (signer, validator, transmission, the incoming NF-e reader): parsing and
// reading fiscal XML over libxml2. Not for includes outside services/fiscal (it brings in libxml2).

#include <QByteArray>
#include <QList>
#include <QString>

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace fiscalleitura {

struct LiberarDocumento {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Documento = std::unique_ptr<xmlDoc, LiberarDocumento>;

// libxml2 is started once per process, before two threads can meet it. On the calling thread,
// libxml2's own error printing is turned off: its messages reach the caller as results.
void iniciarLibxml();

struct Analise {
  Documento doc;
  QString erro;  // the parser's message when there is no document
  // Byte offsets in the input where an element's closing markup ("</x>", or the "/>" tag of an
  // empty element) begins and ends; filled only for the elements asked for.
  std::unordered_map<const xmlNode*, std::pair<qsizetype, qsizetype>> fechamentos;
  // The text declares a document type (internal or external subset). No fiscal layout has
  // one; the readers of documents from outside refuse such a text.
  bool doctype = false;
};

// Parses UTF-8 text as it is: blanks kept, no network, no entity expansion, no DTD loading.
Analise analisar(const QByteArray& utf8);
// The same, also keeping where the root element and the elements of these local names close
// (a note has tens of thousands of elements; the signer needs one).
Analise analisar(const QByteArray& utf8, const QList<QByteArray>* comFechamento);

// The name as written, prefix included ("ds:Signature", "NFe").
QString nomeQualificado(const xmlNode* no);
// The first element `aceita` takes, in document order, `raiz` included; null when none.
const xmlNode* primeiroNoQue(const xmlNode* raiz, const std::function<bool(const xmlNode*)>& aceita);
// The first element with that name in document order, `raiz` included; null when none.
const xmlNode* primeiroNoDocumento(const xmlNode* raiz, const QString& nome);
// The first direct child element with that name; null when none or when `pai` is null.
const xmlNode* filho(const xmlNode* pai, const QString& nome);
// All the text an element holds, trimmed; nothing when the element is null.
std::optional<QString> texto(const xmlNode* no);
// An attribute without namespace, as written; nothing when absent or when the element is null.
std::optional<QString> atributo(const xmlNode* no, const char* nome);

}  // namespace fiscalleitura
