/*
 * Searches, opens and counts a tree of nodes by recursion; an empty query matches everything in a
 * search but opens nothing.
 */
#include "widgets/tree_workspace/app_tree_node.h"

bool AppTreeNode::matchesSearch(const QString& query) const {
  const QString q = query.toLower().trimmed();
  if (q.isEmpty()) return true;
  if (label.toLower().contains(q)) return true;
  if (code && code->toLower().contains(q)) return true;
  if (secondaryLabel && secondaryLabel->toLower().contains(q)) return true;
  for (const auto& child : children) {
    if (child->matchesSearch(query)) return true;
  }
  return false;
}

bool AppTreeNode::expandIfMatches(const QString& query) {
  if (query.isEmpty()) return false;
  bool any = false;
  for (const auto& child : children) {
    // every child is visited so that each opens its own matching branches
    const bool matched = child->expandIfMatches(query) || child->matchesSearch(query);
    any = any || matched;
  }
  if (any) isExpanded = true;
  return any;
}

int AppTreeNode::totalLeafCount() const {
  if (!isGroup) return 1;
  // A preset count ends the walk: a group with count 120 and 3 loaded children adds 120 to its
  // parent, while an empty group without one adds 0.
  if (count) return *count;
  int total = 0;
  for (const auto& child : children) total += child->totalLeafCount();
  return total;
}
