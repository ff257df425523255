/*
 * Defines the vocabulary and data model for deciding whether a business record can be cancelled. A
 * node describes one dependent record with its impact, an optional action and an optional reason,
 * and may own child nodes; a graph holds the root nodes and condenses them into yes/no answers, a
 * message and one recommended action. Neither class has setters, so a tree is built from the
 * children upwards and then only read.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Kind of a business record. The position of each value is its index; both the dependency
// graph and the operation policy dispatch on it.
enum class EntityType {
  SALE = 0,
  SUSPENDED_SALE = 1,
  RECEIVABLE = 2,
  PAYABLE = 3,
  STOCK_MOVEMENT = 4,
  CASH_MOVEMENT = 5,
  PURCHASE_ENTRY = 6,
  PURCHASE_ORDER = 7,
  RESERVED_8 = 8,
  FISCAL_DOCUMENT = 9,  // only labels an origin; no operation rule
  CUSTOMER = 10,
  SUPPLIER = 11,
  PRODUCT = 12,
  PAYMENT_TERMINAL = 13,
  RESERVED_14 = 14,
  RESERVED_15 = 15,
  TRIP = 16,
  CARRIER = 17,
  DRIVER = 18,
  VEHICLE = 19,
  ROUTE = 20,
  INSURER = 21,
};

// toString uses the values of this enum and the next two as table indexes, so inserting or
// reordering here must be matched there.
enum class EntityOperationAction { VIEW_ORIGIN, CANCEL, DELETE, INACTIVATE, REFUND, RETURN, REVERSE };

enum class DependencyType {
  FISCAL_DOCUMENT,
  FINANCIAL_TITLE,
  FINANCIAL_SETTLEMENT,
  PAYMENT_TRANSACTION,
  CASH_DRAWER_STATUS,
  STOCK_MOVEMENT,
  STOCK_CONSUMPTION,
  BANK_RECONCILIATION,
};

// BLOCKING and REVERSIBLE steer the graph's answers; OK and REQUIRES_EXTERNAL_ACTION change none
// of them and inform whoever reads the nodes.
enum class DependencyImpact { OK, REVERSIBLE, REQUIRES_EXTERNAL_ACTION, BLOCKING };

// "EnumName.VALUE".
QString toString(EntityType v);
QString toString(EntityOperationAction v);
QString toString(DependencyType v);
QString toString(DependencyImpact v);

// One record that hangs on the record being cancelled.
class OperationDependencyNode {
 public:
  OperationDependencyNode(DependencyType type, QString id, QString title, QString description, DependencyImpact impact,
                          std::optional<EntityOperationAction> requiredAction = std::nullopt,
                          std::optional<QString> blockingReason = std::nullopt,
                          QList<OperationDependencyNode> children = {});

  DependencyType type() const { return type_; }
  const QString& id() const { return id_; }
  const QString& title() const { return title_; }
  const QString& description() const { return description_; }
  DependencyImpact impact() const { return impact_; }
  std::optional<EntityOperationAction> requiredAction() const { return requiredAction_; }
  const std::optional<QString>& blockingReason() const { return blockingReason_; }
  const QList<OperationDependencyNode>& children() const { return children_; }

  bool isBlocking() const;
  // Needs REVERSIBLE and a required action on the same node, here or further down.
  bool hasReversalsRequired() const;
  QStringList collectBlockingReasons() const;

 private:
  DependencyType type_;
  QString id_;
  QString title_;
  QString description_;
  DependencyImpact impact_;
  std::optional<EntityOperationAction> requiredAction_;
  std::optional<QString> blockingReason_;
  QList<OperationDependencyNode> children_;
};

class OperationDependencyGraph {
 public:
  // An empty graph blocks nothing and needs no reversal, so its recommended action is CANCEL.
  OperationDependencyGraph() = default;
  explicit OperationDependencyGraph(QList<OperationDependencyNode> nodes) : nodes_(std::move(nodes)) {}

  const QList<OperationDependencyNode>& nodes() const { return nodes_; }

  bool hasBlocking() const;
  bool hasReversalsRequired() const;
  QStringList blockingReasons() const;
  QString summaryMessage() const;
  EntityOperationAction recommendedAction() const;

 private:
  QList<OperationDependencyNode> nodes_;
};
