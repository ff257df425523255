#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command-line switches of the module. Each is a whole argument anywhere in the list,
// compared exactly (case-sensitive): "--PDV" or "--pdv=1" mean nothing.
struct StartupSwitches {
  bool installer = false;     // "--installer": only the installer runs
  bool modoPdvCaixa = false;  // "--pdv" or "--caixa"
  // The argument after "--updated", when there is one.
  std::optional<QString> updatedVersion;

  static StartupSwitches parse(const QStringList& arguments);
};
