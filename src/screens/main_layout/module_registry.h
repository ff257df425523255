#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
struct LinhaDeModulo;

// Builds a module's screen. `onIrParaPedidos` (may be empty) opens the purchase orders;
// only the purchase suggestions use it.
using ModuleScreenFactory = std::function<QWidget*(QWidget* context, std::function<void()> onIrParaPedidos)>;

struct NavSubItem {
  QString id;
  QString title;
  QString icon;
  QString resource;
  ModuleScreenFactory builder;
  QList<NavSubItem> children;
  bool hasChildren() const { return !children.isEmpty(); }
};

struct NavGroup {
  QString id;
  QString title;
  QString icon;
  QString resource;
  QString section;  // "PRINCIPAL", "RESTAURANTE", "GESTAO", "ADMINISTRACAO"
  QList<NavSubItem> subItems;
  ModuleScreenFactory builder;  // leaf groups only
  bool hasSubItems() const { return !subItems.isEmpty(); }
};

// Where an id sits in the registry: the group, the matching item or child (none when
// the group itself matched) and, for a child, the item above it.
struct NavMatch {
  const NavGroup* group = nullptr;
  const NavSubItem* entry = nullptr;
  const NavSubItem* parentItem = nullptr;
  QString resource() const { return entry ? entry->resource : group->resource; }
  QString title() const { return entry ? entry->title : group->title; }
};

namespace ModuleRegistry {

// The fixed catalogue of modules, built on first read and never changed: the menu below in
// module_registry.cpp, each entry's screen from its feature folder's rows.
const QList<NavGroup>& navGroups();

// Every feature folder's rows (modulos_das_pastas.h), in the order they are gathered.
QList<LinhaDeModulo> linhasDasPastas();

// Leaf groups by their own id, then items, then children, in registry order.
std::optional<NavMatch> find(const QString& id);

// Aliases and older ids to the canonical id; unknown ids come back unchanged.
QString resolverItemId(const QString& id);

// Factory of an id as the registry holds it (no alias resolution); empty when none.
ModuleScreenFactory factoryOf(const QString& id);
// The tab an alias opens its module's screen on (the labels screen's tabs); none for the rest.
std::optional<int> abaInicialDe(const QString& id);
// The ids of the loss entry, which opens the movements screen with its loss dialog.
bool abreRegistroDePerda(const QString& id);

}  // namespace ModuleRegistry
