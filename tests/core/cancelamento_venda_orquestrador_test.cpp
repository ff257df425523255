// A sale undone step by step: what the plan holds, what each outcome of refunds and of the
// authority gives back, and what reaches the central server.
#include "cancelamento_venda_fixture.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "repositories/empresa_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/financeiro/fluxo_caixa_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

using TipoCanc = TipoEtapaCancelamentoVenda;
using St = StatusEtapaCancelamentoVenda;
using PS = PaymentTransactionStatus;

// Adds nothing to the fixture; it gives these tests their own suite name and serves as base for
// the fiscal ones.
class CancelamentoOrquestradorTest : public CancelamentoFixture {};

// Keeps order and repetition, so comparing two lists also catches a step in the wrong place or a
// refund planned once instead of twice.
QList<TipoCanc> tipos(const CancellationPlan& p) {
  QList<TipoCanc> out;
  for (const auto& e : p.etapas) out << e.type;
  return out;
}

// Integration "2" is a payment taken outside the program, such as a plain card machine; "1" is an
// integrated one, which may name its provider transaction. An integrated line without a
// transaction is a case of its own in the plan.
VendaPagamentoModel linhaPagamento(const QString& nome, qint64 valor, const QString& integracao = QStringLiteral("2"),
                                   std::optional<QString> transacao = std::nullopt) {
  VendaPagamentoModel p;
  p.formaPagamentoNome = nome;
  p.valorCentavos = valor;
  p.tipoIntegracao = integracao;
  p.paymentTransactionId = std::move(transacao);
  return p;
}

