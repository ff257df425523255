#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The CREATE statements of the base tables of a new local file, in creation order, shared
// by the creation and by the text-id rebuild of the column pass.
namespace BaseSchemaDdl {

struct Table {
  QString name;
  QString create;
  QStringList indexes;
};

struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};

const QList<Table>& tables();
const Table* find(const QString& name);

// Columns that the column pass adds to base tables after their creation, in order.
const QList<AddedColumn>& addedColumns();

// Column names of a CREATE TABLE statement, in order.
QStringList columnsOf(const QString& create);

// The table's form today: its base statement with the added columns appended.
QString currentCreate(const Table& table);

}  // namespace BaseSchemaDdl
