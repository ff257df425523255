#pragma once

#include <QList>
#include <QString>

// The built-in register of the 27 federative units and their main municipalities: the
// one copy of this data in the program, read by the schema seeding and the localities
// look-ups alike.
namespace LocalidadesEmbutidas {

struct Estado {
  QString sigla;
  QString nome;
  int codigoIbge = 0;
  QString regiao;
};

struct Cidade {
  QString estadoSigla;
  QString nome;
};

// The 27 units in their fixed order (alphabetical by name, Acre first).
const QList<Estado>& estados();

// The municipality names of one unit (capital first), empty for an unknown abbreviation.
const QList<QString>& cidadesDoEstado(const QString& sigla);

// Every municipality of every unit, in register order (units in order, each list as given).
QList<Cidade> todasAsCidades();

// Every municipality sorted by name, code unit by code unit (no locale collation); equal
// names keep their register order.
QList<Cidade> todasAsCidadesOrdenadas();

}  // namespace LocalidadesEmbutidas
