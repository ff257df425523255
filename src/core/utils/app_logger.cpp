/*
 * Prefixes each message with its level and hands it to Log::writeLine(), whose first argument is
 * true for errors and warnings.
 */
#include "core/utils/app_logger.h"

#include "core/utils/log.h"

void AppLogger::error(const QString& message) { Log::writeLine(true, QStringLiteral("[ERROR] ") + message); }

void AppLogger::info(const QString& message) { Log::writeLine(false, QStringLiteral("[INFO] ") + message); }

void AppLogger::warn(const QString& message) { Log::writeLine(true, QStringLiteral("[WARN] ") + message); }
