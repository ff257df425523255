#pragma once

#include <QString>

// Product identity shown in titles and sent to peers.
namespace AppInfo {
inline QString productName() { return QStringLiteral("Balcora"); }
inline QString version() { return QStringLiteral("2.6.68+192"); }
}  // namespace AppInfo
