/*
 * Gives the schema code its time text, new identifiers, log line and a tolerant way to add
 * permissions. Seeding handles each code by itself, so one that fails does not stop those after
 * it.
 */
#include "core/database/migrations/schema_support.h"

#include <QDateTime>

#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

namespace SchemaSupport {

QString agoraIsoUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QString novoUuidV7() { return UuidUtil::v7(); }

void log(const QString& linha) { Log::info(linha); }

int seedPermissions(DatabaseExecutor& db, std::span<const PermissionSeed> seeds, QString* ultimoErro) {
  // Both tables are tested before the first write. The 0 returned here therefore looks the same as
  // a run without failures.
  if (DatabaseMigrations::_getTableColumns(db, QStringLiteral("permissions")).isEmpty() ||
      DatabaseMigrations::_getTableColumns(db, QStringLiteral("role_permissions")).isEmpty()) {
    return 0;
  }
  int falhas = 0;
  for (const PermissionSeed& p : seeds) {
    try {
      // The id is new on every run, so only a uniqueness rule on the code can make the insert be
      // ignored for a permission already stored. An ignored row keeps its old name and order.
      db.insert(QStringLiteral("permissions"),
                {{QStringLiteral("id"), novoUuidV7()},
                 {QStringLiteral("code"), QString::fromUtf8(p.code)},
                 {QStringLiteral("modulo"), QString::fromUtf8(p.modulo)},
                 {QStringLiteral("nome"), QString::fromUtf8(p.nome)},
                 {QStringLiteral("descricao"), QString::fromUtf8(p.descricao)},
                 {QStringLiteral("is_critical"), p.critical},
                 {QStringLiteral("ordem"), p.ordem}},
                ConflictAlgorithm::Ignore);
      db.insert(QStringLiteral("role_permissions"),
                {{QStringLiteral("role_id"), QStringLiteral("role-admin")},
                 {QStringLiteral("permission_code"), QString::fromUtf8(p.code)},
                 {QStringLiteral("allowed"), 1}},
                ConflictAlgorithm::Ignore);
    } catch (const std::exception& e) {
      // Counts once per code, whichever insert threw; when the first throws, the grant is not
      // tried.
      ++falhas;
      if (ultimoErro) *ultimoErro = QString::fromUtf8(e.what());
    }
  }
  return falhas;
}

}  // namespace SchemaSupport
