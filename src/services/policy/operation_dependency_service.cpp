/*
 * Finds what hangs on a sale, receivable, payable, purchase order or purchase entry by reading the
 * database, and returns it as a dependency graph. The service picks the DepAnalysis method that
 * matches the record type; that method probes for the tables it needs, turns rows into nodes and
 * gives them an impact and an action. Sales and purchase entries can yield two levels, a title
 * with its cash-book entries below it, while the other three yield at most one node. The code only
 * reads; it cancels and reverses nothing itself.
 */
#include "services/policy/operation_dependency_service.h"

#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "services/policy/policy_reads.h"

using PolicyReads::integer;
using PolicyReads::real;
using PolicyReads::text;

namespace {

using Node = OperationDependencyNode;
using Impact = DependencyImpact;
using Action = EntityOperationAction;

QString depMoney(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }
QString depQty(double q) { return CurrencyFormatter::formatQuantity(q); }
// Only a null string takes the fallback; an empty one is kept as it is.
QString depOr(const QString& v, const QString& fallback) { return v.isNull() ? fallback : v; }

// A title's cash-book entries: those its settlements wrote name the settlement, older and
// backfilled ones the title.
QString bookOrigin(bool hasSettlements) {
  return hasSettlements ? QStringLiteral(
                              "(origem_id = ? OR origem_id IN (SELECT id FROM titulo_baixas WHERE titulo_id = "
                              "?))")
                        : QStringLiteral("origem_id = ?");
}
// The number of arguments must match the placeholders of bookOrigin: two with settlements, one
// without. Both functions therefore have to be given the same flag.
QVariantList bookArgs(const QString& titleId, bool hasSettlements) {
  return hasSettlements ? QVariantList{titleId, titleId} : QVariantList{titleId};
}

const QString kReconciledReason =
    QStringLiteral("Esta baixa já foi conciliada bancariamente. Exige processo adequado de desconciliação/reversão.");

// One guarded section: console text and what the user is told could not be checked.
struct DepSection {
  QString console;
  QString what;
};

// Runs the checks for one request against one database. The five analysis methods each build the
// root nodes for one kind of record, and where a table is reported as absent they leave its part
// out and go on with what remains.
class DepAnalysis {
 public:
  explicit DepAnalysis(DatabaseExecutor& db) : db_(db) {}

  bool exists(const QString& table, const DepSection& s) {
    return PolicyReads::tableExists(db_, table, s.console, s.what);
  }
  DbRows rows(const QString& sql, const QVariantList& args, const DepSection& s) {
    return PolicyReads::rows(db_, sql, args, s.console, s.what);
  }

  QList<Node> sale(const QString& id);
  QList<Node> receivable(const QString& id);
  QList<Node> payable(const QString& id);
  QList<Node> purchaseOrder(const QString& id);
  QList<Node> purchaseEntry(const QString& id);

