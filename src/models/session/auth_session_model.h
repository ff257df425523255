/*
 * Carries a login session as plain values between rows and the code that shows them. Times start
 * invalid until they are set, while several texts start with display defaults. The three const
 * text methods take a reference time, agora, and leave the session unchanged.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One login session (table `auth_sessions`), from a local row or the central server.
struct AuthSessionModel {
  QString id;
  QString empresaId;
  QString filialId;
  QString filialNome;
  QString usuarioId;
  QString usuarioLogin = QStringLiteral("usuario");
  QString usuarioNome = QStringLiteral("Usuário");
  QString usuarioCargo = QStringLiteral("Operador");
  QString terminalId;
  QString terminalNome = QStringLiteral("Terminal");
  QString terminalDescricao;
  QString appVersion;
  QString osInfo = QStringLiteral("Windows");
  QString connectionType = QStringLiteral("ONLINE");
  QDateTime startedAt;
  QDateTime lastHeartbeatAt;
  QDateTime lastActivityAt;
  QString currentModule = QStringLiteral("PDV");
  QString currentRoutine = QStringLiteral("Frente de caixa");
  QString currentAction = QStringLiteral("Ativo");
  QDateTime endedAt;
  QString status = QStringLiteral("ACTIVE");
  QDateTime revokedAt;
  QString revokeReason;

  static AuthSessionModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // The default argument is evaluated anew at each call; pass one agora to all three methods when
  // their texts must describe the same instant.
  QString statusComputado(const QDateTime& agora = QDateTime::currentDateTime()) const;
  QString duracaoFormatada(const QDateTime& agora = QDateTime::currentDateTime()) const;
  QString ultimaAtividadeRelativa(const QDateTime& agora = QDateTime::currentDateTime()) const;
};
