#include "widgets/detail/app_state_panels.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/widgets/app_spinner.h"
#include "widgets/button/app_button.h"

namespace {

QLabel* circleIcon(const QString& glyph, const QString& fill, const QString& color, QWidget* parent) {
  auto* icon = new QLabel(MaterialIcons::glyph(glyph), parent);
  icon->setFont(MaterialIcons::font(28));
  icon->setFixedSize(56, 56);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:28px;").arg(fill, color));
  return icon;
}

QLabel* centredText(const QString& css, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet(css);
  return label;
}

QVBoxLayout* centredColumn(QWidget* w) {
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(32, 32, 32, 32);
  col->setSpacing(0);
  col->addStretch(1);
  return col;
}

}  // namespace

AppEmptyState::AppEmptyState(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appEmptyState"));
  auto* col = centredColumn(this);
  icon_ = circleIcon(options_.icon, QStringLiteral("#F1F5F9"), QStringLiteral("#94A3B8"), this);
  col->addWidget(icon_, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  title_ = centredText(QStringLiteral("color:#0F172A; font-size:15px; font-weight:700;"), this);
  title_->setObjectName(QStringLiteral("emptyTitle"));
  col->addWidget(title_);
  message_ = centredText(QStringLiteral("color:#64748B; font-size:13px; margin-top:6px;"), this);
  message_->setObjectName(QStringLiteral("emptyMessage"));
  message_->setMaximumWidth(380);
  col->addWidget(message_, 0, Qt::AlignHCenter);
  button_ = AppButton::primary(QString(), {}, this);
  button_->setIconName(QStringLiteral("add_rounded"));
  col->addSpacing(20);
  col->addWidget(button_, 0, Qt::AlignHCenter);
  col->addStretch(1);
  refresh();
}

void AppEmptyState::setTexts(const QString& icon, const QString& title, const QString& message) {
  options_.icon = icon;
  options_.title = title;
  options_.message = message;
  refresh();
}

void AppEmptyState::setAction(const QString& label, std::function<void()> onAction) {
  options_.actionLabel = label;
  options_.onAction = std::move(onAction);
  refresh();
}

void AppEmptyState::refresh() {
  icon_->setText(MaterialIcons::glyph(options_.icon));
  title_->setText(options_.title);
  message_->setText(options_.message);
  message_->setVisible(!options_.message.isEmpty());
  const bool hasAction = !options_.actionLabel.isEmpty() && options_.onAction;
  button_->setLabel(options_.actionLabel);
  button_->setOnPressed(options_.onAction);
  button_->setVisible(hasAction);
}

AppErrorState::AppErrorState(const QString& title, const QString& message, std::function<void()> onRetry,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appErrorState"));
  auto* col = centredColumn(this);
  col->addWidget(
      circleIcon(QStringLiteral("error_outline_rounded"), QStringLiteral("#FEF2F2"), QStringLiteral("#DC2626"), this),
      0, Qt::AlignHCenter);
  col->addSpacing(16);
  auto* titleLabel = centredText(QStringLiteral("color:#0F172A; font-size:15px; font-weight:700;"), this);
  titleLabel->setObjectName(QStringLiteral("errorTitle"));
  titleLabel->setText(title);
  col->addWidget(titleLabel);
  message_ = centredText(QStringLiteral("color:#64748B; font-size:13px; margin-top:6px;"), this);
  message_->setObjectName(QStringLiteral("errorMessage"));
  message_->setMaximumWidth(380);
  col->addWidget(message_, 0, Qt::AlignHCenter);
  col->addSpacing(20);
  retry_ = AppButton::secondary(QStringLiteral("Tentar novamente"), std::move(onRetry), this);
  retry_->setIconName(QStringLiteral("refresh_rounded"));
  col->addWidget(retry_, 0, Qt::AlignHCenter);
  col->addStretch(1);
  setMessage(message);
}

void AppErrorState::setMessage(const QString& message) {
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
}

AppLoadingState::AppLoadingState(const QString& message, QWidget* parent, int spinnerSize) : QWidget(parent) {
  setObjectName(QStringLiteral("appLoadingState"));
  auto* col = centredColumn(this);
  spinner_ = new AppSpinner(spinnerSize, this);
  spinner_->setStrokeWidth(3);
  spinner_->setColor(AppColors::primary());
  col->addWidget(spinner_, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  message_ = centredText(QStringLiteral("color:#64748B; font-size:14px; font-weight:500;"), this);
  message_->setObjectName(QStringLiteral("loadingMessage"));
  col->addWidget(message_);
  col->addStretch(1);
  setMessage(message);
}

void AppLoadingState::setMessage(const QString& message) { message_->setText(message); }
