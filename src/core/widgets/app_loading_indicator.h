#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class AppButton;
class AppSpinner;

// A centred spinner with a message under it. The detail kit's AppLoadingState is the same
// panel with its own sizes.
class AppLoadingIndicator : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLoadingIndicator)

 public:
  explicit AppLoadingIndicator(const QString& message, int size = 28, QWidget* parent = nullptr);

  void setMessage(const QString& message);
  QString message() const;
  AppSpinner* spinner() const { return spinner_; }

 protected:
  struct Look {
    int size = 28;
    double stroke = 2.8;
    std::optional<QColor> color = QColor(0x1D, 0x5F, 0xE0);  // none: the theme's primary
    int padding = 24;
    int gap = 14;
    int fontPx = 13;
    int fontWeight = 600;
  };
  AppLoadingIndicator(const QString& message, const Look& look, QWidget* parent);

 private:
  AppSpinner* spinner_ = nullptr;
  QLabel* message_ = nullptr;
};

// The centred panel of a list with nothing to show, with an optional action button (shown
// only with both a label and an action). The detail kit's AppEmptyState is the same panel
// with its own sizes.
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

  void setTexts(const QString& icon, const QString& title, const QString& subtitle);
  void setAction(const QString& label, std::function<void()> onAction);
  bool showsAction() const;

 protected:
  struct Look {
    int disc = 80;  // 40 px glyph with 20 px all round
    int glyph = 40;
    int padding = 0;
    int titlePx = 16;
    int titleWeight = 600;
    int subtitleGap = 4;
    int subtitlePx = 12;
    int subtitleMaxWidth = 0;  // 0: the panel's width
    QString buttonIcon;
    const char* iconName = "emptyStateIcon";
    const char* titleName = "emptyStateTitle";
    const char* subtitleName = "emptyStateSubtitle";
  };
  EmptyState(Options options, const Look& look, QWidget* parent);

  // The subtitle line and the button are made when first needed, so a panel without
  // them holds none; a subclass may ask for them up front.
  QLabel* subtitleLabel();
  AppButton* button();
  void refresh();

 private:
  Options options_;
  Look look_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  AppButton* button_ = nullptr;
  QVBoxLayout* subtitleSlot_ = nullptr;
  QVBoxLayout* buttonSlot_ = nullptr;
};
