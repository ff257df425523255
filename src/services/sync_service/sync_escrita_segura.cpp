// Safe writes and local references of pulled rows: keys that are not columns of the local
// table are dropped, values are made storable, and the server's references are turned into
// local row ids (with placeholder sales and products where a line needs one).
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/identidade/gtin.h"
#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"
#include "repositories/fornecedor_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

// ---- reading payload values ------------------------------------------------------------

namespace SyncCampos {

// Built on the first call and then shared by reference. Lookups in a QSet are case-sensitive, so a
// name must be added here in the exact lower-case spelling it will be asked for.
const QSet<QString>& colunasDoUsuarioRecebidas() {
  static const QSet<QString> colunas = {
      QStringLiteral("empresa_id"), QStringLiteral("nome"), QStringLiteral("login"), QStringLiteral("password_hash"),
      QStringLiteral("email"), QStringLiteral("telefone"), QStringLiteral("cargo"), QStringLiteral("ativo"),
      QStringLiteral("is_admin"), QStringLiteral("permissoes_json"), QStringLiteral("sync_id"),
      QStringLiteral("criado_em"), QStringLiteral("criado_por"), QStringLiteral("atualizado_por"),
      // a restriction to the counter travels with the user: withheld, it would widen access
      QStringLiteral("somente_pdv")};
  return colunas;
}

// Three forms of nothing are told apart from a value: a missing key (invalid), a null variant, and
// a JSON null held as nullptr. An empty text, 0 and false are values, so a field the server
// cleared is not mistaken for one it left out.
bool temValor(const QVariant& v) { return v.isValid() && !v.isNull() && v.typeId() != QMetaType::Nullptr; }

// On a server database a failed statement can spoil the whole transaction, so the command gets a
// nested one that can be undone alone. SQLite can go on after a failed statement, so there the
// command runs directly; what it wrote before throwing is not undone here.
void isolado(DatabaseTransaction& tx, const std::function<void(DatabaseTransaction&)>& comando) {
  if (isSqliteExecutor(tx))
    comando(tx);
  else
    tx.nested(comando);
}

// The order of the keys is their precedence, and a null one gives way to the next: {"barcode":
// null, "codigo_barras": "789"} yields "789". An empty text counts as a value, so {"barcode": "",
// "codigo_barras": "789"} yields "".
QVariant primeiro(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  for (const char* c : chaves) {
    const auto it = m.constFind(QString::fromLatin1(c));
    if (it != m.constEnd() && temValor(*it)) return *it;
  }
  return {};
}

// The default stands in for a missing or null field and not for a falsy one: a 0 or "" that was
// sent is returned as it came.
QVariant ou(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao) {
  const QVariant v = primeiro(m, chaves);
  return temValor(v) ? v : padrao;
}

bool ehNumero(const QVariant& v) { return LeituraLinha::ehNumero(v); }

// Refuses what is not a number instead of letting toLongLong turn it into a plausible 0. A
// fraction is cut toward zero, not rounded: 12.9 gives 12 and -12.9 gives -12. `campo` serves the
// error message alone.
qint64 inteiro(const QVariant& v, const QString& campo) {
  if (!ehNumero(v))
    throw AppException(QStringLiteral("O campo \"%1\" recebido do servidor não é um número.").arg(campo));
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    // Casting a double outside the range of qint64 is undefined behaviour. The bound sits a little
    // under 2^63 (about 9.22e18), so whatever passes can be cast; NaN and the infinities are
    // turned away first.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
      throw AppException(QStringLiteral("O campo \"%1\" recebido do servidor está fora do intervalo.").arg(campo));
    return static_cast<qint64>(std::trunc(d));
  }
  return v.toLongLong();
}

double real(const QVariant& v, const QString& campo) {
  if (!ehNumero(v))
    throw AppException(QStringLiteral("O campo \"%1\" recebido do servidor não é um número.").arg(campo));
  const double d = v.toDouble();
  if (!std::isfinite(d))
    throw AppException(QStringLiteral("O campo \"%1\" recebido do servidor não é um número finito.").arg(campo));
  return d;
}

