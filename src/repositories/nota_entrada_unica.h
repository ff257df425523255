#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"

// A supplier invoice enters stock once. Both paths that put one in stock (the receipt against a
// purchase order and the final entry of an imported note) take the invoice's key here, first in
// their transaction: on a server the second of two at once waits on the key and then finds it
// taken, which no read before the write can promise.
namespace NotaEntradaUnica {

// True when the key is now this origin's (or already was); false when another origin holds it.
// An empty key is not taken.
inline bool reservar(DatabaseExecutor& tx, const QString& chave, const QString& origemTipo, const QString& origemId) {
  const QString c = chave.trimmed();
  if (c.isEmpty()) return true;
  if (tx.rawUpdate(QStringLiteral("INSERT INTO notas_entrada_estoque (chave_nfe, origem_tipo, origem_id, criado_em) "
                                  "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                   {c, origemTipo, origemId, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}) == 1)
    return true;
  const DbRows dono =
      tx.rawQuery(QStringLiteral("SELECT origem_id FROM notas_entrada_estoque WHERE chave_nfe = ?"), {c});
  return !dono.isEmpty() && dono.first().value(QStringLiteral("origem_id")).toString() == origemId;
}

// The same delivery as the supplier numbered it: the order's screen knows a note by its number
// only, so both paths also take the supplier's number (leading zeros aside) as a key of its own.
// Empty when the supplier or the number is not known.
inline QString chaveDoNumero(const QString& fornecedorId, const QString& numero) {
  const QString f = fornecedorId.trimmed();
  QString n = numero.trimmed().toUpper();
  while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
  if (f.isEmpty() || n.isEmpty() || n == QLatin1String("0")) return {};
  return QStringLiteral("NUM:%1:%2").arg(f, n);
}

struct Dono {
  QString origemTipo, origemId;
};

// Who holds the key, if anyone.
inline std::optional<Dono> dono(DatabaseExecutor& tx, const QString& chave) {
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT origem_tipo, origem_id FROM notas_entrada_estoque WHERE chave_nfe = ?"),
                  {chave.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return Dono{r.first().value(QStringLiteral("origem_tipo")).toString(),
              r.first().value(QStringLiteral("origem_id")).toString()};
}

}  // namespace NotaEntradaUnica
