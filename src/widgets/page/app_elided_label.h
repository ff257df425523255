#pragma once

#include <QLabel>
#include <QString>

// A one-line label that elides its text to the width it gets ("Manifestação do dest…"); the
// whole text reads in its tooltip while cut. Its size hint asks for the whole text.
class AppElidedLabel : public QLabel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppElidedLabel)

 public:
  explicit AppElidedLabel(const QString& text, QWidget* parent = nullptr);
  void setFullText(const QString& text);
  QString fullText() const { return full_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void elidir();
  QString full_;
};
