#pragma once

#include <QFrame>

#include <functional>

// A card or row that acts on a left click released over it (a press dragged off does not
// count). The action is copied before it runs: it may rebuild the list this frame is in.
class AppClickableFrame : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppClickableFrame)

 public:
  explicit AppClickableFrame(std::function<void()> onClick, QWidget* parent = nullptr);
  void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onClick_;
};