 private:
  // Not owned; the executor must outlive this object.
  DatabaseExecutor& db_;
};

// Goes through titles, electronic payments, fiscal documents and the cash drawer, in that order,
// which is also the order of the nodes in the graph. The sections do not depend on each other: if
// one finds its table absent, the later ones still run.
QList<Node> DepAnalysis::sale(const QString& id) {
  QList<Node> nodes;

  const DepSection rec{QStringLiteral("[OperationDependencyService] Erro ao buscar contas_receber: "),
                       QStringLiteral("as contas a receber da venda")};
  if (exists(QStringLiteral("contas_receber"), rec)) {
    const bool hasBook = exists(QStringLiteral("livro_caixa"), rec);
    // Decides how cash-book entries are matched. Without this probe the subquery on titulo_baixas
    // would name a table that may not exist and make the whole statement fail.
    const bool hasSettlements = db_.hasTable(QStringLiteral("titulo_baixas"));
    // Titles marked as deleted are left out, so they neither block the sale nor appear as open
    // amounts.
    const DbRows titles = rows(QStringLiteral("SELECT id, descricao, status, valor_centavos, valor_recebido_centavos, "
                                              "data_recebimento, conciliado FROM contas_receber "
                                              "WHERE venda_id = ? AND deletado_em IS NULL"),
                               {id}, rec);
    for (const DbRow& t : titles) {
      const QString titleId = text(t, "id");
      const QString name = depOr(text(t, "descricao"), QStringLiteral("Conta a Receber"));
      const QString status = depOr(text(t, "status"), QStringLiteral("PENDENTE"));
      const qint64 total = integer(t, "valor_centavos");
      const qint64 received = integer(t, "valor_recebido_centavos");
      const QString receivedDate = text(t, "data_recebimento");
      // Reconciliation can be recorded in the flag or in the status; either one is enough.
      const bool titleReconciled = integer(t, "conciliado") == 1 || status == QLatin1String("CONCILIADA");
      // Any received amount takes a title out of the open branch, even while its status is still
      // PENDENTE. With 10000 centavos due and 0 received the title is open and merely REVERSIBLE;
      // with 1 received it goes on to the blocking part below.
      if (!(status == QLatin1String("RECEBIDO") || received > 0)) {
        nodes << Node(
            DependencyType::FINANCIAL_TITLE, titleId, name + QStringLiteral(" — Em Aberto"),
            QStringLiteral("Valor em aberto: %1. Será cancelado automaticamente junto à venda.").arg(depMoney(total)),
            Impact::REVERSIBLE, Action::CANCEL);
        continue;
      }
      QList<Node> children;
      if (hasBook) {
        // The filter on origem keeps receivable and payable entries apart, since both use the same
        // origem_id column.
        const DbRows entries =
            rows(QStringLiteral("SELECT id, valor_centavos, data_movimento, forma_pagamento_nome, conciliado "
                                "FROM livro_caixa WHERE origem = 'CONTA_RECEBER' AND deletado_em IS NULL AND ") +
                     bookOrigin(hasSettlements),
                 bookArgs(titleId, hasSettlements), rec);
        for (const DbRow& e : entries) {
          const qint64 amount = integer(e, "valor_centavos");
          const QString date = text(e, "data_movimento");
          const QString via = depOr(text(e, "forma_pagamento_nome"), QStringLiteral("Caixa"));
          // A reconciled title makes its entries count as reconciled too, even if an entry's own
          // flag is not set. Such an entry gets no required action, because the bank
          // reconciliation has to be undone before a reversal can be tried.
          if (integer(e, "conciliado") == 1 || titleReconciled) {
            children << Node(
                DependencyType::BANK_RECONCILIATION, text(e, "id"),
                QStringLiteral("Baixa Conciliada: ") + depMoney(amount),
                QStringLiteral("Recebimento registrado em %1 via %2 e já CONCILIADO bancariamente.").arg(date, via),
                Impact::BLOCKING, std::nullopt,
                QStringLiteral("Esta baixa financeira do título \"%1\" já foi conciliada bancariamente. É "
                               "necessário realizar o processo prévio de desconciliação bancária antes de "
                               "tentar estornar ou cancelar.")
                    .arg(name));
          } else {
            children << Node(DependencyType::FINANCIAL_SETTLEMENT, text(e, "id"),
                             QStringLiteral("Baixa Financeira: ") + depMoney(amount),
                             QStringLiteral("Recebimento registrado em %1 via %2.").arg(date, via), Impact::BLOCKING,
                             Action::REVERSE,
                             QStringLiteral("O título %1 possui baixa financeira efetivada de %2. Reverter a baixa "
                                            "financeira antes de cancelar a venda.")
                                 .arg(name, depMoney(amount)));
          }
        }
      }
      // Stands in when the title is reconciled but no cash-book entry was found, so that the
      // reconciliation still shows up below the title with its own reason.
      if (children.isEmpty() && titleReconciled) {
        children << Node(
            DependencyType::BANK_RECONCILIATION, titleId, QStringLiteral("Baixa Conciliada: ") + depMoney(received),
            QStringLiteral("Recebimento conciliado bancariamente."), Impact::BLOCKING, std::nullopt, kReconciledReason);
      }
      // The title blocks by itself, with or without children. Its reason is listed first and those
      // of its entries follow. For 10000 centavos due and 4000 received, the description shows
      // 4000 as paid and 6000 as open.
      nodes << Node(DependencyType::FINANCIAL_TITLE, titleId, name + QStringLiteral(" — Recebido / Liquidado"),
                    QStringLiteral("Pago: %1 | Aberto: %2 (Data: %3)")
                        .arg(depMoney(received), depMoney(total - received),
                             receivedDate.isNull() ? QStringLiteral("-") : receivedDate),
                    Impact::BLOCKING, Action::REVERSE,
                    QStringLiteral("A venda gerou contas a receber que já foram liquidadas ou baixadas parcialmente "
                                   "(%1 pagos). É obrigatório reverter o recebimento antes de cancelar a venda "
                                   "originária.")
                        .arg(depMoney(received)),
                    children);
    }
  }

  const DepSection pay{QStringLiteral("[OperationDependencyService] Erro ao buscar payment_transactions: "),
                       QStringLiteral("os pagamentos eletrônicos da venda")};
  if (exists(QStringLiteral("payment_transactions"), pay)) {
    for (const DbRow& p : rows(QStringLiteral("SELECT id, status, provider, amount_cents FROM payment_transactions "
                                              "WHERE sale_id = ?"),
                               {id}, pay)) {
      const QString status = text(p, "status");
      // A transaction without a status is treated as approved, so an unclear payment is reported
      // instead of dropped. Any other status than APPROVED means there is nothing to refund here.
      if (!status.isNull() && status != QLatin1String("APPROVED")) continue;
      nodes << Node(
          DependencyType::PAYMENT_TRANSACTION, text(p, "id"),
          QStringLiteral("Pagamento %1: %2")
              .arg(depOr(text(p, "provider"), QStringLiteral("DESCONHECIDO")), depMoney(integer(p, "amount_cents"))),
          QStringLiteral("Transação aprovada. Requer estorno eletrônico remoto."), Impact::REQUIRES_EXTERNAL_ACTION,
          Action::REFUND);
    }
  }

  const DepSection fis{QStringLiteral("[OperationDependencyService] Erro ao buscar fiscal_documento: "),
                       QStringLiteral("os documentos fiscais da venda")};
  if (exists(QStringLiteral("fiscal_documento"), fis)) {
    for (const DbRow& f : rows(QStringLiteral("SELECT id, modelo, status_fiscal, numero FROM fiscal_documento "
                                              "WHERE venda_id = ?"),
                               {id}, fis)) {
      // Missing values lean towards reporting: no model is read as 65, which gives the NFC-e
      // label, and no status is read as authorised, which keeps the document in the result.
      const QString model = depOr(text(f, "modelo"), QStringLiteral("65"));
      const QString state = depOr(text(f, "status_fiscal"), QStringLiteral("AUTORIZADO"));
      const QString number = text(f, "numero");
      const QString label =
          (model == QLatin1String("65") ? QStringLiteral("NFC-e #") : QStringLiteral("NF-e #")) + number;
      // Comparing the upper-cased prefix accepts both AUTORIZADO and AUTORIZADA in any letter
      // case; documents in other states add no node.
      if (!state.toUpper().startsWith(QLatin1String("AUTORIZAD"))) continue;
      nodes << Node(DependencyType::FISCAL_DOCUMENT, text(f, "id"), label + QStringLiteral(" Autorizada"),
                    QStringLiteral("Documento fiscal homologado pela SEFAZ. Exige evento oficial de cancelamento "
                                   "(tpEvento 110111)."),
                    Impact::REQUIRES_EXTERNAL_ACTION, Action::CANCEL);
    }
  }

  const DepSection cx{QStringLiteral("[OperationDependencyService] Erro ao verificar caixa: "),
                      QStringLiteral("o caixa da venda")};
  if (exists(QStringLiteral("vendas"), cx)) {
    const DbRows sale = rows(QStringLiteral("SELECT caixa_id, data_hora FROM vendas WHERE id = ?"), {id}, cx);
    // A sale that is not found and a sale without a drawer both end with an empty id here, and the
    // drawer check is skipped.
    const QString caixaId = sale.isEmpty() ? QString() : text(sale.first(), "caixa_id");
    if (!caixaId.isEmpty() && exists(QStringLiteral("caixas"), cx)) {
      const DbRows cash =
          rows(QStringLiteral("SELECT status, numero_sessao, data_fechamento FROM caixas WHERE id = ?"), {caixaId}, cx);
      // An unknown drawer or one without a status counts as open and so produces no node.
      const QString status =
          cash.isEmpty() ? QStringLiteral("ABERTO") : depOr(text(cash.first(), "status"), QStringLiteral("ABERTO"));
      if (status == QLatin1String("FECHADO")) {
        const QString session = cash.isEmpty() ? QString() : text(cash.first(), "numero_sessao");
        // Impact OK makes this a notice only: a closed drawer does not stop the cancellation, it
        // just tells the user where the adjustment will be booked. The drawer id replaces a null
        // session number in the title.
        nodes << Node(DependencyType::CASH_DRAWER_STATUS, caixaId,
                      QStringLiteral("Caixa Sessão %1 Fechado").arg(depOr(session, caixaId)),
                      QStringLiteral("O caixa onde ocorreu o recebimento desta venda está fechado. O cancelamento não "
                                     "alterará o fechamento anterior, registrando o ajuste de estorno na sessão "
                                     "operacional atual."),
                      Impact::OK);
      }
    }
  }
  return nodes;
}

// Looks at a single title and returns at most one node. The order of the tests matters: a
// reconciled title usually has a received amount as well, and testing that first would offer
// REVERSE where the reconciliation must be undone beforehand. An unknown id gives the same empty
// list as a title without settlements.
QList<Node> DepAnalysis::receivable(const QString& id) {
  const DepSection s{QStringLiteral("[OperationDependencyService] Erro ao analisar conta_receber: "),
                     QStringLiteral("a conta a receber")};
  if (!exists(QStringLiteral("contas_receber"), s)) return {};
  const DbRows r = rows(QStringLiteral("SELECT valor_recebido_centavos, valor_centavos, status, conciliado "
                                       "FROM contas_receber WHERE id = ?"),
                        {id}, s);
  if (r.isEmpty()) return {};
  const qint64 received = integer(r.first(), "valor_recebido_centavos");
  const qint64 total = integer(r.first(), "valor_centavos");
  const QString status = depOr(text(r.first(), "status"), QStringLiteral("PENDENTE"));
  if (integer(r.first(), "conciliado") == 1 || status == QLatin1String("CONCILIADA")) {
    // The total is shown when no received amount is stored: 0 received of 5000 centavos is
    // reported as 5000 reconciled.
    return {
        Node(DependencyType::BANK_RECONCILIATION, id, QStringLiteral("Título Conciliado Bancariamente"),
             QStringLiteral("Recebimento conciliado bancariamente: %1.").arg(depMoney(received > 0 ? received : total)),
             Impact::BLOCKING, std::nullopt, kReconciledReason)};
  }
  // A partial receipt is enough to block; the status need not have changed to RECEBIDO.
  if (status == QLatin1String("RECEBIDO") || received > 0) {
    return {Node(DependencyType::FINANCIAL_SETTLEMENT, id, QStringLiteral("Título Baixado / Recebido"),
                 QStringLiteral("Recebido: %1 de %2.").arg(depMoney(received), depMoney(total)), Impact::BLOCKING,
                 Action::REVERSE,
                 QStringLiteral("Este lançamento financeiro já foi recebido/baixado. É necessário efetuar a reversão "
                                "contábil da baixa antes de cancelá-lo."))};
  }
  return {};
}

// The counterpart of receivable for contas_pagar, with the same order of tests: reconciled first,
// then paid in full or in part, and otherwise an empty list. Changes to the rules of one should be
// checked against the other.
QList<Node> DepAnalysis::payable(const QString& id) {
  const DepSection s{QStringLiteral("[OperationDependencyService] Erro ao analisar conta_pagar: "),
                     QStringLiteral("a conta a pagar")};
  if (!exists(QStringLiteral("contas_pagar"), s)) return {};
  const DbRows r = rows(QStringLiteral("SELECT valor_pago_centavos, valor_centavos, status, conciliado "
                                       "FROM contas_pagar WHERE id = ?"),
                        {id}, s);
  if (r.isEmpty()) return {};
  const qint64 paid = integer(r.first(), "valor_pago_centavos");
  const qint64 total = integer(r.first(), "valor_centavos");
  const QString status = depOr(text(r.first(), "status"), QStringLiteral("PENDENTE"));
  if (integer(r.first(), "conciliado") == 1 || status == QLatin1String("CONCILIADA")) {
    return {Node(DependencyType::BANK_RECONCILIATION, id, QStringLiteral("Conta Conciliada Bancariamente"),
                 QStringLiteral("Pagamento conciliado bancariamente: %1.").arg(depMoney(paid > 0 ? paid : total)),
                 Impact::BLOCKING, std::nullopt, kReconciledReason)};
  }
  // Either the status or a positive paid amount counts as settled, so 1 centavo paid on a PENDENTE
  // title blocks its cancellation.
  if (status == QLatin1String("PAGO") || paid > 0) {
    return {Node(DependencyType::FINANCIAL_SETTLEMENT, id, QStringLiteral("Conta Baixada / Paga"),
                 QStringLiteral("Pago: %1 de %2.").arg(depMoney(paid), depMoney(total)), Impact::BLOCKING,
                 Action::REVERSE,
                 QStringLiteral("Esta conta já foi paga/baixada. É necessário efetuar a reversão contábil do pagamento "
                                "antes de cancelá-la."))};
  }
  return {};
}

// Condenses the received lines of an order into one blocking node. The node carries the order's
// own id, and its action VIEW_ORIGIN sends the user to the receipts instead of offering a reversal
// here.
QList<Node> DepAnalysis::purchaseOrder(const QString& id) {
  const DepSection s{QStringLiteral("[OperationDependencyService] Erro ao analisar pedido_compra: "),
                     QStringLiteral("os itens recebidos do pedido de compra")};
  if (!exists(QStringLiteral("pedido_compra_itens"), s)) return {};
  // Lines with nothing received are filtered out in SQL, so an empty result means the order has no
  // physical receipt and does not block.
  const DbRows items = rows(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens "
                                           "WHERE pedido_id = ? AND quantidade_recebida > 0"),
                            {id}, s);
  if (items.isEmpty()) return {};
  // The text gives the number of lines and the sum of their units: two lines with 3 and 2.5
  // received read as 2 items and 5.5 units.
  double sum = 0;
  for (const DbRow& i : items) sum += real(i, "quantidade_recebida");
  return {Node(DependencyType::STOCK_MOVEMENT, id, QStringLiteral("Mercadorias Já Recebidas"),
               QStringLiteral("%1 item(ns) com recebimento físico registrado (%2 unidades recebidas).")
                   .arg(items.size())
                   .arg(depQty(sum)),
               Impact::BLOCKING, Action::VIEW_ORIGIN,
               QStringLiteral("O Pedido de Compra possui itens com recebimento parcial ou total já realizado. Trate os "
                              "documentos de entrada antes de cancelar o pedido."))};
}

