/*
 * Stores receivable titles and decides when a title may be changed, cancelled, deleted or charged
 * online. Writes are built to run in one transaction with their outbox row, and the shared parts
 * (paging, totals, form edits, settlement) are handed to TituloComum and TituloBaixaEscrita with
 * this table's names. Cancelling by sale or by origin first holds the title's row, then asks
 * recusaPorCobrancaViva whether an online charge could still bring money in. Issuing a charge is a
 * claim kept on the title itself: reservarCobranca takes it with a reference, and
 * atualizarDadosCobrancaOnline, liberarCobranca or deixarEmDuvida ends it. Those writes name the
 * status they expect, so a terminal working from an old reading changes no row.
 */
#include "repositories/conta_receber_repository.h"

#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/cobranca_online_models.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/registro_vivo.h"
#include "repositories/titulo_comum.h"

namespace {

// the claim names no terminal: the request waited on may be this one's, a window reopened meanwhile
QString cobrancaEmEmissao() {
  return QStringLiteral(
      "Esta conta já tem uma cobrança sendo emitida, neste ou em outro terminal. Aguarde a resposta do gateway e "
      "consulte a cobrança da conta antes de emitir outra.");
}

// Shared code in TituloComum learns the receivable's table, column and status names from this one
// descriptor, so a renamed column or status has to be changed here as well as in the SQL below. It
// is built on first use and lives as long as the process.
const TituloComum::Tabela& crTabela() {
  static const TituloComum::Tabela t{
      QStringLiteral("contas_receber"),
      QStringLiteral("cr"),
      QStringLiteral("valor_recebido_centavos"),
      QStringLiteral("cliente_nome"),
      QStringLiteral("PARCIALMENTE_RECEBIDO"),
      QStringLiteral("RECEBIDO"),
      QStringLiteral("contas_receber"),
      QStringLiteral("financeiro.conta_receber.cancelamento"),
      QStringLiteral("Não é permitido cancelar um título que possui recebimentos ativos. Estorne os recebimentos "
                     "antes de cancelar o título.")};
  return t;
}

// Only NULL takes the default; a stored empty string is returned as it is.
QString crTextoOu(const QVariant& v, const QString& padrao) { return v.isNull() ? padrao : v.toString(); }
// NULL, an empty string and blanks alone all count as not filled in.
bool crPreenchido(const QVariant& v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); }

// An online charge still open at its gateway: deleting the title would leave the customer a
// boleto or PIX charge that nobody follows.
bool crCobrancaViva(const DbRow& r) {
  // Without a gateway id there is no charge to follow, whatever the status column says.
  if (!crPreenchido(r.value(QStringLiteral("cobranca_id_gateway")))) return false;
  // The list names the ended states, so a status it does not know counts as a live charge. "
  // expirado " is trimmed and uppercased to EXPIRADO and is over; an empty status or PAGO is still
  // live here, and a caller that wants PAGO treated otherwise tests it itself.
  static const QSet<QString> encerradas = {
      QStringLiteral("CANCELADO"), QStringLiteral("CANCELADA"), QStringLiteral("CANCELLED"),
      QStringLiteral("CANCELED"),  QStringLiteral("EXPIRADO"),  QStringLiteral("EXPIRADA"),
      QStringLiteral("EXPIRED"),   QStringLiteral("ESTORNADO"), QStringLiteral("REFUNDED")};
  return !encerradas.contains(r.value(QStringLiteral("cobranca_status")).toString().trimmed().toUpper());
}

}  // namespace

// The outbox is held by reference, so it has to outlive this repository.
ContaReceberRepository::ContaReceberRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// A null database_ is resolved on each call rather than in the constructor, so the repository can
// be built before the process-wide database is opened.
std::shared_ptr<Database> ContaReceberRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Runs inside the caller's transaction and returns the row as it was stored and queued, which may
// differ from the one passed in.
QVariantMap ContaReceberRepository::inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row) {
  // Databases differ in whether the note column is observacao or observacoes, so the real columns
  // are read before the row is shaped.
  const QSet<QString> colunas = TituloComum::colunas(tx, QStringLiteral("contas_receber"));
  QVariantMap linha = row;
  const QString obs = QStringLiteral("observacao");
  const QString obsPlural = QStringLiteral("observacoes");
  // The note is copied to the plural name only when the table has that column and lacks the
  // singular one. It has to happen before filtrado shapes the row to the table, or the text would
  // have no column to go to.
  if (colunas.contains(obsPlural) && !colunas.contains(obs) && linha.contains(obs))
    linha.insert(obsPlural, linha.value(obs));
  linha = TituloComum::filtrado(tx, QStringLiteral("contas_receber"), linha);
  // A title without a customer reaches this check with an empty id, since a null QVariant converts
  // to an empty string.
  RegistroVivo::exigir(tx, RegistroVivo::Tipo::cliente, linha.value(QStringLiteral("cliente_id")).toString());
  tx.insert(QStringLiteral("contas_receber"), linha);
  // A new title is queued as version 1, with the same shaped row that went into the table.
  outbox.adicionarOutbox(tx, QStringLiteral("contas_receber"), linha.value(QStringLiteral("id")).toString(),
                         QStringLiteral("INSERT"), linha, 1);
  return linha;
}

void ContaReceberRepository::travarDaVenda(DatabaseExecutor& tx, const QString& vendaId) {
  // Setting the column to itself changes no value; the point is the write lock, which lasts until
  // the caller's transaction ends. Called outside a transaction it would hold nothing for the
  // reads that follow.
  tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET atualizado_em = atualizado_em WHERE venda_id = ?"), {vendaId});
}

// All or nothing for the sale: one title with a live charge or with money received stops the whole
// cancellation. Returns how many titles were changed, 0 when there was nothing left to cancel.
int ContaReceberRepository::cancelarDaVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QString& vendaId,
                                            const QString& observacao, const QString& agoraIso) {
  // taken first: one settled on another terminal meanwhile is seen here, and one settled after
  // finds its title cancelled
  travarDaVenda(tx, vendaId);
  // Asked after the lock, so the charge is judged on rows that another terminal cannot change
  // before the update below.
  if (const auto recusa = recusaPorCobrancaVivaDaVenda(tx, vendaId, QStringLiteral("cancelar os títulos da venda")))
    throw AppException(*recusa);
  // One condition serves both the query that refuses and, negated, the update, so the two cannot
  // disagree about what counts as received. The COALESCE matters for the negation: with a NULL
  // amount the test would be NULL, NOT NULL is still NULL, and an unpaid title would be left
  // uncancelled.
  const QString recebido =
      QStringLiteral("(status IN ('RECEBIDO', 'PARCIALMENTE_RECEBIDO') OR COALESCE(valor_recebido_centavos, 0) > 0)");
  const DbRows comBaixa = tx.rawQuery(
      QStringLiteral("SELECT descricao, COALESCE(valor_recebido_centavos, 0) AS recebido FROM contas_receber WHERE "
                     "venda_id = ? AND status <> 'CANCELADO' AND deletado_em IS NULL AND %1 ORDER BY id LIMIT 1")
          .arg(recebido),
      {vendaId});
  // money received on a title is never dropped with it: its settlement is reversed first
  if (!comBaixa.isEmpty())
    throw AppException(
        QStringLiteral("O título \"%1\" desta venda tem recebimento de R$ %2: estorne a baixa em Contas a Receber "
                       "antes de cancelar os títulos da venda.")
            .arg(comBaixa.first().value(QStringLiteral("descricao")).toString(),
                 CurrencyFormatter::formatCentavos(comBaixa.first().value(QStringLiteral("recebido")).toLongLong(),
                                                   false)));
  // The negated condition repeats the refusal inside the write itself, so a title with money
  // received is not touched even if the check above is changed one day.
  const int n = tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET status = 'CANCELADO', observacao = ?, "
                                            "atualizado_em = ? WHERE venda_id = ? AND status <> 'CANCELADO' AND "
                                            "NOT %1")
                                 .arg(recebido),
                             {observacao, agoraIso, vendaId});
  // Nothing changed, so nothing is queued.
  if (n == 0) return 0;
  // The rows are read again so that the outbox carries them as they stand after the update. The
  // query takes every title of the sale, including those cancelled earlier, so more rows may be
  // queued than the count returned.
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE venda_id = ? ORDER BY id"), {vendaId}))
    outbox.adicionarOutbox(tx, QStringLiteral("contas_receber"), r.value(QStringLiteral("id")).toString(),
                           QStringLiteral("UPDATE"), r, OutboxPort::versaoDaLinha(r));
  return n;
}

