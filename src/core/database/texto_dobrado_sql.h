#pragma once

#include <QString>

#include "core/database/interfaces/database_executor.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/database/texto_dobrado.h"

// A search that sets accents and case aside the same way on SQLite, PostgreSQL and MariaDB: the
// stored text folded in SQL by the engine's own means with one table (TextoDobrado), the typed
// text folded alike here and bound as a parameter (nothing typed reaches the SQL text).
namespace TextoDobradoSql {

// The column (or expression) of `d`'s engine in lower case without accents. A file: the function
// every connection registers; PostgreSQL: translate(); otherwise one REPLACE() per letter (both
// cases: a server's LOWER depends on its locale).
inline QString coluna(const DatabaseExecutor& d, const QString& expressao) {
  const QString minusculo = QStringLiteral("LOWER(") + expressao + QLatin1Char(')');
  const auto* servidor = dynamic_cast<const ServerDatabaseProxy*>(&d);
  const DatabaseType tipo = servidor ? servidor->connection().type() : DatabaseType::sqlite;
  if (tipo == DatabaseType::sqlite && (servidor || isSqliteExecutor(d)))
    return QStringLiteral("dobrar_texto(") + expressao + QLatin1Char(')');
  if (tipo == DatabaseType::postgresql) {
    QString de, para;
    for (const TextoDobrado::Troca& t : TextoDobrado::kTrocas)
      for (const QChar c : QStringView(t.de)) {
        de += c;
        para += QLatin1Char(t.para);
      }
    return QStringLiteral("translate(%1, '%2', '%3')").arg(minusculo, de, para);
  }
  QString e = minusculo;
  for (const TextoDobrado::Troca& t : TextoDobrado::kTrocas)
    for (const QChar c : QStringView(t.de))
      e = QStringLiteral("REPLACE(") + e + QStringLiteral(", '") + c + QStringLiteral("', '") + QLatin1Char(t.para) +
          QStringLiteral("')");
  return e;
}

// The typed text folded as coluna() folds a stored one.
inline QString termo(const QString& texto) { return TextoDobrado::dobrar(texto); }

// What follows "LIKE ?" when the pattern comes from contendo().
inline constexpr const char* kEscape = " ESCAPE '!'";

// "%texto%" folded, its own '%', '_' and '!' taken literally.
inline QString contendo(const QString& texto) {
  QString out = QStringLiteral("%");
  for (const QChar c : termo(texto.trimmed())) {
    if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
    out += c;
  }
  return out + QLatin1Char('%');
}

// "<expressao folded> LIKE ? ESCAPE '!'" (a NULL reads as ''): bind contendo() of the typed text.
inline QString contem(const DatabaseExecutor& d, const QString& expressao) {
  return coluna(d, QStringLiteral("COALESCE(") + expressao + QStringLiteral(", '')")) + QStringLiteral(" LIKE ?") +
         QLatin1String(kEscape);
}

}  // namespace TextoDobradoSql
