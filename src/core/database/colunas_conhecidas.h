#pragma once

#include <QSet>
#include <QString>

class DatabaseExecutor;

// A table's columns learned once per connection and structure version: a writer that asks for
// them per row or per call (a settlement, each item of a goods entry) read the catalogue again
// each time. On a SQLite file the answer is kept per connection until any connection of this
// process opens, closes or changes a structure; a server's connection keeps its own (forgotten
// on reconnect and on its own change of structure).
namespace ColunasConhecidas {

// The lower-case names of the table's columns; empty when it does not exist (asked again then).
QSet<QString> de(DatabaseExecutor& db, const QString& tabela);

// A SQLite connection of this process opened, closed, or ran a change of structure.
void estruturaMudou();

}  // namespace ColunasConhecidas
