/*
 * Opens, finds and closes the operational day that cash sessions belong to, and queues each change
 * for synchronisation in the transaction that makes it. A day counts as open while its status is
 * ABERTO or EM_FECHAMENTO, and both ways of opening look for such a day before inserting. Closing
 * moves the day's status first and only then counts its sessions, failing when one is still open.
 * Methods that take an optional executor join the caller's transaction when given one.
 */
#include "repositories/dia_operacional_repository.h"

#include "core/database/database_helper.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/outbox_port.h"

#include <QRegularExpression>

namespace {
const QString kTabelaDias = QStringLiteral("dias_operacionais");
}  // namespace

DiaOperacionalRepository::DiaOperacionalRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> DiaOperacionalRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Two tests, since neither is left to stand alone: the pattern fixes the shape, and QDate checks
// the calendar. 2026-02-30 has the right shape but is refused as a date.
bool DiaOperacionalRepository::dataOperacionalValida(const QString& texto) {
  static const QRegularExpression formato(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return formato.match(texto).hasMatch() && QDate::fromString(texto, QStringLiteral("yyyy-MM-dd")).isValid();
}

std::optional<DiaOperacionalModel> DiaOperacionalRepository::getById(const QString& id) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM dias_operacionais WHERE id = ?"), {id});
  if (r.isEmpty()) return std::nullopt;
  return DiaOperacionalModel::fromMap(r.first());
}

// EM_FECHAMENTO counts as open, so a day being closed still blocks a new one. Should several rows
// qualify, the latest opened is returned.
std::optional<DiaOperacionalModel> DiaOperacionalRepository::getDiaOperacionalAberto(DatabaseExecutor* txn) const {
  // Holds the shared pointer for the whole call, because ex is only a reference into it when no
  // transaction is given.
  auto keep = txn ? nullptr : db();
  DatabaseExecutor& ex = txn ? *txn : *keep;
  const DbRows r =
      ex.rawQuery(QStringLiteral("SELECT * FROM dias_operacionais WHERE status IN ('ABERTO', "
                                 "'EM_FECHAMENTO') ORDER BY aberto_em DESC LIMIT 1"));
  if (r.isEmpty()) return std::nullopt;
  return DiaOperacionalModel::fromMap(r.first());
}

// Does not look for an open day itself: callers must do so first, on the same transaction, or two
// days could be open together.
DiaOperacionalModel DiaOperacionalRepository::inserirNovo(DatabaseExecutor& tx, const QString& data,
                                                          const std::optional<QString>& observacao,
                                                          const std::optional<QString>& usuarioId) const {
  DiaOperacionalModel d;
  d.id = UuidUtil::v7();
  d.dataOperacional = data;
  d.status = QStringLiteral("ABERTO");
  d.abertoEm = QDateTime::currentDateTime();
  d.criadoEm = d.abertoEm;
  d.abertoPor = usuarioId;
  d.observacao = observacao;
  d.version = 1;
  // One map feeds both the table and the outbox, so what is sent is what was stored.
  const QVariantMap row = d.toMap();
  tx.insert(kTabelaDias, row);
  outbox_.adicionarOutbox(tx, kTabelaDias, d.id, QStringLiteral("INSERT"), row, 1);
  return d;
}

DiaOperacionalModel DiaOperacionalRepository::obterOuAbrirDiaOperacional(
    DatabaseExecutor* txn, const std::optional<QString>& usuarioId) const {
  const auto run = [&](DatabaseExecutor& tx) {
    // The open day is returned whatever its date: one opened on the 27th and not closed still
    // serves after midnight on the 28th. The user is then ignored, as it is recorded only on a new
    // day.
    if (auto aberto = getDiaOperacionalAberto(&tx)) return *aberto;
    // The business date is today's date on the local clock, which may differ from the UTC date
    // late in the evening.
    return inserirNovo(tx, DateFormatter::formatarParaIsoData(QDateTime::currentDateTime()), std::nullopt, usuarioId);
  };
  // A caller's transaction is used directly, so an opened day is kept or undone with the rest of
  // that caller's work.
  if (txn) return run(*txn);
  return db()->transaction([&](DatabaseTransaction& tx) { return run(tx); });
}

