/*
 * Describes an activity entry as plain values with fallback texts for display. A
 * default-constructed entry has an invalid occurredAt, which the creator must set before storing
 * it.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One recorded activity of a session (table `session_activity`).
struct SessionActivityModel {
  QString id;
  QString sessionId;
  QString empresaId;
  QString filialId;
  QString usuarioId;
  QString terminalId;
  QString terminalNome = QStringLiteral("Terminal");
  QString module = QStringLiteral("Geral");
  QString routine = QStringLiteral("-");
  QString action = QStringLiteral("-");
  QString details;
  QDateTime occurredAt;

  static SessionActivityModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
