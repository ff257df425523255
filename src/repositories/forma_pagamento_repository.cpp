/*
 * Stores payment methods in SQL and queues each change for the other terminals through the outbox.
 * A write checks the row against the limits, opens a transaction, drops the keys the table has no
 * column for, writes, then passes that same transaction to the outbox and the audit log, so the
 * three stand or fall together. The column sets used for that filter sit in a process-wide cache
 * keyed by database path and guarded by one mutex. Reads hand rows to the model and, save for the
 * existence check and the lookup of a method's kind, skip soft-deleted ones. A one-time re-send
 * queues the whole table and records a flag so that it doesn't run again.
 */
#include "repositories/forma_pagamento_repository.h"

#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/versao_lida.h"

#include <QHash>
#include <QMutex>

#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "models/leitura_linha.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace {

const QString kTabelaFormas = QStringLiteral("formas_pagamento");
const QString kOrdemFormas = QStringLiteral("ordem ASC, nome ASC");

// The column set per database, read once: an empty set (a failed look-up) writes every key.
QMutex& mutexColunasFormas() {
  static QMutex m;
  return m;
}
// The caller must hold the mutex above for as long as it uses the returned reference or an
// iterator into it.
QHash<QString, QSet<QString>>& colunasPorBanco() {
  static QHash<QString, QSet<QString>> c;
  return c;
}

// The version as a whole number, with 1 for anything unusable: 3 and 3.0 give 3, while null, text
// that is no number, or 2.5 give 1.
int versaoDaForma(const QVariant& v) {
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  // The cast to an integer cuts the fraction, so 2.5 becomes 2, differs from the original and
  // falls back to 1.
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

QList<FormaPagamentoModel> lerFormas(const DbRows& rows) {
  QList<FormaPagamentoModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out.append(FormaPagamentoModel::fromMap(r));
  return out;
}

}  // namespace

FormaPagamentoRepository::FormaPagamentoRepository(std::shared_ptr<Database> db, OutboxPort& outbox,
                                                   std::function<bool()> tenantConfigurado)
    : database_(std::move(db)), outbox_(outbox), tenantConfigurado_(std::move(tenantConfigurado)) {}

// Resolved on every call, so the process-wide database is looked up afresh instead of being held
// by the repository.
std::shared_ptr<Database> FormaPagamentoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void FormaPagamentoRepository::esquecerColunas() {
  QMutexLocker lock(&mutexColunasFormas());
  colunasPorBanco().clear();
}

// The lock is released while the table is read, so no query runs under it. Two threads may then
// both read the columns on first use; the later one just stores its set over the other's.
QSet<QString> FormaPagamentoRepository::colunas(DatabaseExecutor& ex) const {
  const QString chave = db()->path();
  {
    QMutexLocker lock(&mutexColunasFormas());
    auto it = colunasPorBanco().constFind(chave);
    if (it != colunasPorBanco().constEnd()) return *it;
  }
  QSet<QString> cols;
  try {
    // Read through the executor received, so that inside a transaction the look-up runs on that
    // transaction.
    for (const DbRow& r : ex.rawQuery(QStringLiteral("PRAGMA table_info(formas_pagamento);")))
      cols.insert(r.value(QStringLiteral("name")).toString());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FormaPagamentoRepository] Colunas não lidas: %1").arg(QString::fromUtf8(e.what())));
    cols.clear();
  }
  QMutexLocker lock(&mutexColunasFormas());
  // An empty set from a failed look-up is cached too: rows for this database go unfiltered until
  // the cache is cleared.
  colunasPorBanco().insert(chave, cols);
  return cols;
}

// Lets a model with more fields than the table has be written without an unknown-column error. The
// filtered row is also what gets queued and audited.
QVariantMap FormaPagamentoRepository::soColunas(DatabaseExecutor& ex, QVariantMap row) const {
  const QSet<QString> cols = colunas(ex);
  if (cols.isEmpty()) return row;
  for (auto it = row.begin(); it != row.end();) {
    if (cols.contains(it.key()))
      ++it;
    else
      it = row.erase(it);
  }
  return row;
}