// For fields where a number or an object would mean a malformed payload: these throw, where
// texto() would convert them. A missing or null field is no error and gives an empty text; the
// text itself is not trimmed.
QString textoEstrito(const QVariant& v, const QString& campo) {
  if (!temValor(v)) return {};
  if (v.typeId() != QMetaType::QString)
    throw AppException(QStringLiteral("O campo \"%1\" recebido do servidor não é um texto.").arg(campo));
  return v.toString();
}

// Accepts any type: objects and lists become compact JSON, a boolean becomes "true" or "false",
// the rest goes through toString(). Nothing is trimmed, so callers that compare keys trim the
// result themselves.
QString texto(const QVariant& v) {
  if (!temValor(v)) return {};
  if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

// Works on its own copy, so the caller's payload is untouched. The key is removed rather than
// blanked, which makes the barcode look as if it had not been sent; a key holding null is left in
// place.
QVariantMap semBarrasSemValor(QVariantMap payload) {
  for (const char* c : {"barcode", "codigo_barras"}) {
    const QString chave = QString::fromLatin1(c);
    const auto it = payload.constFind(chave);
    if (it != payload.constEnd() && temValor(*it) && Gtin::semCodigo(texto(*it))) payload.remove(chave);
  }
  return payload;
}

// True when a barcode was sent but nothing usable is left once the texts standing for none are
// removed. A payload with no barcode gives false, and so does one where either key holds a real
// code.
bool barrasSemValor(const QVariantMap& payload) {
  return temValor(primeiro(payload, {"barcode", "codigo_barras"})) &&
         !temValor(primeiro(semBarrasSemValor(payload), {"barcode", "codigo_barras"}));
}

// Reads a reference, where 0 and the word "null" name no row: " 42 " gives "42", while 0, "null"
// and a missing value give an empty text. Callers test for empty before they query.
QString id(const QVariant& v) {
  const QString t = texto(v).trimmed();
  if (t == QLatin1String("0") || t == QLatin1String("null")) return {};
  return t;
}

// The same table and id give the same event id at each call, so a repeated load can be recognised.
// A name that fits stays readable; a longer one becomes the prefix (10 characters) plus a SHA-1 in
// hex (40), 50 in all. The table is part of the hashed text, so equal ids in two tables stay
// apart.
QString eventoDaCarga(const QString& tabela, const QString& id) {
  const QString inteiro = QStringLiteral("bootstrap:%1:%2").arg(tabela, id);
  if (inteiro.size() <= kLarguraIdEvento) return inteiro;
  return QStringLiteral("bootstrap:") +
         QString::fromLatin1(
             QCryptographicHash::hash((tabela + QLatin1Char(':') + id).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Among numbers just 1 is true: 1 and 1.0 pass, 2 does not. A missing value reads as false.
bool verdadeiro(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  return ehNumero(v) && v.toDouble() == 1.0;
}

}  // namespace SyncCampos

// ---- columns and safe writes -------------------------------------------------------------

void SyncService::prepararColunas(DatabaseExecutor& db, const QStringList& tabelas) {
  // Fills colunas_, keyed by the trimmed lower-case table name. A table whose columns are already
  // known is not read again here, so a column added to it later goes unseen while its entry
  // stands.
  for (const QString& t : tabelas) {
    const QString chave = t.trimmed().toLower();
    // a table missing before is looked for again: it may have been made since
    if (chave.isEmpty() || !colunas_.value(chave).isEmpty()) continue;
    QSet<QString> cols;
    try {
      if (db.hasTable(chave)) cols = DatabaseMigrations::_getTableColumns(db, chave);
    } catch (const std::exception&) {
      // A failed read ends as an empty set, the same as a missing table, so one bad table does not
      // stop the others from being prepared. The safe writes then refuse that table.
      cols.clear();
    }
    // The empty set is stored too. obterColunasTabela tests for the entry and not for its content,
    // so it will not query a missing table again for each row; a direct call to this method is
    // what retries it.
    colunas_.insert(chave, cols);
  }
}

// An empty result means the columns could not be told, and callers must treat it as "no such table
// here" rather than as a table without restrictions.
QSet<QString> SyncService::obterColunasTabela(DatabaseExecutor& ex, const QString& tabela) {
  const QString chave = tabela.trimmed().toLower();
  if (!colunas_.contains(chave)) prepararColunas(ex, {chave});  // normally read before the page
  return colunas_.value(chave);
}

// Brings a decoded JSON value to a type a column can hold. Missing and null values become an
// invalid QVariant, which is written as NULL.
QVariant SyncService::sanitizarValor(const QVariant& v) {
  if (!SyncCampos::temValor(v)) return {};
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return v;
    case QMetaType::QVariantList: {
      const QVariantList l = v.toList();
      // An empty list is stored as NULL, neither as "[]" nor as a blob of no bytes.
      if (l.isEmpty()) return {};
      QByteArray bytes;
      for (const QVariant& e : l) {
        // A list made up of integers from 0 to 255 is taken as binary data: [72, 105] becomes the
        // two bytes "Hi". A single element that does not fit turns the whole list into JSON text
        // and drops the bytes gathered so far: [72, 300] is stored as "[72,300]". A number decoded
        // as a double does not count as an integer here.
        const bool inteiroPequeno =
            (e.typeId() == QMetaType::LongLong || e.typeId() == QMetaType::Int || e.typeId() == QMetaType::ULongLong) &&
            e.toLongLong() >= 0 && e.toLongLong() <= 255;
        if (!inteiroPequeno) return QString::fromUtf8(QJsonDocument::fromVariant(l).toJson(QJsonDocument::Compact));
        bytes.append(static_cast<char>(e.toLongLong()));
      }
      return bytes;
    }
    case QMetaType::QVariantMap:
      return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    default:
      // Numbers keep their own type so the column receives a number; any other type, such as a
      // date, is stored as its text.
      if (SyncCampos::ehNumero(v)) return v;
      return v.toString();
  }
}

namespace {

// The given values kept for the table's real columns, under the column's own name; a twin's
// merge pointer in its stored form.
QVariantMap filtrarColunasSync(const QString& tabela, const QSet<QString>& colunas, const QVariantMap& valores,
                               bool semId) {
  const bool gemeos = SyncService::tabelaDeGemeos(tabela);
  QVariantMap out;
  for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
    // Keys are matched in lower case. If a payload holds both "Nome" and "nome", the map yields
    // the upper-case one first, so the value of "nome" is the one that stays.
    const QString c = it.key().toLower();
    if (!colunas.contains(c)) continue;
    // An update must not change the row's id: other local rows refer to it, and the server's id
    // for the same record may differ.
    if (semId && c == QLatin1String("id")) continue;
    // The merge pointer is trimmed and lower-cased, with empty turned into NULL, because twins are
    // compared by an identity in that same form (identidadeDoGemeo). Stored as received, "USR-1"
    // would not match "usr-1".
    out.insert(c, gemeos && c == QLatin1String("fundido_em_id") ? SyncService::ponteiroDaFusao(it.value())
                                                                : SyncService::sanitizarValor(it.value()));
  }
  return out;
}

}  // namespace

// Writes a row through the column filter. A failure is logged with the table's name and thrown on,
// so the caller still decides what becomes of the transaction.
void SyncService::safeInsert(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& valores,
                             ConflictAlgorithm regra) {
  try {
    const QSet<QString> cols = obterColunasTabela(ex, tabela);
    // a table whose columns cannot be told is not written: the keys would become column names
    if (cols.isEmpty()) throw AppException(QStringLiteral("A tabela \"%1\" não existe neste terminal.").arg(tabela));
    // The id is kept here, unlike in safeUpdate, since the new row needs the one it was given.
    ex.insert(tabela, filtrarColunasSync(tabela, cols, valores, false), regra);
  } catch (const std::exception& e) {
    log(QStringLiteral("[PULL][SAFE_INSERT][ERRO] Falha ao inserir em ") + tabela + QStringLiteral(": ") +
        AppException::mensagemDe(e));
    throw;
  }
}

// `where` goes into the statement as given, so values belong in `args`. Nothing is reported about
// how many rows matched: a condition that finds none ends quietly.
void SyncService::safeUpdate(DatabaseExecutor& ex, const QString& tabela, const QVariantMap& valores,
                             const QString& where, const QVariantList& args) {
  try {
    const QSet<QString> cols = obterColunasTabela(ex, tabela);
    if (cols.isEmpty()) throw AppException(QStringLiteral("A tabela \"%1\" não existe neste terminal.").arg(tabela));
    const QVariantMap v = filtrarColunasSync(tabela, cols, valores, true);
    // With no real column left there is nothing to set, and an UPDATE without assignments would be
    // invalid SQL. This counts as success.
    if (v.isEmpty()) return;
    ex.update(tabela, v, where, args);
  } catch (const std::exception& e) {
    log(QStringLiteral("[PULL][SAFE_UPDATE][ERRO] Falha ao atualizar em ") + tabela + QStringLiteral(": ") +
        AppException::mensagemDe(e));
    throw;
  }
}

// ---- references ------------------------------------------------------------------------

std::optional<QVariantMap> SyncService::localizarEntidadeLocal(DatabaseExecutor& ex, const QString& tabela,
                                                               const QString& entityId, const QString& syncId) {
  // A change without a sync id is looked up by its entity id in the sync_id column as well:
  // entityId "42" with a blank syncId is tried as sync_id = '42' and then as id = '42'.
  const QString chave = syncId.trimmed().isEmpty() ? entityId.trimmed() : syncId.trimmed();
  const QSet<QString> cols = obterColunasTabela(ex, tabela);
  if (cols.isEmpty()) return std::nullopt;
  QueryOptions q;
  q.limit = 1;
  // sync_id goes first because it identifies the record across terminals, while an equal id may be
  // this terminal's own numbering. Deleted and merged rows are returned as they are; callers that
  // need the survivor must follow the pointer themselves.
  if (cols.contains(QStringLiteral("sync_id")) && !chave.isEmpty()) {
    q.where = QStringLiteral("sync_id = ?");
    q.whereArgs = {chave};
    const DbRows r = ex.query(tabela, q);
    if (!r.isEmpty()) return r.first();
  }
  if (cols.contains(QStringLiteral("id")) && !entityId.trimmed().isEmpty()) {
    q.where = QStringLiteral("id = ?");
    q.whereArgs = {entityId.trimmed()};
    const DbRows r = ex.query(tabela, q);
    if (!r.isEmpty()) return r.first();
  }
  return std::nullopt;
}

// Tries the matches from the surest to the loosest: identity, then type with name, then type
// alone. No match gives nullopt and nothing is created.
std::optional<QVariantMap> SyncService::localizarFormaPagamento(DatabaseExecutor& ex, const QVariant& id,
                                                                const QString& nome, const QString& tipo,
                                                                const QVariant& syncId) {
  // Ids that allow a match by type alone. It is enough that either the id received or the id of
  // the local row found is in this set.
  static const QSet<QString> kEmbutidas = {QStringLiteral("01a0e796-f71d-7051-a6a2-cfab197d8c54"),
                                           QStringLiteral("01a044a3-92fd-7cb8-a871-4e2b9c881322"),
                                           QStringLiteral("01a044a3-92fd-7cb9-8d92-beb0789ce692"),
                                           QStringLiteral("01a044a3-92fd-7cba-b24a-5e5f79b510ab"),
                                           QStringLiteral("01a0ea93-85ce-7280-9e46-2296ebf4334f"),
                                           QStringLiteral("01a044a3-92fd-7cbc-b289-0cd8a8f67e31"),
                                           QStringLiteral("01a044a3-92fd-7cbd-be56-89618d83d176"),
                                           QStringLiteral("fp-dinheiro"),
                                           QStringLiteral("fp-pix"),
                                           QStringLiteral("fp-debito"),
                                           QStringLiteral("fp-credito"),
                                           QStringLiteral("fp-prazo")};
  const QString idTexto = SyncCampos::texto(id).trimmed();
  const QString sync = SyncCampos::temValor(syncId) ? SyncCampos::texto(syncId).trimmed() : idTexto;
  // A match by identity may return a deleted row, whereas the two looser searches below accept
  // live rows only. Without a sync id, the id is compared with both columns.
  DbRows r = ex.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE id = ? OR sync_id = ? LIMIT 1"),
                         {idTexto, sync});
  if (!r.isEmpty()) return r.first();
  if (!nome.trimmed().isEmpty()) {
    r = ex.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE tipo = ? AND LOWER(TRIM(nome)) = ? AND "
                                   "deletado_em IS NULL LIMIT 1"),
                    {tipo, nome.trimmed().toLower()});
    if (!r.isEmpty()) return r.first();
  }
  // LIMIT 2 is enough to tell one row from several. With two live methods of the same type the
  // choice would be a guess, so the size test below fails and the reference stays unresolved.
  r = ex.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE tipo = ? AND deletado_em IS NULL LIMIT 2"),
                  {tipo});
  if (r.size() == 1 &&
      (kEmbutidas.contains(idTexto) || kEmbutidas.contains(r.first().value(QStringLiteral("id")).toString())))
    return r.first();
  return std::nullopt;
}

