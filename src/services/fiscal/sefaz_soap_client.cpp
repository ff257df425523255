/*
 * Wraps a fiscal message in a SOAP 1.2 envelope, has the shared SOAP service send it, and sorts
 * the outcome into an answer or one of two exceptions. The service reports failures as fields of
 * its result; here they become typed errors, so callers have no status to check. The order of the
 * tests matters: blank body first, then SOAP fault, then HTTP 5xx, and the rest as a transport
 * failure. The client holds no state besides a reference to the service, and each call makes one
 * attempt.
 */
#include "services/fiscal/sefaz_soap_client.h"

#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/soap_envelope.h"

#include <QRegularExpression>

namespace {

QString escaparXmlSoap(const QString& t) { return t.toHtmlEscaped(); }

// The ampersand must come last. In "&amp;lt;" no earlier step matches, so the result is the
// literal "&lt;"; with the ampersand first it would be decoded twice, into "<".
QString desfazerEntidades(QString t) {
  t.replace(QLatin1String("&lt;"), QLatin1String("<"));
  t.replace(QLatin1String("&gt;"), QLatin1String(">"));
  t.replace(QLatin1String("&quot;"), QLatin1String("\""));
  t.replace(QLatin1String("&apos;"), QLatin1String("'"));
  t.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return t;
}

}  // namespace

SefazSoapClient& SefazSoapClient::instance() {
  // Asking for the service here builds it before the client, so it is also destroyed after it and
  // the stored reference stays valid.
  static SefazSoapClient client(SefazSoapService::instance());
  return client;
}

