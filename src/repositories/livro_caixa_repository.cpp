/*
 * Reads and writes the rows of `livro_caixa` and keeps `locais_conta.saldo_atual_centavos` in step
 * with them. Entries made by hand and transfers go through a transaction opened here, in which the
 * row, the balance shift, the outbox record and the audit record share one `tx`. Editing or
 * deleting first holds the row, then reads it, and reverses the effect of what was read. The
 * functions that receive a `tx` run inside the caller's transaction: some post an entry and queue
 * it without touching the balance, others move or rebuild the balance without writing an entry.
 */
#include "repositories/livro_caixa_repository.h"

#include <QTime>

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/livro_caixa_historico.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/retentativa_transacao.h"
#include "repositories/titulo_comum.h"

namespace {

// The day is cut at local midnight and bound as formatted text, so a filter by date follows the
// terminal's own calendar day.
QString lcxInicioDoDia(const QDate& d) { return DateFormatter::toIsoString(QDateTime(d, QTime(0, 0), Qt::LocalTime)); }
// Last millisecond of the local day, 23:59:59.999, which lets the caller compare with `<=` and
// keep the whole final day.
QString lcxFimDoDia(const QDate& d) {
  return DateFormatter::toIsoString(QDateTime(d, QTime(23, 59, 59, 999), Qt::LocalTime));
}

// `limitado`: this terminal's own entries keep the account within the money bound; a pulled one
// was bounded where it was written and moves the balance as it came.
void lcxMoverSaldo(DatabaseExecutor& tx, const LivroCaixaModel& l, int sinal, const QString& agora,
                   bool limitado = true) {
  // An entry with no account, or with a value of zero or less, stays in the book without touching
  // a balance. `recalcularSaldoDaConta` skips non-positive values too, so both ways of reaching a
  // balance agree.
  if (!l.localContaId || l.valorCentavos <= 0) return;
  // `sinal` is 1 to apply an entry and -1 to take it back: an effect of -500 cents applied lowers
  // the account by 500, and reversed adds the 500 back.
  const qint64 efeito = l.efeitoCentavos() * sinal;
  if (efeito == 0) return;
  if (limitado) {
    LimitesRetaguarda::moverSaldoDaConta(tx, *l.localContaId, efeito, agora);
    return;
  }
  // The sum is done in SQL over the stored balance, so no figure read earlier can overwrite a
  // movement made in between.
  tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET saldo_atual_centavos = saldo_atual_centavos + ?, "
                              "atualizado_em = ? WHERE id = ?"),
               {efeito, agora, *l.localContaId});
}

}  // namespace

LivroCaixaRepository::LivroCaixaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Looked up at each call, not in the constructor: an injected database wins, otherwise the shared
// instance of that moment is used.
std::shared_ptr<Database> LivroCaixaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<LivroCaixaModel> LivroCaixaRepository::getAll(const Filtro& f) const {
  // Conditions and arguments grow side by side, since the placeholders are positional: a condition
  // with a `?` needs its value appended in the same step. This first condition is always there, so
  // the WHERE is never empty.
  QStringList onde{QStringLiteral("lc.deletado_em IS NULL")};
  QVariantList args;
  if (f.inicio) {
    onde << QStringLiteral("lc.data_movimento >= ?");
    args << lcxInicioDoDia(*f.inicio);
  }
  if (f.fim) {
    onde << QStringLiteral("lc.data_movimento <= ?");
    args << lcxFimDoDia(*f.fim);
  }
  if (f.localContaId) {
    onde << QStringLiteral("lc.local_conta_id = ?");
    args << *f.localContaId;
  }
  // ENTRADA and SAIDA take in the matching transfer leg, the same grouping the balance sums use.
  // TRANSFERENCIA brings both legs, so without an account filter one transfer shows as two rows.
  if (f.tipo == QLatin1String("ENTRADA")) {
    onde << QStringLiteral("lc.tipo IN ('ENTRADA', 'TRANSFERENCIA_ENTRADA')");
  } else if (f.tipo == QLatin1String("SAIDA")) {
    onde << QStringLiteral("lc.tipo IN ('SAIDA', 'TRANSFERENCIA_SAIDA')");
  } else if (f.tipo == QLatin1String("TRANSFERENCIA")) {
    onde << QStringLiteral("lc.tipo LIKE 'TRANSFERENCIA_%'");
  } else if (!f.tipo.isEmpty() && f.tipo != QLatin1String("TODOS")) {
    onde << QStringLiteral("lc.tipo = ?");
    args << f.tipo;
  }
  const QString busca = f.busca.trimmed();
  if (!busca.isEmpty()) {
    // the document's number as typed, the words accents and case aside
    const auto d = db();
    // The outer parentheses keep these alternatives together; without them the ORs would escape
    // the AND with the deletion, date and account filters.
    onde << QStringLiteral("(%1 OR lc.documento_numero LIKE ? OR %2 OR %3 OR %4)")
                .arg(TextoDobradoSql::contem(*d, QStringLiteral("lc.descricao")),
                     TextoDobradoSql::contem(*d, QStringLiteral("lc.observacao")),
                     TextoDobradoSql::contem(*d, QStringLiteral("pc.nome")),
                     TextoDobradoSql::contem(*d, QStringLiteral("loc.nome")));
    const QString dobrado = TextoDobradoSql::contendo(busca);
    // The order follows the placeholders: description, document number, observation, chart account
    // name, account name.
    args << dobrado << QStringLiteral("%") + busca + QStringLiteral("%") << dobrado << dobrado << dobrado;
  }
  // LEFT JOINs keep entries that have no account, counterpart or chart account. The id breaks ties
  // between entries of the same moment, so the order is the same on each read.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT lc.*, loc.nome AS local_conta_nome, loc.cor_hex AS local_conta_cor_hex, loc.icone AS "
                     "local_conta_icone, loc_dest.nome AS local_conta_destino_nome, pc.nome AS plano_conta_nome, "
                     "pc.codigo AS plano_conta_codigo, pc.cor_hex AS plano_conta_cor_hex, pc.icone AS "
                     "plano_conta_icone FROM livro_caixa lc LEFT JOIN locais_conta loc ON lc.local_conta_id = loc.id "
                     "LEFT JOIN locais_conta loc_dest ON lc.local_conta_destino_id = loc_dest.id LEFT JOIN "
                     "plano_contas pc ON lc.plano_conta_id = pc.id WHERE ") +
          onde.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY lc.data_movimento ASC, lc.id ASC"),
      args);
  QList<LivroCaixaModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << LivroCaixaModel::fromMap(r);
  return out;
}

