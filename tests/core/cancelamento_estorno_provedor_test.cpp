// Cancellations whose card money goes back through the program's own payment hub, with Stone
// answered by its stand-in on 127.0.0.1: a refund counted once with earlier returns, a refund
// whose answer was lost asked about before it is asked again, a charge the machine would not
// cancel, and the drawer a cash refund is paid from.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include "cancelamento_venda_fixture.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/caixa_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "support/preparo_do_teste.h"

namespace {

using PS = PaymentTransactionStatus;
using Resposta = ProvedorPagamentoStandIn::Resposta;

class CancelamentoPeloProvedorTest : public CancelamentoFixture {
 protected:
  void SetUp() override {
    CancelamentoFixture::SetUp();
    ASSERT_TRUE(logs_.isValid());
    PagamentoLoggerService::instance().configurar(db(), nullptr, logs_.path());
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-cancelamento"));
    stone.start();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db()).set(StonePaymentService::kChaveUrlProducao, stone.baseUrl() + "/v1/");
    }
    PagamentoIntegracaoModel i(QStringLiteral("empresa-principal"), PaymentProviderType::STONE);
    i.ativo = true;
    i.stoneApiKey = QStringLiteral("sk_teste_cancelamento");
    {
      const auto preparo = preparoDoTeste();
      PagamentoIntegracaoRepository(db(), &outbox).save(i);
    }
    PagamentoProvedorContexto ctx;
    ctx.database = db();
    ctx.outbox = &outbox;
    ctx.clock = &relogio;
    ctx.esperar = [this](qint64 ms) { relogio.advanceMs(ms); };
    ctx.limiteRequisicaoMs = 300;
    acomp = std::make_unique<PagamentoAcompanhamentoService>(nullptr, &relogio);
    PagamentoHubService::Dependencias d;
    d.contexto = ctx;
    d.acompanhamento = acomp.get();
    hub = std::make_unique<PagamentoHubService>(d);
    acomp->usarHub(hub.get());
    porHub = std::make_unique<EstornoPagamentoHub>(hub.get());
  }
  void TearDown() override {
    acomp->dispose();
    porHub.reset();
    hub.reset();
    acomp.reset();
    stone.stop();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    CancelamentoFixture::TearDown();
  }

  CancellationOrchestrator::Dependencias depsHub() {
    auto d = deps();
    d.pagamentos = porHub.get();
    return d;
  }

  // An approved Stone charge of the sale's whole R$ 25,00, then the sale paid with it.
  VendaModel venderNoCartao() {
    PagamentoTransacaoModel t;
    t.id = QStringLiteral("tx-cartao");
    t.idempotencyKey = QStringLiteral("idem-cartao");
    t.empresaId = QStringLiteral("empresa-principal");
    t.provider = PaymentProviderType::STONE;
    t.amountCents = 2500;
    t.paymentMethodTipo = QStringLiteral("CREDITO");
    t.status = PS::APPROVED;
    t.providerOrderId = QStringLiteral("ord-1");
    t.providerTransactionId = QStringLiteral("stx-1");
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(t);
    }
    VendaPagamentoModel p = pagamento(QStringLiteral("Cartão de Crédito"), 2500);
    p.tipoIntegracao = QStringLiteral("1");
    p.paymentTransactionId = t.id;
    return vender({p});
  }

  // A return of the one unit of p2 (R$ 5,00) with its refund left owed.
  QString devolverP2(const VendaModel& v) {
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.motivo = QStringLiteral("Defeito");
    d.formaReembolso = QStringLiteral("DINHEIRO");
    d.usuarioNome = QStringLiteral("Olga");
    for (const VendaItemModel& i : v.itens)
      if (i.produtoId == QStringLiteral("p2")) {
        ItemDevolucaoModel l;
        l.vendaItemId = i.id;
        l.produtoId = i.produtoId;
        l.descricaoProduto = i.descricaoProduto;
        l.quantidadeVendida = i.quantidade;
        l.quantidadeDevolver = 1;
        l.quantidadeRecebida = 1;
        l.precoUnitarioCentavos = i.precoUnitarioCentavos;
        l.totalCentavos = 500;
        l.destinoEstoque = QStringLiteral("RETORNO_DISPONIVEL");
        d.itens << l;
      }
    d.valorTotalCentavos = 500;
    // in the act the return dialog asks
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")}, QStringLiteral("efetuar devoluções"));
    return ReversaoFinanceiraService(db(), &outbox).processarDevolucao(std::nullopt, std::nullopt, d, false).id;
  }

  static Resposta json(int status, const QByteArray& body, int atrasoMs = 0) {
    return {status, body, "application/json; charset=utf-8", atrasoMs};
  }
  QList<ProvedorPagamentoStandIn::Pedido> estornosPedidos() {
    return stone.pedidos("POST", QStringLiteral("/v1/pos/transactions/stx-1/refund"));
  }
  QString statusTransacao(const QString& id) {
    return db()
        ->rawQuery("SELECT status FROM payment_transactions WHERE id = ?", {id})
        .value(0)
        .value("status")
        .toString();
  }
  qint64 devolucoesCaixa() {
    return contar("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'");
  }

  ManualClock relogio{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  ProvedorPagamentoStandIn stone;
  std::unique_ptr<PagamentoAcompanhamentoService> acomp;
  std::unique_ptr<PagamentoHubService> hub;
  std::unique_ptr<EstornoPagamentoHub> porHub;
  QTemporaryDir logs_;
  QString fraseAntes_;
};

