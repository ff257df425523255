/*
 * Turns an exception from the database executor into a single logged refusal, and reads columns
 * out of the returned rows with a neutral default. Both guarded reads end in the same throw, so a
 * caller that gets a value back knows the statement ran. Only std::exception is converted;
 * anything else passes through unchanged.
 */
#include "services/policy/policy_reads.h"

#include "core/audit/operation_policy_violation.h"
#include "core/utils/log.h"

#include <exception>

namespace PolicyReads {

void refuse(const QString& consoleText, const QString& what, const QString& error) {
  Log::warn(consoleText + error);
  throw OperationPolicyViolationException(
      QStringLiteral("Não foi possível verificar %1. A operação foi recusada para não ignorar registros dependentes; "
                     "tente novamente ou contate o suporte.")
          .arg(what));
}

bool tableExists(DatabaseExecutor& db, const QString& table, const QString& consoleText, const QString& what) {
  try {
    return db.hasTable(table);
  } catch (const std::exception& e) {
    // refuse never returns, so this path needs no value of its own.
    refuse(consoleText, what, QString::fromUtf8(e.what()));
  }
}

DbRows rows(DatabaseExecutor& db, const QString& sql, const QVariantList& args, const QString& consoleText,
            const QString& what) {
  try {
    return db.rawQuery(sql, args);
  } catch (const std::exception& e) {
    refuse(consoleText, what, QString::fromUtf8(e.what()));
  }
}

QString text(const DbRow& row, const char* column) {
  const QVariant v = row.value(QString::fromLatin1(column));
  if (!v.isValid() || v.isNull()) return {};
  return v.toString();
}

qint64 integer(const DbRow& row, const char* column) {
  const QVariant v = row.value(QString::fromLatin1(column));
  if (!v.isValid() || v.isNull()) return 0;
  // Going through double lets text and fractional columns convert too, cutting toward zero (2.9
  // gives 2); whole numbers beyond 2^53 lose exactness.
  return static_cast<qint64>(v.toDouble());
}

double real(const DbRow& row, const char* column) {
  const QVariant v = row.value(QString::fromLatin1(column));
  if (!v.isValid() || v.isNull()) return 0.0;
  return v.toDouble();
}

}  // namespace PolicyReads
