#pragma once

// The SOAP 1.2 envelope of the authorities' web services, one text for every caller: the
// compact one the SEFAZ client sends and the indented one of the recipient's services (the
// distribution of documents, the recipient's events).

#include <QString>

namespace soapenvelope {

// `<soap12:Envelope ...>` with the XSI, XSD and SOAP 1.2 namespaces the services expect.
QString abertura();
inline constexpr const char* kFechamento = "</soap12:Envelope>";

// On one line: the opening, `cabecalho` (a whole header element), the body holding `mensagem`
// inside `<elemento xmlns="espacoNomes">`. The arguments go as given (escaped by the caller).
QString compacto(const QString& cabecalho, const QString& elemento, const QString& espacoNomes,
                 const QString& mensagem);
// The declaration, then the envelope with its body indented by two blanks a level, `corpo` at
// the third level inside `<elemento xmlns="espacoNomes">`.
QString recuado(const QString& elemento, const QString& espacoNomes, const QString& corpo);

}  // namespace soapenvelope
