/*
 * Lays out a centred notice, an icon over the module's name over a fixed sentence, all in the
 * constructor; nothing changes afterwards. The optional onBack callback decides whether the page
 * also gets a button and a keyboard way back.
 */
#include "screens/main_layout/modulo_indisponivel_page.h"

#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"

#include "widgets/button/app_button.h"

#include <QLabel>
#include <QVBoxLayout>

ModuloIndisponivelPage::ModuloIndisponivelPage(const QString& titulo, QWidget* parent, std::function<void()> onBack)
    : QWidget(parent), titulo_(titulo) {
  setObjectName(QStringLiteral("ModuloIndisponivelPage"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(32, 32, 32, 32);
  root->setSpacing(10);
  // The free height is split one part above and two below (the closing stretch), so with 300 spare
  // pixels the icon starts about 100 down.
  root->addStretch(1);

  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("construction")), this);
  icon->setFont(MaterialIcons::font(44));
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("color:#94A3B8; background:transparent;"));
  root->addWidget(icon);

  auto* title = new QLabel(titulo, this);
  title->setObjectName(QStringLiteral("moduloIndisponivelTitulo"));
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("color:#0F172A; font-size:20px; font-weight:bold; background:transparent;"));
  root->addWidget(title);

  auto* text = new QLabel(QStringLiteral("Este módulo ainda não está disponível nesta versão."), this);
  text->setObjectName(QStringLiteral("moduloIndisponivelTexto"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color:#64748B; font-size:14px; background:transparent;"));
  root->addWidget(text);
  // An empty callback leaves out the button, the shortcut and the filled background. With one, the
  // button and the shortcut run the same function.
  if (onBack) {
    setAutoFillBackground(true);
    auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), onBack);
    voltar->setIconName(QStringLiteral("arrow_back"));
    voltar->setObjectName(QStringLiteral("moduloIndisponivelVoltar"));
    root->addSpacing(12);
    root->addWidget(voltar, 0, Qt::AlignHCenter);
    AppScreenShortcutActions teclas;  // only while this page is the one shown
    teclas.onBack = AppAction([onBack] { onBack(); });
    new AppScreenShortcuts(this, std::move(teclas));
  }
  root->addStretch(2);
}
