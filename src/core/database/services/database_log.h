#pragma once

#include <QDebug>
#include <QString>

// One console line per event, the component's bracketed tag first.
inline void databaseLog(const QString& line) { qInfo().noquote() << line; }
