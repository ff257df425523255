/*
 * Records returns of a sale and pays back what they owe. One transaction locks the sale, asks
 * verificarElegibilidade for the balances, then writes the stock, the customer's open titles, the
 * cash paid now, a payable for the rest, the return with its lines, the sale and the audit event.
 * What stays owed lives in two places that must move together: the return's
 * valor_pendente_centavos and a payable tied to it by origin. Later executarReembolsoPendente pays
 * that debt in cash, or quitarPendentesPeloEstorno writes it off when a card refund covers it.
 * Changed rows also go to the sync outbox, in the caller's transaction.
 */
#include "services/devolucoes/reversao_financeira_service.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/database/caixa_somas.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_caixa_model.h"
#include "models/movimentacao_estoque_model.h"
#include "models/tipo_forma_pagamento.h"
#include "models/venda_model.h"
#include "repositories/caixa_do_terminal.h"
#include "repositories/caixa_repository.h"
#include "repositories/cancelamento_venda_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/reembolso_de_devolucao_trava.h"
#include "services/cancelamento/cancelamento_fiscal_da_venda.h"
#include "services/devolucoes/devolucao_selecao.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// A total return cancels the sale: while its note stands at the authority (authorised, or
// waiting to be sent) only the sale's cancellation, which cancels the note too, may do that.
void rfRecusarSeNotaNaSefaz(DatabaseExecutor& tx, const QString& vendaId, const QString& numeroVenda) {
  // The helper answers with the refusal's text or with nothing. The throw comes before
  // processarDevolucao has written any stock, money or return row.
  if (const auto recusa = CancelamentoFiscalDaVenda::recusaSemCancelamentoFiscal(tx, vendaId, numeroVenda,
                                                                                 QStringLiteral("a devolução total")))
    throw AppException(*recusa);
}

// The only destination that puts goods back into stock. A line with another destination gets a
// movement of quantity 0.
const QString kRfRetornoDisponivel = QStringLiteral("RETORNO_DISPONIVEL");
// With the return's id in origem_id this finds the payable of a return: processarDevolucao writes
// the pair, the two later methods search by it. A different text here would cut them off from the
// payables already stored.
const QString kRfOrigemReembolso = QStringLiteral("REEMBOLSO_VENDA");
// Slack for quantities kept as doubles. A line with 0.00005 left counts as fully returned, and a
// request may pass the balance by up to this much without being refused.
constexpr double kRfQtdMinima = 0.0001;

// An id or name made only of spaces counts as missing, so the callers' fallbacks apply to it too.
bool rfVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
// An invalid QVariant is null as well, so a column read from the default row that value(0) gives
// for an empty result comes out as empty text, and as 0 in rfInteiro.
QString rfTexto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
qint64 rfInteiro(const QVariant& v) { return v.isNull() ? 0 : v.toLongLong(); }

// For messages: 1.5 becomes "1,500".
QString rfQuantidade(double q) { return QString::number(q, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); }

// The row as it now stands, queued for the server in the caller's transaction.
void rfEnfileirarLinha(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id,
                       const QString& operacao) {
  // Call it after the write it reports, since the payload and its version are what this SELECT
  // finds. The table name goes into the text because SQL cannot bind one, so pass only fixed
  // names. A row that is not there queues nothing.
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (r.isEmpty()) return;
  outbox.adicionarOutbox(tx, tabela, id, operacao, r.first(), OutboxPort::versaoDaLinha(r.first()));
}

// The session the refund is paid from: the caller's while open, else this terminal's newest
// open one (or one of this file that names no terminal); another terminal's drawer never pays it.
std::optional<QString> rfSessaoAberta(DatabaseExecutor& tx, const std::optional<QString>& caixaId,
                                      const std::optional<QString>& terminalId) {
  // A session that was closed or does not exist is no error here: the search goes on below.
  if (!rfVazio(caixaId)) {
    const DbRows r = tx.rawQuery(
        QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') LIMIT 1"),
        {*caixaId});
    if (!r.isEmpty()) return *caixaId;
  }
  QString doTerminal;
  QVariantList args;
  // The condition and its value are added together, so that the placeholders in the text and the
  // bound arguments stay in step.
  if (!rfVazio(terminalId)) {
    doTerminal = QStringLiteral(" AND ") + CaixaDoTerminal::condicao(tx);
    args << terminalId->trimmed();
  }
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA')%1 "
                                              "ORDER BY data_abertura DESC LIMIT 1")
                                   .arg(doTerminal),
                               args);
  // No session is a normal answer: processarDevolucao then pays nothing now and leaves the whole
  // refund as a debt.
  if (r.isEmpty()) return std::nullopt;
  return r.first().value(QStringLiteral("id")).toString();
}

// A receivable the customer owes (on account, store credit), not a card's or PIX's forecast of
// what the acquirer will pay, told by the method it names.
bool rfNaConta(DatabaseExecutor& tx, const DbRow& conta) {
  const QString nome = rfTexto(conta.value(QStringLiteral("forma_pagamento_nome"))).trimmed();
  // A title that names no method counts as the customer's debt. The type registered for the method
  // is looked up by name, with no id, because the title's row is read with its name only.
  if (nome.isEmpty() || TipoFormaPagamento::isAPrazoDoCliente(nome, FormaPagamentoRepository::tipoDe(tx, {}, nome)))
    return true;
  // Other methods count as debt too, unless they are a card or a card forecast, so an unknown name
  // falls on the customer's side.
  return !TipoFormaPagamento::isCartao(nome) && !TipoFormaPagamento::isPrevisaoCartao(nome, nome);
}

// The sale's open receivables the customer owes, oldest due first.
DbRows rfAbertasNaConta(DatabaseExecutor& tx, const QString& vendaId) {
  // verificarElegibilidade adds these titles up and processarDevolucao lowers them, so both must
  // use this same list or the credit would not match the debt. The order matters as well: a
  // partial return uses up the titles one by one, and the id settles equal due dates.
  DbRows out;
  for (const DbRow& c :
       tx.rawQuery(QStringLiteral("SELECT id, valor_centavos, forma_pagamento_nome FROM contas_receber "
                                  "WHERE venda_id = ? AND status = 'PENDENTE' ORDER BY data_vencimento, id"),
                   {vendaId}))
    if (rfNaConta(tx, c)) out << c;
  return out;
}

void rfInserirLivroCaixa(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& linha) {
  LivroCaixaRepository::lancar(tx, outbox, linha);
}

}  // namespace

// A null outbox is replaced by the default one, so outbox_ is never null and the methods
// dereference it without a check. A null database is kept as it is and resolved by db() at each
// call.
ReversaoFinanceiraService::ReversaoFinanceiraService(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox ? outbox : &SyncOutboxPort::padrao()) {}

// Without a database of its own the service asks DatabaseHelper each time, so it follows the one
// in use at the moment of the call.
std::shared_ptr<Database> ReversaoFinanceiraService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The sign is taken off before formatting and put back in front, so -1250 reads as the text for
// 1250 with a minus before it. The messages write their own "R$".
QString ReversaoFinanceiraService::reais(qint64 centavos) {
  const QString t = CurrencyFormatter::formatCentavos(centavos < 0 ? -centavos : centavos, false);
  return centavos < 0 ? QLatin1Char('-') + t : t;
}

