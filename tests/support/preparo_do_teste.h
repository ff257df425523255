#pragma once

#include <QString>

#include "core/database/escopo_de_operacao.h"

// The test's own preparation: the rows it writes directly, as the program's own work, whoever is
// logged in. Held around the preparation only, never around the code under test, so a writer under
// test that asks no right is still refused. `const auto preparo = preparoDoTeste();`
inline EscopoDeOperacao preparoDoTeste() { return EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")); }

// The test's own structure (a table of its fixture, a trigger that makes a write fail, one it drops
// to stand for a missing table), run as the program runs its own: `const auto estrutura = estruturaDoTeste();`
inline EscopoDeOperacao estruturaDoTeste() { return EscopoDeOperacao::estrutura(QStringLiteral("estrutura do teste")); }
