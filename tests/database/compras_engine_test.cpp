// Suppliers, purchase orders, a receipt through the stock writer, supplier links and the
// purchase settings on every engine, on databases the program itself built (a copy of the
// local file; server databases made by the program's server migrations).
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/armazem_repository.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"

namespace {

// One engine the suite runs on: tipo picks the database that bancoDoPrograma builds in SetUp and
// every server-only branch of the fixture, and nome becomes the suffix of the test's name, so it
// has to stay unique and made of letters, digits or underscores, as GoogleTest requires.
struct MotorCompras {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup, so it has to live in the same namespace as
// the struct. Without it a failing case would show the parameter as raw bytes.
void PrintTo(const MotorCompras& m, std::ostream* os) { *os << m.nome; }

// SetUp builds a database, a store with its default warehouse and the acts the writers run in,
// then arms the guard; the test body writes through repositories that share db_ and fila_;
// TearDown checks the guard before anything is closed. GoogleTest makes a fresh fixture for each
// test and engine, so nothing kept in these members passes from one test to the next.
class ComprasEngineTest : public ::testing::TestWithParam<MotorCompras> {
 protected:
  // Armed as the last step of SetUp and checked first in TearDown. Rows a test writes straight
  // into a table, without an outbox entry, have to go through semVigiar.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Where native settings are plain files, this sends the user's preferences into the temporary
    // directory, and it has to come before the database is opened so that nothing of the machine's
    // own profile is read or changed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    // SQLite works on a file in dir_ and needs no server, so the check is made for the other
    // engines alone.
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // Kept in a local so that it covers the direct inserts below; it ends when SetUp returns.
    const auto preparo = preparoDoTeste();
    // Eight hexadecimal digits and a dash, such as "3fa91c07-", put in front of the ids so that
    // tests sharing a server database do not meet each other's rows. A v7 id would not do here:
    // its first eight digits are the high part of a timestamp, and tests started within about a
    // minute could get the same prefix.
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // a store of this test alone with its default warehouse
    loja_ = pre_ + QStringLiteral("loja");
    // The receipts in these tests name no warehouse. Their goods are expected here because the row
    // below has is_padrao 1 and belongs to loja_, the store set in AuditContext.
    armazem_ = pre_ + QStringLiteral("arm");
    // The fixture writes the store's own row on SQLite alone. On the servers loja_ is just an id
    // that the warehouse and the movements carry, so a test should not count on reading it from
    // filiais.
    if (GetParam().tipo == DatabaseType::sqlite)
      db_->insert("filiais", {{"id", loja_},
                              {"empresa_id", "empresa-principal"},
                              {"nome", "Loja " + pre_},
                              {"criado_em", "2026-12-01T08:00:00.000Z"}});
    db_->insert("armazens", {{"id", armazem_},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", loja_},
                             {"codigo", "ARM001"},
                             {"nome", "Principal"},
                             {"tipo", "PRINCIPAL"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", "2026-12-01T08:00:00.000Z"}});
    // The store given here reaches the rows written later: the first test expects a movement with
    // filial_id equal to loja_, though its receipt names no store.
    AuditContext::setUsuario(std::nullopt, loja_, QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"));
    // the acts the purchase screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("PURCHASE_ORDER_CREATE"), QStringLiteral("PURCHASE_ORDER_APPROVE"),
                              QStringLiteral("PURCHASE_ORDER_CANCEL"), QStringLiteral("PURCHASE_RECEIVE")});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // Optional so that a test can replace the acts with a list of its own, as the two deletion tests
  // do, and so that TearDown can end them before the audit context is cleared.
  std::optional<AtoDosTerminais> atos_;
  // The order matters: the guard is checked while the database is still open, then the acts end,
  // then the user is cleared, and the connection goes last. GoogleTest calls this even when SetUp
  // stopped at a fatal failure, hence the null test on db_.
  void TearDown() override {
    guarda_.verificar();
    atos_.reset();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    // SQLite is closed through the helper after the fixture has dropped its own reference, and
    // before dir_ is destroyed and takes the database file with it.
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // Puts a product with zero stock and no cost straight into the table, so that a stock read later
  // is exactly what the test itself moved. The description "Produto " plus the id is what the
  // refusals are later expected to quote.
  void inserirProduto(const QString& id) {
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id},
                  {"preco_venda_centavos", 1000},
                  {"estoque", 0.0},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    // A raw insert leaves nothing in fila_, so it runs outside the guard's watch.
    guarda_.semVigiar([&] { db_->insert("produtos", p); });
  }
  // Builds an order line in memory and writes nothing. The order's id is not set here;
  // salvarPedido receives the order and its lines together, and tests use the line's own id to
  // point a receipt at it.
  PedidoCompraItemModel linha(const QString& produto, double qtd, qint64 custo) const {
    PedidoCompraItemModel i;
    i.produtoId = produto;
    i.codigoProduto = produto.right(12);
    i.descricaoProduto = QStringLiteral("Produto ") + produto;
    i.quantidadePedida = qtd;
    i.precoCustoUnitarioCentavos = custo;
    // The product is cut down to whole centavos: 10 units at 10 give 100, and 1.5 units at 333
    // would give 499, not 500. The cast is undefined for NaN or a product outside the 64-bit
    // range, which is why the hostile values are set on the fields afterwards and do not pass
    // through here.
    i.totalItemCentavos = static_cast<qint64>(qtd * custo);
    return i;
  }
  // Reads the first value of the first row, so the query should select one column and has to
  // return a row; a COUNT or SUM does so even on an empty table, while a lookup by id needs the id
  // to exist.
  double real(const QString& sql, const QVariantList& args) {
    return db_->rawQuery(sql, args).value(0).first().toDouble();
  }
  // Gives the operations queued for one table in the order they were queued, since fila_.entradas
  // was last cleared. A test clears the list just before the write it wants to look at; rows
  // queued through another terminal's own outbox do not appear here.
  QStringList operacoes(const QString& tabela) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entity == tabela) out << e.operation;
    return out;
  }

  // Holds the local database file and the preferences. Tests with a second terminal open that same
  // pdv.db path again, so both connections work on one database.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString pre_, loja_, armazem_;
};

// Follows one order from supplier to closing: save, number collision, partial receipt, manual
// movement, cancellation and the closing of what is left. The steps build on each other, since the
// supplier can be deleted at the end just because the order's rest was closed before.
TEST_P(ComprasEngineTest, SupplierOrderAndPartialReceiptAgreeOnStockAndQueueTheirRows) {
  FornecedorRepository fornecedores(db_, fila_);
  FornecedorModel f(QStringLiteral("Atacado ") + pre_, pre_ + QStringLiteral("forn"));
  // a document of this test alone: its 12-digit base from the random prefix's characters
  QString base;
  // The dash of the prefix is dropped and the letters stay, as a CNPJ base may hold letters:
  // "3fa91c07-" becomes "3FA91C07".
  for (QChar c : pre_.toUpper())
    if (c.isLetterOrNumber()) base += c;
  // Padded with zeros and cut to 12 characters, "3FA91C07" becomes "3FA91C070000"; the two check
  // digits then make it 14.
  base = (base + QStringLiteral("000000000000")).left(12);
  const QString cnpj = base + DocumentNormalizer::cnpjCheckDigits(base);
  // The document is handed over with its mask, such as 3F.A91.C07/0000- and the two digits, and
  // searched for the same way. The stored value is expected without the mask, so both the insert
  // and the search have to normalize it.
  f.cnpjCpf = cnpj.left(2) + "." + cnpj.mid(2, 3) + "." + cnpj.mid(5, 3) + "/" + cnpj.mid(8, 4) + "-" + cnpj.right(2);
  // The fixture's acts name purchases alone. The supplier writes, this insert and the deleteSoft
  // near the end, run under this scope, which stays open until the test ends.
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  fornecedores.insert(f);
  const auto achado = fornecedores.getFornecedorByCnpjCpf(*f.cnpjCpf);
  // Fatal, because the next lines dereference the optional.
  ASSERT_TRUE(achado);
  EXPECT_EQ(achado->id, f.id);
  EXPECT_EQ(achado->cnpjCpf, cnpj);

  const QString pa = pre_ + QStringLiteral("pa"), pb = pre_ + QStringLiteral("pb");
  inserirProduto(pa);
  inserirProduto(pb);
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraModel p;
  // a year no other test numbers: the taken number moves to the next free one of that year
  p.numeroPedido = QStringLiteral("PC-2091-0001");
  p.fornecedorId = f.id;
  p.fornecedorNome = f.nomeExibicao();
  p.status = StatusPedidoCompra::kEnviado;
  // Freight and discount are chosen so that the discount is larger than lines and freight
  // together, which takes the order's total below zero.
  p.freteCentavos = 50;
  p.descontoCentavos = 500;
  const PedidoCompraItemModel la = linha(pa, 10, 10), lb = linha(pb, 5, 50);
  // Has to be read before the first save. A server database may still hold orders of that year
  // from an earlier run, and the exact second number can be foretold just when the year was empty.
  const bool anoLivre = db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra WHERE numero_pedido "
                                                          "LIKE 'PC-2091-%'"))
                            .value_or(0) == 0;
  // The returned order carries the number it was really stored under, while p still holds the one
  // proposed. Whatever compares numbers later uses salvo for that reason.
  const PedidoCompraModel salvo = pedidos.salvarPedido(p, {la, lb});
  const auto lido = pedidos.getPedidoPorId(p.id);
  ASSERT_TRUE(lido);
  // 10 units at 10 plus 5 units at 50: 100 + 250 = 350 centavos.
  EXPECT_EQ(lido->totalItensCentavos, 350);
  // 350 + 50 of freight - 500 of discount = -100: the negative total is stored as it comes out and
  // is not raised to zero.
  EXPECT_EQ(lido->totalPedidoCentavos, -100);
  ASSERT_EQ(lido->itens.size(), 2);
  // A copy with a new id and the number already taken, saved with no lines: the same id would edit
  // the first order, and the taken number is what makes salvarPedido look for another.
  PedidoCompraModel segundo = p;
  segundo.id = UuidUtil::v7();
  segundo.numeroPedido = salvo.numeroPedido;
  const PedidoCompraModel segundoSalvo = pedidos.salvarPedido(segundo, {});
  EXPECT_NE(segundoSalvo.numeroPedido, salvo.numeroPedido);
  if (anoLivre) {
    EXPECT_EQ(segundoSalvo.numeroPedido, QStringLiteral("PC-2091-0002"));
  }

