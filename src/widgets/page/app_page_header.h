#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppElidedLabel;
class QBoxLayout;
class QLabel;
class AppWrapLayout;
class ConfiguracaoProvider;

// The white band on top of a back-office screen: title, breadcrumb and the standard
// actions, whose captions show their keys (left out when the width is short).
class AppPageHeader : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppPageHeader)

 public:
  struct Options {
    QString title;
    QString subtitle;
    std::function<void()> onBack;
    bool backInTitle = false;
    std::function<void()> onImport;
    QString importLabel = QStringLiteral("Importar");
    std::function<void()> onHelp;
    QString helpLabel = QStringLiteral("Como cadastrar?");
    std::function<void()> onPrint;
    std::function<void()> onExport;
    std::function<void()> onNew;
    QString newLabel = QStringLiteral("Incluir");
    QString newIcon = QStringLiteral("add_rounded");
    QList<QWidget*> extraActions;  // taken over by the header
  };

  explicit AppPageHeader(Options options, QWidget* parent = nullptr);

  const Options& options() const { return options_; }
  // The whole title and breadcrumb (the labels elide them to their room).
  QString title() const;
  QString subtitle() const;
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  // Key hints of the standard buttons left out (w < 1100 with 4 or more counted actions).
  bool isCompact() const { return compact_; }
  bool isSingleLine() const { return singleLine_; }
  // The caption the new-record button shows.
  static QString newCaption(const QString& label);
  static bool isBareSpacer(const QWidget* widget);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout(int width);

  Options options_;
  struct Hinted {
    AppButton* button;
    QString hint;
  };
  QList<Hinted> standard_;  // buttons 2 to 6, whose hints compact mode leaves out
  AppButton* titleBack_ = nullptr;
  int counted_ = 0;
  bool compact_ = false;
  bool singleLine_ = true;
  QBoxLayout* main_ = nullptr;
  QWidget* titleBlock_ = nullptr;
  AppElidedLabel* title_ = nullptr;
  AppElidedLabel* subtitle_ = nullptr;
  QWidget* actions_ = nullptr;
  AppWrapLayout* wrap_ = nullptr;
};

// One figure of a totals card; the value comes formatted by the screen.
struct SummaryCardItem {
  QString title;
  QString value;
  QString subtitle;
  std::optional<QColor> valueColor;
  std::optional<QColor> subtitleColor;
};

// The totals card under a header ("TOTALIZADORES"): items in one line when they fit at
// 150 each, else wrapped into 1, 2 or 3 columns.
class SummaryHeader : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SummaryHeader)

 public:
  SummaryHeader(QList<SummaryCardItem> items, const QString& title, const ConfiguracaoProvider* settings = nullptr,
                QWidget* parent = nullptr);

  // 0: one line; otherwise the number of columns for `count` items in `width`.
  static int columnsFor(int width, int count);
  // Only clear reds are honoured; anything else gives the default.
  static QColor textColorFor(const std::optional<QColor>& given, const QColor& fallback);

  QList<QWidget*> itemWidgets() const { return items_; }
  QSize sizeHint() const override;

 private:
  QList<QWidget*> items_;
};

// The header of a detail page that leads back to a list.
class AdminTopBar : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdminTopBar)

 public:
  AdminTopBar(const QString& title, const QString& subtitle, const QString& backLabel, std::function<void()> onBack,
              QList<QWidget*> actions, QWidget* parent = nullptr);
  bool isSingleLine() const { return singleLine_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onBack_;
  QWidget* back_ = nullptr;
  AppElidedLabel* title_ = nullptr;
  AppElidedLabel* subtitle_ = nullptr;
  QWidget* group_ = nullptr;
  QBoxLayout* main_ = nullptr;
  AppWrapLayout* wrap_ = nullptr;
  bool singleLine_ = true;
};
