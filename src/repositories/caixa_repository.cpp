/*
 * Opens, totals and closes cash sessions in `caixas`, records their cash movements and answers
 * which session is open. Opening, closing and manual movements run in a transaction that first
 * updates a row to hold it, then checks, writes and queues the change in the outbox. The expected
 * cash is added to in place by sales and movements, and computed again from the stored rows by
 * CaixaSomas at the closing or when the column is null. Methods with an optional executor read
 * inside the caller's transaction when they get one, otherwise on the repository's own database.
 */
#include "repositories/caixa_repository.h"

#include "repositories/caixa_do_terminal.h"

#include "core/audit/audit_service.h"
#include "core/database/caixa_somas.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/outbox_port.h"

namespace {

const QString kCaixas = QStringLiteral("caixas");

qint64 primeiraSoma(const DbRows& r) {
  // Zero stands for an empty result as well as for a value that does not read as an integer. The
  // query has to name its column `total`.
  if (r.isEmpty()) return 0;
  return inteiroLeniente(r.first().value(QStringLiteral("total"))).value_or(0);
}

// Blank text counts as absent: "  " gives nullopt and " T1 " gives "T1". A filter built on the
// result is then left out instead of being compared with an empty id.
std::optional<QString> textoAparado(const std::optional<QString>& f) {
  if (!f || f->trimmed().isEmpty()) return std::nullopt;
  return f->trimmed();
}

// Older layouts keep the per-group figures only in the closing's summary.
bool temTotaisPorGrupo(DatabaseExecutor& ex) {
  // One column answers for all four group totals, so a layout that has total_pix_centavos must
  // have the debit, credit and other columns too.
  return ColunasConhecidas::de(ex, QStringLiteral("caixas")).contains(QStringLiteral("total_pix_centavos"));
}

}  // namespace

// Members are initialised in the order the class declares them, so database_ has to be declared
// before dias_, whose initialiser moves the parameter away.
CaixaRepository::CaixaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(database), outbox_(outbox), dias_(std::move(database), outbox) {}

// Returns a shared pointer rather than a reference. Methods that run several statements on one
// executor hold it in a local (`keep`, `d`) so that the database outlives the reference taken from
// it.
std::shared_ptr<Database> CaixaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

namespace {

// The next session label's number, from a counter raised before it is read: the second of two
// terminals opening at once waits on the counter's row and takes the next number. Never below
// the sessions the file holds (those pulled from other terminals too), as the count gave before.
qint64 proximoNumeroSessao(DatabaseExecutor& tx) {
  // Creates the counter's row on first use; on later calls the conflict leaves the stored number
  // untouched.
  tx.rawUpdate(
      QStringLiteral("INSERT INTO caixas_numeracao (id, ultimo_numero) VALUES ('caixas', 0) ON CONFLICT "
                     "DO NOTHING"));
  const qint64 sessoes = primeiraSoma(tx.rawQuery(QStringLiteral("SELECT COUNT(*) AS total FROM caixas")));
  // With 7 sessions stored and the counter at 3, the CASE lifts it to 7 and the + 1 gives 8; with
  // the counter at 9 the result is 10. Numbers therefore only grow, even when there are fewer
  // sessions than the counter says.
  tx.rawUpdate(QStringLiteral("UPDATE caixas_numeracao SET ultimo_numero = CASE WHEN ultimo_numero < ? THEN ? ELSE "
                              "ultimo_numero END + 1 WHERE id = 'caixas'"),
               {sessoes, sessoes});
  // Read back in the same transaction, while the update above still holds the row, so no other
  // opening can change the number in between.
  return tx.firstIntValue(QStringLiteral("SELECT ultimo_numero FROM caixas_numeracao WHERE id = 'caixas'"))
      .value_or(sessoes + 1);
}

}  // namespace