QList<FormaPagamentoModel> FormaPagamentoRepository::getAll(bool apenasAtivos) const {
  QueryOptions o;
  o.where = QStringLiteral("deletado_em IS NULL");
  if (apenasAtivos) o.where += QStringLiteral(" AND ativo = 1");
  o.orderBy = kOrdemFormas;
  return lerFormas(db()->query(kTabelaFormas, o));
}

std::optional<FormaPagamentoModel> FormaPagamentoRepository::getById(const QString& id) const {
  QueryOptions o;
  o.where = QStringLiteral("id = ? AND deletado_em IS NULL");
  o.whereArgs = {id};
  o.limit = 1;
  const DbRows rows = db()->query(kTabelaFormas, o);
  if (rows.isEmpty()) return std::nullopt;
  return FormaPagamentoModel::fromMap(rows.first());
}

QList<FormaPagamentoModel> FormaPagamentoRepository::getParaCompras() const {
  QueryOptions o;
  // A null usar_compra counts as allowed; only an explicit other value, such as 0, keeps an active
  // method out of purchases.
  o.where = QStringLiteral("deletado_em IS NULL AND (usar_compra = 1 OR usar_compra IS NULL) AND ativo = 1");
  o.orderBy = kOrdemFormas;
  return lerFormas(db()->query(kTabelaFormas, o));
}

bool FormaPagamentoRepository::exists(const QString& id) const {
  QueryOptions o;
  o.columns = {QStringLiteral("id")};
  o.where = QStringLiteral("id = ?");
  o.whereArgs = {id};
  o.limit = 1;
  return !db()->query(kTabelaFormas, o).isEmpty();
}

void FormaPagamentoRepository::enviarAosTerminais(DatabaseExecutor& tx, const QVariantMap& row, const QString& operacao,
                                                  int versao) const {
  const QString id = row.value(QStringLiteral("id")).toString();
  // A row without an id is skipped silently: nothing is queued and the write goes on.
  if (id.isEmpty()) return;
  // a failure throws: the caller's write rolls back with it
  outbox_.adicionarOutbox(tx, kTabelaFormas, id, operacao, row, versao);
}

qint64 FormaPagamentoRepository::insert(const FormaPagamentoModel& forma) const {
  // Runs before the transaction opens and on the full map, so a row refused here by an exception
  // has touched nothing.
  LimitesRetaguarda::validarLinha(*db(), kTabelaFormas, forma.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = soColunas(tx, forma.toMap());
    const qint64 r = tx.insert(kTabelaFormas, row);
    enviarAosTerminais(tx, row, QStringLiteral("INSERT"), forma.version);
    AuditService::instance().logCreate(row, forma.id, kTabelaFormas, &tx);
    return r;
  });
}

int FormaPagamentoRepository::update(const FormaPagamentoModel& forma) const {
  LimitesRetaguarda::validarLinha(*db(), kTabelaFormas, forma.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    QVariantMap row = soColunas(tx, forma.copyWith(QDateTime::currentDateTime()).toMap());
    // Must be read before the write below, as the audit needs the old values. With no such row,
    // value(0) yields an empty map.
    const QVariantMap antes =
        tx.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE id = ?"), {forma.id}).value(0);
    // Takes the version the caller's model carries, not one read here; the result is the row
    // count, and zero leaves no audit entry.
    const int n = VersaoLida::gravar(tx, kTabelaFormas, forma.id, row, forma.version);
    if (n > 0) AuditService::instance().logUpdate(row, antes, forma.id, kTabelaFormas, &tx);
    enviarAosTerminais(tx, row, QStringLiteral("UPDATE"), forma.version);
    return n;
  });
}

