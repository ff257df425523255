#pragma once

#include <QString>

#include <functional>

class DatabaseExecutor;

// The last number given per series of back-office documents (purchase orders by year, work
// orders by company), table `numeracao_documentos`. A new document takes its number under its
// series' row, held to the caller's commit: two saves at once on one server look and write in
// turn, so the second never takes the first's number. No unique index on the documents: copies
// numbered offline on two terminals meet only at synchronisation and must still apply.
namespace NumeracaoDocumentos {

inline constexpr auto kTabela = "numeracao_documentos";

// The series' counter: 0 when it never gave a number.
qint64 ultimo(DatabaseExecutor& ex, const QString& serie);

// Holds the series' row to the caller's commit (made first when missing): what the caller
// reads and writes after it, another save of the same series does in turn.
void segurar(DatabaseExecutor& tx, const QString& serie);

// The number a new document of `serie` keeps, inside the caller's transaction: `proposto`
// when above zero and not `emUso`, else the next after the greatest of the counter and
// `maiorGuardado()` (the greatest stored, which counts copies pulled from other terminals). The
// counter keeps the greatest number given.
qint64 tomar(DatabaseExecutor& tx, const QString& serie, qint64 proposto, const std::function<bool(qint64)>& emUso,
             const std::function<qint64()>& maiorGuardado);

}  // namespace NumeracaoDocumentos
