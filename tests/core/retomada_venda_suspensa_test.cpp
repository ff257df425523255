// Resuming a held sale over a cart in progress: the cart is held first, or nothing changes.
#include "providers/retomada_venda_suspensa.h"

#include <gtest/gtest.h>

#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/direitos_do_teste.h"
#include "venda_fixture.h"

namespace {

// Drives retomarVendaSuspensa and suspenderVendaAtual on a PDVProvider that works over the
// fixture's database. SetUp leaves one held sale with p1 and puts p2 in the cart, so the first
// product in the cart tells which sale is active. The tests then make a choice about the cart in
// progress and check the cart together with the held list. They share caixa, the open session, and
// guardada, the held sale to resume.
class RetomadaSuspensaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    produtos = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    caixa = abrirCaixa();
    produto(QStringLiteral("p1"), 100);
    produto(QStringLiteral("p2"), 100);
    PDVProvider::Dependencias d;
    d.database = db();
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    pdv = std::make_unique<PDVProvider>(d);
    pdv->definirCaixaId(caixa);
    // one held sale with p1, and p2 in the cart
    pdv->adicionarProduto(*produtos->getById(QStringLiteral("p1")), std::nullopt, 1);
    // Holding comes before p2 is added, otherwise both products would end up in the same sale. A
    // failed assertion here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(pdv->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Guardada"), std::nullopt));
    guardada = pdv->vendasSuspensas().first();
    pdv->adicionarProduto(*produtos->getById(QStringLiteral("p2")), std::nullopt, 3);
  }
  void TearDown() override {
    // Pending writes finish while the provider and the database still exist. The null check covers
    // a SetUp that stopped before creating the provider.
    if (pdv) pdv->aguardarGravacoes();
    pdv.reset();
    VendaFixture::TearDown();
  }

  // An empty cart gives a null string, which matches neither p1 nor p2, so a lost cart fails the
  // comparison.
  QString produtoNoCarrinho() const { return pdv->cart().isEmpty() ? QString() : pdv->cart().first().produto.id; }

  std::unique_ptr<ProdutoRepository> produtos;
  std::unique_ptr<PDVProvider> pdv;
  QString caixa;
  VendaModel guardada;
};

TEST_F(RetomadaSuspensaTest, HoldingTheCurrentCartFirstKeepsBothSales) {
  QString erro;
  ASSERT_TRUE(retomarVendaSuspensa(*pdv, guardada, *produtos, caixa, EscolhaCarrinhoAtual::suspenderETrocar, &erro))
      << erro.toStdString();
  EXPECT_EQ(produtoNoCarrinho(), QStringLiteral("p1"));
  // the cart that was in progress is now the held one
  pdv->carregarVendasSuspensas(caixa);
  // One sale left the list and one entered it, so the total is still 1. The sizes are asserted
  // because first() needs a non-empty list.
  ASSERT_EQ(pdv->totalVendasSuspensas(), 1);
  ASSERT_EQ(pdv->vendasSuspensas().first().itens.size(), 1);
  EXPECT_EQ(pdv->vendasSuspensas().first().itens.first().produtoId, QStringLiteral("p2"));
}

TEST_F(RetomadaSuspensaTest, CancelOrNoCashSessionLeavesEverythingAsItWas) {
  EXPECT_FALSE(retomarVendaSuspensa(*pdv, guardada, *produtos, caixa, EscolhaCarrinhoAtual::cancelar));
  EXPECT_EQ(produtoNoCarrinho(), QStringLiteral("p2"));

  QString erro;
  // Without a session the cart cannot be held, so the swap is refused with a reason and p2 stays
  // in the cart.
  EXPECT_FALSE(
      retomarVendaSuspensa(*pdv, guardada, *produtos, std::nullopt, EscolhaCarrinhoAtual::suspenderETrocar, &erro));
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_EQ(produtoNoCarrinho(), QStringLiteral("p2"));
  EXPECT_EQ(pdv->totalVendasSuspensas(), 1);

  // replacing drops the cart in progress on purpose
  ASSERT_TRUE(retomarVendaSuspensa(*pdv, guardada, *produtos, caixa, EscolhaCarrinhoAtual::substituir));
  EXPECT_EQ(produtoNoCarrinho(), QStringLiteral("p1"));
}

// A session ended under its operator (revoked, or the user deactivated meanwhile) keeps the cart
// as a held sale, whatever the operator may still do.
TEST_F(RetomadaSuspensaTest, ASessionEndedUnderADeactivatedOperatorKeepsTheCartHeld) {
  const SaidaDoUsuario saida;
  const UsuarioModel operador = entrarComDireitos(db(), QStringLiteral("op-fim"), {QStringLiteral("PDV_VIEW")});
  desativarNoutroTerminal(db(), operador);
  std::optional<bool> ok;
  // The cast selects the overload that reports through a callback. The result is checked right
  // after the call, so the callback must have run by then.
  static_cast<CarrinhoPdv&>(*pdv).suspenderVendaAtual(caixa, QStringLiteral("Venda Suspensa - Sessão Revogada"),
                                                      [&ok](bool r) { ok = r; });
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(*ok);
  EXPECT_TRUE(pdv->cart().isEmpty());
  AuditContext::clear();
  pdv->carregarVendasSuspensas(caixa);
  // Two sales are held now, the one from SetUp and this cart. The loop looks for p2 without
  // relying on their order.
  ASSERT_EQ(pdv->totalVendasSuspensas(), 2);
  bool achada = false;
  for (const VendaModel& v : pdv->vendasSuspensas())
    if (v.itens.size() == 1 && v.itens.first().produtoId == QLatin1String("p2")) achada = true;
  EXPECT_TRUE(achada);
}

}  // namespace
