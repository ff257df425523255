/*
 * Sets the installer window's title and look and fills it with one BalcoraInstallerScreen, passing
 * the service on; a null service makes that screen fall back to InstallerService::instance().
 */
#include "screens/installer/balcora_installer_app.h"

#include "screens/installer/balcora_installer_screen.h"

#include <QVBoxLayout>

BalcoraInstallerApp::BalcoraInstallerApp(QWidget* parent, InstallerService* servico) : QWidget(parent) {
  setObjectName(QStringLiteral("BalcoraInstallerApp"));
  setWindowTitle(QStringLiteral("Instalador - Balcora"));
  setStyleSheet(QStringLiteral("QWidget#BalcoraInstallerApp{background:#EEF3FB;} * {font-family:'Inter';}"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  BalcoraInstallerScreen::Dependencias d;
  d.servico = servico;
  layout->addWidget(new BalcoraInstallerScreen(std::move(d), this));
}
