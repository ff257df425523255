#pragma once

#include <QString>

// The six-to-eight digit display code of a record, from its number or, failing that,
// its id. A null QString means "not given".
class RegistroCodigoHelper {
 public:
  // "42" -> "000042"; "987654321" -> "87654321"; no number and id
  // "0190f3a2-7c1e-7b40-9a4d-3e5f60718293" -> "718293"; nothing -> "000000".
  static QString formatarNumero(const QString& numero, const QString& id = QString());
  // "#" followed by formatarNumero.
  static QString formatarTag(const QString& numero, const QString& id = QString());
};
