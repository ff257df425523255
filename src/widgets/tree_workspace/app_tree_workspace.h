/*
 * Declares the widgets of a tree screen: painted rows, the panel around them, the tree and detail
 * arrangement, a filter bar and summary cards. Callers push state in through setters and hear of
 * user actions through callbacks given in Options or set on the canvas. The child widgets are held
 * as plain pointers because Qt's parent-child tree owns them. Geometry is recomputed in the
 * resizeEvent overrides, with private helpers repeating it after state changes.
 */
#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "widgets/tree_workspace/app_tree_node.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QStackedWidget;
class AppButton;
class AppFlowLayout;

// The painted rows of a tree panel.
class AppTreeCanvas : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTreeCanvas)

 public:
  static constexpr int kRowHeight = 40;
  static constexpr int kSecondaryRowHeight = 52;

  // One visible line of the flattened tree, valid only until the next rebuild; do not keep
  // references to it across setTree or a toggle.
  struct Row {
    AppTreeNodePtr node;
    int depth = 0;
    // The state as drawn: true for any row with children during a search, even if the node's own
    // flag is false.
    bool expanded = false;
    QRect rect;
  };

  explicit AppTreeCanvas(QWidget* parent = nullptr);
  void setTree(const QList<AppTreeNodePtr>& nodes, const QString& selectedId, const QString& searchQuery);
  const QList<Row>& rows() const { return rows_; }
  QRect chevronRect(const Row& row) const;

  std::function<void(const AppTreeNodePtr&)> onSelect;
  // Called after the rows have been rebuilt, so rows() already shows the new state.
  std::function<void()> onToggled;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildRows();
  void addRows(const AppTreeNodePtr& node, int depth, int& y);

  QList<AppTreeNodePtr> nodes_;
  QString selectedId_;
  QString query_;
  QList<Row> rows_;
  // Total height from the last rebuild, shared by sizeHint and the minimum height.
  int height_ = 0;
};

// The tree side: title with expand/collapse-all, the rows, or the "nothing found" panel.
class AppTreePanel : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTreePanel)

 public:
  struct Options {
    QString title;
    std::function<void(const AppTreeNodePtr&)> onSelect;
    std::function<void()> onToggleExpandAll;
    std::function<void()> onClearFilters;
  };
  explicit AppTreePanel(Options options, QWidget* parent = nullptr);

  // The screen's state on every rebuild; a new non-empty query opens matching branches.
  void setTree(const QList<AppTreeNodePtr>& nodes, const QString& selectedId, bool allExpanded,
               const QString& searchQuery);
  AppTreeCanvas* canvas() const { return canvas_; }
  QToolButton* expandAllButton() const { return expandAll_; }
  bool showsNothingFound() const;

 private:
  Options options_;
  QToolButton* expandAll_;
  QStackedWidget* stack_;
  AppTreeCanvas* canvas_;
  // Query of the previous setTree call; comparing against it limits the automatic opening to a
  // changed search.
  QString lastQuery_;
  QList<AppTreeNodePtr> nodes_;
  QString selectedId_;
};

// Tree beside detail; on a narrow window one of the two, with "Voltar para a árvore".
class AppTreeWorkspace : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppTreeWorkspace)

 public:
  // Compared with the width inside the margins, not with the widget's own.
  static constexpr int kWideFrom = 680;

  // Takes over both panels by reparenting them. The tree panel must not be null; the detail panel
  // may be.
  AppTreeWorkspace(AppTreePanel* treePanel, QWidget* detailPanel, std::function<void()> onBackToTree,
                   int treeWidth = 340, QWidget* parent = nullptr);
  void setShowDetail(bool show);
  void setDetailPanel(QWidget* detail);
  bool isWide() const { return wide_; }
  QWidget* backButton() const { return back_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  AppTreePanel* tree_;
  // Becomes null by itself if the panel is destroyed elsewhere, so the null tests in the layout
  // code stay valid.
  QPointer<QWidget> detail_;
  QWidget* back_;
  int treeWidth_;
  bool showDetail_ = false;
  bool wide_ = true;
};

// Search field with its 300 ms quiet, the screen's filters, "Mais filtros", "Limpar filtros".
class AppFilterBar : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFilterBar)

 public:
  struct Options {
    QString hintText;
    std::function<void(const QString&)> onSearchChanged;
    QList<QWidget*> filters;
    std::function<void()> onMoreFilters;
    std::function<void()> onClearFilters;
    // Only the starting value; setHasActiveFilters overwrites it, and the clear button also
    // appears while the search has text.
    bool hasActiveFilters = false;
  };
  explicit AppFilterBar(Options options, QWidget* parent = nullptr);
  void setHasActiveFilters(bool active);
  QLineEdit* input() const { return input_; }
  QToolButton* clearButton() const { return clear_; }
  AppButton* clearFiltersButton() const { return clearFilters_; }
  void clearSearch();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  Options options_;
  QLineEdit* input_;
  QToolButton* clear_;
  AppButton* clearFilters_;
  QWidget* search_;
  QWidget* actions_;
  QTimer debounce_;
  // Latest typed text, held until the debounce timer reports it.
  QString pending_;
};

// One card of a summary bar.
struct AppSummaryItemData {
  QString icon;
  QColor iconColor;
  QColor iconBackground;
  QString label;
  QString value;
  // When empty, the card gets no caption label at all.
  QString caption;
  // When set, it also makes the caption semi-bold; otherwise the caption is a plain grey.
  std::optional<QColor> captionColor;
};

// The row of summary cards; two to a line below 800 px.
class AppSummaryBar : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppSummaryBar)

 public:
  // The items are read once, here; the cards have no later update.
  explicit AppSummaryBar(const QList<AppSummaryItemData>& items, QWidget* parent = nullptr);
  bool isSingleLine() const { return singleLine_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout(int width);
  QList<QWidget*> cards_;
  bool singleLine_ = true;
};
