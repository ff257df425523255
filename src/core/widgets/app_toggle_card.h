#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class ModernSwitchPill;
class ToggleIconDisc;

// A card showing an on/off setting of a record: icon, title, the description for the
// current value, a pill switch and a status word. A tap anywhere asks for the other value.
class AppToggleCard : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppToggleCard)

 public:
  struct Options {
    QString title;
    QString activeDescription;
    QString inactiveDescription;
    bool value = false;
    std::function<void(bool)> onChanged;
    QString icon;
    QString activeLabel;
    QString inactiveLabel;
  };

  explicit AppToggleCard(Options options, QWidget* parent = nullptr);

  // The screen holds the value and hands it back here.
  void setValue(bool value);
  bool value() const { return options_.value; }
  bool statusWordShown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  Options options_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* status_ = nullptr;
  ToggleIconDisc* disc_ = nullptr;
  ModernSwitchPill* pill_ = nullptr;
  QVariantAnimation anim_;  // 0 off .. 1 on
};

// The pill switch of the toggle card: 52 x 28 track, 22 px knob, animated over 200 ms.
class ModernSwitchPill : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModernSwitchPill)

 public:
  ModernSwitchPill(bool value, std::function<void(bool)> onChanged, const QColor& activeColor,
                   QWidget* parent = nullptr);
  void setValue(bool value);
  void setActiveColor(const QColor& color);
  QSize sizeHint() const override { return {52 + 8, 28 + 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool value_;
  std::function<void(bool)> onChanged_;
  QColor activeColor_;
  QVariantAnimation anim_;
};