int FormaPagamentoRepository::softDelete(const QString& id) const {
  // whoever is logged in removes it ("Sistema" with nobody logged in)
  const QString quem = AuditContext::current().usuarioNome().trimmed();
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    // Read before the update: it supplies the audit's old state as well as the sync id and version
    // for the outbox.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE id = ? LIMIT 1"), {id});
    const QVariantMap valores = {{QStringLiteral("deletado_em"), agora},
                                 {QStringLiteral("deletado_por"), quem.isEmpty() ? QStringLiteral("Sistema") : quem},
                                 {QStringLiteral("ativo"), 0},
                                 {QStringLiteral("atualizado_em"), agora}};
    const int n = tx.update(kTabelaFormas, valores, QStringLiteral("id = ?"), {id});
    if (n > 0 && !antes.isEmpty()) AuditService::instance().logSoftDelete(antes.first(), id, kTabelaFormas, &tx);
    // The removal is queued under the row's sync_id when it has one, else under the local id. With
    // id "a" and sync_id "b", the entry goes out as "b"; with a null or empty sync_id, as "a".
    QString syncId = id;
    int versao = 1;
    if (!antes.isEmpty()) {
      const QVariant s = antes.first().value(QStringLiteral("sync_id"));
      if (LeituraLinha::presente(s) && !s.toString().isEmpty()) syncId = s.toString();
      versao = versaoDaForma(antes.first().value(QStringLiteral("version")));
    }
    // The queued entry repeats the values just written, so the timestamps and the author match the
    // local row.
    QVariantMap extras = valores;
    extras.insert(QStringLiteral("id"), id);
    extras.insert(QStringLiteral("sync_id"), syncId);
    outbox_.adicionarExclusaoOutbox(tx, versao, kTabelaFormas, syncId, extras);
    return n;
  });
}

int FormaPagamentoRepository::reenviarTodasUmaVez() const {
  auto banco = db();
  const DbRows flag = banco->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"),
                                      {QString::fromLatin1(kChaveReenvio)});
  // This and the two exits below leave the flag unset, so a later call checks again.
  if (!flag.isEmpty() && flag.first().value(QStringLiteral("valor")).toString() == QStringLiteral("1")) return 0;
  if (!tenantConfigurado_ || !tenantConfigurado_()) return 0;
  // a terminal that joined a company holds the company's methods, as received
  if (DatabaseSeeder::sementesDaEmpresa(*banco)) return 0;
  return banco->transaction([&](DatabaseTransaction& tx) {
    const DbRows rows = tx.rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE deletado_em IS NULL"));
    for (const DbRow& r : rows)
      enviarAosTerminais(tx, r, QStringLiteral("UPDATE"), versaoDaForma(r.value(QStringLiteral("version"))));
    // Written in the same transaction as the entries: if queueing one of them throws, the flag
    // rolls back too and the next call starts over. An empty table also sets it and returns 0.
    tx.insert(
        QStringLiteral("configuracoes"),
        {{QStringLiteral("chave"), QString::fromLatin1(kChaveReenvio)}, {QStringLiteral("valor"), QStringLiteral("1")}},
        ConflictAlgorithm::Replace);
    return static_cast<int>(rows.size());
  });
}

std::optional<QString> CaixaPreferenciaPagamentoRepository::getTerminalPreferidoId(const QString& caixaId,
                                                                                   const QString& tipoForma) const {
  auto banco = database_ ? database_ : DatabaseHelper::instance().database();
  if (!banco->hasTable(QStringLiteral("cashier_payment_preferences"))) return std::nullopt;
  const DbRows rows = banco->rawQuery(
      QStringLiteral("SELECT terminal_id_preferido FROM cashier_payment_preferences WHERE caixa_id = ? AND "
                     "tipo_forma = ? LIMIT 1"),
      {caixaId, tipoForma.trimmed().toUpper()});
  // The type is trimmed and upper-cased before matching, so " pix " finds a row stored as "PIX";
  // the register id is matched as given.
  if (rows.isEmpty()) return std::nullopt;
  return LeituraLinha::texto(rows.first().value(QStringLiteral("terminal_id_preferido")));
}

// Deleted and inactive methods are matched as well, so a payment made with a method since removed
// still resolves to its kind.
QString FormaPagamentoRepository::tipoDe(DatabaseExecutor& d, const std::optional<QString>& id, const QString& nome) {
  if (!d.hasTable(QStringLiteral("formas_pagamento"))) return {};
  DbRows r;
  if (id && !id->isEmpty())
    r = d.rawQuery(QStringLiteral("SELECT tipo FROM formas_pagamento WHERE id = ? LIMIT 1"), {*id});
  // The name is tried when the id is absent or finds no row. Trimming serves only the emptiness
  // test; the match uses the name exactly as given.
  if (r.isEmpty() && !nome.trimmed().isEmpty())
    r = d.rawQuery(QStringLiteral("SELECT tipo FROM formas_pagamento WHERE nome = ? LIMIT 1"), {nome});
  return r.isEmpty() ? QString() : r.first().value(QStringLiteral("tipo")).toString();
}
