#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The running version, reported wherever it is compared or sent (update check, session
// records, synchronisation headers, schema parity, installer records).
namespace AppVersion {
inline constexpr const char* kVersion = "2.6.68";
inline constexpr int kBuildNumber = 192;
inline constexpr const char* kFullVersion = "2.6.68+192";

inline QString version() { return QString::fromLatin1(kVersion); }
inline QString fullVersion() { return QString::fromLatin1(kFullVersion); }
// Local time; the update screen shows it when no installation date is recorded.
inline QDateTime releaseDate() { return QDateTime(QDate(2026, 11, 25), QTime(22, 55), Qt::LocalTime); }
}  // namespace AppVersion
