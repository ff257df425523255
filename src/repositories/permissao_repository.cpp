/*
 * Reads the rows of the permissions table into models, ordered by ordem, modulo and nome, from the
 * database given at construction or, when that pointer is null, the process-wide one.
 */
#include "repositories/permissao_repository.h"

#include "core/database/database_helper.h"

PermissaoRepository::PermissaoRepository() = default;
PermissaoRepository::PermissaoRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

QList<PermissaoModel> PermissaoRepository::getAll() const {
  auto db = database_ ? database_ : DatabaseHelper::instance().database();
  QList<PermissaoModel> out;
  for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT * FROM permissions ORDER BY ordem, modulo, nome")))
    out.append(PermissaoModel::fromMap(r));
  return out;
}
