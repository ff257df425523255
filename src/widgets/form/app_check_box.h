#pragma once

#include <QCheckBox>

// A check box whose ticked state shows a tick: the theme fills the ticked box with the primary
// colour, and a filled square alone reads as "chosen?" rather than "yes".
class AppCheckBox : public QCheckBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppCheckBox)

 public:
  explicit AppCheckBox(const QString& text = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