const QByteArray kEstornado = R"({"status":"REFUNDED","transaction_id":"stx-1","amount":2500})";

// A card sale partly returned, its refund still owed, then cancelled: the card's whole refund
// gives the customer the sale's total once; what the return owed is settled by it and can no
// longer be paid from a drawer.
TEST_F(CancelamentoPeloProvedorTest, AReturnOwedBeforeTheCancellationIsSettledByTheCardsRefund) {
  const VendaModel v = venderNoCartao();
  const QString devolucao = devolverP2(v);
  ASSERT_EQ(contar("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucao}), 500);
  ASSERT_EQ(contar("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ? AND status = 'PENDENTE'", {devolucao}), 1);
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado));
  CancellationOrchestrator o(depsHub());
  const CancelamentoVendaModel r = executar(o, v.id);

  EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  EXPECT_EQ(estornosPedidos().size(), 1);
  EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("REFUNDED"));
  EXPECT_EQ(devolucoesCaixa(), 0);
  EXPECT_EQ(contar("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucao}), 0);
  EXPECT_EQ(db()->rawQuery("SELECT status_reembolso FROM devolucoes_venda WHERE id = ?", {devolucao})
                .value(0)
                .value("status_reembolso")
                .toString(),
            QStringLiteral("ESTORNADO_CARTAO"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar WHERE origem_id = ? AND status = 'CANCELADO' AND "
                   "saldo_centavos = 0",
                   {devolucao}),
            1);
  EXPECT_GE(naFilaCom(QStringLiteral("contas_pagar"), QStringLiteral("CANCELADO")), 1);
  // the refunds screen can no longer pay it
  EXPECT_THROW(ReversaoFinanceiraService(db(), &outbox)
                   .executarReembolsoPendente(devolucao, caixa, 500, operador.id, operador.nome, std::nullopt),
               AppException);
  EXPECT_EQ(devolucoesCaixa(), 0);
}

// Paying the owed refund is refused while the card is being refunded by a cancellation, and a
// cancellation refuses a sale whose return paid the card's part from a drawer already.
TEST_F(CancelamentoPeloProvedorTest, AnOwedRefundAndTheCardsRefundNeverBothPay) {
  const VendaModel v = venderNoCartao();
  const QString devolucao = devolverP2(v);
  ReversaoFinanceiraService servico(db(), &outbox);
  // the cancellation's refund timed out: the card may have been refunded
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado, 1500));
  CancellationOrchestrator o(depsHub());
  EXPECT_EQ(executar(o, v.id).status, StatusCancelamentoVenda::RECONCILIATION_REQUIRED);
  try {
    servico.executarReembolsoPendente(devolucao, caixa, 500, operador.id, operador.nome, std::nullopt);
    ADD_FAILURE() << "paid while the card refund is uncertain";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("estornado por um cancelamento"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(contar("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucao}), 500);
  EXPECT_EQ(devolucoesCaixa(), 0);
}

TEST_F(CancelamentoPeloProvedorTest, AReturnPaidFromTheDrawerBlocksTheCardsWholeRefund) {
  const VendaModel v = venderNoCartao();
  const QString devolucao = devolverP2(v);
  {
    // the owed refund paid from the open drawer first, in the act the refunds screen asks
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")},
                                                 QStringLiteral("efetuar o reembolso da devolução"));
    ReversaoFinanceiraService(db(), &outbox)
        .executarReembolsoPendente(devolucao, caixa, 500, operador.id, operador.nome, std::nullopt);
  }
  ASSERT_EQ(devolucoesCaixa(), 500);
  CancellationOrchestrator o(depsHub());
  const CancellationPlan plano = o.montarPlanoCancelamento(v.id);
  ASSERT_TRUE(plano.isBlocked());
  EXPECT_TRUE(plano.blockingReasons().join(" ").contains(QStringLiteral("R$ 5,00")))
      << plano.blockingReasons().join(" ").toStdString();
  EXPECT_THROW(o.executarCancelamento(caixa, plano, "x", "Cliente desistiu", operador, std::nullopt, {}),
               OperationPolicyViolationException);
  EXPECT_TRUE(estornosPedidos().isEmpty());
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("FINALIZADA"));
}

// A refund whose answer was lost keeps everything back; the retry asks Stone first, and only a
// refund confirmed by it gives stock back and ends the cancellation.
struct CasoRetentativa {
  const char* nome;
  QByteArray ordem;       // Stone's order as read on the retry
  int estornosNoRetry;    // refund requests the retry sends
  bool terminaCancelada;  // after the retry
};

class RetentativaDeEstornoTest : public CancelamentoPeloProvedorTest,
                                 public ::testing::WithParamInterface<CasoRetentativa> {};

TEST_P(RetentativaDeEstornoTest, ARefundThatTimedOutIsAskedAboutThenAskedAgainUnderTheSameKey) {
  const CasoRetentativa& c = GetParam();
  const VendaModel v = venderNoCartao();
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado, 1500));
  CancellationOrchestrator o(depsHub());
  const CancelamentoVendaModel primeira = executar(o, v.id);
  ASSERT_EQ(primeira.status, StatusCancelamentoVenda::RECONCILIATION_REQUIRED);
  EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("RECONCILIATION_REQUIRED"));
  EXPECT_DOUBLE_EQ(estoque("p1"), 8);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));

  stone.enfileirar("GET", "/v1/pos/orders/ord-1", json(200, c.ordem));
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado));
  const CancelamentoVendaModel segunda = executar(o, v.id);
  const auto pedidos = estornosPedidos();
  ASSERT_EQ(pedidos.size(), 1 + c.estornosNoRetry);
  EXPECT_EQ(stone.pedidos("GET", "/v1/pos/orders/ord-1").size(), 1);
  EXPECT_FALSE(pedidos.first().header("X-Idempotency-Key").isEmpty());
  EXPECT_EQ(pedidos.last().header("X-Idempotency-Key"), pedidos.first().header("X-Idempotency-Key"));
  if (c.terminaCancelada) {
    EXPECT_EQ(segunda.status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
    EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("REFUNDED"));
    EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  } else {
    EXPECT_EQ(segunda.status, StatusCancelamentoVenda::RECONCILIATION_REQUIRED);
    EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));
    EXPECT_DOUBLE_EQ(estoque("p1"), 8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, RetentativaDeEstornoTest,
    ::testing::Values(CasoRetentativa{"PagamentoAindaAtivo", R"({"id":"ord-1","status":"PAID"})", 1, true},
                      CasoRetentativa{"PrimeiroPedidoValeu", R"({"id":"ord-1","status":"REFUNDED","amount":2500})", 0,
                                      true},
                      // a refunded read that does not say how much is no proof of this refund
                      CasoRetentativa{"EstornadoSemValor", R"({"id":"ord-1","status":"REFUNDED"})", 0, false},
                      CasoRetentativa{"EstornadoSemNome", R"({"status":"REFUNDED","amount":2500})", 0, false},
                      CasoRetentativa{"AindaIncerto", R"({"id":"ord-1","status":"SOMETHING"})", 0, false}),
    [](const ::testing::TestParamInfo<CasoRetentativa>& i) { return std::string(i.param.nome); });

