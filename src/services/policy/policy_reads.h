#pragma once

#include <QString>
#include <QVariantList>

#include "core/database/interfaces/database_executor.h"

// Guarded reads of the dependency graph and the operation policy. A read that fails refuses
// the operation (OperationPolicyViolationException) instead of being taken as "nothing
// depends on it". A table that does not exist yet is found through the catalogue before any
// statement touches it, so no failed statement is ever needed to learn it: on a server engine
// that would abort the surrounding transaction.
namespace PolicyReads {

// `consoleText` is the component's fixed console text (the error follows it); `what` names,
// in Portuguese, what could not be checked ("as contas a receber da venda").
bool tableExists(DatabaseExecutor& db, const QString& table, const QString& consoleText, const QString& what);

DbRows rows(DatabaseExecutor& db, const QString& sql, const QVariantList& args, const QString& consoleText,
            const QString& what);

// The refusal for a read that failed.
[[noreturn]] void refuse(const QString& consoleText, const QString& what, const QString& error);

// Column helpers: a missing or null value reads as none / 0.
QString text(const DbRow& row, const char* column);
qint64 integer(const DbRow& row, const char* column);
double real(const DbRow& row, const char* column);

}  // namespace PolicyReads
