#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// Blocking JSON POSTs to the central server, for worker threads. Certificates are always
// checked; the base URL comes from the settings (key kBaseUrlKey) and has no built-in host.
namespace CentralServerJsonClient {

inline constexpr const char* kBaseUrlKey = "saas_api_url";

enum class Falha { nenhuma, tempoEsgotado, conexao, corpoInvalido };

struct Resposta {
  long status = 0;
  Falha falha = Falha::nenhuma;
  QVariantMap corpo;  // the answer's JSON object (whatever the status)
  QString erro;       // the failure's text, empty when the answer was a JSON object

  bool ok() const { return falha == Falha::nenhuma; }
  // status 200 and `sucesso` exactly the boolean true
  bool sucesso() const;
  QString mensagem() const;  // `message` when it is a non-empty text
};

struct Opcoes {
  int timeoutMs = 12000;
  bool accept = false;  // also send "Accept: application/json"
  // An answer whose Content-Type names no charset: ISO-8859-1 when true, else UTF-8.
  bool latin1SemCharset = false;
  QString caFile;  // extra CA bundle (tests); empty: the system's
};

// Text fields only, in the order given.
using Campos = QList<QPair<QString, QString>>;

Resposta post(const QString& url, const Campos& campos, const Opcoes& opcoes);

// Base URL without its trailing slashes.
QString baseUrl(const QString& configured);

}  // namespace CentralServerJsonClient