// Opens a session and returns it as stored. The order inside the transaction matters: the
// counter's row is held, an open session is looked for, the day is found, held and judged, and
// only then is a number taken and the row written. Looking for the open session before holding the
// counter would let two openings both find none. Throws AppException on a negative amount, an open
// session or a closed day.
CaixaModel CaixaRepository::abrirCaixa(qint64 valorAberturaCentavos, const std::optional<QString>& diaOperacionalId,
                                       const std::optional<QString>& filialId, const std::optional<QString>& observacao,
                                       const std::optional<QString>& usuarioId,
                                       const std::optional<QString>& terminalId) const {
  if (valorAberturaCentavos < 0)
    throw AppException(QStringLiteral("O valor de abertura de troco não pode ser negativo."));
  // The amount and the note are checked before the transaction starts, so input out of bounds
  // takes no lock.
  LimitesRetaguarda::validarValor(valorAberturaCentavos, QStringLiteral("O valor de abertura"), true);
  LimitesRetaguarda::validarLinha(*db(), kCaixas,
                                  {{QStringLiteral("observacao"), observacao ? QVariant(*observacao) : QVariant()}});
  return db()->transaction([&](DatabaseTransaction& tx) {
    // the session counter's row held before the open session is looked for: a second opening at
    // once (a double click, another window of the terminal) waits here, then finds this one
    tx.rawUpdate(
        QStringLiteral("INSERT INTO caixas_numeracao (id, ultimo_numero) VALUES ('caixas', 0) ON CONFLICT "
                       "DO NOTHING"));
    // Sets the number to itself: the value stays, but on a server the update holds the row until
    // the transaction ends, which an INSERT that meets the conflict does not do.
    tx.rawUpdate(QStringLiteral("UPDATE caixas_numeracao SET ultimo_numero = ultimo_numero WHERE id = 'caixas'"));
    const auto terminal = textoAparado(terminalId);
    if (auto aberto = getCaixaAberto(filialId, terminal, &tx))
      throw AppException(QStringLiteral("Já existe uma sessão de caixa aberta no sistema (#") + aberto->rotulo() +
                         QStringLiteral(")."));
    QString diaId = diaOperacionalId.value_or(QString());
    // A missing or empty day id is resolved inside this transaction, so a day opened here commits
    // together with its session.
    if (diaId.isEmpty()) diaId = dias_.obterOuAbrirDiaOperacional(&tx, usuarioId).id;
    // the day's row held, as its closing holds it, and judged as stored: a day closed meanwhile
    // takes no session
    tx.rawUpdate(QStringLiteral("UPDATE dias_operacionais SET atualizado_em = atualizado_em WHERE id = ?"), {diaId});
    const DbRows dia = tx.rawQuery(QStringLiteral("SELECT status FROM dias_operacionais WHERE id = ?"), {diaId});
    const QString statusDia = dia.isEmpty() ? QString() : dia.first().value(QStringLiteral("status")).toString();
    // A day still being closed (EM_FECHAMENTO) accepts sessions. An id with no stored row is not
    // refused here, as there is no status to judge.
    if (!dia.isEmpty() && statusDia != QLatin1String("ABERTO") && statusDia != QLatin1String("EM_FECHAMENTO"))
      throw AppException(
          QStringLiteral("O Dia Operacional foi encerrado (em outro terminal) e não recebe novas sessões "
                         "de caixa. Abra um novo Dia Operacional para abrir o caixa."));
    // The counter's row has been held since the start of this transaction, so taking the number
    // does not wait on another opening.
    const qint64 n = proximoNumeroSessao(tx);

    CaixaModel c;
    c.id = UuidUtil::v7();
    c.dataAbertura = QDateTime::currentDateTime();
    c.diaOperacionalId = diaId;
    c.filialId = textoAparado(filialId);
    c.terminalId = terminal;
    // Padded to at least four digits: 7 gives SESSAO-0007 and 12345 gives SESSAO-12345.
    c.numeroSessao = QStringLiteral("SESSAO-") + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    c.observacao = observacao;
    c.status = CaixaModel::kAberto;
    c.usuarioId = usuarioId;
    c.valorAberturaCentavos = valorAberturaCentavos;
    // The drawer is expected to hold its opening change from the start. This figure must not be
    // null, because somarVendaAoCaixa and addMovimentacao add to it in place and fall back to a
    // full computation when it is.
    c.valorEsperadoCentavos = valorAberturaCentavos;
    // One map serves both the table and the outbox, so the entry sent is the row that was
    // inserted.
    const QVariantMap row = c.toMap();
    tx.insert(kCaixas, row);
    outbox_.adicionarOutbox(tx, kCaixas, c.id, QStringLiteral("INSERT"), row, 1);
    return c;
  });
}

QString CaixaDoTerminal::condicao(DatabaseExecutor& ex) {
  // (a file that never synchronised holds no received session)
  if (!ex.hasTable(QStringLiteral("sync_processed_events")))
    return QStringLiteral("(terminal_id = ? OR terminal_id IS NULL OR terminal_id = '')");
  // A session that names no terminal counts as this terminal's only if no sync event was recorded
  // for it. Both forms take exactly one argument and are wrapped in parentheses, so callers can
  // join them with AND. The subquery refers to `caixas.id`, so the condition fits only queries
  // that read `caixas` without an alias.
  return QStringLiteral(
      "(terminal_id = ? OR ((terminal_id IS NULL OR terminal_id = '') AND NOT EXISTS (SELECT 1 FROM "
      "sync_processed_events e WHERE e.entity_id = caixas.id AND e.entity IN ('caixas', 'cash_register'))))");
}