// A cancellation killed while its card refund was at Stone leaves the approval taken (REFUNDING,
// named and timed) and its run stopped. Another terminal's cancellation later takes the refund
// into its plan: within the claim's time it waits, nothing asked; after it, Stone is asked first,
// and the run completes only once the card is known refunded, by one request at most.
struct CasoCorte {
  const char* nome;
  bool caducou;           // the claim's time passed before the next cancellation
  const char* ordem;      // Stone's order as then read; none: Stone does not answer
  int estornos;           // refund requests the next cancellation sends
  bool terminaCancelada;  // the next cancellation completes
};

class CorteNoEstornoTest : public CancelamentoPeloProvedorTest, public ::testing::WithParamInterface<CasoCorte> {};

TEST_P(CorteNoEstornoTest, ACancellationCutWhileItsRefundRanIsFinishedByTheNextOneNeverWithoutIt) {
  const CasoCorte& c = GetParam();
  const VendaModel v = venderNoCartao();
  {
    // what the killed terminal left: the approval taken for its refund, and nothing after
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(hub->transacoes().tomarParaEstorno(QStringLiteral("tx-cartao"), PS::APPROVED, std::nullopt,
                                                   {QStringLiteral("SOLICITACAO_ESTORNO"), QStringLiteral("x")},
                                                   QStringLiteral("terminal-morto/4242"), relogio.now()));
  }
  if (c.caducou) relogio.advanceSecs(600);
  if (c.ordem) stone.fixar("GET", "/v1/pos/orders/ord-1", json(200, c.ordem));
  stone.fixar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado));
  CancellationOrchestrator o(depsHub());
  const CancellationPlan plano = o.montarPlanoCancelamento(v.id);
  int passosDeEstorno = 0;
  for (const auto& e : plano.etapas)
    if (e.type == TipoEtapaCancelamentoVenda::PAYMENT_REFUND) ++passosDeEstorno;
  EXPECT_EQ(passosDeEstorno, 1);
  const CancelamentoVendaModel r = executar(o, v.id);
  EXPECT_EQ(estornosPedidos().size(), c.estornos);
  EXPECT_EQ(stone.pedidos("GET", "/v1/pos/orders/ord-1").size(), c.caducou ? 1 : 0);
  if (c.terminaCancelada) {
    EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
    EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("REFUNDED"));
    EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  } else {
    EXPECT_EQ(r.status, StatusCancelamentoVenda::RECONCILIATION_REQUIRED);
    EXPECT_NE(statusVenda(v.id), QStringLiteral("CANCELADA"));
    EXPECT_DOUBLE_EQ(estoque("p1"), 8);
    EXPECT_NE(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("REFUNDED"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cortes, CorteNoEstornoTest,
                         ::testing::Values(CasoCorte{"AindaNoPrazo", false, nullptr, 0, false},
                                           CasoCorte{"StoneNaoEstornou", true, R"({"id":"ord-1","status":"PAID"})", 1,
                                                     true},
                                           CasoCorte{"StoneJaEstornou", true,
                                                     R"({"id":"ord-1","status":"REFUNDED","amount":2500})", 0, true},
                                           CasoCorte{"StoneCalada", true, nullptr, 0, false}),
                         [](const ::testing::TestParamInfo<CasoCorte>& i) { return std::string(i.param.nome); });

// Stone will not cancel a charge still open at its machine (it was paid meanwhile): the run
// gives nothing back and is not complete; the charge read back is refunded by the retry.
TEST_F(CancelamentoPeloProvedorTest, ACancelTheMachineRefusesHoldsTheRunBack) {
  const VendaModel v = vender({pagamento(QStringLiteral("Dinheiro"), 2500)});
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx-aberta");
  t.idempotencyKey = QStringLiteral("idem-aberta");
  t.empresaId = QStringLiteral("empresa-principal");
  t.provider = PaymentProviderType::STONE;
  t.amountCents = 2500;
  t.status = PS::PROCESSING;
  t.saleId = v.id;
  t.providerOrderId = QStringLiteral("ord-1");
  t.providerTransactionId = QStringLiteral("stx-1");
  {
    const auto preparo = preparoDoTeste();
    hub->transacoes().save(t);
  }
  stone.enfileirar("POST", "/v1/pos/orders/ord-1/cancel", json(409, R"({"error":"order already paid"})"));
  stone.enfileirar("GET", "/v1/pos/orders/ord-1",
                   json(200, R"({"id":"ord-1","status":"PAID","transaction_id":"stx-1"})"));
  CancellationOrchestrator o(depsHub());
  const qint64 esperadoAntes = contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa});
  const CancelamentoVendaModel r = executar(o, v.id);

  EXPECT_NE(r.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));
  EXPECT_DOUBLE_EQ(estoque("p1"), 8);
  EXPECT_EQ(devolucoesCaixa(), 0);
  EXPECT_EQ(contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa}), esperadoAntes);
  EXPECT_EQ(statusTransacao(t.id), QStringLiteral("APPROVED"));
  EXPECT_EQ(etapasPorTipo(r.id).value("PAYMENT_CANCEL").value("status").toString(), QStringLiteral("FAILED"));

  // the retry refunds the paid charge, then gives the rest back
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado));
  const CancelamentoVendaModel segunda = executar(o, v.id);
  EXPECT_EQ(segunda.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(statusTransacao(t.id), QStringLiteral("REFUNDED"));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  EXPECT_EQ(devolucoesCaixa(), 2500);
}

