/*
 * Looks up a postal code over HTTP and keeps two outcomes apart: no value when the code is
 * malformed or unknown, an exception when the service gave no usable answer. baseUrl and
 * timeoutSegundos read the settings and fall back to built-in values; consultar reads no setting
 * itself and takes both as arguments. textoSemEndereco turns either outcome into the message for
 * the user.
 */
#include "services/clientes/cep_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/run_in_background.h"
#include "platform/http_fetch.h"
#include "repositories/configuracao_repository.h"

namespace CepService {

QString textoSemEndereco(const std::exception_ptr& erro, const QString& oQueFazer) {
  if (!erro)
    return QStringLiteral("CEP não encontrado: ") +
           (oQueFazer.isEmpty() ? QStringLiteral("preencha o endereço") : oQueFazer) + QLatin1Char('.');
  const QString motivo = describeException(erro);
  if (oQueFazer.isEmpty()) return motivo;
  // The advice follows a full sentence here, so its first letter is raised; after the colon above
  // it stays in lower case.
  return motivo + QLatin1Char(' ') + oQueFazer.left(1).toUpper() + oQueFazer.mid(1) + QLatin1Char('.');
}

QString baseUrl() {
  try {
    const QString v = ConfiguracaoRepository().get(QString::fromLatin1(kChaveBaseUrl)).trimmed();
    if (!v.isEmpty()) return v;
  } catch (const std::exception&) {
  }
  return QString::fromLatin1(kBaseUrlPadrao);
}

int timeoutSegundos() {
  try {
    bool ok = false;
    // toInt clears ok for empty or non-numeric text, so "abc", "0" and "61" all end in the default
    // of 4.
    const int v = ConfiguracaoRepository().get(QString::fromLatin1(kChaveTimeout)).trimmed().toInt(&ok);
    if (ok && v >= 1 && v <= 60) return v;
  } catch (const std::exception&) {
  }
  return kTimeoutPadrao;
}

std::optional<CepEndereco> consultar(const QString& base, const QString& cep, int timeoutSeconds) {
  // A masked "20040-020" is accepted as 20040020. Having only digits, it needs no escaping in the
  // address.
  const QString digitos = DocumentNormalizer::normalizeDigits(cep);
  if (digitos.size() != 8 || base.trimmed().isEmpty()) return std::nullopt;
  QString url = base.trimmed();
  if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  url += QStringLiteral("ws/%1/json/").arg(digitos);
  const HttpFetch::Result r = HttpFetch::get(url, timeoutSeconds);
  // not reached is not "not found": the caller says which
  if (!r.error.isEmpty())
    throw AppException(r.timedOut
                           ? QStringLiteral("O serviço de CEP não respondeu a tempo; o CEP não pôde ser consultado.")
                           : QStringLiteral("Sem conexão com o serviço de CEP; o CEP não pôde ser consultado."));
  // Tested before the body is parsed, since such an answer need not be JSON.
  if (r.status == 400 || r.status == 404) return std::nullopt;
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(r.body, &erro);
  if (r.status != 200 || erro.error != QJsonParseError::NoError || !doc.isObject())
    throw AppException(QStringLiteral("O serviço de CEP está indisponível no momento; o CEP não pôde ser consultado."));
  const QJsonObject o = doc.object();
  const QJsonValue e = o.value(QStringLiteral("erro"));
  // Both tests are needed: toBool gives false for the text "true".
  if (e.toBool() || e.toString() == QLatin1String("true")) return std::nullopt;
  auto texto = [&o](const char* k) -> std::optional<QString> {
    // An absent or null field stays without a value, while an empty text is kept as present.
    const QJsonValue v = o.value(QLatin1String(k));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return v.toString();
  };
  CepEndereco out;
  out.logradouro = texto("logradouro").value_or(QString());
  out.bairro = texto("bairro").value_or(QString());
  out.uf = texto("uf");
  out.localidade = texto("localidade");
  out.ibge = texto("ibge");
  return out;
}

}  // namespace CepService
