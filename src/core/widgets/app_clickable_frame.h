#pragma once

#include <QFrame>

#include <functional>

// A card or row that acts on a left click released over it (a press dragged off does not
// count), and on Enter or Space when the keys are on it, as a button does. The action is copied
// before it runs: it may rebuild the list this frame is in. Marked a choice (setEscolha), it is a
// tile of a pick: Enter's walk through a form passes it, and where the keys reach it Enter or
// Space chooses it.
class AppClickableFrame : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppClickableFrame)

 public:
  explicit AppClickableFrame(std::function<void()> onClick, QWidget* parent = nullptr);
  void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
  void setEscolha(bool escolha);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void acionar();

  std::function<void()> onClick_;
};