  // Drops the entries of the supplier and the two orders, so that the lists compared below hold
  // the receipt's writes alone.
  fila_.entradas.clear();
  PedidoCompraRecebimentoRepository recebimentos(db_, fila_);
  PedidoCompraRecebimentoModel r;
  r.pedidoId = p.id;
  r.numeroNotaFiscal = QStringLiteral("4512");
  r.chaveAcessoNfe = QStringLiteral("35261212345678901234550010000045121000045120");
  PedidoCompraRecebimentoItemModel ia;
  ia.recebimentoId = r.id;
  ia.pedidoItemId = la.id;
  ia.produtoId = pa;
  // 4 of the 10 units of the first line, and nothing of the second, which is what leaves the order
  // partly received.
  ia.quantidadeRecebida = 4;
  // The cost applied differs from the 10 centavos ordered, and the receipt is accepted all the
  // same.
  ia.precoCustoAplicadoCentavos = 1250;
  ASSERT_TRUE(recebimentos.registrarRecebimento({ia}, *lido, r));
  EXPECT_EQ(pedidos.getPedidoPorId(p.id)->status, StatusPedidoCompra::kParcialmenteRecebido);
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {pa}), 4.0);
  // Stock is kept twice, as the product's total and as a balance for each warehouse; the receipt
  // has to raise both by the same 4 units.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND "
                                       "produto_id = ?"),
                        {armazem_, pa}),
                   4.0);
  const DbRows mov = db_->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE produto_id = ?"), {pa});
  // One received line makes one movement, and its origem_id is the receipt's id, which lets the
  // movement be traced back to the delivery.
  ASSERT_EQ(mov.size(), 1);
  EXPECT_EQ(mov.first().value("origem_id").toString(), r.id);
  EXPECT_EQ(mov.first().value("armazem_id").toString(), armazem_);
  EXPECT_EQ(mov.first().value("filial_id").toString(), loja_);
  // The reason quotes the number the order was stored under and the invoice number, so it is built
  // from salvo and not from the number first proposed.
  EXPECT_EQ(mov.first().value("motivo").toString(),
            QStringLiteral("Recebimento de Pedido de Compra ") + salvo.numeroPedido + QStringLiteral(" NF: 4512"));
  EXPECT_EQ(
      db_->rawQuery(QStringLiteral("SELECT chave_acesso_nfe FROM pedido_compra_recebimentos WHERE id = ?"), {r.id})
          .value(0)
          .value("chave_acesso_nfe")
          .toString(),
      *r.chaveAcessoNfe);
  // The lists are compared whole, so an extra entry fails too: one receipt inserted, one order
  // line updated (the untouched second line queues nothing) and one order updated for its new
  // status.
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_recebimentos")), QStringList{"INSERT"});
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_itens")), QStringList{"UPDATE"});
  EXPECT_EQ(operacoes(QStringLiteral("pedidos_compra")), QStringList{"UPDATE"});
  // a manual movement afterwards recomputes the total from the balances and keeps the goods
  EstoqueRepository(db_, fila_)
      .registrarMovimentacaoManual(pa, TipoMovimentacaoEstoque::ENTRADA, 1, QStringLiteral("acerto"), loja_);
  // 4 received plus 1 by hand. Had the receipt raised the product's total but not the warehouse
  // balance, the recomputed total would be 1.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {pa}), 5.0);
  // An order with goods already received cannot be cancelled, even when the caller passes its
  // current status. The second order has received nothing, so its cancellation goes through and
  // keeps the reason given.
  EXPECT_THROW(pedidos.atualizarStatus(p.id, pedidos.getPedidoPorId(p.id)->status, StatusPedidoCompra::kCancelado),
               OperationPolicyViolationException);
  EXPECT_TRUE(pedidos.atualizarStatus(segundoSalvo.id, segundoSalvo.status, StatusPedidoCompra::kCancelado,
                                      QStringLiteral("duplicado")));
  EXPECT_EQ(pedidos.getPedidoPorId(segundoSalvo.id)->motivoCancelamento, QStringLiteral("duplicado"));

  // an order still awaiting goods keeps its supplier; its rest closed, the supplier goes
  EXPECT_THROW(fornecedores.deleteSoft(f.id), AppException);
  EXPECT_TRUE(fornecedores.getFornecedorByCnpjCpf(cnpj));
  // Closes the 6 units of the first line and the 5 of the second that did not come, which ends the
  // order's hold on its supplier.
  EXPECT_TRUE(pedidos.encerrarSaldo(p.id, pedidos.getPedidoPorId(p.id)->status, QStringLiteral("o resto não virá")));
  // The value returned is 1 for the supplier deleted, and the search by document no longer finds
  // it afterwards.
  EXPECT_EQ(fornecedores.deleteSoft(f.id), 1);
  EXPECT_FALSE(fornecedores.getFornecedorByCnpjCpf(cnpj));
}

// Covers two small registers in one run: the links between product and supplier, with one
// preferred link for a product and the return of a removed one, and then the purchase settings,
// which live in one row.
TEST_P(ComprasEngineTest, LinksAndSettingsKeepTheirRulesAndQueueEachWrite) {
  const QString px = pre_ + QStringLiteral("px");
  inserirProduto(px);
  FornecedorRepository fornecedores(db_, fila_);
  const FornecedorModel s1(QStringLiteral("Alfa ") + pre_, pre_ + QStringLiteral("s1"));
  const FornecedorModel s2(QStringLiteral("Beta ") + pre_, pre_ + QStringLiteral("s2"));
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  fornecedores.insert(s1);
  fornecedores.insert(s2);
  ProdutoFornecedorRepository vinculos(db_, fila_);
  ProdutoFornecedorModel v1;
  v1.produtoId = px;
  v1.fornecedorId = s1.id;
  v1.codigoNoFornecedor = QStringLiteral("A1");
  v1.preferencial = true;
  // The copy brings preferencial along, so both links ask to be the preferred one. The new id
  // matters, as with v1's id the second save would address the first link.
  ProdutoFornecedorModel v2 = v1;
  v2.id = UuidUtil::v7();
  v2.fornecedorId = s2.id;
  v2.codigoNoFornecedor = QStringLiteral("B1");
  ASSERT_TRUE(vinculos.salvar(v1));
  ASSERT_TRUE(vinculos.salvar(v2));
  // After both saves one flag is left for the product. The count does not say which link holds it.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor WHERE produto_id = ? AND "
                                              "preferencial = 1"),
                               {px}),
            1);
  fila_.entradas.clear();
  // The row is marked and not erased: the search stops finding it, yet the next save brings back
  // the same id.
  ASSERT_TRUE(vinculos.remover(v1.id));
  EXPECT_FALSE(vinculos.obterPorFornecedorECodigo(s1.id, QStringLiteral("A1")));
  // The code comes with spaces around it and still has to match "A1" of the same supplier. The
  // match is the removed link, which is revived with the new cost.
  vinculos.salvarOuAtualizarVinculo(QStringLiteral(" A1 "), s1.id, 900, px, 12);
  const auto voltou = vinculos.obterPorFornecedorECodigo(s1.id, QStringLiteral("A1"));
  ASSERT_TRUE(voltou);
  // The same id shows the old row was revived. A second row with the same supplier and code would
  // have had an id of its own.
  EXPECT_EQ(voltou->id, v1.id);
  EXPECT_EQ(voltou->precoCustoCentavos, 900);
  // The revival goes out as an UPDATE, with no INSERT, because other copies of the data already
  // know the row by its id.
  EXPECT_EQ(operacoes(QStringLiteral("produto_fornecedor")), (QStringList{"DELETE", "UPDATE"}));
  EXPECT_EQ(vinculos.getTodos(pre_ + QStringLiteral("px")).size(), 2);

  fila_.entradas.clear();
  CompraConfiguracaoRepository configuracoes(db_, fila_);
  // Starts from the settings as they stand and changes two fields, so the rest are saved back with
  // the values they were read with.
  CompraConfiguracaoModel c = configuracoes.getConfiguracao();
  c.modoConferenciaPadrao = QStringLiteral("CEGA");
  c.pesoVenda7d = 0.6;
  ASSERT_TRUE(configuracoes.salvarConfiguracao(c));
  const CompraConfiguracaoModel lida = configuracoes.getConfiguracao();
  EXPECT_EQ(lida.modoConferenciaPadrao, QStringLiteral("CEGA"));
  EXPECT_DOUBLE_EQ(lida.pesoVenda7d, 0.6);
  // The settings have the fixed id 'padrao', so saving again changes that row and adds no other.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes WHERE id = 'padrao'")), 1);
  // Just the presence of an entry is asked for, since the row may or may not exist before this
  // save.
  EXPECT_FALSE(operacoes(QStringLiteral("compra_configuracoes")).isEmpty());
}

