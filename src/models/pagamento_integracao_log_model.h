#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One provider request as logged in `integration_logs`.
struct PagamentoIntegracaoLogModel {
  QString id;
  std::optional<QString> empresaId;
  QString provider = QStringLiteral("DESCONHECIDO");
  QString operacao = QStringLiteral("DESCONHECIDO");
  QString requestId;
  std::optional<QString> saleId;
  std::optional<QString> paymentAttemptId;
  std::optional<QString> terminalId;
  QDateTime startedAt = QDateTime::currentDateTime();
  std::optional<QDateTime> finishedAt;
  std::optional<qint64> durationMs;
  QString httpMethod = QStringLiteral("GET");
  QString endpoint;
  std::optional<int> httpStatus;
  std::optional<QString> providerStatus;
  QString status = QStringLiteral("STARTED");  // STARTED, SUCCESS, ERROR or TIMEOUT
  bool success = false;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  std::optional<QString> requestSummary;
  std::optional<QString> responseSummary;
  QDateTime criadoEm = QDateTime::currentDateTime();

  bool isTimeout() const { return status == QLatin1String("TIMEOUT"); }

  // A non-integer duration or HTTP status, or an unreadable start or creation time, fails
  // the read naming the column.
  static PagamentoIntegracaoLogModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
