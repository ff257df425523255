/*
 * Stores purchase orders with their lines in SQL and queues changed rows in the outbox inside the
 * transaction that writes them. The write paths share one pattern: hold the order's row with an
 * update that changes nothing, read its status, compare it with the status the caller had read,
 * ask the status table whether the move is allowed, then write and queue. A refusal is a thrown
 * exception, which has to reach the transaction's owner so that the partial work is rolled back.
 * Order numbers are proposed without reserving them and settled only when a new order is saved.
 * The list and in-transit queries only read.
 */
#include "repositories/pedido_compra_repository.h"

#include "core/database/escopo_de_operacao.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "models/fornecedor_model.h"
#include "repositories/compras_outbox.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/numeracao_documentos.h"
#include "repositories/registro_vivo.h"

namespace {

const QString kTabelaPedidos = QStringLiteral("pedidos_compra");
const QString kTabelaItensPedido = QStringLiteral("pedido_compra_itens");

// UTC, so that stamps written by terminals in different time zones still compare and sort
// correctly as text.
QString agoraPedidoIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// One counter series per year, which is what lets the numbering start again when the year changes.
QString serieDoAno(const QString& ano) { return QStringLiteral("pedido_compra:") + ano; }

QString numeroDoAno(int ano, qint64 sequencia) {
  // Four digits is a minimum width, not a limit: 7 gives "0007" and 12345 stays "12345".
  return QStringLiteral("PC-%1-%2").arg(ano).arg(sequencia, 4, 10, QLatin1Char('0'));
}

// The greatest sequence among the year's numbers (PC-YYYY-NNNN), 0 without any.
qint64 maiorSequenciaDoAno(DatabaseExecutor& tx, const QString& ano) {
  // The prefix includes the dash after the year, so the text left after cutting it off is only the
  // sequence.
  const QString prefixo = QStringLiteral("PC-") + ano + QLatin1Char('-');
  qint64 maior = 0;
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT numero_pedido FROM pedidos_compra WHERE numero_pedido LIKE ?"),
                   {prefixo + QLatin1Char('%')})) {
    bool ok = false;
    // Compared as numbers because text order fails once the width grows: "9999" sorts after
    // "10000". A suffix that is not a plain number leaves `ok` false and the row is passed over.
    const qint64 n = r.value(QStringLiteral("numero_pedido")).toString().mid(prefixo.size()).toLongLong(&ok);
    if (ok && n > maior) maior = n;
  }
  return maior;
}

// Orders numbered on two terminals (or from one count at once) may meet here: a new order
// whose number is already held takes the next free one of its year, under the year's counter
// (NumeracaoDocumentos), so two saves at once on one server never keep one number.
QString numeroLivre(DatabaseExecutor& tx, const QString& id, const QString& numero) {
  static const QRegularExpression formato(QStringLiteral("^PC-(\\d{4})-(\\d+)$"));
  const QRegularExpressionMatch m = formato.match(numero);
  // A number in another format has no year or sequence to advance, so it is kept as given, with no
  // search for a duplicate.
  if (!m.hasMatch()) return numero;
  const QString ano = m.captured(1);
  const qint64 proposto = m.captured(2).toLongLong();
  // The first callback tells the counter whether another order holds the proposed number, leaving
  // out this order's own id; the second gives the highest sequence already stored for the year. If
  // PC-2025-0007 is held and the counter hands back 12, the order becomes PC-2025-0012.
  const qint64 sequencia = NumeracaoDocumentos::tomar(
      tx, serieDoAno(ano), proposto,
      [&](qint64) {
        return !tx.rawQuery(QStringLiteral("SELECT id FROM pedidos_compra WHERE numero_pedido = ? AND id <> ? LIMIT 1"),
                            {numero, id})
                    .isEmpty();
      },
      [&] { return maiorSequenciaDoAno(tx, ano); });
  // When the proposal is accepted the original text is returned, not a rebuilt one, so "PC-2025-7"
  // keeps its spelling instead of turning into "PC-2025-0007".
  return sequencia == proposto ? numero : numeroDoAno(ano.toInt(), sequencia);
}

}  // namespace