// Works out from the stored rows, in the caller's transaction, what may still be returned and how
// the money may go back. It writes nothing and locks nothing: a caller that acts on the figures
// must hold the sale's row first, as processarDevolucao does. A sale that does not exist throws.
ResumoElegibilidadeReversao ReversaoFinanceiraService::verificarElegibilidade(const QString& vendaId,
                                                                              DatabaseExecutor& tx) const {
  const DbRows venda = tx.rawQuery(
      QStringLiteral("SELECT numero_venda, total_centavos, caixa_id FROM vendas WHERE id = ? LIMIT 1"), {vendaId});
  if (venda.isEmpty()) throw AppException(QStringLiteral("Venda %1 não encontrada no sistema.").arg(vendaId));
  ResumoElegibilidadeReversao r;
  const DbRow& v = venda.first();
  r.numeroVenda = rfTexto(v.value(QStringLiteral("numero_venda")));
  // A negative total is read as 0, which keeps the upper bound of the clamps below from falling
  // under their lower bound of 0, a case std::clamp leaves undefined.
  const qint64 total = std::max<qint64>(rfInteiro(v.value(QStringLiteral("total_centavos"))), 0);
  const QString caixa = rfTexto(v.value(QStringLiteral("caixa_id")));
  if (!caixa.isEmpty()) r.caixaOrigemId = caixa;

  // A sum without GROUP BY gives one row even when the sale has no returns, and COALESCE turns its
  // nulls into 0. The value returned so far splits in three: refunded, still owed, and the
  // remainder, which was credited against the customer's account.
  const DbRow somas =
      tx.rawQuery(QStringLiteral("SELECT COALESCE(SUM(valor_total_centavos), 0) AS devolvido, "
                                 "COALESCE(SUM(valor_reembolsado_centavos), 0) AS reembolsado, "
                                 "COALESCE(SUM(valor_pendente_centavos), 0) AS pendente FROM devolucoes_venda "
                                 "WHERE venda_id = ?"),
                  {vendaId})
          .value(0);
  const qint64 devolvido = rfInteiro(somas.value(QStringLiteral("devolvido")));
  const qint64 reembolsado = rfInteiro(somas.value(QStringLiteral("reembolsado")));
  const qint64 devido = rfInteiro(somas.value(QStringLiteral("pendente")));

  // Quantities already returned, by sale line. Entries that name no line are passed over, since
  // they cannot be set against one.
  QHash<QString, double> jaDevolvido;
  for (const DbRow& q :
       tx.rawQuery(QStringLiteral("SELECT di.venda_item_id AS venda_item_id, SUM(di.quantidade_devolver) AS total "
                                  "FROM devolucao_itens di JOIN devolucoes_venda d ON d.id = di.devolucao_id "
                                  "WHERE d.venda_id = ? GROUP BY di.venda_item_id"),
                   {vendaId})) {
    const QString item = rfTexto(q.value(QStringLiteral("venda_item_id")));
    if (!item.isEmpty()) jaDevolvido[item] += q.value(QStringLiteral("total")).toDouble();
  }

  for (const DbRow& l : tx.rawQuery(QStringLiteral("SELECT * FROM venda_itens WHERE venda_id = ?"), {vendaId})) {
    const QString itemId = rfTexto(l.value(QStringLiteral("id")));
    const double vendida = l.value(QStringLiteral("quantidade")).toDouble();
    // Sold 5 with 2 returned leaves 3. The upper bound is never below 0, so a negative sold
    // quantity still gives clamp a valid range.
    const double restante = std::clamp(vendida - jaDevolvido.value(itemId), 0.0, std::max(vendida, 0.0));
    // A line left out here is one processarDevolucao will not find, and so will refuse as already
    // returned.
    if (restante <= kRfQtdMinima) continue;
    // Discount and total shrink with the quantity left, each rounded to the centavo: of 3 units
    // sold for 1000 centavos with 1 left, the line is worth llround(333.33) = 333.
    const double fator = vendida > 0 ? restante / vendida : 1.0;
    ItemDevolucaoModel i;
    i.vendaItemId = itemId;
    i.produtoId = rfTexto(l.value(QStringLiteral("produto_id")));
    i.codigoProduto = rfTexto(l.value(QStringLiteral("codigo_produto")));
    i.descricaoProduto = rfTexto(l.value(QStringLiteral("descricao_produto")));
    i.precoUnitarioCentavos = rfInteiro(l.value(QStringLiteral("preco_unitario_centavos")));
    i.quantidadeVendida = vendida;
    i.quantidadeDevolver = restante;
    // A total return uses these lines as they are, so this is where it gets its defaults:
    // everything received, and all of it back to available stock.
    i.quantidadeRecebida = restante;
    i.destinoEstoque = kRfRetornoDisponivel;
    i.descontoCentavos =
        std::llround(static_cast<double>(rfInteiro(l.value(QStringLiteral("desconto_centavos")))) * fator);
    i.totalCentavos = std::llround(static_cast<double>(rfInteiro(l.value(QStringLiteral("total_centavos")))) * fator);
    r.itensElegiveis << i;
  }

  for (const DbRow& c : rfAbertasNaConta(tx, vendaId))
    r.totalFiadoPendenteCentavos += rfInteiro(c.value(QStringLiteral("valor_centavos")));
  // what the customer actually paid: the total less what is still owed on account and less
  // what earlier returns credited against that debt instead of refunding
  const qint64 creditadoAntes = std::max<qint64>(devolvido - reembolsado - devido, 0);
  // Total 10000, 3000 still open on account, earlier returns of 2000 of which 500 were refunded
  // and 500 are owed: 1000 was credited, so the customer paid 10000 - 3000 - 1000 = 6000.
  const qint64 pago = std::clamp<qint64>(total - r.totalFiadoPendenteCentavos - creditadoAntes, 0, total);
  // With the same figures 10000 - 2000 = 8000 may still be returned. This limits the value of a
  // return, not the money handed back.
  r.saldoElegivelCentavos = std::clamp<qint64>(total - devolvido, 0, total);
  // Of the 6000 paid, 500 went back and 500 are promised, so 5000 may still be refunded. Leaving
  // out the promised part would give it back twice.
  r.saldoReembolsavelCentavos = std::clamp<qint64>(pago - reembolsado - devido, 0, pago);
  // Largest payment first, which decides the method picked below. Cash that may go back is the
  // cash paid for the sale less what was refunded, within the refundable balance: 3000 in cash
  // with 500 refunded leaves 2500.
  const DbRows pagamentos = tx.rawQuery(
      QStringLiteral("SELECT forma_pagamento_nome, forma_pagamento_id FROM venda_pagamentos WHERE venda_id = ? "
                     "ORDER BY valor_centavos DESC, id"),
      {vendaId});
  // a sale stored without its payments (an old record) is taken as paid in cash
  r.dinheiroReembolsavelCentavos =
      pagamentos.isEmpty()
          ? r.saldoReembolsavelCentavos
          : std::clamp<qint64>(CaixaSomas::dinheiroDaVenda(tx, vendaId) - reembolsado, 0, r.saldoReembolsavelCentavos);
  // Keeps the largest payment that is neither cash nor on account, such as a card of 5000 beside
  // 3000 in cash. A debt on account is no way to give money back, so it is passed over. The field
  // stays empty when the sale has no such payment.
  for (const DbRow& p : pagamentos) {
    const QString nome = rfTexto(p.value(QStringLiteral("forma_pagamento_nome")));
    if (!TipoFormaPagamento::isDinheiroFisico(nome) &&
        !TipoFormaPagamento::isAPrazoDoCliente(
            nome, FormaPagamentoRepository::tipoDe(tx, rfTexto(p.value(QStringLiteral("forma_pagamento_id"))), nome))) {
      r.formaNaoDinheiro = nome;
      break;
    }
  }
  return r;
}