namespace {

// An entry moves money: above zero and within what a shop handles, every field within its column.
void lcxValidar(Database& db, const LivroCaixaModel& l) {
  LimitesRetaguarda::validarValor(l.valorCentavos, QStringLiteral("O valor do lançamento"));
  LimitesRetaguarda::validarLinha(db, QStringLiteral("livro_caixa"), l.toMap());
}

}  // namespace

// Works on a copy, which gets an id when the caller gave none, and returns the id used. Validation
// comes after that, so the row checked is complete, and before the transaction, so a refused entry
// opens none.
QString LivroCaixaRepository::insert(const LivroCaixaModel& lancamento) const {
  LivroCaixaModel l = lancamento;
  if (!l.id || l.id->isEmpty()) l.id = UuidUtil::v7();
  lcxValidar(*db(), l);
  db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const QVariantMap row = l.toMap();
    tx.insert(QStringLiteral("livro_caixa"), row);
    // Uses the bounded path: a movement refused by the limit throws while the inserted row is
    // still inside this transaction.
    lcxMoverSaldo(tx, l, 1, agora);
    TituloComum::enfileirar(tx, outbox_, QStringLiteral("livro_caixa"), *l.id, QStringLiteral("INSERT"));
    AuditService::instance().logCreate(row, *l.id, QStringLiteral("livro_caixa"), &tx);
  });
  return *l.id;
}

namespace {

// Changes no value; the write itself takes the lock, which lasts until the transaction ends. An
// unknown id matches no row and holds nothing.
void prenderLancamento(DatabaseExecutor& tx, const QString& id) {
  tx.rawUpdate(QStringLiteral("UPDATE livro_caixa SET atualizado_em = atualizado_em WHERE id = ?"), {id});
}

}  // namespace