// One invoice enters stock once: a receipt against an order refuses a key another receipt or a
// final entry of an imported note already holds, with nothing written; a receipt without a key
// is never looked up.
TEST_P(ComprasEngineTest, ReceiptRefusesAnInvoiceKeyAlreadyInStock) {
  const QString produto = pre_ + QStringLiteral("pk");
  inserirProduto(produto);
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_, pre_ + QStringLiteral("forn-k"));
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2092-0001");
  p.fornecedorId = f.id;
  p.fornecedorNome = f.nomeExibicao();
  p.status = StatusPedidoCompra::kEnviado;
  // 100 units leave ample room: the accepted receipts below take 1 each, 3 in all, so a refusal
  // cannot come from the quantity still pending.
  const PedidoCompraItemModel item = linha(produto, 100, 10);
  pedidos.salvarPedido(p, {item});
  // Read once and handed to every receipt below, although the stored status changes after the
  // first one accepted.
  const PedidoCompraModel pedido = *pedidos.getPedidoPorId(p.id);
  // a note posted by the final entry of its XML
  QString serie;  // digits of this test alone: an access key is 44 digits
  // Each hexadecimal digit becomes one decimal digit by its remainder: "3fa91c07" gives
  // "35091207", as f is 15 and leaves 5, a is 10 and leaves 0, c is 12 and leaves 2.
  for (QChar c : pre_.left(8)) serie += QString::number(QString(c).toInt(nullptr, 16) % 10);
  // 29 fixed digits, the 8 derived ones and 7 more make the 44 of an access key.
  const QString chaveEntrada = QStringLiteral("35261212345678000199550010000") + serie + QStringLiteral("0000001");
  // Written directly, since the case needs just the stored note with its final status,
  // ENTRADA_CONCLUIDA; no stock enters with it, which keeps the expected stock at zero to begin
  // with.
  guarda_.semVigiar([&] {
    db_->insert("pre_entradas", {{"id", pre_ + QStringLiteral("pe")},
                                 {"empresa_id", "empresa-principal"},
                                 {"chave_nfe", chaveEntrada},
                                 {"numero_nfe", "77"},
                                 {"serie", "1"},
                                 {"status_fiscal_nfe", "AUTORIZADA"},
                                 {"status_manifestacao", "SEM_MANIFESTACAO"},
                                 {"deposito_padrao_id", "PADRAO"},
                                 {"data_emissao", "2026-12-01T08:00:00.000Z"},
                                 {"status", "ENTRADA_CONCLUIDA"},
                                 {"criado_em", "2026-12-01T08:00:00.000Z"},
                                 {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  });
  // The same key with its last digit changed from 1 to 2: still 44 digits and different in one
  // place, so the comparison has to take the whole key.
  const QString chaveRecebida = chaveEntrada.left(chaveEntrada.size() - 1) + QLatin1Char('2');
  PedidoCompraRecebimentoRepository recebimentos(db_, fila_);
  // Builds a new receipt of one unit on every call, with an id of its own, so two calls with the
  // same key differ as receipts and share just the invoice.
  const auto receber = [&](const std::optional<QString>& chave) {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = p.id;
    r.numeroNotaFiscal = QStringLiteral("88");
    r.chaveAcessoNfe = chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = item.id;
    i.produtoId = produto;
    i.quantidadeRecebida = 1;
    i.precoCustoAplicadoCentavos = 10;
    return recebimentos.registrarRecebimento({i}, pedido, r);
  };
  // The order of the rows counts: "chave_nova" has to be accepted first for the two rows after it
  // to find the key taken. The spaces in the fourth are to be ignored, and both an absent and an
  // empty key mean no key, accepted each time.
  const struct {
    const char* nome;
    std::optional<QString> chave;
    bool aceito;
  } casos[] = {
      {"chave_da_entrada_definitiva", chaveEntrada, false},
      {"chave_nova", chaveRecebida, true},
      {"chave_ja_recebida", chaveRecebida, false},
      {"chave_ja_recebida_com_espacos", QStringLiteral("  ") + chaveRecebida + QStringLiteral(" "), false},
      {"sem_chave", std::nullopt, true},
      {"sem_chave_outra_vez", QString(), true},
  };
  // Units expected in stock so far: it grows by one for each accepted case and ends at 3.
  double estoque = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Counted before each case, so that the check afterwards asks for one more receipt when
    // accepted and for the same number when refused.
    const qint64 antes = db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE "
                                                           "pedido_id = ?"),
                                            {p.id})
                             .value_or(-1);
    if (c.aceito) {
      EXPECT_TRUE(receber(c.chave));
      ++estoque;
    } else {
      try {
        receber(c.chave);
        // Reached when the receipt was taken instead of refused; it records the failure and lets
        // the remaining cases run.
        ADD_FAILURE() << "recebida duas vezes";
      } catch (const AppException& e) {
        // The exact message is compared, so a refusal for some other reason does not pass for this
        // one.
        EXPECT_EQ(e.mensagem(), QStringLiteral("Esta nota fiscal já deu entrada no estoque."));
      }
    }
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ?"),
                                 {p.id})
                  .value_or(-1),
              antes + (c.aceito ? 1 : 0));
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto}), estoque);
  }
}

