/*
 * Converts values between the program and the engines, and hands out the dialect of each engine.
 * Arguments go out through formatValue, which turns dates and times into text and passes the rest
 * to normalizeValue; rows come back through normalizeRow, which uses normalizeValue alone. The
 * dialects are shared constants that live until the program ends.
 */
#include "core/database/dialects/database_dialect.h"

#include "core/database/dialects/mysql_dialect.h"
#include "core/database/dialects/postgresql_dialect.h"
#include "core/database/dialects/sql_server_dialect.h"
#include "core/database/dialects/sqlite_dialect.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

DatabaseDialect::~DatabaseDialect() = default;

// Types outside the listed cases end as their text form. true becomes the integer 1, so a flag
// compares the same whether an engine returned it as a boolean or as a number.
QVariant DatabaseDialect::normalizeValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QVariant();
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return QVariant(qlonglong(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return QVariant(v.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
      return QVariant(v.toDouble());
    case QMetaType::QByteArray:
    case QMetaType::QString:
      return v;
    default:
      return QVariant(v.toString());
  }
}

QVariant DatabaseDialect::formatValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QVariant();
  // Dates must be caught before normalizeValue, whose text fallback makes no UTC conversion. 21:30
  // on 1 May 2024 at -03:00 goes out as 2024-05-02T00:30:00.000Z; a QDate has no zone and keeps
  // its day.
  switch (v.metaType().id()) {
    case QMetaType::QDateTime:
      return v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
      return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
      return v.toTime().toString(Qt::ISODateWithMs);
    default:
      return normalizeValue(v);
  }
}

DbRow DatabaseDialect::normalizeRow(const DbRow& row) const {
  DbRow out;
  for (auto it = row.cbegin(); it != row.cend(); ++it) out.insert(it.key(), normalizeValue(it.value()));
  return out;
}

QVariantList DatabaseDialect::formatArguments(const QVariantList& args) const {
  QVariantList out;
  out.reserve(args.size());
  for (const QVariant& a : args) out << formatValue(a);
  return out;
}

const DatabaseDialect& DatabaseDialect::forType(DatabaseType type) {
  static const SqliteDialect sqlite;
  static const PostgreSQLDialect pg;
  static const MySqlDialect mysql;
  static const SqlServerDialect mssql;
  // The sqlite case leaves the switch and shares the final return, so a value outside the enum
  // also gets SQLite.
  switch (type) {
    case DatabaseType::postgresql:
      return pg;
    case DatabaseType::mysql:
      return mysql;
    case DatabaseType::sqlServer:
      return mssql;
    case DatabaseType::sqlite:
      break;
  }
  return sqlite;
}
