/*
 * Answers the dialect interface for SQLite itself, the engine whose SQL the other dialects
 * translate from. Table names travel as bound arguments beside the query text, so both parts of a
 * DialectQuery must be used together.
 */
#include "core/database/dialects/sqlite_dialect.h"

DatabaseType SqliteDialect::type() const { return DatabaseType::sqlite; }

// COALESCE is needed because NOT LIKE on a NULL sql yields NULL, which would drop the row. For a
// virtual table busca, NOT EXISTS removes busca_data, busca_idx and the like.
QString SqliteDialect::getListTablesQuery() const {
  // a full-text index and the tables SQLite keeps for it are no tables of data: nothing that
  // walks the tables (copies, parity, the wipe) may create, copy or empty them
  return QStringLiteral(
      "SELECT name FROM sqlite_master m WHERE type='table' AND name NOT LIKE 'sqlite_%' "
      "AND COALESCE(sql, '') NOT LIKE 'CREATE VIRTUAL TABLE%' AND NOT EXISTS (SELECT 1 FROM sqlite_master v "
      "WHERE v.type='table' AND v.sql LIKE 'CREATE VIRTUAL TABLE%' AND m.name IN (v.name || '_data', "
      "v.name || '_idx', v.name || '_content', v.name || '_docsize', v.name || '_config')) ORDER BY name;");
}

DialectQuery SqliteDialect::getTableInfoQuery(const QString& table) const {
  // the table-valued form of PRAGMA table_info takes the name as a bound argument
  return {QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
          {table}};
}

DialectQuery SqliteDialect::getUniqueKeysQuery(const QString& table) const {
  // Gives one row per key column: seqno counts from 0, so an index on (a, b) yields seq 1 and 2.
  return {QStringLiteral("SELECT il.name AS key_name, ii.name AS column_name, ii.seqno + 1 AS seq "
                         "FROM pragma_index_list(?) il JOIN pragma_index_info(il.name) ii "
                         "WHERE il.\"unique\" = 1 ORDER BY il.name, ii.seqno"),
          {table}};
}

// Matches by substring and the first hit wins: VARCHAR(20) gives TEXT, VARBINARY gives BLOB. A
// type that matches nothing, an empty one included, becomes TEXT.
QString SqliteDialect::mapDataType(const QString& sqliteType) const {
  const QString t = sqliteType.trimmed().toUpper();
  if (t.contains(QLatin1String("INT"))) return QStringLiteral("INTEGER");
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return QStringLiteral("TEXT");
  if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY"))) return QStringLiteral("BLOB");
  if (t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("NUMERIC")) ||
      t.contains(QLatin1String("FLOAT")) || t.contains(QLatin1String("REAL"))) {
    return QStringLiteral("REAL");
  }
  return QStringLiteral("TEXT");
}

// A name already in double quotes comes back unchanged, so quoting twice adds nothing; otherwise
// inner quotes are doubled.
QString SqliteDialect::quoteIdentifier(const QString& name) const {
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) return name;
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString SqliteDialect::translateSql(const QString& sql) const { return sql; }
