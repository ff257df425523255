/*
 * Turns the text script of a numbered schema version into the list of SQL statements for one of
 * four database engines. The walk in buildVersion splits each line into a command word and its
 * arguments, resolves which engines the line applies to, and hands the arguments to a builder that
 * writes the dialect's SQL. Column types pass through typeOf, which maps an engine-neutral label
 * to a concrete type and, on PostgreSQL and MySQL, may replace a text width with a declared one.
 * The first line of a script is its header and is read by migrations, not by the walk. A line that
 * cannot be parsed raises AppException, so no partial list is returned.
 */
#include "core/database/services/server_migration_script.h"

#include "core/app_exception.h"
#include "core/database/larguras_texto_servidor.h"

#include <QRegularExpression>

namespace ServerMigrationScript {

namespace {

// The enum value is used directly as an array index, so DatabaseType must number sqlite,
// postgresql, mysql and sqlServer 0 to 3 in that order; reordering it would silently hand one
// engine another's types.
int engineIndex(DatabaseType type) { return static_cast<int>(type); }

QString pick(DatabaseType type, const char* lite, const char* pg, const char* my, const char* ms) {
  const char* const forms[] = {lite, pg, my, ms};
  return QString::fromLatin1(forms[engineIndex(type)]);
}

// Being noreturn, this lets callers test a count and then index the words on the next statement
// without an else branch.
[[noreturn]] void badLine(int version, const QString& line) {
  throw AppException(QStringLiteral("Migração v%1: linha ilegível no roteiro: %2").arg(version).arg(line));
}

// "add[pg,my]" -> command "add", engines pg and my; no brackets -> the default set.
struct Head {
  QString command;
  QSet<DatabaseType> engines;
};

// Repeated names collapse because the result is a set, and an empty selection gives an empty set,
// so the line applies to no engine. Unknown names raise an error instead of being skipped.
QSet<DatabaseType> parseEngines(const QString& sel, int version, const QString& line) {
  QSet<DatabaseType> out;
  for (const QString& raw : sel.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString s = raw.trimmed();
    if (s == QLatin1String("all")) {
      out << DatabaseType::sqlite << DatabaseType::postgresql << DatabaseType::mysql << DatabaseType::sqlServer;
    } else if (s == QLatin1String("servers")) {
      out << DatabaseType::postgresql << DatabaseType::mysql << DatabaseType::sqlServer;
    } else if (s == QLatin1String("lite")) {
      out << DatabaseType::sqlite;
    } else if (s == QLatin1String("pg")) {
      out << DatabaseType::postgresql;
    } else if (s == QLatin1String("my")) {
      out << DatabaseType::mysql;
    } else if (s == QLatin1String("ms")) {
      out << DatabaseType::sqlServer;
    } else {
      badLine(version, line);
    }
  }
  return out;
}

// For "add[pg,my]" the bracket is at 3 and the size is 10, so mid(4, 5) yields "pg,my". The caller
// cuts the word at the first space, so a selector must be written without spaces: "add[pg, my]"
// arrives as "add[pg," and is rejected.
Head parseHead(const QString& word, const QSet<DatabaseType>& defaults, int version, const QString& line) {
  const int open = word.indexOf(QLatin1Char('['));
  if (open < 0) return {word, defaults};
  if (!word.endsWith(QLatin1Char(']'))) badLine(version, line);
  return {word.left(open), parseEngines(word.mid(open + 1, word.size() - open - 2), version, line)};
}

// "name label [pk] [nn] [nn-my] [unique] [= default]"
struct ScriptColumn {
  QString name;
  QString label;
  bool pk = false;
  bool notNull = false;
  // Read by addColumn for MySQL; columnDefinition does not look at it.
  bool notNullMysqlOnly = false;
  bool unique = false;
  QString defaultValue;  // empty: none
};

// Everything after the first " = " is the default, kept as raw SQL, so it may contain spaces and
// quotes. With "qty int nn = 0" the default is "0" and the words are qty, int and nn. Labels
// cannot contain spaces: "decimal(10, 2)" would leave "2)" to be read as an unknown flag and fail.
ScriptColumn parseColumn(const QString& text, int version, const QString& line) {
  ScriptColumn c;
  QString head = text;
  const int eq = text.indexOf(QStringLiteral(" = "));
  if (eq >= 0) {
    c.defaultValue = text.mid(eq + 3).trimmed();
    head = text.left(eq);
  }
  const QStringList words = head.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.size() < 2) badLine(version, line);
  c.name = words.at(0);
  c.label = words.at(1);
  for (int i = 2; i < words.size(); ++i) {
    const QString& w = words.at(i);
    if (w == QLatin1String("pk")) {
      c.pk = true;
    } else if (w == QLatin1String("nn")) {
      c.notNull = true;
    } else if (w == QLatin1String("nn-my")) {
      c.notNullMysqlOnly = true;
    } else if (w == QLatin1String("unique")) {
      c.unique = true;
    } else {
      badLine(version, line);
    }
  }
  return c;
}

// The labels key and serial already expand to a type ending in PRIMARY KEY, so a column using them
// must not carry pk as well, or the clause would appear twice.
QString columnDefinition(const QString& table, const ScriptColumn& c, DatabaseType type) {
  QString s = c.name + QLatin1Char(' ') + typeOf(c.label, type, table, c.name);
  if (c.pk) s += QStringLiteral(" PRIMARY KEY");
  if (c.notNull) s += QStringLiteral(" NOT NULL");
  if (c.unique) s += QStringLiteral(" UNIQUE");
  if (!c.defaultValue.isEmpty()) s += QStringLiteral(" DEFAULT ") + c.defaultValue;
  return s;
}

// Both values go into one arg call, which substitutes them in a single pass; a percent sign
// followed by a digit inside a default is therefore not taken for a placeholder.
QString createTableStatement(const QString& table, const QStringList& definitions, DatabaseType type) {
  const QString columns = definitions.join(QStringLiteral(", "));
  switch (type) {
    case DatabaseType::mysql:
      return QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS %1 (%2) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;")
          .arg(table, columns);
    case DatabaseType::sqlServer:
      return QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = '%1') CREATE TABLE [%1] (%2);")
          .arg(table, columns);
    case DatabaseType::sqlite:
    case DatabaseType::postgresql:
      break;
  }
  return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(table, columns);
}

