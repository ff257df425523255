/*
 * Joins a number's grouped digits to its word; the sign is added after grouping, which would count
 * it as a digit.
 */
#include "core/utils/plural.h"

#include "core/utils/text_helpers.h"

namespace Plural {

QString contagem(qint64 n, const QString& singular, const QString& plural) {
  const QString digitos = TextHelpers::groupThousands(QString::number(n < 0 ? -n : n));
  return (n < 0 ? QStringLiteral("-") : QString()) + digitos + QLatin1Char(' ') + palavra(n, singular, plural);
}

}  // namespace Plural
