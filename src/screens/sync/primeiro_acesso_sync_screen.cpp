#include "screens/sync/primeiro_acesso_sync_screen.h"

#include <QLabel>
#include <QVBoxLayout>

PrimeiroAcessoSyncScreen::PrimeiroAcessoSyncScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PrimeiroAcessoSyncScreen"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Sincronização inicial necessária"), this);
  title->setStyleSheet(QStringLiteral("font-size:22px; font-weight:bold; color:#0F172A;"));
  auto* text = new QLabel(QStringLiteral("Esta empresa e loja ainda não concluíram a primeira carga de dados do "
                                         "servidor central. A sincronização inicial não está disponível nesta versão."),
                          this);
  text->setWordWrap(true);
  text->setMaximumWidth(560);
  text->setStyleSheet(QStringLiteral("font-size:14px; color:#475569;"));
  layout->addStretch();
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch();
}
