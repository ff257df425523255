#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// Saves a picture of the widget when BALCORA_SCREENSHOTS_DIR names a folder (to look at a
// screen as a person would); does nothing otherwise.
inline void saveScreenshot(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("BALCORA_SCREENSHOTS_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