// Turns the server's reference into a local row id, or nullopt when the row is not here. Unlike
// localizarEntidadeLocal, an id that came without a sync id is not tried in the sync_id column.
// For a merged product, seguirFusao also appends to produtosSeguidos_, which
// anotarProdutosSeguidos empties after the row is written.
std::optional<QString> SyncService::referenciaPorId(DatabaseExecutor& ex, const QString& tabela, const QVariant& id,
                                                    const QVariant& syncId) {
  auto buscar = [&](const QString& coluna, const QString& valor) -> std::optional<QString> {
    // The table and column names become part of the SQL text, so they must come from the code; the
    // value alone is bound.
    const DbRows r = ex.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = ? LIMIT 1").arg(tabela, coluna), {valor});
    if (r.isEmpty()) return std::nullopt;
    return r.first().value(QStringLiteral("id")).toString();
  };
  // a twin merged into another: what names it lands on the one kept
  auto seguido = [&](const std::optional<QString>& r) -> std::optional<QString> {
    if (!r) return r;
    return seguirFusao(ex, tabela, *r);
  };
  const QString s = SyncCampos::texto(syncId).trimmed();
  // The column is checked before it is queried, since a statement naming a missing column would
  // fail and could spoil the transaction.
  if (!s.isEmpty() && obterColunasTabela(ex, tabela).contains(QStringLiteral("sync_id"))) {
    if (auto r = buscar(QStringLiteral("sync_id"), s)) return seguido(r);
  }
  const QString i = SyncCampos::id(id);
  if (!i.isEmpty()) {
    if (auto r = buscar(QStringLiteral("id"), i)) return seguido(r);
  }
  return std::nullopt;
}