// With no database given, `database_` stays null and db() resolves the shared one at each call.
// The outbox is kept by reference, so it must outlive the repository.
PedidoCompraRepository::PedidoCompraRepository(OutboxPort& outbox) : outbox_(outbox) {}
PedidoCompraRepository::PedidoCompraRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// An existing row, even inactive or removed, is left as it is.
void PedidoCompraRepository::garantirFornecedorPadrao(DatabaseExecutor& tx) const {
  // Looks at the id alone, with no filter on `ativo`, which is how an inactive row counts as
  // present. Returning here also keeps later saves from queuing the supplier again.
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM fornecedores WHERE id = ? LIMIT 1"), {FornecedorPadrao::kId})
           .isEmpty())
    return;
  // the stand-in supplier is the program's own row, whoever saves the order
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("fornecedor padrão"));
  const QString agora = agoraPedidoIso();
  tx.insert(QStringLiteral("fornecedores"),
            {{QStringLiteral("id"), FornecedorPadrao::kId},
             {QStringLiteral("codigo"), FornecedorPadrao::kCodigo},
             {QStringLiteral("razao_social"), FornecedorPadrao::kNome},
             {QStringLiteral("nome_fantasia"), FornecedorPadrao::kNome},
             {QStringLiteral("ativo"), 1},
             {QStringLiteral("version"), 1},
             {QStringLiteral("criado_em"), agora},
             {QStringLiteral("atualizado_em"), agora}},
            ConflictAlgorithm::Ignore);
  // Reached only when the row was missing a moment ago, and in the caller's transaction, so the
  // supplier and its queue entry are kept or rolled back together with the order that needed it.
  ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("fornecedores"), FornecedorPadrao::kId,
                            QStringLiteral("INSERT"));
}

std::shared_ptr<Database> PedidoCompraRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<PedidoCompraModel> PedidoCompraRepository::getPedidos(const Filtro& f) const {
  // A condition that is always true, so the WHERE clause stays valid when no filter is set and
  // each filter can simply be joined with AND.
  QStringList conds{QStringLiteral("1 = 1")};
  QVariantList args;
  if (f.status && !f.status->isEmpty() && *f.status != StatusPedidoCompra::kTodos) {
    conds << QStringLiteral("status = ?");
    args << *f.status;
  }
  if (f.fornecedorId && !f.fornecedorId->isEmpty()) {
    conds << QStringLiteral("fornecedor_id = ?");
    args << *f.fornecedorId;
  }
  // Dates are compared as ISO text, and both ends are inclusive: an order issued exactly at
  // `dataInicio` or `dataFim` is listed.
  if (f.dataInicio) {
    conds << QStringLiteral("data_emissao >= ?");
    args << DateFormatter::toIsoString(*f.dataInicio);
  }
  if (f.dataFim) {
    conds << QStringLiteral("data_emissao <= ?");
    args << DateFormatter::toIsoString(*f.dataFim);
  }
  if (f.query && !f.query->trimmed().isEmpty()) {
    // Two patterns for one search: the order number is matched against the text as typed, while
    // supplier name and notes go through the folded form from TextoDobradoSql. The arguments
    // appended below must keep the order of the placeholders: number, name, notes.
    const QString padrao = QLatin1Char('%') + f.query->trimmed() + QLatin1Char('%');
    const QString dobrado = TextoDobradoSql::contendo(*f.query);
    const auto d = db();
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside the
    // first SQL fragment is not taken for a placeholder by the second.
    conds << QStringLiteral("(numero_pedido LIKE ? OR %1 OR %2)")
                 .arg(TextoDobradoSql::contem(*d, QStringLiteral("fornecedor_nome")),
                      TextoDobradoSql::contem(*d, QStringLiteral("observacoes")));
    args << padrao << dobrado << dobrado;
  }
  QList<PedidoCompraModel> out;
  // the list holds orders without their lines, but shows how many each has
  for (const DbRow& r : db()->rawQuery(
           QStringLiteral("SELECT p.*, (SELECT COUNT(*) FROM pedido_compra_itens i WHERE i.pedido_id = p.id) "
                          "AS qtd_linhas FROM pedidos_compra p WHERE ") +
               conds.join(QStringLiteral(" AND ")) +
               QStringLiteral(" ORDER BY data_emissao DESC, criado_em DESC, id DESC"),
           args)) {
    PedidoCompraModel p = PedidoCompraModel::fromMap(r);
    // `qtd_linhas` is a computed column of this query rather than one of the table, so it is
    // copied by hand after the row is mapped.
    p.quantidadeLinhas = r.value(QStringLiteral("qtd_linhas")).toInt();
    out << p;
  }
  return out;
}