// Finds the open session that fits the given filters, together with its totals per payment method.
// A session under count (EM_CONFERENCIA) still counts as open. A blank branch, terminal or
// operator drops its filter, so with all three blank any open session of the file is a match.
std::optional<CaixaModel> CaixaRepository::getCaixaAberto(const std::optional<QString>& filialId,
                                                          const std::optional<QString>& terminalId,
                                                          const std::optional<QString>& operadorId,
                                                          DatabaseExecutor* txn) const {
  // Keeps the database alive for as long as `ex` refers to it; with a caller's executor there is
  // nothing to hold.
  auto keep = txn ? nullptr : db();
  DatabaseExecutor& ex = txn ? *txn : *keep;
  const auto filial = textoAparado(filialId);
  const auto terminal = textoAparado(terminalId);
  QString condicoes;
  QVariantList args;
  // Each filter adds its text and its argument together, which keeps the positional arguments in
  // step with the placeholders.
  if (filial) {
    condicoes += QStringLiteral(" AND filial_id = ?");
    args << *filial;
  }
  if (terminal) {
    condicoes += QStringLiteral(" AND ") + CaixaDoTerminal::condicao(ex);
    args << *terminal;
  }
  // A session stored without a user fits every operator.
  if (const auto operador = textoAparado(operadorId)) {
    condicoes += QStringLiteral(" AND (usuario_id = ? OR usuario_id IS NULL OR usuario_id = '')");
    args << *operador;
  }
  // When several sessions fit, the one opened last wins.
  const DbRows r = ex.rawQuery(QStringLiteral("SELECT * FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA')%1 "
                                              "ORDER BY data_abertura DESC LIMIT 1")
                                   .arg(condicoes),
                               args);
  if (r.isEmpty()) return std::nullopt;
  const QString id = r.first().value(QStringLiteral("id")).toString();
  // The totals are read on the same executor, so inside a transaction they include what it has
  // already written.
  return CaixaModel::fromMap(r.first(), getTotaisPorFormaPagamento(id, &ex));
}

// Sums the session's payments by payment method, largest total first. The methods table is joined
// with LEFT JOIN, so a payment whose method finds no row still counts, under the id and name kept
// on the payment itself or, without those, under "OUTRO".
QList<TotalFormaPagamentoModel> CaixaRepository::getTotaisPorFormaPagamento(const QString& caixaId,
                                                                            DatabaseExecutor* txn) const {
  auto keep = txn ? nullptr : db();
  DatabaseExecutor& ex = txn ? *txn : *keep;
  const QString id = QStringLiteral("COALESCE(fp.id, vp.forma_pagamento_id, 'OUTRO')");
  const QString nome = QStringLiteral("COALESCE(fp.nome, vp.forma_pagamento_nome, 'Outro')");
  const QString tipo = QStringLiteral("COALESCE(fp.tipo, 'OUTRO')");
  const QString icone = QStringLiteral("COALESCE(fp.icone, 'payments')");
  const QString cor = QStringLiteral("COALESCE(fp.cor_hex, '#16A34A')");
  // The seven fragments go in through one arg() call, which does not look for %n marks inside the
  // text it has inserted. Only the session's id is bound, so the two CaixaSomas conditions must
  // not carry placeholders of their own. The count is of distinct sales: one sale with two
  // payments of 1000 and 500 in the same method gives a total of 1500 and a count of 1, while a
  // sale split over two methods is counted in both.
  const QString sql =
      QStringLiteral(
          "SELECT %1 AS forma_pagamento_id, %2 AS forma_pagamento_nome, %3 AS forma_pagamento_tipo, "
          "%4 AS forma_pagamento_icone, %5 AS forma_pagamento_cor_hex, SUM(vp.valor_centavos) AS total_centavos, "
          "COUNT(DISTINCT v.id) AS quantidade_vendas FROM venda_pagamentos vp JOIN vendas v ON v.id = vp.venda_id "
          "LEFT JOIN formas_pagamento fp ON %6 WHERE v.caixa_id = ? AND %7 "
          "GROUP BY %1, %2, %3, %4, %5 ORDER BY total_centavos DESC")
          .arg(id, nome, tipo, icone, cor, CaixaSomas::condicaoFormaDoPagamento(),
               CaixaSomas::condicaoPagamentoRetido());
  QList<TotalFormaPagamentoModel> out;
  for (const DbRow& r : ex.rawQuery(sql, {caixaId})) out << TotalFormaPagamentoModel::fromMap(r);
  return out;
}

qint64 CaixaRepository::calcularDinheiroEsperado(const QString& caixaId, DatabaseExecutor* txn) const {
  auto keep = txn ? nullptr : db();
  return CaixaSomas::dinheiroEsperado(txn ? *txn : *keep, caixaId);
}

CaixaSomas::Gaveta CaixaRepository::figurasDaGaveta(const QString& caixaId) const {
  return CaixaSomas::gaveta(*db(), caixaId);
}