QString createIndex(const QString& name, const QString& table, const QString& columns, DatabaseType type) {
  switch (type) {
    case DatabaseType::mysql:
      // MySQL has no IF NOT EXISTS for CREATE INDEX, so this statement cannot be repeated once the
      // index exists.
      return QStringLiteral("CREATE INDEX %1 ON %2(%3);").arg(name, table, columns);
    case DatabaseType::sqlServer:
      // The lookup goes by name alone, not by table, so an index name must be unique across the
      // database: the same name on a second table would make the creation be skipped.
      return QStringLiteral(
                 "IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = '%1') CREATE INDEX [%1] ON [%2](%3);")
          .arg(name, table, columns);
    case DatabaseType::sqlite:
    case DatabaseType::postgresql:
      break;
  }
  return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3);").arg(name, table, columns);
}

QString addColumn(const QString& table, const ScriptColumn& c, DatabaseType type, bool sqliteKeepsNotNull) {
  const QString columnType = typeOf(c.label, type, table, c.name);
  const QString dflt = c.defaultValue.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + c.defaultValue;
  switch (type) {
    // SQLite refuses to add a NOT NULL column without a non-null default, so the constraint is
    // left out unless the script has switched it on with sqlite-add-notnull.
    case DatabaseType::sqlite:
      return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4%5;")
          .arg(table, c.name, columnType, c.notNull && sqliteKeepsNotNull ? QStringLiteral(" NOT NULL") : QString(),
               dflt);
    case DatabaseType::postgresql:
      // The PostgreSQL form carries the type and default but no NOT NULL, so the column is added
      // nullable even when the script says nn.
      return QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3%4;").arg(table, c.name, columnType, dflt);
    case DatabaseType::mysql:
      return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 %4%5;")
          .arg(table, c.name, columnType,
               c.notNull || c.notNullMysqlOnly ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"), dflt);
    case DatabaseType::sqlServer:
      return QStringLiteral("IF COL_LENGTH('%1', '%2') IS NULL ALTER TABLE [%1] ADD [%2] %3 %4%5;")
          .arg(table, c.name, columnType, c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"), dflt);
  }
  return {};
}

// MySQL and SQL Server restate the whole column type to change nullability, hence the label;
// PostgreSQL drops the constraint by itself and ignores it. SQLite has no ALTER COLUMN, so it
// yields an empty string.
QString makeNullable(const QString& table, const QString& column, const QString& label, DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP NOT NULL;").arg(table, column);
    case DatabaseType::mysql:
      return QStringLiteral("ALTER TABLE %1 MODIFY %2 %3 NULL;").arg(table, column, typeOf(label, type, table, column));
    case DatabaseType::sqlServer:
      return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 NULL;")
          .arg(table, column, typeOf(label, type, table, column));
    case DatabaseType::sqlite:
      break;
  }
  return {};
}

// PostgreSQL keeps the column's nullability when the type changes, so notNull matters just to
// MySQL and SQL Server, whose statements must spell it out. SQLite integers already hold 64 bits,
// so nothing is generated there.
QString widenToBigint(const QString& table, const QString& column, bool notNull, DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE BIGINT;").arg(table, column);
    case DatabaseType::mysql:
      // MODIFY replaces the full definition, and a default not repeated here would be lost, which
      // is why the NOT NULL form restates DEFAULT 0.
      return QStringLiteral("ALTER TABLE %1 MODIFY %2 BIGINT %3;")
          .arg(table, column, notNull ? QStringLiteral("NOT NULL DEFAULT 0") : QStringLiteral("NULL"));
    case DatabaseType::sqlServer:
      return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 BIGINT %3;")
          .arg(table, column, notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    case DatabaseType::sqlite:
      break;
  }
  return {};
}

QStringList buildVersion(int version, DatabaseType type) {
  const char* script = versionScript(version);
  // A version without a script gives an empty list, not an error.
  if (!script) return {};
  const QStringList lines = QString::fromUtf8(script).split(QLatin1Char('\n'));
  const QSet<DatabaseType> all{DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql,
                               DatabaseType::sqlServer};
  // Both settings take effect from the line that sets them onwards, so moving a default or
  // sqlite-add-notnull line changes the meaning of the lines between its old and new places.
  QSet<DatabaseType> defaults = all;
  bool sqliteKeepsNotNull = false;
  QStringList out;
  // Starts at 1 to skip the header line.
  for (int i = 1; i < lines.size(); ++i) {
    const QString line = lines.at(i).trimmed();
    if (line.isEmpty()) continue;
    const int space = line.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    const Head head = parseHead(word, defaults, version, line);
    // Lines for other engines still go through the command and argument count checks; just the
    // output depends on this flag.
    const bool mine = head.engines.contains(type);
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (head.command == QLatin1String("default")) {
      defaults = parseEngines(rest, version, line);
    } else if (head.command == QLatin1String("sqlite-add-notnull")) {
      sqliteKeepsNotNull = true;
    } else if (head.command == QLatin1String("table")) {
      if (args.size() != 1) badLine(version, line);
      QStringList definitions;
      QString key;
      // Advances the outer index through the table body and stops on "end", which the outer loop's
      // increment then steps over. The body is consumed for every engine, otherwise its columns
      // would be read as commands. A blank line inside it fails in parseColumn, unlike blank lines
      // between commands.
      for (++i; i < lines.size() && lines.at(i).trimmed() != QLatin1String("end"); ++i) {
        const QString col = lines.at(i).trimmed();
        // A line starting with "key " becomes a table-level PRIMARY KEY, for example "key a, b"
        // gives PRIMARY KEY (a, b). A column therefore cannot itself be named key.
        if (col.startsWith(QLatin1String("key "))) {
          key = col.mid(4).trimmed();
        } else {
          definitions << columnDefinition(args.value(0), parseColumn(col, version, col), type);
        }
      }
      // Reaching the end of the script means the closing "end" is absent.
      if (i >= lines.size()) badLine(version, line);
      if (!key.isEmpty()) definitions << QStringLiteral("PRIMARY KEY (%1)").arg(key);
      if (mine) out << createTableStatement(args.at(0), definitions, type);
    } else if (head.command == QLatin1String("index")) {
      if (args.size() < 3) badLine(version, line);
      // The remaining words are joined again so that a column list may contain spaces, such as "a,
      // b DESC".
      if (mine) out << createIndex(args.at(0), args.at(1), args.mid(2).join(QLatin1Char(' ')), type);
    } else if (head.command == QLatin1String("add")) {
      const int firstSpace = rest.indexOf(QLatin1Char(' '));
      if (firstSpace < 0) badLine(version, line);
      if (mine)
        out << addColumn(rest.left(firstSpace), parseColumn(rest.mid(firstSpace + 1), version, line), type,
                         sqliteKeepsNotNull);
    } else if (head.command == QLatin1String("nullable")) {
      // The type label may be omitted only when PostgreSQL is the sole engine, whether chosen by
      // brackets or by the current default.
      if (args.size() < 2 || (args.size() < 3 && head.engines != QSet<DatabaseType>{DatabaseType::postgresql}))
        badLine(version, line);
      if (mine) out << makeNullable(args.at(0), args.at(1), args.value(2), type);
    } else if (head.command == QLatin1String("bigint")) {
      if (args.size() != 3) badLine(version, line);
      // The third word is mandatory, and any value other than "notnull" means nullable.
      if (mine) out << widenToBigint(args.at(0), args.at(1), args.at(2) == QLatin1String("notnull"), type);
    } else if (head.command == QLatin1String("sql")) {
      if (rest.isEmpty()) badLine(version, line);
      if (mine) out << rest;
    } else {
      badLine(version, line);
    }
  }
  return out;
}

}  // namespace