// Unlike cancelarDaVenda, money already received does not stop this: an untouched title is
// cancelled, while one with receipts is kept and cut down to what was received. The caller gets a
// count of each kind. A refusal halfway throws, and it is the caller's transaction that undoes the
// titles already handled.
ContaReceberRepository::CancelamentoDaOrigem ContaReceberRepository::cancelarDaOrigem(
    DatabaseExecutor& tx, OutboxPort& outbox, const QString& origemTipo, const QString& origemId, const QString& motivo,
    const QString& agoraIso) {
  CancelamentoDaOrigem out;
  // Only the ids are taken here; nothing read before a title is held is used to decide about it.
  const DbRows alvos =
      tx.rawQuery(QStringLiteral("SELECT id FROM contas_receber WHERE origem_tipo = ? AND origem_id = ? "
                                 "AND deletado_em IS NULL AND status <> 'CANCELADO'"),
                  {origemTipo, origemId});
  // NULL counts as zero. Going through double accepts an amount stored as a real number, and the
  // cast cuts off any fraction of a centavo.
  const auto inteiro = [](const QVariant& v) { return v.isNull() ? 0 : static_cast<qint64>(v.toDouble()); };
  for (const DbRow& achado : alvos) {
    const QString id = achado.value(QStringLiteral("id")).toString();
    // the title held first, as a settlement holds it: one of another terminal committing meanwhile is
    // in the figures read below, or waits and then meets the title as this cancellation leaves it
    tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET atualizado_em = atualizado_em WHERE id = ?"), {id});
    // The same filters as in the first query, now on the held row: a title deleted or cancelled
    // since then gives no row.
    const DbRows lido = tx.rawQuery(
        QStringLiteral("SELECT status, valor_centavos, COALESCE(valor_recebido_centavos, 0) AS recebido, "
                       "COALESCE(juros_multa_centavos, 0) AS juros, COALESCE(desconto_centavos, 0) AS desconto FROM "
                       "contas_receber WHERE id = ? AND deletado_em IS NULL AND status <> 'CANCELADO'"),
        {id});
    // Another terminal already dealt with this title, which is no error, so it is counted in
    // neither total.
    if (lido.isEmpty()) continue;
    // A charge that can still be paid blocks the title even when part of it was received, because
    // the customer could pay an amount that is about to be written off.
    if (const auto recusa = recusaPorCobrancaViva(tx, id, QStringLiteral("cancelar o título com a sua origem")))
      throw AppException(*recusa);
    const DbRow& alvo = lido.first();
    const QString status = alvo.value(QStringLiteral("status")).toString();
    const qint64 recebido = inteiro(alvo.value(QStringLiteral("recebido")));
    // What is still owed. A title of 10000 with 500 interest, 200 discount and 4000 received
    // leaves 10000 + 500 - 200 - 4000 = 6300.
    const qint64 aberto = inteiro(alvo.value(QStringLiteral("valor_centavos"))) +
                          inteiro(alvo.value(QStringLiteral("juros"))) -
                          inteiro(alvo.value(QStringLiteral("desconto"))) - recebido;
    // The status alone is enough: a title marked RECEBIDO whose received amount is zero or NULL is
    // kept, not cancelled.
    const bool recebidoAlgo = recebido > 0 || status == QLatin1String("RECEBIDO");
    int n = 0;
    // each write over the status read on the held row
    const QString mudou = QStringLiteral(
        "Um título a receber desta origem mudou em outro terminal ao mesmo tempo. Nada foi gravado: "
        "tente de novo.");
    if (!recebidoAlgo) {
      // The change goes through MovimentosStatus with the status read above as its starting point,
      // and mudou is the text given for when the row no longer matches.
      MovimentosStatus::mover(
          tx, QStringLiteral("contas_receber"), QStringLiteral("status"), id, status, QStringLiteral("CANCELADO"),
          {{QStringLiteral("motivo_cancelamento"), motivo}, {QStringLiteral("atualizado_em"), agoraIso}}, mudou);
      n = 1;
      out.cancelados += n;
    } else {
      // Counted whether or not a balance was written off below.
      ++out.recebidosMantidos;
      // what was received stands; only what was still owed goes
      if (aberto > 0) {
        // Staying in RECEBIDO is no move, so the transition table is asked only when the status
        // really changes.
        if (status != QLatin1String("RECEBIDO"))
          if (const auto r = MovimentosStatus::recusa(QStringLiteral("contas_receber"), QStringLiteral("status"),
                                                      status, QStringLiteral("RECEBIDO")))
            throw AppException(*r);
        // Lowering the face value by the open balance brings that balance to zero while interest,
        // discount and receipts stay as recorded. In the example, 10000 - 6300 = 3700, and 3700 +
        // 500 - 200 - 4000 = 0, which is why the title can become RECEBIDO.
        n = tx.rawUpdate(
            QStringLiteral("UPDATE contas_receber SET valor_centavos = valor_centavos - ?, status = 'RECEBIDO', "
                           "motivo_cancelamento = ?, atualizado_em = ? WHERE id = ? AND status = ?"),
            {aberto, motivo, agoraIso, id, status});
        // No row matched the status read, so the title changed in between; the throw keeps the
        // caller from committing a half-done cancellation.
        if (n != 1) throw AppException(mudou);
      } else {
        // received in full: the reason marks it as a cancelled document's, owed by no one again
        n = tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET motivo_cancelamento = ?, atualizado_em = ? WHERE "
                                        "id = ? AND status = ?"),
                         {motivo, agoraIso, id, status});
        if (n != 1) throw AppException(mudou);
      }
    }
    if (n == 0) continue;
    // Read back after the write so the queued row has the new value, status and version.
    for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}))
      outbox.adicionarOutbox(tx, QStringLiteral("contas_receber"), id, QStringLiteral("UPDATE"), r,
                             OutboxPort::versaoDaLinha(r));
  }
  return out;
}

