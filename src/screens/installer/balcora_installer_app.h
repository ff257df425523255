#pragma once

#include <QWidget>

class InstallerService;

// The installer application of "--installer": its one screen over a light theme of the
// brand blue.
class BalcoraInstallerApp : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BalcoraInstallerApp)

 public:
  explicit BalcoraInstallerApp(QWidget* parent = nullptr, InstallerService* servico = nullptr);
};