// Returns the number of rows written, 0 when the entry has no id. The balance is corrected in two
// moves, the old effect out and the new one in, which also covers a change of account or of type.
int LivroCaixaRepository::update(const LivroCaixaModel& lancamento) const {
  if (!lancamento.id) return 0;
  lcxValidar(*db(), lancamento);
  return db()->transaction([&](DatabaseTransaction& tx) {
    // the entry's row held before it is read: an edit or a deletion of another terminal at once
    // waits, then reverses what this one left, never the same figure twice
    prenderLancamento(tx, *lancamento.id);
    const DbRows atual = tx.rawQuery(QStringLiteral("SELECT * FROM livro_caixa WHERE id = ?"), {*lancamento.id});
    // an entry of a sale, a settlement or a cash session changes only with its document
    if (!atual.isEmpty())
      if (const QVariant origem = atual.first().value(QStringLiteral("origem"));
          !origem.isNull() && origem.toString() != QLatin1String("MANUAL"))
        throw OperationPolicyViolationException(QStringLiteral("Este lançamento foi gerado automaticamente (") +
                                                LivroCaixaModel::fromMap(atual.first()).origemFormatada() +
                                                QStringLiteral(") e só pode ser alterado no documento de origem."));
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    QVariantMap row = lancamento.toMap();
    // The id is the key of the write, not a field to change; it is put back further down to
    // rebuild the full entry.
    row.remove(QStringLiteral("id"));
    row.insert(QStringLiteral("atualizado_em"), agora);
    // over the version the form read: a correction made since is not undone, a deleted entry
    // moves no balance again
    const int n = VersaoLida::gravar(tx, QStringLiteral("livro_caixa"), *lancamento.id, row, lancamento.version);
    // Reverses the row as read under the lock, not as the form knew it. An income of 1000 edited
    // to 1500 moves -1000 here and +1500 below, a net 500; if the account changed too, the old one
    // loses 1000 and the new one gains 1500.
    lcxMoverSaldo(tx, LivroCaixaModel::fromMap(atual.first()), -1, agora);
    // the entry as written (a field merged from a save made since included)
    QVariantMap escrito = row;
    escrito.insert(QStringLiteral("id"), *lancamento.id);
    lcxMoverSaldo(tx, LivroCaixaModel::fromMap(escrito), 1, agora);
    if (n > 0) {
      TituloComum::enfileirar(tx, outbox_, QStringLiteral("livro_caixa"), *lancamento.id, QStringLiteral("UPDATE"));
      AuditService::instance().logUpdate(row, atual.first(), *lancamento.id, QStringLiteral("livro_caixa"), &tx);
    }
    return n;
  });
}

// Marks the row as deleted instead of erasing it, and returns 0 for an unknown id or an entry
// already deleted, so a repeated call does not reverse the balance twice.
int LivroCaixaRepository::remove(const QString& id) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    prenderLancamento(tx, id);
    const DbRows rows =
        tx.rawQuery(QStringLiteral("SELECT * FROM livro_caixa WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
    if (rows.isEmpty()) return 0;
    const DbRow& linha = rows.first();
    LivroCaixaModel l = LivroCaixaModel::fromMap(linha);
    // A row with no origin counts as manual, as in `update`; set here so the test below does not
    // depend on what the model puts in its place.
    if (linha.value(QStringLiteral("origem")).isNull()) l.origem = QStringLiteral("MANUAL");
    if (l.origem != QLatin1String("MANUAL"))
      throw OperationPolicyViolationException(
          QStringLiteral("Este lançamento foi gerado automaticamente (") + l.origemFormatada() +
          QStringLiteral(") e não pode ser excluído diretamente no Caixa. O cancelamento deve ser realizado a partir "
                         "do documento de origem."));
    if (linha.value(QStringLiteral("conciliado")).toInt() == 1)
      throw OperationPolicyViolationException(
          QStringLiteral("Este lançamento do livro caixa já foi conciliado bancariamente e não pode ser excluído."));
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    // who deleted it: the user of the act, "Sistema" only for the program's own work
    const AuditContext contexto = AuditContext::current();
    const QString quem =
        contexto.usuarioId() && !contexto.usuarioNome().isEmpty() ? contexto.usuarioNome() : QStringLiteral("Sistema");
    // `l` was read after the row was held and found not deleted, so its effect is still in the
    // balance: deleting an outgoing 300 gives 300 back.
    lcxMoverSaldo(tx, l, -1, agora);
    const int n =
        tx.rawUpdate(QStringLiteral("UPDATE livro_caixa SET deletado_em = ?, deletado_por = ?, atualizado_em = "
                                    "? WHERE id = ? AND deletado_em IS NULL"),
                     {agora, quem, agora, id});
    if (n > 0) AuditService::instance().logSoftDelete(linha, id, QStringLiteral("livro_caixa"), &tx);
    const QVariant sync = linha.value(QStringLiteral("sync_id"));
    // A row without a sync id is announced under its own id.
    const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
    bool inteira = false;
    // A version that is missing, not a number or below 1 is sent as 1; a stored 7 goes as 7.
    const int versao = linha.value(QStringLiteral("version")).toInt(&inteira);
    // The deletion carries the same instant and name written to the row, so both tell the same
    // story.
    outbox_.adicionarExclusaoOutbox(tx, inteira && versao > 0 ? versao : 1, QStringLiteral("livro_caixa"), syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), quem}});
    return n;
  });
}