// Cash goes back only from this computer's open drawer: with none open, the sale's closed
// session is left as it was and the cancellation waits for a drawer.
TEST_F(CancelamentoPeloProvedorTest, ACashRefundWithNoOpenDrawerNeverWritesAClosedSession) {
  const VendaModel v = vender({pagamento(QStringLiteral("Dinheiro"), 2500)});
  {
    const auto preparo = preparoDoTeste();
    CaixaRepository(db(), outbox).recalcularTotaisCaixa(caixa);
    db()->rawUpdate(
        "UPDATE caixas SET status = 'FECHADO', valor_fechamento_informado_centavos = valor_esperado_centavos, "
        "diferenca_centavos = 0 WHERE id = ? AND status = 'ABERTO'",
        {caixa});
  }
  const DbRow antes = db()->rawQuery("SELECT * FROM caixas WHERE id = ?", {caixa}).value(0);
  CancellationOrchestrator o(deps());
  const CancelamentoVendaModel r = o.executarCancelamento(std::nullopt, o.montarPlanoCancelamento(v.id), "x",
                                                          "Cliente desistiu", operador, std::nullopt, {});

  EXPECT_NE(r.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(devolucoesCaixa(), 0);
  const DbRow depois = db()->rawQuery("SELECT * FROM caixas WHERE id = ?", {caixa}).value(0);
  for (const char* campo : {"status", "valor_esperado_centavos", "valor_fechamento_informado_centavos",
                            "diferenca_centavos", "devolucoes_centavos"})
    EXPECT_EQ(depois.value(campo), antes.value(campo)) << campo;
  const DbRow etapa = etapasPorTipo(r.id).value("CASH_REVERSAL");
  EXPECT_EQ(etapa.value("status").toString(), QStringLiteral("FAILED"));
  EXPECT_TRUE(etapa.value("error_message").toString().contains(QStringLiteral("Nenhum caixa aberto")));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("RECONCILIACAO_NECESSARIA"));

  // a drawer opened: the retry pays from it
  {
    const auto preparo = preparoDoTeste();
    db()->insert("caixas", {{"id", "caixa-hoje"},
                            {"data_abertura", "2026-01-02T08:00:00.000Z"},
                            {"valor_abertura_centavos", 10000},
                            {"status", "ABERTO"},
                            {"filial_id", "filial-matriz"}});
  }
  const CancelamentoVendaModel segunda =
      o.executarCancelamento(QStringLiteral("caixa-hoje"), o.montarPlanoCancelamento(v.id), "x", "Cliente desistiu",
                             operador, std::nullopt, {});
  EXPECT_EQ(segunda.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(contar("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO' AND "
                   "caixa_id = 'caixa-hoje'"),
            2500);
  EXPECT_EQ(db()->rawQuery("SELECT * FROM caixas WHERE id = ?", {caixa}).value(0).value("valor_esperado_centavos"),
            antes.value("valor_esperado_centavos"));
}

}  // namespace

