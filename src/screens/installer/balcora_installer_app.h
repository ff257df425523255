#pragma once

#include <QWidget>

// The installer application of "--installer" in its least form; the installer feature
// replaces it.
class BalcoraInstallerApp : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BalcoraInstallerApp)

 public:
  explicit BalcoraInstallerApp(QWidget* parent = nullptr);
};