// Works on objects in memory through construirPlanoComObjetos(), with no sale stored, so a case
// differs from the next only in payments, transactions, items and document. Single plans after the
// table check the texts, the refusal of a cancelled sale and the fiscal reason.
TEST_F(CancelamentoOrquestradorTest, ThePlanFollowsTheSalesPaymentsTransactionsAndDocument) {
  CancellationOrchestrator o(deps());
  auto tx = [](const QString& id, PS st, qint64 valor) {
    PagamentoTransacaoModel t;
    t.id = id;
    t.status = st;
    t.amountCents = valor;
    t.provider = PaymentProviderType::MERCADO_PAGO;
    return t;
  };
  VendaModel v;
  v.numeroVenda = QStringLiteral("42");
  // Both items are there by default, which brings in the stock step; cases without items clear
  // them on their own copy.
  v.itens = {item(QStringLiteral("p1"), 1, 100), item(QStringLiteral("p2"), 1, 100)};
  FiscalDocumentoModel doc;
  doc.statusFiscal = StatusDocumentoFiscal::autorizado;
  doc.chaveAcesso = QStringLiteral("35260112345678000190650010000001231000001237");

  struct Caso {
    const char* nome;
    QList<VendaPagamentoModel> pagamentos;
    QList<PagamentoTransacaoModel> transacoes;
    bool comItens;
    bool comDocumento;
    QList<TipoCanc> esperado;
    // Cents that leave the drawer, and cents on the customer's account. The second is no money
    // back: with 700 and 200 on cards and 400 on account, crediario is 400 and devolvido is 900.
    qint64 caixa, crediario;
    qint64 devolvido;  // whichever way: what the refund ceiling bounds
  };
  // In the case with two approved and one pending, a and b (partly refunded) each get a refund
  // step and make 300 + 300 = 600. The declined x gets no step, and c, still processing, gets a
  // cancel step that adds nothing to the money back. In the uncertain case r and u count as
  // refunds, again 600, while the cancelled d and the refunded e are left out.
  const QList<Caso> casos = {
      {"só dinheiro",
       {linhaPagamento("Dinheiro", 2500)},
       {},
       true,
       false,
       {TipoCanc::VALIDATION, TipoCanc::STOCK_REVERSAL, TipoCanc::CASH_REVERSAL, TipoCanc::AUDIT},
       2500,
       0,
       2500},
      {"cartão integrado sem itens",
       {linhaPagamento("Crédito", 900, "1", QString("t1"))},
       {tx("t1", PS::APPROVED, 900)},
       false,
       false,
       {TipoCanc::VALIDATION, TipoCanc::PAYMENT_REFUND, TipoCanc::RECEIVABLES_REVERSAL, TipoCanc::AUDIT},
       0,
       0,
       900},
      {"dois aprovados e um pendente",
       {linhaPagamento("Crédito", 300, "1", QString("a")), linhaPagamento("Débito", 300, "1", QString("b"))},
       {tx("a", PS::APPROVED, 300), tx("x", PS::DECLINED, 300), tx("b", PS::PARTIALLY_REFUNDED, 300),
        tx("c", PS::PROCESSING, 300)},
       false,
       true,
       {TipoCanc::VALIDATION, TipoCanc::PAYMENT_REFUND, TipoCanc::PAYMENT_REFUND, TipoCanc::PAYMENT_CANCEL,
        TipoCanc::FISCAL_CANCEL, TipoCanc::RECEIVABLES_REVERSAL, TipoCanc::AUDIT},
       0,
       0,
       600},
      // an outcome not known (a refund or a charge whose answer was lost) is asked about by its step
      {"incertos",
       {linhaPagamento("Crédito", 300, "1", QString("r"))},
       {tx("r", PS::RECONCILIATION_REQUIRED, 300), tx("u", PS::UNKNOWN, 300), tx("d", PS::CANCELED, 300),
        tx("e", PS::REFUNDED, 300)},
       false,
       false,
       {TipoCanc::VALIDATION, TipoCanc::PAYMENT_REFUND, TipoCanc::PAYMENT_REFUND, TipoCanc::RECEIVABLES_REVERSAL,
        TipoCanc::AUDIT},
       0,
       0,
       600},
      // a card not integrated, and an integrated line without its transaction, go back by the
      // card machine's own reversal: nothing leaves the drawer, the card forecast goes
      {"cartão comum e fiado",
       {linhaPagamento("Cartão de Débito", 700), linhaPagamento("Crédito", 200, "1"), linhaPagamento("Fiado", 400)},
       {},
       true,
       false,
       {TipoCanc::VALIDATION, TipoCanc::STOCK_REVERSAL, TipoCanc::RECEIVABLES_REVERSAL, TipoCanc::AUDIT},
       0,
       400,
       900},
  };
  {
    // the operator chose to give the card back from the drawer
    const CancellationPlan p = o.construirPlanoComObjetos(
        {}, std::nullopt,
        {linhaPagamento("Cartão de Débito", 700), linhaPagamento("Crédito", 200, "1"), linhaPagamento("Fiado", 400)},
        {}, v, {}, true);
    // The last argument alone brings in the cash step, as no line here is cash. The receivables
    // step stays, since the account title has to be undone as well.
    EXPECT_EQ(tipos(p), (QList<TipoCanc>{TipoCanc::VALIDATION, TipoCanc::STOCK_REVERSAL, TipoCanc::CASH_REVERSAL,
                                         TipoCanc::RECEIVABLES_REVERSAL, TipoCanc::AUDIT}));
    // 700 + 200 from the two card lines; the 400 on account was never paid, so it does not leave
    // the drawer.
    EXPECT_EQ(p.valorCaixaCentavos, 900);
    // The same 900 is also held as the amount of other payment forms, so a plain sum of the two
    // fields would give 1800.
    EXPECT_EQ(p.valorOutrasFormasCentavos, 900);
    EXPECT_EQ(p.valorDevolvidoCentavos(), 900);  // not counted twice
  }
  for (const Caso& c : casos) {
    // A copy for each case, so clearing the items in one does not take the stock step from the
    // cases after it.
    VendaModel venda = v;
    if (!c.comItens) venda.itens.clear();
    // The drawer choice is left at its default here, so the plain card case expects 0 from the
    // drawer where the plan above gave 900.
    const CancellationPlan p = o.construirPlanoComObjetos({}, c.comDocumento ? std::optional(doc) : std::nullopt,
                                                          c.pagamentos, c.transacoes, venda);
    EXPECT_EQ(tipos(p), c.esperado) << c.nome;
    EXPECT_EQ(p.valorCaixaCentavos, c.caixa) << c.nome;
    EXPECT_EQ(p.valorCrediarioCentavos, c.crediario) << c.nome;
    EXPECT_EQ(p.valorDevolvidoCentavos(), c.devolvido) << c.nome;
    for (int i = 0; i < p.etapas.size(); ++i) {
      // Orders start at 1 and have no gaps, whichever optional steps were left out.
      EXPECT_EQ(p.etapas[i].stepOrder, i + 1) << c.nome;
      // A plan belongs to no cancellation yet, so its steps carry no cancellation id.
      EXPECT_TRUE(p.etapas[i].cancellationId.isEmpty()) << c.nome;
    }
  }
  // Index 0 is the validation, so the refund is at 1 and the fiscal step at 2. The sale has its
  // items here, which means the fiscal event comes ahead of the stock reversal.
  const CancellationPlan p = o.construirPlanoComObjetos({}, doc, {}, {tx("t9", PS::APPROVED, 1250)}, v);
  // 1250 cents written in Brazilian form, with a decimal comma.
  EXPECT_EQ(p.etapas[1].description, QStringLiteral("Mercado Pago — Estorno de R$ 12,50"));
  EXPECT_EQ(p.etapas[1].referenceId, QStringLiteral("t9"));
  EXPECT_EQ(p.etapas[1].provider, QStringLiteral("MERCADO_PAGO"));
  // Only the last eight digits of the access key are shown, here 00001237.
  EXPECT_EQ(p.etapas[2].description, QStringLiteral("SEFAZ — Transmitir evento de cancelamento da NFC-e/NF-e (...") +
                                         doc.chaveAcesso.right(8) + QStringLiteral(")"));
  // Set after the other plans are built, because from here on this sale can no longer be planned.
  v.status = StatusVenda::CANCELADA;
  try {
    o.construirPlanoComObjetos({}, std::nullopt, {}, {}, v);
    FAIL() << "uma venda cancelada não tem plano";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A Venda #42 já está cancelada."));
  }
  // Eleven characters are too few for the authority, so a fixed ending is added. The text of
  // exactly 15 below goes out unchanged, which pins the edge of the rule.
  EXPECT_EQ(CancellationOrchestrator::justificativaFiscal(QStringLiteral("Duplicidade")),
            QStringLiteral("Duplicidade - cancelamento homologado no PDV"));
  EXPECT_EQ(CancellationOrchestrator::justificativaFiscal(QStringLiteral("Erro de digitação")),
            QStringLiteral("Erro de digitação"));  // 17 characters: sent as typed
  EXPECT_EQ(CancellationOrchestrator::justificativaFiscal(QStringLiteral("123456789012345")),
            QStringLiteral("123456789012345"));
}

