#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// One node of a tree workspace: a group (folder) or a record (leaf), with the record the
// screen attaches. The panel changes only `isExpanded`.
struct AppTreeNode {
  QString id;
  QString label;
  bool isGroup = false;
  QVariant data;
  std::optional<QString> code;
  std::optional<QString> secondaryLabel;
  std::optional<QString> badgeText;
  std::optional<int> count;
  QString icon;  // leaf icon; article_outlined when empty
  std::optional<QColor> iconColor;
  bool isDefault = false;
  QList<std::shared_ptr<AppTreeNode>> children;
  bool isExpanded = false;

  // Case-insensitive substring match of label, code or secondary line, here or below.
  bool matchesSearch(const QString& query) const;
  // Opens every branch holding a match; answers whether any child matched.
  bool expandIfMatches(const QString& query);
  int totalLeafCount() const;
};

using AppTreeNodePtr = std::shared_ptr<AppTreeNode>;
