#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class DatabaseExecutor;

// A form's save of a shared register: it writes over the version the form read, never over a
// later one, and never brings back a row deleted since. Every repository that saves a register
// from its form passes here.
namespace VersaoLida {

// What to do when the row is not stored at all (never written, or removed for good).
enum class Ausente {
  zero,     // 0 is returned: the caller inserts a new record
  recusar,  // refused as deleted: an edit of a record that is gone
};

// Writes `valores` over the row `id` of `tabela` while it still holds `versaoLida` and is not
// deleted (an `id` in `valores` is not written); the row takes the next version, also put in
// `valores`. When another save came first and the row as the form read it is known (the
// versions the synchronisation keeps), the save is merged field by field: a field the user left
// takes the stored value (in `valores` too), a field the user changed keeps the user's. Otherwise,
// or when a field changed on both sides, nothing is written and an AppException tells the user
// what differs, who changed it and when (or that it was deleted), and to reopen the record.
// When what changed since is the central server's version brought by a pull, the edit is left to
// the synchronisation's merge at the queue, over the version the form read.
// `naTela` is the whole record as the form shows it, when the save writes part of it by other
// steps: it is judged (and resolved) whole. `doFormulario` is the stored row as the form read it, when
// the form keeps it: a refusal then names what changed since that read, not what the form fills
// in itself where the row is empty. Returns the rows written (1, or 0 as `ausente` says).
int gravar(DatabaseExecutor& tx, const QString& tabela, const QString& id, QVariantMap& valores, int versaoLida,
           Ausente ausente = Ausente::recusar, QVariantMap* naTela = nullptr,
           const QVariantMap* doFormulario = nullptr);

// The same for a layout that keeps no version: the row's last-change stamp (`colunaCarimbo`) as
// the form read it stands for the version. The row is held first, so a save of another terminal
// waits or came before and is seen. Returns the rows written (1).
int gravarSobreCarimbo(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QVariantMap& valores,
                       const QString& colunaCarimbo, const QDateTime& carimboLido);

// Whether two values of a field are the same as the engines and the server hand them back: an
// integer as 1 or 1.0, a flag as true or 1, a decimal as 12.5 or "12.50", an instant in any ISO
// spelling; empty and NULL alike. A field compared here is never counted as changed by its form.
bool mesmoValor(const QVariant& a, const QVariant& b);

// The refusal for a record of `tabela` that is not stored any more.
[[noreturn]] void recusarExcluido(const QString& tabela);

}  // namespace VersaoLida