// Calls the orchestrator directly instead of through executar(), because the progress callback has
// to query the database while the run is under way.
TEST_F(CancelamentoOrquestradorTest, ACashSaleIsUndoneWholeAndEveryWriteIsQueued) {
  const VendaModel v = vender();
  // Ten less the two sold. Checked before the run, so that the 10 expected at the end proves a
  // return and not a sale that never took stock.
  ASSERT_DOUBLE_EQ(estoque("p1"), 8);
  // Read after the sale, so it already includes its 2500 cents; the run has to take exactly that
  // away.
  const qint64 esperadoAntes = contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa});
  const qint64 filaAntes = contar("SELECT COUNT(*) FROM sync_outbox");
  CancellationOrchestrator o(deps());
  // each step is in the file as RUNNING when its start is told, and ended when its end is
  QStringList vistos;
  const CancelamentoVendaModel r = o.executarCancelamento(
      caixa, o.montarPlanoCancelamento(v.id), QStringLiteral("Cliente desistiu"), QStringLiteral("Cliente desistiu"),
      operador, std::nullopt, [&](const CancellationProgressEvent& e) {
        eventos << e;
        // The first event comes before any step and has no current one, so reading it without this
        // test would fail.
        if (e.etapaAtual)
          vistos << CancelamentoVendaTexto::nome(e.etapaAtual->status) + QLatin1Char('=') +
                        db()->rawQuery("SELECT status FROM sale_cancellation_steps WHERE id = ?", {e.etapaAtual->id})
                            .value(0)
                            .value("status")
                            .toString();
        return true;
      });

  EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
  // Validation, stock, cash and audit. Fatal on a mismatch, since the checks after it go through
  // these steps.
  ASSERT_EQ(r.steps.size(), 4);
  for (const auto& e : r.steps) EXPECT_EQ(e.status, St::SUCCESS) << e.description.toStdString();
  for (const QString& s : vistos) EXPECT_EQ(s.section('=', 0, 0), s.section('=', 1, 1));
  // Four steps, each told once at its start and once at its end.
  EXPECT_EQ(vistos.size(), 8);
  EXPECT_FALSE(eventos.first().etapaAtual.has_value());
  EXPECT_TRUE(eventos.last().isFinished);
  EXPECT_EQ(eventos.last().logs.last().message,
            QStringLiteral("Processo de cancelamento concluído com sucesso total."));
  EXPECT_TRUE(eventos.last().logs.last().isSuccess);

  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  // The cancelled sale is also marked as deleted, with the reason behind a fixed prefix in its
  // notes. A query that leaves deleted rows out would not find it.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND deletado_em IS NOT NULL AND observacao = "
                   "'CANCELAMENTO: Cliente desistiu'",
                   {v.id}),
            1);
  // 8 + 2 for p1 and 9 + 1 for p2.
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  EXPECT_DOUBLE_EQ(estoque("p2"), 10);
  // The warehouse keeps its own balance beside the product's stock, and the reversal has to move
  // both.
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 10);
  // One movement for the whole 2500, tied to the sale by referencia_id; the cash book query
  // further down relies on the same link.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND tipo = 'DEVOLUCAO' AND "
                   "valor_centavos = 2500 AND referencia_id = ?",
                   {caixa, v.id}),
            1);
  EXPECT_EQ(contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa}), esperadoAntes - 2500);
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'Cancelamento de venda'", {v.id}), 1);
  const DbRow reg = db()->rawQuery("SELECT * FROM sale_cancellations WHERE id = ?", {r.id}).value(0);
  EXPECT_EQ(reg.value("status").toString(), QStringLiteral("COMPLETED"));
  EXPECT_EQ(reg.value("requested_by").toString(), QStringLiteral("Olga Operadora"));
  // Null because no supervisor was passed to the run.
  EXPECT_TRUE(reg.value("authorized_by").isNull());

  // the server hears of the sale, its stock and cash movements and the record with its steps
  auto naFila = [&](const QString& entidade) {
    // Counts entries of one entity whatever their payload, unlike naFilaCom(), which looks inside
    // it.
    return contar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity = ?"), {entidade});
  };
  EXPECT_GE(contar("SELECT COUNT(*) FROM sync_outbox") - filaAntes, 1);
  // The sale was queued when it was finished too, so the search is for the entry that carries the
  // new status.
  EXPECT_EQ(naFilaCom("vendas", "CANCELADA", v.id), 1);
  // One stock movement for each of the two items.
  EXPECT_EQ(naFilaCom("movimentacoes_estoque", "CANCELAMENTO_VENDA"), 2);
  EXPECT_EQ(naFilaCom("movimentacoes_caixa", "DEVOLUCAO"), 1);
  EXPECT_EQ(naFilaCom("sale_cancellations", "COMPLETED"), 1);
  // A lower bound, because a step's earlier states may be queued as well. The loop after it pins
  // the final state: one SUCCESS entry for each step id.
  EXPECT_GE(naFila("sale_cancellation_steps"), 4);
  for (const auto& e : r.steps)
    EXPECT_EQ(naFilaCom("sale_cancellation_steps", "SUCCESS", e.id), 1) << e.description.toStdString();

  // a second attempt finds the sale cancelled
  try {
    // The refusal comes while the plan is built, so nothing has to be run to meet it.
    o.montarPlanoCancelamento(v.id);
    FAIL();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A Venda #") + v.numeroVenda + QStringLiteral(" já está cancelada."));
  }
}

