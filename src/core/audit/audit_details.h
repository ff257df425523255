#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>

// A map from text to value that keeps the order in which its keys were inserted.
// Audit details, diffs and decoded JSON objects are shown and stored in that order,
// which QVariantMap (sorted by key) would lose.
class AuditDetails {
 public:
  using Entry = QPair<QString, QVariant>;

  AuditDetails() = default;
  AuditDetails(std::initializer_list<Entry> entries);

  // The keys of a QVariantMap come in its (sorted) order.
  static AuditDetails fromVariantMap(const QVariantMap& map);
  // An AuditDetails or a QVariantMap held in a variant; anything else gives an empty map.
  static AuditDetails fromVariant(const QVariant& value);

  // A key already present keeps its place and takes the new value.
  void insert(const QString& key, const QVariant& value);
  bool contains(const QString& key) const;
  QVariant value(const QString& key, const QVariant& defaultValue = {}) const;
  bool isEmpty() const { return entries_.isEmpty(); }
  int size() const { return static_cast<int>(entries_.size()); }
  QStringList keys() const;
  const QList<Entry>& entries() const { return entries_; }
  QVariantMap toVariantMap() const;

  bool operator==(const AuditDetails& other) const { return entries_ == other.entries_; }
  bool operator!=(const AuditDetails& other) const { return !(*this == other); }

 private:
  QList<Entry> entries_;
};

Q_DECLARE_METATYPE(AuditDetails)
