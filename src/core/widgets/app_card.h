#pragma once

#include <QColor>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

// A bordered white card. Given an action it becomes a tile: hover, pressed and keyboard
// focus change its look (animated over 150 ms), a click or Enter/Space runs the action.
class AppCard : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppCard)

 public:
  struct Look {
    QColor background;
    QColor border;
    double borderWidth = 1;
    double shadowAlpha = 0.02;
    double shadowBlur = 4;
  };

  AppCard(QWidget* child, std::function<void()> onTap = {}, const QMargins& padding = QMargins(16, 16, 16, 16),
          const QColor& borderColor = {}, QWidget* parent = nullptr);

  bool isInteractive() const { return static_cast<bool>(onTap_); }
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  bool isFocusedLook() const { return focused_; }
  // The look the current flags call for (the painted one catches up within 150 ms).
  Look targetLook() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void restyle();

  std::function<void()> onTap_;
  QColor borderColor_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool focused_ = false;
  Look from_;
  Look to_;
  QVariantAnimation anim_;
};
