#pragma once

#include <QString>

// A note's number and series as the DANFE and people write them, read by their labels wherever
// each stands: the number after "Nº", "No", "N.", "Número", "NF", "NF-e", the series after "Série"
// ("Série 2 Nº 000.123", "Nº 000.123 Série 2"); unlabelled, the first run of digits is the number
// and what follows a dash or a slash the series ("123-2", "123/002"). Dots and spaces between
// digit groups are the print's; leading zeros are dropped ("0" is series zero).
struct NumeroNota {
  QString numero;  // empty when the text names no number ("S/N")
  QString serie;   // empty when not said

  static NumeroNota ler(const QString& texto);
};
