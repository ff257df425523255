#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/catalogo_item_model.h"

// Where a lookup field finds its entries; the screen provides it.
class AppLookupSource {
 public:
  // A page of entries, or nothing when the search failed.
  using Done = std::function<void(std::optional<QList<CatalogoItemModel>>)>;

  virtual ~AppLookupSource() = default;

  // At most `limite` entries matching `termo` (trimmed; empty: all) after the first
  // `offset`, in the source's own order. Answers later, on the UI thread, through `done`.
  virtual void buscar(const QString& termo, int limite, int offset, Done done) = 0;
};