// Gives the type from the label alone. For example text(40) becomes TEXT on SQLite, NVARCHAR(40)
// on SQL Server and VARCHAR(40) elsewhere; decimal(10,2) becomes REAL, NUMERIC(10,2) on PostgreSQL
// and DECIMAL(10,2) on the other two. An unknown label throws.
QString typeOf(const QString& label, DatabaseType type) {
  static const QRegularExpression sized(QStringLiteral(R"(^text\((\d+)\)$)"));
  static const QRegularExpression decimal(QStringLiteral(R"(^decimal\((\d+),(\d+)\)$)"));
  if (label == QLatin1String("key"))
    return pick(type, "TEXT PRIMARY KEY", "TEXT PRIMARY KEY", "VARCHAR(64) PRIMARY KEY", "NVARCHAR(64) PRIMARY KEY");
  if (label == QLatin1String("serial"))
    return pick(type, "INTEGER PRIMARY KEY AUTOINCREMENT", "SERIAL PRIMARY KEY", "BIGINT AUTO_INCREMENT PRIMARY KEY",
                "BIGINT IDENTITY(1,1) PRIMARY KEY");
  if (label == QLatin1String("short")) return pick(type, "TEXT", "VARCHAR(64)", "VARCHAR(64)", "NVARCHAR(64)");
  if (label == QLatin1String("medium")) return pick(type, "TEXT", "VARCHAR(255)", "VARCHAR(255)", "NVARCHAR(255)");
  if (label == QLatin1String("long")) return pick(type, "TEXT", "TEXT", "LONGTEXT", "NVARCHAR(MAX)");
  if (label == QLatin1String("text")) return pick(type, "TEXT", "TEXT", "TEXT", "NVARCHAR(MAX)");
  if (label == QLatin1String("integer")) return pick(type, "INTEGER", "BIGINT", "BIGINT", "BIGINT");
  if (label == QLatin1String("int")) return pick(type, "INTEGER", "INT", "INT", "INT");
  if (label == QLatin1String("real")) return pick(type, "REAL", "DOUBLE PRECISION", "DOUBLE", "FLOAT");
  if (const auto m = sized.match(label); m.hasMatch()) {
    const QString n = m.captured(1);
    return type == DatabaseType::sqlite      ? QStringLiteral("TEXT")
           : type == DatabaseType::sqlServer ? QStringLiteral("NVARCHAR(%1)").arg(n)
                                             : QStringLiteral("VARCHAR(%1)").arg(n);
  }
  if (const auto m = decimal.match(label); m.hasMatch()) {
    const QString ps = m.captured(1) + QLatin1Char(',') + m.captured(2);
    return type == DatabaseType::sqlite       ? QStringLiteral("REAL")
           : type == DatabaseType::postgresql ? QStringLiteral("NUMERIC(%1)").arg(ps)
                                              : QStringLiteral("DECIMAL(%1)").arg(ps);
  }
  throw AppException(QStringLiteral("Tipo desconhecido no roteiro de migração: %1").arg(label));
}

