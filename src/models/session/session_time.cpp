/*
 * Formats and reads session times and turns variants into text. toText converts to local time
 * before formatting because its pattern prints no offset: 12:00 UTC at UTC-3 is written as 09:00.
 */
#include "models/session/session_time.h"

#include "core/utils/date_formatter.h"

namespace SessionTime {

QString toText(const QDateTime& t) {
  if (!t.isValid()) return {};
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariant toValue(const QDateTime& t) { return t.isValid() ? QVariant(toText(t)) : QVariant(); }

QDateTime parse(const QVariant& v) { return DateFormatter::parseIsoStringOrNull(text(v)); }

QString text(const QVariant& v) {
  if (v.isNull()) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

}  // namespace SessionTime
