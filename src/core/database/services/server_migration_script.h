#pragma once

#include "core/database/models/database_type.h"

#include <QString>
#include <QStringList>

// The numbered server migrations 1 to 22, kept as data (server_migration_data.cpp) and turned
// into each engine's statements here. A script is a version line followed by one statement per
// line (or per block for tables), in the order they run:
//   version N description
//   default SEL                    engines of the lines below that name none (else all)
//   sqlite-add-notnull             added columns keep NOT NULL on SQLite too
//   table NAME ... end             create table; column lines "name label [pk] [nn] [unique] [= default]",
//                                  "key a, b" for a composite key
//   index[SEL] NAME TABLE a, b     create index
//   add[SEL] TABLE COLUMN LABEL [nn|nn-my] [= default]
//   nullable[SEL] TABLE COLUMN [LABEL]   let the column hold NULL (LABEL restated on MySQL/SQL Server)
//   bigint[SEL] TABLE COLUMN null|notnull  widen to BIGINT
//   sql[SEL] TEXT                  a statement as written
// SEL is a comma list of lite, pg, my, ms, servers, all. Labels: key, serial, short, medium,
// text(n), long, text, integer, int, real, decimal(p,s).
namespace ServerMigrationScript {

inline constexpr int kScriptedVersions = 22;

struct Migration {
  int version = 0;
  QString description;
};

// The raw script of a version (1 to kScriptedVersions); nullptr outside.
const char* versionScript(int version);

// Versions 1 to 22 with their descriptions, in order.
const QList<Migration>& migrations();

// The statements of a version for an engine, in order; empty outside 1 to 22. Throws
// AppException on a script line it cannot read.
QStringList statementsFor(int version, DatabaseType type);

// The type text of a label on an engine ("short" -> "VARCHAR(64)" on PostgreSQL).
QString typeOf(const QString& label, DatabaseType type);
// The same for a column of a table: on PostgreSQL and MariaDB a text takes the width the program
// declares for it (LargurasTextoServidor::declarada), where it declares one.
QString typeOf(const QString& label, DatabaseType type, const QString& table, const QString& column);

}  // namespace ServerMigrationScript
