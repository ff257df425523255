#pragma once

#include "core/database/passe_dos_dados.h"

// The tests of the wipe and the copy themselves, beneath the doors they sit behind: the program
// never makes this peer (a test walking the source tree fails on one in src/).
class PasseDosDadosDeTeste {
 public:
  static PasseDosDados semEmpresa() { return PasseDosDados(QStringLiteral("teste"), false); }
  static PasseDosDados sobreEmpresaRegistrada() { return PasseDosDados(QStringLiteral("teste"), true); }
};