DiaOperacionalModel DiaOperacionalRepository::abrirNovoDiaOperacional(const QString& dataOperacional,
                                                                      const QString& observacao,
                                                                      const std::optional<QString>& usuarioId) const {
  const QString data = dataOperacional.trimmed();
  // the business date keys reports and the central server: only a real date is stored
  if (!dataOperacionalValida(data))
    throw AppException(
        QStringLiteral("Data comercial inválida. Informe a data no formato AAAA-MM-DD (ex.: 2026-08-27)."));
  return db()->transaction([&](DatabaseTransaction& tx) {
    // Checked inside the transaction that inserts, so that the check and the insert belong to one
    // unit of work.
    if (auto aberto = getDiaOperacionalAberto(&tx))
      throw AppException(QStringLiteral("Já existe um Dia Operacional aberto (") + aberto->dataOperacional +
                         QStringLiteral("). Encerre-o antes de abrir um novo."));
    return inserirNovo(tx, data, observacao.trimmed(), usuarioId);
  });
}

void DiaOperacionalRepository::encerrarDiaOperacional(const QString& id, const QString& observacao,
                                                      const std::optional<QString>& usuarioId) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // the day's row held and moved first, its sessions counted after: a session opening in it
    // at once either committed (and is counted here) or waits and then finds the day closed
    const DbRows lido = tx.rawQuery(QStringLiteral("SELECT status FROM dias_operacionais WHERE id = ?"), {id});
    // An unknown id ends quietly, as does a day already closed just below: no exception, no write
    // and no outbox entry, so closing twice keeps the first closing time and user.
    if (lido.isEmpty()) return;
    const QString atual = lido.first().value(QStringLiteral("status")).toString();
    if (atual == QLatin1String("ENCERRADO")) return;
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    // The status just read is passed as the one to move from, along with the message for a day
    // that changed meanwhile. The closing note replaces the one given at opening, even when it is
    // empty.
    MovimentosStatus::mover(
        tx, kTabelaDias, QStringLiteral("status"), id, atual, QStringLiteral("ENCERRADO"),
        {{QStringLiteral("encerrado_em"), agora},
         {QStringLiteral("encerrado_por"), usuarioId ? QVariant(*usuarioId) : QVariant()},
         {QStringLiteral("observacao"), observacao.trimmed()},
         {QStringLiteral("atualizado_em"), agora}},
        QStringLiteral("O Dia Operacional mudou em outro terminal ao mesmo tempo. Confira-o e tente "
                       "de novo."));
    // Runs on this transaction and after the move. It must throw and not return: a plain return
    // would let the transaction finish with the day closed and sessions still open.
    if (!validarTodosCaixasEncerrados(id, &tx))
      throw AppException(QStringLiteral(
          "Não é possível encerrar o Dia Operacional enquanto houver sessões de caixa abertas ou em conferência."));
    // Read after the move, so the queued row carries the closed status and its closing fields.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM dias_operacionais WHERE id = ?"), {id});
    if (!r.isEmpty())
      // the close leaves the version alone: the stored one is the one it was made on
      outbox_.adicionarOutbox(tx, kTabelaDias, id, QStringLiteral("UPDATE"),
                              DiaOperacionalModel::fromMap(r.first()).toMap(), OutboxPort::versaoDaLinha(r.first()));
  });
}

// Only ABERTO and EM_CONFERENCIA hold a day open; sessions in another status do not. A day without
// sessions counts zero and passes.
bool DiaOperacionalRepository::validarTodosCaixasEncerrados(const QString& diaId, DatabaseExecutor* txn) const {
  auto keep = txn ? nullptr : db();
  DatabaseExecutor& ex = txn ? *txn : *keep;
  const DbRows r = ex.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM caixas WHERE dia_operacional_id = ? AND "
                                              "status IN ('ABERTO', 'EM_CONFERENCIA')"),
                               {diaId});
  return r.isEmpty() || r.first().value(QStringLiteral("n")).toLongLong() == 0;
}

// The last 50 days by opening time, not by business date, with the one still open among them.
QList<DiaOperacionalModel> DiaOperacionalRepository::getHistoricoDias() const {
  QList<DiaOperacionalModel> out;
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM dias_operacionais ORDER BY aberto_em DESC LIMIT 50")))
    out << DiaOperacionalModel::fromMap(r);
  return out;
}
