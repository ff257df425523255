#pragma once

#include <QFrame>
#include <QTimer>

#include <functional>

class QLineEdit;
class QLabel;

// The search box of list pages and pickers: reports its text after `debounceMs` of quiet,
// Escape clears a non-empty text (a second Escape is left to the screen or dialog), Arrow
// Down moves to the list page's table, Enter submits.
class AppSearchField : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppSearchField)

 public:
  struct Options {
    QString hint;
    bool f1Prefix = true;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    std::function<void()> onClear;
    int debounceMs = 300;
    bool autofocus = false;
    bool enabled = true;
    int height = 40;
    std::function<void()> onArrowDown;
    std::function<void()> onArrowUp;
    bool arrowNavigation = true;
  };

  explicit AppSearchField(Options options, QWidget* parent = nullptr);

  static QString effectiveHint(const QString& hint, bool f1Prefix);

  QLineEdit* input() const { return input_; }
  QString text() const;
  void setText(const QString& text);
  void clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void textChangedInternally();
  void refresh();

  Options options_;
  QLineEdit* input_;
  QLabel* clear_;
  QTimer debounce_;
  bool hovered_ = false;
  bool autofocusDone_ = false;
};
