#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

class QTableView;
class QStackedWidget;
class QLabel;
class QPropertyAnimation;
class AppSpinner;
class EmptyState;
class AppLoadingIndicator;
class AppListKeyboardNavigator;
class AppListPageScope;

// A button drawn in a table's action cell; it receives the row index.
struct AppRowAction {
  QString icon;  // glyph name
  QString tooltip;
  std::function<void(int)> onPressed;
  QColor color = QColor(0x64, 0x74, 0x8B);
  // Absent: on every row. Otherwise only on the rows it answers true for.
  std::function<bool(const QVariantMap& row)> shownFor;
};

// One column: caption, width (fixed or a flex share), alignment and what its cells show.
struct AppDataColumn {
  QString label;
  int flex = 1;
  std::optional<double> width;
  Qt::Alignment align = Qt::AlignLeft;
  QPointer<QWidget> header;  // replaces the caption (a select-all box); the table adopts it
  QString key;               // the row's field shown when `text` is absent
  std::function<QString(const QVariantMap& row)> text;
  std::function<QColor(const QVariantMap& row)> color;  // optional text colour
  QList<AppRowAction> actions;                          // non-empty: an action cell
  // The buttons of one row's cell, when they differ from row to row (replaces `actions`).
  std::function<QList<AppRowAction>(int row)> rowActions;

  // A caption over a row's field, the plainest column.
  static AppDataColumn of(const QString& label, int flex, std::optional<double> width, Qt::Alignment align,
                          const QString& key) {
    AppDataColumn c;
    c.label = label;
    c.flex = flex;
    c.width = width;
    c.align = align;
    c.key = key;
    return c;
  }

  bool isActionCell() const { return !actions.isEmpty() || static_cast<bool>(rowActions); }
  QList<AppRowAction> actionsFor(int row) const { return rowActions ? rowActions(row) : actions; }
};

// The records of a table as a Qt model: one row per record, one column per AppDataColumn.
class AppDataTableModel : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDataTableModel)

 public:
  explicit AppDataTableModel(QList<AppDataColumn> columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QList<AppDataColumn>& columns() const { return columns_; }
  const QList<QVariantMap>& items() const { return items_; }
  void setItems(QList<QVariantMap> items);
  void appendItems(const QList<QVariantMap>& more);
  QString cellText(int row, int column) const;
  // The columns whose caption does not fit its width: their tooltip gives it whole.
  void setCutCaptions(const QSet<int>& sections);

 private:
  QSet<int> cutCaptions_;
  QList<AppDataColumn> columns_;
  QList<QVariantMap> items_;
};

// The keyboard-driven table of every list page: one selected row, a header of captions,
// loading and empty states, and load-more when the selection or the scroll nears the end.
// The screen owns the records and the paging flags and hands them in.
class AppDataTable : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDataTable)

 public:
  static constexpr int kRowHeight = 48;
  static constexpr int kPageStep = 8;
  static constexpr int kGuardMs = 550;

  struct Options {
    QList<AppDataColumn> columns;
    QString emptyTitle;
    QString emptySubtitle;
    QString emptyIcon = QStringLiteral("inbox_outlined");
    QString emptyActionLabel;
    std::function<void()> onEmptyAction;
    QString itemLabel = QStringLiteral("registros");         // plural
    QString itemLabelSingular = QStringLiteral("registro");  // for exactly one
    bool itemFeminino = false;                               // "Todas as ... carregadas"
    std::function<void()> onLoadMore;                        // absent: everything is loaded at once
    std::function<void(int)> onRowAction;                    // keyboard activation; absent: onRowTap
    std::function<void(int)> onRowTap;                       // click on a row (rows without it take no clicks)
    std::function<bool(int)> isHighlighted;                  // the screen's own "current record" marker
  };

  explicit AppDataTable(Options options, QWidget* parent = nullptr);
  ~AppDataTable() override;

  // New records: an empty list clears the selection, a selection still in range stays,
  // anything else goes back to row 0. The scroll position is kept.
  void setItems(QList<QVariantMap> items);
  // A further page at the end; selection and scroll stay.
  void appendItems(const QList<QVariantMap>& more);
  const QList<QVariantMap>& items() const;

  void setLoading(bool loading);
  void setLoadingMore(bool loadingMore);
  void setHasReachedEnd(bool reachedEnd);
  void setTotalCount(int total);
  bool isLoading() const { return loading_; }
  bool isLoadingMore() const { return loadingMore_; }
  bool hasReachedEnd() const { return reachedEnd_; }
  void setOnLoadMore(std::function<void()> onLoadMore);
  // The empty table's title (a search that found nothing reads otherwise than an empty register).
  void setEmptyTitle(const QString& title);
  QString emptyTitle() const { return options_.emptyTitle; }

  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  void triggerEditCurrentRow();
  void triggerRowAction(int index);
  // The selected row's action buttons as a menu, for the keyboard (the Menu key, Shift+F10).
  bool openRowActionsMenu();
  void scrollItemIntoView(int index);

  QTableView* view() const { return view_; }
  AppDataTableModel* model() const { return model_; }
  bool tableHasFocus() const;
  // The footer's text now ("" when it takes no space).
  QString footerText() const;
  // Where a row's cell is, in view-port coordinates (for clicks).
  QRect visualRect(int row, int column) const;
  // The cell's text is wider than its column (it is drawn shortened, whole in its tooltip).
  bool cellIsCut(int row, int column) const;

 signals:
  void selectedIndexChanged(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class AppDataRowDelegate;
  bool handleKey(QKeyEvent* key);
  bool handleMouse(QEvent* event);
  void tapRow(int row);
  void loadMoreCheck(int index);
  void onScrolled(int value);
  void adoptScope();
  void refreshBody();
  void refreshFooter();
  void refreshFrame();
  void layoutColumns();
  void medirCelulas();
  void afterItemsChanged(int previousCount);

  Options options_;
  AppDataTableModel* model_;
  QTableView* view_;
  QStackedWidget* stack_;
  AppLoadingIndicator* loadingState_;
  EmptyState* emptyState_;
  QWidget* footer_;
  AppSpinner* footerSpinner_;
  QLabel* footerText_;
  AppListKeyboardNavigator* navigator_;
  QPointer<AppListPageScope> scope_;
  QPointer<QPropertyAnimation> scrollAnimation_;
  bool loading_ = false;
  bool loadingMore_ = false;
  bool reachedEnd_ = false;
  int totalCount_ = 0;
  int selected_ = -1;
  // the widest cell line of each column, over the first linhasMedidas_ rows, in fonteMedida_
  QList<int> larguraCelulas_;
  // the room each column needs for every cell of those rows to read whole on the row's two lines
  QList<int> larguraEmDuasLinhas_;
  int linhasMedidas_ = 0;
  QFont fonteMedida_;
  int hoverRow_ = -1;
  int pressedRow_ = -1;
  QElapsedTimer lastKeyActivation_;
  QHash<int, QElapsedTimer> lastRowTap_;
};
