#pragma once

// The allowed moves of the schema's status columns, in one table: from which state to which. A
// writer that moves a status names the state it read and moves it through `mover`, which checks
// the move against the table and writes it only over a row that still holds that state.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class DatabaseExecutor;

namespace MovimentosStatus {

struct Movimento {
  QString de;
  QString para;
};

struct Coluna {
  QString tabela;
  QString coluna;
  QList<Movimento> movimentos;
};

const QList<Coluna>& colunas();

// A status column of the schema that has no moves, and why none applies.
struct SemMovimentos {
  QString tabela;
  QString coluna;
  QString motivo;
};

// The status columns outside the table: bookkeeping of the program's own queues, answers and
// codes recorded as they came, attributes read from the world in any order.
const QList<SemMovimentos>& semMovimentos();

// Nothing when the column is not in the table.
const Coluna* coluna(const QString& tabela, const QString& nomeColuna);

// Whether any status column of `tabela` is in the table.
bool temColunas(const QString& tabela);

bool permitido(const QString& tabela, const QString& nomeColuna, const QString& de, const QString& para);

// The refusal of a move the table does not allow, in Portuguese; nothing when it allows it.
std::optional<QString> recusa(const QString& tabela, const QString& nomeColuna, const QString& de, const QString& para);

// `UPDATE tabela SET coluna = para, <outros> WHERE id = ? AND coluna = de`, one row or an
// AppException: with `recusaMudou` when the row no longer holds `de` (another terminal moved it
// meanwhile), with the table's refusal when the move is not allowed.
void mover(DatabaseExecutor& tx, const QString& tabela, const QString& nomeColuna, const QString& id, const QString& de,
           const QString& para, const QVariantMap& outros, const QString& recusaMudou);

}  // namespace MovimentosStatus
