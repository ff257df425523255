/*
 * Keeps the payment terminals, their binding to a caixa and their operating mode, and logs mode
 * changes. The methods that queue changes fetch the outbox before opening a transaction, so a
 * missing one throws with nothing written, and the row and its queue entry then commit or roll
 * back together. Whole models are written through ptmGravar, while the narrower updates change a
 * few columns and read the row back for the queue. purgeAll and the mode log write straight to the
 * database and queue nothing.
 */
#include "repositories/pagamento_terminal_repository.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "repositories/outbox_port.h"

namespace {
const QString kPtmTabela = QStringLiteral("payment_terminals");
// Takes one bound value, the company. The outer parentheses matter because the text is joined with
// AND: without them, "deletado_em IS NULL AND empresa_id = ? OR ..." would let deleted rows of the
// placeholder companies through.
const QString kPtmDaEmpresa = QStringLiteral(
    "(empresa_id = ? OR empresa_id IS NULL OR empresa_id = '' OR empresa_id = 'emp_teste_01' OR "
    "empresa_id = 'empresa-principal')");

QString ptmAgoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// Writes the row by id: an update in place when it exists (its soft-delete columns stay).
bool ptmGravar(DatabaseExecutor& tx, const QVariantMap& row) {
  const QString id = row.value(QStringLiteral("id")).toString();
  // The lookup ignores deletado_em, so a soft-deleted terminal counts as existing and is updated,
  // not inserted again. The result tells the caller which operation to queue.
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM payment_terminals WHERE id = ?"), {id}).isEmpty()) {
    QVariantMap semId = row;
    semId.remove(QStringLiteral("id"));
    tx.update(kPtmTabela, semId, QStringLiteral("id = ?"), {id});
    return true;
  }
  QVariantMap novo = row;
  // Set on insertion only: terminal "t1" starts with sync_id "t1", and later updates do not pass
  // here. The value goes into a copy, so the caller's map stays as it was.
  novo.insert(QStringLiteral("sync_id"), id);
  tx.insert(kPtmTabela, novo);
  return false;
}
}  // namespace

PagamentoTerminalRepository::PagamentoTerminalRepository(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> PagamentoTerminalRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

OutboxPort& PagamentoTerminalRepository::outbox() const {
  if (!outbox_)
    throw AppException(QStringLiteral("[PagamentoTerminalRepository] Fila de sincronização não informada."));
  return *outbox_;
}

QList<PagamentoTerminalModel> PagamentoTerminalRepository::getAll(bool apenasAtivos, const QString& empresaId) const {
  // The text and args grow together, so the placeholders keep their order. With a company and only
  // active terminals it becomes "deletado_em IS NULL AND (...) AND ativo = 1" with one argument;
  // without a company there is no argument.
  QString where = QStringLiteral("deletado_em IS NULL");
  QVariantList args;
  if (!empresaId.isEmpty()) {
    where += QStringLiteral(" AND ") + kPtmDaEmpresa;
    args << empresaId;
  }
  if (apenasAtivos) where += QStringLiteral(" AND ativo = 1");
  QList<PagamentoTerminalModel> out;
  for (const DbRow& r : db()->rawQuery(
           QStringLiteral("SELECT * FROM payment_terminals WHERE %1 ORDER BY provider ASC, apelido ASC, id ASC")
               .arg(where),
           args))
    out << PagamentoTerminalModel::fromMap(r);
  return out;
}

// Searches by id alone, so a soft-deleted terminal or one of another company is returned too.
std::optional<PagamentoTerminalModel> PagamentoTerminalRepository::getById(const QString& id) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return PagamentoTerminalModel::fromMap(r.first());
}

void PagamentoTerminalRepository::save(const PagamentoTerminalModel& m) const {
  OutboxPort& fila = outbox();
  const QVariantMap row = m.toMap();
  db()->transaction([&](DatabaseTransaction& tx) {
    const bool existia = ptmGravar(tx, row);
    fila.adicionarOutbox(tx, kPtmTabela, m.id, existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), row, 1);
  });
}