// Works in three steps: find the entry's header row, check the payables linked to it by text, then
// compare each entered product with the stock. The header supplies the document number for the
// second step and the date for the third, so it has to be read first.
QList<Node> DepAnalysis::purchaseEntry(const QString& id) {
  QList<Node> nodes;
  const DepSection entry{QStringLiteral("[OperationDependencyService] Erro ao buscar contas_pagar da entrada: "),
                         QStringLiteral("a entrada de mercadorias")};
  // Stays empty if neither table knows the id. The analysis still goes on, with the entry id as
  // search key and without a date.
  DbRow row;
  bool found = false;
  // An entry can live in either table; the first one that holds the id wins and the second is then
  // not read.
  for (const char* table : {"pre_entradas", "pedido_compra_recebimentos"}) {
    const QString t = QString::fromLatin1(table);
    if (!exists(t, entry)) continue;
    // The table name is put into the text because SQL placeholders bind values, not identifiers.
    // It comes from the fixed list above, while the id is bound as usual.
    const DbRows r = rows(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(t), {id}, entry);
    if (!r.isEmpty()) {
      row = r.first();
      found = true;
      break;
    }
  }
  // The two header tables are read through one row, so the number is looked up under both column
  // names.
  QString number = text(row, "numero_nfe");
  if (number.isNull()) number = text(row, "numero_nota_fiscal");
  // An empty number must not be used as key: the pattern would become %%, which matches any
  // non-null text and would pull in unrelated payables. The entry id takes its place.
  const QString key = number.isEmpty() ? id : number;

  // Keeps the console text of the entry but names the payables as the part that could not be
  // checked.
  const DepSection pay{entry.console, QStringLiteral("as contas a pagar da entrada")};
  if (exists(QStringLiteral("contas_pagar"), pay)) {
    const bool hasBook = exists(QStringLiteral("livro_caixa"), pay);
    const bool hasSettlements = db_.hasTable(QStringLiteral("titulo_baixas"));
    // Payables are linked to the entry through text in their document number or notes, not through
    // a key column. The arguments follow the placeholders: number in documento_numero, entry id in
    // observacao, number in observacao.
    const DbRows payables = rows(
        QStringLiteral("SELECT id, descricao, status, valor_centavos, valor_pago_centavos, data_pagamento, conciliado "
                       "FROM contas_pagar WHERE (documento_numero LIKE ? OR observacao LIKE ? OR observacao LIKE ?) "
                       "AND deletado_em IS NULL"),
        {QStringLiteral("%") + key + QStringLiteral("%"), QStringLiteral("%") + id + QStringLiteral("%"),
         QStringLiteral("%") + key + QStringLiteral("%")},
        pay);
    for (const DbRow& p : payables) {
      const QString pid = text(p, "id");
      const QString name = depOr(text(p, "descricao"), QStringLiteral("Conta a Pagar"));
      const QString status = depOr(text(p, "status"), QStringLiteral("PENDENTE"));
      const qint64 total = integer(p, "valor_centavos");
      const qint64 paid = integer(p, "valor_pago_centavos");
      const QString paidDate = text(p, "data_pagamento");
      const bool settled = status == QLatin1String("PAGO") || paid > 0;
      const bool reconciled = integer(p, "conciliado") == 1 || status == QLatin1String("CONCILIADA");
      // Both tests are needed: a title with status CONCILIADA and no paid amount is not settled by
      // the line above, yet it must not be announced as open and cancelled automatically.
      if (!settled && !reconciled) {
        nodes << Node(DependencyType::FINANCIAL_TITLE, pid, name + QStringLiteral(" — Em Aberto"),
                      QStringLiteral("Valor em aberto: %1. Será cancelada junto ao cancelamento da entrada.")
                          .arg(depMoney(total)),
                      Impact::REVERSIBLE, Action::CANCEL);
        continue;
      }
      QList<Node> children;
      // Remembers whether a single entry was reconciled although the title itself is not; the
      // title's reason further down depends on it.
      bool anyReconciledChild = false;
      if (hasBook) {
        for (const DbRow& e :
             rows(QStringLiteral("SELECT id, valor_centavos, data_movimento, forma_pagamento_nome, conciliado FROM "
                                 "livro_caixa WHERE origem = 'CONTA_PAGAR' AND deletado_em IS NULL AND ") +
                      bookOrigin(hasSettlements),
                  bookArgs(pid, hasSettlements), pay)) {
          const qint64 amount = integer(e, "valor_centavos");
          const QString date = text(e, "data_movimento");
          const QString via = depOr(text(e, "forma_pagamento_nome"), QStringLiteral("Caixa/Banco"));
          // As with sales, the title's reconciliation carries over to its entries. Entries that
          // are not reconciled can be undone with REVERSE, reconciled ones get no action.
          if (integer(e, "conciliado") == 1 || reconciled) {
            anyReconciledChild = true;
            children << Node(
                DependencyType::BANK_RECONCILIATION, text(e, "id"),
                QStringLiteral("Baixa Conciliada: ") + depMoney(amount),
                QStringLiteral("Pagamento quitado em %1 via %2 e já CONCILIADO bancariamente.").arg(date, via),
                Impact::BLOCKING, std::nullopt,
                QStringLiteral("Esta baixa já foi conciliada bancariamente. Exige processo adequado de "
                               "desconciliação/reversão antes do cancelamento da entrada."));
          } else {
            children << Node(DependencyType::FINANCIAL_SETTLEMENT, text(e, "id"),
                             QStringLiteral("Baixa de Pagamento: ") + depMoney(amount),
                             QStringLiteral("Pagamento quitado em %1 via %2.").arg(date, via), Impact::BLOCKING,
                             Action::REVERSE,
                             QStringLiteral("O título %1 possui pagamento/baixa efetuada de %2. Reverter a baixa de "
                                            "pagamento antes de cancelar a entrada.")
                                 .arg(name, depMoney(amount)));
          }
        }
      }
      // With no cash-book entry to show, the title itself becomes the reconciled child. Its amount
      // falls back to the total when nothing is stored as paid.
      if (children.isEmpty() && reconciled) {
        anyReconciledChild = true;
        children << Node(DependencyType::BANK_RECONCILIATION, pid,
                         QStringLiteral("Baixa Conciliada: ") + depMoney(paid > 0 ? paid : total),
                         QStringLiteral("Pagamento quitado e conciliado bancariamente."), Impact::BLOCKING,
                         std::nullopt,
                         QStringLiteral("Esta baixa já foi conciliada. Exige processo adequado de "
                                        "desconciliação/reversão."));
      }
      // One reconciled entry is enough to ask for the reconciliation to be undone first. Otherwise
      // the reason names the amounts, for example 4000 centavos paid of 10000, and asks for a
      // reversal.
      const QString reason =
          (reconciled || anyReconciledChild)
              ? QStringLiteral(
                    "Esta entrada possui baixa financeira já conciliada bancariamente. Exige desconciliação "
                    "formal antes de qualquer reversão.")
              : QStringLiteral(
                    "Esta entrada possui título financeiro já baixado/pago (%1 pagos de %2). A baixa deve "
                    "ser revertida formalmente no financeiro antes do cancelamento da entrada.")
                    .arg(depMoney(paid), depMoney(total));
      // The suffix follows the title's own state only. A title that is not reconciled but has one
      // reconciled entry is therefore called Baixado / Pago, while its reason speaks of the
      // reconciliation.
      nodes << Node(
          DependencyType::FINANCIAL_TITLE, pid,
          name + QStringLiteral(" — ") + (reconciled ? QStringLiteral("Conciliado") : QStringLiteral("Baixado / Pago")),
          QStringLiteral("Pago: %1 | Aberto: %2 (Data: %3)")
              .arg(depMoney(paid), depMoney(total - paid), paidDate.isNull() ? QStringLiteral("-") : paidDate),
          Impact::BLOCKING, Action::REVERSE, reason, children);
    }
  }

  const DepSection st{QStringLiteral("[OperationDependencyService] Erro ao analisar estoque da entrada: "),
                      QStringLiteral("o estoque da entrada")};
  DbRows items;
  if (exists(QStringLiteral("pre_entrada_itens"), st))
    items = rows(QStringLiteral("SELECT * FROM pre_entrada_itens WHERE pre_entrada_id = ?"), {id}, st);
  // The second item table is tried only if the first is absent or has no lines for this id, so
  // lines from both are never mixed.
  if (items.isEmpty() && exists(QStringLiteral("pedido_compra_recebimento_itens"), st))
    items = rows(QStringLiteral("SELECT * FROM pedido_compra_recebimento_itens WHERE recebimento_id = ?"), {id}, st);
  // Without items there is no stock to compare, but the payables found above are still returned.
  if (items.isEmpty()) return nodes;
  const bool hasMovements = exists(QStringLiteral("movimentacoes_estoque"), st);
  QString entryDate = found ? text(row, "criado_em") : QString();
  // criado_em has priority; the receipt date is used only if it is null and a header row was
  // found.
  if (entryDate.isNull() && found) entryDate = text(row, "data_recebimento");

  for (const DbRow& item : items) {
    const QString product = text(item, "produto_id");
    QString name = text(item, "produto_descricao");
    if (name.isNull()) name = depOr(text(item, "descricao_xml"), QStringLiteral("Produto"));
    double entered = 0;
    // The first column that exists and is not null supplies the quantity, even if it holds 0. With
    // a stored 0 the later columns are not consulted and the line is skipped below.
    for (const char* c : {"quantidade_estoque", "quantidade_xml", "quantidade_recebida"}) {
      const QVariant v = item.value(QString::fromLatin1(c));
      if (v.isValid() && !v.isNull()) {
        entered = v.toDouble();
        break;
      }
    }
    // A line without a product or without a positive quantity cannot have raised any stock, so it
    // adds no node.
    if (product.isEmpty() || entered <= 0) continue;
    const DbRows prod = rows(QStringLiteral("SELECT estoque, descricao FROM produtos WHERE id = ?"), {product}, st);
    // The product is no longer in the table, so there is no balance to compare with.
    if (prod.isEmpty()) continue;
    const double current = real(prod.first(), "estoque");
    double outflow = 0;
    // Without a date it is impossible to tell later outflows from earlier ones, so only the
    // balance comparison below remains.
    if (!entryDate.isEmpty() && hasMovements) {
      const DbRows out = rows(QStringLiteral("SELECT SUM(quantidade) AS total_saidas FROM movimentacoes_estoque "
                                             "WHERE produto_id = ? AND tipo IN ('VENDA', 'SAIDA') AND data_hora >= ?"),
                              {product, entryDate}, st);
      if (!out.isEmpty()) outflow = real(out.first(), "total_saidas");
    }
    // Either sign is enough. A balance below the entered quantity proves that part of it is gone;
    // with a larger balance from other stock, outflows since the entry date still show movement.
    const bool consumed = entered > current || outflow > 0;
    // The shortfall has priority over the outflow. Entered 10, balance 4, outflow 8 gives 6;
    // entered 10, balance 50, outflow 3 gives 3.
    const double consumedQty = entered > current ? entered - current : outflow;
    if (consumed) {
      // Added at root level, which is where recommendedAction looks for this type. One such
      // product turns the recommendation into RETURN, even if payables block as well.
      nodes << Node(
          DependencyType::STOCK_CONSUMPTION, product, QStringLiteral("Estoque Consumido: ") + name,
          QStringLiteral("Entrada: %1 un | Saldo atual: %2 un | Já consumido/vendido: %3 un")
              .arg(depQty(entered), depQty(current), depQty(consumedQty)),
          Impact::BLOCKING, Action::RETURN,
          QStringLiteral("Esta entrada já possui mercadorias movimentadas posteriormente (%1 de %2 un já "
                         "consumidas) e não pode mais ser cancelada diretamente. Ação recomendada: Realizar o "
                         "processo de devolução.")
              .arg(depQty(consumedQty), depQty(entered)));
    } else {
      // Untouched stock does not block, but REVERSIBLE with an action makes the graph report that
      // a reversal is required.
      nodes << Node(DependencyType::STOCK_MOVEMENT, product, QStringLiteral("Estoque Disponível: ") + name,
                    QStringLiteral("Quantidade que entrou: %1 un (Saldo atual em estoque: %2 un). Reversão segura.")
                        .arg(depQty(entered), depQty(current)),
                    Impact::REVERSIBLE, Action::REVERSE);
    }
  }
  return nodes;
}

}  // namespace

