/*
 * Stores the entries in a list and finds keys by scanning it, which preserves insertion order at a
 * cost that grows with the number of keys. Additions by key go through insert, which keeps keys
 * unique.
 */
#include "core/audit/audit_details.h"

AuditDetails::AuditDetails(std::initializer_list<Entry> entries) {
  // Going through insert means a key repeated in the list keeps its first place and its last
  // value.
  for (const Entry& e : entries) insert(e.first, e.second);
}

AuditDetails AuditDetails::fromVariantMap(const QVariantMap& map) {
  AuditDetails out;
  // A QVariantMap holds each key once, so appending directly needs no search for duplicates.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) out.entries_.append({it.key(), it.value()});
  return out;
}

AuditDetails AuditDetails::fromVariant(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<AuditDetails>()) return value.value<AuditDetails>();
  if (value.typeId() == QMetaType::QVariantMap) return fromVariantMap(value.toMap());
  return {};
}

void AuditDetails::insert(const QString& key, const QVariant& value) {
  // Inserting a=1, b=2 and then a=3 leaves a=3, b=2.
  for (Entry& e : entries_) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  entries_.append({key, value});
}

bool AuditDetails::contains(const QString& key) const {
  for (const Entry& e : entries_) {
    if (e.first == key) return true;
  }
  return false;
}

QVariant AuditDetails::value(const QString& key, const QVariant& defaultValue) const {
  for (const Entry& e : entries_) {
    if (e.first == key) return e.second;
  }
  return defaultValue;
}

QStringList AuditDetails::keys() const {
  QStringList out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.append(e.first);
  return out;
}

// Insertion order is lost here, as the result is sorted by key.
QVariantMap AuditDetails::toVariantMap() const {
  QVariantMap out;
  for (const Entry& e : entries_) out.insert(e.first, e.second);
  return out;
}
