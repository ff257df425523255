/*
 * Declares a badge whose text and colours are fixed at construction: there are getters but no
 * setters, so a changed status needs a new badge. The factories return a heap object owned by the
 * parent, or by the caller when no parent is given.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A small coloured label for a status ("Ativo", "Encerrada"...).
class AppStatusBadge : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppStatusBadge)

 public:
  // Without a border colour the border takes the background colour.
  AppStatusBadge(const QString& label, const QColor& textColor, const QColor& backgroundColor,
                 const QColor& borderColor = {}, QWidget* parent = nullptr);

  static AppStatusBadge* success(const QString& label, QWidget* parent = nullptr);
  // Another name for success(), with the same colours.
  static AppStatusBadge* active(const QString& label, QWidget* parent = nullptr) { return success(label, parent); }
  static AppStatusBadge* warning(const QString& label, QWidget* parent = nullptr);
  static AppStatusBadge* danger(const QString& label, QWidget* parent = nullptr);
  // In the current primary colour's tints.
  static AppStatusBadge* info(const QString& label, QWidget* parent = nullptr);
  static AppStatusBadge* neutral(const QString& label, QWidget* parent = nullptr);
  static AppStatusBadge* inactive(const QString& label, QWidget* parent = nullptr) { return neutral(label, parent); }

  QString label() const { return label_; }
  QColor textColor() const { return text_; }
  QColor backgroundColor() const { return background_; }
  QColor borderColor() const { return border_; }

  QSize sizeHint() const override;
  // The same as the hint, so a tight layout cannot squeeze the label.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The widget's own font at 11.5 px and bold, used for measuring as well as painting.
  QFont labelFont() const;

  QString label_;
  QColor text_;
  QColor background_;
  // Takes the background colour when the constructor got an invalid one.
  QColor border_;
};