std::optional<QString> SyncService::sanitizarClienteId(DatabaseExecutor& ex, const QVariant& id,
                                                       const QVariant& syncId) {
  return referenciaPorId(ex, QStringLiteral("clientes"), id, syncId);
}

// Sales, like cash registers below, come back as found: seguirFusao follows merges for produtos
// and clientes alone.
std::optional<QString> SyncService::sanitizarVendaId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId) {
  return referenciaPorId(ex, QStringLiteral("vendas"), id, syncId);
}

std::optional<QString> SyncService::sanitizarCaixaId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId) {
  return referenciaPorId(ex, QStringLiteral("caixas"), id, syncId);
}

// The identity is tried before anything printed on the item. The fallbacks serve lines whose
// product has another identity here, with the barcode ahead of the internal code.
std::optional<QString> SyncService::sanitizarProdutoId(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId,
                                                       const QString& fallbackBarcode, const QString& fallbackSku) {
  if (auto r = referenciaPorId(ex, QStringLiteral("produtos"), id, syncId)) return r;
  auto buscar = [&](const char* coluna, const QString& valor) -> std::optional<QString> {
    const DbRows r = ex.rawQuery(
        QStringLiteral("SELECT id FROM produtos WHERE %1 = ? LIMIT 1").arg(QString::fromLatin1(coluna)), {valor});
    if (r.isEmpty()) return std::nullopt;
    return r.first().value(QStringLiteral("id")).toString();
  };
  // a GTIN by any spelling of it, another code as typed; text standing for none names no product
  for (const QString& g : Gtin::grafiasDaBusca(fallbackBarcode))
    if (auto r = buscar("codigo_barras", g)) return r;
  // The internal code comes last because it is the weakest key: two products may hold the same
  // one, a case registrarCodigoRepetido lists for a person.
  if (!fallbackSku.trimmed().isEmpty()) {
    if (auto r = buscar("codigo_interno", fallbackSku.trimmed())) return r;
  }
  return std::nullopt;
}

