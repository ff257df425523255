/*
 * Translates the audit enums into the fixed texts stored in the database, so changing a text here
 * would no longer match rows already written.
 */
#include "core/audit/audit_action.h"

QString auditActionText(AuditAction action) {
  switch (action) {
    case AuditAction::create:
      return QStringLiteral("CREATE");
    case AuditAction::update:
      return QStringLiteral("UPDATE");
    case AuditAction::softDelete:
      return QStringLiteral("SOFT_DELETE");
    case AuditAction::cancel:
      return QStringLiteral("CANCEL");
    case AuditAction::reverse:
      return QStringLiteral("REVERSE");
    case AuditAction::approve:
      return QStringLiteral("APPROVE");
    case AuditAction::exportData:
      return QStringLiteral("EXPORT");
  }
  // Reached only by a value outside the enum, since the switch covers every enumerator.
  return QStringLiteral("UPDATE");
}

QString auditSourceText(AuditSource source) {
  return source == AuditSource::system ? QStringLiteral("SYSTEM") : QStringLiteral("USER");
}
