// The product register and the stock through the writers their screens call: a user without the
// right is refused with the right's name and nothing reaches the product, its links or the stock;
// with it the rows are there.
#include "venda_fixture.h"

#include <functional>

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "models/produto_fornecedor_model.h"
#include "models/produto_model.h"
#include "providers/compra_provider.h"
#include "providers/estoque_provider.h"
#include "providers/produto_provider.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "services/auth/autorizacao_service.h"
#include "support/direitos_do_teste.h"

namespace {

// Names of the tables whose writes the guard reports as made outside an act. It sits at namespace
// level because the listener is a free function with no fixture to reach, so the names outlive a
// test and SetUp has to empty the list.
QStringList foraDeAtoProdutos;
void anotarProdutos(const QString& tabela, const QString&) { foraDeAtoProdutos << tabela; }

class DireitosDosProdutosTest : public VendaFixture {
 protected:
  // The listener goes in before any seeding and the list is not cleared again, so the check at the
  // end of the test covers the seed rows and the users' rows as well as the four writers.
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAtoProdutos.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarProdutos);
    produto(QStringLiteral("p1"), 10);
    // A named object lives until SetUp returns, so both direct inserts below run while this system
    // scope is open.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert(
        QStringLiteral("fornecedores"),
        {{"id", "forn-1"}, {"razao_social", "Distribuidora Alfa Ltda"}, {"criado_em", "2026-01-01T00:00:00.000Z"}});
    // The row that the removal case takes away. It shares product and supplier with the link the
    // test adds later, and differs from it in the supplier's code.
    db()->insert(QStringLiteral("produto_fornecedor"), {{"id", "vinc-velho"},
                                                        {"produto_id", "p1"},
                                                        {"fornecedor_id", "forn-1"},
                                                        {"codigo_no_fornecedor", "ALFA-9"},
                                                        {"criado_em", "2026-01-01T00:00:00.000Z"},
                                                        {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // The previous listener goes back and the last user leaves the context before the base fixture
  // closes, so neither carries over into the next test.
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  // Logs in a new user holding exactly these rights. The context is cleared first so that the
  // user's own rows are stored with nobody logged in. The counter keeps names apart: two logins in
  // each of four cases give pr1 to pr8.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db(), usuarioComDireitos(db(), QStringLiteral("pr%1").arg(++usuarios_), codigos));
  }
  qint64 n(const QString& sql) { return contar(sql); }

  // What the guard returned when the test's listener was installed, kept for TearDown.
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
};

// What each writer leaves: the rows it writes, counted over the tables it reaches.
struct Marca {
  qint64 produtos, vinculos, movimentos;
  double saldo;
  // Compares all four members, the balance exactly. That suits the refused attempt, where the same
  // rows are summed twice; the allowed one is compared by differences.
  bool operator==(const Marca&) const = default;
};

// Each case runs the same write twice, first by a user lacking the right and then by one holding
// only that right, with the rows counted around both attempts.
TEST_F(DireitosDosProdutosTest, EachWriterOfProductsLinksAndStockAsksItsRight) {
  CompraProvider::Dependencias dc;
  dc.pedidos = std::make_shared<PedidoCompraRepository>(db(), outbox);
  dc.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db(), outbox);
  dc.configuracao = std::make_shared<CompraConfiguracaoRepository>(db(), outbox);
  dc.vinculos = std::make_shared<ProdutoFornecedorRepository>(db(), outbox);
  CompraProvider compras(dc);
  ProdutoProvider produtos(std::make_shared<ProdutoRepository>(db(), outbox));
  EstoqueProvider estoque(std::make_shared<EstoqueRepository>(db(), outbox));
  // Shared by the cases that need a fresh code and raised on each attempt, refused ones included:
  // the product case uses N1 and N2, so the link case uses ALFA-3 and ALFA-4.
  int novos = 0;

  // Reads the database anew at each call. Rows with deletado_em filled do not count, so a link
  // marked as deleted lowers the number; COALESCE gives 0 when there are no balances to sum.
  const auto marca = [&] {
    return Marca{n("SELECT COUNT(*) FROM produtos WHERE deletado_em IS NULL AND ativo = 1"),
                 n("SELECT COUNT(*) FROM produto_fornecedor WHERE deletado_em IS NULL"),
                 n("SELECT COUNT(*) FROM movimentacoes_estoque"),
                 real(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos"))};
  };
  const struct Caso {
    const char* nome;
    QString direito;  // the code the writer asks
    QString nomeDoDireito;
    std::function<std::pair<bool, QString>()> gravar;  // done, and the refusal's words
    Marca depois;                                      // the change made when it goes through
  } casos[] = {
      {"produto novo com estoque inicial",
       "PRODUCT_MANAGE",
       "Gerenciar Produtos",
       [&] {
         ProdutoModel p(QStringLiteral("N%1").arg(++novos), QStringLiteral("Arroz 5 kg"), 1800, 2500);
         // The opening stock is why this case expects one movement and a balance up by 4 beside
         // the new product.
         p.estoque = 4;
         const bool ok = produtos.salvarProduto(p, false);
         return std::pair{ok, produtos.errorMessage().value_or(QString())};
       },
       {1, 0, 1, 4}},
      {"vínculo com o fornecedor",
       "PRODUCT_MANAGE",
       "Gerenciar Produtos",
       [&] {
         ProdutoFornecedorModel v;
         v.produtoId = QStringLiteral("p1");
         v.fornecedorId = QStringLiteral("forn-1");
         v.codigoNoFornecedor = QStringLiteral("ALFA-%1").arg(++novos);
         const bool ok = compras.salvarVinculo(v);
         return std::pair{ok, compras.erroVinculo().value_or(QString())};
       },
       {0, 1, 0, 0}},
      {"vínculo removido",
       "PRODUCT_MANAGE",
       "Gerenciar Produtos",
       [&] {
         // Both attempts name the same link, so the refused one must leave it in place for the
         // second to remove and bring the count down by one.
         const bool ok = compras.removerVinculo(QStringLiteral("vinc-velho"));
         return std::pair{ok, compras.erroVinculo().value_or(QString())};
       },
       {0, -1, 0, 0}},
      {"entrada manual de estoque",
       "STOCK_MANUAL_ADJUST",
       "Ajuste Manual de Estoque",
       [&] {
         // An entry of 3 units expects one movement and a balance 3 higher, with products and
         // links unchanged.
         const bool ok = estoque.lancarMovimentacaoManual(QStringLiteral("Achado no depósito"), QStringLiteral("p1"),
                                                          TipoMovimentacaoEstoque::ENTRADA, 3);
         return std::pair{ok, estoque.erro().value_or(QString())};
       },
       {0, 0, 1, 3}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // someone who may do everything but this
    entrarCom({QStringLiteral("STOCK_VIEW"), QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("SUPPLIER_MANAGE")});
    // Serves both halves: the refused attempt must leave exactly these numbers, which makes them
    // the starting point for the allowed one too.
    const Marca antes = marca();
    auto [feito, recusa] = c.gravar();
    EXPECT_FALSE(feito);
    EXPECT_TRUE(recusa.contains(c.nomeDoDireito)) << recusa.toStdString();
    EXPECT_EQ(marca(), antes);

    entrarCom({c.direito});
    // Assigns to the two names bound above, so the refusal's text is replaced by that of the
    // second attempt.
    std::tie(feito, recusa) = c.gravar();
    EXPECT_TRUE(feito) << recusa.toStdString();
    const Marca agora = marca();
    // Only differences are compared, because rows left by earlier cases stay in the database.
    EXPECT_EQ(agora.produtos - antes.produtos, c.depois.produtos);
    EXPECT_EQ(agora.vinculos - antes.vinculos, c.depois.vinculos);
    EXPECT_EQ(agora.movimentos - antes.movimentos, c.depois.movimentos);
    EXPECT_DOUBLE_EQ(agora.saldo - antes.saldo, c.depois.saldo);
  }
  // Checked once after all the cases; on failure the message lists the tables written outside an
  // act.
  EXPECT_TRUE(foraDeAtoProdutos.isEmpty()) << foraDeAtoProdutos.join(',').toStdString();
}

}  // namespace
