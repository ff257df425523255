// Values the screens refuse are refused by the layers below them too, whoever calls: the
// record of a sale and the counter's cart. Each refusal names the value and writes nothing.
#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/qtry_gtest.h"
#include "venda_fixture.h"

#include "core/app_exception.h"

#include <functional>
#include <limits>
#include "support/preparo_do_teste.h"

namespace {

// The fixture holds one operation scope for the whole test. As a member it is created after the
// VendaFixture base and destroyed before it, so the test body's direct repository writes all run
// inside it.
class VendaValidacaoTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

TEST_F(VendaValidacaoTest, TheRecordRefusesBadValuesAndWritesNothing) {
  produto("p1", 10);
  const QString caixa = abrirCaixa();
  // Each call builds a fresh, valid sale: one unit at 1000 centavos, paid with 1000 in cash. A
  // case can therefore spoil its own copy without affecting the next one.
  const auto base = [&] {
    VendaModel v = venda({item("p1", 1, 1000)}, caixa);
    v.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1000)};
    return v;
  };
  // A case is a label for failure output, a change that spoils the valid sale, and a fragment the
  // refusal must contain. Matching a fragment leaves the rest of the wording free to change.
  struct Caso {
    const char* nome;
    std::function<void(VendaModel&)> estragar;
    const char* trecho;  // what the message must name
  };
  // Only the line changes; the header totals stay as base() set them. A quantity of -3 therefore
  // also disagrees with the header, and the expected messages require the line's own values to be
  // reported first.
  const auto linha = [](VendaModel& v, double q, qint64 preco) {
    v.itens.first().quantidade = q;
    v.itens.first().precoUnitarioCentavos = preco;
  };
  const QList<Caso> casos = {
      {"quantidade zero", [&](VendaModel& v) { linha(v, 0, 1000); }, "Quantidade inválida"},
      {"quantidade negativa", [&](VendaModel& v) { linha(v, -3, 1000); }, "-3"},
      {"quantidade acima do limite", [&](VendaModel& v) { linha(v, 1e9, 1000); }, "99.999"},
      {"quantidade 1e300", [&](VendaModel& v) { linha(v, 1e300, 1000); }, "Quantidade inválida"},
      {"quantidade não numérica", [&](VendaModel& v) { linha(v, std::numeric_limits<double>::quiet_NaN(), 1000); },
       "não numérica"},
      {"preço negativo", [&](VendaModel& v) { linha(v, 1, -1000); }, "Preço unitário inválido"},
      {"desconto acima do subtotal",
       [](VendaModel& v) {
         // The total follows the discount, 1000 - 5000 = -4000, so the sums still agree and the
         // discount itself has to be what is refused.
         v.descontoCentavos = 5000;
         v.totalCentavos = -4000;
       },
       "Desconto de R$"},
      {"pago a menos",
       [](VendaModel& v) {
         // Paid and received amounts drop together to 1, so the payment agrees with itself and
         // fails only against the total of 1000.
         v.pagamentos.first().valorCentavos = 1;
         v.pagamentos.first().valorRecebidoCentavos = 1;
       },
       "não cobrem o total"},
      {"cartão acima do total, sem troco que o explique",
       [](VendaModel& v) {
         // The change adds up, 1100 - 1000 = 100, yet the sale must be refused because the payment
         // is PIX and not cash.
         v.pagamentos.first().formaPagamentoNome = QStringLiteral("PIX");
         v.pagamentos.first().valorCentavos = v.pagamentos.first().valorRecebidoCentavos = 1100;
         v.valorRecebidoCentavos = 1100;
         v.trocoCentavos = 100;
       },
       "passam do total"},
      {"sem lista de pagamentos, recebido a menos",
       [](VendaModel& v) {
         // With no payment list, the header's received amount is what gets compared with the
         // total. The expected text is singular here, "não cobre", against "não cobrem" for a
         // list.
         v.pagamentos.clear();
         v.valorRecebidoCentavos = 1;
       },
       "não cobre o total"},
      {"cabeçalho diferente das linhas", [](VendaModel& v) { v.subtotalCentavos = v.totalCentavos = 900; },
       "não é a soma dos itens"},
      {"total INT64_MAX", [](VendaModel& v) { v.totalCentavos = std::numeric_limits<qint64>::max(); }, "não confere"},
      {"acréscimo que estoura o limite",
       [](VendaModel& v) {
         // Adding this surcharge to the subtotal of 1000 would overflow qint64, so it has to be
         // refused by its own range before any sum relies on it.
         v.acrescimoCentavos = std::numeric_limits<qint64>::max() - 10;
         v.totalCentavos = std::numeric_limits<qint64>::max();
       },
       "Acréscimo inválido"},
      {"sem itens",
       [](VendaModel& v) {
         // Zeroed totals match the empty list, which leaves the missing items as the reason for
         // refusal.
         v.itens.clear();
         v.subtotalCentavos = v.totalCentavos = 0;
       },
       "não tem itens"},
      {"desconto de linha negativo", [](VendaModel& v) { v.itens.first().descontoCentavos = -50; },
       "Desconto inválido"},
      {"nome do cliente de 1 MB", [](VendaModel& v) { v.clienteNome = QString(1 << 20, QLatin1Char('x')); },
       "nome do cliente"},
      {"descrição do item de 1 MB",
       [](VendaModel& v) { v.itens.first().descricaoProduto = QString(1 << 20, QLatin1Char('x')); }, "descrição"},
      {"observação de 1 MB", [](VendaModel& v) { v.observacao = QString(1 << 20, QLatin1Char('x')); }, "observação"},
  };
  for (const Caso& c : casos) {
    VendaModel v = base();
    c.estragar(v);
    // An accepted sale is recorded as a failure and the loop goes on, so one run reports every bad
    // case. An exception of another type is not caught here and fails the test.
    try {
      repo().finalizarVenda(v, true);
      ADD_FAILURE() << c.nome << ": aceita";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.trecho))) << c.nome << ": " << e.mensagem().toStdString();
    }
  }
  // The counts cover all the cases together, and they come before the valid sale below so that its
  // rows cannot disturb them.
  for (const char* t : {"vendas", "venda_itens", "venda_pagamentos", "movimentacoes_estoque", "contas_receber"})
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 10);
  EXPECT_TRUE(fila.isEmpty());
  // the untouched sale goes through, so the table above refused only what it spoiled
  EXPECT_EQ(repo().finalizarVenda(base(), true).totalCentavos, 1000);
}

class CarrinhoValidacaoTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  std::unique_ptr<PDVProvider> novo() {
    PDVProvider::Dependencias d;
    d.database = db();
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.emitirNfce = [](const VendaModel&, const DestinatarioNfcePdv&, const ProgressoEmissaoFiscal&) {
      return ResultadoEmissaoDocumentoFiscal{};
    };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    return std::make_unique<PDVProvider>(d);
  }
};

TEST_F(CarrinhoValidacaoTest, TheCartRefusesBadQuantitiesAndPricesAndTheirSale) {
  produto("p1", 10);
  const QString caixa = abrirCaixa();
  auto pdv = novo();
  pdv->definirCaixaId(caixa);
  const ProdutoModel p = *ProdutoRepository(db(), SyncOutboxPort::padrao()).getById(QStringLiteral("p1"));
  // Every refusal must leave the cart empty, so each value starts from the same state. NaN needs
  // its own entry because ordered comparisons with it are false, which lets it slip past a plain
  // range test.
  for (const double q :
       {0.0, -5.0, 1e9, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    pdv->adicionarProduto(p, std::nullopt, q);
    EXPECT_TRUE(pdv->cart().isEmpty()) << q;
    // ASSERT stops the test here, before the next line would dereference an empty optional.
    ASSERT_TRUE(pdv->mensagemErro().has_value()) << q;
    EXPECT_TRUE(pdv->mensagemErro()->contains(QStringLiteral("Quantidade inválida"))) << q;
  }
  ProdutoModel negativo = p;
  negativo.precoVendaCentavos = -100;
  pdv->adicionarProduto(negativo, std::nullopt, 1);
  EXPECT_TRUE(pdv->cart().isEmpty());
  // 99,999 on one line is the limit: a second entry past it is refused, the line kept
  pdv->adicionarProduto(p, std::nullopt, 99999);
  pdv->adicionarProduto(p, std::nullopt, 1);
  // One line still at 99,999 shows that the extra unit was neither merged, 99,999 + 1 = 100,000,
  // nor put on a second line. The product was created with 10, so that figure does not cap the
  // cart.
  ASSERT_EQ(pdv->cart().size(), 1);
  EXPECT_DOUBLE_EQ(pdv->cart().first().quantidade, 99999);
  pdv->removerItem(0);
  pdv->aguardarGravacoes();

  // a sale the checkout hands over paid short is refused before anything is queued
  pdv->adicionarProduto(p, std::nullopt, 1);
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1)};
  // The outer optional tells whether the callback has run, the inner one whether it delivered a
  // sale. A refusal is thus an engaged outer value holding an empty inner one.
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  // The result may arrive later through the event loop, so the test keeps processing events until
  // the callback has run or the wait times out.
  QTRY_VERIFY(feita.has_value());
  EXPECT_FALSE(feita->has_value());
  ASSERT_TRUE(pdv->mensagemErro().has_value());
  EXPECT_TRUE(pdv->mensagemErro()->contains(QStringLiteral("não cobrem o total")))
      << pdv->mensagemErro()->toStdString();
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1000)};
  args.descontoCentavos = 5000;
  // Without this reset the next wait would pass at once on the first attempt's result.
  feita.reset();
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  EXPECT_FALSE(feita->has_value());
  // Pending writes are waited for first, so a sale recorded late would still be counted.
  pdv->aguardarGravacoes();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 0);
  // Both refusals leave the item in the cart, so the sale can be attempted again.
  EXPECT_EQ(pdv->cart().size(), 1);
}

}  // namespace
