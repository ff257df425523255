/*
 * Makes sale numbers unique on a PostgreSQL or MySQL server, so that two rows of vendas cannot
 * share a numero_venda. garantir first asks the two catalogue helpers whether the table is there
 * and the index is not, and otherwise leaves without touching anything. It then renumbers repeated
 * sales inside one transaction and creates the unique index after it, an order the index needs
 * because the engine refuses it while repeats remain. Once the index exists, later runs stop at
 * the catalogue check.
 */
#include "core/database/services/numero_venda_unico.h"

#include <algorithm>
#include <optional>

#include "core/database/adapters/database_connection.h"
#include "core/database/services/database_log.h"

namespace {

const QString kIndiceNumeroVenda = QStringLiteral("uq_vendas_numero_venda");

// The 18-digit limit keeps toLongLong within a qint64, whose largest value has 19 digits, and
// leaves room to count upwards.
bool soDigitosNumero(const QString& t) {
  if (t.isEmpty() || t.size() > 18) return false;
  for (const QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Three answers: true or false on the two servers, and nullopt for an engine garantir must leave
// alone.
std::optional<bool> indiceExiste(DatabaseConnection& c) {
  switch (c.type()) {
    case DatabaseType::postgresql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM pg_indexes WHERE tablename = 'vendas' AND indexname = ?"),
                         {kIndiceNumeroVenda})
                  .isEmpty();
    case DatabaseType::mysql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                        "AND table_name = 'vendas' AND index_name = ?"),
                         {kIndiceNumeroVenda})
                  .isEmpty();
    default:
      return std::nullopt;  // the local file has it from its creation; other engines are not served here
  }
}

bool tabelaVendasExiste(DatabaseConnection& c) {
  switch (c.type()) {
    case DatabaseType::postgresql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                        "current_schema() AND table_name = 'vendas'"))
                  .isEmpty();
    case DatabaseType::mysql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = DATABASE() "
                                        "AND table_name = 'vendas'"))
                  .isEmpty();
    default:
      return false;
  }
}

}  // namespace

namespace NumeroVendaUnico {

// Returns one "old -> new (id)" entry per renumbered sale, and an empty list when nothing had to
// change.
QStringList garantir(DatabaseConnection& c) {
  const QString tag = QStringLiteral("[NumeroVendaUnico] ");
  QStringList renumeradas;
  try {
    if (!tabelaVendasExiste(c)) return renumeradas;
    const auto existe = indiceExiste(c);
    if (!existe || *existe) return renumeradas;
    c.transaction([&](DatabaseTransaction& tx) {
      const DbRows repetidos = tx.rawQuery(QStringLiteral(
          "SELECT numero_venda FROM vendas GROUP BY numero_venda HAVING COUNT(*) > 1 ORDER BY numero_venda"));
      // Leaves only the transaction body; the index is still created below.
      if (repetidos.isEmpty()) return;
      qint64 maior = 0;
      // The highest number is found by value, so "10" beats "9"; numbers holding anything but
      // digits are passed over.
      for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT numero_venda FROM vendas"))) {
        const QString n = r.value(QStringLiteral("numero_venda")).toString();
        if (soDigitosNumero(n)) maior = std::max(maior, n.toLongLong());
      }
      for (const DbRow& rep : repetidos) {
        const QString numero = rep.value(QStringLiteral("numero_venda")).toString();
        // the first sale of the number keeps it: the one a receipt most likely carries
        const DbRows vendas = tx.rawQuery(
            QStringLiteral("SELECT id, observacao FROM vendas WHERE numero_venda = ? ORDER BY data_hora, id"),
            {numero});
        for (int i = 1; i < vendas.size(); ++i) {
          const QString id = vendas.at(i).value(QStringLiteral("id")).toString();
          // maior runs on across all the repeated numbers, so no new number is given twice. With
          // 12 as the highest, three sales numbered 000007 end as 000007, 000013 and 000014. Six
          // is a minimum width: 1234567 keeps its seven digits.
          const QString novo = QStringLiteral("%1").arg(++maior, 6, 10, QLatin1Char('0'));
          QString nota = vendas.at(i).value(QStringLiteral("observacao")).toString();
          const QString marca = QStringLiteral("Número original repetido: %1").arg(numero);
          // An existing note is kept and the old number added after it, so the sale can still be
          // traced by that number.
          nota = nota.trimmed().isEmpty() ? marca : nota + QStringLiteral(" | ") + marca;
          tx.rawUpdate(QStringLiteral("UPDATE vendas SET numero_venda = ?, observacao = ? WHERE id = ?"),
                       {novo, nota, id});
          renumeradas << QStringLiteral("%1 -> %2 (%3)").arg(numero, novo, id);
        }
      }
      // the numbering row, where there is one, moves past the new numbers (the sales skip
      // used numbers anyway: this only spares them the walk)
      try {
        // The ultimo_numero condition lets the counter only rise: at 20, with maior at 14, it
        // stays 20.
        if (tx.hasTable(QStringLiteral("vendas_numeracao")))
          tx.rawUpdate(
              QStringLiteral("UPDATE vendas_numeracao SET ultimo_numero = ? WHERE id = 'vendas' AND ultimo_numero < ?"),
              {maior, maior});
      } catch (const std::exception&) {
      }
    });
    for (const QString& r : renumeradas) databaseLog(tag + QStringLiteral("Venda renumerada: ") + r);
    // If this fails, the committed renumbering stays, and the next run tries the index again.
    c.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON vendas (numero_venda)").arg(kIndiceNumeroVenda));
    databaseLog(
        tag +
        QStringLiteral("Índice único de número de venda criado (%1 venda(s) renumerada(s)).").arg(renumeradas.size()));
  } catch (const std::exception& e) {
    // A failure ends here as a warning, so the migration run that calls this goes on.
    databaseLog(tag + QStringLiteral("Aviso: índice único de número de venda não criado: ") +
                QString::fromUtf8(e.what()));
  }
  return renumeradas;
}

}  // namespace NumeroVendaUnico