// The declared width overrides the one in the label. If 80 is declared for a MySQL key column,
// "VARCHAR(64) PRIMARY KEY" becomes "VARCHAR(80) PRIMARY KEY", the second capture carrying the
// suffix over. Non-text types and widths of zero or less keep the base. Statements are built on
// demand, so changing a declared width also changes what older versions generate.
QString typeOf(const QString& label, DatabaseType type, const QString& table, const QString& column) {
  const QString base = typeOf(label, type);
  if (type != DatabaseType::postgresql && type != DatabaseType::mysql) return base;
  static const QRegularExpression text(QStringLiteral(R"(^(TEXT|LONGTEXT|VARCHAR\(\d+\))( PRIMARY KEY)?$)"));
  const auto m = text.match(base);
  if (!m.hasMatch()) return base;
  // both servers take a text's width from the one declaration; an unbounded one keeps the label's
  const int width = LargurasTextoServidor::declarada(table, column);
  return width > 0 ? QStringLiteral("VARCHAR(%1)").arg(width) + m.captured(2) : base;
}

// Built once, on the first call. Versions must run from 1 to kScriptedVersions without gaps: an
// absent script reads as an empty header and throws here.
const QList<Migration>& migrations() {
  static const QList<Migration> list = [] {
    QList<Migration> out;
    for (int v = 1; v <= kScriptedVersions; ++v) {
      const QString first = QString::fromUtf8(versionScript(v)).section(QLatin1Char('\n'), 0, 0);
      const QStringList words = first.split(QLatin1Char(' '));
      // The split keeps empty parts, so the header needs single spaces. "version 3 add notes"
      // gives version 3 with the text "add notes", everything from the third word on.
      if (words.size() < 3 || words.at(0) != QLatin1String("version") || words.at(1).toInt() != v) badLine(v, first);
      out.append({v, first.section(QLatin1Char(' '), 2)});
    }
    return out;
  }();
  return list;
}

// Parses the script anew on each call; nothing is cached.
QStringList statementsFor(int version, DatabaseType type) { return buildVersion(version, type); }

}  // namespace ServerMigrationScript
