#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The built-in permission catalogue and default roles of the security structure.
namespace SecurityCatalog {

struct Permission {
  const char* code;
  const char* modulo;
  const char* nome;
  const char* descricao;
  int critical;
  // no longer offered: never written, and taken out of older files with its grants
  bool retirado = false;
};

// The catalogue codes in the order they are written (101 offered, and those retired, kept for
// the display order of the codes after them).
const std::vector<Permission>& permissions();
// The display order of a catalogue row: its module's base plus its position in the module.
int ordemOf(const char* modulo, int positionInModule);

struct DefaultRole {
  const char* id;
  const char* nome;
  const char* descricao;
  const char* parametrosJson;
  bool allPermissions;
  QStringList codes;
};

const std::vector<DefaultRole>& defaultRoles();

// A code a structure pass adds beside the catalogue, with the display order it gives it.
struct PermissionSeed {
  const char* code;
  const char* modulo;
  const char* nome;
  const char* descricao;
  int critical;
  int ordem;
};

// What each structure pass seeds: the warehouses' codes, the stock adjustments' and losses', the
// audit screens', the cash shifts' view and the notices'.
const std::vector<PermissionSeed>& warehouseSeeds();
const std::vector<PermissionSeed>& stockAdjustmentSeeds();
const std::vector<PermissionSeed>& auditSeeds();
const std::vector<PermissionSeed>& cashShiftSeeds();
const std::vector<PermissionSeed>& notificationSeeds();

// The Portuguese name of a code of the catalogue or of a structure pass (the catalogue's own first);
// empty for a code neither names.
QString nomeDe(const QString& code);

}  // namespace SecurityCatalog