// An empty list of lines asks for a total return, as isTotal does, and a value of 0 or less asks
// for the value to be worked out here. With devolverAoCaixa false no cash leaves now and the whole
// refund is owed. The model returned is the one stored, with its ids, the amounts paid and owed,
// and the lines as they were judged. Refusals are thrown as AppException.
DevolucaoVendaModel ReversaoFinanceiraService::processarDevolucao(const std::optional<QString>& autorizadorNome,
                                                                  const std::optional<QString>& caixaId,
                                                                  const DevolucaoVendaModel& devolucao,
                                                                  bool devolverAoCaixa) const {
  auto database = db();
  OutboxPort& outbox = *outbox_;
  // read before the transaction: it may write this machine's preference
  std::optional<QString> terminal;
  // Failing to identify the terminal does not stop the return. It goes on without an id, and
  // rfSessaoAberta then leaves out the terminal condition if it has to search for a session.
  try {
    const QString id = DispositivoLocal::obterOuCriar(database);
    if (!id.isEmpty()) terminal = id;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DEVOLUCAO] Não foi possível identificar este terminal para o reembolso: ") +
              QString::fromUtf8(e.what()));
  }
  return database->transaction([&](DatabaseTransaction& tx) {
    // One instant in UTC serves the whole return, so the stock, cash, ledger and return rows all
    // carry the same time.
    const QDateTime agoraDt = QDateTime::currentDateTimeUtc();
    const QString agora = DateFormatter::toIsoString(agoraDt);
    // holds the sale's row on a server until commit: two returns of one sale are judged
    // one after the other, never both against the same balance
    tx.rawUpdate(QStringLiteral("UPDATE vendas SET version = version WHERE id = ?"), {devolucao.vendaId});
    // and its receivables, before they are read
    ContaReceberRepository::travarDaVenda(tx, devolucao.vendaId);
    const ResumoElegibilidadeReversao el = verificarElegibilidade(devolucao.vendaId, tx);
    const QString n = el.numeroVenda;
    // a cancellation going on, or one that gave part of the sale back, gives back what a return
    // would: its plan was made without this return
    if (const auto recusa = CancelamentoVendaRepository::recusaDeDevolucao(tx, devolucao.vendaId, n, agoraDt))
      throw AppException(*recusa);
    if (el.saldoElegivelCentavos <= 0)
      throw AppException(
          QStringLiteral("Esta venda #%1 já foi integralmente devolvida. Não há saldo elegível para devolução.")
              .arg(n));

    // Kept for the end as well: the update that cancels the sale requires this same status.
    const QString statusVenda =
        rfTexto(tx.rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ? LIMIT 1"), {devolucao.vendaId})
                    .value(0)
                    .value(QStringLiteral("status")));
    if (statusVenda != QStringLiteral("FINALIZADA"))
      throw AppException(
          QStringLiteral("A venda #%1 não está finalizada (situação: %2): não aceita devolução.").arg(n, statusVenda));

    // A total return ignores the lines the caller sent and takes whatever is left of every sale
    // line, with the defaults set by verificarElegibilidade.
    const bool total = devolucao.isTotal || devolucao.itens.isEmpty();
    if (total) rfRecusarSeNotaNaSefaz(tx, devolucao.vendaId, n);
    QList<ItemDevolucaoModel> linhas = total ? el.itensElegiveis : devolucao.itens;
    // what the returned lines are worth: each sale line's remaining total in proportion to
    // the quantity returned
    qint64 valorLinhas = 0;
    if (total) {
      for (const ItemDevolucaoModel& l : linhas) valorLinhas += l.totalCentavos;
    } else {
      // the same checks whoever builds the lines: a line of this sale, no empty or negative
      // quantity, never more than what is left of the sale line; product and price are the
      // sale line's own, whatever the caller wrote
      QHash<QString, ItemDevolucaoModel> elegiveis;
      // Starts at each line's balance and falls with each entry, so two entries for one sale line
      // are judged together: with 3 left, entries of 2 and 2 pass the first and refuse the second,
      // which finds only 1.
      QHash<QString, double> restante;
      for (const ItemDevolucaoModel& e : el.itensElegiveis) {
        elegiveis.insert(e.vendaItemId.value_or(QString()), e);
        restante.insert(e.vendaItemId.value_or(QString()), e.quantidadeDevolver);
      }
      for (ItemDevolucaoModel& l : linhas) {
        // An entry without a sale line id is looked up under the empty key, which no line with an
        // id has.
        const QString chave = l.vendaItemId.value_or(QString());
        if (!elegiveis.contains(chave))
          throw AppException(QStringLiteral("O item \"%1\" não pertence à venda #%2 ou já foi devolvido por inteiro.")
                                 .arg(l.descricaoProduto, n));
        const ItemDevolucaoModel& e = elegiveis[chave];
        // Written as a negated comparison so that NaN is refused too, since it is not greater than
        // 0. Infinity is stopped by isfinite.
        if (!(l.quantidadeDevolver > 0) || !std::isfinite(l.quantidadeDevolver))
          throw AppException(
              QStringLiteral("A quantidade a devolver de \"%1\" deve ser maior que zero.").arg(e.descricaoProduto));
        // The unit comes from the product as it is registered now. A product no longer there skips
        // the rule on fractions instead of blocking the return.
        const DbRow unidade =
            tx.rawQuery(QStringLiteral("SELECT unidade, tipo_pesagem FROM produtos WHERE id = ? LIMIT 1"),
                        {e.produtoId})
                .value(0);
        if (!unidade.isEmpty()) {
          ProdutoModel p;
          p.unidade = rfTexto(unidade.value(QStringLiteral("unidade")));
          p.tipoPesagem = rfTexto(unidade.value(QStringLiteral("tipo_pesagem")));
          if (const QString recusa = DevolucaoSelecao::recusaFracao(p, e.descricaoProduto, l.quantidadeDevolver);
              !recusa.isEmpty())
            throw AppException(recusa);
        }
        // What the earlier entries of this same return have left of the line, not the balance
        // stored in the database.
        const double saldo = restante.value(chave, 0.0);
        if (l.quantidadeDevolver > saldo + kRfQtdMinima)
          throw AppException(
              QStringLiteral("A quantidade a devolver de \"%1\" (%2) excede o saldo disponível desta venda (%3).")
                  .arg(e.descricaoProduto, rfQuantidade(l.quantidadeDevolver), rfQuantidade(saldo)));
        restante[chave] = saldo - l.quantidadeDevolver;
        // From here product, price and sold quantity are those of the sale line. The quantities to
        // return and received, the destination and the reason stay as the caller gave them.
        l.produtoId = e.produtoId;
        l.codigoProduto = e.codigoProduto;
        l.descricaoProduto = e.descricaoProduto;
        l.precoUnitarioCentavos = e.precoUnitarioCentavos;
        l.quantidadeVendida = e.quantidadeVendida;
        // The fraction is taken of what is left, not of what was sold, because e.totalCentavos is
        // already scaled to that. Sold 4 for 1000 with 1 returned before: 3 are left, worth 750,
        // and returning 2 gives 750 x 2/3 = 500. The cap at 1 absorbs the quantity slack, which
        // would otherwise let the value pass the line's total.
        const double fracao = e.quantidadeDevolver > 0 ? std::min(l.quantidadeDevolver / e.quantidadeDevolver, 1.0) : 0;
        l.totalCentavos = std::llround(static_cast<double>(e.totalCentavos) * fracao);
        l.descontoCentavos = std::llround(static_cast<double>(e.descontoCentavos) * fracao);
        valorLinhas += l.totalCentavos;
      }
    }
    // The lines can add up to more than the sale still has: lines worth 10000 on a sale with a
    // balance of 9000 give a ceiling of 9000.
    const qint64 teto = std::min(valorLinhas, el.saldoElegivelCentavos);

    qint64 valor = devolucao.valorTotalCentavos;
    // Without a value from the caller, a total return takes the sale's whole balance rather than
    // the sum of its lines, so centavos lost in rounding each line are not left behind.
    if (valor <= 0) valor = total ? el.saldoElegivelCentavos : teto;
    if (valor > el.saldoElegivelCentavos)
      throw AppException(QStringLiteral("O valor da devolução (%1) excede o saldo elegível restante (%2).")
                             .arg(CurrencyFormatter::formatCentavos(valor),
                                  CurrencyFormatter::formatCentavos(el.saldoElegivelCentavos)));
    // Only a partial return is held to its lines. A total one has the sale's balance as its limit,
    // checked just above.
    if (!total && valor > teto)
      throw AppException(QStringLiteral("O valor da devolução (%1) excede o valor dos itens devolvidos (%2).")
                             .arg(CurrencyFormatter::formatCentavos(valor), CurrencyFormatter::formatCentavos(teto)));

    // An id chosen by the caller is kept. It is settled before the writes because the stock, cash,
    // ledger and payable rows all refer to it.
    const QString id = devolucao.id.isEmpty() ? UuidUtil::v7() : devolucao.id;
    const DbRow venda = tx.rawQuery(QStringLiteral("SELECT armazem_id, filial_id FROM vendas WHERE id = ? LIMIT 1"),
                                    {devolucao.vendaId})
                            .value(0);
    const QString armazem = rfTexto(venda.value(QStringLiteral("armazem_id")));
    const QString filial =
        venda.isEmpty() ? QStringLiteral("filial-matriz") : rfTexto(venda.value(QStringLiteral("filial_id")));

    // stock
    for (const ItemDevolucaoModel& l : linhas) {
      if (!(l.quantidadeDevolver > 0)) continue;
      // The line's own reason wins; a blank one falls back to the reason of the whole return.
      const QString motivoLinha = rfVazio(l.motivo) ? devolucao.motivo : *l.motivo;
      MovimentacaoEstoqueModel mov;
      mov.produtoId = l.produtoId;
      mov.vendaId = devolucao.vendaId;
      mov.origemTipo = QStringLiteral("DEVOLUCAO");
      mov.origemId = id;
      mov.dataHora = agoraDt;
      // Goods fit for sale go back with their quantity. Others are recorded as AVARIA with
      // quantity 0, so the history shows the return while no quantity is moved.
      if (l.destinoEstoque == kRfRetornoDisponivel) {
        mov.tipo = TipoMovimentacaoEstoque::CANCELAMENTO_VENDA;
        mov.quantidade = l.quantidadeDevolver;
        mov.motivo = QStringLiteral("Devolução Venda #%1 (%2): %3").arg(n, l.destinoEstoque, motivoLinha);
        // The goods return to the warehouse the sale names. Without one, neither warehouse nor
        // branch is set on the movement.
        if (!armazem.isEmpty()) {
          mov.armazemId = armazem;
          if (!filial.isEmpty()) mov.filialId = filial;
        }
      } else {
        mov.tipo = TipoMovimentacaoEstoque::AVARIA;
        mov.quantidade = 0;
        mov.motivo = QStringLiteral("Devolução Venda #%1 - Não retornou ao estoque disponível (%2): %3")
                         .arg(n, l.destinoEstoque, motivoLinha);
      }
      MovimentacaoEstoqueRepository::registrar(tx, outbox, mov, agora);
    }

    // the value is credited once: first against what the customer still owes on account,
    // the rest given back as the customer paid
    qint64 creditoReceber = 0;
    // A partial return of 5000 against titles of 2000, 2000 and 4000 cancels the first two and
    // lowers the third by 1000 to 3000. The credit is then 5000 and nothing is left to refund.
    if (el.totalFiadoPendenteCentavos > 0) {
      const DbRows abertas = rfAbertasNaConta(tx, devolucao.vendaId);
      qint64 resto = valor;
      for (const DbRow& c : abertas) {
        const QString cid = rfTexto(c.value(QStringLiteral("id")));
        const qint64 v = rfInteiro(c.value(QStringLiteral("valor_centavos")));
        // A partial return stops once its value is used up. A total one goes through every open
        // title, because the sale they charge for is being cancelled.
        if (!total && resto < 1) break;
        // a charge of the title asking what it owed would be paid for what the return took off
        if (const auto recusa =
                ContaReceberRepository::recusaPorCobrancaViva(tx, cid,
                                                              total ? QStringLiteral("cancelar o título na devolução")
                                                                    : QStringLiteral("abater a devolução do título")))
          throw AppException(*recusa);
        // each write holds only on the title as it was read: open and of the same value
        auto gravar = [&](const QString& sets, QVariantList args) {
          // The id and the value read come last, matching the WHERE clause after the placeholders
          // in `sets`. Any result other than one row means that the title was paid, cancelled or
          // changed since it was read.
          args << cid << v;
          if (tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET %1 WHERE id = ? AND status = 'PENDENTE' AND "
                                          "valor_centavos = ?")
                               .arg(sets),
                           args) != 1)
            throw AppException(
                QStringLiteral("Um título a receber da Venda #%1 foi alterado durante a devolução (recebido ou "
                               "cancelado em outro terminal). Nada foi gravado: faça a devolução de novo.")
                    .arg(n));
        };
        // The title is cancelled in full even if it is worth more than the return has left, so the
        // credit may pass the return's value here; the cap after the loop corrects the sum.
        if (total) {
          gravar(QStringLiteral("status = 'CANCELADO', observacao = ?, motivo_cancelamento = ?, deletado_em = ?, "
                                "atualizado_em = ?"),
                 {QStringLiteral("Cancelado por devolução total da Venda #") + n, devolucao.motivo, agora, agora});
          creditoReceber += v;
        } else {
          if (resto < 1) break;
          // Strictly less: a title equal to what is left is cancelled below instead of staying
          // open with a balance of 0.
          if (resto < v) {
            gravar(QStringLiteral("valor_centavos = ?, observacao = ?, atualizado_em = ?"),
                   {v - resto, QStringLiteral("Abatido R$ %1 por devolução de item").arg(reais(resto)), agora});
            creditoReceber += resto;
            resto = 0;
          } else {
            gravar(QStringLiteral("status = 'CANCELADO', observacao = ?, atualizado_em = ?"),
                   {QStringLiteral("Estornado por devolução parcial da Venda #") + n, agora});
            creditoReceber += v;
            resto -= v;
          }
        }
        // Queued after the update, so that the server gets the title's new state.
        rfEnfileirarLinha(tx, outbox, QStringLiteral("contas_receber"), cid, QStringLiteral("UPDATE"));
      }
      // Titles of 6000 cancelled by a total return of 5000 count as 5000, since no more than the
      // return's value can be credited.
      creditoReceber = std::min(creditoReceber, valor);
    }

    // the refund: the cash the customer paid goes back from a cash session now (never more
    // than the drawer holds), the rest is owed, to be given back as it was paid
    const qint64 reembolso = std::clamp<qint64>(valor - creditoReceber, 0, el.saldoReembolsavelCentavos);
    // Say the value is 8000, 3000 of it credited, and 5000 refundable: the refund is 5000. If only
    // 2000 of the refundable money was cash, 2000 leave the drawer and 3000 become a debt.
    const qint64 emDinheiro = devolverAoCaixa ? std::min(reembolso, el.dinheiroReembolsavelCentavos) : 0;
    qint64 reembolsado = 0;
    // The whole refund is owed until a session really pays, so finding no open session needs no
    // special case: the debt simply stays whole.
    qint64 devido = reembolso;
    std::optional<QString> caixaPagador;
    std::optional<QString> livroCaixaId;
    if (emDinheiro > 0) {
      // a session closed meanwhile is never written into: the newest open one pays instead
      caixaPagador = rfSessaoAberta(tx, caixaId, terminal);
      if (caixaPagador) {
        // A drawer that is short stops the whole return instead of paying part of it. The operator
        // can record the refund as pending or add cash first.
        const qint64 gaveta = CaixaSomas::dinheiroEsperado(tx, *caixaPagador);
        if (emDinheiro > gaveta)
          throw AppException(
              QStringLiteral("O caixa tem R$ %1 em dinheiro, menos que o reembolso de R$ %2. Registre o reembolso "
                             "como pendente ou faça um suprimento antes.")
                  .arg(reais(std::max<qint64>(gaveta, 0)), reais(emDinheiro)));
        MovimentacaoCaixaModel mov;
        mov.id = UuidUtil::v7();
        mov.caixaId = *caixaPagador;
        mov.usuarioId = devolucao.usuarioId;
        mov.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
        mov.valorCentavos = emDinheiro;
        mov.descricao = QStringLiteral("DEVOLUÇÃO DE VENDA — SAÍDA (Venda #%1)").arg(n);
        mov.motivo = devolucao.motivo;
        mov.referenciaTipo = QStringLiteral("DEVOLUCAO");
        mov.referenciaId = id;
        mov.dataHora = agoraDt;
        CaixaRepository caixas(database, outbox);
        caixas.addMovimentacao(tx, mov);
        // The totals are recomputed after the movement is added and through the same transaction,
        // so that they can count it before the commit.
        caixas.recalcularTotaisCaixa(*caixaPagador, &tx);
        // Made here because the return's own row keeps this id as its link to the ledger entry.
        livroCaixaId = UuidUtil::v7();
        rfInserirLivroCaixa(tx, outbox,
                            {{QStringLiteral("id"), *livroCaixaId},
                             {QStringLiteral("data_movimento"), agora},
                             {QStringLiteral("tipo"), QStringLiteral("SAIDA")},
                             {QStringLiteral("descricao"), QStringLiteral("Devolução de Venda #") + n},
                             {QStringLiteral("documento_numero"), n},
                             {QStringLiteral("valor_centavos"), emDinheiro},
                             {QStringLiteral("origem"), QStringLiteral("DEVOLUCAO_VENDA")},
                             {QStringLiteral("origem_id"), id},
                             {QStringLiteral("forma_pagamento_nome"), QStringLiteral("DINHEIRO")},
                             {QStringLiteral("usuario_nome"),
                              rfVazio(devolucao.usuarioNome) ? QStringLiteral("Operador") : *devolucao.usuarioNome},
                             {QStringLiteral("observacao"), devolucao.motivo},
                             {QStringLiteral("criado_em"), agora}});
        reembolsado = emDinheiro;
        devido = reembolso - emDinheiro;
      }
    }
    // A refund paid only in part stays PENDENTE: with 2000 paid and 3000 owed,
    // executarReembolsoPendente still has to find it open.
    const QString status = reembolsado > 0 && devido == 0 ? QStringLiteral("CONCLUIDO") : QStringLiteral("PENDENTE");

    // Numbers for the choice below: with 2000 refundable in cash and all of it paid, a debt of
    // 3000 is more than the 0 of cash left, so it takes the card's name. With nothing paid and
    // 1500 owed, the 2000 of cash cover it, and the form the caller chose stands.
    std::optional<QString> contaPagarId;
    // owed beyond the cash paid: given back by the method the customer paid with
    const QString formaDevida = devido > el.dinheiroReembolsavelCentavos - reembolsado && !el.formaNaoDinheiro.isEmpty()
                                    ? el.formaNaoDinheiro
                                    : devolucao.formaReembolso;
    // The payable carries the same amount as the return's pending value. The later refund compares
    // the two, so a change to one must reach the other.
    if (devido >= 1) {
      contaPagarId = UuidUtil::v7();
      const QVariantMap conta{
          {QStringLiteral("id"), *contaPagarId},
          {QStringLiteral("origem_tipo"), kRfOrigemReembolso},
          {QStringLiteral("origem_id"), id},
          {QStringLiteral("descricao"), QStringLiteral("Reembolso ao Cliente - Devolução Venda #") + n},
          {QStringLiteral("documento_numero"), n},
          {QStringLiteral("valor_centavos"), devido},
          // the open balance of the title, which payments lower
          {QStringLiteral("saldo_centavos"), devido},
          {QStringLiteral("data_emissao"), agora},
          {QStringLiteral("data_vencimento"), agora},
          {QStringLiteral("status"), QStringLiteral("PENDENTE")},
          {QStringLiteral("forma_pagamento_nome"), formaDevida},
          {QStringLiteral("observacao"),
           QStringLiteral("Obrigação de reembolso gerada pela devolução. Aguardando saída em caixa aberto.")},
          {QStringLiteral("usuario_id"), devolucao.usuarioId ? QVariant(*devolucao.usuarioId) : QVariant()},
          {QStringLiteral("usuario_nome"), devolucao.usuarioNome ? QVariant(*devolucao.usuarioNome) : QVariant()},
          {QStringLiteral("criado_em"), agora},
          {QStringLiteral("version"), 1}};
      ContaPagarRepository::inserir(tx, outbox, conta);
    }

    // Starts from the caller's model and overwrites what was decided here. The session of the sale
    // and the session that paid are separate fields: they may differ, and the second is empty when
    // no cash left.
    DevolucaoVendaModel gravada = devolucao;
    gravada.id = id;
    gravada.numeroVenda = n;
    gravada.valorTotalCentavos = valor;
    gravada.isTotal = total;
    gravada.itens = linhas;
    gravada.valorReembolsadoCentavos = reembolsado;
    gravada.valorPendenteCentavos = devido;
    gravada.statusReembolso = status;
    gravada.caixaOrigemId = el.caixaOrigemId;
    gravada.caixaId = caixaPagador;
    gravada.contaPagarId = contaPagarId;
    gravada.livroCaixaId = livroCaixaId;
    // The name passed to the method wins over the one already in the model, unless it is blank.
    gravada.autorizadorNome = rfVazio(autorizadorNome) ? devolucao.autorizadorNome : autorizadorNome;
    gravada.dataReembolso = reembolsado > 0 ? std::optional<QDateTime>(agoraDt) : std::nullopt;
    // The return goes in before its lines, which carry its id, and the outbox receives them in the
    // same order.
    tx.insert(QStringLiteral("devolucoes_venda"), gravada.toMap());
    rfEnfileirarLinha(tx, outbox, QStringLiteral("devolucoes_venda"), id, QStringLiteral("INSERT"));

    // Taken by reference, so the ids given here also appear in the model returned to the caller.
    for (ItemDevolucaoModel& l : gravada.itens) {
      if (!(l.quantidadeDevolver > 0)) continue;
      l.id = UuidUtil::v7();
      l.devolucaoId = id;
      // The same map is stored and queued, so both sides get equal values. A new row is queued at
      // version 1.
      const QVariantMap linha{{QStringLiteral("id"), l.id},
                              {QStringLiteral("devolucao_id"), id},
                              {QStringLiteral("venda_item_id"), l.vendaItemId ? QVariant(*l.vendaItemId) : QVariant()},
                              {QStringLiteral("produto_id"), l.produtoId},
                              {QStringLiteral("codigo_produto"), l.codigoProduto},
                              {QStringLiteral("descricao_produto"), l.descricaoProduto},
                              {QStringLiteral("quantidade_vendida"), l.quantidadeVendida},
                              {QStringLiteral("quantidade_devolver"), l.quantidadeDevolver},
                              {QStringLiteral("quantidade_recebida"), l.quantidadeRecebida},
                              {QStringLiteral("destino_estoque"), l.destinoEstoque},
                              {QStringLiteral("preco_unitario_centavos"), l.precoUnitarioCentavos},
                              {QStringLiteral("desconto_centavos"), l.descontoCentavos},
                              {QStringLiteral("total_centavos"), l.totalCentavos},
                              {QStringLiteral("motivo"), l.motivo ? QVariant(*l.motivo) : QVariant()}};
      tx.insert(QStringLiteral("devolucao_itens"), linha);
      outbox.adicionarOutbox(tx, QStringLiteral("devolucao_itens"), l.id, QStringLiteral("INSERT"), linha, 1);
    }

    // the sale
    if (total) {
      // from the finished status read on the held row
      if (tx.rawUpdate(QStringLiteral("UPDATE vendas SET status = 'CANCELADA', deletado_em = ?, observacao = ?, "
                                      "atualizado_em = ?, version = version + 1 WHERE id = ? AND status = ?"),
                       {agora, QStringLiteral("CANCELADA/DEVOLVIDA: ") + devolucao.motivo, agora, devolucao.vendaId,
                        statusVenda}) != 1)
        throw AppException(
            QStringLiteral("A venda #%1 mudou em outro terminal durante a devolução. Abra-a novamente.").arg(n));
    } else {
      // The note shows local time for the people who read it, while atualizado_em keeps the UTC
      // instant.
      const QString obs = QStringLiteral("[DEVOLUÇÃO PARCIAL em %1 • Valor: R$ %2 • Motivo: %3]")
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                   reais(valor), devolucao.motivo);
      // The status is not touched: the sale stays finished and can take further returns until its
      // balance is used up.
      tx.rawUpdate(
          QStringLiteral("UPDATE vendas SET observacao = ?, atualizado_em = ?, version = version + 1 WHERE id = ?"),
          {obs, agora, devolucao.vendaId});
    }
    // Read again after the update, so that the payload holds the new status, note and version.
    const DbRows vendaAtual =
        tx.rawQuery(QStringLiteral("SELECT * FROM vendas WHERE id = ? LIMIT 1"), {devolucao.vendaId});
    if (!vendaAtual.isEmpty()) {
      QVariantMap payload = VendaModel::fromMap(vendaAtual.first()).toMap();
      // Both dates are copied from the row itself, so the payload has the values just written
      // whatever the model's map holds. As for the version, a row now at 4 is queued as an edit
      // made on 3, and never below 1.
      for (const char* c : {"atualizado_em", "deletado_em"})
        payload.insert(QLatin1String(c), vendaAtual.first().value(QLatin1String(c)));
      // the statement raised the version: the edit was made on the one before
      outbox.adicionarOutbox(tx, QStringLiteral("vendas"), devolucao.vendaId, QStringLiteral("UPDATE"), payload,
                             std::max(1, OutboxPort::versaoDaLinha(vendaAtual.first()) - 1));
    }

    // The event is written through the same transaction, so the audit trail and the return are
    // committed together.
    AuditEventOptions o;
    o.executor = &tx;
    o.modulo = QStringLiteral("Vendas");
    o.entidadeId = id;
    o.usuarioId = devolucao.usuarioId;
    o.usuarioNome = devolucao.usuarioNome;
    o.descricao =
        QStringLiteral("Devolução #%1 da Venda #%2 registrada no valor de R$ %3 (%4).")
            .arg(id.left(8), n, reais(valor),
                 status == QStringLiteral("CONCLUIDO") ? QStringLiteral("Reembolso imediato pago")
                                                       : QStringLiteral("Reembolso pendente em Contas a Pagar"));
    o.detalhes = AuditDetails{{QStringLiteral("venda_id"), devolucao.vendaId},
                              {QStringLiteral("numero_venda"), n},
                              {QStringLiteral("valor_total_centavos"), valor},
                              {QStringLiteral("valor_reembolsado_centavos"), reembolsado},
                              {QStringLiteral("valor_pendente_centavos"), devido},
                              {QStringLiteral("status_reembolso"), status},
                              {QStringLiteral("caixa_origem_id"), el.caixaOrigemId.value_or(QString())},
                              {QStringLiteral("caixa_reembolso_id"), caixaPagador.value_or(QString())}};
    AuditService::instance().recordEvent(
        AuditAction::update, QStringLiteral("devolucao_venda"),
        total ? QStringLiteral("Venda cancelada/devolvida") : QStringLiteral("Devolução parcial de venda"), o);
    Log::info(QStringLiteral("[DEVOLUCAO] Devolução %1 da venda #%2 registrada (%3).").arg(id.left(8), n, status));
    return gravada;
  });
}

