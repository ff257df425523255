#include "core/widgets/app_loading_indicator.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/widgets/app_spinner.h"
#include "widgets/button/app_button.h"

AppLoadingIndicator::AppLoadingIndicator(const QString& message, int size, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appLoadingIndicator"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(14);
  col->addStretch(1);
  auto* spinner = new AppSpinner(size, this);
  spinner->setStrokeWidth(2.8);
  spinner->setColor(QColor(0x1D, 0x5F, 0xE0));
  col->addWidget(spinner, 0, Qt::AlignHCenter);
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("loadingMessage"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  col->addWidget(text);
  col->addStretch(1);
}

EmptyState::EmptyState(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyState"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addStretch(1);
  auto* icon = new QLabel(MaterialIcons::glyph(options.icon), this);
  icon->setObjectName(QStringLiteral("emptyStateIcon"));
  icon->setFont(MaterialIcons::font(40));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(80, 80);  // 40 px glyph with 20 px all round
  col->addWidget(icon, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  auto* title = new QLabel(options.title, this);
  title->setObjectName(QStringLiteral("emptyStateTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  col->addWidget(title);
  if (!options.subtitle.isEmpty()) {
    col->addSpacing(4);
    auto* sub = new QLabel(options.subtitle, this);
    sub->setObjectName(QStringLiteral("emptyStateSubtitle"));
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    col->addWidget(sub);
  }
  if (!options.actionLabel.isEmpty() && options.onAction) {
    col->addSpacing(20);
    col->addWidget(AppButton::primary(options.actionLabel, options.onAction, this), 0, Qt::AlignHCenter);
  }
  col->addStretch(1);
}