// Created on the first call; the language guarantees that this initialisation happens once even
// with several threads.
OperationDependencyService& OperationDependencyService::instance() {
  static OperationDependencyService service;
  return service;
}

// Sorts out the unsupported types before the database is requested, so they cost nothing and get
// an empty graph. A newly supported type has to be added here and in the overload below, or it
// will never reach its analysis.
OperationDependencyGraph OperationDependencyService::analyzeDependencies(const QString& entityId, EntityType type) {
  switch (type) {
    case EntityType::SALE:
    case EntityType::RECEIVABLE:
    case EntityType::PAYABLE:
    case EntityType::PURCHASE_ENTRY:
    case EntityType::PURCHASE_ORDER:
      break;
    default:
      return {};
  }
  // The handle stays in a local variable until the analysis has returned, since DepAnalysis holds
  // only a reference to the executor.
  const auto db = DatabaseHelper::instance().database();
  return analyzeDependencies(*db, entityId, type);
}

// Runs on an executor supplied by the caller and obtains no database itself. Types without an
// analysis give an empty graph, which reads the same as a record with no dependencies.
OperationDependencyGraph OperationDependencyService::analyzeDependencies(DatabaseExecutor& db, const QString& entityId,
                                                                         EntityType type) {
  DepAnalysis a(db);
  switch (type) {
    case EntityType::SALE:
      return OperationDependencyGraph(a.sale(entityId));
    case EntityType::RECEIVABLE:
      return OperationDependencyGraph(a.receivable(entityId));
    case EntityType::PAYABLE:
      return OperationDependencyGraph(a.payable(entityId));
    case EntityType::PURCHASE_ENTRY:
      return OperationDependencyGraph(a.purchaseEntry(entityId));
    case EntityType::PURCHASE_ORDER:
      return OperationDependencyGraph(a.purchaseOrder(entityId));
    default:
      return {};
  }
}