// Used when a card refund gives back money that returns of the sale still owed. It takes
// valorCentavos from the pending returns, oldest first: 5000 against debts of 2000 and 4000 closes
// the first as ESTORNADO_CARTAO and leaves 1000 on the second, whose status stays. It runs in the
// caller's transaction and throws when the debts do not cover the value.
void ReversaoFinanceiraService::quitarPendentesPeloEstorno(DatabaseExecutor& tx, OutboxPort& outbox,
                                                           const QString& vendaId, qint64 valorCentavos,
                                                           const QString& agora) {
  qint64 resta = valorCentavos;
  for (const DbRow& d :
       tx.rawQuery(QStringLiteral("SELECT id, valor_pendente_centavos, status_reembolso FROM devolucoes_venda "
                                  "WHERE venda_id = ? AND valor_pendente_centavos > 0 ORDER BY data_hora, id"),
                   {vendaId})) {
    if (resta <= 0) break;
    const QString id = rfTexto(d.value(QStringLiteral("id")));
    const qint64 parte = std::min(resta, rfInteiro(d.value(QStringLiteral("valor_pendente_centavos"))));
    // The status as read becomes a condition of the update, together with the balance, so that a
    // return changed in between is not overwritten.
    const QString lido = rfTexto(d.value(QStringLiteral("status_reembolso")));
    if (tx.rawUpdate(
            // the status first: MariaDB reads a column already set in the same statement at its new value
            QStringLiteral("UPDATE devolucoes_venda SET status_reembolso = CASE WHEN valor_pendente_centavos - ? <= 0 "
                           "THEN 'ESTORNADO_CARTAO' ELSE status_reembolso END, valor_pendente_centavos = "
                           "valor_pendente_centavos - ? WHERE id = ? AND valor_pendente_centavos >= ? AND "
                           "status_reembolso = ?"),
            {parte, parte, id, parte, lido}) == 0)
      break;
    // The payable opened for this return is the same debt and has to fall by the same part, or the
    // customer could still be paid through it.
    for (const DbRow& c :
         tx.rawQuery(QStringLiteral("SELECT id, saldo_centavos FROM contas_pagar WHERE origem_tipo = ? "
                                    "AND origem_id = ? AND status IN ('PENDENTE', 'PARCIALMENTE_PAGO')"),
                     {kRfOrigemReembolso, id})) {
      const QString conta = rfTexto(c.value(QStringLiteral("id")));
      const qint64 saldo = rfInteiro(c.value(QStringLiteral("saldo_centavos")));
      // A balance of 2000 against a part of 2000 closes the title; 4000 against 3000 leaves 1000
      // and the status as it was. A balance smaller than the part is closed too, so it never goes
      // below 0.
      if (saldo <= parte)
        tx.rawUpdate(
            QStringLiteral("UPDATE contas_pagar SET status = 'CANCELADO', saldo_centavos = 0, "
                           "motivo_cancelamento = ?, atualizado_em = ?, version = version + 1 WHERE id = ? "
                           "AND status IN ('PENDENTE', 'PARCIALMENTE_PAGO')"),
            {QStringLiteral("Reembolso devolvido no estorno do cartão do cancelamento da venda"), agora, conta});
      else
        tx.rawUpdate(QStringLiteral("UPDATE contas_pagar SET saldo_centavos = saldo_centavos - ?, atualizado_em = ?, "
                                    "version = version + 1 WHERE id = ? AND saldo_centavos >= ?"),
                     {parte, agora, conta, parte});
      // Reads the title after either update, so the queued row has its new balance and version.
      rfEnfileirarLinha(tx, outbox, QStringLiteral("contas_pagar"), conta, QStringLiteral("UPDATE"));
    }
    rfEnfileirarLinha(tx, outbox, QStringLiteral("devolucoes_venda"), id, QStringLiteral("UPDATE"));
    resta -= parte;
  }
  // Reached with a remainder when the debts were too small or when a guarded update matched no row
  // and ended the loop. Throwing keeps the caller from going on as if the whole value had been
  // settled.
  if (resta > 0)
    throw AppException(QStringLiteral("O reembolso devido pelas devoluções desta venda mudou durante o cancelamento "
                                      "(R$ %1 não encontrados em aberto). Confira a tela de estornos e devoluções.")
                           .arg(reais(resta)));
}

