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

void levarPonteirosDeFusaoAFormaGuardada(DatabaseExecutor& db) {
  // older releases wrote the pointer as the survivor's identity arrived (any case, blanks around);
  // compared here in the program: a server's collation may call two spellings equal, and only the
  // merged rows are read, through the pointer's index
  for (const QString& tabela : tabelasComPonteiroDeFusao()) {
    if (!_getTableColumns(db, tabela).contains(QStringLiteral("fundido_em_id"))) continue;
    int n = 0;
    for (const DbRow& r :
         db.rawQuery(QStringLiteral("SELECT id, fundido_em_id FROM %1 WHERE fundido_em_id IS NOT NULL").arg(tabela))) {
      const QString atual = r.value(QStringLiteral("fundido_em_id")).toString();
      const QString forma = atual.trimmed().toLower();
      if (forma == atual) continue;
      // a blank pointer names no survivor: the row is not merged, as the pull stores it
      n += db.rawUpdate(QStringLiteral("UPDATE %1 SET fundido_em_id = ? WHERE id = ?").arg(tabela),
                        {forma.isEmpty() ? QVariant() : QVariant(forma), r.value(QStringLiteral("id"))});
    }
    if (n > 0)
      SchemaSupport::log(
          QStringLiteral("[Migration] Ponteiros de fusão de %1 na forma comparada: %2").arg(tabela).arg(n));
  }
}

void normalizarPonteirosDeFusao(DatabaseExecutor& db) {
  if (recordedStructureRevision(db) >= kPonteirosDeFusaoNormalizados) return;
  levarPonteirosDeFusaoAFormaGuardada(db);
}

}  // namespace DatabaseMigrations