// Overwrites the session's stored cash, returns and expected figures with sums over the stored
// rows. The sums are read before the update, so a sale that commits between them would be lost;
// fecharCaixa and somarVendaAoCaixa avoid this by updating the session's row before they call it.
void CaixaRepository::recalcularTotaisCaixa(const QString& caixaId, DatabaseExecutor* txn) const {
  auto keep = txn ? nullptr : db();
  DatabaseExecutor& ex = txn ? *txn : *keep;
  const qint64 esperado = CaixaSomas::dinheiroEsperado(ex, caixaId);
  const qint64 dinheiro = CaixaSomas::vendasEmDinheiro(ex, caixaId);
  const qint64 devolucoes = CaixaSomas::devolucoes(ex, caixaId);
  ex.rawUpdate(QStringLiteral("UPDATE caixas SET total_dinheiro_centavos = ?, devolucoes_centavos = ?, "
                              "valor_esperado_centavos = ? WHERE id = ?"),
               {dinheiro, devolucoes, esperado, caixaId});
  if (!temTotaisPorGrupo(ex)) return;
  const QList<TotalFormaPagamentoModel> totais = getTotaisPorFormaPagamento(caixaId, &ex);
  const auto grupo = [&totais](GrupoFormaCaixa g) { return totalDoGrupo(totais, g); };
  // Vouchers, store credit and the remaining methods share one column: 500 of vale, 1200 of fiado
  // and 300 of outras are stored as 2000 in total_outros_centavos.
  ex.rawUpdate(
      QStringLiteral("UPDATE caixas SET total_pix_centavos = ?, total_debito_centavos = ?, "
                     "total_credito_centavos = ?, total_outros_centavos = ? WHERE id = ?"),
      {grupo(GrupoFormaCaixa::pix), grupo(GrupoFormaCaixa::debito), grupo(GrupoFormaCaixa::credito),
       grupo(GrupoFormaCaixa::vale) + grupo(GrupoFormaCaixa::fiado) + grupo(GrupoFormaCaixa::outras), caixaId});
}

// Adds a sale to its session and returns false when the session is missing or no longer takes
// sales, in which case nothing was written. The sums are made inside the UPDATE, so two sales at
// once both count. `pagamentos` must be null on layouts without the group columns, because the
// statement would otherwise name columns that are not there.
bool CaixaRepository::somarVendaAoCaixa(const QString& caixaId, qint64 dinheiroCentavos, DatabaseExecutor& tx,
                                        const QList<TotalFormaPagamentoModel>* pagamentos) const {
  QString sql = QStringLiteral(
      "UPDATE caixas SET total_dinheiro_centavos = COALESCE(total_dinheiro_centavos, 0) + ?, "
      "valor_esperado_centavos = valor_esperado_centavos + ?");
  // The cash amount is bound twice, once for the cash total and once for the expected figure. The
  // group amounts come next and the session's id last, in the order of the placeholders.
  QVariantList args{dinheiroCentavos, dinheiroCentavos};
  if (pagamentos) {
    const auto grupo = [pagamentos](GrupoFormaCaixa g) { return totalDoGrupo(*pagamentos, g); };
    sql += QStringLiteral(
        ", total_pix_centavos = COALESCE(total_pix_centavos, 0) + ?, "
        "total_debito_centavos = COALESCE(total_debito_centavos, 0) + ?, "
        "total_credito_centavos = COALESCE(total_credito_centavos, 0) + ?, "
        "total_outros_centavos = COALESCE(total_outros_centavos, 0) + ?");
    args << grupo(GrupoFormaCaixa::pix) << grupo(GrupoFormaCaixa::debito) << grupo(GrupoFormaCaixa::credito)
         << grupo(GrupoFormaCaixa::vale) + grupo(GrupoFormaCaixa::fiado) + grupo(GrupoFormaCaixa::outras);
  }
  // only while the session takes sales: a closing that committed first leaves the sale nothing
  // to add to, and the sale is refused whole
  sql += QStringLiteral(
      " WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') AND valor_esperado_centavos IS NOT NULL");
  args << caixaId;
  if (tx.rawUpdate(sql, args) > 0) return true;
  // No row changed above means either that the session does not take sales or that its expected
  // figure is null. This update tells the two apart, and also holds the row before the totals are
  // summed again.
  if (tx.rawUpdate(QStringLiteral("UPDATE caixas SET status = status WHERE id = ? AND status IN ('ABERTO', "
                                  "'EM_CONFERENCIA')"),
                   {caixaId}) == 0)
    return false;
  // This path sums the stored rows and ignores the amounts passed in, so the sale and its payments
  // must already be written in `tx` to be counted.
  recalcularTotaisCaixa(caixaId, &tx);
  return true;
}

QList<MovimentacaoCaixaModel> CaixaRepository::getMovimentacoes(const QString& caixaId) const {
  QList<MovimentacaoCaixaModel> out;
  for (const DbRow& r : db()->rawQuery(
           QStringLiteral("SELECT * FROM movimentacoes_caixa WHERE caixa_id = ? ORDER BY data_hora DESC"), {caixaId}))
    out << MovimentacaoCaixaModel::fromMap(r);
  return out;
}

QString CaixaRepository::addMovimentacao(const MovimentacaoCaixaModel& mov) const {
  // Gives the movement a transaction of its own; callers that must commit it with other work use
  // the overload that takes an executor.
  return db()->transaction([&](DatabaseTransaction& tx) { return addMovimentacao(tx, mov); });
}

