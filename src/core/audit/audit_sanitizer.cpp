/*
 * Replaces the values of sensitive keys with a mask, at every depth of maps, lists, AuditDetails
 * and JSON kept inside texts. The public overloads hand the value to sanitizeVariant or
 * sanitizeMap with a Regra, which holds the key test and the mask text; sanitizeText passes from
 * Qt values to JSON and sanitizeJson goes on from there. It is the key that decides, so a value
 * without one is only searched for nested keys. The inputs are not changed, and the default key
 * test shares a cache guarded by a mutex.
 */
#include "core/audit/audit_sanitizer.h"

#include "core/audit/audit_json.h"

#include <QHash>
#include <QVariantList>

#include <mutex>

namespace {

using AuditJson::Json;

using Regra = AuditSanitizer::Regra;

const Regra& regraPadrao() {
  static const Regra r{&AuditSanitizer::isSensitiveKey, AuditSanitizer::mask()};
  return r;
}

// Declared ahead because the functions call each other: sanitizeText needs sanitizeJson, which
// returns to sanitizeText for strings, and sanitizeMap needs sanitizeVariant.
Json sanitizeJson(const Json& json, const Regra& regra);
QVariant sanitizeVariant(const QVariant& value, const Regra& regra);

// A text holding a JSON object or array is masked inside and written back compact;
// any other text, or one that does not decode, is left as it came.
QString sanitizeText(const QString& text, const Regra& regra) {
  const QString t = text.trimmed();
  // A cheap look at both ends that spares ordinary texts a parse. A text such as "{abc}" passes
  // it, fails to decode and is returned untouched, outer blanks included.
  const bool looksJson = (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}'))) ||
                         (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')));
  if (!looksJson) return text;
  const std::optional<Json> decoded = AuditJson::parse(t);
  if (!decoded) return text;
  return AuditJson::dump(sanitizeJson(*decoded, regra));
}

Json sanitizeJson(const Json& json, const Regra& regra) {
  if (json.is_object()) {
    Json out = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it) {
      const QString key = QString::fromStdString(it.key());
      // A sensitive key hides its whole value: an object or array under it becomes the single mask
      // text and is not descended into.
      out[it.key()] = regra.sensivel(key) ? Json(regra.mascara.toStdString()) : sanitizeJson(*it, regra);
    }
    return out;
  }
  if (json.is_array()) {
    Json out = Json::array();
    for (const Json& v : json) out.push_back(sanitizeJson(v, regra));
    return out;
  }
  // A string may itself hold encoded JSON, so it goes back through sanitizeText; this way a key is
  // found even when the JSON was encoded twice.
  if (json.is_string()) return sanitizeText(QString::fromStdString(json.get<std::string>()), regra).toStdString();
  return json;
}

QVariantMap sanitizeMap(const QVariantMap& map, const Regra& regra) {
  QVariantMap out;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    out.insert(it.key(), regra.sensivel(it.key()) ? QVariant(regra.mascara) : sanitizeVariant(it.value(), regra));
  }
  return out;
}

QVariant sanitizeVariant(const QVariant& value, const Regra& regra) {
  if (!value.isValid()) return value;
  // Tested before the switch because a custom type gets its id at run time and cannot be a case
  // label.
  if (value.metaType() == QMetaType::fromType<AuditDetails>()) {
    AuditDetails out;
    const AuditDetails detalhes = value.value<AuditDetails>();  // kept: the loop reads into it
    for (const auto& [key, v] : detalhes.entries())
      out.insert(key, regra.sensivel(key) ? QVariant(regra.mascara) : sanitizeVariant(v, regra));
    return QVariant::fromValue(out);
  }
  switch (value.typeId()) {
    case QMetaType::QVariantMap:
      return sanitizeMap(value.toMap(), regra);
    // Comes back as a QVariantMap, so the result has another type than the input and its keys are
    // sorted.
    case QMetaType::QVariantHash: {
      const QVariantHash hash = value.toHash();
      QVariantMap map;
      for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) map.insert(it.key(), it.value());
      return sanitizeMap(map, regra);
    }
    case QMetaType::QVariantList: {
      QVariantList out;
      for (const QVariant& v : value.toList()) out.append(sanitizeVariant(v, regra));
      return out;
    }
    // The elements have no key of their own, so only JSON inside them can be masked.
    case QMetaType::QStringList: {
      QStringList out;
      for (const QString& s : value.toStringList()) out.append(sanitizeText(s, regra));
      return out;
    }
    case QMetaType::QString:
      return sanitizeText(value.toString(), regra);
    default:
      return value;
  }
}

}  // namespace

// Matched as parts of a key, after chaveSensivel has lowered its case and turned '-' into '_'. A
// new word must therefore be in lower case with underscores, or it will never match; a short one
// also catches longer keys that contain it.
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

namespace {

// "Access-Token" becomes "access_token", which contains "token", so it is sensitive.
bool chaveSensivel(const QString& key) {
  QString normalized = key.toLower();
  normalized.replace(QLatin1Char('-'), QLatin1Char('_'));
  normalized = normalized.trimmed();
  for (const QString& word : AuditSanitizer::sensitiveWords()) {
    if (normalized.contains(word)) return true;
  }
  return false;
}

}  // namespace

// Remembers the verdict per exact spelling of the key. The key is judged outside the lock, so two
// threads may judge the same one at once; both reach the same answer and the second insert changes
// nothing.
bool AuditSanitizer::isSensitiveKey(const QString& key) {
  // the same few keys (columns, detail names) come back on every event: each judged once
  constexpr qsizetype kChavesGuardadas = 4096;
  static std::mutex mutex;
  static QHash<QString, bool> vistas;
  {
    std::lock_guard lock(mutex);
    if (const auto it = vistas.constFind(key); it != vistas.constEnd()) return it.value();
  }
  const bool sensivel = chaveSensivel(key);
  std::lock_guard lock(mutex);
  // Once full, the cache takes no new keys, which bounds its memory; later keys are simply judged
  // on each call.
  if (vistas.size() < kChavesGuardadas) vistas.insert(key, sensivel);
  return sensivel;
}

AuditDetails AuditSanitizer::sanitize(const AuditDetails& details) {
  // Wrapped in a QVariant to reach the AuditDetails branch of sanitizeVariant, which returns the
  // same type.
  return sanitizeVariant(QVariant::fromValue(details), regraPadrao()).value<AuditDetails>();
}

QVariantMap AuditSanitizer::sanitize(const QVariantMap& map) { return sanitizeMap(map, regraPadrao()); }

QVariant AuditSanitizer::sanitize(const QVariant& value) { return sanitizeVariant(value, regraPadrao()); }

QVariant AuditSanitizer::sanitize(const QVariant& value, const Regra& regra) { return sanitizeVariant(value, regra); }

// Masks first and serialises afterwards, so the text never holds the unmasked values. An invalid
// value, or a standard exception on the way, gives no text at all.
std::optional<QString> AuditSanitizer::sanitizeToJsonString(const QVariant& value) {
  if (!value.isValid()) return std::nullopt;
  try {
    return AuditJson::dump(AuditJson::fromVariant(sanitize(value)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