// The card's refund inside a cancellation is the cancellation's: a cashier of the counter's
// default profile, released by a supervisor to cancel, gets the card refunded. The same refund
// asked by that cashier by itself, or named a cancellation's while none is under way, or as
// the sale being made once the sale is finished, needs the refund's own right and reaches no
// machine.
TEST_F(CancelamentoPeloProvedorTest, AReleasedCancellationRefundsTheCashiersCardAndARefundAloneNeedsItsRight) {
  auto d = db();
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
  const UsuarioModel cida = usuario("cida", "role-operador-caixa");
  const UsuarioModel chefe = usuario("chefe", "role-supervisor");
  const VendaModel v = venderNoCartao();
  const PagamentoTransacaoModel t = *hub->transacoes().getById(QStringLiteral("tx-cartao"));
  AuditContext::setUsuario(cida.empresaId, std::nullopt, cida.id, cida.nome);

  for (OrigemReversao origem :
       {OrigemReversao::avulsa, OrigemReversao::cancelamentoDaVenda, OrigemReversao::vendaEmCurso}) {
    SCOPED_TRACE(static_cast<int>(origem));
    try {
      hub->estornarTransacao(t, origem, QStringLiteral("Troca"));
      ADD_FAILURE() << "refunded without the right";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), GuardaDeAcesso::kCodigoRecusa);
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("PAYMENT_REFUND"))) << e.mensagem().toStdString();
    }
  }
  EXPECT_TRUE(estornosPedidos().isEmpty());
  EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("APPROVED"));

  AutorizacaoSupervisorService::Pedido p;
  p.operacao = p.permissaoCodigo = QStringLiteral("SALE_CANCEL");
  p.supervisorLogin = QStringLiteral("chefe");
  p.senha = QStringLiteral("chefe-senha1");
  const auto liberada = AutorizacaoSupervisorService::instance().autorizar(p, cida);
  ASSERT_TRUE(liberada.success) << liberada.message.toStdString();
  stone.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(200, kEstornado));
  CancellationOrchestrator o(depsHub());
  const CancelamentoVendaModel r =
      o.executarCancelamento(caixa, o.montarPlanoCancelamento(v.id), "Cliente desistiu", "Cliente desistiu", cida,
                             chefe, [](const CancellationProgressEvent&) { return true; });
  AuditContext::clear();
  EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(estornosPedidos().size(), 1);
  EXPECT_EQ(statusTransacao(QStringLiteral("tx-cartao")), QStringLiteral("REFUNDED"));
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
}
