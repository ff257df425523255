#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// The column names of one result, shared by all its rows. A name given twice answers with the
// later column's value, as a row map built in column order does.
class ResultColumns {
 public:
  explicit ResultColumns(const QStringList& names) {
    index_.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) index_.insert(names.at(i), i);
  }

  int size() const { return static_cast<int>(index_.size()); }
  // The column's position, -1 when the result has no such column.
  int indexOf(const QString& name) const { return index_.value(name, -1); }
  // As indexOf, for a name written as a literal in the code: looked up once per result by the
  // literal's address, since a record reads the same ~60 names from every row.
  int indexOf(const char* latin1) const {
    auto it = byLiteral_.constFind(latin1);
    if (it == byLiteral_.cend()) it = byLiteral_.insert(latin1, indexOf(QString::fromLatin1(latin1)));
    return *it;
  }

 private:
  QHash<QString, int> index_;
  mutable QHash<const char*, int> byLiteral_;
};

// One row of a result read by column name, the values held in column order (no map per row),
// or a row map as the other engines return it. Valid during the call that hands it out.
class ResultRow {
 public:
  explicit ResultRow(const QVariantMap& row) : map_(&row) {}
  ResultRow(const ResultColumns& columns, const std::vector<QVariant>& values) : columns_(&columns), values_(&values) {}

  // The value of the column; NULL (an invalid QVariant) when the row has no such column.
  QVariant value(const QString& name) const {
    if (map_) return map_->value(name);
    const int i = columns_->indexOf(name);
    return i < 0 ? QVariant() : (*values_)[static_cast<size_t>(i)];
  }
  QVariant value(const char* latin1) const {
    if (map_) return map_->value(keyOf(latin1));
    const int i = columns_->indexOf(latin1);
    return i < 0 ? QVariant() : (*values_)[static_cast<size_t>(i)];
  }

 private:
  // The key as text, made once per literal.
  static const QString& keyOf(const char* latin1) {
    thread_local QHash<const char*, QString> made;
    auto it = made.constFind(latin1);
    if (it == made.cend()) it = made.insert(latin1, QString::fromLatin1(latin1));
    return *it;
  }

  const QVariantMap* map_ = nullptr;
  const ResultColumns* columns_ = nullptr;
  const std::vector<QVariant>* values_ = nullptr;
};
