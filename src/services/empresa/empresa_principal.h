#pragma once

#include <QString>

#include <functional>
#include <optional>

// The id of the main company row, read through the company repository (which builds the
// row from the settings when it is missing). A reader may be installed in its place.
namespace EmpresaPrincipal {

using LeitorFn = std::function<std::optional<QString>()>;
void setLeitor(LeitorFn fn);
// None without a main company or when the read fails (logged).
std::optional<QString> id();

// Installs the company rebuild as the settings store's hook. Safe to call more than once.
void instalarSincronizacao();

}  // namespace EmpresaPrincipal
