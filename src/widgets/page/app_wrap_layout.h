#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, wrapping to a new row when the width runs out. Rows are
// aligned to the left or to the right and items are centred vertically within a row.
class AppWrapLayout : public QLayout {
 public:
  explicit AppWrapLayout(QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8);
  ~AppWrapLayout() override;
  Q_DISABLE_COPY_MOVE(AppWrapLayout)

  void setRightAligned(bool right);
  void setSpacings(int spacing, int runSpacing);
  // Spreads the free width of each row between its items' gaps.
  void setSpread(bool spread);

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  // The width the items need on one row.
  int singleRowWidth() const;

 private:
  int doLayout(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int spacing_;
  int runSpacing_;
  bool right_ = false;
  bool spread_ = false;
};