// Records a movement, brings the session's counter and expected cash up to date, queues the row
// and passes it on to the cash book, then returns the movement's id. These are several separate
// writes, so `tx` has to be a transaction for them to hold together. An active withdrawal of 5000
// adds 5000 to sangrias_centavos and takes 5000 from the expected cash; an active supply of 5000
// adds 5000 to both of its figures.
QString CaixaRepository::addMovimentacao(DatabaseExecutor& tx, const MovimentacaoCaixaModel& mov) const {
  {
    const bool manual = mov.tipo == TipoMovimentacaoCaixa::SANGRIA || mov.tipo == TipoMovimentacaoCaixa::SUPRIMENTO;
    const QVariantMap row = mov.toMap();
    // a withdrawal or a supply is typed: all of it within bounds; the texts of a settlement's or a
    // return's movement are the program's own, its amount was bounded where it was typed
    // (a typed amount of nothing or less gets the drawer's own message below)
    if (!manual || mov.valorCentavos > 0)
      LimitesRetaguarda::validarLinha(
          tx, QStringLiteral("movimentacoes_caixa"),
          manual ? row : QVariantMap{{QStringLiteral("valor_centavos"), row.value(QStringLiteral("valor_centavos"))}});
    // Checked before the insert, so that the withdrawal is not already part of the drawer's cash
    // that it is compared with.
    if (manual && mov.status == QStringLiteral("ATIVA")) conferirMovimentoManual(tx, mov);
    tx.insert(QStringLiteral("movimentacoes_caixa"), row);
    QString contador;
    // Signed effect on the drawer's cash: negative when money leaves and positive when it comes
    // in. The counters take the plain amount instead, so the direction is held only here.
    qint64 efeitoNaGaveta = 0;
    const bool ativa = mov.status == QStringLiteral("ATIVA");
    switch (mov.tipo) {
      case TipoMovimentacaoCaixa::SANGRIA:
        contador = QStringLiteral("sangrias_centavos");
        efeitoNaGaveta = -mov.valorCentavos;
        break;
      case TipoMovimentacaoCaixa::SUPRIMENTO:
        contador = QStringLiteral("suprimentos_centavos");
        efeitoNaGaveta = mov.valorCentavos;
        break;
      // Returns and cancellations share one counter, and both take cash out of the drawer.
      case TipoMovimentacaoCaixa::DEVOLUCAO:
      case TipoMovimentacaoCaixa::ESTORNO:
        contador = QStringLiteral("devolucoes_centavos");
        efeitoNaGaveta = -mov.valorCentavos;
        break;
      // titles settled in cash move the drawer without a counter of their own
      case TipoMovimentacaoCaixa::PAGAMENTO:
        efeitoNaGaveta = -mov.valorCentavos;
        break;
      case TipoMovimentacaoCaixa::RECEBIMENTO:
        efeitoNaGaveta = mov.valorCentavos;
        break;
      // An adjustment is stored and queued, but changes neither a counter nor the expected cash.
      case TipoMovimentacaoCaixa::AJUSTE:
        break;
    }
    if (!contador.isEmpty())
      tx.rawUpdate(QStringLiteral("UPDATE caixas SET %1 = COALESCE(%1, 0) + ? WHERE id = ?").arg(contador),
                   {mov.valorCentavos, mov.caixaId});
    // the movement's own effect added in one statement, as a sale's: a sale committed
    // meanwhile is never overwritten by a total read before it
    if (tx.rawUpdate(QStringLiteral("UPDATE caixas SET valor_esperado_centavos = valor_esperado_centavos + ? "
                                    "WHERE id = ? AND valor_esperado_centavos IS NOT NULL"),
                     {ativa ? efeitoNaGaveta : 0, mov.caixaId}) == 0)
      tx.rawUpdate(QStringLiteral("UPDATE caixas SET valor_esperado_centavos = ? WHERE id = ?"),
                   {CaixaSomas::dinheiroEsperado(tx, mov.caixaId), mov.caixaId});
    outbox_.adicionarOutbox(tx, QStringLiteral("movimentacoes_caixa"), mov.id, QStringLiteral("INSERT"), row, 1);
    // a supply, a withdrawal or a cancellation's cash reaches the cash book with the drawer
    LivroCaixaRepository::lancarMovimentoDoCaixa(tx, outbox_, row);
    return mov.id;
  }
}