// Fills only the id, the status and the four amounts, so the model returned is fit for balance
// sums and not for display or saving. Soft-deleted titles are found too; nullopt means that no row
// has this id.
std::optional<ContaReceberModel> ContaReceberRepository::valoresGuardados(DatabaseExecutor& tx,
                                                                          const QString& contaId) {
  const DbRows t =
      tx.rawQuery(QStringLiteral("SELECT status, valor_centavos, valor_recebido_centavos, "
                                 "juros_multa_centavos, desconto_centavos FROM contas_receber WHERE id = ?"),
                  {contaId});
  if (t.isEmpty()) return std::nullopt;
  const DbRow& r = t.first();
  // A NULL amount becomes zero, so valorRecebidoCentavos is set in the result even when the column
  // was never written.
  const auto n = [&](const char* coluna) {
    const QVariant v = r.value(QLatin1String(coluna));
    return v.isNull() ? qint64(0) : static_cast<qint64>(v.toDouble());
  };
  ContaReceberModel c;
  c.id = contaId;
  c.status = r.value(QStringLiteral("status")).toString();
  c.valorCentavos = n("valor_centavos");
  c.valorRecebidoCentavos = n("valor_recebido_centavos");
  c.jurosMultaCentavos = n("juros_multa_centavos");
  c.descontoCentavos = n("desconto_centavos");
  return c;
}

namespace {

// Whether a title with these stored figures can have settled the part a charge paid short received:
// settled, or a balance no more than the charge left owed (the settlement of that part decides then).
enum class CrParteBaixada { sim, nao, sePorBaixa };
// Judges by figures alone and needs no database, so the list can run it over a whole page. With a
// shortfall of 3000, a title still owing 10000 gives nao, since the paid part was not taken off
// it; one owing 3000 or less gives sePorBaixa, since a settlement of another amount could have
// lowered the balance too.
CrParteBaixada crParteBaixada(const ContaReceberModel& t, const CobrancaTransacaoModel& c) {
  if (!c.pagaAMenor()) return CrParteBaixada::nao;
  // A settled title owes nothing more, so the part paid by the charge is covered whichever
  // settlement did it.
  if (t.status == QLatin1String("RECEBIDO")) return CrParteBaixada::sim;
  const qint64 saldo =
      t.valorCentavos + t.jurosMultaCentavos - t.descontoCentavos - t.valorRecebidoCentavos.value_or(0);
  // An equal balance counts as possibly settled: it is exactly what remains once the paid part has
  // been recorded.
  return saldo > c.faltaCentavos() ? CrParteBaixada::nao : CrParteBaixada::sePorBaixa;
}

}  // namespace

// True when the short payment of this charge is already recorded on the title. A charge that was
// not paid short, or a title that does not exist, gives false.
bool ContaReceberRepository::pagaAMenorBaixada(DatabaseExecutor& tx, const QString& contaId,
                                               const CobrancaTransacaoModel& c) {
  if (!c.pagaAMenor()) return false;
  const std::optional<ContaReceberModel> t = valoresGuardados(tx, contaId);
  if (!t) return false;
  const CrParteBaixada parte = crParteBaixada(*t, c);
  // Two of the three answers are final; only sePorBaixa needs the settlements.
  if (parte != CrParteBaixada::sePorBaixa) return parte == CrParteBaixada::sim;
  // Without the settlements table there is no evidence, so the answer is false. Otherwise a
  // settlement in force for exactly the paid amount is the proof: for a charge paid 7000, one of
  // 6999 does not count. The dereference relies on pagaAMenor being true only when a paid amount
  // is present.
  return tx.hasTable(QStringLiteral("titulo_baixas")) &&
         !tx.rawQuery(QStringLiteral("SELECT 1 FROM titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA' AND "
                                     "valor_pago_centavos = ? LIMIT 1"),
                      {contaId, *c.valorPagoCentavos})
              .isEmpty();
}

// Returns the sentence to show the user, or nullopt when no charge stands in the way; acao is
// inserted after "antes de", so it has to read as an infinitive phrase. A claim on the title is
// judged first, then its recorded charges, and last a charge that only the title names. That last
// case applies when the title has no charge record of whatever status, since otherwise the records
// have already decided. It changes nothing, so the answer holds only as long as the caller holds
// the title.
std::optional<QString> ContaReceberRepository::recusaPorCobrancaViva(DatabaseExecutor& tx, const QString& contaId,
                                                                     const QString& acao, bool aceitaPaga,
                                                                     bool aceitaPagaAMenor) {
  const DbRows lida = tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {contaId});
  // A title that does not exist has no charge to protect, so it is not refused here.
  if (lida.isEmpty()) return std::nullopt;
  const DbRow& titulo = lida.first();
  const QString descricao = titulo.value(QStringLiteral("descricao")).toString();
  // a charge the gateway may be creating right now could be paid as soon as it answers
  if (titulo.value(QStringLiteral("cobranca_status")).toString() == QLatin1String(kEmissaoEmCurso))
    return QStringLiteral(
               "O título \"%1\" tem uma cobrança online sendo emitida agora. Aguarde a emissão e cancele "
               "a cobrança em Contas a Receber antes de %2.")
        .arg(descricao, acao);
  // Here waiting does not help: the request got no answer and the gateway may hold a payable
  // charge that has no record yet. The way out is to issue again, which asks the gateway about the
  // stored reference first.
  if (titulo.value(QStringLiteral("cobranca_status")).toString() == QLatin1String(kEmissaoEmDuvida))
    return QStringLiteral(
               "O título \"%1\" tem uma cobrança online cuja emissão ficou sem resposta do provedor: ela pode "
               "existir e ser paga. Emita a cobrança de novo em Contas a Receber (o provedor é consultado antes) "
               "e cancele-a antes de %2.")
        .arg(descricao, acao);
  // Other statuses cannot bring money in and are left out. VENCIDO stays in, because an overdue
  // charge is treated here as still payable. The newest comes first, so the message names the
  // latest charge that blocks.
  const DbRows vivas = tx.rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE conta_receber_id = ? AND "
                                                  "status IN ('PENDENTE', 'VENCIDO', 'PAGO') ORDER BY criado_em DESC, "
                                                  "id DESC"),
                                   {contaId});
  // One title may have several charges; each has to pass one of the exceptions below, and the
  // first that does not ends the search with its message.
  for (const DbRow& r : vivas) {
    CobrancaTransacaoModel c;
    try {
      c = CobrancaTransacaoModel::fromMap(r);
    } catch (const std::exception&) {
      // A charge that cannot be parsed might be open, so it refuses instead of being skipped. The
      // list marks make the opposite choice, as they only inform.
      return QStringLiteral(
                 "O título \"%1\" tem uma cobrança online (%2) que não pôde ser lida. Confira a cobrança "
                 "em Contas a Receber antes de %3.")
          .arg(descricao, r.value(QStringLiteral("id")).toString(), acao);
    }
    // money already flagged as taken beyond what was owed is the operator's to give back, not a charge open
    if (c.pagaAlemDoDevido()) continue;
    // paid and the title settled: money received, as in cash; what the caller does with a
    // settled title is its own rule
    if (c.status == CobrancaStatus::PAGO &&
        titulo.value(QStringLiteral("status")).toString() == QLatin1String("RECEBIDO"))
      continue;
    // paid, and the settlement of what it paid reversed since: the money was recorded once and
    // the operator's reversal took it off; settling it again is not what is owed
    if (c.status == CobrancaStatus::PAGO && tx.hasTable(QStringLiteral("titulo_baixas")) &&
        !tx.rawQuery(QStringLiteral("SELECT 1 FROM titulo_baixas WHERE titulo_id = ? AND status = 'ESTORNADA' AND "
                                    "valor_pago_centavos = ? LIMIT 1"),
                     {contaId, c.valorPagoCentavos.value_or(c.valorCentavos)})
             .isEmpty())
      continue;
    // For callers to whom a paid charge is no obstacle. It comes before the short payment test, so
    // a PAGO charge that was paid short passes here as well.
    if (c.status == CobrancaStatus::PAGO && aceitaPaga) continue;
    // paid short: its part, once settled, ends it; a settlement is how that part is recorded
    if (c.pagaAMenor()) {
      // The flag is tested first, which spares the settlement lookup when the caller accepts short
      // payments anyway.
      if (aceitaPagaAMenor || pagaAMenorBaixada(tx, contaId, c)) continue;
      return c.recusaPorPagaAMenor(acao, descricao);
    }
    // The gateway's id is what the operator can look up there; the record's own id stands in when
    // the gateway gave none.
    const QString qual = CobrancaNomes::nome(c.metodo) + QStringLiteral(" via ") + CobrancaNomes::nome(c.provedor) +
                         QStringLiteral(" (") + c.gatewayPaymentId.value_or(c.id) + QStringLiteral(")");
    // Reached for money that arrived and has not been recorded on the title, so the advice is to
    // settle it, not to cancel the charge. The amount shown is what was paid, or the charge's
    // value when the paid amount is absent.
    if (c.status == CobrancaStatus::PAGO)
      return QStringLiteral("O título \"%1\" foi pago pela cobrança %2 de %3: dê a baixa do título antes de %4.")
          .arg(descricao, qual, CurrencyFormatter::formatCentavos(c.valorPagoCentavos.value_or(c.valorCentavos)), acao);
    // What remains is a PENDENTE or VENCIDO charge.
    return QStringLiteral(
               "O título \"%1\" tem a cobrança %2 de %3, que ainda pode ser paga. Cancele a cobrança em "
               "Contas a Receber antes de %4.")
        .arg(descricao, qual, CurrencyFormatter::formatCentavos(c.valorCentavos), acao);
  }
  // a charge the title names but this database has no record of
  if (crCobrancaViva(titulo) &&
      titulo.value(QStringLiteral("cobranca_status")).toString().trimmed().toUpper() != QLatin1String("PAGO") &&
      tx.rawQuery(QStringLiteral("SELECT id FROM cobranca_transacoes WHERE conta_receber_id = ? LIMIT 1"), {contaId})
          .isEmpty())
    return QStringLiteral(
               "O título \"%1\" tem a cobrança online %2 (%3), que ainda pode ser paga. Cancele a "
               "cobrança antes de %4.")
        .arg(descricao, titulo.value(QStringLiteral("cobranca_id_gateway")).toString(),
             titulo.value(QStringLiteral("provedor_cobranca")).toString(), acao);
  return std::nullopt;
}