// One refund ends without a known answer and another is refused. The test follows what may still
// go ahead (the receivables) and what has to wait (stock and cash).
TEST_F(CancelamentoOrquestradorTest, AnUncertainRefundHoldsStockAndCashBack) {
  const VendaModel v =
      vender({pagamento(QStringLiteral("Dinheiro"), 500), pagamento(QStringLiteral("Fiado / Crédito Loja"), 500),
              linhaPagamento(QStringLiteral("Cartão de Crédito"), 1500, QStringLiteral("1"))});
  // Counted before the run, and required to be at least one, so that the later comparison cannot
  // pass as zero against zero.
  const qint64 titulos = contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ?", {v.id});
  ASSERT_GE(titulos, 1);
  // The two transactions, 1000 and 500, make up the 1500 card line. That line names neither of
  // them; they are tied to the sale by saleId.
  const auto incerta = transacao(v.id, PS::APPROVED, 1000);
  const auto recusada = transacao(v.id, PS::APPROVED, 500, PaymentProviderType::INFINITE_PAY);
  pagamentos.estorno = [&](PagamentoTransacaoModel t) {
    // Tells the two apart by id, so the outcome does not depend on which refund is asked for
    // first.
    t.status = t.id == incerta.id ? PS::RECONCILIATION_REQUIRED : PS::DECLINED;
    // The uncertain one gives no message on purpose: the step then has to supply its own text,
    // checked by query below.
    t.errorMessage = t.id == incerta.id ? std::nullopt : std::optional<QString>(QStringLiteral("Saldo insuficiente"));
    return t;
  };
  // Includes the 500 cents of cash from this sale, which have to be still there after the run.
  const qint64 esperadoAntes = contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa});
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = executar(o, v.id);

  EXPECT_EQ(r.status, StatusCancelamentoVenda::RECONCILIATION_REQUIRED);  // uncertain wins over refused
  // the sale's cash is still in the drawer, and the figures recomputed after it say so
  EXPECT_EQ(contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa}), esperadoAntes);
  // Not CANCELADA: while the money is unsettled the sale is left for reconciliation.
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));
  const auto e = etapasPorTipo(r.id);
  EXPECT_DOUBLE_EQ(estoque("p1"), 8);
  // No cash movement at all, not even for the 500 that were paid in cash and do not depend on the
  // card.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), 0);
  EXPECT_EQ(e.value("STOCK_REVERSAL").value("status").toString(), QStringLiteral("SKIPPED"));
  // A step held back has no end time, as it is waiting and did not run.
  EXPECT_TRUE(e.value("STOCK_REVERSAL").value("finished_at").isNull());
  EXPECT_EQ(e.value("STOCK_REVERSAL").value("error_message").toString(),
            QStringLiteral("Aguardando confirmação financeira antes de reverter estoque."));
  EXPECT_EQ(e.value("CASH_REVERSAL").value("error_message").toString(),
            QStringLiteral("Aguardando confirmação financeira."));
  // The receivables do not wait for the card's answer: their step succeeds and each of the sale's
  // titles ends as cancelled.
  EXPECT_EQ(e.value("RECEIVABLES_REVERSAL").value("status").toString(), QStringLiteral("SUCCESS"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ? AND status = 'CANCELADO'", {v.id}), titulos);
  // Counted by query because both refunds share one type, and the map above keeps only one of
  // them. The text is the default for an uncertain refund that brought no message.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellation_steps WHERE cancellation_id = ? AND type = "
                   "'PAYMENT_REFUND' AND status = 'TIMEOUT_UNKNOWN' AND error_message = 'Timeout de comunicação'",
                   {r.id}),
            1);
  // A refused refund keeps the provider's own message, so the operator can read why.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellation_steps WHERE cancellation_id = ? AND type = "
                   "'PAYMENT_REFUND' AND status = 'FAILED' AND error_message = 'Saldo insuficiente'",
                   {r.id}),
            1);
  // Both refunds were tried, so one bad outcome does not stop the other. The operator's reason
  // travels with the request.
  EXPECT_TRUE(
      pagamentos.chamadas.contains(QStringLiteral("estorno:") + recusada.id + QStringLiteral(":Cliente desistiu")));
  EXPECT_EQ(eventos.last().logs.last().message,
            QStringLiteral("Processo finalizado com pendências: RECONCILIATION_REQUIRED. Consulte a tela de "
                           "conciliação."));
}

// The program's own hub without an integration configured refuses the refund: an error in
// the refund step counts as a refused refund, so nothing is given back.
TEST_F(CancelamentoOrquestradorTest, TheHubRefusingARefundGivesNothingBack) {
  // The whole 2500 is on the card, so there is no cash step and the refund decides everything.
  const VendaModel v = vender({linhaPagamento(QStringLiteral("Cartão de Crédito"), 2500, QStringLiteral("1"))});
  // Stored with the default provider, Stone, which is why the expected message names it.
  transacao(v.id, PS::APPROVED, 2500);
  auto d = deps();
  d.pagamentos = nullptr;  // the payment hub
  CancellationOrchestrator o(d);
  const CancelamentoVendaModel r = executar(o, v.id);

  // With a refused refund and no uncertain one the outcome is PARTIALLY_REVERSED; the test before,
  // which had both, ends in RECONCILIATION_REQUIRED. The sale's own status is the same in the two.
  EXPECT_EQ(r.status, StatusCancelamentoVenda::PARTIALLY_REVERSED);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));
  EXPECT_DOUBLE_EQ(estoque("p1"), 8);
  const auto e = etapasPorTipo(r.id);
  EXPECT_EQ(e.value("PAYMENT_REFUND").value("status").toString(), QStringLiteral("FAILED"));
  EXPECT_EQ(e.value("PAYMENT_REFUND").value("error_message").toString(),
            QStringLiteral("A integração com Stone / Ton está desativada ou não configurada."));
  EXPECT_EQ(e.value("STOCK_REVERSAL").value("status").toString(), QStringLiteral("SKIPPED"));
  // The transaction stays approved, so a later plan would again hold a refund step for it.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM payment_transactions WHERE sale_id = ? AND status = 'APPROVED'", {v.id}), 1);
}