// Checks a typed withdrawal or supply and throws AppException when it is refused. The amount must
// be above zero and the session open; a withdrawal must also fit in the cash that the drawer
// holds. It has to run in the transaction that inserts the movement, or the row it holds would be
// released before the insert.
void CaixaRepository::conferirMovimentoManual(DatabaseExecutor& tx, const MovimentacaoCaixaModel& mov) const {
  const bool sangria = mov.tipo == TipoMovimentacaoCaixa::SANGRIA;
  if (mov.valorCentavos <= 0)
    throw AppException(sangria ? QStringLiteral("Informe um valor maior que zero para a sangria.")
                               : QStringLiteral("Informe um valor maior que zero para o suprimento."));
  // the session's row locked first, as a sale's total does: on a server a sale committing
  // meanwhile is counted in the drawer read next, never after it
  if (tx.rawUpdate(QStringLiteral("UPDATE caixas SET version = version WHERE id = ? AND status IN ('ABERTO', "
                                  "'EM_CONFERENCIA')"),
                   {mov.caixaId}) == 0)
    throw AppException(QStringLiteral("A sessão de caixa não está aberta."));
  // A supply has no upper limit against the drawer, so the checks end here for it.
  if (!sangria) return;
  const qint64 naGaveta = CaixaSomas::dinheiroEsperado(tx, mov.caixaId);
  // The whole drawer may be taken out: with 5000 in it, 5000 passes and 5001 is refused. A
  // negative drawer figure is shown as zero in the message.
  if (mov.valorCentavos > naGaveta)
    throw AppException(QStringLiteral("Sangria de %1 recusada: a gaveta tem %2 em dinheiro. Retire no máximo o "
                                      "dinheiro em caixa.")
                           .arg(CurrencyFormatter::formatCentavos(mov.valorCentavos),
                                CurrencyFormatter::formatCentavos(std::max<qint64>(naGaveta, 0))));
}

void CaixaRepository::iniciarConferencia(const QString& caixaId) const {
  // Only an ABERTO session changes; one already under count or closed stays as it is, without an
  // error. Sales and movements are still accepted during the count, since their checks admit both
  // states.
  db()->rawUpdate(QStringLiteral("UPDATE caixas SET status = 'EM_CONFERENCIA' WHERE id = ? AND status = 'ABERTO'"),
                  {caixaId});
}