// Stops at the first title that refuses. The order by id makes the same title appear in the
// message each time while nothing changes. It takes no lock, so a caller about to write should
// hold the rows first, as cancelarDaVenda does with travarDaVenda.
std::optional<QString> ContaReceberRepository::recusaPorCobrancaVivaDaVenda(DatabaseExecutor& tx,
                                                                            const QString& vendaId,
                                                                            const QString& acao) {
  for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM contas_receber WHERE venda_id = ? AND status <> "
                                                   "'CANCELADO' AND deletado_em IS NULL ORDER BY id"),
                                    {vendaId}))
    if (auto recusa = recusaPorCobrancaViva(tx, r.value(QStringLiteral("id")).toString(), acao)) return recusa;
  return std::nullopt;
}

// The same check for titles found by their origin. Type and id are matched together, since ids of
// different origin types may coincide.
std::optional<QString> ContaReceberRepository::recusaPorCobrancaVivaDaOrigem(DatabaseExecutor& tx,
                                                                             const QString& origemTipo,
                                                                             const QString& origemId,
                                                                             const QString& acao) {
  for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM contas_receber WHERE origem_tipo = ? AND origem_id "
                                                   "= ? AND status <> 'CANCELADO' AND deletado_em IS NULL ORDER BY id"),
                                    {origemTipo, origemId}))
    if (auto recusa = recusaPorCobrancaViva(tx, r.value(QStringLiteral("id")).toString(), acao)) return recusa;
  return std::nullopt;
}

// Loads one page, then adds three charge warnings to the models. These exist only in memory and
// are worked out again on each load.
QList<ContaReceberModel> ContaReceberRepository::getAll(int offset, const QString& busca) const {
  QList<ContaReceberModel> out;
  for (const DbRow& r : TituloComum::pagina(*db(), crTabela(), offset, busca)) {
    std::optional<PlanoContaModel> plano;
    // The account is attached only when the title has one; otherwise plano stays empty instead of
    // carrying blank fields.
    if (!r.value(QStringLiteral("plano_conta_id")).isNull()) {
      PlanoContaModel p;
      p.id = r.value(QStringLiteral("plano_conta_id")).toString();
      p.nome = crTextoOu(r.value(QStringLiteral("pc_nome")), QString());
      if (!r.value(QStringLiteral("pc_codigo")).isNull()) p.codigo = r.value(QStringLiteral("pc_codigo")).toString();
      // These defaults apply when the title has an account id but the joined columns came back
      // NULL, so the row can still be drawn.
      p.tipo = crTextoOu(r.value(QStringLiteral("pc_tipo")), QStringLiteral("RECEITA"));
      p.corHex = crTextoOu(r.value(QStringLiteral("pc_cor_hex")), QStringLiteral("#16A34A"));
      p.icone = crTextoOu(r.value(QStringLiteral("pc_icone")), QStringLiteral("category"));
      plano = p;
    }
    out << ContaReceberModel::fromMap(r, plano);
  }
  // The marks run once the list is complete, because marcarPagasAMenor keeps pointers to its
  // elements. Each one narrows the page by its own rule and makes no use of the others' results.
  marcarPagasEmDobro(*db(), out);
  marcarPagasAMenor(*db(), out);
  marcarDocumentoCanceladoComCobranca(*db(), out);
  return out;
}

// Warns about titles whose source document was cancelled while a charge may still be paid. The
// reason stored is the refusal text of recusaPorCobrancaViva, so the list and the blocked action
// tell the same story.
void ContaReceberRepository::marcarDocumentoCanceladoComCobranca(DatabaseExecutor& db,
                                                                 QList<ContaReceberModel>& titulos) {
  // Marks and ids grow together, one "?" for each id bound, so three titles give "?, ?, ?" and
  // three values.
  QStringList marcas;
  QVariantList ids;
  for (const ContaReceberModel& c : titulos) {
    // Closed titles are left out, as they no longer wait for payment.
    if (c.isCancelado() || c.isRecebido()) continue;
    // A claim in course or in doubt has to be tested by status, because the gateway's id may not
    // have been stored yet.
    const bool comCobranca = (c.cobrancaIdGateway && !c.cobrancaIdGateway->isEmpty()) ||
                             c.cobrancaStatus.value_or(QString()) == QLatin1String(kEmissaoEmCurso) ||
                             c.cobrancaStatus.value_or(QString()) == QLatin1String(kEmissaoEmDuvida);
    if (!comCobranca) continue;
    marcas << QStringLiteral("?");
    ids << c.id;
  }
  // An empty list would produce "IN ()", which is not valid standard SQL.
  if (ids.isEmpty()) return;
  // the page's titles of a cancelled document at once; only those are judged one by one
  QSet<QString> canceladas;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT t.id FROM contas_receber t WHERE t.id IN (%1) AND %2")
               .arg(marcas.join(QStringLiteral(", ")),
                    TituloComum::condicaoDocumentoCancelado(db, QStringLiteral("contas_receber"), QStringLiteral("t"))),
           ids))
    canceladas.insert(r.value(QStringLiteral("id")).toString());
  // A title of a cancelled document whose charges are all over gets nullopt here and so shows no
  // warning.
  for (ContaReceberModel& c : titulos)
    if (canceladas.contains(c.id))
      c.cobrancaDeDocumentoCancelado =
          recusaPorCobrancaViva(db, c.id, QStringLiteral("dar por encerrado o título do documento cancelado"));
}

