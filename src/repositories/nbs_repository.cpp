#include "repositories/nbs_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/texto_dobrado_sql.h"

NbsRepository::NbsRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

QList<NbsModel> NbsRepository::listarTodos(const std::optional<QString>& query) const {
  auto db = database_ ? database_ : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  QueryOptions o;
  o.orderBy = QStringLiteral("codigo ASC");
  if (query && !query->trimmed().isEmpty()) {
    const QString termo = QLatin1Char('%') + query->trimmed() + QLatin1Char('%');
    o.where = QStringLiteral("codigo LIKE ? OR ") + TextoDobradoSql::contem(*db, QStringLiteral("descricao"));
    o.whereArgs = {termo, TextoDobradoSql::contendo(*query)};
  }
  QList<NbsModel> itens;
  for (const DbRow& r : db->query(QStringLiteral("nbs"), o)) itens << NbsModel::fromMap(r);
  return itens;
}
