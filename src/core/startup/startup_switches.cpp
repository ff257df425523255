/*
 * Turns the argument list into a StartupSwitches value by exact lookups, leaving unknown arguments
 * unnoticed.
 */
#include "core/startup/startup_switches.h"

StartupSwitches StartupSwitches::parse(const QStringList& arguments) {
  StartupSwitches s;
  s.installer = arguments.contains(QStringLiteral("--installer"), Qt::CaseSensitive);
  s.modoPdvCaixa = arguments.contains(QStringLiteral("--pdv"), Qt::CaseSensitive) ||
                   arguments.contains(QStringLiteral("--caixa"), Qt::CaseSensitive);
  const qsizetype i = arguments.indexOf(QStringLiteral("--updated"));
  // With --updated as the last argument there is no value to read and updatedVersion stays empty.
  if (i >= 0 && i + 1 < arguments.size()) s.updatedVersion = arguments.at(i + 1);
  return s;
}
