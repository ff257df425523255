// Sale returns with their stock, receivable, cash, cash-book and payable effects, and the
// later payment of an owed refund, over a real local file.
#include "venda_fixture.h"

#include <future>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "support/preparo_do_teste.h"

namespace {

// Records returns of finished sales and payments of owed refunds through
// ReversaoFinanceiraService, then reads the tables and the outbox queue back to check the effects.
// A test first creates products and a sale directly in the tables, builds a request with
// devolucao() and linha(), and sends it through servico(), which puts the required right in force
// around the call. For refusals, erroDe() turns the exception into its message and retrato() gives
// a snapshot to compare before and after. Money is in whole centavos, while quantities may be
// fractions.
class ReversaoTest : public VendaFixture {
 protected:
  // The return and the later refund as their screens call them: inside the act of the right the
  // return dialog and the refunds screen ask, on the thread that writes.
  class NoAtoDaDevolucao {
   public:
    explicit NoAtoDaDevolucao(ReversaoFinanceiraService s) : s_(std::move(s)) {}
    DevolucaoVendaModel processarDevolucao(const std::optional<QString>& autorizadorNome,
                                           const std::optional<QString>& caixaId, const DevolucaoVendaModel& devolucao,
                                           bool devolverAoCaixa) const {
      // The scope object has to be a named local: it lives until the method returns, so the right
      // covers the whole service call. An unnamed temporary would end before the call began.
      const auto ato =
          EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")}, QStringLiteral("efetuar devoluções"));
      return s_.processarDevolucao(autorizadorNome, caixaId, devolucao, devolverAoCaixa);
    }
    void executarReembolsoPendente(const QString& devolucaoId, const QString& caixaId, qint64 valorCentavos,
                                   const std::optional<QString>& usuarioId, const QString& usuarioNome,
                                   const std::optional<QString>& autorizadorNome) const {
      // Paying the refund later runs under the same SALE_RETURN right as the return; only the
      // description of the act differs.
      const auto ato = EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")},
                                                   QStringLiteral("efetuar o reembolso da devolução"));
      s_.executarReembolsoPendente(devolucaoId, caixaId, valorCentavos, usuarioId, usuarioNome, autorizadorNome);
    }

   private:
    ReversaoFinanceiraService s_;
  };
  // Each call builds a new service over the same database and outbox, so what one call leaves for
  // the next is what it stored. The service gets the address of the fixture's outbox, where tests
  // read the queued writes or make one fail.
  NoAtoDaDevolucao servico() { return NoAtoDaDevolucao(ReversaoFinanceiraService(db(), &outbox)); }

  // A finished sale of `linhas` (product, quantity, unit price, discount) in the default
  // warehouse, with `fiado` of it owed on one receivable per value.
  void venda(const QString& id, const QList<std::tuple<QString, double, qint64, qint64>>& linhas,
             const QList<qint64>& fiado = {}, const QString& caixa = QStringLiteral("caixa-venda")) {
    qint64 total = 0;
    int n = 0;
    auto d = db();
    QList<QVariantMap> itens;
    for (const auto& [produtoId, qtd, preco, desconto] : linhas) {
      // The product of quantity and price is cut to whole centavos before the discount comes off:
      // 3 units at 1000 with a discount of 300 give 2700.
      const qint64 t = static_cast<qint64>(qtd * preco) - desconto;
      total += t;
      // Line ids are the sale id plus a counter from 0, so the second line of v1 is v1-l1. Tests
      // name lines by these ids, which makes the order of `linhas` matter.
      itens << QVariantMap{{"id", QStringLiteral("%1-l%2").arg(id).arg(n++)},
                           {"venda_id", id},
                           {"produto_id", produtoId},
                           {"codigo_produto", produtoId},
                           {"descricao_produto", QStringLiteral("Produto ") + produtoId},
                           {"quantidade", qtd},
                           {"preco_unitario_centavos", preco},
                           {"desconto_centavos", desconto},
                           {"total_centavos", t}};
    }
    // The session is created only when it does not exist yet, so several sales can share it. It is
    // stored as FECHADO, which keeps the sale's own session from paying a refund.
    if (contar("SELECT COUNT(*) FROM caixas WHERE id = ?", {caixa}) == 0) {
      const auto preparo = preparoDoTeste();
      d->insert("caixas", {{"id", caixa},
                           {"data_abertura", "2026-12-01T07:00:00.000Z"},
                           {"valor_abertura_centavos", 0},
                           {"status", "FECHADO"},
                           {"filial_id", "filial-matriz"}});
    }
    {
      const auto preparo = preparoDoTeste();
      // The sale goes in before its lines and receivables, which refer to its id. Subtotal and
      // total are equal because the discounts were already taken off line by line. Stock is not
      // touched here, so a product keeps its starting quantity after being sold.
      d->insert("vendas", {{"id", id},
                           {"numero_venda", "000042"},
                           {"data_hora", "2026-12-01T10:00:00.000Z"},
                           {"subtotal_centavos", total},
                           {"total_centavos", total},
                           {"status", "FINALIZADA"},
                           {"caixa_id", caixa},
                           {"armazem_id", armazem},
                           {"filial_id", "filial-matriz"}});
    }
    {
      const auto preparo = preparoDoTeste();
      for (const auto& i : itens) d->insert("venda_itens", i);
    }
    int c = 0;
    for (qint64 v : fiado) {
      const auto preparo = preparoDoTeste();
      // The counter goes up while the id is built, and braced lists are evaluated left to right,
      // so the due date sees the new value: v1-cr0 falls due on 2026-12-11 and v1-cr1 on
      // 2026-12-12.
      d->insert("contas_receber", {{"id", QStringLiteral("%1-cr%2").arg(id).arg(c++)},
                                   {"descricao", "Fiado"},
                                   {"venda_id", id},
                                   {"valor_centavos", v},
                                   {"data_emissao", "2026-12-01T10:00:00.000Z"},
                                   {"data_vencimento", QStringLiteral("2026-12-%1T10:00:00.000Z").arg(10 + c)},
                                   {"status", "PENDENTE"},
                                   {"criado_em", "2026-12-01T10:00:00.000Z"}});
    }
  }

