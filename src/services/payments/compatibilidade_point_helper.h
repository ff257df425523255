#pragma once

#include <QString>

#include <optional>

// Which Point machines let the program switch their operating mode.
namespace CompatibilidadePointHelper {

// The device id at the provider and the model text, in either order (the one with "__" is
// the device id); an absent model reads as empty. Pure.
bool isModeloCompativel(const QString& terminalIdExterno, const std::optional<QString>& modelo);

}  // namespace CompatibilidadePointHelper