// Marks titles whose charge was paid for less than its value and says whether that part has been
// settled. It takes at most two queries for the page: the paid charges, then the settlements for
// titles whose figures leave a doubt.
void ContaReceberRepository::marcarPagasAMenor(DatabaseExecutor& db, QList<ContaReceberModel>& titulos) {
  // the page at once, as the paid-twice mark reads it: a statement per page, not per row
  QStringList marcas;
  QVariantList ids;
  for (const ContaReceberModel& c : titulos) {
    // The mark belongs to the charge the title names now, so a title naming none has nothing to
    // match.
    if (c.isCancelado() || !c.cobrancaIdGateway || c.cobrancaIdGateway->isEmpty()) continue;
    marcas << QStringLiteral("?");
    ids << c.id;
  }
  if (ids.isEmpty()) return;
  // Newest first, which is what lets the loop below keep the first matching row of each title and
  // ignore the rest.
  const DbRows pagas = db.rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE status = 'PAGO' AND "
                                                  "conta_receber_id IN (%1) ORDER BY criado_em DESC, id DESC")
                                       .arg(marcas.join(QStringLiteral(", "))),
                                   ids);
  // each title's mark by the latest paid row of the charge it names: only that one speaks for it
  QList<std::pair<ContaReceberModel*, CobrancaTransacaoModel>> marcadas;
  QSet<QString> vistas;
  for (const DbRow& r : pagas) {
    const QString conta = r.value(QStringLiteral("conta_receber_id")).toString();
    // A newer row has already spoken for this title.
    if (vistas.contains(conta)) continue;
    ContaReceberModel* titulo = nullptr;
    for (ContaReceberModel& c : titulos)
      if (c.id == conta && c.cobrancaIdGateway == r.value(QStringLiteral("gateway_payment_id")).toString()) titulo = &c;
    // This row belongs to a charge that the title no longer names. The title is not entered in
    // vistas, so an older row of the named charge can still be found.
    if (!titulo) continue;
    // Entered before the row is parsed: if the latest payment cannot be read, an older one must
    // not take its place.
    vistas.insert(conta);
    CobrancaTransacaoModel t;
    try {
      t = CobrancaTransacaoModel::fromMap(r);
    } catch (const std::exception&) {
      continue;  // the charge's own dialog says why it cannot be read
    }
    // A payment flagged as beyond what was due is reported by marcarPagasEmDobro, so it is not
    // shown here as a short one too.
    if (!t.pagaAMenor() || t.pagaAlemDoDevido()) continue;
    // Holds a pointer into titulos, so nothing may be added to or removed from that list until the
    // last loop has finished.
    marcadas.append({titulo, t});
  }
  // the settlements that may have recorded their parts, read once for the page
  QStringList marcasBaixa;
  QVariantList idsBaixa;
  // Only titles left in doubt by their figures need their settlements read; the other two answers
  // are already final.
  for (const auto& [titulo, t] : marcadas)
    if (crParteBaixada(*titulo, t) == CrParteBaixada::sePorBaixa) {
      marcasBaixa << QStringLiteral("?");
      idsBaixa << titulo->id;
    }
  QSet<QString> baixadas;  // title id and amount of a settlement in force
  // Title and amount are joined because a settlement proves the payment only if both match: title
  // "T1" with 7000 gives "T1|7000".
  const auto chave = [](const QString& titulo, qint64 centavos) {
    return titulo + QLatin1Char('|') + QString::number(centavos);
  };
  if (!idsBaixa.isEmpty() && db.hasTable(QStringLiteral("titulo_baixas")))
    for (const DbRow& b :
         db.rawQuery(QStringLiteral("SELECT titulo_id, valor_pago_centavos FROM titulo_baixas WHERE status = "
                                    "'EFETIVADA' AND titulo_id IN (%1)")
                         .arg(marcasBaixa.join(QStringLiteral(", "))),
                     idsBaixa))
      baixadas.insert(chave(b.value(QStringLiteral("titulo_id")).toString(),
                            static_cast<qint64>(b.value(QStringLiteral("valor_pago_centavos")).toDouble())));
  for (const auto& [titulo, t] : marcadas) {
    // Gives the same answer as in the loop above, since neither the title's figures nor the charge
    // has changed since.
    const CrParteBaixada parte = crParteBaixada(*titulo, t);
    // The batch form of pagaAMenorBaixada: same rule, with the set standing in for its query. A
    // change to one has to be made to the other, or the list will contradict the refusals.
    const bool baixada = parte == CrParteBaixada::sim || (parte == CrParteBaixada::sePorBaixa &&
                                                          baixadas.contains(chave(titulo->id, *t.valorPagoCentavos)));
    // The message recorded with the charge is preferred; when there is none, the text is composed
    // from the charge.
    titulo->cobrancaPagaAMenor = ContaReceberModel::PagaAMenor{CobrancaNomes::nome(t.provedor),
                                                               t.gatewayPaymentId.value_or(t.id),
                                                               *t.valorPagoCentavos,
                                                               t.valorCentavos,
                                                               baixada,
                                                               t.mensagemErro.value_or(t.mensagemPagaAMenor())};
  }
}

// Marks titles whose charge took money that was not owed. Unlike the other two marks, it looks at
// cancelled and settled titles as well, since a payment landing on one of those is a case to be
// shown.
void ContaReceberRepository::marcarPagasEmDobro(DatabaseExecutor& db, QList<ContaReceberModel>& titulos) {
  if (titulos.isEmpty()) return;
  QStringList marcas;
  QVariantList ids;
  for (const ContaReceberModel& c : titulos) {
    marcas << QStringLiteral("?");
    ids << c.id;
  }
  // the charge's own verdict, recorded when its payment was: the title was settled already
  const DbRows pagas = db.rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE status = 'PAGO' AND "
                                                  "mensagem_erro IS NOT NULL AND conta_receber_id IN (%1) ORDER BY "
                                                  "criado_em, id")
                                       .arg(marcas.join(QStringLiteral(", "))),
                                   ids);
  // Oldest first, and each match overwrites the one before, so a title with two such payments
  // shows the later one.
  for (const DbRow& r : pagas) {
    CobrancaTransacaoModel t;
    try {
      t = CobrancaTransacaoModel::fromMap(r);
    } catch (const std::exception&) {
      continue;  // a row the list cannot read marks nothing; the charge's own dialog says why
    }
    if (!t.pagaAlemDoDevido()) continue;
    for (ContaReceberModel& c : titulos)
      if (c.id == t.contaReceberId.value_or(QString()))
        c.cobrancaPagaEmDobro = ContaReceberModel::PagaEmDobro{
            CobrancaNomes::nome(t.provedor), t.valorPagoCentavos.value_or(t.valorCentavos),
            t.gatewayPaymentId.value_or(t.id), t.pagaComTituloBaixado(), t.mensagemErro.value_or(QString())};
  }
}

TituloComum::Totais ContaReceberRepository::totais(const QDate& hoje) const {
  return TituloComum::totais(*db(), crTabela(), hoje);
}

