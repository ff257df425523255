#pragma once

#include <QString>

#include <functional>
#include <optional>

// The id of the main company row. The company feature installs the reader; until it
// does, there is no main company (logged once) and callers take their own fallback.
namespace EmpresaPrincipal {

using LeitorFn = std::function<std::optional<QString>()>;
void setLeitor(LeitorFn fn);
// None without a reader, without a main company, or when the reader fails.
std::optional<QString> id();

}  // namespace EmpresaPrincipal
