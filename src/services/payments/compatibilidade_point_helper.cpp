/*
 * Answers by keyword search over two trimmed, uppercased texts: exclusions first, then known
 * matches, and last the shape of the device id.
 */
#include "services/payments/compatibilidade_point_helper.h"

#include <QStringList>

namespace CompatibilidadePointHelper {

bool isModeloCompativel(const QString& terminalIdExterno, const std::optional<QString>& modelo) {
  const QString a = terminalIdExterno.trimmed().toUpper();
  const QString b = modelo.value_or(QString()).trimmed().toUpper();
  const QString sep = QStringLiteral("__");
  // Swaps the roles only when the second text alone has the separator; if both or neither have it,
  // the arguments keep their order.
  const bool idNoSegundo = !a.contains(sep) && b.contains(sep);
  const QString& dispositivo = idNoSegundo ? b : a;
  const QString& texto = idNoSegundo ? a : b;
  auto algum = [](const QString& t, const QStringList& palavras) {
    for (const QString& p : palavras)
      if (t.contains(p)) return true;
    return false;
  };
  static const QStringList semModo{QStringLiteral("MINI"), QStringLiteral("CHIP"), QStringLiteral("D150"),
                                   QStringLiteral("D175"), QStringLiteral("D180")};
  // Shorter than the list for the model text: "CHIP" counts there but not in a device id.
  static const QStringList semModoId{QStringLiteral("MINI"), QStringLiteral("D150"), QStringLiteral("D175"),
                                     QStringLiteral("D180")};
  static const QStringList comModo{QStringLiteral("SMART"), QStringLiteral("PRO 2"), QStringLiteral("PRO 3"),
                                   QStringLiteral("AIR"),   QStringLiteral("N950"),  QStringLiteral("A910"),
                                   QStringLiteral("A930"),  QStringLiteral("MP35"),  QStringLiteral("NEWLAND"),
                                   QStringLiteral("PAX"),   QStringLiteral("GERTEC")};
  static const QStringList comModoId{QStringLiteral("N950"),  QStringLiteral("A910"),    QStringLiteral("A930"),
                                     QStringLiteral("MP35"),  QStringLiteral("NEWLAND"), QStringLiteral("PAX"),
                                     QStringLiteral("GERTEC")};
  // Exclusions must run first: the model "PAX D150" holds a word from each list and has to end as
  // false.
  if (algum(texto, semModo)) return false;
  if (algum(dispositivo, semModoId)) return false;
  if (algum(texto, comModo)) return true;
  if (algum(dispositivo, comModoId)) return true;
  // With no keyword found, "ABC__123" and an absent model give true, while "ABC123" gives false.
  return dispositivo.contains(sep);
}

}  // namespace CompatibilidadePointHelper
