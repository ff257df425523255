/*
 * Declares a read-only repository that shares ownership of its database, or holds none when built
 * without one.
 */
#pragma once

#include <QList>

#include <memory>

#include "models/permissao_model.h"

class Database;

// The permission catalogue (`permissions`).
class PermissaoRepository {
 public:
  PermissaoRepository();
  explicit PermissaoRepository(std::shared_ptr<Database> database);
  QList<PermissaoModel> getAll() const;

 private:
  std::shared_ptr<Database> database_;
};
