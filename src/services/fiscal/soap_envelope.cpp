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
  return abertura() + cabecalho + QStringLiteral("<soap12:Body><") + elemento + QStringLiteral(" xmlns=\"") +
         espacoNomes + QStringLiteral("\">") + mensagem + QStringLiteral("</") + elemento +
         QStringLiteral("></soap12:Body>") + QLatin1String(kFechamento);
}

QString recuado(const QString& elemento, const QString& espacoNomes, const QString& corpo) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + abertura() +
         QStringLiteral("\n  <soap12:Body>\n    <") + elemento + QStringLiteral(" xmlns=\"") + espacoNomes +
         QStringLiteral("\">\n      ") + corpo + QStringLiteral("\n    </") + elemento +
         QStringLiteral(">\n  </soap12:Body>\n") + QLatin1String(kFechamento);
}

}  // namespace soapenvelope
