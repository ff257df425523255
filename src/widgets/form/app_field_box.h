#pragma once

#include <QFrame>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

// The bordered input box of the text controls. Its state goes into properties that the
// style sheet reads (border colour by error, focus and hover; grey background when
// disabled; 10 px corners); the focus glow in the primary colour fades over 140 ms.
class AppFieldBox : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFieldBox)

 public:
  static constexpr int kAnimationMs = 140;

  // focusShadowOpacity: opacity of the primary colour in the glow while focused (0..1).
  explicit AppFieldBox(double focusShadowOpacity, QWidget* parent = nullptr);

  struct State {
    bool focused = false;
    bool hovered = false;  // the box follows the pointer itself; the given value is ignored
    bool enabled = true;
    bool error = false;
  };
  void setState(const State& state);
  const State& state() const { return state_; }

  // Opacity of the glow as drawn now (0 when unfocused and the fade has ended).
  double shadowOpacity() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setShadowStrength(double strength);

  bool pointerInside_ = false;
  double focusOpacity_;
  State state_;
  bool stateSet_ = false;
  double strength_ = 0.0;
  QGraphicsDropShadowEffect* shadow_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
};