// Quantities, costs and keys no shop handles, through the purchase order and the receipt: each
// refused in Portuguese naming the field, with no line, receipt or stock written.
TEST_P(ComprasEngineTest, OrdersAndReceiptsRefuseHostileValues) {
  const QString produto = pre_ + QStringLiteral("ph");
  inserirProduto(produto);
  FornecedorModel f(QStringLiteral("Distribuidora ") + pre_, pre_ + QStringLiteral("forn-h"));
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2093-0001");
  p.fornecedorId = f.id;
  p.fornecedorNome = f.nomeExibicao();
  p.status = StatusPedidoCompra::kEnviado;
  const PedidoCompraItemModel item = linha(produto, 10, 100);
  pedidos.salvarPedido(p, {item});
  const PedidoCompraModel pedido = *pedidos.getPedidoPorId(p.id);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const qint64 int64Max = std::numeric_limits<qint64>::max();
  // Shared ending of the money refusals. The limit is 999999999 centavos.
  const QString limite = QStringLiteral("passa do limite de R$ 9.999.999,99.");
  // Binds the order's id as the one argument, so the query needs exactly one placeholder.
  const auto contar = [&](const char* sql) {
    return db_->firstIntValue(QString::fromLatin1(sql), {p.id}).value_or(-1);
  };
  // lines of an order: the quantity, the unit cost, the line's total, and the order's total
  const struct {
    const char* nome;
    double quantidade;
    qint64 custo, total;
    // How many copies of the line the order gets. It is 2 in the last case alone: 900000000
    // centavos fit the limit, but two lines add up to 1800000000 and pass it, so the sum has to be
    // checked apart from the lines.
    int linhas;
    QString mensagem;  // the start of the refusal
  } pedidosHostis[] = {
      {"quantidade_negativa", -2, 100, 100, 1, QStringLiteral("A quantidade pedida não pode ser negativa.")},
      {"quantidade_zero", 0, 100, 0, 1, QStringLiteral("A quantidade pedida deve ser maior que zero.")},
      {"quantidade_1e15", 1e15, 100, 100, 1, QStringLiteral("A quantidade pedida passa do limite de 99.999")},
      {"quantidade_4_decimais", 0.0001, 100, 1, 1, QStringLiteral("A quantidade pedida aceita no máximo 3 casas")},
      {"quantidade_nan", nan, 100, 100, 1, QStringLiteral("A quantidade pedida é inválida")},
      {"custo_int64_max", 1, int64Max, int64Max, 1, QStringLiteral("O custo unitário ") + limite},
      {"total_da_linha_negativo", 1, 100, -100, 1, QStringLiteral("O total do item não pode ser negativo.")},
      {"soma_acima_do_limite", 1, 900000000, 900000000, 2, QStringLiteral("O total dos itens ") + limite},
  };
  for (const auto& c : pedidosHostis) {
    SCOPED_TRACE(c.nome);
    QList<PedidoCompraItemModel> itens;
    for (int n = 0; n < c.linhas; ++n) {
      // Starts from harmless values and then overwrites the fields, since linha would convert
      // quantity times cost to an integer, which is undefined for NaN.
      PedidoCompraItemModel i = linha(produto, 1, 0);
      i.precoCustoUnitarioCentavos = c.custo;
      i.quantidadePedida = c.quantidade;
      i.totalItemCentavos = c.total;
      itens << i;
    }
    try {
      // Saves over the order already stored, so a refusal also has to leave its earlier line in
      // place.
      pedidos.salvarPedido(pedido, itens);
      ADD_FAILURE() << "aceito";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(c.mensagem)) << e.what();
    }
    // The line and the total of the first save still stand: 10 units at 100 are 1000 centavos.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM pedido_compra_itens WHERE pedido_id = ?"), 1);
    EXPECT_EQ(contar("SELECT total_pedido_centavos FROM pedidos_compra WHERE id = ?"), 1000);
  }
  // a receipt: the received quantity, the applied cost and the note's key
  const struct {
    const char* nome;
    double quantidade;
    qint64 custo;
    QString chave;
    QString mensagem;
  } recebimentosHostis[] = {
      {"recebida_1e15", 1e15, 10, QString(), QStringLiteral("A quantidade recebida passa do limite de 99.999")},
      {"recebida_negativa", -2, 10, QString(), QStringLiteral("A quantidade recebida não pode ser negativa.")},
      {"recebida_4_decimais", 0.0001, 10, QString(), QStringLiteral("A quantidade recebida aceita no máximo 3 casas")},
      {"recebida_nan", nan, 10, QString(), QStringLiteral("A quantidade recebida é inválida")},
      {"custo_int64_max", 1, int64Max, QString(), QStringLiteral("O custo aplicado ") + limite},
      {"chave_de_10000", 1, 10, QString(10000, QLatin1Char('3')),
       QStringLiteral("A chave de acesso da NF-e deve ter os 44 caracteres")},
      {"chave_com_letras", 1, 10, QStringLiteral("3526121234567800019955001000000001000000000A"),
       QStringLiteral("A chave de acesso da NF-e deve ter os 44 caracteres")},
  };
  PedidoCompraRecebimentoRepository recebimentos(db_, fila_);
  for (const auto& c : recebimentosHostis) {
    SCOPED_TRACE(c.nome);
    PedidoCompraRecebimentoModel r;
    r.pedidoId = p.id;
    r.numeroNotaFiscal = QStringLiteral("91");
    // Left unset when the case has no key, so that the quantity or the cost is the one thing wrong
    // with the receipt.
    if (!c.chave.isEmpty()) r.chaveAcessoNfe = c.chave;
    PedidoCompraRecebimentoItemModel i;
    i.recebimentoId = r.id;
    i.pedidoItemId = item.id;
    i.produtoId = produto;
    i.quantidadeRecebida = c.quantidade;
    i.precoCustoAplicadoCentavos = c.custo;
    try {
      recebimentos.registrarRecebimento({i}, pedido, r);
      ADD_FAILURE() << "aceito";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(c.mensagem)) << e.what();
    }
    // A refused receipt leaves no trace of any kind: no receipt row, no stock, and no cost on the
    // product, which was inserted without one and has to stay at 0.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ?"), 0);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto}), 0.0);
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT preco_custo_centavos FROM produtos WHERE id = ?"), {produto})
                  .value_or(-1),
              0);
  }
}

// Receipts of one order posted at the same moment on two terminals: each line records every
// receipt, as the stock does, and the order's status follows its lines.
TEST_P(ComprasEngineTest, ReceiptsOfOneOrderAtOnceAddUpOnItsLinesAndItsStatus) {
  // A second connection to the same database, standing for another machine of the shop.
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString pa = pre_ + QStringLiteral("ra"), pb = pre_ + QStringLiteral("rb");
  inserirProduto(pa);
  inserirProduto(pb);
  FornecedorModel f(QStringLiteral("Atacado ") + pre_, pre_ + QStringLiteral("forn-r"));
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository(db_, fila_).insert(f);
  PedidoCompraRepository pedidos(db_, fila_);
  // One round may happen to run the two receipts one after the other, so the race is tried several
  // times.
  constexpr int kRodadas = 12;
  int perdidas = 0;
  for (int n = 0; n < kRodadas; ++n) {
    SCOPED_TRACE("rodada " + std::to_string(n));
    PedidoCompraModel p;
    p.numeroPedido = QStringLiteral("PC-2093-R%1").arg(n);
    p.fornecedorId = f.id;
    p.fornecedorNome = f.nomeExibicao();
    p.status = StatusPedidoCompra::kEnviado;
    const PedidoCompraItemModel la = linha(pa, 12, 10), lb = linha(pb, 12, 10);
    pedidos.salvarPedido(p, {la, lb});
    // Both terminals work from this one copy, read before either receipt, which shows nothing
    // received yet.
    const PedidoCompraModel pedido = *pedidos.getPedidoPorId(p.id);
    // the first terminal takes half of A and all of B, the second the other half of A
    const auto recebido = [&](const QString& linhaId, const QString& produto, double qtd) {
      PedidoCompraRecebimentoItemModel i;
      i.pedidoItemId = linhaId;
      i.produtoId = produto;
      i.quantidadeRecebida = qtd;
      i.precoCustoAplicadoCentavos = 10;
      return i;
    };
    // Guards recusas, which the two terminals' callbacks fill. The expectations wait until both
    // have finished.
    std::mutex m;
    QStringList recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      // Each terminal queues into an outbox of its own, as fila_ would otherwise be written from
      // both at once.
      OutboxDeTeste o;
      PedidoCompraRecebimentoModel r;
      r.pedidoId = p.id;
      r.numeroNotaFiscal = QStringLiteral("%1%2").arg(n).arg(terminal);
      // Both terminals take 6 of the first line, which makes 12 of 12 when neither is lost. The
      // first one also takes the second line whole.
      QList<PedidoCompraRecebimentoItemModel> itens{recebido(la.id, pa, 6)};
      if (terminal == 0) itens << recebido(lb.id, pb, 12);
      // Every item has to carry the id of the receipt it belongs to, and the helper above leaves
      // it unset.
      for (PedidoCompraRecebimentoItemModel& i : itens) i.recebimentoId = r.id;
      try {
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
        PedidoCompraRecebimentoRepository(d, o).registrarRecebimento(itens, pedido, r);
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    // The two halves fit the order exactly, so neither terminal has a reason to be refused.
    EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
    // Sorted by product id so that the first row is the line both terminals write: the ids differ
    // at their end, "ra" before "rb".
    const DbRows linhas = db_->rawQuery(
        QStringLiteral("SELECT produto_id, quantidade_recebida, status_item FROM pedido_compra_itens WHERE pedido_id "
                       "= ? ORDER BY produto_id"),
        {p.id});
    ASSERT_EQ(linhas.size(), 2);
    for (const DbRow& l : linhas) {
      SCOPED_TRACE(l.value("produto_id").toString().toStdString());
      EXPECT_DOUBLE_EQ(l.value("quantidade_recebida").toDouble(), 12.0);
      EXPECT_EQ(l.value("status_item").toString(), StatusItemPedidoCompra::kRecebido);
    }
    // Counts the rounds in which the contested line lost a receipt, for instance standing at 6
    // instead of 12, which tells how often it happens and not just that it did.
    if (linhas.first().value("quantidade_recebida").toDouble() < 12) ++perdidas;
    // The order is complete just when both lines are, so whichever receipt comes last has to see
    // what the other one recorded.
    EXPECT_EQ(pedidos.getPedidoPorId(p.id)->status, StatusPedidoCompra::kRecebido);
    // the stock entered the two receipts
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {pa}), 12.0 * (n + 1));
  }
  EXPECT_EQ(perdidas, 0);
  outro->close();
}