// The document is consulted only after the identity has failed, and a blank one ends in nullopt
// without a query.
std::optional<QString> SyncService::sanitizarFornecedorId(DatabaseExecutor& ex, const QVariant& id,
                                                          const QVariant& syncId, const QString& fallbackDoc) {
  if (auto r = referenciaPorId(ex, QStringLiteral("fornecedores"), id, syncId)) return r;
  // the document as the server wrote it, compared in canonical form with however it was stored
  if (!fallbackDoc.trimmed().isEmpty()) return FornecedorRepository::idPorDocumento(ex, fallbackDoc);
  return std::nullopt;
}

// Goes from the strongest key to the weakest: sync_id, id, uuid, then the name. The same received
// id is tried against both id and uuid.
std::optional<QString> SyncService::sanitizarCategoriaId(DatabaseExecutor& ex, const QVariant& id, const QString& nome,
                                                         const QVariant& syncId) {
  const QSet<QString> cols = obterColunasTabela(ex, QStringLiteral("categorias"));
  // `where` is pasted into the SQL and must hold exactly one placeholder, since one value is
  // bound.
  auto buscar = [&](const QString& where, const QString& valor) -> std::optional<QString> {
    const DbRows r = ex.rawQuery(QStringLiteral("SELECT id FROM categorias WHERE %1 LIMIT 1").arg(where), {valor});
    if (r.isEmpty()) return std::nullopt;
    return r.first().value(QStringLiteral("id")).toString();
  };
  const QString s = SyncCampos::texto(syncId).trimmed();
  if (!s.isEmpty() && cols.contains(QStringLiteral("sync_id"))) {
    if (auto r = buscar(QStringLiteral("sync_id = ?"), s)) return r;
  }
  const QString i = SyncCampos::id(id);
  if (!i.isEmpty()) {
    if (auto r = buscar(QStringLiteral("id = ?"), i)) return r;
    // asked only where the column is there: a failed statement would spoil a server transaction
    if (cols.contains(QStringLiteral("uuid"))) {
      if (auto r = buscar(QStringLiteral("uuid = ?"), i)) return r;
    }
  }
  if (!nome.trimmed().isEmpty()) {
    // Both sides are folded by the database itself, so they follow one rule: " Bebidas " finds
    // "bebidas".
    if (auto r = buscar(QStringLiteral("LOWER(TRIM(nome)) = LOWER(TRIM(?))"), nome.trimmed())) return r;
  }
  return std::nullopt;
}

