/*
 * Leaves at most one balance row per warehouse and product on a PostgreSQL or MariaDB server, and
 * has a unique index keep it so. garantir() stops early when the engine is another one, the table
 * does not exist or the index is already there. Otherwise it merges repeated rows inside a
 * transaction and only then creates the index, which could not be built over repeats. The
 * existence of the index is the only record that the work is done, so a run that fails before that
 * point is tried again in full at the next call.
 */
#include "core/database/services/saldo_armazem_unico.h"

#include <optional>

#include "core/database/adapters/database_connection.h"
#include "core/database/services/database_log.h"

namespace {

// Used both to look the index up and to create it, so the two cannot drift apart. Keep it in lower
// case: the CREATE gives it unquoted, PostgreSQL stores it folded to lower case, and the lookup in
// pg_indexes compares it exactly.
const QString kIndiceSaldo = QStringLiteral("uq_armazem_saldos_armazem_produto");

// Three answers: true or false on the two servers, and no value on an engine where the question
// does not apply. Only the name is looked up; the columns of the index and its uniqueness are not
// checked.
std::optional<bool> saIndiceExiste(DatabaseConnection& c) {
  switch (c.type()) {
    case DatabaseType::postgresql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM pg_indexes WHERE tablename = 'armazem_estoque_saldos' AND "
                                        "indexname = ?"),
                         {kIndiceSaldo})
                  .isEmpty();
    case DatabaseType::mysql:
      return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                        "AND table_name = 'armazem_estoque_saldos' AND index_name = ?"),
                         {kIndiceSaldo})
                  .isEmpty();
    default:
      return std::nullopt;  // the local file has the key from its creation
  }
}

// Any engine but PostgreSQL gets the MariaDB expression, so this must run after the engine check
// in garantir(). The schema is spliced in as SQL because it is a function call; bound as a
// parameter it would be compared as plain text.
bool saTabelaExiste(DatabaseConnection& c) {
  const QString schema =
      c.type() == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = %1 AND table_name = "
                                    "'armazem_estoque_saldos'")
                         .arg(schema))
              .isEmpty();
}

// MariaDB indexes an unbounded text only by a prefix; ids are far shorter than it.
QString saColunaDoIndice(DatabaseConnection& c, const QString& coluna) {
  if (c.type() != DatabaseType::mysql) return coluna;
  const DbRows r = c.rawQuery(QStringLiteral("SELECT DATA_TYPE AS t FROM information_schema.columns WHERE "
                                             "table_schema = DATABASE() AND table_name = 'armazem_estoque_saldos' AND "
                                             "column_name = ?"),
                              {coluna});
  // A column that is not found gives an empty type and so its plain name; the CREATE INDEX then
  // reports the problem.
  const QString tipo = r.isEmpty() ? QString() : r.first().value(QStringLiteral("t")).toString().toLower();
  // The endings cover the whole families, such as longtext and mediumblob, while varchar matches
  // neither and is indexed in full. With the prefix, uniqueness is judged on the first 191
  // characters alone.
  return tipo.endsWith(QLatin1String("text")) || tipo.endsWith(QLatin1String("blob")) ? coluna + QStringLiteral("(191)")
                                                                                      : coluna;
}

}  // namespace

namespace SaldoArmazemUnico {

// Returns one line per merged pair, such as "A/P: 2 linhas -> 7.5", and an empty list when there
// was nothing to merge. The list says nothing about the index: it can be empty after the index was
// created, and filled when creating it failed.
QStringList garantir(DatabaseConnection& c) {
  const QString tag = QStringLiteral("[SaldoArmazemUnico] ");
  QStringList mescladas;
  try {
    if (c.type() != DatabaseType::postgresql && c.type() != DatabaseType::mysql) return mescladas;
    if (!saTabelaExiste(c)) return mescladas;
    const auto existe = saIndiceExiste(c);
    // Stops both when the engine gave no answer and when the index exists; with the index in place
    // no pair can be repeated, so the scan is not needed.
    if (!existe || *existe) return mescladas;
    // The update and the delete of a pair must take effect together. With rows of 3 and 4,
    // stopping after the update would leave 7 and 4, and the next run would add them up to 11.
    c.transaction([&](DatabaseTransaction& tx) {
      const DbRows repetidos = tx.rawQuery(
          QStringLiteral("SELECT armazem_id, produto_id FROM armazem_estoque_saldos GROUP BY armazem_id, produto_id "
                         "HAVING COUNT(*) > 1"));
      for (const DbRow& rep : repetidos) {
        const QVariant armazem = rep.value(QStringLiteral("armazem_id"));
        const QVariant produto = rep.value(QStringLiteral("produto_id"));
        const DbRows linhas = tx.rawQuery(QStringLiteral("SELECT id, quantidade, atualizado_em FROM "
                                                         "armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = "
                                                         "? ORDER BY id"),
                                          {armazem, produto});
        // GROUP BY puts null ids in one group, but "= ?" does not match null, so such a group
        // comes back with no rows here and is left as it is. A unique index accepts repeated
        // nulls, so they do not block it.
        if (linhas.size() < 2) continue;
        double soma = 0;
        QString ultima;
        for (const DbRow& l : linhas) {
          soma += l.value(QStringLiteral("quantidade")).toDouble();
          const QString quando = l.value(QStringLiteral("atualizado_em")).toString();
          // The stamps are compared as text, which gives the latest one only while they share a
          // format that sorts by time. A null stamp reads as empty and cannot win.
          if (quando > ultima) ultima = quando;
        }
        // The rows come ordered by id, so the first is the one kept; it receives the sum of all of
        // them, its own quantity included.
        const QString fica = linhas.first().value(QStringLiteral("id")).toString();
        tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = ?, atualizado_em = ? WHERE id = ?"),
                     {soma, ultima, fica});
        // Runs after the sum is stored, and removes the other rows of this pair only.
        tx.rawUpdate(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ? AND "
                                    "id <> ?"),
                     {armazem, produto, fica});
        mescladas << QStringLiteral("%1/%2: %3 linhas -> %4")
                         .arg(armazem.toString(), produto.toString())
                         .arg(linhas.size())
                         .arg(soma);
      }
    });
    for (const QString& m : mescladas) databaseLog(tag + QStringLiteral("Saldos repetidos somados: ") + m);
    // Kept outside the transaction, since on MariaDB a CREATE INDEX commits whatever is open. If a
    // repeated pair is written between the merge and this line, the statement fails, the merge
    // stays, and the next call starts over.
    c.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON armazem_estoque_saldos (%2, %3)")
                  .arg(kIndiceSaldo, saColunaDoIndice(c, QStringLiteral("armazem_id")),
                       saColunaDoIndice(c, QStringLiteral("produto_id"))));
    databaseLog(tag + QStringLiteral("Índice único de saldo por armazém e produto criado (%1 par(es) mesclado(s)).")
                          .arg(mescladas.size()));
  } catch (const std::exception& e) {
    // The error ends here, so the caller carries on without the index, and a later call finds it
    // absent and tries again.
    databaseLog(tag + QStringLiteral("Aviso: índice único de saldo por armazém e produto não criado: ") +
                QString::fromUtf8(e.what()));
  }
  return mescladas;
}

}  // namespace SaldoArmazemUnico