// Four terminals saving orders at once, each numbered as the form proposes it: every order
// keeps a number of its own, as the supplier sees it.
TEST_P(ComprasEngineTest, OrdersSavedAtOnceOnFourTerminalsTakeNumbersOfTheirOwn) {
  // The fixture's own connection is the first of the four, and three more are opened on the same
  // database.
  std::vector<std::shared_ptr<Database>> bancos{db_};
  for (int i = 1; i < 4; ++i) bancos.push_back(outroTerminal(GetParam().tipo, dir_.filePath("pdv.db")));
  FornecedorModel f(QStringLiteral("Atacado ") + pre_, pre_ + QStringLiteral("forn-n"));
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  FornecedorRepository(db_, fila_).insert(f);
  constexpr int kPorTerminal = 25;
  std::mutex m;
  QStringList devolvidos, recusas;
  emVariosTerminais(bancos, [&](const std::shared_ptr<Database>& d, int) {
    OutboxDeTeste o;
    PedidoCompraRepository pedidos(d, o);
    for (int i = 0; i < kPorTerminal; ++i) {
      PedidoCompraModel p;
      // Asked for before the save, as a form does when it opens, so this is a proposal and not a
      // reservation. Two terminals may hold the same one, and salvarPedido has to settle it.
      p.numeroPedido = pedidos.gerarProximoNumeroPedido();
      p.fornecedorId = f.id;
      p.fornecedorNome = f.nomeExibicao();
      // Marks the orders of this test, so that the queries below can pick them out of a database
      // shared with others.
      p.observacoes = pre_;
      p.status = StatusPedidoCompra::kRascunho;
      try {
        // The save runs before the lock is taken. Under the lock the terminals would save one at a
        // time and the race would be gone.
        const QString n = pedidos.salvarPedido(p, {}).numeroPedido;
        std::lock_guard lock(m);
        devolvidos << n;
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    }
  });
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
  QStringList guardados;
  for (const DbRow& r :
       db_->rawQuery(QStringLiteral("SELECT numero_pedido FROM pedidos_compra WHERE observacoes = ?"), {pre_}))
    guardados << r.value("numero_pedido").toString();
  // 4 terminals with 25 orders each: 100 rows, so no order was lost or written over.
  EXPECT_EQ(guardados.size(), 4 * kPorTerminal);
  QStringList distintos = guardados;
  distintos.removeDuplicates();
  EXPECT_EQ(distintos.size(), guardados.size());
  // Both lists are sorted because neither the threads nor the query gives a fixed order. Equal
  // lists mean that each save returned the number it really stored, which is the one the user is
  // shown.
  guardados.sort();
  devolvidos.sort();
  EXPECT_EQ(devolvidos, guardados);
  // and none is another order's number either
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra p JOIN pedidos_compra q ON "
                                              "q.numero_pedido = p.numero_pedido AND q.id <> p.id WHERE p.observacoes "
                                              "= ?"),
                               {pre_})
                .value_or(-1),
            0);
  // Starts at 1 because the first entry is db_, which TearDown closes.
  for (size_t i = 1; i < bancos.size(); ++i) bancos[i]->close();
}

// Every writer of an order judges it as stored, with its row held: a receipt from a screen opened
// before another receipt, a form's stale copy, a list's stale status. Over-receipt stays
// possible, only when the caller says the supplier really sent more.
TEST_P(ComprasEngineTest, OrderWritersJudgeTheOrderAsStoredNotAsTheCopy) {
  // the receipts below run in the act the purchases' provider holds
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
  const QString arroz = pre_ + QStringLiteral("arroz"), cafe = pre_ + QStringLiteral("cafe");
  inserirProduto(arroz);
  inserirProduto(cafe);
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraRecebimentoRepository recebimentos(db_, fila_);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2093-0001");
  p.fornecedorId = QStringLiteral("SEM_FORNECEDOR");
  p.fornecedorNome = QStringLiteral("Sem fornecedor");
  const PedidoCompraItemModel la = linha(arroz, 5, 100), lc = linha(cafe, 3, 200);
  pedidos.salvarPedido(p, {la, lc});
  auto estoque = [&](const QString& prod) {
    return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {prod});
  };
  // Builds a receipt covering both lines with the quantities asked for, a zero included, and
  // returns it with its items, which already carry its id. Nothing is written until the caller
  // passes them on.
  auto recebimento = [&](double qa, double qc) {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = p.id;
    r.numeroNotaFiscal = QStringLiteral("77");
    QList<PedidoCompraRecebimentoItemModel> itens;
    for (const auto& [l, q] : {std::pair{la, qa}, std::pair{lc, qc}}) {
      PedidoCompraRecebimentoItemModel i;
      i.recebimentoId = r.id;
      i.pedidoItemId = l.id;
      i.produtoId = l.produtoId;
      i.quantidadeRecebida = q;
      itens << i;
    }
    return std::pair{r, itens};
  };
  // Runs a write and tells how it was refused: the code when the exception has one, otherwise the
  // message. An empty text means that the write went through, which is why many checks below just
  // ask that it is not empty.
  auto recusa = [](const std::function<void()>& escrita) -> QString {
    try {
      escrita();
    } catch (const AppException& e) {
      return e.codigo().isEmpty() ? e.mensagem() : e.codigo();
    }
    return {};
  };

  // a draft never sent receives nothing
  const auto rascunho = *pedidos.getPedidoPorId(p.id);
  {
    const auto [r, itens] = recebimento(5, 3);
    // The two names come from a structured binding, which a C++17 lambda cannot capture directly,
    // so they are captured as copies under the same names.
    EXPECT_TRUE(recusa([&, r = r, itens = itens] {
                  recebimentos.registrarRecebimento(itens, rascunho, r);
                }).contains("rascunho"));
  }
  EXPECT_EQ(estoque(arroz), 0.0);
  ASSERT_TRUE(pedidos.atualizarStatus(p.id, StatusPedidoCompra::kRascunho, StatusPedidoCompra::kEnviado));

  // two screens opened on the sent order; the first receives all of it
  const PedidoCompraModel copia = *pedidos.getPedidoPorId(p.id);
  {
    const auto [r, itens] = recebimento(5, 3);
    ASSERT_TRUE(recebimentos.registrarRecebimento(itens, copia, r));
  }
  EXPECT_EQ(pedidos.getPedidoPorId(p.id)->status, StatusPedidoCompra::kRecebido);
  // the second screen confirms the same delivery: judged on what is pending as stored, it is
  // refused for the question, and nothing enters
  {
    const auto [r, itens] = recebimento(5, 3);
    // The copy still shows 5 and 3 pending, but the stored lines have 0 left. The answer is a code
    // and not just a text, so that a caller can tell this case and ask the user whether more
    // really came.
    EXPECT_EQ(recusa([&, r = r, itens = itens] { recebimentos.registrarRecebimento(itens, copia, r); }),
              PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente);
  }
  EXPECT_EQ(estoque(arroz), 5.0);
  EXPECT_EQ(estoque(cafe), 3.0);
  EXPECT_EQ(
      db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ?"), {p.id}),
      1);

  // the form's stale copy (sent, nothing received) neither puts the order back nor clears what
  // its lines received; the list's stale status moves nothing, nor does a move the table lacks
  PedidoCompraModel formulario = copia;
  formulario.observacoes = QStringLiteral("editado antes");
  EXPECT_FALSE(recusa([&] { pedidos.salvarPedido(formulario, copia.itens); }).isEmpty());
  // The second attempt claims to be a draft, a state in which lines may still be edited; the
  // stored order is received, so the claim does not help.
  formulario.status = StatusPedidoCompra::kRascunho;
  EXPECT_FALSE(recusa([&] { pedidos.salvarPedido(formulario, copia.itens); }).isEmpty());
  // The first two pairs name a status the order no longer has. The last two name the right one,
  // received, but ask for a move that is not allowed from there.
  for (const auto& [lido, para] : {std::pair{StatusPedidoCompra::kEnviado, StatusPedidoCompra::kRascunho},
                                   std::pair{StatusPedidoCompra::kEnviado, StatusPedidoCompra::kCancelado},
                                   std::pair{StatusPedidoCompra::kRecebido, StatusPedidoCompra::kEnviado},
                                   std::pair{StatusPedidoCompra::kRecebido, StatusPedidoCompra::kRascunho}})
    EXPECT_FALSE(recusa([&, lido = lido, para = para] { pedidos.atualizarStatus(p.id, lido, para); }).isEmpty())
        << lido.toStdString() << " -> " << para.toStdString();
  const PedidoCompraModel depois = *pedidos.getPedidoPorId(p.id);
  EXPECT_EQ(depois.status, StatusPedidoCompra::kRecebido);
  ASSERT_EQ(depois.itens.size(), 2);
  for (const PedidoCompraItemModel& i : depois.itens) {
    EXPECT_EQ(i.quantidadeRecebida, i.quantidadePedida) << i.produtoId.toStdString();
    EXPECT_EQ(i.statusItem, StatusItemPedidoCompra::kRecebido);
  }
  // The note typed into the outdated form was not stored either, so the refusals kept nothing of
  // it.
  EXPECT_EQ(depois.observacoes, copia.observacoes);

  // the form opened now edits the received order and keeps what its lines received
  PedidoCompraModel atual = depois;
  atual.observacoes = QStringLiteral("conferido");
  // The quantities received are set to 0 in the form's lines to show that a save does not take
  // them from there: the stored 5 and 3 have to stay, as they belong to the receipts.
  QList<PedidoCompraItemModel> linhasZeradas = depois.itens;
  for (PedidoCompraItemModel& i : linhasZeradas) i.quantidadeRecebida = 0;
  pedidos.salvarPedido(atual, linhasZeradas);
  EXPECT_EQ(pedidos.getPedidoPorId(p.id)->observacoes, QStringLiteral("conferido"));
  const PedidoCompraModel relido = *pedidos.getPedidoPorId(p.id);
  for (const PedidoCompraItemModel& i : relido.itens) EXPECT_EQ(i.quantidadeRecebida, i.quantidadePedida);

  // the supplier really sent more: accepted when the caller says so
  {
    // Two more units of the first product and none of the second, on an order already complete: 5
    // + 2 = 7 and 3 + 0 = 3.
    auto [r, itens] = recebimento(2, 0);
    // The last argument is the caller's word that more goods came than were ordered. With the same
    // outdated copy and without it, the receipt above was refused.
    ASSERT_TRUE(recebimentos.registrarRecebimento(itens, copia, r, std::nullopt, true));
  }
  EXPECT_EQ(estoque(arroz), 7.0);
  EXPECT_EQ(estoque(cafe), 3.0);

  // a cancelled order sent again from a stale list stays cancelled and is no goods on the way
  PedidoCompraModel outro;
  outro.numeroPedido = QStringLiteral("PC-2093-0002");
  outro.fornecedorId = QStringLiteral("SEM_FORNECEDOR");
  outro.fornecedorNome = QStringLiteral("Sem fornecedor");
  pedidos.salvarPedido(outro, {linha(cafe, 9, 200)});
  ASSERT_TRUE(pedidos.atualizarStatus(outro.id, StatusPedidoCompra::kRascunho, StatusPedidoCompra::kCancelado));
  // The list still believes the order to be a draft, and draft to sent is a valid move, so the
  // refusal has to come from the stored status.
  EXPECT_FALSE(recusa([&] {
                 pedidos.atualizarStatus(outro.id, StatusPedidoCompra::kRascunho, StatusPedidoCompra::kEnviado);
               }).isEmpty());
  EXPECT_EQ(pedidos.getPedidoPorId(outro.id)->status, StatusPedidoCompra::kCancelado);
  // The first order has nothing pending and the second is cancelled. Had the stale move gone
  // through, its 9 units would be counted as on the way.
  EXPECT_FALSE(pedidos.getMapaQtdEmTransito().contains(cafe));
}