// Adds a main company and a certificate row to the finished sale, and a helper that gives the sale
// an authorised document.
class CancelamentoFiscalTest : public CancelamentoOrquestradorTest {
 protected:
  void SetUp() override {
    CancelamentoOrquestradorTest::SetUp();
    // Uses the main company if the database already has one, and creates it only when there is
    // none.
    empresa = EmpresaRepository(db()).getEmpresaPrincipal();
    if (!empresa) {
      EmpresaModel e;
      e.id = QStringLiteral("emp-fiscal");
      e.cnpj = QStringLiteral("12345678000190");
      e.razaoSocial = QStringLiteral("Mercado Teste");
      {
        const auto preparo = preparoDoTeste();
        EmpresaRepository(db()).salvar(e);
      }
      // Read again after saving, so the id used below is that of the company the repository itself
      // takes as the main one.
      empresa = EmpresaRepository(db()).getEmpresaPrincipal();
    }
    // The insert below dereferences the company. A fatal failure in SetUp also keeps the test body
    // from running.
    ASSERT_TRUE(empresa.has_value());
    {
      const auto preparo = preparoDoTeste();
      // Only the row with a file name, with no certificate content; the scripted port signs
      // nothing.
      db()->insert("empresa_certificado_digital", {{"id", "cert-1"},
                                                   {"empresa_id", empresa->id},
                                                   {"nome_arquivo", "a1.pfx"},
                                                   {"criado_em", "2026-01-01T00:00:00.000Z"},
                                                   {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
  }
  // Call it after vender(), for the sale's id, and before the plan is built, or the plan has no
  // fiscal step. The fixed id doc-1 is what the queries of the tests look for.
  void documentoAutorizado(const VendaModel& v) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("fiscal_documento", {{"id", "doc-1"},
                                        {"empresa_id", empresa->id},
                                        {"venda_id", v.id},
                                        {"modelo", "65"},
                                        {"serie", "1"},
                                        {"numero", 123},
                                        {"chave_acesso", chave},
                                        {"ambiente", "HOMOLOGACAO"},
                                        {"status_fiscal", "AUTORIZADO"},
                                        {"protocolo_autorizacao", "135260000000000"},
                                        {"data_emissao", "2026-01-01T10:00:00.000Z"},
                                        {"criado_em", "2026-01-01T10:00:00.000Z"},
                                        {"atualizado_em", "2026-01-01T10:00:00.000Z"}});
    }
  }
  std::optional<EmpresaModel> empresa;
  // Stored in the document and compared with what the port receives, so the key is seen to travel
  // unchanged.
  const QString chave = QStringLiteral("35260112345678000190650010000001231000001237");
};

// Uses the port's default answer, code 135, and a reason too short for the authority.
TEST_F(CancelamentoFiscalTest, AcceptedEventCancelsTheDocumentWithTheSale) {
  const VendaModel v = vender();
  documentoAutorizado(v);
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = executar(o, v.id, QStringLiteral("Duplicidade"));
  EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
  // Fatal, because the checks below index the first request.
  ASSERT_EQ(fiscal.pedidos.size(), 1);
  // The event carries the lengthened reason, by the rule checked on justificativaFiscal() above.
  EXPECT_EQ(fiscal.pedidos[0].justificativa, QStringLiteral("Duplicidade - cancelamento homologado no PDV"));
  EXPECT_EQ(fiscal.pedidos[0].chaveAcesso, chave);
  EXPECT_EQ(fiscal.pedidos[0].modelo, 65);
  // This is the protocol that authorised the document; the event's own protocol, in the answer, is
  // another number.
  EXPECT_EQ(fiscal.pedidos[0].protocoloAutorizacao, QStringLiteral("135260000000000"));
  // The document takes the code of the event, 135, along with its new status.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = 'doc-1' AND status_fiscal = 'CANCELADO' AND "
                   "cstat = '135'"),
            1);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
}

// "155": registered by the authority out of time. The document is cancelled there, so it is
// recorded so and never sent again; the sale still waits for fiscal action, stock comes back.
TEST_F(CancelamentoFiscalTest, ALateCancellationIsRecordedAndStillAsksForFiscalAction) {
  const VendaModel v = vender();
  documentoAutorizado(v);
  // The answer is marked as accepted, yet its code is 155. The step therefore has to be judged by
  // the code as well as by the flag.
  fiscal.resposta = {true, QStringLiteral("155"), QStringLiteral("Cancelamento homologado fora de prazo"),
                     QStringLiteral("135260000000077"), QStringLiteral("<retEvento>155</retEvento>")};
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = executar(o, v.id);

  EXPECT_EQ(r.status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  const auto e = etapasPorTipo(r.id);
  // Failed, although the document itself ends as cancelled: the step asks for a person's
  // attention, and its message puts the code ahead of the authority's text.
  EXPECT_EQ(e.value("FISCAL_CANCEL").value("status").toString(), QStringLiteral("FAILED"));
  EXPECT_EQ(e.value("FISCAL_CANCEL").value("error_code").toString(), QStringLiteral("155"));
  EXPECT_EQ(e.value("FISCAL_CANCEL").value("error_message").toString(),
            QStringLiteral("[cStat 155] Cancelamento homologado fora de prazo"));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELAMENTO_PENDENTE"));
  // The warning follows the reason in the sale's notes. It speaks of a late registration, unlike
  // the one for a document that still has to be cancelled by hand.
  EXPECT_EQ(
      db()->rawQuery("SELECT observacao FROM vendas WHERE id = ?", {v.id}).value(0).value("observacao").toString(),
      QStringLiteral("CANCELAMENTO: Cliente desistiu [ATENÇÃO: Cancelamento fiscal registrado fora do prazo na "
                     "SEFAZ]"));
  // A fiscal problem does not hold the stock back; an unsettled refund does.
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  // The XML of the event is stored with the document as the record of the cancellation, late or
  // not.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = 'doc-1' AND status_fiscal = 'CANCELADO' AND "
                   "cstat = '155' AND xml_cancelamento = '<retEvento>155</retEvento>'"),
            1);
  // the next attempt plans no fiscal step and returns nothing twice
  const CancellationPlan p = o.montarPlanoCancelamento(v.id);
  EXPECT_FALSE(tipos(p).contains(TipoCanc::FISCAL_CANCEL));
  // Run without a progress callback: an empty function is accepted.
  const CancelamentoVendaModel r2 = o.executarCancelamento(
      caixa, p, QStringLiteral("Cliente desistiu"), QStringLiteral("Cliente desistiu"), operador, std::nullopt, {});
  // Complete this time, even with the stock step skipped, since that stock came back in the first
  // run. After an uncertain refund a skipped step leaves the sale pending instead.
  EXPECT_EQ(r2.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  // Still the single movement of the first run, so the 2500 cents left the drawer once.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), 1);
  EXPECT_EQ(etapasPorTipo(r2.id).value("STOCK_REVERSAL").value("status").toString(), QStringLiteral("SKIPPED"));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  // One transmission over both runs.
  EXPECT_EQ(fiscal.pedidos.size(), 1);
}

