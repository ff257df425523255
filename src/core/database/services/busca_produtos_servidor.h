#pragma once

#include <QString>

class DatabaseConnection;

// The counter's product search index on a server database, as the local file has its
// full-text table: on PostgreSQL a trigram index (pg_trgm) over the description and the
// three codes folded as the counter folds them; on MariaDB a FULLTEXT index over the same
// columns, whose collation already ignores case and accents. Without the extension or the
// index the search keeps its plain statements; nothing here fails the migration run.
namespace BuscaProdutosServidor {

inline constexpr const char* kIndicePostgres = "idx_produtos_busca_texto";
inline constexpr const char* kIndiceMariaDb = "idx_produtos_busca_ft";

// PostgreSQL: the text the trigram index holds, each column qualified with `prefixo` ("p."
// in the search); a statement's condition must be this expression for the index to answer it.
// It is a function of the database (made by garantir), priced so that the planner knows a
// walk of the table folds every row's text.
QString textoPostgres(const QString& prefixo);
// The same text written out, for a database where the function could not be made.
QString textoPostgresSemFuncao(const QString& prefixo);
// MariaDB: the columns of the FULLTEXT index, qualified with `prefixo`.
QString colunasMariaDb(const QString& prefixo);

void garantir(DatabaseConnection& connection);

}  // namespace BuscaProdutosServidor