// A product deleted on another terminal takes no goods from an order's receipt: refused naming it,
// and nothing of the receipt is written (no receipt, no line received, no stock).
TEST_P(ComprasEngineTest, ADeletedProductReceivesNothing) {
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_RECEIVE")});
  const QString px = pre_ + QStringLiteral("px");
  inserirProduto(px);
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2095-0001");
  p.fornecedorId = QStringLiteral("SEM_FORNECEDOR");
  p.fornecedorNome = QStringLiteral("Sem fornecedor");
  p.status = StatusPedidoCompra::kEnviado;
  // The order is saved while the product still exists, since an order line for a deleted product
  // would itself be refused.
  const PedidoCompraItemModel l = linha(px, 5, 100);
  pedidos.salvarPedido(p, {l});
  // Deletes the product directly in the table, as if it had happened elsewhere; no outbox entry
  // goes with it, so it runs outside the guard.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET deletado_em = ? WHERE id = ?"),
                   {QStringLiteral("2026-12-10T10:00:00.000Z"), px});
  });
  PedidoCompraRecebimentoModel r;
  r.pedidoId = p.id;
  r.numeroNotaFiscal = QStringLiteral("5501");
  PedidoCompraRecebimentoItemModel i;
  i.recebimentoId = r.id;
  i.pedidoItemId = l.id;
  i.produtoId = px;
  i.quantidadeRecebida = 5;
  try {
    PedidoCompraRecebimentoRepository(db_, fila_).registrarRecebimento({i}, *pedidos.getPedidoPorId(p.id), r);
    ADD_FAILURE() << "recebido num produto excluído";
  } catch (const AppException& e) {
    // The message has to contain the product's description, so that the user can tell which line
    // of the delivery stops the receipt.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Produto ") + px)) << e.mensagem().toStdString();
  }
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {px}), 0.0);
  EXPECT_EQ(
      db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = ?"), {p.id}),
      0);
  EXPECT_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {l.id}), 0.0);
}