// Returns a local sale id for a row that depends on one, creating a placeholder when the sale has
// not arrived. The result is empty only when neither id nor syncId holds any text.
QString SyncService::sanitizarOuGarantirVenda(DatabaseExecutor& ex, const QVariant& id, const QVariant& syncId) {
  if (auto r = sanitizarVendaId(ex, id, syncId); r && !r->isEmpty()) return *r;
  const QString chave = (SyncCampos::temValor(id) ? SyncCampos::texto(id) : SyncCampos::texto(syncId)).trimmed();
  if (chave.isEmpty()) return chave;
  // referenciaPorId compares syncId with the sync_id column alone, so when the key comes from
  // syncId the id column has not been tried yet.
  if (ex.rawQuery(QStringLiteral("SELECT id FROM vendas WHERE id = ? LIMIT 1"), {chave}).isEmpty()) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    try {
      // a savepoint: a refused placeholder must not spoil the change on a server
      auto* tx = dynamic_cast<DatabaseTransaction*>(&ex);
      // Takes the executor as a parameter so that the insert goes through the nested transaction
      // when there is one; writing through `ex` would bypass the savepoint.
      auto gravar = [&](DatabaseExecutor& e) {
        // The key serves as both id and sync_id, so the real sale can find this row by either when
        // it arrives. Totals are zero until then, and the number is made from the key:
        // "01a044a3-92fd" gives "V-01a044a3". Ignore leaves a conflicting row as it is, and
        // safeInsert drops the columns this table lacks.
        safeInsert(e, QStringLiteral("vendas"),
                   {{QStringLiteral("id"), chave},
                    {QStringLiteral("sync_id"), chave},
                    {QStringLiteral("numero_venda"), QStringLiteral("V-") + chave.left(8)},
                    {QStringLiteral("data_hora"), agora},
                    {QStringLiteral("subtotal_centavos"), 0},
                    {QStringLiteral("desconto_centavos"), 0},
                    {QStringLiteral("total_centavos"), 0},
                    {QStringLiteral("status"), QStringLiteral("FINALIZADA")},
                    {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                    {QStringLiteral("criado_em"), agora},
                    {QStringLiteral("atualizado_em"), agora}},
                   ConflictAlgorithm::Ignore);
      };
      if (tx)
        tx->nested([&](DatabaseTransaction& n) { gravar(n); });
      else
        gravar(ex);
    } catch (const std::exception& e) {
      // The failure goes no further than the log, so the key is returned even when no placeholder
      // was written. A caller must not take a non-empty result as proof that the sale row exists.
      log(QStringLiteral("[PULL][STUB_VENDA][AVISO] Falha ao criar stub de venda ") + chave + QStringLiteral(": ") +
          AppException::mensagemDe(e));
    }
  }
  return chave;
}

