#pragma once

#include "core/audit/audit_details.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// Masks secrets in anything about to be stored as audit JSON: the value of every key
// that contains a sensitive word becomes "[PROTEGIDO]", at any depth, also inside
// texts that hold JSON. Applying it twice gives the same result as once.
class AuditSanitizer {
 public:
  static const QStringList& sensitiveWords();
  static QString mask() { return QStringLiteral("[PROTEGIDO]"); }

  // Lower-cased, "-" as "_", blanks trimmed, then a substring test against each word.
  static bool isSensitiveKey(const QString& key);

  static QVariant sanitize(const QVariant& value);

  // The same walk under other keys and mask text (a log with its own list of secrets).
  struct Regra {
    std::function<bool(const QString& key)> sensivel;
    QString mascara;
  };
  static QVariant sanitize(const QVariant& value, const Regra& regra);
  static AuditDetails sanitize(const AuditDetails& details);
  static QVariantMap sanitize(const QVariantMap& map);

  // Compact JSON of the sanitised value; nothing for an absent value. Values JSON has
  // no form for are written as their text.
  static std::optional<QString> sanitizeToJsonString(const QVariant& value);
};
