#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>

// A user's effective permission codes and merged limit parameters.
struct PermissoesEfetivasModel {
  QSet<QString> codes;
  QVariantMap parameters;

  // (role codes + grants) - denies: a DENY wins over a profile.
  static PermissoesEfetivasModel compute(const QSet<QString>& roleCodes, const QSet<QString>& grants,
                                         const QSet<QString>& denies, const QVariantMap& parameters);
  bool can(const QString& code) const { return codes.contains(code); }
};
