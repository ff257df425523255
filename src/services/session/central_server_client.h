#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>

class Database;

// The sessions endpoints of the central server over HTTP (libcurl, blocking: call it on a
// worker). Every call carries the terminal's token; without a token, or without a base
// URL, the terminal is not paired and no call is made.
class CentralServerClient {
 public:
  static inline const QString kChaveUrl = QStringLiteral("saas_api_url");
  static inline const QString kChaveToken = QStringLiteral("saas_terminal_token");

  struct Resposta {
    long status = 0;
    bool objetoJson = false;  // the body was a JSON object
    QVariantMap json;
  };

  static CentralServerClient& instance();

  // The base URL of the setting with "/api" appended when missing; empty when not set.
  QString apiBase() const;
  QString terminalToken() const;
  bool pareado() const { return !apiBase().isEmpty() && !terminalToken().isEmpty(); }

  // Throws AppException on transport failures (no connection, time limit). The first
  // form reads the settings; the second takes them read beforehand (on a worker).
  Resposta post(const QString& path, const QVariantMap& body, int timeoutMs) const;
  static Resposta post(const QString& apiBase, const QString& token, const QString& path, const QVariantMap& body,
                       int timeoutMs);
  // GET with the same rules (token required, JSON object read when there is one).
  static Resposta get(const QString& apiBase, const QString& token, const QString& path, int timeoutMs);

  // Tests read the settings from their own database.
  void setDatabase(std::shared_ptr<Database> database);

 private:
  CentralServerClient() = default;
  static Resposta enviar(const QString& apiBase, const QString& token, const QString& path, const QVariantMap* body,
                         int timeoutMs);
  std::shared_ptr<Database> database_;
};