std::optional<PedidoCompraModel> PedidoCompraRepository::getPedidoPorId(const QString& id) const {
  // Kept in a local so that the header and its lines are read through the same database object.
  // They are two separate queries with no transaction around them.
  auto d = db();
  const DbRows r = d->rawQuery(QStringLiteral("SELECT * FROM pedidos_compra WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  QList<PedidoCompraItemModel> itens;
  for (const DbRow& l :
       d->rawQuery(QStringLiteral(
                       "SELECT * FROM pedido_compra_itens WHERE pedido_id = ? ORDER BY descricao_produto ASC, id ASC"),
                   {id}))
    itens << PedidoCompraItemModel::fromMap(l);
  return PedidoCompraModel::fromMap(r.first(), itens);
}

namespace {

// The order's row (held by the caller) against the stamp its form read: another terminal's save
// since (its lines, totals, condition or notes) is named and nothing is written over it.
void recusarSeMudouDesdeALeitura(DatabaseExecutor& tx, const PedidoCompraModel& p, const QString& carimboLido,
                                 const QVariantMap& linha, const QList<PedidoCompraItemModel>& itens) {
  // Runs after the caller has held the row, so what is read here cannot be changed by another
  // terminal before the save writes over it.
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM pedidos_compra WHERE id = ?"), {p.id});
  if (r.isEmpty()) return;
  const QString guardado = r.first().value(QStringLiteral("atualizado_em")).toString().trimmed();
  const QDateTime agora = guardado.isEmpty() ? QDateTime() : DateFormatter::parseIsoStringOrNull(guardado);
  // An empty stamp, or one that cannot be parsed, becomes an invalid date and is handled by the
  // comparison below.
  const QDateTime lido =
      carimboLido.trimmed().isEmpty() ? QDateTime() : DateFormatter::parseIsoStringOrNull(carimboLido);
  // Passes when both stamps are the same instant, compared in milliseconds so that a different
  // spelling of one time is no conflict, or when neither side has a usable stamp. If only one side
  // has one, the copy cannot be shown to be current and the save is refused.
  if ((!agora.isValid() && !lido.isValid()) ||
      (agora.isValid() && lido.isValid() && agora.toMSecsSinceEpoch() == lido.toMSecsSinceEpoch()))
    return;
  QStringList diferentes;
  for (auto it = linha.constBegin(); it != linha.constEnd(); ++it) {
    // The stamp and the user columns differ between saves by nature and would only clutter the
    // message. A key absent from the stored row has nothing to be compared with.
    if (it.key() == QLatin1String("atualizado_em") || it.key() == QLatin1String("usuario_id") ||
        it.key() == QLatin1String("usuario_nome") || !r.first().contains(it.key()))
      continue;
    if (!VersaoLida::mesmoValor(r.first().value(it.key()), it.value()))
      diferentes << LimitesRetaguarda::rotuloDaColuna(kTabelaPedidos, it.key());
  }
  const qint64 linhas =
      tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_itens WHERE pedido_id = ?"), {p.id})
          .value_or(0);
  // Lines are compared by count only: 3 stored against 4 on screen is named as "os itens", while a
  // changed quantity in the same number of lines is not. The names only help the user, and the
  // exception below is thrown even when the list is empty.
  if (linhas != itens.size()) diferentes << QStringLiteral("os itens");
  throw AppException(
      QStringLiteral("O pedido de compra %1 foi alterado em outro terminal depois que foi aberto aqui.%2 Nada foi "
                     "gravado: abra-o de novo para ver como está agora e refaça a alteração.")
          .arg(p.numeroPedido, diferentes.isEmpty() ? QString()
                                                    : QStringLiteral(" O que está gravado agora difere da tela em: %1.")
                                                          .arg(diferentes.join(QStringLiteral(", ")))),
      QStringLiteral("REGISTRO_ALTERADO"));
}

}  // namespace

PedidoCompraModel PedidoCompraRepository::salvarPedido(const PedidoCompraModel& pedido,
                                                       const QList<PedidoCompraItemModel>& itens) const {
  // Opens the transaction and hands over to the overload below. An exception from there leaves
  // through this call and undoes the header, the lines, the queue entries and the audit event
  // together.
  return db()->transaction([&](DatabaseTransaction& tx) { return salvarPedido(tx, pedido, itens); });
}

// Must run inside an open transaction: several refusals come after rows have been written, and the
// caller has to let the exception through for them to be undone.
PedidoCompraModel PedidoCompraRepository::salvarPedido(DatabaseExecutor& tx, const PedidoCompraModel& pedido,
                                                       const QList<PedidoCompraItemModel>& itens) const {
  PedidoCompraModel p = pedido;
  // every line and the order's totals within what a shop handles, before anything is written:
  // each line is bounded, so the sum cannot overflow
  qint64 totalItens = 0;
  // Iterates over copies, because the order id is filled in only for the validation; the caller's
  // lines stay untouched and are given their id again when they are written.
  for (PedidoCompraItemModel i : itens) {
    i.pedidoId = p.id;
    LimitesRetaguarda::validarLinha(*db(), kTabelaItensPedido, i.toMap());
    // Written as "not greater than zero" so that a NaN, which fails every comparison, would be
    // refused along with zero and negatives.
    if (!(i.quantidadePedida > 0)) throw AppException(QStringLiteral("A quantidade pedida deve ser maior que zero."));
    totalItens += i.totalItemCentavos;
  }
  p.totalItensCentavos = totalItens;
  p.totalPedidoCentavos = p.freteCentavos + totalItens + p.outrasDespesasCentavos - p.descontoCentavos;
  // a discount above the lines leaves the order's total below zero, as stored orders may hold;
  // either way within the limit
  QVariantMap linhaPedido = p.toMap();
  // Taken out of the general row check because it may be negative; its absolute value is checked
  // separately just below.
  linhaPedido.remove(QStringLiteral("total_pedido_centavos"));
  LimitesRetaguarda::validarLinha(*db(), kTabelaPedidos, linhaPedido);
  if (p.totalPedidoCentavos != 0)
    LimitesRetaguarda::validarValor(p.totalPedidoCentavos < 0 ? -p.totalPedidoCentavos : p.totalPedidoCentavos,
                                    QStringLiteral("O total do pedido"));
  // The new stamp goes only into `atualizadoEm`. The one the form read stays in `atualizadoEmLido`
  // and is still needed for the conflict check further down.
  p.atualizadoEm = QDateTime::currentDateTimeUtc();
  p.itens.clear();
  // Has to come before the supplier is held and checked below: on first use the placeholder's row
  // would not be there yet.
  if (p.fornecedorId == FornecedorPadrao::kId) garantirFornecedorPadrao(tx);
  // the stored order's row held before it is read: a receipt or a move of another terminal
  // either committed (and is judged here) or waits for this save
  tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = atualizado_em WHERE id = ?"), {p.id});
  // Read after the hold, so the status cannot move between this line and the write. For a new
  // order the hold touches no row and the empty result is what marks it as new.
  const DbRows guardado = tx.rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ? LIMIT 1"), {p.id});
  const bool existe = !guardado.isEmpty();
  // a deleted supplier or product is ordered from no more (cancelling stays possible); the
  // supplier's row is held so its deletion at this moment counts this order, or is seen here
  if (p.status != StatusPedidoCompra::kCancelado) {
    {
      // The inner block ends the system scope right after this one update, so the checks and
      // writes that follow run under the caller's own scope.
      const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava do fornecedor do pedido"));
      tx.rawUpdate(QStringLiteral("UPDATE fornecedores SET atualizado_em = atualizado_em WHERE id = ?"),
                   {p.fornecedorId});
    }
    RegistroVivo::exigir(tx, RegistroVivo::Tipo::fornecedor, p.fornecedorId);
    for (const PedidoCompraItemModel& i : itens) RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, i.produtoId);
  }
  // Only a new order is renumbered. The order returned may therefore carry another number than the
  // one passed in, and callers should show the returned one.
  if (!existe) p.numeroPedido = numeroLivre(tx, p.id, p.numeroPedido.trimmed());
  if (existe) {
    const QString atual = guardado.first().value(QStringLiteral("status")).toString();
    // Without a read status the new status stands in for it, so such a copy can be saved only over
    // an order already in that status: a copy that says sent is refused if the stored order is
    // anything else.
    const QString lido = p.statusLido.isEmpty() ? p.status : p.statusLido;
    if (atual != lido)
      throw AppException(QStringLiteral("O pedido de compra %1 mudou para %2 em outro terminal depois que foi aberto "
                                        "aqui. Abra-o de novo para ver como está agora.")
                             .arg(p.numeroPedido, atual));
    // The status table is asked only about real moves, so saving an order in its current status
    // does not need a transition from that status to itself.
    if (p.status != atual)
      if (const auto recusa = MovimentosStatus::recusa(kTabelaPedidos, QStringLiteral("status"), atual, p.status))
        throw AppException(QStringLiteral("O pedido de compra %1: ").arg(p.numeroPedido) + *recusa);
    // only what the form edits: the cancellation and the creation stay as stored; over the stamp
    // the form read, so another terminal's lines, totals or notes since are named, never written over
    QVariantMap linha = p.toMap();
    // Removed before both the comparison and the update, so these columns are neither reported as
    // differences nor overwritten by the form's copy.
    for (const char* c : {"id", "criado_em", "cancelado_em", "motivo_cancelamento"})
      linha.remove(QString::fromLatin1(c));
    recusarSeMudouDesdeALeitura(tx, p, pedido.atualizadoEmLido, linha, itens);
    // The status is repeated in the WHERE clause as a last guard: any count other than one row
    // means the order is no longer as judged, and the exception undoes the save.
    if (tx.update(kTabelaPedidos, linha, QStringLiteral("id = ? AND status = ?"), {p.id, atual}) != 1)
      throw AppException(QStringLiteral("O pedido de compra %1 mudou em outro terminal ao mesmo tempo. Abra-o de "
                                        "novo para ver como está agora.")
                             .arg(p.numeroPedido));
  } else {
    tx.insert(kTabelaPedidos, p.toMap());
  }
  // The returned order now carries the status and stamp just written as its "read" values, so the
  // caller can edit it and save again without being taken for an outdated copy.
  p.statusLido = p.status;
  p.atualizadoEmLido = DateFormatter::toIsoString(p.atualizadoEm);
  ComprasOutbox::enfileirar(tx, outbox_, kTabelaPedidos, p.id,
                            existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));

  // lines that this save drops leave the server too
  QSet<QString> novos;
  for (const PedidoCompraItemModel& i : itens) novos.insert(i.id);
  // The stored lines are read in full before any is removed: the whole row is needed later to
  // queue a deletion, and its received quantity to restore kept lines.
  const DbRows antigos = tx.rawQuery(QStringLiteral("SELECT * FROM pedido_compra_itens WHERE pedido_id = ?"), {p.id});
  QSet<QString> existentes;
  // what a kept line received is the receipts', never the copy's
  QHash<QString, PedidoCompraItemModel> recebidos;
  for (const DbRow& a : antigos) {
    existentes.insert(a.value(QStringLiteral("id")).toString());
    recebidos.insert(a.value(QStringLiteral("id")).toString(), PedidoCompraItemModel::fromMap(a));
  }
  // kept lines are updated in place, so the received lines that point at them stay valid
  for (const DbRow& a : antigos) {
    const QString idLinha = a.value(QStringLiteral("id")).toString();
    // Lines are matched by id alone. A line sent again under a new id counts as one removed and
    // one added, and its received quantity does not carry over.
    if (novos.contains(idLinha)) continue;
    tx.rawUpdate(QStringLiteral("DELETE FROM pedido_compra_itens WHERE id = ?"), {idLinha});
    ComprasOutbox::enfileirarExclusao(tx, outbox_, kTabelaItensPedido, a);
  }
  for (PedidoCompraItemModel i : itens) {
    i.pedidoId = p.id;
    // A kept line takes its received quantity and status from the stored row. If the form opened
    // with 0 received and 4 of 10 are stored, the line is written back with 4.
    if (const auto r = recebidos.constFind(i.id); r != recebidos.constEnd()) {
      i.quantidadeRecebida = r->quantidadeRecebida;
      i.statusItem = r->statusItem;
    } else {
      // A line the database has not seen under this order starts with nothing received and
      // pending, whatever the copy claims.
      i.quantidadeRecebida = 0;
      i.statusItem = StatusItemPedidoCompra::kPendente;
    }
    tx.insert(kTabelaItensPedido, i.toMap(), ConflictAlgorithm::Upsert);
    // The operation follows whether the id was stored before this save, since the upsert itself
    // does not tell an insert from an update.
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaItensPedido, i.id,
                              existentes.contains(i.id) ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
    // `p.itens` was emptied before the header was written and is refilled here, so the result
    // holds the lines as stored and not as they were passed in.
    p.itens << i;
  }
  // who created, changed or sent the order, with what it was worth: in the save's transaction
  AuditEventOptions o;
  o.entidadeId = p.id;
  o.modulo = QStringLiteral("COMPRAS");
  o.descricao =
      QStringLiteral("Pedido de compra %1 (%2) salvo como %3, total %4")
          .arg(p.numeroPedido, p.fornecedorNome, p.status, AuditService::formatarDinheiro(p.totalPedidoCentavos));
  o.executor = &tx;
  AuditService::instance().recordEvent(
      existe ? AuditAction::update : AuditAction::create, QStringLiteral("pedido_compra"),
      existe ? QStringLiteral("PEDIDO_COMPRA_ALTERADO") : QStringLiteral("PEDIDO_COMPRA_CRIADO"), o);
  return p;
}