// Merges a list of terminals into the table, matching them by external id and not by their own id.
// The whole list is one transaction: if the fifth record fails, the four before it are rolled back
// with their queue entries.
QMap<QString, int> PagamentoTerminalRepository::upsertBatch(const QString& empresaId, PaymentProviderType provider,
                                                            const QList<PagamentoTerminalModel>& registros) const {
  OutboxPort& fila = outbox();
  int novos = 0;
  int atualizados = 0;
  db()->transaction([&](DatabaseTransaction& tx) {
    for (const PagamentoTerminalModel& rec : registros) {
      // The company must match exactly here, placeholder companies excluded, and the oldest row
      // wins among duplicates. The search sees rows written earlier in the same batch: two records
      // with the same new external id give one insert and one update, provided they carry the
      // company and provider passed as arguments.
      const DbRows achado =
          tx.rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE empresa_id = ? AND provider = ? AND "
                                     "terminal_id_externo = ? ORDER BY criado_em ASC, id ASC LIMIT 1"),
                      {empresaId, PaymentProviderTypeTexto::nome(provider), rec.terminalIdExterno});
      if (achado.isEmpty()) {
        const QVariantMap row = rec.toMap();
        ptmGravar(tx, row);
        fila.adicionarOutbox(tx, kPtmTabela, rec.id, QStringLiteral("INSERT"), row, 1);
        ++novos;
        continue;
      }
      const DbRow& guardado = achado.first();
      PagamentoTerminalModel m = rec;
      // The stored id replaces the incoming one, so the write below updates the row found instead
      // of adding a second.
      m.id = guardado.value(QStringLiteral("id")).toString();
      const QVariant caixa = guardado.value(QStringLiteral("caixa_padrao_id"));
      // A binding already stored wins over the incoming one, so a batch cannot move a terminal to
      // another caixa; the incoming value counts only where none is stored.
      if (!caixa.isNull()) m.caixaPadraoId = caixa.toString();
      // Here the incoming value wins and the stored one only fills a gap. With "S1" stored in
      // store_id, an incoming "S2" gives "S2" and an absent one keeps "S1".
      auto manter = [&](std::optional<QString>& campo, const char* coluna) {
        const QVariant v = guardado.value(QString::fromLatin1(coluna));
        if (!campo && !v.isNull()) campo = v.toString();
      };
      manter(m.operatingMode, "operating_mode");
      manter(m.storeId, "store_id");
      manter(m.posId, "pos_id");
      // The same gap filling for the time of the last mode query, which is stored as text and has
      // to be parsed; text that does not parse leaves the field unset.
      if (!m.modoUltimaConsulta) {
        const QString t = guardado.value(QStringLiteral("modo_ultima_consulta")).toString();
        const QDateTime d = DateFormatter::parseIsoStringOrNull(t);
        if (d.isValid()) m.modoUltimaConsulta = d.toLocalTime();
      }
      m.atualizadoEm = QDateTime::currentDateTime();
      const QVariantMap row = m.toMap();
      ptmGravar(tx, row);
      fila.adicionarOutbox(tx, kPtmTabela, m.id, QStringLiteral("UPDATE"), row, OutboxPort::versaoDaLinha(row));
      ++atualizados;
    }
  });
  // The three keys are present even for an empty list, with zeros. Two new and three updated
  // records give a total of 5.
  return {{QStringLiteral("novos"), novos},
          {QStringLiteral("atualizados"), atualizados},
          {QStringLiteral("total"), novos + atualizados}};
}

void PagamentoTerminalRepository::remove(const QString& id) const {
  OutboxPort& fila = outbox();
  db()->transaction([&](DatabaseTransaction& tx) {
    // Read before the change, because the audit event needs the earlier state and the company. An
    // unknown id ends here with nothing written, audited or queued.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE id = ? LIMIT 1"), {id});
    if (antes.isEmpty()) return;
    const QVariantMap colunas =
        AuditableRepositoryHelper::buildSoftDeleteMap(QStringLiteral("Exclusão/inativação de terminal de pagamento"));
    tx.update(kPtmTabela, colunas, QStringLiteral("id = ?"), {id});
    AuditEventOptions o;
    o.entidadeId = id;
    o.motivo = QStringLiteral("Exclusão lógica de terminal");
    o.before = antes.first();
    o.empresaId = antes.first().value(QStringLiteral("empresa_id")).toString();
    // The audit service receives the open transaction, so the event can be recorded together with
    // the deletion.
    o.executor = &tx;
    AuditService::instance().recordEvent(AuditAction::softDelete, kPtmTabela,
                                         QStringLiteral("payment_terminal.excluido"), o);
    // Read again because the queued payload must hold the deletion columns just written, which the
    // earlier copy lacks.
    const DbRows depois = tx.rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE id = ? LIMIT 1"), {id});
    const QVariantMap payload = depois.first();
    const QString syncId = payload.value(QStringLiteral("sync_id")).toString();
    // The deletion is queued under the sync_id when the row has one, otherwise under the local id.
    // For rows inserted by ptmGravar the two start out equal.
    const QString identidade = syncId.isEmpty() ? id : syncId;
    fila.adicionarExclusaoOutbox(tx, 1, kPtmTabela, identidade, payload);
  });
}

// Removes rows physically, soft-deleted ones included, with no audit event. An empty company id
// clears the whole table, so a caller that means one company must be sure to have its id; with an
// id, rows of the placeholder companies stay.
void PagamentoTerminalRepository::purgeAll(const QString& empresaId) const {
  if (empresaId.isEmpty()) {
    db()->rawDelete(QStringLiteral("DELETE FROM payment_terminals"));
    return;
  }
  db()->rawDelete(QStringLiteral("DELETE FROM payment_terminals WHERE empresa_id = ?"), {empresaId});
}