// Takes the same search text and table descriptor as getAll, so the count refers to the list being
// paged.
int ContaReceberRepository::countTotal(const QString& busca) const {
  return TituloComum::contar(*db(), crTabela(), busca);
}

// The limits are checked before the transaction opens, so a rejected title leaves no row, outbox
// entry or audit record.
void ContaReceberRepository::insert(const ContaReceberModel& conta) const {
  LimitesRetaguarda::validarValor(conta.valorCentavos, QStringLiteral("O valor do título"));
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("contas_receber"), conta.toMap());
  // Title, outbox row and audit record share this transaction, so they are stored together or not
  // at all. The audit service is given tx for that reason.
  db()->transaction([&](DatabaseTransaction& tx) {
    inserir(tx, outbox_, conta.toMap());
    // a title entered by hand leaves its trail with who entered it, as its cancellation does
    AuditService::instance().logCreate(conta.toMap(), conta.id, QStringLiteral("contas_receber"), &tx);
  });
}

// An empty id belongs to a title not yet saved and is answered without a query. Soft-deleted rows
// count as stored.
bool ContaReceberRepository::guardado(const QString& id) const {
  return !id.isEmpty() &&
         !db()->rawQuery(QStringLiteral("SELECT id FROM contas_receber WHERE id = ? LIMIT 1"), {id}).isEmpty();
}

// Returns the number of rows changed. A title that came from another module is refused here, since
// an edit would leave it at odds with the document it came from.
int ContaReceberRepository::update(const ContaReceberModel& conta) const {
  LimitesRetaguarda::validarValor(conta.valorCentavos, QStringLiteral("O valor do título"));
  LimitesRetaguarda::validarLinha(*db(), QStringLiteral("contas_receber"), conta.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    // the whole row: a table without the origin columns reads them as empty instead of failing
    const DbRows origem = tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {conta.id});
    // An id with no row is not an error at this point; it goes on to the write, whose row count
    // tells the caller.
    if (!origem.isEmpty()) {
      const QVariant venda = origem.first().value(QStringLiteral("venda_id"));
      const QVariant id = origem.first().value(QStringLiteral("origem_id"));
      const QVariant tipo = origem.first().value(QStringLiteral("origem_tipo"));
      // Any one sign of an outside origin is enough. The type is trimmed but compared with case,
      // so " MANUAL " may be edited while "manual" counts as external.
      if (crPreenchido(venda) || crPreenchido(id) ||
          (crPreenchido(tipo) && tipo.toString().trimmed() != QLatin1String("MANUAL"))) {
        // The sale number is the more useful thing to show, so it wins over the origin type;
        // "Externa" is used when neither the sale nor the type is there.
        const QString texto =
            !venda.isNull() ? QStringLiteral("Venda #") + venda.toString() : crTextoOu(tipo, QStringLiteral("Externa"));
        throw OperationPolicyViolationException(
            QStringLiteral("Não é permitido alterar um título que vem de origem externa (%1). Alterações devem ser "
                           "realizadas no módulo de origem.")
                .arg(texto));
      }
    }
    // only what the form edits, over the version it read
    return TituloComum::atualizarDoFormulario(tx, outbox_, crTabela(), conta.id, conta.toMap());
  });
}

// The refusal for titles with receipts comes from the text in crTabela; unlike cancelarDaOrigem,
// this does not trim a title that was partly received.
bool ContaReceberRepository::cancelarConta(const QString& id, const QString& motivo) const {
  return TituloComum::cancelar(*db(), outbox_, crTabela(), id, motivo);
}

// A soft delete: the row stays with deletado_em set, and the deletion is queued for
// synchronisation. quemExclui goes into deletado_por, while the audit record takes its user from
// the audit context, so the two names may differ.
int ContaReceberRepository::remove(const QString& id, const std::optional<QString>& quemExclui) const {
  // Captured before the transaction starts, so the audit record names whoever was active when the
  // deletion was asked for.
  const AuditContext quem = AuditContext::current();
  return db()->transaction([&](DatabaseTransaction& tx) {
    // the title's row held before anything of it is judged, as a settlement holds it
    const bool baixado = TituloBaixaEscrita::temBaixaEfetivadaComTituloPreso(tx, QStringLiteral("contas_receber"), id);
    // Read after the row is held, so the sale link, charge and version used below are the current
    // ones.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ? LIMIT 1"), {id});
    const DbRow linha = antes.isEmpty() ? DbRow{} : antes.first();
    // Tested before the receipts, so a sale's title sends the user to the sale even when it also
    // has money received.
    if (crPreenchido(linha.value(QStringLiteral("venda_id"))))
      throw OperationPolicyViolationException(
          QStringLiteral("Este título foi gerado pela Venda #%1 e não pode ser excluído no Financeiro. Acesse a venda "
                         "de origem para realizar o cancelamento completo.")
              .arg(linha.value(QStringLiteral("venda_id")).toString()));
    // The value was obtained with the row held, so no settlement can slip in between that answer
    // and the deletion.
    if (baixado)
      throw OperationPolicyViolationException(
          QStringLiteral("Não é permitido excluir um título que possui recebimentos ativos. Estorne os recebimentos "
                         "antes de excluir o título."));
    // Stricter than the cancellations: crCobrancaViva looks only at the title's own columns, and a
    // charge with status PAGO also blocks the deletion.
    if (crCobrancaViva(linha))
      throw OperationPolicyViolationException(QStringLiteral(
          "Este título possui uma cobrança online ativa. Cancele a cobrança antes de excluir o título."));
    // One timestamp for the row and the outbox payload, so both sides record the same moment of
    // deletion.
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const QString motivo = QStringLiteral("Cancelamento de conta a receber");
    // A missing or blank name is stored as "Sistema", so deletado_por is not left empty.
    const QString por = quemExclui && !quemExclui->trimmed().isEmpty() ? *quemExclui : QStringLiteral("Sistema");
    const int n = tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET deletado_em = ?, deletado_por = ?, "
                                              "motivo_cancelamento = ?, atualizado_em = ? WHERE id = ?"),
                               {agora, por, motivo, agora, id});
    AuditEventOptions o;
    // Writing through tx ties the audit record to the deletion: if one is rolled back, so is the
    // other.
    o.executor = &tx;
    o.modulo = QStringLiteral("Financeiro");
    o.entidadeId = id;
    o.motivo = motivo;
    o.usuarioId = quem.usuarioId();
    o.usuarioNome = quem.usuarioNome();
    AuditService::instance().recordEvent(AuditAction::cancel, QStringLiteral("contas_receber"),
                                         QStringLiteral("conta_receber.cancelada"), o);
    // The queue identifies the deleted record by its sync_id; a row without one falls back to its
    // own id.
    const QString syncId =
        crPreenchido(linha.value(QStringLiteral("sync_id"))) ? linha.value(QStringLiteral("sync_id")).toString() : id;
    const QVariant versao = linha.value(QStringLiteral("version"));
    // The payload is written out by hand with the values the update stored, so a column added to
    // that update has to be added here too. A row with no version is queued as version 1.
    outbox_.adicionarExclusaoOutbox(tx, versao.isNull() ? 1 : versao.toInt(), QStringLiteral("contas_receber"), syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), por},
                                     {QStringLiteral("motivo_cancelamento"), motivo},
                                     {QStringLiteral("atualizado_em"), agora}});
    return n;
  });
}

QList<TituloBaixaModel> ContaReceberRepository::obterHistoricoBaixas(const QString& id) const {
  return TituloBaixaEscrita::historico(*db(), id);
}

