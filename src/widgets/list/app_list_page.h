#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/navigation/app_action.h"

class QBoxLayout;
class AppFlowLayout;
class AppListPageScope;
class AppPageHeader;
class AppScreenShortcuts;
class AppSearchField;

// The scaffold of every listing screen: header, summary, action bar and the table below,
// with the screen's keys and the shared scope that ties search field and table together.
class AppListPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppListPage)

 public:
  struct Options {
    // Its new (F2), help (F9), print (Ctrl+P), export (Ctrl+E), import (Ctrl+I) and
    // back (Escape) actions are the page's keys.
    AppPageHeader* header = nullptr;
    QWidget* summary = nullptr;
    QWidget* actionBar = nullptr;
    QWidget* body = nullptr;
    AppAction onRefresh;                                   // F5; absent: the table's next page
    AppAction onImport;                                    // Ctrl+I; absent: the header's import
    AppAction onHelp;                                      // F9; absent: the header's help
    QList<QPair<QKeySequence, AppAction>> extraShortcuts;  // the screen's own keys (F6, F7...)
  };

  explicit AppListPage(Options options, QWidget* parent = nullptr);

  AppListPageScope* scope() const { return scope_; }
  AppScreenShortcuts* shortcuts() const { return shortcuts_; }

 private:
  Options options_;
  AppListPageScope* scope_;
  AppScreenShortcuts* shortcuts_ = nullptr;
};

// The search-and-actions bar between the summary and the table.
class ListActionBar : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ListActionBar)

 public:
  struct Options {
    QString searchHint;
    QString initialText;
    std::function<void(const QString&)> onSearchChanged;
    std::function<void()> onClearFilters;  // shows "Limpar filtros"
    QWidget* filters = nullptr;
    QList<QWidget*> extraActions;
  };

  explicit ListActionBar(Options options, QWidget* parent = nullptr);
  AppSearchField* searchField() const { return search_; }

  // One line from 720 px (with 3+ actions, from 920 px); else the actions below.
  static bool singleLine(int width, int actionCount);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout(int width);
  void offerFiltersWidth(int width);
  Options options_;
  AppSearchField* search_;
  QWidget* actions_;
  QBoxLayout* box_;
  int actionCount_ = 0;
};