// The opposite of the late event: here nothing was registered, so the document must keep its
// status while the sale still asks for fiscal action.
TEST_F(CancelamentoFiscalTest, ARejectedOrUnreachableAuthorityLeavesTheDocumentAuthorised) {
  const VendaModel v = vender();
  documentoAutorizado(v);
  // the authority out of reach: the transmission answers "999"
  fiscal.resposta = {false, QStringLiteral("999"), QStringLiteral("Falha de comunicação com a SEFAZ"), std::nullopt,
                     QString()};
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = executar(o, v.id);
  EXPECT_EQ(r.status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  // The code of the failed transmission is kept on the step, just as one from the authority would
  // be.
  EXPECT_EQ(etapasPorTipo(r.id).value("FISCAL_CANCEL").value("error_code").toString(), QStringLiteral("999"));
  // Still authorised, so the next plan would hold the fiscal step again and the event could be
  // sent then.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = 'doc-1' AND status_fiscal = 'AUTORIZADO'"), 1);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELAMENTO_PENDENTE"));
  // Only the ending is compared; the reason comes before it. This warning asks for a cancellation
  // by hand, because the authority has none on record.
  EXPECT_TRUE(db()->rawQuery("SELECT observacao FROM vendas WHERE id = ?", {v.id})
                  .value(0)
                  .value("observacao")
                  .toString()
                  .endsWith(QStringLiteral("[ATENÇÃO: Requer cancelamento fiscal manual na SEFAZ]")));
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
}

// The fiscal desk of another till is talking to the authority about the document: the sale's
// cancellation sends nothing for it and asks for fiscal action, as when the authority is out of reach.
TEST_F(CancelamentoFiscalTest, ADocumentHeldByAnotherTillIsNotSent) {
  const VendaModel v = vender();
  documentoAutorizado(v);
  // Five minutes ahead in UTC, enough for the reservation to be in force when the run reaches the
  // fiscal step. A time already past would not show another till holding the document.
  const QString ate = QDateTime::currentDateTimeUtc().addSecs(300).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = ? WHERE id = 'doc-1'"),
                    {ate});
  }
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = executar(o, v.id);
  // The port's list is empty, so the reservation is looked at before anything is sent and not
  // after an answer.
  EXPECT_TRUE(fiscal.pedidos.isEmpty());
  EXPECT_EQ(r.status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  // The step says that another terminal has the document, which tells this case from an authority
  // out of reach.
  EXPECT_TRUE(etapasPorTipo(r.id)
                  .value("FISCAL_CANCEL")
                  .value("error_message")
                  .toString()
                  .contains(QStringLiteral("por outro terminal")));
  // Compared with the exact time written above: the run neither clears nor extends a reservation
  // that belongs to another till.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = 'doc-1' AND status_fiscal = 'AUTORIZADO' AND "
                   "transmissao_reservada_ate = ?",
                   {ate}),
            1);
}

// The customer has already paid the account title, and that later receipt blocks the cancellation.
// The test checks that the refusal is told to the screen and leaves the database as it was.
TEST_F(CancelamentoOrquestradorTest, ABlockedPlanStoresNothing) {
  // All on account, so there is a single title to mark as received.
  const VendaModel v = vender({pagamento(QStringLiteral("Fiado / Crédito Loja"), 2500)});
  ASSERT_EQ(contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ?", {v.id}), 1);
  {
    const auto preparo = preparoDoTeste();
    // Received in full, as if the customer had settled the debt after the sale.
    db()->execute(
        "UPDATE contas_receber SET status = 'RECEBIDO', valor_recebido_centavos = valor_centavos WHERE venda_id = ? "
        "AND "
        "status <> 'RECEBIDO'",
        {v.id});
  }
  CancellationOrchestrator o(deps());
  // A blocked plan is returned and carries its reasons, whereas a cancelled sale throws at this
  // point.
  const CancellationPlan p = o.montarPlanoCancelamento(v.id);
  ASSERT_TRUE(p.isBlocked());
  // Read after the setup and the plan, so any difference at the end comes from the run alone.
  const qint64 filaAntes = contar("SELECT COUNT(*) FROM sync_outbox");
  try {
    o.executarCancelamento(caixa, p, QStringLiteral("Outro"), QStringLiteral("Cliente pagou e desistiu"), operador,
                           std::nullopt, [this](const CancellationProgressEvent& e) {
                             eventos << e;
                             return true;
                           });
    FAIL() << "um plano bloqueado não roda";
  } catch (const OperationPolicyViolationException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Cancelamento bloqueado por dependências posteriores:\n• ")));
  }
  // A single event, the final one: it is sent before the exception leaves, and no step was
  // started.
  ASSERT_EQ(eventos.size(), 1);
  EXPECT_TRUE(eventos[0].isFinished);
  // FAILED exists only in the object given to the callback; the counts below show that no record
  // was stored.
  EXPECT_EQ(eventos[0].cancelamento.status, StatusCancelamentoVenda::FAILED);
  EXPECT_TRUE(eventos[0].logs.last().isError);
  // The log line and the exception open with different words, so the two texts are checked apart.
  EXPECT_TRUE(eventos[0].logs.last().message.startsWith(QStringLiteral("CANCELAMENTO BLOQUEADO: ")));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellation_steps"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), filaAntes);
  // The sale stays finished, and can be cancelled once the receipt that blocks it is undone.
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("FINALIZADA"));
}

}  // namespace