// Writes two entries, one per account, and returns their ids, the outgoing leg first.
QPair<QString, QString> LivroCaixaRepository::realizarTransferencia(const Transferencia& t) const {
  if (t.origemId == t.destinoId) throw AppException(QStringLiteral("Conta de origem e destino não podem ser a mesma."));
  if (t.valorCentavos <= 0) throw AppException(QStringLiteral("O valor da transferência deve ser maior que zero."));
  LimitesRetaguarda::validarValor(t.valorCentavos, QStringLiteral("O valor da transferência"));
  // Made outside the transaction body, so the legs validated below and those written carry the
  // same ids, even if the body runs again.
  QPair<QString, QString> ids{UuidUtil::v7(), UuidUtil::v7()};
  for (bool saida : {true, false})
    LimitesRetaguarda::validarLinha(*db(), QStringLiteral("livro_caixa"),
                                    pernaDaTransferencia(t, saida ? ids.first : ids.second, saida).toMap());
  static const RetentativaTransacao::Textos kTextos{
      QStringLiteral("[LIVRO_CAIXA]"), QStringLiteral("outra transferência"),
      QStringLiteral("outras operações das contas"), QStringLiteral("FINANCEIRO_CONFLITO")};
  RetentativaTransacao::executar(
      *db(), QStringLiteral("transferir entre as contas"), kTextos, [&](DatabaseTransaction& tx) {
        // both accounts held first, by id: two opposite transfers at once take them in one order
        // and the second waits instead of deadlocking
        for (const QString& conta : {std::min(t.origemId, t.destinoId), std::max(t.origemId, t.destinoId)})
          tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET atualizado_em = atualizado_em WHERE id = ?"), {conta});
        // Read after both accounts are held, so time spent waiting for them is not hidden in the
        // stamp.
        const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
        auto perna = [&](const QString& id, bool saida) {
          LivroCaixaModel l = pernaDaTransferencia(t, id, saida);
          tx.insert(QStringLiteral("livro_caixa"), l.toMap());
          lcxMoverSaldo(tx, l, 1, agora);
          TituloComum::enfileirar(tx, outbox_, QStringLiteral("livro_caixa"), id, QStringLiteral("INSERT"));
          AuditService::instance().logCreate(l.toMap(), id, QStringLiteral("livro_caixa"), &tx);
        };
        // In a sum over every account the legs cancel out: 5000 cents count as -5000 here and 5000
        // in the next one.
        perna(ids.first, true);
        perna(ids.second, false);
      });
  return ids;
}

// Both legs carry the same positive value; the direction lies in `tipo` alone.
LivroCaixaModel LivroCaixaRepository::pernaDaTransferencia(const Transferencia& t, const QString& id, bool saida) {
  LivroCaixaModel l;
  l.id = id;
  l.dataMovimento = t.dataMovimento;
  l.tipo = saida ? QStringLiteral("TRANSFERENCIA_SAIDA") : QStringLiteral("TRANSFERENCIA_ENTRADA");
  l.descricao = t.descricao.trimmed().isEmpty() ? QStringLiteral("Transferência entre Contas") : t.descricao;
  l.documentoNumero = t.documentoNumero;
  l.observacao = t.observacao;
  l.valorCentavos = t.valorCentavos;
  // Each leg is booked on its own account and names the other as counterpart: from A to B, the
  // outgoing leg holds A and B, the incoming one B and A.
  l.localContaId = saida ? t.origemId : t.destinoId;
  l.localContaDestinoId = saida ? t.destinoId : t.origemId;
  // Not being MANUAL, this origin makes `update` and `remove` refuse the leg, so one side of a
  // transfer cannot be changed or deleted there without the other.
  l.origem = QStringLiteral("TRANSFERENCIA");
  l.formaPagamentoNome = QStringLiteral("Transferência Bancária / PIX");
  l.usuarioNome = t.usuarioNome;
  l.criadoEm = QDateTime::currentDateTime();
  return l;
}

// Net movement before the start of the day `inicio`, for one account or for the whole book. The
// comparison is strict where `getAll` uses `>=`, so an entry at midnight belongs to the period and
// is not counted twice. The account's `saldo_inicial_centavos` is not part of the result.
qint64 LivroCaixaRepository::getSaldoAnteriorCentavos(const QDate& inicio,
                                                      const std::optional<QString>& localContaId) const {
  QString sql = QStringLiteral(
      "SELECT COALESCE(SUM(CASE WHEN lc.tipo IN ('ENTRADA', 'TRANSFERENCIA_ENTRADA') THEN lc.valor_centavos WHEN "
      "lc.tipo IN ('SAIDA', 'TRANSFERENCIA_SAIDA') THEN -lc.valor_centavos ELSE 0 END), 0) AS saldo_anterior FROM "
      "livro_caixa lc WHERE lc.deletado_em IS NULL AND lc.data_movimento < ?");
  QVariantList args{lcxInicioDoDia(inicio)};
  if (localContaId) {
    sql += QStringLiteral(" AND lc.local_conta_id = ?");
    args << *localContaId;
  }
  const DbRows r = db()->rawQuery(sql, args);
  if (r.isEmpty()) return 0;
  const QVariant v = r.first().value(QStringLiteral("saldo_anterior"));
  return v.isNull() ? 0 : v.toLongLong();
}

