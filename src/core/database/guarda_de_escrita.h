#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Every write of the program passes here, below the repositories (the database object of each
// engine calls `conferir` before it runs an INSERT, UPDATE, DELETE or REPLACE). With a user logged
// in, a write to a table whose entry names rights is refused unless an act open on this thread
// (EscopoDeOperacao) was granted one of them, or an operation of the program is open; a table with
// no entry is refused too. With nobody logged in it is the program's own work and passes, as the
// access guard judges it.
namespace GuardaDeEscrita {

enum class Tipo {
  Direito,  // written only inside an act granted one of `direitos`
  Sistema,  // written only by an operation of the program (the column pass, a sync pull)
  Livre,    // no right of its own: `motivo` says why
};

struct Regra {
  QStringList tabelas;
  Tipo tipo;
  QStringList direitos;
  QString motivo;
};

// The one list: every table of the schema is in exactly one entry.
const QList<Regra>& mapa();
// The entry of `tabela`, or none.
const Regra* regraDe(const QString& tabela);

// The table an INSERT / REPLACE / UPDATE / DELETE writes, lowercase; empty for anything else.
QString tabelaEscrita(QStringView sql);

// The status columns an UPDATE assigns without naming them in its WHERE (a state written over
// whatever is stored).
QStringList situacoesSemCondicao(QStringView sql);

// Throws AppException (code "ACESSO_NEGADO") naming the missing right in Portuguese; nothing was
// written then.
void conferir(QStringView sql);

// Told of every refused write made outside any act or operation (a writer that asked no right):
// the test build fails the test that made it. None by default. Returns the one it replaces.
using Ouvinte = void (*)(const QString& tabela, const QString& mensagem);
Ouvinte aoEscreverForaDeAto(Ouvinte ouvinte);

}  // namespace GuardaDeEscrita
