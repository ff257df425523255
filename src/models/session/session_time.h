#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Session rows carry local time without a zone suffix.
namespace SessionTime {
QString toText(const QDateTime& t);    // empty null text for an invalid time
QVariant toValue(const QDateTime& t);  // NULL for an invalid time
QDateTime parse(const QVariant& v);    // invalid for missing or unreadable text
QString text(const QVariant& v);       // any value as text ("" for null)
}  // namespace SessionTime
