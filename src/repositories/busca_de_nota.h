#pragma once

#include <QString>
#include <QVariantList>

class DatabaseExecutor;

// A fiscal note sought by what a person types of it, read as its DANFE prints it: a key in any
// grouping is that note; a number by its labels ("Série 1 Nº 000.009.001", "Nº 9001 Série 1") is
// that number of that series; a piece of either is found where it stands, the key's blanks and dots
// set aside. Every list that finds a note by "key or number" builds its condition here.
namespace BuscaDeNota {

struct Colunas {
  QString chave;   // the access key's text column
  QString numero;  // the number's text column
  QString serie;   // the series' text column; empty: the table keeps none
};

struct Condicao {
  QString sql;  // one condition in parentheses; empty when nothing was typed
  QVariantList args;
};

Condicao condicao(const DatabaseExecutor& d, const QString& texto, const Colunas& colunas);

}  // namespace BuscaDeNota
