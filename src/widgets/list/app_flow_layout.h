#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps them onto further lines when the width runs
// out; lines may be right-aligned.
class AppFlowLayout : public QLayout {
 public:
  explicit AppFlowLayout(QWidget* parent = nullptr, int spacing = 8, Qt::Alignment lineAlign = Qt::AlignLeft);
  ~AppFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int doLayout(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
  Qt::Alignment lineAlign_;
};