QString SefazSoapClient::construirEnvelopeSoap12(const std::optional<QString>& codigoUfIbge,
                                                 const SefazEndpoint& endpoint, const QString& elementoDados,
                                                 const QString& versaoDados, const QString& xmlMensagem) {
  // A declaration is legal only at the very start of a document, so one left inside the envelope
  // would make the whole XML malformed.
  static const QRegularExpression declaracao(QStringLiteral("<\\?xml[^>]*\\?>"));
  static const QRegularExpression nomeElemento(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
  // The name is written as a tag without escaping, so it must be a plain XML name. A prefixed one
  // such as "x:dados" is refused, since the colon is not among the accepted characters.
  if (!nomeElemento.match(elementoDados).hasMatch()) {
    throw SefazTransportException(QStringLiteral("Elemento de dados SOAP inválido: ") + elementoDados,
                                  QStringLiteral("TRANSPORT_ERROR"));
  }
  QString mensagem = xmlMensagem;
  mensagem.remove(declaracao);
  mensagem = mensagem.trimmed();
  const QString ns = escaparXmlSoap(endpoint.namespaceMensagem());
  QString cabecalho = QStringLiteral("<soap12:Header/>");
  // A blank code counts as no code and keeps the empty header. With code "35" and the default
  // options, the header carries cUF 35 and versaoDados 4.00.
  if (codigoUfIbge && !codigoUfIbge->trimmed().isEmpty()) {
    // the MDF-e services describe their own header element; every other one takes the NF-e's
    const QString elementoCabecalho =
        elementoDados == QLatin1String("mdfeDadosMsg") ? QStringLiteral("mdfeCabecMsg") : QStringLiteral("nfeCabecMsg");
    cabecalho = QStringLiteral("<soap12:Header><") + elementoCabecalho + QStringLiteral(" xmlns=\"") + ns +
                QStringLiteral("\"><cUF>") + escaparXmlSoap(codigoUfIbge->trimmed()) +
                QStringLiteral("</cUF><versaoDados>") + escaparXmlSoap(versaoDados) +
                QStringLiteral("</versaoDados></") + elementoCabecalho + QStringLiteral("></soap12:Header>");
  }
  // The message goes in as markup, not escaped here, so it has to be well-formed already; the
  // namespace was escaped above.
  return soapenvelope::compacto(cabecalho, elementoDados, ns, mensagem);
}

std::optional<QString> SefazSoapClient::_extrairTag(const QString& xml, const QString& tag) {
  if (tag.isEmpty()) return std::nullopt;
  const QString t = QRegularExpression::escape(tag);
  // The name must be followed by a space or the closing bracket, so "Text" does not match an
  // element called "TextoLivre". The content may hold no "<", which is what skips elements with
  // children. The tag is escaped first so that a dot in it is taken literally.
  const QRegularExpression re(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?") + t +
                                  QStringLiteral("(?:\\s[^>]*)?>([^<]*)</(?:[A-Za-z_][\\w.-]*:)?") + t +
                                  QStringLiteral("\\s*>"),
                              QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(xml);
  if (!m.hasMatch()) return std::nullopt;
  return desfazerEntidades(m.captured(1)).trimmed();
}

SefazSoapResposta SefazSoapClient::executarRequisicao(const SefazEndpoint& endpoint,
                                                      const std::optional<QByteArray>& certificadoPfx,
                                                      const std::optional<QString>& senhaCertificado,
                                                      const std::optional<QString>& numeroSerie,
                                                      const QString& elementoDados, const QString& xmlMensagem,
                                                      const Opcoes& opcoes) const {
  const QString envelope =
      construirEnvelopeSoap12(opcoes.codigoUfIbge, endpoint, elementoDados, opcoes.versaoDados, xmlMensagem);
  const SefazSoapResultado r = service_.enviarSoap12(endpoint.url(), certificadoPfx, senhaCertificado, numeroSerie,
                                                     endpoint.soapAction(), envelope, opcoes.timeoutSegundos);
  const QString& autorizador = endpoint.autorizador();
  // The service leaves xml unset for an empty body but passes on one made of spaces as a success,
  // so both forms are caught here.
  const bool corpoEmBranco = !r.xml || r.xml->trimmed().isEmpty();
  // a success status decides on the body, whatever the exchange made of an empty one
  if (r.statusCode >= 200 && r.statusCode < 300 && corpoEmBranco) {
    throw SefazTransportException(
        QStringLiteral("A SEFAZ (") + autorizador + QStringLiteral(") retornou corpo de resposta vazio."),
        QStringLiteral("EMPTY_BODY"));
  }
  // The service sets sucesso only for a 2xx status with text, so xml has a value here. A fault
  // sent with HTTP 500 does not reach this branch and ends as "HTTP_500".
  if (r.sucesso) {
    const QString& corpo = *r.xml;
    if (corpo.contains(QLatin1String("<soap12:Fault")) || corpo.contains(QLatin1String("<Fault"))) {
      // SOAP 1.1 puts the reason in faultstring and SOAP 1.2 in Text, so both are tried in that
      // order.
      auto falha = _extrairTag(corpo, QStringLiteral("faultstring"));
      if (!falha) falha = _extrairTag(corpo, QStringLiteral("Text"));
      throw SefazUnavailableException(
          falha ? QStringLiteral("SOAP Fault retornado pela SEFAZ (") + autorizador + QStringLiteral("): ") + *falha
                : QStringLiteral("SOAP Fault desconhecido retornado pela SEFAZ"),
          QStringLiteral("SOAP_FAULT"));
    }
    return SefazSoapResposta{corpo};
  }
  const QString erro = r.erro && !r.erro->isEmpty()
                           ? *r.erro
                           : QStringLiteral("Falha de comunicação SOAP com a SEFAZ (") + autorizador + QLatin1Char(')');
  // Status 503 gives the code "HTTP_503"; a 404, a redirect or a failed connection falls through
  // to "TRANSPORT_ERROR".
  if (r.statusCode >= 500 && r.statusCode <= 599) {
    throw SefazUnavailableException(
        QStringLiteral("SEFAZ %1 indisponível (HTTP %2): %3").arg(autorizador).arg(r.statusCode).arg(erro),
        QStringLiteral("HTTP_%1").arg(r.statusCode));
  }
  throw SefazTransportException(erro, QStringLiteral("TRANSPORT_ERROR"));
}

SefazSoapResposta SefazSoapClient::executarRequisicao(const SefazEndpoint& endpoint,
                                                      const CertificadoCarregado& certificado,
                                                      const QString& elementoDados, const QString& xmlMensagem,
                                                      const Opcoes& opcoes) const {
  // No serial number is passed, so the service uses the loaded PFX bytes and does not look in the
  // certificate repository.
  return executarRequisicao(endpoint, certificado.pkcs12, certificado.senha, std::nullopt, elementoDados, xmlMensagem,
                            opcoes);
}