// Opens the transaction itself. Code already inside one calls the static overload with its own
// executor and outbox.
void PagamentoTerminalRepository::setCaixaPadrao(const QString& terminalId, const std::optional<QString>& caixaId,
                                                 PaymentProviderType provider) const {
  OutboxPort& fila = outbox();
  db()->transaction([&](DatabaseTransaction& tx) { setCaixaPadrao(tx, fila, terminalId, caixaId, provider); });
}

void PagamentoTerminalRepository::setCaixaPadrao(DatabaseExecutor& tx, OutboxPort& fila, const QString& terminalId,
                                                 const std::optional<QString>& caixaId, PaymentProviderType provider) {
  // Collects every terminal whose row changes, so that each is queued at the end, starting with
  // the one being bound.
  QStringList mudados{terminalId};
  const QString agora = ptmAgoraIso();
  if (caixaId) {
    // The other holders must be listed before the update that clears them, since afterwards
    // nothing links them to the caixa. If T1 holds C1 and T2 of the same provider takes it, T1 is
    // cleared, T2 is set and both are queued. A terminal of another provider keeps its binding to
    // C1.
    for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM payment_terminals WHERE provider = ? AND "
                                                     "caixa_padrao_id = ? AND id <> ?"),
                                      {PaymentProviderTypeTexto::nome(provider), *caixaId, terminalId}))
      mudados << r.value(QStringLiteral("id")).toString();
    tx.rawUpdate(QStringLiteral("UPDATE payment_terminals SET caixa_padrao_id = NULL, atualizado_em = ? WHERE "
                                "provider = ? AND caixa_padrao_id = ? AND id <> ?"),
                 {agora, PaymentProviderTypeTexto::nome(provider), *caixaId, terminalId});
  }
  // Without a caixa this writes NULL, which only unbinds the terminal; no other row is touched.
  tx.rawUpdate(QStringLiteral("UPDATE payment_terminals SET caixa_padrao_id = ?, atualizado_em = ? WHERE id = ?"),
               {caixaId ? QVariant(*caixaId) : QVariant(), agora, terminalId});
  // the binding reaches the counter's terminal as a save of the machine does
  for (const QString& id : mudados) {
    // Read after both updates, so the queue gets the final rows. An id with no row is passed over.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE id = ? LIMIT 1"), {id});
    if (!r.isEmpty())
      fila.adicionarOutbox(tx, kPtmTabela, id, QStringLiteral("UPDATE"), r.first(),
                           OutboxPort::versaoDaLinha(r.first()));
  }
}

void PagamentoTerminalRepository::atualizarModoOperacao(const QDateTime& consultadoEm, const QString& modo,
                                                        const QString& terminalId) const {
  OutboxPort& fila = outbox();
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE payment_terminals SET operating_mode = ?, modo_ultima_consulta = ?, "
                                "atualizado_em = ? WHERE id = ?"),
                 {modo, DateFormatter::toIsoString(consultadoEm), ptmAgoraIso(), terminalId});
    // The queue takes the complete row, not just the three columns changed, hence the read after
    // the update. An unknown terminal changes and queues nothing.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM payment_terminals WHERE id = ? LIMIT 1"), {terminalId});
    if (!r.isEmpty())
      fila.adicionarOutbox(tx, kPtmTabela, terminalId, QStringLiteral("UPDATE"), r.first(),
                           OutboxPort::versaoDaLinha(r.first()));
  });
}

// A single insert outside any explicit transaction. It does not ask for the outbox, so it also
// works on a repository built without one.
void PagamentoTerminalRepository::registrarLogModoOperacao(const LogModo& l) const {
  using V = QVariant;
  // An absent value is stored as NULL, which keeps it distinct from an empty text.
  auto op = [](const std::optional<QString>& v) { return v ? V(*v) : V(); };
  db()->insert(QStringLiteral("payment_terminal_mode_logs"),
               {{QStringLiteral("id"), l.id},
                {QStringLiteral("empresa_id"), l.empresaId},
                {QStringLiteral("usuario_id"), V()},
                {QStringLiteral("terminal_id"), l.terminalId},
                {QStringLiteral("terminal_id_externo"), l.terminalIdExterno},
                {QStringLiteral("loja_id"), op(l.lojaId)},
                {QStringLiteral("caixa_id"), op(l.caixaId)},
                {QStringLiteral("modo_anterior"), op(l.modoAnterior)},
                {QStringLiteral("modo_solicitado"), op(l.modoSolicitado)},
                {QStringLiteral("modo_retornado"), op(l.modoRetornado)},
                {QStringLiteral("situacao_operacao"), l.situacaoOperacao},
                {QStringLiteral("codigo_http"), l.codigoHttp ? V(*l.codigoHttp) : V()},
                {QStringLiteral("erro_sanitizado"), op(l.erroSanitizado)},
                {QStringLiteral("confirmacao_manual_reinicializacao"), l.confirmacaoManualReinicializacao ? 1 : 0},
                {QStringLiteral("criado_em"), ptmAgoraIso()}});
}