namespace {
// held in the claim's own write: a settlement committed meanwhile by another terminal refuses it
constexpr const char* kAindaDevido = "COALESCE(status, '') NOT IN ('RECEBIDO', 'CANCELADO')";
// a claim older than this was left by a terminal that stopped mid-request
constexpr qint64 kPrazoDaEmissaoSeg = 600;

// A claim in course (EMITINDO) marked at `marca` that still stands at `agora`.
bool crEmissaoVigente(const QString& marca, const QDateTime& agora) {
  // A mark that cannot be parsed counts as lapsed, so a damaged date cannot block a title for
  // good. The limit is strict: at 599 seconds the claim stands, at 600 it may be taken over. A
  // mark ahead of this clock gives a negative age and still stands.
  const QDateTime em = DateFormatter::parseIsoStringOrNull(marca);
  return em.isValid() && em.secsTo(agora) < kPrazoDaEmissaoSeg;
}
}  // namespace

// An early look that takes nothing: it gives the waiting message while a claim is fresh. A nullopt
// does not promise the claim, as another terminal may take it right after; reservarCobranca
// settles that in its own write.
std::optional<QString> ContaReceberRepository::emissaoEmCurso(const QString& contaId) const {
  const DbRows lida = db()->rawQuery(
      QStringLiteral("SELECT cobranca_status, atualizado_em FROM contas_receber WHERE id = ?"), {contaId});
  if (lida.isEmpty() ||
      lida.first().value(QStringLiteral("cobranca_status")).toString() != QLatin1String(kEmissaoEmCurso) ||
      !crEmissaoVigente(lida.first().value(QStringLiteral("atualizado_em")).toString(),
                        QDateTime::currentDateTimeUtc()))
    return std::nullopt;
  return cobrancaEmEmissao();
}

// Takes the right to issue a charge for the title, and should be committed before the gateway is
// called. A new claim returns the fresh reference and the previous status; one taken over in doubt
// returns the stored reference with its provider and method, to be asked about before anything new
// is sent. It throws when the title is gone or closed, or when another terminal holds the claim.
ContaReceberRepository::ReservaCobranca ContaReceberRepository::reservarCobranca(DatabaseExecutor& tx,
                                                                                 const QString& contaId,
                                                                                 const QString& provedor,
                                                                                 const QString& metodo) const {
  const QString emCurso = QString::fromLatin1(kEmissaoEmCurso);
  const QString emDuvida = QString::fromLatin1(kEmissaoEmDuvida);
  const DbRows lida = tx.rawQuery(
      QStringLiteral(
          "SELECT status, cobranca_status, atualizado_em, cobranca_referencia, cobranca_referencia_provedor, "
          "cobranca_referencia_metodo FROM contas_receber WHERE id = ? AND deletado_em IS NULL"),
      {contaId});
  if (lida.isEmpty()) throw AppException(QStringLiteral("Conta a receber não encontrada."));
  const DbRow& r = lida.first();
  // settled or cancelled (perhaps by another terminal since the list was read): nothing is owed to charge
  const QString situacao = r.value(QStringLiteral("status")).toString();
  if (situacao == QLatin1String("RECEBIDO") || situacao == QLatin1String("CANCELADO"))
    throw AppException(
        QStringLiteral("Esta conta já está %1: não há o que cobrar.")
            .arg(situacao == QLatin1String("RECEBIDO") ? QStringLiteral("recebida") : QStringLiteral("cancelada")));
  // A NULL status reads as an empty string here, which is why the claim's update compares through
  // COALESCE with an empty string.
  const QString de = r.value(QStringLiteral("cobranca_status")).toString();
  const QString marca = r.value(QStringLiteral("atualizado_em")).toString();
  const QString guardada = r.value(QStringLiteral("cobranca_referencia")).toString();
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  const QString agoraIso = DateFormatter::toIsoString(agora);
  const QString outroTerminal = cobrancaEmEmissao();
  // The title already carries a claim, which is either refused as still running or taken over.
  if (de == emCurso || de == emDuvida) {
    // a claim whose terminal stopped mid-request lapses, one whose answer was lost is open at once:
    // either is taken over by one terminal, in doubt, and asked by its reference first
    if (de == emCurso && crEmissaoVigente(marca, agora)) throw AppException(outroTerminal);
    // Status and timestamp both have to be as read. If two terminals find the same lapsed claim,
    // the first update changes atualizado_em, the second matches no row and gets the waiting
    // message.
    if (tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = ?, atualizado_em = ? WHERE id = ? AND "
                                    "cobranca_status = ? AND COALESCE(atualizado_em, '') = ? AND %1")
                         .arg(QLatin1String(kAindaDevido)),
                     {emCurso, agoraIso, contaId, de, marca}) != 1)
      throw AppException(outroTerminal);
    ReservaCobranca t;
    t.referencia = guardada;
    // a claim of an older version carries no reference: nothing can be asked, a new one is sent
    if (guardada.isEmpty()) {
      // Stored under the claim just taken by the update above. It returns before emDuvida is set,
      // since there is no earlier request to ask about.
      t.referencia = renovarReferencia(tx, contaId, provedor, metodo);
      return t;
    }
    // Provider and method come from the stored claim, not from this call's arguments: the lost
    // request went out with those, and only that provider can answer for the reference.
    t.emDuvida = true;
    t.provedor = r.value(QStringLiteral("cobranca_referencia_provedor")).toString();
    t.metodo = r.value(QStringLiteral("cobranca_referencia_metodo")).toString();
    return t;
  }
  // Only a title without a running or doubtful claim gets here; the transition table decides
  // whether its present charge status allows a new issue.
  if (const auto recusa =
          MovimentosStatus::recusa(QStringLiteral("contas_receber"), QStringLiteral("cobranca_status"), de, emCurso))
    throw AppException(*recusa);
  ReservaCobranca t;
  // Kept so that a failed issue can put the title back as it was, by passing this value to
  // liberarCobranca.
  t.anterior = de;
  t.referencia = novaReferencia(contaId);
  // the reference is stored with the claim, before anything is sent: a lost answer is asked by it
  if (tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = ?, atualizado_em = ?, "
                                  "cobranca_referencia = ?, cobranca_referencia_provedor = ?, "
                                  "cobranca_referencia_metodo = ? WHERE id = ? AND COALESCE(cobranca_status, '') = ? "
                                  "AND %1")
                       .arg(QLatin1String(kAindaDevido)),
                   {emCurso, agoraIso, t.referencia, provedor, metodo, contaId, de}) != 1)
    throw AppException(outroTerminal);
  return t;
}

// For title "A7" and a UUID starting 3f2b8c1e-9d04, the hyphens go and twelve characters are kept:
// "A7.3f2b8c1e9d04". A second request for the same title gets another ending.
QString ContaReceberRepository::novaReferencia(const QString& contaId) {
  // the title's id keeps it readable on the gateway's panel; the rest tells one request from another
  return contaId + QLatin1Char('.') + UuidUtil::v4().remove(QLatin1Char('-')).left(12);
}

// For callers that already hold the claim. The row count is not checked, so without a claim in
// course the reference returned would be stored nowhere.
QString ContaReceberRepository::renovarReferencia(DatabaseExecutor& tx, const QString& contaId, const QString& provedor,
                                                  const QString& metodo) {
  const QString referencia = novaReferencia(contaId);
  tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_referencia = ?, cobranca_referencia_provedor = ?, "
                              "cobranca_referencia_metodo = ? WHERE id = ? AND cobranca_status = ?"),
               {referencia, provedor, metodo, contaId, QString::fromLatin1(kEmissaoEmCurso)});
  return referencia;
}

