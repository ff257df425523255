#pragma once

#include "core/utils/log.h"

#include <QString>

// One console line per event, the component's bracketed tag first, through the shared
// logger (which masks secrets and addresses).
inline void databaseLog(const QString& line) { Log::info(line); }
