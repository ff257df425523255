/*
 * Declares a fixed-size spinner that owns its timer and keeps the arc's angle between repaints.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small circular progress indicator that turns while shown.
class AppSpinner : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppSpinner)

 public:
  explicit AppSpinner(int diameter, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  void setStrokeWidth(double width);
  void setDiameter(int diameter);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int diameter_;
  // Pen width in pixels; the painted arc is inset by half of it.
  double stroke_ = 2.0;
  // Degrees, wrapped by the timer's step so it stays below 360.
  int angle_ = 0;
  QColor color_;
  QTimer timer_;
};