  // With `valor` left at 0 the recorded value comes from the lines: returning 6 units worth 6000
  // that way leaves 4000 of a 10000 sale.
  static DevolucaoVendaModel devolucao(const QString& vendaId, const QList<ItemDevolucaoModel>& itens,
                                       qint64 valor = 0) {
    DevolucaoVendaModel d;
    d.vendaId = vendaId;
    d.numeroVenda = QStringLiteral("000042");
    d.usuarioId = QStringLiteral("u1");
    d.usuarioNome = QStringLiteral("Ana");
    d.motivo = QStringLiteral("Produto com Defeito");
    d.itens = itens;
    d.valorTotalCentavos = valor;
    return d;
  }

  // The total is taken as given and not worked out from the quantity, so a test can build a line
  // whose value does not fit, such as 4 units for 4001.
  static ItemDevolucaoModel linha(const QString& vendaItemId, const QString& produtoId, double qtd, qint64 total) {
    ItemDevolucaoModel i;
    i.vendaItemId = vendaItemId;
    i.produtoId = produtoId;
    i.codigoProduto = produtoId;
    i.descricaoProduto = QStringLiteral("Produto ") + produtoId;
    i.quantidadeDevolver = qtd;
    i.quantidadeRecebida = qtd;
    i.totalCentavos = total;
    return i;
  }

  // An empty result means that nothing was refused, so comparing it with an expected message also
  // fails when the call goes through. Other kinds of exception are not caught and fail the test.
  QString erroDe(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  }

  // Everything a return may write, to show that a refusal wrote none of it.
  QString retrato() {
    // Every query yields one whole number. Quantities are multiplied by 1000 so that a change of
    // half a unit shows as 500, and COALESCE turns the NULL of a sum over no rows into 0.
    QStringList partes;
    for (const char* sql : {"SELECT COUNT(*) FROM devolucoes_venda", "SELECT COUNT(*) FROM devolucao_itens",
                            "SELECT COUNT(*) FROM movimentacoes_estoque", "SELECT COUNT(*) FROM movimentacoes_caixa",
                            "SELECT COUNT(*) FROM livro_caixa", "SELECT COUNT(*) FROM contas_pagar",
                            "SELECT COALESCE(SUM(valor_centavos), 0) FROM contas_receber WHERE status = 'PENDENTE'",
                            "SELECT CAST(SUM(estoque) * 1000 AS INTEGER) FROM produtos",
                            "SELECT CAST(SUM(quantidade) * 1000 AS INTEGER) FROM armazem_estoque_saldos",
                            "SELECT COUNT(*) FROM audit_logs WHERE entidade_tipo = 'devolucao_venda'",
                            "SELECT COALESCE(SUM(valor_reembolsado_centavos), 0) FROM devolucoes_venda"})
      partes << QString::number(contar(QString::fromLatin1(sql)));
    return partes.join(QLatin1Char('/'));
  }
};

