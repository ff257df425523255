#include "core/audit/audit_sanitizer.h"

#include "core/audit/audit_json.h"

#include <QVariantList>

namespace {

using AuditJson::Json;

Json sanitizeJson(const Json& json);

// A text holding a JSON object or array is masked inside and written back compact;
// any other text, or one that does not decode, is left as it came.
QString sanitizeText(const QString& text) {
  const QString t = text.trimmed();
  const bool looksJson = (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}'))) ||
                         (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')));
  if (!looksJson) return text;
  const std::optional<Json> decoded = AuditJson::parse(t);
  if (!decoded) return text;
  return AuditJson::dump(sanitizeJson(*decoded));
}

Json sanitizeJson(const Json& json) {
  if (json.is_object()) {
    Json out = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it) {
      const QString key = QString::fromStdString(it.key());
      out[it.key()] =
          AuditSanitizer::isSensitiveKey(key) ? Json(AuditSanitizer::mask().toStdString()) : sanitizeJson(*it);
    }
    return out;
  }
  if (json.is_array()) {
    Json out = Json::array();
    for (const Json& v : json) out.push_back(sanitizeJson(v));
    return out;
  }
  if (json.is_string()) return sanitizeText(QString::fromStdString(json.get<std::string>())).toStdString();
  return json;
}

}  // namespace

const QStringList& AuditSanitizer::sensitiveWords() {
  static const QStringList words = {
      QStringLiteral("senha"),
      QStringLiteral("password"),
      QStringLiteral("password_hash"),
      QStringLiteral("senha_hash"),
      QStringLiteral("hash"),
      QStringLiteral("token"),
      QStringLiteral("access_token"),
      QStringLiteral("refresh_token"),
      QStringLiteral("auth_token"),
      QStringLiteral("jwt"),
      QStringLiteral("secret"),
      QStringLiteral("client_secret"),
      QStringLiteral("api_key"),
      QStringLiteral("apikey"),
      QStringLiteral("chave_privada"),
      QStringLiteral("private_key"),
      QStringLiteral("certificado_senha"),
      QStringLiteral("cert_password"),
      QStringLiteral("pfx_password"),
      QStringLiteral("senha_certificado"),
      QStringLiteral("cvv"),
      QStringLiteral("pan"),
      QStringLiteral("card_number"),
      QStringLiteral("numero_cartao"),
      QStringLiteral("pin"),
      QStringLiteral("codigo_seguranca"),
  };
  return words;
}

bool AuditSanitizer::isSensitiveKey(const QString& key) {
  QString normalized = key.toLower();
  normalized.replace(QLatin1Char('-'), QLatin1Char('_'));
  normalized = normalized.trimmed();
  for (const QString& word : sensitiveWords()) {
    if (normalized.contains(word)) return true;
  }
  return false;
}

AuditDetails AuditSanitizer::sanitize(const AuditDetails& details) {
  AuditDetails out;
  for (const auto& [key, value] : details.entries()) {
    out.insert(key, isSensitiveKey(key) ? QVariant(mask()) : sanitize(value));
  }
  return out;
}

QVariantMap AuditSanitizer::sanitize(const QVariantMap& map) {
  QVariantMap out;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    out.insert(it.key(), isSensitiveKey(it.key()) ? QVariant(mask()) : sanitize(it.value()));
  }
  return out;
}

QVariant AuditSanitizer::sanitize(const QVariant& value) {
  if (!value.isValid()) return value;
  if (value.metaType() == QMetaType::fromType<AuditDetails>()) {
    return QVariant::fromValue(sanitize(value.value<AuditDetails>()));
  }
  switch (value.typeId()) {
    case QMetaType::QVariantMap:
      return sanitize(value.toMap());
    case QMetaType::QVariantHash: {
      const QVariantHash hash = value.toHash();
      QVariantMap map;
      for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) map.insert(it.key(), it.value());
      return sanitize(map);
    }
    case QMetaType::QVariantList: {
      QVariantList out;
      for (const QVariant& v : value.toList()) out.append(sanitize(v));
      return out;
    }
    case QMetaType::QStringList: {
      QStringList out;
      for (const QString& s : value.toStringList()) out.append(sanitizeText(s));
      return out;
    }
    case QMetaType::QString:
      return sanitizeText(value.toString());
    default:
      return value;
  }
}

std::optional<QString> AuditSanitizer::sanitizeToJsonString(const QVariant& value) {
  if (!value.isValid()) return std::nullopt;
  try {
    return AuditJson::dump(AuditJson::fromVariant(sanitize(value)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