// The refund ceiling of the profile bounds the money a whole-sale cancellation gives back, as
// it does a return's: past it, a supervisor whose own ceiling covers it releases that sale.
TEST_F(CancelamentoOrquestradorTest, TheRefundCeilingBoundsTheCancellationsMoneyBack) {
  auto d = db();
  // Stores a role with its limits as JSON and one row for each permission it allows.
  const auto perfil = [&](const QString& id, const QStringList& codigos, const QString& parametros) {
    {
      const auto preparo = preparoDoTeste();
      d->insert("roles", {{"id", id},
                          {"nome", id},
                          {"ativo", 1},
                          {"parametros_json", parametros},
                          {"criado_em", "2024-01-01T00:00:00.000Z"}});
    }
    for (const QString& c : codigos) {
      const auto preparo = preparoDoTeste();
      d->insert("role_permissions", {{"role_id", id}, {"permission_code", c}, {"allowed", 1}});
    }
  };
  // The password is made from the login by the same rule that liberar() uses, so a login is enough
  // to sign a release. What comes back is the user as read from the database, not the object built
  // here.
  const auto usuario = [&](const QString& login, const QString& perfilId) {
    UsuarioModel u({}, login, login, "", "Operador", false);
    u.empresaId = QStringLiteral("empresa-principal");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + "-senha1");
    u.roles = {CargoModel::fromMap({{"id", perfilId}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository(d).insert(u);
    }
    return *UsuarioRepository(d).getById(u.id);
  };
  // This key is in reais and the one two lines below in cents, so 20 and 2000 are the same
  // ceiling. The sale gives back 2500 cents: R$ 20,00 falls short and R$ 30,00 covers it.
  perfil("r-20", {"SALE_CANCEL"}, R"({"max_refund_amount": 20})");
  perfil("r-30", {"SALE_CANCEL"}, R"({"max_refund_amount": 30})");
  perfil("r-centavos", {"SALE_CANCEL"}, R"({"max_refund_cents": 2000})");  // the older key alone
  perfil("r-sup-10", {"SALE_CANCEL"}, R"({"max_refund_amount": 10})");
  perfil("r-sup-100", {"SALE_CANCEL"}, R"({"max_refund_amount": 100})");
  const UsuarioModel abaixo = usuario("abaixo", "r-20");
  const UsuarioModel acima = usuario("acima", "r-30");
  const UsuarioModel antigo = usuario("antigo", "r-centavos");
  usuario("curto", "r-sup-10");
  const UsuarioModel chefe = usuario("chefe", "r-sup-100");

  const VendaModel v = vender();  // R$ 25,00 in cash
  CancellationOrchestrator o(deps());
  // One plan serves all the attempts below. That holds because the refused ones change nothing in
  // the sale.
  const CancellationPlan plano = o.montarPlanoCancelamento(v.id);
  EXPECT_EQ(plano.valorDevolvidoCentavos(), 2500);
  // recusa() takes only the plan, so whose ceiling it measures depends on the user set here. Call
  // this before each change of operator.
  const auto entrar = [](const UsuarioModel& u) { AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome); };
  // Records a supervisor's release for the operator, who must be the one signed in.
  const auto liberar = [&](const UsuarioModel& quem, const QString& supervisor) {
    AutorizacaoSupervisorService::Pedido p;
    p.operacao = p.permissaoCodigo = QStringLiteral("SALE_CANCEL");
    p.supervisorLogin = supervisor;
    p.senha = supervisor + "-senha1";
    const auto r = AutorizacaoSupervisorService::instance().autorizar(p, quem);
    // A fatal check inside a lambda leaves only the lambda; the test itself goes on after it.
    ASSERT_TRUE(r.success) << r.message.toStdString();
  };
  // Returns an empty text when the sale was cancelled, the message when access was refused, and a
  // prefixed message for any other error, so that a different failure shows up as such.
  const auto cancelar = [&](const UsuarioModel& quem, const std::optional<UsuarioModel>& sup) -> QString {
    try {
      o.executarCancelamento(caixa, plano, "Cliente desistiu", "Cliente desistiu", quem, sup,
                             [](const CancellationProgressEvent&) { return true; });
    } catch (const AppException& e) {
      return e.codigo() == GuardaDeAcesso::kCodigoRecusa ? e.mensagem() : QStringLiteral("outro: ") + e.mensagem();
    }
    return {};
  };

  // below the money back, alone: refused, and the screen asks a supervisor for it
  for (const UsuarioModel& u : {abaixo, antigo}) {
    entrar(u);
    // Asks without running, as a screen would do to know whether it needs a supervisor; the next
    // line checks that the run refuses too.
    EXPECT_TRUE(o.recusa(plano).has_value()) << u.login.toStdString();
    EXPECT_TRUE(cancelar(u, std::nullopt).contains("limite")) << u.login.toStdString();
  }
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("FINALIZADA"));
  // The ceiling is checked ahead of the first write: a refused attempt leaves no cancellation
  // record.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations"), 0);

  // a supervisor whose own ceiling is short releases nothing
  entrar(abaixo);
  // The release itself is granted, even to one with a ceiling of R$ 10,00. The amount is weighed
  // when the cancellation runs, and the refusal then names this supervisor.
  liberar(abaixo, "curto");
  EXPECT_TRUE(cancelar(abaixo, UsuarioRepository(d).getByLogin("curto")).contains("curto"));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("FINALIZADA"));

  // the ceiling above the money back: nothing to ask
  entrar(acima);
  // Only asked, not run, because the sale has to stay finished for the last attempt.
  EXPECT_FALSE(o.recusa(plano).has_value());

  // one whose ceiling covers it: the sale is cancelled by who asked, the release spent on it
  entrar(abaixo);
  liberar(abaixo, "chefe");
  // The operator's own ceiling is still short here; the supervisor's R$ 100,00 is what covers the
  // 2500 cents.
  EXPECT_EQ(cancelar(abaixo, chefe), QString());
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  const DbRows l = d->rawQuery("SELECT * FROM supervisor_authorizations WHERE autorizador_id = ?", {chefe.id});
  // One release by this supervisor, and fatal on a mismatch because the first row is read next.
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("consumida").toInt(), 1);
  // The release is tied to the sale it was spent on, so it does not stand for another one.
  EXPECT_EQ(l.first().value("documento_id").toString(), v.id);
}

