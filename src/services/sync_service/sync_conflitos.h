#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class DatabaseExecutor;

// What a row of sync_conflitos_campos records, and so what each of its two values is. Every
// writer of the table names its kind, and the synchronisation screen words each kind so that it
// reads true on every till, whichever terminal each value came from.
enum class TipoConflito {
  campo,           // a field changed here and elsewhere: valor_local is this terminal's, not applied
  gemeo,           // one record made on two terminals: valor_local the retired twin's, valor_servidor the kept one's
  conta,           // one login made on two terminals: valor_local names the retired account, valor_servidor the one
                   // that enters
  codigoRepetido,  // two products apart sharing an internal code: both values the code
  reativacao,      // a record deleted here came back live: valor_local the deletion, valor_servidor its name
};

namespace SyncConflitos {

// Every kind, for whoever must cover them all.
const QList<TipoConflito>& tipos();
// The kind as stored in the row's `tipo`.
QString nome(TipoConflito tipo);
// The row's kind: its `tipo`, or for a row an older version wrote, what its content shows.
TipoConflito tipoDe(const QVariantMap& linha);

struct Registro {
  TipoConflito tipo = TipoConflito::campo;
  QString tabela;
  QString registroId;
  QString campo;
  QVariant valorLocal;     // NULL: none
  QVariant valorServidor;  // NULL: none
  QString agora;
};
// The one write of a row of the table.
void registrar(DatabaseExecutor& tx, const Registro& r);

// The row's values in words true on this till: what stands and where the other value came from.
QString valores(const QVariantMap& linha);

// The record a row names as people know it: its table's word from the synchronised entities
// ("tabela_nome") and its name ("registro_nome": a user's name and login, a product's
// description, a customer's name...), empty for a record with none. Added to each row.
void nomearRegistros(DatabaseExecutor& db, QList<QVariantMap>& linhas);
// The head of a row: the record by its name, by its id only when it has none, then the field.
QString titulo(const QVariantMap& linha);

}  // namespace SyncConflitos
