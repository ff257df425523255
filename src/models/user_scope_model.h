#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

enum class ScopeType { ALL, EMPRESA, FILIAL, CAIXA };

// A company, store or cash-register scope of a user (table `user_scopes`).
struct UserScopeModel {
  QString id;
  QString userId;
  ScopeType scopeType = ScopeType::ALL;
  QString scopeValue = QStringLiteral("*");
  bool permitido = true;
  QDateTime criadoEm;

  static QString scopeTypeName(ScopeType t);
  static UserScopeModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
