#pragma once

#include <QDateTime>
#include <QString>

#include <QStringList>

#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/identidade/chave_acesso.h"
#include "core/utils/date_formatter.h"

// A supplier invoice enters stock once. Both paths that put one in stock (the receipt against a
// purchase order and the final entry of an imported note) take the invoice's key here, first in
// their transaction: on a server the second of two at once waits on the key and then finds it
// taken, which no read before the write can promise.
namespace NotaEntradaUnica {

// True when the key is now this origin's (or already was); false when another origin holds it.
// An empty key is not taken.
inline bool reservar(DatabaseExecutor& tx, const QString& chave, const QString& origemTipo, const QString& origemId) {
  const QString c = chave.trimmed();
  if (c.isEmpty()) return true;
  if (tx.rawUpdate(QStringLiteral("INSERT INTO notas_entrada_estoque (chave_nfe, origem_tipo, origem_id, criado_em) "
                                  "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                   {c, origemTipo, origemId, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}) == 1)
    return true;
  const DbRows dono =
      tx.rawQuery(QStringLiteral("SELECT origem_id FROM notas_entrada_estoque WHERE chave_nfe = ?"), {c});
  return !dono.isEmpty() && dono.first().value(QStringLiteral("origem_id")).toString() == origemId;
}

// What names a supplier's delivery in the world, whatever the screen's spelling: the NF-e's
// access key when known, else the issuer's CNPJ, the model, the series and the number, each in
// one normal form (digits only, no leading zeros). The series is empty when nobody said it.
struct Identidade {
  QString chave;  // the access key, when known (ChaveAcesso's form)
  QString emitente, modelo, serie, numero;
  bool valida() const { return !emitente.isEmpty() && !numero.isEmpty(); }
};

// From a key, a number as typed ("000.009.001", "NF 7101", "Nº 7101", "7101-1" with its series,
// or the key itself) and the series when it is known apart. The model is the NF-e's unless the
// key says another.
Identidade identidade(const QString& cnpjEmitente, const QString& numero, const QString& serie = {},
                      const QString& chave = {});

// The access key a person typed, in its field or, that one empty or not a key, in the number's.
std::optional<ChaveAcesso> chaveDigitada(const QString& numero, const QString& chave);

enum class Encontro {
  outra,   // another delivery (another issuer, number, model or series)
  mesma,   // the same delivery
  talvez,  // the same number of the same issuer, one of them without a series
};
Encontro comparar(const Identidade& a, const Identidade& b);

// The key every road takes first for a delivery known by its number: two of one issuer's number
// at once take their turns on it, and each then reads what the other wrote. Empty when invalid.
QString chaveDoNumero(const Identidade& i);

// Every supplier registered under the issuer's CNPJ, deleted ones too: a twin registered again by
// an import is the same issuer.
QStringList fornecedoresDoEmitente(DatabaseExecutor& tx, const QString& cnpjEmitente);
// The supplier's CNPJ, or "ID:<id>" for one registered without a document: its own deliveries
// are then known by its row.
QString emitenteDoFornecedor(DatabaseExecutor& tx, const QString& fornecedorId);

// What stock already took of the issuer: receipts against its orders (typed at the order's screen
// or written by a note's entry) and the notes that entered stock. Read after the delivery's key
// was taken, so one written meanwhile by another terminal is among them.
struct Entrega {
  bool recebimento = false;  // else a note's entry
  QString id, pedidoId, numeroPedido, numeroComoDigitado;
  Identidade identidade;
};
// The issuer is the note's; every read goes by an index (the registrations' documents, the
// orders' supplier, the entries' issuer, the keys taken), whatever the history's size.
QList<Entrega> entregasDoEmitente(DatabaseExecutor& tx, const Identidade& nota);

// A note imported on two terminals before they exchanged it is one note: the pull keeps one copy
// and records the other as merged into it (sync_fusoes), so that what still names the other (a
// later change of it, a screen opened before) finds the one kept. The id of the note kept here for
// a copy merged away, following a copy merged into one merged in turn; none when `preEntradaId`
// names no merged copy or the one kept is not here.
std::optional<QString> notaMantida(DatabaseExecutor& tx, const QString& preEntradaId);

struct Dono {
  QString origemTipo, origemId;
};

// Who holds the key, if anyone.
inline std::optional<Dono> dono(DatabaseExecutor& tx, const QString& chave) {
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT origem_tipo, origem_id FROM notas_entrada_estoque WHERE chave_nfe = ?"),
                  {chave.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return Dono{r.first().value(QStringLiteral("origem_tipo")).toString(),
              r.first().value(QStringLiteral("origem_id")).toString()};
}

}  // namespace NotaEntradaUnica