namespace {

// What the cash book holds of one sale: its counter entry, what the drawer and the cancellation
// gave back of it, and its returns' cash refunds.
qint64 livroDaVenda(DatabaseExecutor& db, const QString& vendaId) {
  // Entries count as plus and the rest as minus. An entry belongs to the sale in three ways: by
  // the sale's own id, by a cash movement that refers to it, or by one of its returns. No entries
  // give 0; -1 means the query gave no value at all.
  return db
      .firstIntValue(
          QStringLiteral(
              "SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos ELSE -valor_centavos END), 0) FROM "
              "livro_caixa WHERE deletado_em IS NULL AND (origem_id = ? OR origem_id IN (SELECT id FROM "
              "movimentacoes_caixa WHERE referencia_id = ?) OR origem_id IN (SELECT id FROM devolucoes_venda WHERE "
              "venda_id = ?))"),
          {vendaId, vendaId, vendaId})
      .value_or(-1);
}

// Every kind of sale, returned in part and then cancelled: the cash book keeps of it only what
// was taken at the counter and not given back (a refund still owed books itself when it is
// paid), whichever way the money goes back; the cash flow of the day is the book's.
TEST_F(CancelamentoOrquestradorTest, TheCashBookGivesBackEverySaleAsItsMoneyGoesBack) {
  // Enough for eight sales in a row of two p1 and one p2, with no need to restock between cases.
  produto(QStringLiteral("p1"), 100);
  produto(QStringLiteral("p2"), 100);
  caixa = abrirCaixa();
  {
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-1"},
                              {"nome", "Cliente Fiel"},
                              {"limite_credito_centavos", 1000000},
                              {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  struct Caso {
    const char* nome;
    QList<std::pair<QString, qint64>> pagamentos;
    // Three readings in cents. For cash: 2500 taken, 2000 after the return of 500, and 0 once the
    // other 2000 go back.
    qint64 vendido, devolvido, cancelado;  // the book for the sale after each step
  };
  // For PIX the 500 returned are owed and not yet paid, so the book stays at 2500; the
  // cancellation gives back 2000 and leaves 500. Cards and account sales book nothing at the
  // counter, so they stay at 0. In the mixed sale of 1000 by PIX and 1500 by credit only the 1000
  // are booked: 1000, 1000, then 500.
  const QList<Caso> casos{
      {"dinheiro", {{"Dinheiro", 2500}}, 2500, 2000, 0},
      {"PIX", {{"PIX", 2500}}, 2500, 2500, 500},
      {"débito", {{"Cartão de Débito", 2500}}, 0, 0, 0},
      {"crédito", {{"Cartão de Crédito", 2500}}, 0, 0, 0},
      {"fiado", {{"Fiado / Crédito Loja", 2500}}, 0, 0, 0},
      {"outros", {{"Outros", 2500}}, 2500, 2500, 500},
      {"dinheiro e PIX", {{"Dinheiro", 1000}, {"PIX", 1500}}, 2500, 2000, 0},
      {"PIX e crédito", {{"PIX", 1000}, {"Cartão de Crédito", 1500}}, 1000, 1000, 500},
  };
  ReversaoFinanceiraService devolucoes(db(), &outbox);
  CancellationOrchestrator o(deps());
  for (const Caso& c : casos) {
    // Names the case in any failure below, as all eight share the same checks.
    SCOPED_TRACE(c.nome);
    VendaModel v = venda({item(QStringLiteral("p1"), 2, 1000), item(QStringLiteral("p2"), 1, 500)}, caixa);
    v.clienteId = QStringLiteral("cli-1");
    v.clienteNome = QStringLiteral("Cliente Fiel");
    for (const auto& [nome, valor] : c.pagamentos) v.pagamentos << pagamento(nome, valor);
    // an on-account sale is told by its method's kind, or by the sale's method
    if (c.pagamentos.first().first.startsWith(QStringLiteral("Fiado"))) v.formaPagamento = c.pagamentos.first().first;
    {
      const auto preparo = preparoDoTeste();
      // Replaced by the finished sale, whose item ids and number the return below needs.
      v = repo().finalizarVenda(v, false);
    }
    EXPECT_EQ(livroDaVenda(*db(), v.id), c.vendido);

    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.numeroVenda = v.numeroVenda;
    d.usuarioNome = QStringLiteral("Olga Operadora");
    d.motivo = QStringLiteral("Produto com defeito");
    ItemDevolucaoModel l;
    // The second item, the single p2 at 500 cents. The return has to name the line of the sale and
    // not only the product.
    l.vendaItemId = v.itens.at(1).id;
    l.produtoId = QStringLiteral("p2");
    l.codigoProduto = QStringLiteral("p2");
    l.descricaoProduto = QStringLiteral("Produto p2");
    // All of it both returned and received, so the line is worth its full 500 cents.
    l.quantidadeDevolver = l.quantidadeRecebida = 1;
    l.totalCentavos = 500;
    d.itens = {l};
    d.valorTotalCentavos = 500;
    {
      // in the act the return dialog asks
      const auto ato =
          EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")}, QStringLiteral("efetuar devoluções"));
      devolucoes.processarDevolucao(std::nullopt, caixa, d, true);
    }
    // Falls only where the return was paid in cash at once; a refund still owed leaves the book as
    // it was.
    EXPECT_EQ(livroDaVenda(*db(), v.id), c.devolvido);

    // The cancellation comes after the return, so it may give back only the remaining 2000 of the
    // 2500 cents.
    const CancelamentoVendaModel r = executar(o, v.id);
    ASSERT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(livroDaVenda(*db(), v.id), c.cancelado);
    // what the book keeps is what the return still owes the customer, paid later by its title
    const qint64 devido = contar(
        QStringLiteral("SELECT COALESCE(SUM(valor_pendente_centavos), 0) FROM devolucoes_venda WHERE venda_id = ?"),
        {v.id});
    // Ties the table to the database: what stays in the book equals the pending value of the
    // return, 500 for PIX and 0 for cash. Sales that booked nothing are held to 0, whatever their
    // return still owes.
    EXPECT_EQ(c.cancelado, c.vendido > 0 ? devido : 0);
    // at most one reversal of the sale's own entry
    EXPECT_LE(
        contar(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem = 'ESTORNO_VENDA' AND origem_id = ?"),
               {v.id}),
        1);
  }
  // the day's cash flow is the book's
  const qint64 livro =
      contar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos WHEN tipo = 'SAIDA' "
                            "THEN -valor_centavos ELSE 0 END), 0) FROM livro_caixa WHERE deletado_em IS NULL"));
  // A day on each side of today, so an entry written around midnight, or dated in UTC, still falls
  // within the period.
  const FluxoCaixaPeriodoModel fluxo =
      FluxoCaixaService(db()).calcularFluxoCaixa(QDate::currentDate().addDays(-1), QDate::currentDate().addDays(1));
  EXPECT_EQ(fluxo.totalEntradasRealizadasCentavos() - fluxo.totalSaidasRealizadasCentavos(), livro);
  // The three sales that leave 500 each: PIX, others, and PIX with credit. The other five end at
  // 0, and opening the till adds nothing to this total.
  EXPECT_EQ(livro, 500 + 500 + 500);
}

}  // namespace
