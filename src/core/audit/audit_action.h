#pragma once

#include <QString>

// The kind of operation an audit row records; `auditActionText` is what column `acao` holds.
enum class AuditAction { create, update, softDelete, cancel, reverse, approve, exportData };

// Who caused an event; `auditSourceText` is what column `source` holds.
enum class AuditSource { user, system };

QString auditActionText(AuditAction action);
QString auditSourceText(AuditSource source);
