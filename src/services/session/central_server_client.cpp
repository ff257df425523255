/*
 * Sends JSON requests to the central server through libcurl and returns the HTTP status with the
 * decoded body. Base URL and token come from the settings repository in the instance calls, while
 * the static forms take them as arguments and touch no shared state, so a worker can run them.
 * POST and GET both end in enviar, which refuses an empty base or token before opening a
 * connection. Transport failures throw, whereas an HTTP error status is returned like any other
 * for the caller to check.
 */
#include "services/session/central_server_client.h"

#include <curl/curl.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "platform/confianca_tls.h"
#include "platform/textos_falha.h"
#include "repositories/configuracao_repository.h"

namespace {

// libcurl may hand over the body in several pieces, so each one is appended. Returning a count
// other than size * nmemb would make it abort the transfer.
size_t coletar(char* ptr, size_t size, size_t nmemb, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(ptr, static_cast<qsizetype>(size * nmemb));
  return size * nmemb;
}

}  // namespace

CentralServerClient& CentralServerClient::instance() {
  static CentralServerClient client;
  return client;
}

void CentralServerClient::setDatabase(std::shared_ptr<Database> database) { database_ = std::move(database); }

QString CentralServerClient::apiBase() const {
  ConfiguracaoRepository repo = database_ ? ConfiguracaoRepository(database_) : ConfiguracaoRepository();
  // Trailing slashes must go before the suffix test: "host/api/" becomes "host/api" and gets no
  // second suffix, while "host/" becomes "host/api". A value made only of slashes ends up empty
  // and counts as not set.
  QString base = repo.get(kChaveUrl).trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty()) return {};
  if (!base.endsWith(QLatin1String("/api"))) base += QStringLiteral("/api");
  return base;
}

QString CentralServerClient::terminalToken() const {
  ConfiguracaoRepository repo = database_ ? ConfiguracaoRepository(database_) : ConfiguracaoRepository();
  return repo.get(kChaveToken).trimmed();
}

CentralServerClient::Resposta CentralServerClient::post(const QString& path, const QVariantMap& body,
                                                        int timeoutMs) const {
  return post(apiBase(), terminalToken(), path, body, timeoutMs);
}

CentralServerClient::Resposta CentralServerClient::post(const QString& base, const QString& token, const QString& path,
                                                        const QVariantMap& body, int timeoutMs) {
  return enviar(base, token, path, &body, timeoutMs);
}

CentralServerClient::Resposta CentralServerClient::get(const QString& base, const QString& token, const QString& path,
                                                       int timeoutMs) {
  return enviar(base, token, path, nullptr, timeoutMs);
}

// A null body selects GET; an empty map is still a POST, with "{}" as its payload.
CentralServerClient::Resposta CentralServerClient::enviar(const QString& base, const QString& token,
                                                          const QString& path, const QVariantMap* body, int timeoutMs) {
  if (base.isEmpty() || token.isEmpty())
    throw AppException(QStringLiteral("Terminal não vinculado ao servidor central."));

  const QByteArray url = (base + path).toUtf8();
  // Must stay alive until the transfer ends, because CURLOPT_POSTFIELDS keeps the pointer and does
  // not copy the data.
  const QByteArray payload =
      body ? QJsonDocument(QJsonObject::fromVariantMap(*body)).toJson(QJsonDocument::Compact) : QByteArray();
  const QByteArray auth = "Authorization: Bearer " + token.toUtf8();

  CURL* curl = curl_easy_init();
  if (!curl) throw AppException(QStringLiteral("Falha ao iniciar a conexão HTTP."));
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, auth.constData());
  QByteArray resposta;
  char erro[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  // Keeps libcurl from using signals for its timeouts, which is not sound in a process with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const ConfiancaTls::Origem confianca = ConfiancaTls::preparar(curl, {}, ConfiancaTls::Pasta::doSistema);
  ConfiancaTls::usar(curl, confianca);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, coletar);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The handle only refers to the header list, so it can be freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    Log::info(QStringLiteral("[SERVIDOR_CENTRAL] ") + QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(rc)));
    throw AppException(
        TextosFalha::conexao(rc, {QStringLiteral("servidor central"), QStringLiteral("o servidor central")}));
  }
  Resposta r;
  r.status = status;
  QJsonParseError perr{};
  const QJsonDocument doc = QJsonDocument::fromJson(resposta, &perr);
  // Any other body leaves objetoJson false and the map empty, which lets a caller tell an HTML
  // error page from a real "{}".
  if (perr.error == QJsonParseError::NoError && doc.isObject()) {
    r.objetoJson = true;
    r.json = doc.object().toVariantMap();
  }
  return r;
}
