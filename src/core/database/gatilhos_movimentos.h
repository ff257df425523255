#pragma once

// The engine's own check of the status moves: on each status column of the moves table a trigger
// refuses a change from the stored state to one the table does not allow, whatever the statement
// that makes it. Generated from the moves table alone. The program's named operations
// (EscopoDeOperacao::sistema) pass: a pulled row is the server's row. A first state written over
// none (NULL) is no move, like an insert.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/database/models/database_type.h"

class DatabaseExecutor;
class DatabaseConnection;

namespace GatilhosMovimentos {

// What a trigger raises: the marker, then table, column, stored state and new state, each ended
// by '|'. The one place that maps engine errors (DatabaseException) turns it into Portuguese.
inline constexpr const char* kMarcaRecusa = "BALCORA_MOV|";

// The functions the SQLite triggers call, registered on every connection the program opens to a
// file: whether an operation of the program is open on the calling thread, and the refusal.
inline constexpr const char* kFuncaoSistema = "balcora_sistema";
inline constexpr const char* kFuncaoRecusa = "balcora_recusar_movimento";

// The session setting (PostgreSQL) and the user variable (MariaDB) a server's triggers read; each
// connection sets it only when the thread's scope differs from what it last sent.
inline constexpr const char* kAjustePostgres = "balcora.sistema";
inline constexpr const char* kVariavelMariaDb = "@balcora_sistema";

// The trigger's (and on PostgreSQL its function's) name for a column.
QString nomeGatilho(const QString& tabela, const QString& coluna);

// The statements that make one column's trigger on `tipo`, in the engine's own SQL.
QStringList gatilho(DatabaseType tipo, const QString& tabela, const QString& coluna);

// The triggers of every column of the moves table whose table exists, made or made again where
// missing or different from the table's moves. On a local file (a step of the column pass).
void garantir(DatabaseExecutor& db);
// On a server, under the structure lock; a second process making them at the same moment is
// tolerated. Failures are logged, never thrown.
void garantir(DatabaseConnection& c);

// The Portuguese refusal an engine error stands for, when it is a trigger's.
std::optional<QString> recusaDoMotor(const QString& mensagemDoMotor);

}  // namespace GatilhosMovimentos
