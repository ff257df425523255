// A merge of twins and the move of what names the retired one filter by these columns: without an
// index each merge walks the whole table, and a pull of many twins grows with their square.
#include "core/database/migrations/database_migrations.h"

#include <QSet>

#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

void garantirIndicesDeFusao(DatabaseExecutor& db) {
  static const QStringList kColunas = {QStringLiteral("fundido_em_id"), QStringLiteral("produto_id"),
                                       QStringLiteral("product_id"), QStringLiteral("cliente_id"),
                                       QStringLiteral("customer_id")};
  for (const DbRow& t : db.rawQuery(
           QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
                          "sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name"))) {
    const QString tabela = t.value(QStringLiteral("name")).toString();
    const QSet<QString> colunas = _getTableColumns(db, tabela);
    QStringList faltam;
    for (const QString& c : kColunas) {
      if (colunas.contains(c)) faltam << c;
    }
    if (faltam.isEmpty()) continue;
    // a column some index already leads with is served
    for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
      const DbRows membros =
          db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(ix.value(QStringLiteral("name")).toString()));
      if (!membros.isEmpty()) faltam.removeAll(membros.first().value(QStringLiteral("name")).toString());
    }
    for (const QString& c : faltam)
      db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_%2 ON %1(%2)").arg(tabela, c));
  }
}

const QStringList& tabelasComPonteiroDeFusao() {
  static const QStringList k = [] {
    QStringList t;
    for (const BaseSchemaDdl::AddedColumn& c : BaseSchemaDdl::addedColumns())
      if (QLatin1String(c.column) == QLatin1String("fundido_em_id")) t << QString::fromLatin1(c.table);
    return t;
  }();
  return k;
}

void normalizarPonteirosDeFusao(DatabaseExecutor& db) {
  if (recordedStructureRevision(db) >= kPonteirosDeFusaoNormalizados) return;
  // older releases wrote the pointer as the survivor's identity arrived (any case, blanks around)
  for (const QString& tabela : tabelasComPonteiroDeFusao()) {
    if (!_getTableColumns(db, tabela).contains(QStringLiteral("fundido_em_id"))) continue;
    const int n =
        db.rawUpdate(QStringLiteral("UPDATE %1 SET fundido_em_id = LOWER(TRIM(fundido_em_id)) WHERE "
                                    "fundido_em_id IS NOT NULL AND fundido_em_id <> LOWER(TRIM(fundido_em_id))")
                         .arg(tabela));
    if (n > 0)
      SchemaSupport::log(
          QStringLiteral("[Migration] Ponteiros de fusão de %1 na forma comparada: %2").arg(tabela).arg(n));
  }
}

}  // namespace DatabaseMigrations
