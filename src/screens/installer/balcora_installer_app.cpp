#include "screens/installer/balcora_installer_app.h"

#include <QLabel>
#include <QVBoxLayout>

BalcoraInstallerApp::BalcoraInstallerApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BalcoraInstallerApp"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Instalador - Balcora"), this);
  title->setStyleSheet(QStringLiteral("font-size:22px; font-weight:bold; color:#0F172A;"));
  auto* text = new QLabel(QStringLiteral("O instalador não está disponível nesta versão."), this);
  text->setStyleSheet(QStringLiteral("font-size:14px; color:#475569;"));
  layout->addStretch();
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch();
}