// A record deleted (on another terminal, or before a screen opened earlier saves) takes no new
// dependent by any writer: a count, a loss, a sale, an order line and a link of a deleted product;
// an order and a link of a deleted supplier; goods moved or entered into a deleted warehouse.
// Each is refused naming the record, and nothing of it is written; undoing a sale still returns
// its goods.
TEST_P(ComprasEngineTest, ADeletedRecordTakesNoNewDependentByAnyWriter) {
  // The fixture's acts cover purchases alone, while these writers also sell, adjust, transfer and
  // link, so the list is replaced with a wider one.
  atos_.reset();
  atos_.emplace(QStringList{QStringLiteral("PURCHASE_ORDER_CREATE"), QStringLiteral("PURCHASE_RECEIVE"),
                            QStringLiteral("SUPPLIER_MANAGE"), QStringLiteral("STOCK_MANUAL_ADJUST"),
                            QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("SALE_CANCEL"),
                            QStringLiteral("WAREHOUSE_TRANSFER")});
  const QString px = pre_ + QStringLiteral("px"), vivo = pre_ + QStringLiteral("vivo");
  inserirProduto(px);
  inserirProduto(vivo);
  // The first supplier is deleted below and the second stays, so each case has exactly one deleted
  // record to be refused for.
  FornecedorModel f(QStringLiteral("Atacado Excluído ") + pre_), g(QStringLiteral("Atacado Vivo ") + pre_);
  const QString fundos = pre_ + QStringLiteral("fundos");
  const QString agora = QStringLiteral("2026-12-10T10:00:00.000Z");
  // Writes one stock movement in a transaction of its own, since registrar works inside the
  // transaction it is given. Losses and sales come with a negative quantity.
  const auto mover = [&](const QString& produto, TipoMovimentacaoEstoque tipo, double q, const QString& armazem,
                         const QString& origem = OrigemMovimentacao::kManual) {
    MovimentacaoEstoqueModel m;
    m.produtoId = produto;
    m.tipo = tipo;
    m.quantidade = q;
    m.motivo = QStringLiteral("teste");
    m.filialId = loja_;
    m.armazemId = armazem;
    m.origemTipo = origem;
    db_->transaction([&](DatabaseTransaction& tx) { MovimentacaoEstoqueRepository::registrar(tx, fila_, m, agora); });
  };
  {
    // Limited to this block, so that the refused writes further down run under the acts listed
    // above and not under the system's scope.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    FornecedorRepository(db_, fila_).insert(f);
    FornecedorRepository(db_, fila_).insert(g);
    guarda_.semVigiar([&] {
      db_->insert("armazens", {{"id", fundos},
                               {"empresa_id", "empresa-principal"},
                               {"filial_id", loja_},
                               {"codigo", "ARM002"},
                               {"nome", "Deposito Fundos"},
                               {"tipo", "DEPOSITO"},
                               {"is_padrao", 0},
                               {"ativo", 1},
                               {"criado_em", "2026-12-01T08:00:00.000Z"}});
    });
    // The stock goes in before the deletion, because afterwards the product takes no entry; the 10
    // units also rule out a lack of stock as the reason for refusing the sale or the loss.
    mover(px, TipoMovimentacaoEstoque::ENTRADA, 10, armazem_);
    mover(vivo, TipoMovimentacaoEstoque::ENTRADA, 10, armazem_);
  }
  // The deletions skip the repositories and queue nothing; they stand for what another terminal
  // has already done.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET deletado_em = ? WHERE id = ?"), {agora, px});
    db_->rawUpdate(QStringLiteral("UPDATE fornecedores SET deletado_em = ?, ativo = 0 WHERE id = ?"), {agora, f.id});
    db_->rawUpdate(QStringLiteral("UPDATE armazens SET deletado_em = ?, ativo = 0 WHERE id = ?"), {agora, fundos});
  });
  PedidoCompraRepository pedidos(db_, fila_);
  const auto pedido = [&](const FornecedorModel& de, const QString& produto) {
    PedidoCompraModel p;
    // Four random characters at the end keep the numbers of repeated calls apart.
    p.numeroPedido = QStringLiteral("PC-2096-%1").arg(UuidUtil::v4().left(4));
    p.fornecedorId = de.id;
    p.fornecedorNome = de.nomeExibicao();
    p.status = StatusPedidoCompra::kEnviado;
    pedidos.salvarPedido(p, {linha(produto, 5, 100)});
  };
  const auto vinculo = [&](const FornecedorModel& de, const QString& produto) {
    ProdutoFornecedorModel v;
    v.id = UuidUtil::v7();
    v.produtoId = produto;
    v.fornecedorId = de.id;
    v.codigoNoFornecedor = QStringLiteral("C-") + produto.right(6);
    v.precoCustoCentavos = 100;
    ProdutoFornecedorRepository(db_, fila_).salvar(v);
  };
  // The names are expected between double quotes, as the refusal prints them.
  const QString produtoX = QStringLiteral("\"Produto ") + px + QLatin1Char('"');
  const QString fornecedorF = QLatin1Char('"') + f.razaoSocial + QLatin1Char('"');
  const QString deposito = QStringLiteral("\"Deposito Fundos\"");
  // Each case pairs a writer with the record its refusal has to name. The writers are closures, so
  // none of them runs until the loop calls it.
  const struct {
    const char* caso;
    std::function<void()> escrever;
    QString nomeado;
  } casos[] = {
      {"contagem do produto",
       [&] { mover(px, TipoMovimentacaoEstoque::AJUSTE, 4, armazem_, OrigemMovimentacao::kAjusteEstoque); }, produtoX},
      {"perda do produto",
       [&] { mover(px, TipoMovimentacaoEstoque::PERDA, -1, armazem_, OrigemMovimentacao::kAjusteEstoque); }, produtoX},
      {"venda do produto", [&] { mover(px, TipoMovimentacaoEstoque::VENDA, -1, armazem_, OrigemMovimentacao::kVenda); },
       produtoX},
      {"pedido do produto", [&] { pedido(g, px); }, produtoX},
      {"vínculo do produto", [&] { vinculo(g, px); }, produtoX},
      {"pedido ao fornecedor", [&] { pedido(f, vivo); }, fornecedorF},
      {"vínculo ao fornecedor", [&] { vinculo(f, vivo); }, fornecedorF},
      {"transferência ao armazém",
       [&] {
         // The destination comes first and the source second: the goods are in the default
         // warehouse, and the deleted one would receive them.
         ArmazemRepository(db_, fila_)
             .executarTransferencia(fundos, armazem_, QStringLiteral("empresa-principal"), loja_, loja_,
                                    {{QString(), QString(), vivo, 3}}, QString(), std::nullopt);
       },
       deposito},
      {"entrada no armazém", [&] { mover(vivo, TipoMovimentacaoEstoque::ENTRADA, 6, fundos); }, deposito},
  };
  // A snapshot of what the cases could change: both stocks, the movements of the two products, the
  // numbers of orders, links and transfers, and the goods in the deleted warehouse. Orders, links
  // and transfers are counted over the whole table, so a row written under another id would show
  // as well.
  const auto figuras = [&] {
    return QStringList{
        QString::number(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {px})),
        QString::number(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {vivo})),
        QString::number(
            real(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id IN (?, ?)"), {px, vivo})),
        QString::number(real(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra"), {})),
        QString::number(real(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor"), {})),
        QString::number(real(QStringLiteral("SELECT COUNT(*) FROM transferencias_armazem"), {})),
        QString::number(
            real(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos WHERE armazem_id = ?"),
                 {fundos}))};
  };
  const QStringList antes = figuras();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    try {
      c.escrever();
      ADD_FAILURE() << "gravado";
    } catch (const AppException& e) {
      // The message has to name the deleted record and also say that nothing was saved; the
      // comparison with the snapshot then checks that this is true.
      EXPECT_TRUE(e.mensagem().contains(c.nomeado) && e.mensagem().contains(QStringLiteral("Nada foi gravado")))
          << e.mensagem().toStdString();
    }
    EXPECT_EQ(figuras(), antes);
  }
  // undoing a sale of the deleted product still gives its goods back
  EXPECT_NO_THROW(
      mover(px, TipoMovimentacaoEstoque::CANCELAMENTO_VENDA, 1, armazem_, OrigemMovimentacao::kCancelamentoVenda));
  // The 10 units that came in plus the 1 given back make 11. The refused sale took nothing, or
  // this would be 10.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {px}), 11);
}

// A deletion and a write that would give the record a dependent, released together on two
// terminals: one of them stands, the other is refused, never both (an order of a supplier being
// deleted, goods moved into a warehouse being deactivated).
TEST_P(ComprasEngineTest, ADeletionAndANewDependentAtOnceNeverBothStand) {
  atos_.reset();
  atos_.emplace(QStringList{QStringLiteral("PURCHASE_ORDER_CREATE"), QStringLiteral("SUPPLIER_MANAGE"),
                            QStringLiteral("WAREHOUSE_TRANSFER"), QStringLiteral("WAREHOUSE_DISABLE"),
                            QStringLiteral("STOCK_MANUAL_ADJUST")});
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString pv = pre_ + QStringLiteral("pv");
  inserirProduto(pv);
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    MovimentacaoEstoqueModel m;
    m.produtoId = pv;
    m.tipo = TipoMovimentacaoEstoque::ENTRADA;
    // The transfers take at most 1 unit in each of the six rounds, so a lack of stock is not what
    // refuses one.
    m.quantidade = 100;
    m.motivo = QStringLiteral("teste");
    m.filialId = loja_;
    m.armazemId = armazem_;
    m.origemTipo = OrigemMovimentacao::kManual;
    db_->transaction([&](DatabaseTransaction& tx) {
      MovimentacaoEstoqueRepository::registrar(tx, fila_, m, QStringLiteral("2026-12-10T10:00:00.000Z"));
    });
  }
  // A round may leave its supplier or its warehouse deleted, so every round makes new ones.
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("rodada " + std::to_string(n));
    FornecedorModel f(QStringLiteral("Atacado %1 ").arg(n) + pre_);
    const QString arm = pre_ + QStringLiteral("dep%1").arg(n);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      FornecedorRepository(db_, fila_).insert(f);
      guarda_.semVigiar([&] {
        db_->insert("armazens", {{"id", arm},
                                 {"empresa_id", "empresa-principal"},
                                 {"filial_id", loja_},
                                 {"codigo", QStringLiteral("D%1").arg(n)},
                                 {"nome", QStringLiteral("Deposito %1").arg(n)},
                                 {"tipo", "DEPOSITO"},
                                 {"is_padrao", 0},
                                 {"ativo", 1},
                                 {"criado_em", "2026-12-01T08:00:00.000Z"}});
      });
    }
    for (const bool fornecedor : {true, false}) {
      SCOPED_TRACE(fornecedor ? "fornecedor e pedido" : "armazém e transferência");
      std::mutex m;
      QStringList aceitas, recusas;
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        OutboxDeTeste o;
        try {
          // Terminal 0 writes the dependent in both halves, the order or the goods moved in, and
          // terminal 1 deletes.
          if (fornecedor && terminal == 0) {
            PedidoCompraModel p;
            p.numeroPedido = QStringLiteral("PC-2097-%1").arg(n);
            p.fornecedorId = f.id;
            p.fornecedorNome = f.nomeExibicao();
            p.status = StatusPedidoCompra::kEnviado;
            PedidoCompraRepository(d, o).salvarPedido(p, {linha(pv, 5, 100)});
          } else if (fornecedor) {
            FornecedorRepository(d, o).deleteSoft(f.id);
          } else if (terminal == 0) {
            ArmazemRepository(d, o).executarTransferencia(arm, armazem_, QStringLiteral("empresa-principal"), loja_,
                                                          loja_, {{QString(), QString(), pv, 1}}, QString(),
                                                          std::nullopt);
          } else {
            ArmazemRepository(d, o).inativar(arm);
          }
          // Reached after the write returned without throwing, so aceitas holds just the terminals
          // whose write stood.
          std::lock_guard lock(m);
          aceitas << QString::number(terminal);
        } catch (const AppException& e) {
          std::lock_guard lock(m);
          recusas << e.mensagem();
        }
      });
      EXPECT_EQ(aceitas.size(), 1) << recusas.join(QStringLiteral(" | ")).toStdString();
      // Read back from the table and not taken from the answers. Deactivating a warehouse also
      // fills deletado_em, so both halves can be judged by the same column.
      const bool excluido =
          !db_->rawQuery(fornecedor ? QStringLiteral("SELECT deletado_em FROM fornecedores WHERE id = ?")
                                    : QStringLiteral("SELECT deletado_em FROM armazens WHERE id = ?"),
                         {fornecedor ? f.id : arm})
               .first()
               .value(QStringLiteral("deletado_em"))
               .isNull();
      // For a supplier the dependents are its orders; for a warehouse they are the units it holds,
      // with 0 when it has no balance row.
      const double dependentes =
          fornecedor ? real(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra WHERE fornecedor_id = ?"), {f.id})
                     : real(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos WHERE "
                                           "armazem_id = ?"),
                            {arm});
      // The two have to differ: deleted with no dependents, or kept with some. Equal values would
      // mean either a deleted record still in use or that both writes were lost.
      EXPECT_NE(excluido, dependentes > 0) << "excluído " << excluido << ", dependentes " << dependentes;
    }
  }
  outro->close();
}

