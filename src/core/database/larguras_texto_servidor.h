#pragma once

#include <QHash>
#include <QString>

// The lengths the server databases declare for bounded text columns, known without a server: a
// terminal on a local file stores a text whole, and what it sends must fit the servers of the
// other terminals. Lengths count characters (code points), as both servers do.
namespace LargurasTextoServidor {

// Every table's bounded text columns, by lower-case names.
const QHash<QString, QHash<QString, int>>& todas();

// The declared length of a column; 0 when unbounded or unknown.
int largura(const QString& tabela, const QString& coluna);

// The characters of a text (a pair of surrogates counts once).
qsizetype caracteres(const QString& texto);

// The text's first `largura` characters, never half of a pair of surrogates.
QString cortar(const QString& texto, qsizetype largura);

}  // namespace LargurasTextoServidor
