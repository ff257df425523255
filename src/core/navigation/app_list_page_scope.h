#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Actions the table leaves for the page's keys (F3, F5). Replaced when the table rebuilds.
struct AppListPageCoordinator {
  std::function<void()> editCurrentRow;
  std::function<void()> loadMore;
};

// Placed by a list page on itself so that its search field, table and list navigator
// find each other. Lives as a direct child object of the page widget.
class AppListPageScope : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppListPageScope)

 public:
  explicit AppListPageScope(QWidget* page);

  QWidget* page() const;

  QWidget* searchFocus() const { return searchFocus_; }
  QWidget* tableFocus() const { return tableFocus_; }
  void setSearchFocus(QWidget* w);
  void setTableFocus(QWidget* w);

  AppListPageCoordinator& coordinator() { return coordinator_; }

  // The scope of the enclosing list page, or nullptr outside one.
  static AppListPageScope* of(const QWidget* widget);

 signals:
  void changed();

 private:
  QPointer<QWidget> searchFocus_;
  QPointer<QWidget> tableFocus_;
  AppListPageCoordinator coordinator_;
};
