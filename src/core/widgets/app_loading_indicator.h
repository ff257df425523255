#pragma once

#include <QWidget>

#include <functional>

// A centred spinner with a message under it.
class AppLoadingIndicator : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLoadingIndicator)

 public:
  explicit AppLoadingIndicator(const QString& message, int size = 28, QWidget* parent = nullptr);
};

// The centred panel of a list with nothing to show, with an optional action button.
class EmptyState : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmptyState)

 public:
  struct Options {
    QString icon;
    QString title;
    QString subtitle;
    QString actionLabel;
    std::function<void()> onAction;
  };
  explicit EmptyState(Options options, QWidget* parent = nullptr);
};