// Despite the resemblance to sanitizarOuGarantirVenda, this creates nothing: it returns the local
// id, an empty text, or throws PaiAusente so the line can be applied once the product is here.
QString SyncService::sanitizarOuGarantirProduto(DatabaseExecutor& ex, const QVariant& produtoId, const QString& barcode,
                                                const QString& descricao, const QVariant& precoCentavos,
                                                const QString& sku, const QVariant& produtoSyncId) {
  Q_UNUSED(precoCentavos)
  if (auto r = sanitizarProdutoId(ex, produtoId, produtoSyncId, barcode, sku); r && !r->isEmpty()) return *r;
  // The key names the product being waited for: its id, else its sync id, else the internal code.
  // The barcode is not used as a key.
  QString chave;
  if (SyncCampos::temValor(produtoId))
    chave = SyncCampos::texto(produtoId);
  else if (SyncCampos::temValor(produtoSyncId))
    chave = SyncCampos::texto(produtoSyncId);
  else
    chave = sku;
  chave = chave.trimmed();
  // A line with none of the three has no product to wait for, so it gets an empty text instead of
  // the exception; the caller has to handle that case.
  if (chave.isEmpty()) return chave;
  // a line naming a product not here yet waits for it, as a movement does: a product made up from
  // the line (no barcode, no cost) would be sent as this terminal's and overwrite the real one
  throw PaiAusente(QStringLiteral("produtos"), chave,
                   QStringLiteral("Item de venda do produto %1 (%2) aguarda o produto, que ainda não chegou a este "
                                  "terminal.")
                       .arg(chave, descricao.isEmpty() ? QStringLiteral("sem descrição") : descricao));
}
