#pragma once

#include <QString>

// The shared console logger: one line per event, starting with the component's tag
// ("[SYNC] ..."), masked by SanitizadorLog before it is printed. info goes to standard
// output, warn and error to standard error.
namespace Log {

void info(const QString& line);
void warn(const QString& line);
void error(const QString& line);

// Writes `line` as exactly one line (line breaks become blanks) in a single write.
// Used by the loggers; not masked.
void writeLine(bool toStderr, const QString& line);

// A receiver that may take a finished line instead of the console (returns true when it did);
// the test runner keeps each test's lines and prints them only when the test fails.
using Desvio = bool (*)(bool toStderr, const QByteArray& line);
Desvio desviar(Desvio desvio);  // returns the one it replaces

}  // namespace Log