QString PedidoCompraRepository::gerarProximoNumeroPedido() const { return gerarProximoNumeroPedido(*db()); }

QString PedidoCompraRepository::gerarProximoNumeroPedido(DatabaseExecutor& db) const {
  // a proposal: the save takes the next free number under the counter's lock if this one went
  const int ano = QDate::currentDate().year();
  const QString a = QString::number(ano);
  // Takes the larger of the counter and the highest stored number, so neither one lagging behind
  // leads to a used number: counter at 11 and highest stored 14 propose 15. Two calls with no save
  // in between return the same proposal.
  return numeroDoAno(ano, std::max(NumeracaoDocumentos::ultimo(db, serieDoAno(a)), maiorSequenciaDoAno(db, a)) + 1);
}

// Returns false only when no order has this id; each refusal is an exception. The status the
// caller read must match the stored one, so a decision made on an outdated list is not applied.
bool PedidoCompraRepository::atualizarStatus(const QString& id, const QString& statusLido, const QString& status,
                                             const std::optional<QString>& motivo) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = agoraPedidoIso();
    // the order's row held before it is judged, as a receipt holds it: a receipt committing
    // meanwhile is counted, or meets the order as moved here
    tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = atualizado_em WHERE id = ?"), {id});
    const DbRows guardado =
        tx.rawQuery(QStringLiteral("SELECT numero_pedido, status FROM pedidos_compra WHERE id = ? LIMIT 1"), {id});
    if (guardado.isEmpty()) return false;
    const QString numero = guardado.first().value(QStringLiteral("numero_pedido")).toString();
    const QString atual = guardado.first().value(QStringLiteral("status")).toString();
    if (atual != statusLido)
      throw AppException(QStringLiteral("O pedido de compra %1 está %2 agora (mudou em outro terminal). Atualize a "
                                        "lista e confira antes de alterá-lo.")
                             .arg(numero, atual));
    // Columns written together with the status in one move, so a cancelled order does not appear
    // without its cancellation time.
    QVariantMap valores{{QStringLiteral("atualizado_em"), agora}};
    if (status == StatusPedidoCompra::kCancelado) {
      // Comes before the status table is asked, so an order with receipts gets the message about
      // reversing them rather than a general refusal of the move.
      const qint64 n =
          tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ?"), {id})
              .value_or(0);
      if (n > 0)
        throw OperationPolicyViolationException(
            QStringLiteral("Este pedido de compra já possui mercadorias recebidas (%1 recebimento(s)). Para cancelar, "
                           "estorne os recebimentos de mercadoria associados primeiro.")
                .arg(n));
      valores.insert(QStringLiteral("cancelado_em"), agora);
      // With no reason given the column is left out of the update, and whatever it holds stays.
      if (motivo) valores.insert(QStringLiteral("motivo_cancelamento"), *motivo);
    }
    if (const auto recusa = MovimentosStatus::recusa(kTabelaPedidos, QStringLiteral("status"), atual, status))
      throw AppException(QStringLiteral("O pedido de compra %1: ").arg(numero) + *recusa);
    // The status read under the hold is passed as the starting point, with the message to use if
    // the row is found to have left it.
    MovimentosStatus::mover(
        tx, kTabelaPedidos, QStringLiteral("status"), id, atual, status, valores,
        QStringLiteral("O pedido de compra %1 mudou em outro terminal ao mesmo tempo.").arg(numero));
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaPedidos, id, QStringLiteral("UPDATE"));
    return true;
  });
}