// Closes a session against the counted cash and returns the expected, counted and difference
// figures. Inside the transaction it holds the session's row, recomputes the totals, judges the
// difference, writes the closed state, queues the full row and reports a difference to the audit.
// Throws AppException when the session is not open, or when the count differs and no reason is
// given.
FechamentoCaixaResultado CaixaRepository::fecharCaixa(const QString& caixaId, qint64 contadoCentavos,
                                                      const std::optional<QString>& observacao) const {
  LimitesRetaguarda::validarValor(contadoCentavos, QStringLiteral("O valor contado"), true);
  LimitesRetaguarda::validarLinha(*db(), kCaixas,
                                  {{QStringLiteral("observacao"), observacao ? QVariant(*observacao) : QVariant()}});
  return db()->transaction([&](DatabaseTransaction& tx) {
    // the session's row held before anything is summed: a sale committing meanwhile is either in
    // every figure below or finds the session closed and is refused
    if (tx.rawUpdate(QStringLiteral("UPDATE caixas SET status = status WHERE id = ? AND status IN ('ABERTO', "
                                    "'EM_CONFERENCIA')"),
                     {caixaId}) == 0)
      throw AppException(QStringLiteral("A sessão de caixa não está aberta."));
    FechamentoCaixaResultado res;
    res.caixaId = caixaId;
    res.dataFechamento = QDateTime::currentDateTime();
    // Refreshes the stored cash and returns figures first, because the update further down does
    // not set them and the row queued for sync is read back from the table.
    recalcularTotaisCaixa(caixaId, &tx);
    res.esperadoCentavos = CaixaSomas::dinheiroEsperado(tx, caixaId);
    res.contadoCentavos = contadoCentavos;
    // Negative is a shortage and positive a surplus: 9800 counted against 10000 expected gives
    // -200, and 10150 gives 150.
    res.diferencaCentavos = contadoCentavos - res.esperadoCentavos;
    // a shortage or surplus is closed only with its reason; the amount is not told here, so
    // a blind count stays blind
    if (res.diferencaCentavos != 0 && (!observacao || observacao->trimmed().isEmpty()))
      throw AppException(
          QStringLiteral("O valor contado difere do esperado na gaveta: informe o motivo da diferença "
                         "para fechar o caixa."));
    // the closed session keeps the per-method figures its summary showed
    const QList<TotalFormaPagamentoModel> totais = getTotaisPorFormaPagamento(caixaId, &tx);
    const auto grupo = [&totais](GrupoFormaCaixa g) { return totalDoGrupo(totais, g); };

    // The figures and the FECHADO status go into one update, so no reader finds a closed session
    // with its old totals.
    QVariantMap valores{{QStringLiteral("id"), caixaId},
                        {QStringLiteral("total_pix_centavos"), grupo(GrupoFormaCaixa::pix)},
                        {QStringLiteral("total_debito_centavos"), grupo(GrupoFormaCaixa::debito)},
                        {QStringLiteral("total_credito_centavos"), grupo(GrupoFormaCaixa::credito)},
                        {QStringLiteral("total_outros_centavos"),
                         grupo(GrupoFormaCaixa::vale) + grupo(GrupoFormaCaixa::fiado) + grupo(GrupoFormaCaixa::outras)},
                        {QStringLiteral("data_fechamento"), DateFormatter::toIsoString(res.dataFechamento)},
                        {QStringLiteral("valor_esperado_centavos"), res.esperadoCentavos},
                        {QStringLiteral("valor_fechamento_informado_centavos"), contadoCentavos},
                        {QStringLiteral("diferenca_centavos"), res.diferencaCentavos},
                        {QStringLiteral("status"), CaixaModel::kFechado}};
    // the closing's note joins the opening's: neither is lost
    if (const QString nota = observacao.value_or(QString()).trimmed(); !nota.isEmpty()) {
      // An opening note "troco conferido" and a closing note "faltou moeda" are stored as "troco
      // conferido | Fechamento: faltou moeda". A blank closing note leaves the column out of the
      // update, and so keeps the opening's text.
      const DbRows atual = tx.rawQuery(QStringLiteral("SELECT observacao FROM caixas WHERE id = ?"), {caixaId});
      const QString abertura =
          atual.isEmpty() ? QString() : atual.first().value(QStringLiteral("observacao")).toString().trimmed();
      valores.insert(QStringLiteral("observacao"),
                     abertura.isEmpty() ? nota : abertura + QStringLiteral(" | Fechamento: ") + nota);
    }
    // a session closed meanwhile is not closed twice, and the caller hears of it
    if (tx.update(kCaixas, valores, QStringLiteral("id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA')"), {caixaId}) ==
        0)
      throw AppException(QStringLiteral("A sessão de caixa não está aberta."));
    // the whole row, as at every change: this entry replaces a still-pending INSERT of the session
    const DbRows sessao = tx.rawQuery(QStringLiteral("SELECT * FROM caixas WHERE id = ?"), {caixaId});
    // first() has a row to return, because the update just above matched this id in the same
    // transaction. The model is built after that update, so it carries the closed state.
    const CaixaModel fechado = CaixaModel::fromMap(sessao.first(), totais);
    QVariantMap enviado = fechado.toMap();
    // The group totals are copied from the values computed here, so the queued entry carries them
    // even where the table has no such columns to read back.
    for (const char* coluna :
         {"total_pix_centavos", "total_debito_centavos", "total_credito_centavos", "total_outros_centavos"})
      enviado.insert(QString::fromLatin1(coluna), valores.value(QString::fromLatin1(coluna)));
    outbox_.adicionarOutbox(tx, kCaixas, caixaId, QStringLiteral("UPDATE"), enviado, fechado.version);

    // An exact count leaves no audit event.
    if (res.diferencaCentavos != 0) {
      try {
        const DbRows r =
            tx.rawQuery(QStringLiteral("SELECT usuario_id, numero_sessao FROM caixas WHERE id = ?"), {caixaId});
        const QVariant usuario = r.isEmpty() ? QVariant() : r.first().value(QStringLiteral("usuario_id"));
        const QVariant numero = r.isEmpty() ? QVariant() : r.first().value(QStringLiteral("numero_sessao"));
        DivergenciaCaixaEvento ev;
        ev.caixaId = caixaId;
        ev.diferencaCentavos = res.diferencaCentavos;
        // The audit gets the closing's own transaction to work on rather than a separate
        // connection.
        ev.executor = &tx;
        ev.motivo = observacao ? *observacao : QStringLiteral("Divergência apurada no fechamento de caixa");
        // A null user falls back to a fixed label, as a null session number does below, so the
        // event is never built with an empty operator for lack of a stored value.
        ev.operador = usuario.isNull() || !usuario.isValid() ? QStringLiteral("Operador") : usuario.toString();
        ev.usuarioNome = ev.operador;
        ev.caixaLabel = numero.isNull() || !numero.isValid() ? QStringLiteral("Caixa 01") : numero.toString();
        ev.valorContadoCentavos = contadoCentavos;
        ev.valorEsperadoCentavos = res.esperadoCentavos;
        AuditService::instance().logDivergenciaCaixa(ev);
      } catch (const std::exception&) {
        // the audit never undoes a closing
      }
    }
    return res;
  });
}

// Lists the latest sessions by opening date, whatever their status. Each one costs a further query
// for its payment totals, so the number of queries grows with `limit`.
QList<CaixaModel> CaixaRepository::getHistoricoCaixas(int limit) const {
  auto d = db();
  QList<CaixaModel> out;
  for (const DbRow& r :
       d->rawQuery(QStringLiteral("SELECT * FROM caixas ORDER BY data_abertura DESC LIMIT ?"), {limit})) {
    const QString id = r.value(QStringLiteral("id")).toString();
    out << CaixaModel::fromMap(r, getTotaisPorFormaPagamento(id, d.get()));
  }
  return out;
}