// The fill runs in one transaction, and the count is logged after it ends, when something was
// written.
int LivroCaixaRepository::sincronizarHistoricoSeNecessario() const {
  int escritas = 0;
  db()->transaction([&](DatabaseTransaction& tx) { escritas = LivroCaixaHistorico::preencher(tx); });
  if (escritas > 0) Log::info(QStringLiteral("[LIVRO_CAIXA] Histórico preenchido: %1 lançamentos").arg(escritas));
  return escritas;
}

// Posts an entry in the caller's transaction and queues it, without moving the balance or writing
// an audit record. `linha` is a copy, so the id and creation time filled in here do not reach the
// caller's map; the id is returned.
QString LivroCaixaRepository::lancar(DatabaseExecutor& tx, OutboxPort& outbox, QVariantMap linha) {
  QString id = linha.value(QStringLiteral("id")).toString();
  if (id.isEmpty()) {
    id = UuidUtil::v7();
    linha.insert(QStringLiteral("id"), id);
  }
  if (linha.value(QStringLiteral("criado_em")).isNull())
    linha.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
  tx.insert(QStringLiteral("livro_caixa"), linha);
  // the entry as stored (its defaults too)
  const DbRows guardado = tx.rawQuery(QStringLiteral("SELECT * FROM livro_caixa WHERE id = ?"), {id});
  outbox.adicionarOutbox(tx, QStringLiteral("livro_caixa"), id, QStringLiteral("INSERT"),
                         guardado.isEmpty() ? linha : QVariantMap(guardado.first()), 1);
  return id;
}

// An empty map means there is nothing to post.
void LivroCaixaRepository::lancarVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& entrada) {
  if (!entrada.isEmpty()) lancar(tx, outbox, entrada);
}

void LivroCaixaRepository::lancarMovimentoDoCaixa(DatabaseExecutor& tx, OutboxPort& outbox,
                                                  const QVariantMap& movimento) {
  QVariantMap linha = LivroCaixaHistorico::entradaDoMovimento(movimento);
  if (linha.isEmpty()) return;
  // Set before `lancar`, which fills the creation time just when it is missing, so the entry
  // carries the moment of posting whatever the movement brought.
  linha.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
  lancar(tx, outbox, linha);
}

// Applies (1) or reverses (-1) the effect of a raw row, without the money bound that entries made
// here go through.
void LivroCaixaRepository::moverSaldoDaEntrada(DatabaseExecutor& tx, const QVariantMap& linha, int sinal,
                                               const QString& agora) {
  const QVariant excluida = linha.value(QStringLiteral("deletado_em"));
  // A deleted row has no effect to move; null, absent or blank text all count as not deleted.
  if (!excluida.isNull() && excluida.isValid() && !excluida.toString().trimmed().isEmpty()) return;
  lcxMoverSaldo(tx, LivroCaixaModel::fromMap(linha), sinal, agora, false);
}

// Replaces the balance instead of shifting it: the initial balance plus the entries not deleted.
// With 10000 initial, 2500 in and 4000 out, the account ends at 8500, whatever figure it held
// before. A blank account id does nothing.
void LivroCaixaRepository::recalcularSaldoDaConta(DatabaseExecutor& tx, const QString& contaId, const QString& agora) {
  if (contaId.trimmed().isEmpty()) return;
  tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET saldo_atual_centavos = COALESCE(saldo_inicial_centavos, 0) + "
                              "(SELECT COALESCE(SUM(CASE WHEN lc.tipo IN ('ENTRADA', 'TRANSFERENCIA_ENTRADA') THEN "
                              "lc.valor_centavos WHEN lc.tipo IN ('SAIDA', 'TRANSFERENCIA_SAIDA') THEN "
                              "-lc.valor_centavos ELSE 0 END), 0) FROM livro_caixa lc WHERE lc.local_conta_id = ? AND "
                              "lc.deletado_em IS NULL AND lc.valor_centavos > 0), atualizado_em = ? WHERE id = ?"),
               {contaId, agora, contaId});
}
