#pragma once

#include <QString>

// Console logger of the online-billing services: one line per call with a level prefix.
// The message is printed as given (not masked); line breaks inside it become blanks.
class AppLogger {
 public:
  static void error(const QString& message);  // "[ERROR] " + message
  static void info(const QString& message);   // "[INFO] " + message
  static void warn(const QString& message);   // "[WARN] " + message
};