// Names a drawer for people, as the terminal's name, " · " and the session's label, or only the
// session when no computer with a name is found. A blank id gives an empty text.
QString CaixaRepository::rotuloGaveta(const QString& caixaId) const {
  if (caixaId.trimmed().isEmpty()) return {};
  // The session's terminal_id may hold either the computer's device_id or its id, so the join
  // accepts both. If two computers match, the ORDER BY prefers the one found by device_id, and
  // LIMIT 1 keeps a single row.
  const DbRows r =
      db()->rawQuery(QStringLiteral("SELECT c.numero_sessao AS numero_sessao, lc.nome AS terminal FROM caixas c "
                                    "LEFT JOIN loja_computadores lc ON lc.device_id = c.terminal_id "
                                    "OR lc.id = c.terminal_id WHERE c.id = ? "
                                    "ORDER BY CASE WHEN lc.device_id = c.terminal_id THEN 0 ELSE 1 END LIMIT 1"),
                     {caixaId.trimmed()});
  const QString numero =
      r.isEmpty() ? QString() : r.first().value(QStringLiteral("numero_sessao")).toString().trimmed();
  const QString terminal = r.isEmpty() ? QString() : r.first().value(QStringLiteral("terminal")).toString().trimmed();
  const QString sessao = QStringLiteral("Sessão ") + CaixaModel::rotuloDe(numero, caixaId);
  return terminal.isEmpty() ? sessao : terminal + QStringLiteral(" · ") + sessao;
}

// Lists this session's cancelled sales whose refund came out of another session's drawer, with the
// amount and the drawer that paid. This explains why a sale made here was cancelled without any
// cash leaving this drawer.
QList<CancelamentoPagoEmOutroCaixa> CaixaRepository::cancelamentosPagosEmOutroCaixa(const QString& caixaId) const {
  QList<CancelamentoPagoEmOutroCaixa> out;
  if (caixaId.trimmed().isEmpty()) return out;
  const QString id = caixaId.trimmed();
  auto keep = db();
  // The id is bound three times: the sale belongs to this session, the refund was paid by a
  // different one, and no active refund of the same sale was paid here. A sale refunded partly
  // from this drawer is therefore left out entirely.
  const DbRows linhas = keep->rawQuery(
      QStringLiteral("SELECT v.id AS venda_id, v.numero_venda AS numero_venda, m.caixa_id AS caixa_pagador, "
                     "m.valor_centavos AS valor_centavos, m.data_hora AS data_hora FROM movimentacoes_caixa m "
                     "JOIN vendas v ON v.id = m.referencia_id WHERE m.referencia_tipo = 'VENDA' AND v.caixa_id = ? "
                     "AND v.status = 'CANCELADA' AND m.caixa_id <> ? AND m.status = 'ATIVA' "
                     "AND m.tipo IN ('DEVOLUCAO', 'ESTORNO') AND NOT EXISTS (SELECT 1 FROM movimentacoes_caixa p "
                     "WHERE p.referencia_tipo = 'VENDA' AND p.referencia_id = v.id AND p.caixa_id = ? "
                     "AND p.status = 'ATIVA' AND p.tipo IN ('DEVOLUCAO', 'ESTORNO')) ORDER BY m.data_hora"),
      {id, id, id});
  for (const DbRow& r : linhas) {
    const QString venda = r.value(QStringLiteral("venda_id")).toString();
    // The amounts of the two movements are added up, while the paying drawer and the time stay
    // those of the first, since rows come in order of time.
    if (!out.isEmpty() && out.last().vendaId == venda) {  // one sale refunded in two movements
      out.last().estornoCentavos += r.value(QStringLiteral("valor_centavos")).toLongLong();
      continue;
    }
    CancelamentoPagoEmOutroCaixa c;
    c.vendaId = venda;
    c.numeroVenda = r.value(QStringLiteral("numero_venda")).toString();
    c.caixaPagadorId = r.value(QStringLiteral("caixa_pagador")).toString();
    c.gavetaPagadora = rotuloGaveta(c.caixaPagadorId);
    c.estornoCentavos = r.value(QStringLiteral("valor_centavos")).toLongLong();
    c.dinheiroNestaGaveta = CaixaSomas::dinheiroDaVenda(*keep, venda);
    // A text that does not parse as an ISO date gives an invalid QDateTime, not an exception.
    c.dataHora = QDateTime::fromString(r.value(QStringLiteral("data_hora")).toString(), Qt::ISODateWithMs);
    out << c;
  }
  return out;
}

// The session's label without the terminal's name. A blank id gives an empty text, while an id
// with no stored row still gets a label, made by rotuloDe from an empty number and the id.
QString CaixaRepository::rotuloSessao(const QString& caixaId) const {
  if (caixaId.trimmed().isEmpty()) return {};
  const DbRows r =
      db()->rawQuery(QStringLiteral("SELECT numero_sessao FROM caixas WHERE id = ? LIMIT 1"), {caixaId.trimmed()});
  const QString numero =
      r.isEmpty() ? QString() : r.first().value(QStringLiteral("numero_sessao")).toString().trimmed();
  return CaixaModel::rotuloDe(numero, caixaId);
}
