#pragma once

#include <QList>
#include <QString>

// The built-in register of the 27 federative units and their main municipalities: the
// one copy of this data in the program, read by the schema seeding and the localities
// look-ups alike. Beside it, the full IBGE register of municipalities with their codes,
// which fills the official `municipios` table.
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

struct Municipio {
  QString estadoSigla;
  QString codigoIbge;  // seven digits: the unit's two, then five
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

// The 5,570 municipalities of the IBGE register, units by code, each unit's by code.
const QList<Municipio>& municipiosIbge();

// The IBGE code of a municipality of the register by unit abbreviation and name (letter
// case and surrounding blanks ignored); empty when the register has no such municipality.
QString codigoIbgeDoMunicipio(const QString& sigla, const QString& nome);

// The IBGE code for a municipality of the short list above: the register's, also where the
// register spells the name otherwise; a region of the Federal District gets Brasília's.
// Empty for a name neither list knows.
QString codigoIbgeDaCidade(const QString& sigla, const QString& nome);

}  // namespace LocalidadesEmbutidas