// Pays all or part of a return's debt in cash from the session given. The return's balance is
// lowered first by a guarded update, then the payable is checked, and only after that are the cash
// movement, the ledger entry and the title's payment written. Every refusal is an exception inside
// the transaction.
void ReversaoFinanceiraService::executarReembolsoPendente(const QString& devolucaoId, const QString& caixaId,
                                                          qint64 valorCentavos, const std::optional<QString>& usuarioId,
                                                          const QString& usuarioNome,
                                                          const std::optional<QString>& autorizadorNome) const {
  auto database = db();
  OutboxPort& outbox = *outbox_;
  database->transaction([&](DatabaseTransaction& tx) {
    const QDateTime agoraDt = QDateTime::currentDateTimeUtc();
    const QString agora = DateFormatter::toIsoString(agoraDt);
    const DbRows linhas =
        tx.rawQuery(QStringLiteral("SELECT * FROM devolucoes_venda WHERE id = ? LIMIT 1"), {devolucaoId});
    if (linhas.isEmpty()) throw AppException(QStringLiteral("Devolução %1 não encontrada.").arg(devolucaoId));
    const DevolucaoVendaModel dev = DevolucaoVendaModel::fromMap(linhas.first());
    // The balance is tested besides the status, so a debt closed in another way, as by a card
    // refund, is refused here too.
    if (dev.statusReembolso == QStringLiteral("CONCLUIDO") || dev.valorPendenteCentavos <= 0)
      throw AppException(QStringLiteral("Esta operação já foi integralmente reembolsada anteriormente (Status: %1). "
                                        "Reembolso duplicado impedido.")
                             .arg(dev.statusReembolso));
    if (valorCentavos <= 0) throw AppException(QStringLiteral("Valor do reembolso deve ser maior que zero."));
    // a cancellation of the sale under way or pending, or its card refunded, gives this money back
    ReembolsoDeDevolucaoTrava::conferir(tx, devolucaoId);
    // Shared by two refusals: the early one with the balance read at the start, and the one after
    // a failed update with the balance read again.
    auto acimaDoPendente = [&](qint64 pendente) {
      return AppException(
          QStringLiteral("Valor a reembolsar (%1) é maior que o saldo pendente (%2).")
              .arg(CurrencyFormatter::formatCentavos(valorCentavos), CurrencyFormatter::formatCentavos(pendente)));
    };
    // An early answer on the value just read. The update further down repeats the test on the row
    // itself, and that is the one that holds against another terminal.
    if (valorCentavos > dev.valorPendenteCentavos) throw acimaDoPendente(dev.valorPendenteCentavos);
    // Here the session must be the very one chosen; there is no fallback to another open one as in
    // processarDevolucao.
    if (tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                   "LIMIT 1"),
                    {caixaId})
            .isEmpty())
      throw AppException(
          QStringLiteral("O período de caixa selecionado não está aberto. Abra uma nova sessão de caixa "
                         "para realizar o pagamento do reembolso."));
    const qint64 gaveta = CaixaSomas::dinheiroEsperado(tx, caixaId);
    if (valorCentavos > gaveta)
      throw AppException(QStringLiteral("O caixa tem R$ %1 em dinheiro, menos que o reembolso de R$ %2.")
                             .arg(reais(std::max<qint64>(gaveta, 0)), reais(valorCentavos)));

    // Used only in the audit details. The stored balance is lowered by the database from the value
    // the row holds, not from this one.
    const qint64 restante = dev.valorPendenteCentavos - valorCentavos;
    // Made before the ledger entry exists, because the update of the return already stores it. The
    // entry below must use this same id.
    const QString livroId = UuidUtil::v7();
    const std::optional<QString> autorizador = rfVazio(autorizadorNome) ? dev.autorizadorNome : autorizadorNome;
    // the pending amount is lowered by one guarded statement first: two payments at once
    // can never both take the same balance; the status follows the balance the row holds (the
    // status first: MariaDB reads a column already set in the same statement at its new value),
    // from the state read
    if (tx.rawUpdate(
            QStringLiteral("UPDATE devolucoes_venda SET status_reembolso = CASE WHEN valor_pendente_centavos - ? <= 0 "
                           "THEN 'CONCLUIDO' ELSE status_reembolso END, valor_reembolsado_centavos = "
                           "valor_reembolsado_centavos + ?, valor_pendente_centavos = valor_pendente_centavos "
                           "- ?, caixa_id = ?, livro_caixa_id = ?, autorizador_nome = ?, "
                           "data_reembolso = ? WHERE id = ? AND "
                           "valor_pendente_centavos >= ? AND status_reembolso = ?"),
            {valorCentavos, valorCentavos, valorCentavos, caixaId, livroId,
             autorizador ? QVariant(*autorizador) : QVariant(), agora, devolucaoId, valorCentavos,
             dev.statusReembolso}) == 0) {
      // No row matched, and the status tells why. If it is unchanged, the balance fell: 5000 were
      // pending, 4000 were asked for and another terminal paid 3000, so the row holds 2000 and the
      // message shows that amount.
      if (rfTexto(
              tx.rawQuery(QStringLiteral("SELECT status_reembolso FROM devolucoes_venda WHERE id = ?"), {devolucaoId})
                  .value(0)
                  .value(QStringLiteral("status_reembolso"))) != dev.statusReembolso)
        throw AppException(
            QStringLiteral("A devolução mudou em outro terminal (reembolsada ou estornada). Abra-a "
                           "novamente."));
      throw acimaDoPendente(
          tx.firstIntValue(QStringLiteral("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?"),
                           {devolucaoId})
              .value_or(0));
    }

    // the return's refund and its payable are one debt: what the payable no longer owes was paid
    // there (a payment recorded before the two were kept together, or one at the same moment)
    const DbRows titulos = tx.rawQuery(QStringLiteral("SELECT status, COALESCE(saldo_centavos, 0) AS saldo FROM "
                                                      "contas_pagar WHERE origem_tipo = ? AND origem_id = ? AND "
                                                      "status <> 'CANCELADO'"),
                                       {kRfOrigemReembolso, devolucaoId});
    // A return without a live payable has nothing to compare. Otherwise, if the return shows 3000
    // pending but 2000 were already paid through the title, only 1000 is open there and a refund
    // of 3000 is refused. Paid titles add nothing to the sum.
    if (!titulos.isEmpty()) {
      qint64 emAberto = 0;
      for (const DbRow& c : titulos)
        if (rfTexto(c.value(QStringLiteral("status"))) != QStringLiteral("PAGO"))
          emAberto += rfInteiro(c.value(QStringLiteral("saldo")));
      if (valorCentavos > emAberto)
        throw AppException(
            QStringLiteral("O reembolso desta devolução já foi pago em Contas a Pagar (restam R$ %1 em aberto no "
                           "título). Reembolso em dinheiro impedido: o cliente receberia duas vezes.")
                .arg(reais(emAberto)));
    }

    MovimentacaoCaixaModel mov;
    mov.id = UuidUtil::v7();
    mov.caixaId = caixaId;
    // A blank user falls back to the one who recorded the return.
    mov.usuarioId = rfVazio(usuarioId) ? dev.usuarioId : usuarioId;
    mov.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
    mov.valorCentavos = valorCentavos;
    mov.descricao = QStringLiteral("DEVOLUÇÃO DE VENDA — SAÍDA (Venda #%1)").arg(dev.numeroVenda);
    mov.motivo = QStringLiteral("Reembolso pendente executado por %1 (Autorizado: %2)")
                     .arg(usuarioNome, rfVazio(autorizadorNome) ? QStringLiteral("Gerente") : *autorizadorNome);
    mov.referenciaTipo = QStringLiteral("DEVOLUCAO");
    mov.referenciaId = devolucaoId;
    mov.dataHora = agoraDt;
    CaixaRepository caixas(database, outbox);
    caixas.addMovimentacao(tx, mov);

    rfInserirLivroCaixa(
        tx, outbox,
        {{QStringLiteral("id"), livroId},
         {QStringLiteral("data_movimento"), agora},
         {QStringLiteral("tipo"), QStringLiteral("SAIDA")},
         {QStringLiteral("descricao"), QStringLiteral("Devolução de Venda — Saída (Venda #%1)").arg(dev.numeroVenda)},
         {QStringLiteral("documento_numero"), dev.numeroVenda},
         {QStringLiteral("valor_centavos"), valorCentavos},
         {QStringLiteral("origem"), QStringLiteral("DEVOLUCAO_VENDA")},
         {QStringLiteral("origem_id"), devolucaoId},
         {QStringLiteral("forma_pagamento_nome"), QStringLiteral("DINHEIRO")},
         {QStringLiteral("usuario_nome"), usuarioNome},
         {QStringLiteral("observacao"), QStringLiteral("Reembolso efetuado na sessão de caixa atual.")},
         {QStringLiteral("criado_em"), agora}});
    // Comes after the movement, as in processarDevolucao: totals recomputed before it would miss
    // this payment.
    caixas.recalcularTotaisCaixa(caixaId, &tx);

    // a payable already partly paid is still open: it takes the later payments too
    for (const DbRow& c : tx.rawQuery(QStringLiteral("SELECT id FROM contas_pagar WHERE origem_tipo = ? AND origem_id "
                                                     "= ? AND status IN ('PENDENTE', 'PARCIALMENTE_PAGO')"),
                                      {kRfOrigemReembolso, devolucaoId})) {
      // processarDevolucao opens at most one payable for each return it records, so this normally
      // runs once. The payment carries the same session, value and instant as the cash movement,
      // which keeps the title in step with the return.
      ContaPagarRepository::PagamentoExterno pagamento;
      pagamento.tituloId = rfTexto(c.value(QStringLiteral("id")));
      pagamento.valorCentavos = valorCentavos;
      pagamento.formaPagamentoNome = QStringLiteral("DINHEIRO");
      pagamento.caixaId = caixaId;
      pagamento.observacao = QStringLiteral("Baixa de reembolso de venda");
      pagamento.usuarioId = usuarioId;
      pagamento.usuarioNome = usuarioNome;
      pagamento.agoraIso = agora;
      ContaPagarRepository::registrarPagamentoExterno(tx, outbox, pagamento);
    }
    // Queued once the return's row has its final state, so the server gets the new balance and
    // status together.
    rfEnfileirarLinha(tx, outbox, QStringLiteral("devolucoes_venda"), devolucaoId, QStringLiteral("UPDATE"));

    // Written through the transaction like the payment itself, so that no event remains for a
    // refund that was not committed.
    AuditEventOptions o;
    o.executor = &tx;
    o.modulo = QStringLiteral("Financeiro");
    o.entidadeId = devolucaoId;
    o.usuarioId = usuarioId;
    o.usuarioNome = usuarioNome;
    o.descricao = QStringLiteral(
                      "Reembolso de R$ %1 efetuado em dinheiro na sessão de caixa %2 para a Venda #%3 por %4 "
                      "(Autorizador: %5).")
                      .arg(reais(valorCentavos), caixaId, dev.numeroVenda, usuarioNome,
                           rfVazio(autorizadorNome) ? QStringLiteral("Não informado") : *autorizadorNome);
    o.detalhes = AuditDetails{{QStringLiteral("devolucao_id"), devolucaoId},
                              {QStringLiteral("venda_id"), dev.vendaId},
                              {QStringLiteral("numero_venda"), dev.numeroVenda},
                              {QStringLiteral("valor_pago_centavos"), valorCentavos},
                              {QStringLiteral("saldo_remanescente_centavos"), restante},
                              {QStringLiteral("caixa_pagador_id"), caixaId}};
    AuditService::instance().recordEvent(AuditAction::update, QStringLiteral("devolucao_venda"),
                                         QStringLiteral("Reembolso financeiro de devolução efetuado"), o);
  });
}
