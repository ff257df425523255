#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// Every write of the program passes here, below the repositories (the database object of each
// engine calls `conferir` with what the engine names of each statement before it runs it). With a user logged
// in, a write to a table whose entry names rights is refused unless an act open on this thread
// (EscopoDeOperacao) was granted one of them, or an operation of the program is open; a table with
// no entry is refused too. With nobody logged in the same holds: the program's own work (the start-up,
// the login, sync, the sign-up) runs as a named operation, and an act is granted as the access guard
// judges it.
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
  // The structure the statement changes (a table, index, trigger or view of the shop's file made,
  // altered or dropped), empty when none.
  QString estrutura;
  // The change only adds (a table, index or view made, a column added), where any other (a drop, a
  // rename, a trigger made, which changes what later writes do) takes something away: the one that
  // takes away is the one named. Either runs only inside the program's structure operations.
  bool estruturaAditiva = false;
  // What the statement does to the connection or the file beyond the shop's tables and structure
  // (a pragma that sets or runs, a file attached or copied, a transaction or savepoint begun or
  // ended), empty when none: only the program's own operations run one.
  QString comando;

  bool escreve() const { return !escritas.isEmpty(); }
};

// Throws AppException naming the missing right in Portuguese (code "ACESSO_NEGADO"), a status
// written over whatever is stored ("SITUACAO_SEM_CONDICAO"), a change of structure outside the
// program's structure operations ("ESTRUTURA_RECUSADA"), a command outside the program's operations
// ("COMANDO_RECUSADO"), a trail row changed or deleted ("TRILHA_PROTEGIDA") or a call that cannot be
// judged ("ESCRITA_NAO_JULGAVEL"); nothing was written then. `sql` is named to the tests' listener
// only.
void conferir(const Juizo& juizo, QStringView sql);

// The refusal of a change of structure outside the program's structure operations (code
// "ESTRUTURA_RECUSADA"); `estrutura` names it ("criação de x"). `sql` is named to the tests' listener only.
[[noreturn]] void recusarEstrutura(const QString& estrutura, QStringView sql);

// The refusal of a command on the connection or the file (a setting, a lock, a transaction's control)
// outside the program's operations (code "COMANDO_RECUSADO"); `comando` names it.
[[noreturn]] void recusarComando(const QString& comando, QStringView sql);

// The refusal of a call that cannot be judged (code "ESCRITA_NAO_JULGAVEL"), for a text the server
// itself found to write, or could not run as the one read it was sent as. `motivo` ends the message.
[[noreturn]] void recusarNaoJulgavel(const QString& motivo, QStringView sql);

// What the users' acts of this thread wrote and where the transaction holding it stands: the
// database object of each engine writes, in that transaction and before it commits, one audit row
// for each act that wrote, unless the transaction wrote an audit row of its own. A savepoint undone
// takes back what was noted inside it.
namespace Trilha {
struct Ato {
  std::uint64_t id = 0;
  QString codigo;     // the right that let it write
  QString direito;    // its name, as the catalogue gives it
  QString descricao;  // what the act does, when it said
  QStringList tabelas;
};
struct Pendente {
  QList<Ato> atos;
  bool propria = false;  // the transaction wrote its own audit row
  // the acts holding a release to spend (LiberacaoPendente) open while anything was written
  QList<std::uint64_t> liberados;
};
std::size_t marca();
void voltar(std::size_t marca);
// Whether an act wrote since `marca`.
bool atoEscreveuDesde(std::size_t marca);
// What is noted, cleared.
Pendente tomar();
inline void descartar() { (void)tomar(); }
}  // namespace Trilha

// Told of every refused write made outside any act or operation (a writer that asked no right):
// the test build fails the test that made it. None by default. Returns the one it replaces.
using Ouvinte = void (*)(const QString& tabela, const QString& mensagem);
Ouvinte aoEscreverForaDeAto(Ouvinte ouvinte);

// For tests only: while on, a write with nobody logged in skips the rights check (its status moves
// are still judged), so a test reaches the engine's own move check on a table only the program
// writes, whose operations pass that check too. Never on in the program. Returns what it replaces.
bool deixarPassarSemUsuario(bool passa);

}  // namespace GuardaDeEscrita
