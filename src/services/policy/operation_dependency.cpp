/*
 * Turns the policy enums into text and answers questions about a forest of dependency nodes: does
 * something block the cancellation, must something be reversed first, and why. A graph asks its
 * root nodes, and each node looks at itself and then recurses into its children, so one blocking
 * grandchild blocks the whole graph. The summary message and the recommended action both build on
 * these answers and test for blocking before reversals. Nothing is cached; each call walks the
 * nodes again.
 */
#include "services/policy/operation_dependency.h"

namespace {

QString depEnumText(const char* enumName, const char* value) {
  return QString::fromLatin1(enumName) + QLatin1Char('.') + QString::fromLatin1(value);
}

}  // namespace

QString toString(EntityType v) {
  // The enum value is the index, with no range check, so the names must stay in enum order. The
  // RESERVED entries fill positions 8, 14 and 15; without them TRIP, value 16, would no longer
  // find its name at names[16].
  static const char* const names[] = {"SALE",           "SUSPENDED_SALE",   "RECEIVABLE",     "PAYABLE",
                                      "STOCK_MOVEMENT", "CASH_MOVEMENT",    "PURCHASE_ENTRY", "PURCHASE_ORDER",
                                      "RESERVED_8",     "FISCAL_DOCUMENT",  "CUSTOMER",       "SUPPLIER",
                                      "PRODUCT",        "PAYMENT_TERMINAL", "RESERVED_14",    "RESERVED_15",
                                      "TRIP",           "CARRIER",          "DRIVER",         "VEHICLE",
                                      "ROUTE",          "INSURER"};
  return depEnumText("EntityType", names[static_cast<int>(v)]);
}

QString toString(EntityOperationAction v) {
  static const char* const names[] = {"VIEW_ORIGIN", "CANCEL", "DELETE", "INACTIVATE", "REFUND", "RETURN", "REVERSE"};
  return depEnumText("EntityOperationAction", names[static_cast<int>(v)]);
}

QString toString(DependencyType v) {
  static const char* const names[] = {"FISCAL_DOCUMENT",     "FINANCIAL_TITLE",    "FINANCIAL_SETTLEMENT",
                                      "PAYMENT_TRANSACTION", "CASH_DRAWER_STATUS", "STOCK_MOVEMENT",
                                      "STOCK_CONSUMPTION",   "BANK_RECONCILIATION"};
  return depEnumText("DependencyType", names[static_cast<int>(v)]);
}

QString toString(DependencyImpact v) {
  static const char* const names[] = {"OK", "REVERSIBLE", "REQUIRES_EXTERNAL_ACTION", "BLOCKING"};
  return depEnumText("DependencyImpact", names[static_cast<int>(v)]);
}

OperationDependencyNode::OperationDependencyNode(DependencyType type, QString id, QString title, QString description,
                                                 DependencyImpact impact,
                                                 std::optional<EntityOperationAction> requiredAction,
                                                 std::optional<QString> blockingReason,
                                                 QList<OperationDependencyNode> children)
    : type_(type),
      id_(std::move(id)),
      title_(std::move(title)),
      description_(std::move(description)),
      impact_(impact),
      requiredAction_(requiredAction),
      blockingReason_(std::move(blockingReason)),
      children_(std::move(children)) {}

bool OperationDependencyNode::isBlocking() const {
  // A node blocks through its own impact or through a descendant at any depth: an OK parent with
  // one BLOCKING child returns true.
  if (impact_ == DependencyImpact::BLOCKING) return true;
  for (const auto& c : children_)
    if (c.isBlocking()) return true;
  return false;
}

bool OperationDependencyNode::hasReversalsRequired() const {
  // REVERSIBLE counts only together with a required action; which action it is does not matter
  // here.
  if (impact_ == DependencyImpact::REVERSIBLE && requiredAction_) return true;
  for (const auto& c : children_)
    if (c.hasReversalsRequired()) return true;
  return false;
}

QStringList OperationDependencyNode::collectBlockingReasons() const {
  QStringList out;
  // The parent's reason comes before those of its children. Missing and empty reasons are skipped,
  // equal ones are kept. The impact is not looked at, so a reason on a non-blocking node would be
  // listed too.
  if (blockingReason_ && !blockingReason_->isEmpty()) out << *blockingReason_;
  for (const auto& c : children_) out << c.collectBlockingReasons();
  return out;
}

bool OperationDependencyGraph::hasBlocking() const {
  for (const auto& n : nodes_)
    if (n.isBlocking()) return true;
  return false;
}

bool OperationDependencyGraph::hasReversalsRequired() const {
  for (const auto& n : nodes_)
    if (n.hasReversalsRequired()) return true;
  return false;
}

QStringList OperationDependencyGraph::blockingReasons() const {
  QStringList out;
  for (const auto& n : nodes_) out << n.collectBlockingReasons();
  return out;
}

QString OperationDependencyGraph::summaryMessage() const {
  if (hasBlocking()) {
    const QStringList reasons = blockingReasons();
    if (!reasons.isEmpty())
      return QStringLiteral("Cancelamento direto não permitido:\n• ") + reasons.join(QStringLiteral("\n• "));
    // Reached when a node blocks but no node carries a reason text, so there is nothing to list.
    return QStringLiteral("Cancelamento bloqueado devido a operações dependentes posteriores.");
  }
  if (hasReversalsRequired())
    return QStringLiteral("Cancelamento requer reversão prévia das liquidações/baixas dependentes.");
  return QStringLiteral("Nenhuma dependência impeditiva encontrada. Operação apta para cancelamento.");
}

EntityOperationAction OperationDependencyGraph::recommendedAction() const {
  if (hasBlocking()) {
    // Consumed stock wins over other blockers, wherever it stands among the roots. Only root types
    // are compared, so a STOCK_CONSUMPTION node must sit at the top level to lead to RETURN.
    for (const auto& n : nodes_)
      if (n.type() == DependencyType::STOCK_CONSUMPTION && n.isBlocking()) return EntityOperationAction::RETURN;
    return EntityOperationAction::VIEW_ORIGIN;
  }
  return hasReversalsRequired() ? EntityOperationAction::REVERSE : EntityOperationAction::CANCEL;
}
