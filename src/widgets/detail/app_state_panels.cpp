/*
 * Builds the three panels that stand in for a detail view: nothing to show, loading failed and
 * loading. The empty and loading panels only hand sizes and texts to a shared base class, while
 * the error panel lays out its own widgets with the small helpers below. Retrying goes straight to
 * the callback given to the button, and later changes of the error text go through setMessage.
 */
#include "widgets/detail/app_state_panels.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/widgets/app_spinner.h"
#include "widgets/button/app_button.h"

namespace {

// The radius in the style sheet is half the fixed 56 by 56 size, which is what makes the square a
// full circle. Change the size and the radius together.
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

// Adds only the stretch above the content. The caller has to add a matching one after its last
// widget, otherwise everything is pushed to the bottom instead of being centred.
QVBoxLayout* centredColumn(QWidget* w) {
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(32, 32, 32, 32);
  col->setSpacing(0);
  col->addStretch(1);
  return col;
}

}  // namespace

namespace {

// The values are matched to the members of EmptyState::Options by position, so their order here
// must follow that struct. Several strings stand side by side, so a wrong order could still
// compile.
EmptyState::Options emptyOptions(AppEmptyState::Options o) {
  return {std::move(o.icon), std::move(o.title), std::move(o.message), std::move(o.actionLabel), std::move(o.onAction)};
}

}  // namespace

// The options are moved into the base class, so the body must not read them any more. The named
// Look values have to stay in the order in which Look declares its members.
AppEmptyState::AppEmptyState(Options options, QWidget* parent)
    : EmptyState(emptyOptions(std::move(options)),
                 Look{.disc = 56,
                      .glyph = 28,
                      .padding = 32,
                      .titlePx = 15,
                      .titleWeight = 700,
                      .subtitleGap = 6,
                      .subtitlePx = 13,
                      .subtitleMaxWidth = 380,
                      .buttonIcon = QStringLiteral("add_rounded"),
                      .iconName = "emptyIcon",
                      .titleName = "emptyTitle",
                      .subtitleName = "emptyMessage"},
                 parent) {
  setObjectName(QStringLiteral("appEmptyState"));
  // the detail side swaps texts and actions in place, so both parts exist from the start
  subtitleLabel();
  button();
  refresh();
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
  // Runs last because it uses message_, and so the constructor follows the same rule for an empty
  // text as later calls do.
  setMessage(message);
}

// An empty message hides the label, so the layout gives it no room and its 6 pixel top margin goes
// too.
void AppErrorState::setMessage(const QString& message) {
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
}

AppLoadingState::AppLoadingState(const QString& message, QWidget* parent, int spinnerSize)
    : AppLoadingIndicator(message,
                          Look{.size = spinnerSize,
                               .stroke = 3,
                               .color = std::nullopt,
                               .padding = 32,
                               .gap = 16,
                               .fontPx = 14,
                               .fontWeight = 500},
                          parent) {
  setObjectName(QStringLiteral("appLoadingState"));
}
