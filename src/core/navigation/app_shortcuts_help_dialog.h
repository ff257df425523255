#pragma once

#include <QDialog>
#include <QList>
#include <QString>

enum class AppShortcutCategory { listagens, cadastros, formularios, impressaoExportacao, navegacao };

struct AppShortcutItem {
  QString label;
  QString keys;
  QString description;
  AppShortcutCategory category;
};

// The modal list of the standard shortcuts, grouped in five sections.
class AppShortcutsHelpDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppShortcutsHelpDialog)

 public:
  explicit AppShortcutsHelpDialog(QWidget* parent = nullptr);

  static const QList<AppShortcutItem>& items();
  static QString categoryTitle(AppShortcutCategory category);

  // Opens the dialog over the context's window; returns at once.
  static AppShortcutsHelpDialog* show(QWidget* context);
};
