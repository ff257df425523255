#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// Top of a detail panel: icon square, title with badges, subtitle, "Editar" and a menu.
class AppDetailHeader : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailHeader)

 public:
  struct Options {
    QString icon;
    std::optional<QColor> iconColor;       // default: the current primary colour
    std::optional<QColor> iconBackground;  // default: its light tint
    QString title;
    QString subtitle;
    QList<QWidget*> badges;
    std::function<void()> onEdit;
    QString editLabel = QStringLiteral("Editar");
    QList<QPair<QString, QString>> menuItems;  // (label, value)
    std::function<void(const QString&)> onMenuSelected;
  };
  explicit AppDetailHeader(Options options, QWidget* parent = nullptr);

  QPushButton* editButton() const { return edit_; }
  QToolButton* menuButton() const { return menu_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 private:
  QPushButton* edit_ = nullptr;
  QToolButton* menu_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

// A strip of tabs; the screen passes the selected one and rebuilds on a tap.
class AppDetailTabs : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailTabs)

 public:
  AppDetailTabs(const QStringList& tabs, int selectedIndex, std::function<void(int)> onTabSelected,
                QWidget* parent = nullptr);
  QList<QPushButton*> tabButtons() const { return buttons_; }

 private:
  QList<QPushButton*> buttons_;
};

// A titled card of the detail body.
class AppDetailSection : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailSection)

 public:
  AppDetailSection(const QString& icon, const QString& title, QWidget* child, QWidget* trailing = nullptr,
                   QMargins inset = QMargins(16, 16, 16, 16), QWidget* parent = nullptr);
};

// One label/value line of a section: the value component, else the text, else "—".
class AppDetailFieldRow : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailFieldRow)

 public:
  AppDetailFieldRow(const QString& label, std::optional<QString> value, QWidget* valueView = nullptr,
                    int labelWidth = 140, QWidget* parent = nullptr);
  QString shownValue() const;

 private:
  QLabel* value_ = nullptr;
};

// The record actions under a detail panel; "Ver na árvore" always sits at the right.
class AppDetailFooter : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailFooter)

 public:
  struct Options {
    std::function<void()> onDuplicate;
    std::function<void()> onToggleActive;
    bool isInactive = false;
    std::function<void()> onDelete;
    std::function<void()> onShowInTree;
    QList<QWidget*> extraActions;
  };
  explicit AppDetailFooter(Options options, QWidget* parent = nullptr);
  // The button captions from left to right ("" for the flexible space).
  QStringList captions() const;

 private:
  QStringList captions_;
};

// The detail side: a white card of header, optional tabs, the body and an optional footer.
class AppDetailPanel : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppDetailPanel)

 public:
  AppDetailPanel(AppDetailHeader* header, QWidget* body, AppDetailTabs* tabs = nullptr,
                 AppDetailFooter* footer = nullptr, QWidget* parent = nullptr);
};
