#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Every write of the program passes here, below the repositories (the database object of each
// engine calls `conferir` with what the engine names of each statement before it runs it). With a user logged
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

// What one statement will do, as the engine's own parse names it (SQLite's authorizer at
// prepare time): never read from the text.
struct Juizo {
  enum class Operacao { Insercao, Alteracao, Exclusao };
  struct Escrita {
    QString tabela;  // lowercase
    Operacao operacao;
    QStringList colunas;  // the columns an UPDATE assigns, lowercase
    // those whose new value the statement works out from the row's own columns
    QStringList calculadas;
    bool deGatilho = false;  // written by a trigger the statement fires
  };
  QList<Escrita> escritas;
  // The columns the statement itself reads (its triggers' and what it returns left out), by table.
  QHash<QString, QStringList> lidas;
  // An insert whose clashing rows the engine deletes first (REPLACE).
  bool substitui = false;
  // Hands rows back (RETURNING): what it reads cannot be told from what it returns.
  bool devolveLinhas = false;
  // Why the layer cannot judge the call (several statements, a text the engine could not
  // prepare); empty when it can.
  QString naoJulgavel;
  // Several statements in the text (the rest is never run by a one-statement call).
  bool variosComandos = false;

  bool escreve() const { return !escritas.isEmpty(); }
};

// Throws AppException naming the missing right in Portuguese (code "ACESSO_NEGADO"), a status
// written over whatever is stored ("SITUACAO_SEM_CONDICAO") or a call that cannot be judged
// ("ESCRITA_NAO_JULGAVEL"); nothing was written then. `sql` is named to the tests' listener only.
void conferir(const Juizo& juizo, QStringView sql);

// Told of every refused write made outside any act or operation (a writer that asked no right):
// the test build fails the test that made it. None by default. Returns the one it replaces.
using Ouvinte = void (*)(const QString& tabela, const QString& mensagem);
Ouvinte aoEscreverForaDeAto(Ouvinte ouvinte);

}  // namespace GuardaDeEscrita