TEST_F(ReversaoTest, APartialReturnReducesTheReceivablePaysFromTheOpenSessionAndQueuesEveryWrite) {
  produto("p1", 10);
  const QString caixa = abrirCaixa();
  // 10,000: 5,000 paid in cash, 5,000 owed
  venda("v1", {{"p1", 10, 1000, 0}}, {5000});
  // the first 3,000 come off what is owed: nothing is paid out
  const DevolucaoVendaModel a =
      servico().processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l0", "p1", 3, 3000)}, 3000), true);
  EXPECT_EQ(a.valorReembolsadoCentavos, 0);
  EXPECT_EQ(a.valorPendenteCentavos, 0);
  // A session was passed in, but no cash left it, so the return is not tied to it.
  EXPECT_FALSE(a.caixaId.has_value());
  DbRow cr = db()->rawQuery("SELECT * FROM contas_receber WHERE id = 'v1-cr0'").value(0);
  EXPECT_EQ(cr.value("valor_centavos").toLongLong(), 2000);
  EXPECT_EQ(cr.value("observacao").toString(), QStringLiteral("Abatido R$ 30,00 por devolução de item"));
  EXPECT_EQ(cr.value("status").toString(), QStringLiteral("PENDENTE"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  // The queue is emptied so that the checks at the end count only the writes of the second return.
  fila.clear();

  // the next 3,000: 2,000 settle the debt, 1,000 come back from the open session
  const DevolucaoVendaModel d =
      servico().processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l0", "p1", 3, 3000)}, 3000), true);
  EXPECT_EQ(d.statusReembolso, QStringLiteral("CONCLUIDO"));
  EXPECT_EQ(d.valorReembolsadoCentavos, 1000);
  EXPECT_EQ(d.valorPendenteCentavos, 0);
  EXPECT_EQ(d.caixaId, caixa);
  // Six of the ten units are back by now, so the return is still partial.
  EXPECT_FALSE(d.isTotal);
  cr = db()->rawQuery("SELECT * FROM contas_receber WHERE id = 'v1-cr0'").value(0);
  EXPECT_EQ(cr.value("status").toString(), QStringLiteral("CANCELADO"));
  // The first return wrote no cash movement, so the first row is the one made by this return.
  const DbRow mov = db()->rawQuery("SELECT * FROM movimentacoes_caixa").value(0);
  EXPECT_EQ(mov.value("tipo").toString(), QStringLiteral("DEVOLUCAO"));
  EXPECT_EQ(mov.value("valor_centavos").toLongLong(), 1000);
  EXPECT_EQ(mov.value("referencia_id").toString(), d.id);
  // The session also keeps its own sum of returns, which has to agree with the cash movement.
  EXPECT_EQ(contar("SELECT devolucoes_centavos FROM caixas WHERE id = ?", {caixa}), 1000);
  const DbRow livro = db()->rawQuery("SELECT * FROM livro_caixa").value(0);
  EXPECT_EQ(livro.value("tipo").toString(), QStringLiteral("SAIDA"));
  EXPECT_EQ(livro.value("valor_centavos").toLongLong(), 1000);
  EXPECT_EQ(livro.value("id").toString(), d.livroCaixaId.value_or(QString()));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  // 10 in stock plus two returns of 3 make 16. The product total and the warehouse balance must
  // move together.
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 16);
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 16);
  const DbRow ledger = db()->rawQuery("SELECT * FROM movimentacoes_estoque WHERE origem_id = ?", {d.id}).value(0);
  // The stock entry has the cancellation type even though the sale was only partly returned;
  // origem_id tells which return it belongs to.
  EXPECT_EQ(ledger.value("tipo").toString(), QStringLiteral("CANCELAMENTO_VENDA"));
  EXPECT_EQ(ledger.value("origem_id").toString(), d.id);
  EXPECT_EQ(ledger.value("motivo").toString(),
            QStringLiteral("Devolução Venda #000042 (RETORNO_DISPONIVEL): Produto com Defeito"));
  const DbRow dv = db()->rawQuery("SELECT * FROM devolucoes_venda WHERE id = ?", {d.id}).value(0);
  EXPECT_EQ(dv.value("status_reembolso").toString(), QStringLiteral("CONCLUIDO"));
  // The record keeps two sessions apart: caixa_origem_id is where the sale was made, caixa_id is
  // where the refund was paid.
  EXPECT_EQ(dv.value("caixa_origem_id").toString(), QStringLiteral("caixa-venda"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucao_itens WHERE devolucao_id = ?", {d.id}), 1);
  EXPECT_TRUE(db()->rawQuery("SELECT observacao FROM vendas WHERE id = 'v1'")
                  .value(0)
                  .value("observacao")
                  .toString()
                  .contains(QStringLiteral("• Valor: R$ 30,00 • Motivo: Produto com Defeito]")));
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_tipo = 'devolucao_venda' AND entidade_id = ?", {d.id}), 1);
  // every write reaches the server, from inside the return's own transaction
  for (const char* t : {"devolucoes_venda", "devolucao_itens", "movimentacoes_estoque", "contas_receber",
                        "movimentacoes_caixa", "livro_caixa", "vendas"})
    EXPECT_EQ(daTabela(QString::fromLatin1(t)).size(), 1) << t;
  EXPECT_EQ(daTabela("vendas").first().operacao, QStringLiteral("UPDATE"));
  // The queued row already carries the status reached in this return, not the one it had before.
  EXPECT_EQ(daTabela("contas_receber").first().row.value("status").toString(), QStringLiteral("CANCELADO"));
}

TEST_F(ReversaoTest, AFailureAnywhereLeavesNothingOfTheReturn) {
  produto("p1", 10);
  const QString caixa = abrirCaixa();
  venda("v1", {{"p1", 10, 1000, 0}});
  const QString antes = retrato();
  for (const char* tabela : {"devolucao_itens", "livro_caixa", "vendas"}) {
    // The hook throws when a row of the chosen table is queued, so each round breaks the return at
    // a different write. Nothing of this sale is owed, so the refund is paid in cash and a
    // livro_caixa row is queued; with a receivable covering the 3000 that round would never fail.
    outbox.aoEnfileirar = [&, tabela](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
      if (e.entity == QLatin1String(tabela)) throw AppException(QStringLiteral("falha simulada"));
    };
    EXPECT_EQ(erroDe([&] {
                servico().processarDevolucao(std::nullopt, caixa,
                                             devolucao("v1", {linha("v1-l0", "p1", 3, 3000)}, 3000), true);
              }),
              QStringLiteral("falha simulada"))
        << tabela;
    // The snapshot must be unchanged after each round, which also lets the next round start from
    // the same state.
    EXPECT_EQ(retrato(), antes) << tabela;
  }
}

TEST_F(ReversaoTest, WithoutAnOpenSessionTheRefundIsOwedAndPaidLaterInParts) {
  produto("p1", 10);
  venda("v1", {{"p1", 5, 1000, 0}});
  // The cash refund is asked for, but the session passed in is closed and no other is open. The
  // whole 5000 therefore becomes a payable instead of a cash movement.
  const DevolucaoVendaModel d = servico().processarDevolucao(
      std::nullopt, QStringLiteral("caixa-venda"), devolucao("v1", {linha("v1-l0", "p1", 5, 5000)}, 5000), true);
  EXPECT_EQ(d.statusReembolso, QStringLiteral("PENDENTE"));
  EXPECT_EQ(d.valorPendenteCentavos, 5000);
  EXPECT_FALSE(d.caixaId.has_value());
  // Asserted because the id is dereferenced below.
  ASSERT_TRUE(d.contaPagarId.has_value());
  const DbRow conta = db()->rawQuery("SELECT * FROM contas_pagar").value(0);
  EXPECT_EQ(conta.value("id").toString(), *d.contaPagarId);
  EXPECT_EQ(conta.value("valor_centavos").toLongLong(), 5000);
  EXPECT_EQ(conta.value("origem_tipo").toString(), QStringLiteral("REEMBOLSO_VENDA"));
  EXPECT_EQ(conta.value("status").toString(), QStringLiteral("PENDENTE"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa"), 0);
  EXPECT_EQ(daTabela("contas_pagar").size(), 1);

  const QString caixa = abrirCaixa();
  // Paying 2000 of 5000 leaves 3000 pending. The return stays PENDENTE while its payable becomes
  // PARTIALMENTE_PAGO, so the two records use different words for the same stage.
  servico().executarReembolsoPendente(d.id, caixa, 2000, QStringLiteral("u2"), QStringLiteral("Bia"),
                                      QStringLiteral("Gerente Carlos"));
  DbRow dv = db()->rawQuery("SELECT * FROM devolucoes_venda").value(0);
  EXPECT_EQ(dv.value("status_reembolso").toString(), QStringLiteral("PENDENTE"));
  EXPECT_EQ(dv.value("valor_pendente_centavos").toLongLong(), 3000);
  EXPECT_EQ(dv.value("valor_reembolsado_centavos").toLongLong(), 2000);
  EXPECT_EQ(dv.value("caixa_id").toString(), caixa);
  DbRow cp = db()->rawQuery("SELECT * FROM contas_pagar").value(0);
  EXPECT_EQ(cp.value("status").toString(), QStringLiteral("PARCIALMENTE_PAGO"));
  EXPECT_EQ(cp.value("valor_pago_centavos").toLongLong(), 2000);
  EXPECT_EQ(contar("SELECT devolucoes_centavos FROM caixas WHERE id = ?", {caixa}), 2000);
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? AND forma_pagamento_nome = 'DINHEIRO'", {d.id}), 1);

  // the payable already partly paid takes the rest too
  servico().executarReembolsoPendente(d.id, caixa, 3000, QStringLiteral("u2"), QStringLiteral("Bia"), std::nullopt);
  dv = db()->rawQuery("SELECT * FROM devolucoes_venda").value(0);
  EXPECT_EQ(dv.value("status_reembolso").toString(), QStringLiteral("CONCLUIDO"));
  EXPECT_EQ(dv.value("valor_pendente_centavos").toLongLong(), 0);
  // The last payment named no authoriser, and the name stored by the earlier one is kept.
  EXPECT_EQ(dv.value("autorizador_nome").toString(), QStringLiteral("Gerente Carlos"));
  cp = db()->rawQuery("SELECT * FROM contas_pagar").value(0);
  EXPECT_EQ(cp.value("status").toString(), QStringLiteral("PAGO"));
  EXPECT_EQ(cp.value("valor_pago_centavos").toLongLong(), 5000);
  // Each payment leaves its own cash movement; the second does not change the first.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa"), 2);
  EXPECT_EQ(daTabela("devolucoes_venda").size(), 3);  // the return, then each payment
  EXPECT_EQ(daTabela("livro_caixa").size(), 2);

  // Once the refund is complete the status alone refuses any further payment, even one of 100.
  EXPECT_EQ(erroDe([&] {
              servico().executarReembolsoPendente(d.id, caixa, 100, std::nullopt, QStringLiteral("Bia"), std::nullopt);
            }),
            QStringLiteral("Esta operação já foi integralmente reembolsada anteriormente (Status: CONCLUIDO). "
                           "Reembolso duplicado impedido."));
}

// The sale's session closed, the refund is paid from this terminal's open session: another
// terminal's open drawer (opened later, with cash enough) is never taken.
TEST_F(ReversaoTest, TheRefundOfAClosedSessionsSaleIsPaidFromThisTerminalsSessionOnly) {
  produto("p1", 10);
  venda("v1", {{"p1", 5, 1000, 0}});
  // Stores an open session for the given terminal directly in the table. The opening amount of
  // 100000 is far above the refunds, so a lack of cash can never be why a session is passed over.
  auto sessao = [&](const QString& id, const QVariant& terminal, const QString& abertura) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("caixas", {{"id", id},
                              {"data_abertura", abertura},
                              {"valor_abertura_centavos", 100000},
                              {"status", "ABERTO"},
                              {"terminal_id", terminal},
                              {"filial_id", "filial-matriz"}});
    }
  };
  // This session opens at 09:00 and the right one, added below, at 08:00. Choosing the latest open
  // session would therefore take the wrong drawer and fail the test.
  sessao("caixa-outro", "outro-terminal", "2026-12-02T09:00:00.000Z");
  const DevolucaoVendaModel semSessao = servico().processarDevolucao(
      std::nullopt, QStringLiteral("caixa-venda"), devolucao("v1", {linha("v1-l0", "p1", 2, 2000)}, 2000), true);
  // With only the other terminal's drawer open, the 2000 stay owed instead of being taken from it.
  EXPECT_EQ(semSessao.statusReembolso, QStringLiteral("PENDENTE"));
  EXPECT_FALSE(semSessao.caixaId.has_value());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa"), 0);

  // The session gets the id of this installation from DispositivoLocal, which makes it the one
  // that may pay. The id passed in the next call is still the closed session of the sale.
  sessao("caixa-deste", DispositivoLocal::obterOuCriar(db()), "2026-12-02T08:00:00.000Z");
  const DevolucaoVendaModel paga = servico().processarDevolucao(
      std::nullopt, QStringLiteral("caixa-venda"), devolucao("v1", {linha("v1-l0", "p1", 3, 3000)}, 3000), true);
  EXPECT_EQ(paga.caixaId.value_or(QString()), QStringLiteral("caixa-deste"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = 'caixa-deste'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = 'caixa-outro'"), 0);
  EXPECT_EQ(contar("SELECT devolucoes_centavos FROM caixas WHERE id = 'caixa-outro'"), 0);
}

TEST_F(ReversaoTest, ARefundPaymentOutsideThePendingBalanceOrSessionIsRefusedAndWritesNothing) {
  produto("p1", 10);
  venda("v1", {{"p1", 5, 1000, 0}});
  // Without a session and without asking for cash, the whole 5000 stays pending and becomes the
  // balance that the cases below are measured against.
  const DevolucaoVendaModel d = servico().processarDevolucao(
      std::nullopt, std::nullopt, devolucao("v1", {linha("v1-l0", "p1", 5, 5000)}, 5000), false);
  const QString aberto = abrirCaixa();
  const QString fechado = abrirCaixa(QStringLiteral("FECHADO"));
  // Taken after the return and the sessions are stored, so only what a refused payment writes
  // could change it.
  const QString antes = retrato();
  struct Caso {
    QString devolucaoId;
    QString caixa;
    qint64 valor;
    QString mensagem;
  };
  // Each case breaks one condition and keeps the others valid, so the message shows which check
  // refused it. The upper limit is tried one centavo above the balance, 5001 against 5000, and the
  // closed session with an amount that would otherwise fit.
  const QList<Caso> casos = {
      {d.id, aberto, 0, "Valor do reembolso deve ser maior que zero."},
      {d.id, aberto, -5, "Valor do reembolso deve ser maior que zero."},
      {d.id, aberto, 5001, "Valor a reembolsar (R$ 50,01) é maior que o saldo pendente (R$ 50,00)."},
      {d.id, fechado, 100,
       "O período de caixa selecionado não está aberto. Abra uma nova sessão de caixa para realizar o pagamento do "
       "reembolso."},
      {"nenhuma", aberto, 100, "Devolução nenhuma não encontrada."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(erroDe([&] {
                servico().executarReembolsoPendente(c.devolucaoId, c.caixa, c.valor, std::nullopt,
                                                    QStringLiteral("Bia"), std::nullopt);
              }),
              c.mensagem);
    EXPECT_EQ(retrato(), antes) << c.mensagem.toStdString();
  }
}

TEST_F(ReversaoTest, TheValueAndQuantitiesAreHeldToWhatIsLeftOfTheSale) {
  produto("p1", 10);
  produto("p2", 10);
  venda("v1", {{"p1", 6, 1000, 0}, {"p2", 4, 1000, 0}});  // 10,000
  const QString caixa = abrirCaixa();
  // 6,000 already returned: 4,000 left
  servico().processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l0", "p1", 6, 6000)}), true);
  // From here v1-l0 has nothing left to return and v1-l1 still has its 4 units, worth 4000.
  const QString antes = retrato();
  struct Caso {
    const char* nome;
    DevolucaoVendaModel dev;
    QString mensagem;
  };
  // The cases with a wrong quantity ask for 100, which is within the balance, so only the quantity
  // can be the reason. In the repeated line the request is added up as it is read: the first 3 of
  // 4 units leave 1, and the second 3 are refused against that 1,000, which is a quantity with
  // three decimals.
  const QList<Caso> casos = {
      {"acima do saldo", devolucao("v1", {linha("v1-l1", "p2", 4, 4001)}, 4001),
       "O valor da devolução (R$ 40,01) excede o saldo elegível restante (R$ 40,00)."},
      {"quantidade zero", devolucao("v1", {linha("v1-l1", "p2", 0, 0)}, 100),
       "A quantidade a devolver de \"Produto p2\" deve ser maior que zero."},
      {"quantidade negativa", devolucao("v1", {linha("v1-l1", "p2", -1, 0)}, 100),
       "A quantidade a devolver de \"Produto p2\" deve ser maior que zero."},
      {"linha já devolvida", devolucao("v1", {linha("v1-l0", "p1", 1, 1000)}),
       "O item \"Produto p1\" não pertence à venda #000042 ou já foi devolvido por inteiro."},
      {"duas vezes a mesma linha", devolucao("v1", {linha("v1-l1", "p2", 3, 3000), linha("v1-l1", "p2", 3, 3000)}),
       "A quantidade a devolver de \"Produto p2\" (3,000) excede o saldo disponível desta venda (1,000)."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(erroDe([&] { servico().processarDevolucao(std::nullopt, caixa, c.dev, true); }), c.mensagem) << c.nome;
    EXPECT_EQ(retrato(), antes) << c.nome;
  }
  // exactly what is left is accepted; then the sale is wholly returned
  EXPECT_EQ(servico()
                .processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l1", "p2", 4, 4000)}, 4000), true)
                .valorTotalCentavos,
            4000);
  // A new snapshot is needed because the accepted return has changed the tables. The request that
  // follows has no lines at all, and is refused because the sale has nothing left.
  const QString depois = retrato();
  EXPECT_EQ(erroDe([&] { servico().processarDevolucao(std::nullopt, caixa, devolucao("v1", {}), true); }),
            QStringLiteral("Esta venda #000042 já foi integralmente devolvida. Não há saldo elegível para devolução."));
  EXPECT_EQ(retrato(), depois);
}

// Whoever builds the lines, a fraction of a product sold by the unit is refused with nothing written;
// a product sold by weight takes it.
TEST_F(ReversaoTest, AFractionOfAUnitProductIsRefusedWhereTheReturnIsRecorded) {
  produto("p1", 10);
  produto("p2", 10);
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE produtos SET unidade = 'UN' WHERE id = 'p1'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE produtos SET unidade = 'KG' WHERE id = 'p2'"));
  }
  venda("v1", {{"p1", 2, 650, 0}, {"p2", 2, 1000, 0}});
  const QString caixa = abrirCaixa();
  const QString antes = retrato();
  // Half of 650 is 325, so the value fits the quantity and the unit of measure is the only reason
  // left to refuse. Half a kilo at 1000 passes with 500.
  EXPECT_EQ(erroDe([&] {
              servico().processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l0", "p1", 0.5, 325)}),
                                           true);
            }),
            QStringLiteral("O produto \"Produto p1\" tem unidade de medida \"UN\" e não aceita quantidade "
                           "fracionada (0,5)."));
  EXPECT_EQ(retrato(), antes);
  EXPECT_EQ(servico()
                .processarDevolucao(std::nullopt, caixa, devolucao("v1", {linha("v1-l1", "p2", 0.5, 500)}, 500), true)
                .valorTotalCentavos,
            500);
}

TEST_F(ReversaoTest, ATotalReturnOfAnOnAccountSaleCancelsTheReceivableAndOwesNothing) {
  produto("p1", 10);
  produto("p2", 10);
  const QString caixa = abrirCaixa();
  // The lines come to 2700 and 7000, and the single receivable of 9700 covers them all, so no part
  // of the sale was paid in cash.
  venda("v1", {{"p1", 3, 1000, 300}, {"p2", 7, 1000, 0}}, {9700});
  // the record asks for a total return but carries one line: every line left is returned
  DevolucaoVendaModel pedido = devolucao("v1", {linha("v1-l1", "p2", 1, 1000)});
  pedido.isTotal = true;
  const DevolucaoVendaModel d = servico().processarDevolucao(std::nullopt, caixa, pedido, true);
  EXPECT_TRUE(d.isTotal);
  ASSERT_EQ(d.itens.size(), 2);
  // The first line was not in the request. It comes back with its full quantity and its own
  // discount: 3000 less 300 is 2700.
  EXPECT_DOUBLE_EQ(d.itens.at(0).quantidadeDevolver, 3);
  EXPECT_EQ(d.itens.at(0).descontoCentavos, 300);
  EXPECT_EQ(d.itens.at(0).totalCentavos, 2700);
  EXPECT_DOUBLE_EQ(d.itens.at(1).quantidadeDevolver, 7);
  EXPECT_EQ(d.valorTotalCentavos, 9700);
  // The status is PENDENTE although the pending amount is 0, so the status by itself does not tell
  // that money is owed.
  EXPECT_EQ(d.statusReembolso, QStringLiteral("PENDENTE"));
  EXPECT_EQ(d.valorPendenteCentavos, 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  const DbRow cr = db()->rawQuery("SELECT * FROM contas_receber").value(0);
  EXPECT_EQ(cr.value("status").toString(), QStringLiteral("CANCELADO"));
  // Cancelling also fills deletado_em on the receivable and on the sale. The rows stay in their
  // tables and can still be read by a plain query.
  EXPECT_FALSE(cr.value("deletado_em").isNull());
  const DbRow v = db()->rawQuery("SELECT * FROM vendas WHERE id = 'v1'").value(0);
  EXPECT_EQ(v.value("status").toString(), QStringLiteral("CANCELADA"));
  EXPECT_FALSE(v.value("deletado_em").isNull());
  EXPECT_EQ(v.value("observacao").toString(), QStringLiteral("CANCELADA/DEVOLVIDA: Produto com Defeito"));
  // Stock goes up by the quantities sold, 10 + 3 and 10 + 7, and not by the single unit in the
  // request.
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 13);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p2'"), 17);
}

TEST_F(ReversaoTest, APartialReturnCancelsReceivablesInTurnAndReducesTheNext) {
  produto("p1", 10);
  venda("v1", {{"p1", 10, 1000, 0}}, {5000, 5000});
  // The 7000 cancel the first receivable of 5000, and the 2000 left over bring the second down to
  // 3000.
  servico().processarDevolucao(std::nullopt, std::nullopt, devolucao("v1", {linha("v1-l0", "p1", 7, 7000)}, 7000),
                               false);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_receber WHERE status = 'CANCELADO'"), 1);
  EXPECT_EQ(contar("SELECT valor_centavos FROM contas_receber WHERE status = 'PENDENTE'"), 3000);
  // nothing was paid in cash, so nothing is owed back
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  // Both receivables changed, so each has to be queued: the cancelled one and the reduced one.
  EXPECT_EQ(daTabela("contas_receber").size(), 2);
}

TEST_F(ReversaoTest, GoodsThatDoNotGoBackToStockLeaveADamageRowOnly) {
  produto("p1", 10);
  {
    const auto preparo = preparoDoTeste();
    // The balances are removed first, so that the later return to stock has to create the row
    // instead of updating one.
    db()->execute("DELETE FROM armazem_estoque_saldos");
  }
  venda("v1", {{"p1", 2, 1000, 0}});
  ItemDevolucaoModel avariado = linha("v1-l0", "p1", 1, 1000);
  // The destination decides the stock effect. With AVARIA the return still leaves an entry in the
  // stock ledger, but with quantity 0, and neither the product total nor the warehouse balance
  // changes.
  avariado.destinoEstoque = QStringLiteral("AVARIA");
  ItemDevolucaoModel bom = linha("v1-l0", "p1", 1, 1000);
  servico().processarDevolucao(std::nullopt, std::nullopt, devolucao("v1", {avariado}), false);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 10);
  const DbRow r = db()->rawQuery("SELECT * FROM movimentacoes_estoque").value(0);
  EXPECT_EQ(r.value("tipo").toString(), QStringLiteral("AVARIA"));
  EXPECT_DOUBLE_EQ(r.value("quantidade").toDouble(), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM armazem_estoque_saldos"), 0);
  // the warehouse without a balance row for the product gets one holding the returned unit
  servico().processarDevolucao(std::nullopt, std::nullopt, devolucao("v1", {bom}), false);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 11);
  // The new balance starts from nothing and holds just the returned unit, while the product total
  // goes from 10 to 11.
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 1);
}

TEST_F(ReversaoTest, TwoReturnsOfTheSameUnitsAtOnceNeverBothPass) {
  produto("p1", 10);
  venda("v1", {{"p1", 2, 1000, 0}});
  // the balance is read inside the return's own transaction: the second one sees the first
  auto devolver = [this] {
    try {
      servico().processarDevolucao(std::nullopt, std::nullopt, devolucao("v1", {linha("v1-l0", "p1", 2, 2000)}, 2000),
                                   false);
      return QString();
    } catch (const AppException& e) {
      return e.mensagem();
    }
  };
  // The async policy gives each call its own thread. With the default policy the calls could be
  // deferred and run one after the other inside get(), and the race would not be tested.
  auto a = std::async(std::launch::async, devolver);
  auto b = std::async(std::launch::async, devolver);
  const QStringList resultados = {a.get(), b.get()};
  // Either thread may come first, so the checks look for one success and one refusal in any order.
  EXPECT_EQ(resultados.count(QString()), 1);
  EXPECT_TRUE(resultados.contains(
      QStringLiteral("Esta venda #000042 já foi integralmente devolvida. Não há saldo elegível para devolução.")));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 1);
  // 10 + 2 is 12; had both returns passed, the stock would be 14 and there would be two payables.
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 12);
}

}  // namespace
