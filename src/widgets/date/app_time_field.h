#pragma once

#include <QFrame>
#include <QTime>

#include <functional>
#include <optional>

class QLabel;
class QSpinBox;
class AppDialog;

// A time-of-day box ("HH:mm"): a click opens the time picker at the current value; a
// picked value is reported through onChanged. The screen keeps the value.
class AppTimeField : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTimeField)

 public:
  AppTimeField(const QTime& value, std::function<void(const QTime&)> onChanged, const QString& label = {},
               QWidget* parent = nullptr);

  QTime value() const { return value_; }
  void setValue(const QTime& value);
  QString text() const;
  // Opens the picker over the window; answers the open dialog.
  AppDialog* abrirPicker();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTime value_;
  std::function<void(const QTime&)> onChanged_;
  QLabel* text_;
};

// The hour and minute chooser behind AppTimeField; onResult receives the chosen time, or
// nothing when the dialog was closed any other way.
AppDialog* showAppTimePicker(QWidget* context, const QTime& initial,
                             std::function<void(std::optional<QTime>)> onResult);
