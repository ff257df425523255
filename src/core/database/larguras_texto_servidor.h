#pragma once

#include <QHash>
#include <QString>

// The lengths the server databases declare for bounded text columns, known without a server: a
// terminal on a local file stores a text whole, and what it sends must fit the servers of the
// other terminals. Lengths count characters (code points), as both servers do.
namespace LargurasTextoServidor {

// Every table's bounded text columns but identifiers, by lower-case names.
const QHash<QString, QHash<QString, int>>& todas();

// The declared length of a column that is not an identifier (what a push cuts a text to); 0
// when unbounded, unknown or an identifier.
int largura(const QString& tabela, const QString& coluna);

// What an identifier column (a row's id, its sync id, a reference ending in "_id") the table
// does not list declares on both servers: every id the program makes fits it, and MariaDB can
// index it.
inline constexpr int kLarguraIdentificador = 64;

// Whether a column holds an identifier, by its name.
bool identificadora(const QString& coluna);

// The length both servers declare for a text column: its listed length, an unlisted
// identifier's kLarguraIdentificador, else 0 (unbounded on both). The servers' column pass
// brings every column to it.
int declarada(const QString& tabela, const QString& coluna);

// The characters of a text (a pair of surrogates counts once).
qsizetype caracteres(const QString& texto);

// The text's first `largura` characters, never half of a pair of surrogates.
QString cortar(const QString& texto, qsizetype largura);

}  // namespace LargurasTextoServidor