// Two forms of one register opened at once: B saves first (another field, a new line, a removal),
// then A saves what it read. A writes nothing over B: refused naming what changed, B's change
// stands, a removed link stays removed; opened again, A's edit lands.
TEST_P(ComprasEngineTest, AStaleFormWritesNothingOverAnotherTerminalsSave) {
  const QString px = pre_ + QStringLiteral("px"), py = pre_ + QStringLiteral("py");
  inserirProduto(px);
  inserirProduto(py);
  const FornecedorModel s1(QStringLiteral("Alfa ") + pre_, pre_ + QStringLiteral("s1"));
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    FornecedorRepository(db_, fila_).insert(s1);
  }
  const auto recusa = [](const std::function<void()>& escrita) -> QString {
    try {
      escrita();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  };

  // the supplier link: cost raised elsewhere, then the lead time saved from the older form (the act
  // the links' screen holds)
  std::optional<EscopoDeOperacao> vinculando(EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")}));
  ProdutoFornecedorRepository vinculos(db_, fila_);
  ProdutoFornecedorModel v;
  v.produtoId = px;
  v.fornecedorId = s1.id;
  v.codigoNoFornecedor = QStringLiteral("A1");
  v.precoCustoCentavos = 800;
  ASSERT_TRUE(vinculos.salvar(v));
  // Reads the link through the supplier's list, as a screen would, and gives an empty optional
  // once the link is removed. Each call reads the database again.
  const auto vinculoLido = [&] {
    for (const ProdutoFornecedorModel& l : vinculos.getPorFornecedor(s1.id))
      if (l.id == v.id) return std::optional<ProdutoFornecedorModel>(l);
    return std::optional<ProdutoFornecedorModel>();
  };
  // Both forms are read before either saves, so they start from the same stored state.
  ProdutoFornecedorModel formA = *vinculoLido();
  ProdutoFornecedorModel formB = *vinculoLido();
  formB.precoCustoCentavos = 890;
  ASSERT_TRUE(vinculos.salvar(formB));
  formA.prazoEntregaDias = 7;
  // The form changed just the lead time, yet its save is refused, because the copy still carries
  // the old cost of 800 and would put it back over 890.
  EXPECT_TRUE(recusa([&] { vinculos.salvar(formA); }).contains(QStringLiteral("outro terminal")));
  EXPECT_EQ(vinculoLido()->precoCustoCentavos, 890);
  // 3 is the lead time the link already had, which the test had not set itself; the 7 of the
  // refused form was not written.
  EXPECT_EQ(vinculoLido()->prazoEntregaDias, 3);
  ProdutoFornecedorModel reaberto = *vinculoLido();
  reaberto.prazoEntregaDias = 7;
  ASSERT_TRUE(vinculos.salvar(reaberto));
  EXPECT_EQ(vinculoLido()->prazoEntregaDias, 7);
  EXPECT_EQ(vinculoLido()->precoCustoCentavos, 890);
  // removed elsewhere: the older form brings it back no more
  ProdutoFornecedorModel antesDaRemocao = *vinculoLido();
  ASSERT_TRUE(vinculos.remover(v.id));
  antesDaRemocao.prazoEntregaDias = 9;
  EXPECT_FALSE(recusa([&] { vinculos.salvar(antesDaRemocao); }).isEmpty());
  EXPECT_FALSE(vinculoLido());
  // Looks at the table itself, so a link brought back but left out of the supplier's list would
  // still be noticed.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor WHERE id = ? AND deletado_em "
                                              "IS NULL"),
                               {v.id}),
            0);

  vinculando.reset();

  // the draft order: B makes its line 20, adds a line and a note; A then changes the condition
  PedidoCompraRepository pedidos(db_, fila_);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2094-0001");
  p.fornecedorId = s1.id;
  p.fornecedorNome = s1.nomeExibicao();
  pedidos.salvarPedido(p, {linha(px, 10, 500)});
  // Two copies of the same draft, each with its line of 10 units. The first is not read again
  // before it is saved, which is what makes it outdated.
  PedidoCompraModel pedidoA = *pedidos.getPedidoPorId(p.id);
  PedidoCompraModel pedidoB = *pedidos.getPedidoPorId(p.id);
  QList<PedidoCompraItemModel> linhasB = pedidoB.itens;
  linhasB.first().quantidadePedida = 20;
  // The line's total is a field of its own and does not follow the quantity, so it has to be set
  // along with it.
  linhasB.first().totalItemCentavos = 20 * 500;
  linhasB << linha(py, 3, 500);
  pedidoB.observacoes = QStringLiteral("entregar pela manhã");
  pedidos.salvarPedido(pedidoB, linhasB);
  pedidoA.condicaoPagamento = QStringLiteral("30/60");
  // Saving the older form with its own lines would bring back the 10 units and drop the line the
  // other one added.
  EXPECT_TRUE(recusa([&] { pedidos.salvarPedido(pedidoA, pedidoA.itens); }).contains(QStringLiteral("outro terminal")));
  const PedidoCompraModel guardado = *pedidos.getPedidoPorId(p.id);
  EXPECT_EQ(guardado.itens.size(), 2);
  // 20 units at 500 plus 3 at 500: 10000 + 1500 = 11500 centavos.
  EXPECT_EQ(guardado.totalPedidoCentavos, 11500);
  EXPECT_EQ(guardado.observacoes, QStringLiteral("entregar pela manhã"));
  EXPECT_NE(guardado.condicaoPagamento, QStringLiteral("30/60"));
  // opened again, A's change lands on B's order, and the order it returns saves again
  PedidoCompraModel reabertoA = guardado;
  reabertoA.condicaoPagamento = QStringLiteral("30/60");
  // The returned order is used for the next save without reading it again, so it has to carry the
  // state just stored; otherwise the form's second save would be refused as outdated by its own
  // first one.
  PedidoCompraModel salvo = pedidos.salvarPedido(reabertoA, guardado.itens);
  salvo.formaPagamento = QStringLiteral("Boleto");
  EXPECT_NO_THROW(pedidos.salvarPedido(salvo, salvo.itens));
  const PedidoCompraModel fim = *pedidos.getPedidoPorId(p.id);
  EXPECT_EQ(fim.condicaoPagamento, QStringLiteral("30/60"));
  EXPECT_EQ(fim.formaPagamento, QStringLiteral("Boleto"));
  // Two further saves on the reopened order changed the payment fields and left both lines and the
  // total as the other terminal had made them.
  EXPECT_EQ(fim.itens.size(), 2);
  EXPECT_EQ(fim.totalPedidoCentavos, 11500);
}

// Runs every test above once for each engine. The last argument turns the parameter's name into
// the end of the test's name, such as "/postgresql", which lets one engine be chosen with a
// filter. MariaDB uses the mysql type.
INSTANTIATE_TEST_SUITE_P(Motores, ComprasEngineTest,
                         ::testing::Values(MotorCompras{"sqlite", DatabaseType::sqlite},
                                           MotorCompras{"postgresql", DatabaseType::postgresql},
                                           MotorCompras{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
