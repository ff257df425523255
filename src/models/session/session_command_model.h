#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// A remote command aimed at sessions (table `session_commands`).
struct SessionCommandModel {
  QString id;
  QString empresaId;
  QString targetSessionId;
  QString targetTerminalId;
  QString targetUserId;
  QString commandType = QStringLiteral("MESSAGE");
  QVariantMap payload;
  QString issuedBy = QStringLiteral("ADMIN");
  QDateTime issuedAt;
  QDateTime expiresAt;
  QString status = QStringLiteral("PENDING");
  QDateTime acknowledgedAt;
  QDateTime executedAt;

  static SessionCommandModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
  // A JSON object text (or a map) as a map; anything else is an empty object.
  static QVariantMap parsePayload(const QVariant& v);
};
