#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class DatabaseExecutor;

// Each row as DatabaseExecutor::insert writes it, in order, several rows to a statement: rows
// that follow one another with the same columns share one text built once (a note's 990 items
// are about 40 statements, not 990). A failing row fails the call; run it inside a transaction
// to keep the rows all or nothing.
void inserirLinhas(DatabaseExecutor& db, const QString& table, const QList<QVariantMap>& rows);
// The same for rows given as their values in the order of `columns`, all with those columns.
void inserirLinhas(DatabaseExecutor& db, const QString& table, const QStringList& columns,
                   const QList<QVariantList>& rows);