bool PedidoCompraRepository::encerrarSaldo(const QString& id, const QString& statusLido, const QString& motivo) const {
  const QString razao = motivo.trimmed();
  if (razao.isEmpty())
    throw AppException(QStringLiteral("Informe o motivo do encerramento do saldo pendente do pedido."));
  // The reason is checked against the column's limits before the transaction opens, so bad input
  // is refused without holding the order.
  LimitesRetaguarda::validarTextos(*db(), kTabelaPedidos,
                                   {{QStringLiteral("motivo_cancelamento"), razao, QStringLiteral("O motivo")}});
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = agoraPedidoIso();
    // held as a receipt holds it: a receipt committing meanwhile is counted, or waits and then
    // meets the order closed
    tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = atualizado_em WHERE id = ?"), {id});
    const DbRows guardado =
        tx.rawQuery(QStringLiteral("SELECT numero_pedido, status FROM pedidos_compra WHERE id = ? LIMIT 1"), {id});
    if (guardado.isEmpty()) return false;
    const QString numero = guardado.first().value(QStringLiteral("numero_pedido")).toString();
    const QString atual = guardado.first().value(QStringLiteral("status")).toString();
    if (atual != statusLido)
      throw AppException(QStringLiteral("O pedido de compra %1 está %2 agora (mudou em outro terminal). Atualize a "
                                        "lista e confira antes de alterá-lo.")
                             .arg(numero, atual));
    // A sent order with nothing received is refused here as well; giving up on it is a
    // cancellation, which goes through atualizarStatus.
    if (atual != StatusPedidoCompra::kParcialmenteRecebido)
      throw AppException(QStringLiteral("Só um pedido parcialmente recebido tem saldo pendente a encerrar (o pedido "
                                        "%1 está %2).")
                             .arg(numero, atual));
    // A missing received quantity counts as 0 and a missing status as pending, so old or
    // incomplete rows are closed too. A line with 4 of 10 received is selected; one with 10 of 10,
    // or one already cancelled, is left alone.
    for (const DbRow& l :
         tx.rawQuery(QStringLiteral("SELECT id, status_item FROM pedido_compra_itens WHERE pedido_id = ? AND "
                                    "COALESCE(quantidade_recebida, 0) < COALESCE(quantidade_pedida, 0) AND "
                                    "COALESCE(status_item, ?) <> ?"),
                     {id, StatusItemPedidoCompra::kPendente, StatusItemPedidoCompra::kCancelado})) {
      const QString linha = l.value(QStringLiteral("id")).toString();
      // A null status is handed to the move as pending, the same reading the query above gives it.
      const QVariant lido = l.value(QStringLiteral("status_item"));
      MovimentosStatus::mover(
          tx, kTabelaItensPedido, QStringLiteral("status_item"), linha,
          lido.isNull() ? StatusItemPedidoCompra::kPendente : lido.toString(), StatusItemPedidoCompra::kCancelado, {},
          QStringLiteral("O pedido de compra %1 mudou em outro terminal ao mesmo tempo.").arg(numero));
      ComprasOutbox::enfileirar(tx, outbox_, kTabelaItensPedido, linha, QStringLiteral("UPDATE"));
    }
    // The order moves after its lines, in the same transaction. The reason goes into
    // `motivo_cancelamento` while `cancelado_em` is not set, so a reason in that column does not
    // by itself mean the order was cancelled.
    MovimentosStatus::mover(
        tx, kTabelaPedidos, QStringLiteral("status"), id, atual, StatusPedidoCompra::kRecebido,
        {{QStringLiteral("atualizado_em"), agora}, {QStringLiteral("motivo_cancelamento"), razao}},
        QStringLiteral("O pedido de compra %1 mudou em outro terminal ao mesmo tempo.").arg(numero));
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaPedidos, id, QStringLiteral("UPDATE"));
    return true;
  });
}

// Sums the remainder line by line: 4 of 10 received on one order and 0 of 5 on another give 6 + 5
// = 11. A line received beyond its order is left out, so its negative remainder does not reduce
// what other orders still bring. Products with nothing on the way have no entry, so look them up
// with a default of 0.
QHash<QString, double> PedidoCompraRepository::getMapaQtdEmTransito() const {
  QHash<QString, double> out;
  for (const DbRow& r : db()->rawQuery(
           QStringLiteral(
               "SELECT i.produto_id AS produto_id, SUM(i.quantidade_pedida - i.quantidade_recebida) AS pendente FROM "
               "pedido_compra_itens i INNER JOIN pedidos_compra p ON p.id = i.pedido_id WHERE p.status IN (?, ?) AND "
               "i.quantidade_pedida - i.quantidade_recebida > 0 AND i.status_item <> ? GROUP BY i.produto_id"),
           {StatusPedidoCompra::kEnviado, StatusPedidoCompra::kParcialmenteRecebido,
            StatusItemPedidoCompra::kCancelado})) {
    const double q = r.value(QStringLiteral("pendente")).toDouble();
    if (q > 0) out.insert(r.value(QStringLiteral("produto_id")).toString(), q);
  }
  return out;
}
