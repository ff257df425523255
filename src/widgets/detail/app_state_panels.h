#pragma once

#include <QWidget>

#include <functional>

#include "core/widgets/app_loading_indicator.h"

class QLabel;
class AppButton;

// Nothing selected (or nothing to show): the list kit's EmptyState with the detail side's
// smaller circle (56), a message up to 380 wide, and an "add" icon on the button.
class AppEmptyState : public EmptyState {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppEmptyState)

 public:
  struct Options {
    QString icon = QStringLiteral("inbox_outlined");
    QString title;
    QString message;
    QString actionLabel;
    std::function<void()> onAction;
  };
  explicit AppEmptyState(Options options, QWidget* parent = nullptr);

  AppButton* actionButton() { return button(); }
};

// Loading failed: red error icon, title, the error text and "Tentar novamente".
class AppErrorState : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppErrorState)

 public:
  static QString defaultTitle() { return QStringLiteral("Não foi possível carregar os dados."); }
  AppErrorState(const QString& title, const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);
  explicit AppErrorState(std::function<void()> onRetry, QWidget* parent = nullptr)
      : AppErrorState(defaultTitle(), {}, std::move(onRetry), parent) {}

  void setMessage(const QString& message);
  AppButton* retryButton() const { return retry_; }

 private:
  QLabel* message_;
  AppButton* retry_;
};

// Data being loaded: the list kit's AppLoadingIndicator in the theme's colour, 32 across
// with a stroke of 3, and a larger message.
class AppLoadingState : public AppLoadingIndicator {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLoadingState)

 public:
  explicit AppLoadingState(const QString& message, QWidget* parent = nullptr, int spinnerSize = 32);
};