// Replaces the reference of a claim in course, for a further request under the same claim. From
// then on the old reference no longer matches in liberarCobranca or deixarEmDuvida, so the caller
// has to carry on with the one returned.
QString ContaReceberRepository::renovarReferencia(const QString& contaId, const QString& referencia,
                                                  const QString& provedor, const QString& metodo) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    // Proves that the claim still stands under the caller's reference before replacing it, and
    // renews its timestamp, so the 600 seconds start again for the new request.
    if (tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET atualizado_em = ? WHERE id = ? AND cobranca_status = ? "
                                    "AND cobranca_referencia = ?"),
                     {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), contaId,
                      QString::fromLatin1(kEmissaoEmCurso), referencia}) != 1)
      throw AppException(cobrancaEmEmissao());
    return renovarReferencia(tx, contaId, provedor, metodo);
  });
}

// For a request known to have created no charge. It acts only while the claim is in course under
// this reference; once the claim has ended or the reference was renewed, it changes nothing.
void ContaReceberRepository::liberarCobranca(const QString& contaId, const QString& anterior,
                                             const QString& referencia) const {
  // The three reference columns are cleared along with the status, so no later claim asks about a
  // request that came to nothing. An empty previous status goes back as NULL, not as an empty
  // string.
  db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = ?, cobranca_referencia = NULL, "
                                 "cobranca_referencia_provedor = NULL, cobranca_referencia_metodo = NULL WHERE id = ? "
                                 "AND cobranca_status = ? AND cobranca_referencia = ?"),
                  {anterior.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(anterior), contaId,
                   QString::fromLatin1(kEmissaoEmCurso), referencia});
}

// For a request whose answer was lost. The reference columns are left in place on purpose: the
// next reservarCobranca returns them with emDuvida set, so the gateway can be asked before a
// second charge is created.
void ContaReceberRepository::deixarEmDuvida(const QString& contaId, const QString& referencia) const {
  db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = ?, atualizado_em = ? WHERE id = ? AND "
                                 "cobranca_status = ? AND cobranca_referencia = ?"),
                  {QString::fromLatin1(kEmissaoEmDuvida), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()),
                   contaId, QString::fromLatin1(kEmissaoEmCurso), referencia});
}

// Writes a charge's data on the title in one of two ways: without sobreCobranca it ends a claim in
// course, with it it updates the charge the title already names. Returns 0 when the answer does
// not apply (no such title, another charge named, no claim, a status move not allowed), and the
// caller has to check that, since nothing is thrown.
int ContaReceberRepository::atualizarDadosCobrancaOnline(
    DatabaseExecutor& tx, const QString& cobrancaId, const QString& status, const QString& contaId,
    const QString& provedor, const std::optional<QString>& sobreCobranca, const std::optional<QString>& boletoUrl,
    const std::optional<QString>& boletoLinhaDigitavel, const std::optional<QString>& pixQrcode,
    const std::optional<QString>& linkPagamento) const {
  const DbRows lida = tx.rawQuery(
      QStringLiteral("SELECT cobranca_status, cobranca_id_gateway FROM contas_receber WHERE id = ?"), {contaId});
  if (lida.isEmpty()) return 0;
  const QString de = lida.first().value(QStringLiteral("cobranca_status")).toString();
  if (sobreCobranca) {
    // an older charge's answer never overwrites the newer charge the title names
    const QString nomeada = lida.first().value(QStringLiteral("cobranca_id_gateway")).toString();
    // A title that names no charge accepts the answer; only a different named charge refuses it.
    if (!nomeada.isEmpty() && nomeada != *sobreCobranca) return 0;
  } else if (de != QLatin1String(kEmissaoEmCurso)) {
    // Without a running claim there is nothing for a new charge to end, so an answer that comes
    // too late does not touch the title.
    return 0;
  }
  // The same status again is let through, so a repeated answer can still fill in a link or a PIX
  // code. A backward move is dropped when the transition table does not allow it.
  if (de != status &&
      !MovimentosStatus::permitido(QStringLiteral("contas_receber"), QStringLiteral("cobranca_status"), de, status))
    return 0;
  QVariantMap m{{QStringLiteral("cobranca_id_gateway"), cobrancaId},
                {QStringLiteral("provedor_cobranca"), provedor},
                {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}};
  // the claim ends in its charge: its reference has been answered
  if (!sobreCobranca) {
    // Typed null values, so that the columns are set to NULL instead of being left out of the
    // update.
    m.insert(QStringLiteral("cobranca_referencia"), QVariant(QMetaType(QMetaType::QString)));
    m.insert(QStringLiteral("cobranca_referencia_provedor"), QVariant(QMetaType(QMetaType::QString)));
    m.insert(QStringLiteral("cobranca_referencia_metodo"), QVariant(QMetaType(QMetaType::QString)));
  }
  // An absent value leaves the stored one alone: an answer with only a status does not erase the
  // boleto link saved earlier.
  if (boletoUrl) m.insert(QStringLiteral("boleto_url"), *boletoUrl);
  if (boletoLinhaDigitavel) m.insert(QStringLiteral("boleto_linha_digitavel"), *boletoLinhaDigitavel);
  if (pixQrcode) m.insert(QStringLiteral("pix_qrcode"), *pixQrcode);
  if (linkPagamento) m.insert(QStringLiteral("link_pagamento"), *linkPagamento);
  // Shapes the optional fields to the table's columns before they become SQL.
  m = TituloComum::filtrado(tx, QStringLiteral("contas_receber"), m);
  // The status stands outside the filtered map, so it is written whatever the map ends up holding.
  // Its argument is first because its placeholder is.
  QStringList sets{QStringLiteral("cobranca_status = ?")};
  QVariantList args{status};
  // Names and values are appended in the same pass, which keeps each placeholder in line with its
  // argument.
  for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  // The last two placeholders are in the WHERE clause, so these go in after every SET value.
  args << contaId << de;
  // Applies only if the status is still the one read at the top; a change made by another terminal
  // meanwhile leaves zero rows and its data intact.
  const int n =
      tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET %1 WHERE id = ? AND COALESCE(cobranca_status, '') = ?")
                       .arg(sets.join(QStringLiteral(", "))),
                   args);
  // Queued only when a row really changed, and inside the same transaction as the change.
  if (n > 0) TituloComum::enfileirar(tx, outbox_, QStringLiteral("contas_receber"), contaId, QStringLiteral("UPDATE"));
  return n;
}

// The outbox is passed along so that rows corrected here can be queued like other edits.
void ContaReceberRepository::sanitizarDadosInconsistentes() const {
  TituloComum::sanitizar(*db(), crTabela(), &outbox_);
}

// The rules for settling are shared with the payable side; Lado::receber is what points them at
// this table.
void ContaReceberRepository::baixarRecebimento(const PedidoBaixaTitulo& pedido) const {
  TituloBaixaEscrita::baixar(db(), outbox_, TituloBaixaEscrita::Lado::receber, pedido);
}

// Takes the settlement's own id as well as the title's, since a title may have several partial
// settlements and only one is reversed.
bool ContaReceberRepository::estornarBaixa(const QString& tituloId, const QString& baixaId, const QString& motivo,
                                           const TituloBaixaEscrita::LocalEstorno& local) const {
  return TituloBaixaEscrita::estornar(db(), outbox_, TituloBaixaEscrita::Lado::receber, tituloId, baixaId, motivo,
                                      local);
}
