/*
 * Picks a server column type for an SQLite one by testing the trimmed, upper-cased name.
 */
#pragma once

#include <QString>

// The server engines' mapping of an SQLite column type (first match wins).
namespace ServerTypeMap {
// The dialects fill this by position, so the order of the fields is part of the contract.
struct Names {
  const char* text;
  const char* blob;
  const char* decimal;
  const char* real;
  const char* boolean;
};
// A declared size is not kept: DECIMAL(10,2) returns the engine's own `decimal` name. A type that
// no test recognises becomes text.
inline QString map(const QString& sqliteType, const Names& n) {
  const QString t = sqliteType.trimmed().toUpper();
  if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) return QStringLiteral("BIGINT");
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return QString::fromLatin1(n.text);
  if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY"))) return QString::fromLatin1(n.blob);
  if (t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("NUMERIC")))
    return QString::fromLatin1(n.decimal);
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOAT"))) return QString::fromLatin1(n.real);
  if (t == QLatin1String("BOOLEAN")) return QString::fromLatin1(n.boolean);
  return QString::fromLatin1(n.text);
}
}  // namespace ServerTypeMap
