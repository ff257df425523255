#include "core/widgets/app_loading_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/widgets/app_spinner.h"
#include "widgets/button/app_button.h"

AppLoadingIndicator::AppLoadingIndicator(const QString& message, int size, QWidget* parent)
    : AppLoadingIndicator(message, Look{size}, parent) {}

AppLoadingIndicator::AppLoadingIndicator(const QString& message, const Look& look, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appLoadingIndicator"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
  col->setSpacing(look.gap);
  col->addStretch(1);
  spinner_ = new AppSpinner(look.size, this);
  spinner_->setStrokeWidth(look.stroke);
  spinner_->setColor(look.color.value_or(AppColors::primary()));
  col->addWidget(spinner_, 0, Qt::AlignHCenter);
  message_ = new QLabel(message, this);
  message_->setObjectName(QStringLiteral("loadingMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setStyleSheet(
      QStringLiteral("color:#64748B; font-size:%1px; font-weight:%2;").arg(look.fontPx).arg(look.fontWeight));
  col->addWidget(message_);
  col->addStretch(1);
}

void AppLoadingIndicator::setMessage(const QString& message) { message_->setText(message); }
QString AppLoadingIndicator::message() const { return message_->text(); }

// ---------------------------------------------------------------------------------------

EmptyState::EmptyState(Options options, QWidget* parent) : EmptyState(std::move(options), Look{}, parent) {}

EmptyState::EmptyState(Options options, const Look& look, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), look_(look) {
  setObjectName(QStringLiteral("emptyState"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(look_.padding, look_.padding, look_.padding, look_.padding);
  col->setSpacing(0);
  col->addStretch(1);
  icon_ = new QLabel(this);
  icon_->setObjectName(QString::fromLatin1(look_.iconName));
  icon_->setFont(MaterialIcons::font(look_.glyph));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(look_.disc, look_.disc);
  icon_->setStyleSheet(
      QStringLiteral("color:#94A3B8; background-color:#F1F5F9; border-radius:%1px;").arg(look_.disc / 2));
  col->addWidget(icon_, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  title_ = new QLabel(this);
  title_->setObjectName(QString::fromLatin1(look_.titleName));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  title_->setStyleSheet(
      QStringLiteral("color:#0F172A; font-size:%1px; font-weight:%2;").arg(look_.titlePx).arg(look_.titleWeight));
  col->addWidget(title_);
  subtitleSlot_ = new QVBoxLayout;
  subtitleSlot_->setContentsMargins(0, 0, 0, 0);
  col->addLayout(subtitleSlot_);
  buttonSlot_ = new QVBoxLayout;
  buttonSlot_->setContentsMargins(0, 0, 0, 0);
  col->addLayout(buttonSlot_);
  col->addStretch(1);
  refresh();
}

QLabel* EmptyState::subtitleLabel() {
  if (!subtitle_) {
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QString::fromLatin1(look_.subtitleName));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    subtitle_->setStyleSheet(QStringLiteral("color:#64748B; font-size:%1px;").arg(look_.subtitlePx));
    if (look_.subtitleMaxWidth > 0) subtitle_->setMaximumWidth(look_.subtitleMaxWidth);
    // centred by stretches, not by an alignment flag: an aligned item gets its width hint,
    // and the wrapped lines then need more height than the layout gives them
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(subtitle_, 100);
    row->addStretch(1);
    subtitleSlot_->addLayout(row);
  }
  return subtitle_;
}

AppButton* EmptyState::button() {
  if (!button_) {
    button_ = AppButton::primary(QString(), {}, this);
    if (!look_.buttonIcon.isEmpty()) button_->setIconName(look_.buttonIcon);
    buttonSlot_->addWidget(button_, 0, Qt::AlignHCenter);
  }
  return button_;
}

void EmptyState::setTexts(const QString& icon, const QString& title, const QString& subtitle) {
  options_.icon = icon;
  options_.title = title;
  options_.subtitle = subtitle;
  refresh();
}

void EmptyState::setAction(const QString& label, std::function<void()> onAction) {
  options_.actionLabel = label;
  options_.onAction = std::move(onAction);
  refresh();
}

bool EmptyState::showsAction() const { return !options_.actionLabel.isEmpty() && options_.onAction; }

void EmptyState::refresh() {
  icon_->setText(MaterialIcons::glyph(options_.icon));
  title_->setText(options_.title);
  const bool hasSubtitle = !options_.subtitle.isEmpty();
  if (hasSubtitle || subtitle_) {
    subtitleLabel()->setText(options_.subtitle);
    subtitle_->setVisible(hasSubtitle);
  }
  subtitleSlot_->setContentsMargins(0, hasSubtitle ? look_.subtitleGap : 0, 0, 0);
  const bool hasAction = showsAction();
  if (hasAction || button_) {
    button()->setLabel(options_.actionLabel);
    button_->setOnPressed(options_.onAction);
    button_->setVisible(hasAction);
  }
  buttonSlot_->setContentsMargins(0, hasAction ? 20 : 0, 0, 0);
}
