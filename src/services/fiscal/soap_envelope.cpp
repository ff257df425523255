/*
 * Builds SOAP 1.2 requests by plain string concatenation, with no XML library and no check of the
 * pieces. Both layouts share one opening and one closing text; they differ in whitespace, in the
 * XML declaration and in the header element, which only the compact one takes.
 */
#include "services/fiscal/soap_envelope.h"

namespace soapenvelope {

QString abertura() {
  return QStringLiteral(
      "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">");
}

QString compacto(const QString& cabecalho, const QString& elemento, const QString& espacoNomes,
                 const QString& mensagem) {
  // one buffer: a 990-item note's message is a megabyte, copied once instead of at every piece
  const QString inicio = abertura();
  QString r;
  // The element name counts twice, for its opening and closing tags. The fixed pieces below add up
  // to 41 characters, so the 64 covers them and the text is built without growing again.
  r.reserve(inicio.size() + cabecalho.size() + 2 * elemento.size() + espacoNomes.size() + mensagem.size() + 64 +
            static_cast<qsizetype>(qstrlen(kFechamento)));
  r += inicio;
  r += cabecalho;
  r += QLatin1String("<soap12:Body><");
  r += elemento;
  r += QLatin1String(" xmlns=\"");
  r += espacoNomes;
  r += QLatin1String("\">");
  r += mensagem;
  r += QLatin1String("</");
  r += elemento;
  r += QLatin1String("></soap12:Body>");
  r += QLatin1String(kFechamento);
  return r;
}

QString recuado(const QString& elemento, const QString& espacoNomes, const QString& corpo) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + abertura() +
         QStringLiteral("\n  <soap12:Body>\n    <") + elemento + QStringLiteral(" xmlns=\"") + espacoNomes +
         QStringLiteral("\">\n      ") + corpo + QStringLiteral("\n    </") + elemento +
         QStringLiteral(">\n  </soap12:Body>\n") + QLatin1String(kFechamento);
}

}  // namespace soapenvelope
