/*
 * Converts between QVariant trees and nlohmann JSON values, and between those values and text.
 * fromVariant and toVariant recurse through objects and lists and mirror each other, with
 * AuditDetails as the form an object takes on the Qt side. Bad text raises no exception in dump or
 * parse: the first substitutes characters, the second returns nothing.
 */
#include "core/audit/audit_json.h"

#include "core/audit/audit_details.h"
#include "core/utils/date_formatter.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace AuditJson {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// A QVariantMap iterates in key order, so the object comes out sorted by key, not in insertion
// order.
Json fromMapLike(const QVariantMap& map) {
  Json out = Json::object();
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) out[utf8(it.key())] = fromVariant(it.value());
  return out;
}

}  // namespace

Json fromVariant(const QVariant& value) {
  if (!value.isValid()) return nullptr;
  // Tested before the switch because a custom type gets its id at run time and cannot be a case
  // label.
  if (value.metaType() == QMetaType::fromType<AuditDetails>()) {
    Json out = Json::object();
    // entries() is a reference into the details: they must outlive the loop
    const AuditDetails details = value.value<AuditDetails>();
    for (const auto& [key, v] : details.entries()) out[utf8(key)] = fromVariant(v);
    return out;
  }
  switch (value.typeId()) {
    case QMetaType::Nullptr:
      return nullptr;
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
      return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // JSON has no NaN or infinity and the library would write them as null, so their text is
      // kept instead.
      if (!std::isfinite(d)) return utf8(value.toString());
      return d;
    }
    case QMetaType::QString:
      return utf8(value.toString());
    case QMetaType::QByteArray:
      return utf8(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QVariantMap:
      return fromMapLike(value.toMap());
    case QMetaType::QVariantHash: {
      const QVariantHash hash = value.toHash();
      // A hash iterates in no fixed order; going through a map sorts the keys, so equal data gives
      // equal text.
      QVariantMap map;
      for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) map.insert(it.key(), it.value());
      return fromMapLike(map);
    }
    case QMetaType::QVariantList: {
      Json out = Json::array();
      for (const QVariant& v : value.toList()) out.push_back(fromVariant(v));
      return out;
    }
    case QMetaType::QStringList: {
      Json out = Json::array();
      for (const QString& s : value.toStringList()) out.push_back(utf8(s));
      return out;
    }
    case QMetaType::QDateTime:
      return utf8(DateFormatter::toIsoString(value.toDateTime()));
    case QMetaType::QDate:
      return utf8(value.toDate().toString(Qt::ISODate));
    default:
      break;
  }
  // Last resort: a value that cannot become text leaves its type name behind.
  if (value.canConvert<QString>()) return utf8(value.toString());
  return utf8(QString::fromLatin1(value.typeName()));
}

QVariant toVariant(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return {};
    case Json::value_t::boolean:
      return json.get<bool>();
    case Json::value_t::number_integer:
      return static_cast<qlonglong>(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto u = json.get<std::uint64_t>();
      // The parser types non-negative integers as unsigned, so 5 arrives here and becomes
      // qlonglong just as -5 does above; only values over 9223372036854775807 stay unsigned.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max())) return static_cast<qlonglong>(u);
      return static_cast<qulonglong>(u);
    }
    case Json::value_t::number_float:
      return json.get<double>();
    case Json::value_t::string:
      return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
      QVariantList out;
      for (const Json& v : json) out.append(toVariant(v));
      return out;
    }
    case Json::value_t::object: {
      AuditDetails out;
      for (auto it = json.begin(); it != json.end(); ++it) out.insert(QString::fromStdString(it.key()), toVariant(*it));
      return QVariant::fromValue(out);
    }
    case Json::value_t::binary:
      break;
  }
  return {};
}

QString dump(const Json& json) {
  // The false keeps accented letters unescaped, and replace puts the replacement character where
  // invalid UTF-8 would otherwise throw.
  return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> parse(const QString& text) {
  // With exceptions off, a syntax error gives a discarded value, and so does empty text. The text
  // null is valid and returns a JSON null, not an empty optional.
  Json out = Json::parse(text.toStdString(), nullptr, false);
  if (out.is_discarded()) return std::nullopt;
  return out;
}

}  // namespace AuditJson
