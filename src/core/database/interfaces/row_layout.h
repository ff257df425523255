#pragma once

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/database/interfaces/database_executor.h"

// The columns of one result in key order, worked out once: each row's map is then filled
// front to back, every insertion at its end without a search down the tree. A name given
// twice keeps the later column's value, as inserting in column order did.
class RowLayout {
 public:
  explicit RowLayout(QStringList names) : names_(std::move(names)), order_(static_cast<size_t>(names_.size())) {
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return names_.at(a) < names_.at(b); });
  }

  // `valueOf(c)` gives the value of column c of the row being built.
  template <class ValueOf>
  DbRow build(ValueOf&& valueOf) const {
    DbRow row;
    for (const int c : order_) row.insert(row.cend(), names_.at(c), valueOf(c));
    return row;
  }

 private:
  QStringList names_;
  std::vector<int> order_;
};
