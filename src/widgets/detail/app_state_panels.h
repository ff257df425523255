#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class AppButton;
class AppSpinner;

// Nothing selected (or nothing to show): icon in a grey circle, title, message and an
// optional primary button (shown only with both a label and an action).
class AppEmptyState : public QWidget {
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

  void setTexts(const QString& icon, const QString& title, const QString& message);
  void setAction(const QString& label, std::function<void()> onAction);
  AppButton* actionButton() const { return button_; }

 private:
  void refresh();
  Options options_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* message_;
  AppButton* button_;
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

// Data being loaded: a spinner and a message.
class AppLoadingState : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLoadingState)

 public:
  explicit AppLoadingState(const QString& message, QWidget* parent = nullptr, int spinnerSize = 32);
  void setMessage(const QString& message);

 private:
  QLabel* message_;
  AppSpinner* spinner_;
};
