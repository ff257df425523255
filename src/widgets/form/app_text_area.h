#pragma once

#include <QWidget>

#include <functional>

class AppFieldBox;
class QPlainTextEdit;

// The multi-line notes box: caption above, the same bordered box as AppTextField (with a
// softer focus glow), growing from minLines to maxLines of text and scrolling beyond.
// Enter starts a new line; Tab moves on to the next control. Like AppTextField, the
// screen puts the text in with setText and hears edits through onChanged.
class AppTextArea : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTextArea)

 public:
  struct Options {
    QString initialValue;
    QString label;
    QString hint;
    int minLines = 2;
    int maxLines = 3;
    bool enabled = true;
    bool readOnly = false;
    bool autofocus = false;
    std::function<void(const QString&)> onChanged;
  };

  explicit AppTextArea(Options options, QWidget* parent = nullptr);

  QPlainTextEdit* input() const { return input_; }
  QString text() const;
  // Replaces the text from outside (not an edit: onChanged is not called).
  void setText(const QString& text);
  void setFieldEnabled(bool enabled);
  // Lines of text the box shows now, between minLines and maxLines.
  int visibleLines() const { return visibleLines_; }
  // Height of one line of text as the editor stacks them (leading included).
  double lineHeight() const;

 signals:
  void edited(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refreshBox();
  void fitHeight();
  // Fits again once the editor has caught up with a new font, style or width.
  void scheduleFit();
  int contentLines() const;

  Options options_;
  AppFieldBox* box_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  bool autofocusDone_ = false;
  bool settingText_ = false;
  int visibleLines_ = 0;
  bool fitPending_ = false;
};
