// Suppliers, purchase orders, receipts against them, supplier links, the purchase settings and
// the purchasing holders over a real local file, each write read back with its outbox rows.
#include "core/database/escopo_de_operacao.h"
#include "venda_fixture.h"

#include "core/app_exception.h"
#include "core/audit/operation_policy_violation.h"
#include "core/utils/document_normalizer.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "services/auth/autorizacao_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

// Exercises the purchasing rules in two layers: the first tests call the repositories directly,
// and the holder tests go through CompraProvider and FornecedorProvider, which answer false and
// keep a message where a repository throws. The helpers share one database and one outbox, so
// state passes from call to call through the tables and the queue. Tests clear the queue just
// before the write whose rows they count. Building an order also stores its supplier, while the
// order and its lines stay in memory until they are saved.
class ComprasTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Each call builds a new repository over the same database and outbox, so a read that follows a
  // write does not depend on anything the writing object held.
  FornecedorRepository fornecedores() { return FornecedorRepository(db(), outbox); }
  PedidoCompraRepository pedidos() { return PedidoCompraRepository(db(), outbox); }
  PedidoCompraRecebimentoRepository recebimentos() { return PedidoCompraRecebimentoRepository(db(), outbox); }
  ProdutoFornecedorRepository vinculos() { return ProdutoFornecedorRepository(db(), outbox); }
  CompraConfiguracaoRepository configuracoes() { return CompraConfiguracaoRepository(db(), outbox); }

  // Stores the supplier and hands its id back, so a call can stand where the id is needed, as
  // pedido() does.
  QString fornecedor(const QString& id, const QString& razao = QStringLiteral("Distribuidora")) {
    FornecedorModel f(razao, id);
    {
      const auto preparo = preparoDoTeste();
      fornecedores().insert(f);
    }
    return id;
  }
  // Builds a line in memory and stores nothing. The product is not checked here, which lets a test
  // name one that does not exist and watch the save fail.
  static PedidoCompraItemModel linha(const QString& produto, double qtd, qint64 custo) {
    PedidoCompraItemModel i;
    i.produtoId = produto;
    i.codigoProduto = produto;
    i.descricaoProduto = QStringLiteral("Produto ") + produto;
    i.quantidadePedida = qtd;
    i.precoCustoUnitarioCentavos = custo;
    // The cast cuts the fraction off rather than rounding: 0.5 units at 101 cents give 50.5 and
    // are kept as 50.
    i.totalItemCentavos = static_cast<qint64>(qtd * custo);
    return i;
  }
  // Returns an unsaved order, but has a side effect: a supplier called "forn-" plus the number is
  // inserted at once. The status is "sent" unless a test passes another.
  PedidoCompraModel pedido(const QString& numero, const QString& status = StatusPedidoCompra::kEnviado) {
    PedidoCompraModel p;
    p.numeroPedido = numero;
    p.fornecedorId = fornecedor(QStringLiteral("forn-") + numero);
    p.fornecedorNome = QStringLiteral("Distribuidora");
    p.status = status;
    return p;
  }
  // Keeps the order in which the rows were queued, so comparing the result with a list checks the
  // sequence of operations as well as their number.
  QStringList operacoes(const QString& tabela) const {
    QStringList out;
    for (const auto& e : daTabela(tabela)) out << e.operacao;
    return out;
  }
  // The table name is formatted into the statement because SQL parameters can stand for values but
  // not for table names; the id is bound. A row that does not exist comes back as an empty DbRow,
  // which callers test with isEmpty().
  DbRow linhaDe(const QString& tabela, const QString& id) {
    const DbRows r = db()->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
    return r.isEmpty() ? DbRow{} : r.first();
  }
};

// A valid CNPJ with letters, in canonical form.
QString cnpjAlfanumerico() {
  // Twelve characters without check digits; the two computed ones complete the fourteen, giving
  // 12ABC34501DE35.
  const QString base = QStringLiteral("12ABC34501DE");
  return base + DocumentNormalizer::cnpjCheckDigits(base);
}

TEST_F(ComprasTest, SupplierWritesQueueOneRowEachByTheSyncIdAndTheRemoverIsTheLoggedInUser) {
  // The name set here is what the soft delete further down must store in deletado_por: "Gerente
  // Gisele", not the id u-9.
  AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-9"), QStringLiteral("Gerente Gisele"));
  // The id and the sync id differ on purpose for the check: the queue rows compared at the end
  // show which of the two the outbox carries.
  FornecedorModel f(QStringLiteral("  Atacado Sul  "), QStringLiteral("forn-1"), QStringLiteral("sync-forn-1"));
  f.cnpjCpf = QStringLiteral("12.345.678/0001-95");
  f.telefone = QStringLiteral("+55 (11) 98765-4321");
  f.cep = QStringLiteral("01310-100");
  f.ieRg = QStringLiteral("Isento");
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  fornecedores().insert(f);
  // Read straight from the table to see what the insert normalised: masks are gone from the CNPJ
  // and the CEP, the phone loses its +55 and keeps eleven digits, ie_rg is in capitals and the
  // name is trimmed.
  const DbRow gravado = linhaDe(QStringLiteral("fornecedores"), QStringLiteral("forn-1"));
  EXPECT_EQ(gravado.value("cnpj_cpf").toString(), QStringLiteral("12345678000195"));
  EXPECT_EQ(gravado.value("telefone").toString(), QStringLiteral("11987654321"));
  EXPECT_EQ(gravado.value("cep").toString(), QStringLiteral("01310100"));
  EXPECT_EQ(gravado.value("ie_rg").toString(), QStringLiteral("ISENTO"));
  EXPECT_EQ(gravado.value("razao_social").toString(), QStringLiteral("Atacado Sul"));

  // a CNPJ with letters keeps them, and a masked look-up finds it
  FornecedorModel letras(QStringLiteral("Letras Ltda"), QStringLiteral("forn-2"));
  const QString canonico = cnpjAlfanumerico();
  // Puts a mask around the canonical value and lowers its letters in one group, giving
  // 12.abc.345/01DE-35. Storing it must bring back 12ABC34501DE35.
  letras.cnpjCpf = canonico.left(2) + "." + canonico.mid(2, 3).toLower() + "." + canonico.mid(5, 3) + "/" +
                   canonico.mid(8, 4) + "-" + canonico.right(2);
  {
    const auto preparo = preparoDoTeste();
    fornecedores().insert(letras);
  }
  EXPECT_EQ(linhaDe(QStringLiteral("fornecedores"), QStringLiteral("forn-2")).value("cnpj_cpf").toString(), canonico);
  ASSERT_TRUE(fornecedores().getFornecedorByCnpjCpf(*letras.cnpjCpf));
  EXPECT_EQ(fornecedores().getFornecedorByCnpjCpf(*letras.cnpjCpf)->id, QStringLiteral("forn-2"));
  // a row pulled with its mask is found by the bare digits too
  {
    const auto preparo = preparoDoTeste();
    // Inserted past the repository, so nothing strips the mask. The look-up therefore has to match
    // a stored value with punctuation against bare digits, not just normalise what it is asked
    // for.
    db()->insert(QStringLiteral("fornecedores"), {{"id", "forn-puxado"},
                                                  {"razao_social", "Puxado"},
                                                  {"cnpj_cpf", "98.765.432/0001-10"},
                                                  {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  ASSERT_TRUE(fornecedores().getFornecedorByCnpjCpf(QStringLiteral("98765432000110")));

  f.nomeFantasia = QStringLiteral("Sul");
  // The return value is the number of rows changed, so 1 here and on the next line also shows that
  // the id was found.
  EXPECT_EQ(fornecedores().update(f), 1);
  EXPECT_EQ(fornecedores().deleteSoft(QStringLiteral("forn-1")), 1);
  // After the soft delete both getters hide the supplier while exists() still answers true,
  // because the row stays in the table. Code that asks whether an id is taken must not rely on the
  // getters.
  EXPECT_FALSE(fornecedores().getFornecedorByCnpjCpf(QStringLiteral("12.345.678/0001-95")));
  EXPECT_FALSE(fornecedores().getFornecedorById(QStringLiteral("forn-1")));
  EXPECT_TRUE(fornecedores().exists(QStringLiteral("forn-1")));
  const DbRow removido = linhaDe(QStringLiteral("fornecedores"), QStringLiteral("forn-1"));
  EXPECT_EQ(removido.value("deletado_por").toString(), QStringLiteral("Gerente Gisele"));
  EXPECT_EQ(removido.value("ativo").toInt(), 0);

  // The queue also holds the insert of forn-2, so it is filtered by the row's own id before the
  // sequence is compared.
  QStringList doPrimeiro;
  for (const auto& e : daTabela(QStringLiteral("fornecedores")))
    if (e.row.value("id") == QStringLiteral("forn-1")) doPrimeiro << e.operacao + QLatin1Char(':') + e.id;
  EXPECT_EQ(doPrimeiro, (QStringList{"INSERT:sync-forn-1", "UPDATE:sync-forn-1", "DELETE:sync-forn-1"}));
}

TEST_F(ComprasTest, SupplierRecordsReadServerKeysAndAnUnparsableTimeFailsTheWholeListNamingTheRow) {
  // English keys fill the same fields as the local column names: company_name becomes razaoSocial
  // and state_uf becomes estadoSigla. The map carries no sync id, so the id srv-1 serves as one.
  const FornecedorModel s = FornecedorModel::fromMap({{"id", "srv-1"},
                                                      {"company_name", "Razão Servidor"},
                                                      {"document", "12345678000195"},
                                                      {"zip_code", "01310100"},
                                                      {"state_uf", "SP"},
                                                      {"active", 1},
                                                      {"cidade_id", 3550308},
                                                      {"created_at", "2026-03-01T10:00:00.000Z"}});
  EXPECT_EQ(s.razaoSocial, QStringLiteral("Razão Servidor"));
  EXPECT_EQ(s.cnpjCpf, QStringLiteral("12345678000195"));
  EXPECT_EQ(s.estadoSigla, QStringLiteral("SP"));
  EXPECT_EQ(s.municipioId, 3550308);
  EXPECT_TRUE(s.ativo);
  EXPECT_EQ(s.syncId, QStringLiteral("srv-1"));
  EXPECT_EQ(FornecedorModel::fromMap({{"trade_name", "Só Fantasia"}}).razaoSocial, QStringLiteral("Só Fantasia"));
  EXPECT_FALSE(FornecedorModel::fromMap({{"ativo", true}}).ativo);  // only the number 1 is active
  // A new supplier receives two separate identifiers. That differs from the next case, where an id
  // is given with a blank sync id and the id is used for both.
  const FornecedorModel novo;
  EXPECT_NE(novo.id, novo.syncId);
  EXPECT_EQ(FornecedorModel(QString(), QStringLiteral("abc"), QStringLiteral("   ")).syncId, QStringLiteral("abc"));

  // A readable supplier is stored beside the broken one, so the exception shows that one bad row
  // stops the whole list instead of being left out of it.
  fornecedor(QStringLiteral("forn-ok"));
  {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("fornecedores"),
                 {{"id", "forn-ruim"}, {"razao_social", "Zeta"}, {"criado_em", "ontem à tarde"}});
  }
  try {
    fornecedores().getFornecedores(false);
    FAIL() << "a list with an unreadable row must fail";
  } catch (const AppException& e) {
    // The message has to name both the row and the column, as a bad date could otherwise not be
    // traced in a long list.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("forn-ruim"))) << e.mensagem().toStdString();
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("criado_em"))) << e.mensagem().toStdString();
  }
}

TEST_F(ComprasTest, AnOrderIsItsHeaderAndExactlyTheGivenLinesWithRecomputedTotalsOrNothing) {
  // Both products must exist before the save: a line that names an unknown product makes it fail,
  // as the last part on lines shows.
  produto(QStringLiteral("pa"), 0);
  produto(QStringLiteral("pb"), 0);
  PedidoCompraModel p = pedido(QStringLiteral("PC-2026-0001"), StatusPedidoCompra::kRascunho);
  p.freteCentavos = 50;
  p.descontoCentavos = 500;
  p.totalPedidoCentavos = 999999;  // recomputed, whatever the caller held
  PedidoCompraItemModel a = linha(QStringLiteral("pa"), 1, 100);
  PedidoCompraItemModel b = linha(QStringLiteral("pb"), 1, 250);
  fila.clear();
  {
    const auto preparo = preparoDoTeste();
    pedidos().salvarPedido(p, {a, b});
  }
  auto lido = pedidos().getPedidoPorId(p.id);
  ASSERT_TRUE(lido);
  // The items give 100 + 250 = 350, and the order 350 + 50 freight - 500 discount = -100. The
  // total is not held at zero, and the 999999 set by the caller is gone.
  EXPECT_EQ(lido->totalItensCentavos, 350);
  EXPECT_EQ(lido->totalPedidoCentavos, -100);
  EXPECT_EQ(lido->itens.size(), 2);
  EXPECT_EQ(operacoes(QStringLiteral("pedidos_compra")), QStringList{"INSERT"});
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_itens")), (QStringList{"INSERT", "INSERT"}));

  // one line fewer: exactly the new lines, the dropped one leaves the server too
  fila.clear();
  {
    const auto preparo = preparoDoTeste();
    pedidos().salvarPedido(*lido, {a});
  }
  lido = pedidos().getPedidoPorId(p.id);
  // The save compares the given lines with the stored ones: b is no longer listed and is deleted,
  // a is matched by its id and updated. Passing a partial list therefore removes lines.
  ASSERT_EQ(lido->itens.size(), 1);
  EXPECT_EQ(lido->itens.first().id, a.id);
  EXPECT_EQ(lido->totalPedidoCentavos, 50 + 100 - 500);
  EXPECT_EQ(operacoes(QStringLiteral("pedidos_compra")), QStringList{"UPDATE"});
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_itens")), (QStringList{"DELETE", "UPDATE"}));

  // a line of a product that does not exist fails the save: nothing of the new order stays
  PedidoCompraModel falho = pedido(QStringLiteral("PC-2026-0002"));
  // The valid line comes first, so the failure arrives when part of the order may already be
  // written. Neither the header nor that first line may be left behind.
  EXPECT_THROW(
      pedidos().salvarPedido(falho, {linha(QStringLiteral("pa"), 1, 10), linha(QStringLiteral("nenhum"), 1, 10)}),
      std::exception);
  EXPECT_FALSE(pedidos().getPedidoPorId(falho.id));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_itens WHERE pedido_id = ?"), {falho.id}), 0);

  // the placeholder supplier is made once and left as it is
  {
    const auto preparo = preparoDoTeste();
    // The note marks the existing row. If saving an order without a supplier replaced the
    // placeholder, the mark would be lost, and the count after both saves would not be 1.
    db()->rawUpdate(QStringLiteral("UPDATE fornecedores SET observacoes = 'mantido' WHERE id = 'SEM_FORNECEDOR'"));
  }
  // The helper still inserts its own supplier, forn-PC-2026-0003; the order is pointed at the
  // placeholder afterwards.
  PedidoCompraModel semFornecedor = pedido(QStringLiteral("PC-2026-0003"));
  semFornecedor.fornecedorId = FornecedorPadrao::kId;
  {
    const auto preparo = preparoDoTeste();
    // saved again over the order as the first save returned it
    semFornecedor = pedidos().salvarPedido(semFornecedor, {a});
  }
  {
    const auto preparo = preparoDoTeste();
    // Uses the order as the previous save returned it, so this goes over the stored order rather
    // than making another.
    pedidos().salvarPedido(semFornecedor, {a});
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE id = 'SEM_FORNECEDOR' AND observacoes = "
                                  "'mantido'")),
            1);
}

TEST_F(ComprasTest, NumbersCountTheYearAndANumberTakenMeanwhileMovesToTheNextFreeOne) {
  // The generator numbers by the current year, so the expected values are built from the clock
  // instead of being fixed.
  const int ano = QDate::currentDate().year();
  // Pads the counter to four places, so 1 becomes 0001 and 13 becomes 0013.
  auto numero = [&](int ano_, int n) { return QStringLiteral("PC-%1-%2").arg(ano_).arg(n, 4, 10, QLatin1Char('0')); };
  EXPECT_EQ(pedidos().gerarProximoNumeroPedido(), numero(ano, 1));
  // Twelve orders are stored and the fifth is cancelled. The next number is still 13: a cancelled
  // order keeps its number and the gap is not filled.
  for (int i = 1; i <= 12; ++i) {
    PedidoCompraModel p =
        pedido(numero(ano, i), i == 5 ? StatusPedidoCompra::kCancelado : StatusPedidoCompra::kEnviado);
    {
      const auto preparo = preparoDoTeste();
      pedidos().salvarPedido(p, {});
    }
  }
  {
    const auto preparo = preparoDoTeste();
    // Number 40 is higher than all of this year's. If the year were ignored, the next number would
    // be 41 instead of 13.
    pedidos().salvarPedido(pedido(numero(ano - 1, 40)), {});  // another year's
  }
  const QString proximo = pedidos().gerarProximoNumeroPedido();
  EXPECT_EQ(proximo, numero(ano, 13));

  // the synchronisation brings another terminal's order with that number before the save
  {
    const auto preparo = preparoDoTeste();
    // Takes number 13 after it was proposed but before it is saved, which is the clash the save
    // has to resolve.
    db()->insert(QStringLiteral("pedidos_compra"), {{"id", "puxado"},
                                                    {"numero_pedido", proximo},
                                                    {"fornecedor_id", "SEM_FORNECEDOR"},
                                                    {"data_emissao", "2026-01-01T00:00:00.000Z"},
                                                    {"criado_em", "2026-01-01T00:00:00.000Z"},
                                                    {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // The lambda keeps the operation scope open just for the save and lets the result be const.
  const PedidoCompraModel salvo = [&] {
    const auto preparo = preparoDoTeste();
    return pedidos().salvarPedido(pedido(proximo), {});
  }();
  // 13 is taken, so the order is stored as 14. The number can change during the save, so callers
  // have to go on with the returned order and not with the one they passed.
  EXPECT_EQ(salvo.numeroPedido, numero(ano, 14));
  EXPECT_EQ(pedidos().getPedidoPorId(salvo.id)->numeroPedido, numero(ano, 14));
  // re-saving keeps its number
  EXPECT_EQ(pedidos().salvarPedido(salvo, {}).numeroPedido, numero(ano, 14));
}

TEST_F(ComprasTest, AReceiptMovesStockThroughTheWriterWithTheReceiptAsOriginAndSetsTheStatuses) {
  // Starts with 2 in stock, so that 10 received must give 12; an update that overwrote the balance
  // instead of adding to it would show 10.
  produto(QStringLiteral("pa"), 2);
  produto(QStringLiteral("pb"), 0);
  PedidoCompraModel p = pedido(QStringLiteral("PC-2026-0007"));
  const PedidoCompraItemModel la = linha(QStringLiteral("pa"), 10, 100);
  const PedidoCompraItemModel lb = linha(QStringLiteral("pb"), 5, 100);
  // The saved order replaces the local one, since the receipt below is registered against it.
  p = pedidos().salvarPedido(p, {la, lb});
  fila.clear();

  PedidoCompraRecebimentoModel r;
  r.pedidoId = p.id;
  r.numeroNotaFiscal = QStringLiteral("4512");
  r.dataRecebimento = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
  PedidoCompraRecebimentoItemModel ia;
  ia.recebimentoId = r.id;
  ia.pedidoItemId = la.id;
  ia.produtoId = QStringLiteral("pa");
  ia.quantidadeRecebida = 10;
  ia.precoCustoAplicadoCentavos = 1250;
  ia.lote = QStringLiteral("  L-07 ");
  PedidoCompraRecebimentoItemModel ib = ia;
  // The copy takes the receipt id and the other fields from the first item but needs an id of its
  // own, or two items would share one key.
  ib.id = UuidUtil::v7();
  ib.pedidoItemId = lb.id;
  ib.produtoId = QStringLiteral("pb");
  // Nothing of the second line has arrived. It is skipped, so its order line stays pending and the
  // order ends partly received, not received.
  ib.quantidadeRecebida = 0;
  ASSERT_TRUE(recebimentos().registrarRecebimento({ia, ib}, p, r));

  auto lido = pedidos().getPedidoPorId(p.id);
  EXPECT_EQ(lido->status, StatusPedidoCompra::kParcialmenteRecebido);
  for (const auto& l : lido->itens) {
    if (l.id == la.id) {
      EXPECT_EQ(l.statusItem, StatusItemPedidoCompra::kRecebido);
    }
    if (l.id == lb.id) {
      EXPECT_EQ(l.statusItem, StatusItemPedidoCompra::kPendente);
    }
  }
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimento_itens WHERE recebimento_id = ?"), {r.id}),
      1);
  // balance, total and ledger agree
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 12.0);
  EXPECT_EQ(
      real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'pa' AND armazem_id = ?"),
           {armazem}),
      12.0);
  const DbRows mov = db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE produto_id = 'pa'"));
  // There is one ledger row, for the 10 received. The 2 units the product started with have no
  // movement of their own.
  ASSERT_EQ(mov.size(), 1);
  EXPECT_EQ(mov.first().value("tipo").toString(), QStringLiteral("RECEBIMENTO_COMPRA"));
  EXPECT_EQ(mov.first().value("origem_tipo").toString(), QStringLiteral("RECEBIMENTO_PEDIDO_COMPRA"));
  EXPECT_EQ(mov.first().value("origem_id").toString(), r.id);
  EXPECT_EQ(mov.first().value("armazem_id").toString(), armazem);
  EXPECT_EQ(mov.first().value("filial_id").toString(), QStringLiteral("filial-matriz"));
  EXPECT_EQ(mov.first().value("quantidade").toDouble(), 10.0);
  EXPECT_EQ(mov.first().value("motivo").toString(),
            QStringLiteral("Recebimento de Pedido de Compra PC-2026-0007 NF: 4512"));
  // The movement is dated with the receipt's own date and time, not with the moment it was
  // registered.
  EXPECT_EQ(mov.first().value("data_hora").toString(), QStringLiteral("2026-03-02T09:30:00.000Z"));
  // The product takes the cost applied on the receipt, 1250, and not the 100 on the order line.
  // The batch is stored without its surrounding blanks.
  const DbRow prod = linhaDe(QStringLiteral("produtos"), QStringLiteral("pa"));
  EXPECT_EQ(prod.value("preco_custo_centavos").toLongLong(), 1250);
  EXPECT_EQ(prod.value("lote").toString(), QStringLiteral("L-07"));
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_recebimentos")), QStringList{"INSERT"});
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_recebimento_itens")), QStringList{"INSERT"});
  // One update for two order lines: the line received with zero is not touched, so it is not
  // queued either.
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_itens")), QStringList{"UPDATE"});
  EXPECT_EQ(operacoes(QStringLiteral("pedidos_compra")), QStringList{"UPDATE"});
  EXPECT_EQ(operacoes(QStringLiteral("movimentacoes_estoque")), QStringList{"INSERT"});
  // the product's new cost and batch travel as its edit would
  ASSERT_EQ(operacoes(QStringLiteral("produtos")), QStringList{"UPDATE"});
  EXPECT_EQ(daTabela(QStringLiteral("produtos")).first().row.value("preco_custo_centavos").toLongLong(), 1250);
  // the ledger row is the receipt's: the manual reversal refuses it
  EXPECT_THROW(EstoqueRepository(db(), outbox).estornarMovimentacaoManual(mov.first().value("id").toString()),
               OperationPolicyViolationException);

  // the next manual movement recomputes the total from the balances: the goods stay
  EstoqueRepository(db(), outbox)
      .registrarMovimentacaoManual(QStringLiteral("pa"), TipoMovimentacaoEstoque::ENTRADA, 1, QStringLiteral("acerto"),
                                   QStringLiteral("filial-matriz"));
  // 12 + 1 = 13. Had the receipt raised just the product's total and left the warehouse balance at
  // 2, this recalculation would give 3.
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 13.0);

  // cancelling is refused while the order has a receipt
  try {
    // The status is read again for the call, so the refusal comes from the existing receipt and
    // not from a stale status.
    pedidos().atualizarStatus(p.id, pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kCancelado,
                              QStringLiteral("desistência"));
    FAIL() << "cancellation must be refused";
  } catch (const OperationPolicyViolationException& e) {
    EXPECT_EQ(e.mensagem(),
              QStringLiteral("Este pedido de compra já possui mercadorias recebidas (1 recebimento(s)). "
                             "Para cancelar, estorne os recebimentos de mercadoria associados primeiro."));
  }
  EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kParcialmenteRecebido);

  // the rest of the second line: the order is received
  PedidoCompraRecebimentoModel r2;
  // The second receipt needs its own id, and the reused item gets a new one too, because the item
  // of the first receipt may not be overwritten.
  r2.pedidoId = p.id;
  ib.recebimentoId = r2.id;
  ib.id = UuidUtil::v7();
  ib.quantidadeRecebida = 5;
  ib.lote = QStringLiteral("   ");
  // The order is read again because the first receipt changed its status and its lines since p was
  // loaded. With 5 of 5 now in, both lines are complete and the order becomes received.
  ASSERT_TRUE(recebimentos().registrarRecebimento({ib}, *pedidos().getPedidoPorId(p.id), r2));
  EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kRecebido);
  EXPECT_EQ(linhaDe(QStringLiteral("pedido_compra_recebimento_itens"), ib.id).value("lote").toString(), QString());
  // A batch of blanks counts as no batch: the product's column stays null instead of holding
  // spaces.
  EXPECT_TRUE(linhaDe(QStringLiteral("produtos"), QStringLiteral("pb")).value("lote").isNull());
  EXPECT_EQ(recebimentos().getRecebimentosPorPedido(p.id).size(), 2);
}

TEST_F(ComprasTest, AReceiptOfOnlyZeroLinesWritesItsHeaderAndAFailingLineLeavesNothing) {
  produto(QStringLiteral("pa"), 0);
  PedidoCompraItemModel la = linha(QStringLiteral("pa"), 4, 100);
  const PedidoCompraModel p = [&] {
    const auto preparo = preparoDoTeste();
    return pedidos().salvarPedido(pedido(QStringLiteral("PC-2026-0020")), {la});
  }();
  PedidoCompraRecebimentoModel r;
  r.pedidoId = p.id;
  PedidoCompraRecebimentoItemModel i;
  i.recebimentoId = r.id;
  i.pedidoItemId = la.id;
  i.produtoId = QStringLiteral("pa");
  // a negative quantity is refused with nothing written; a line of zero is skipped
  i.quantidadeRecebida = -3;
  // The exception comes before the header is kept, which is why the same receipt id can be
  // registered again below.
  EXPECT_THROW(recebimentos().registrarRecebimento({i}, p, r), std::exception);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE id = ?"), {r.id}), 0);
  i.quantidadeRecebida = 0;
  // A receipt with nothing but zero quantities succeeds. It leaves a header without items or
  // movements, and the order stays as sent.
  ASSERT_TRUE(recebimentos().registrarRecebimento({i}, p, r));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE id = ?"), {r.id}), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimento_itens")), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")), 0);
  EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kEnviado);

  // a line naming no order line of the schema rolls back the whole receipt
  PedidoCompraRecebimentoModel r2;
  r2.pedidoId = p.id;
  // Both items start as copies of the zero line. The second gets a new id, so that it fails for
  // its unknown order line and not for a repeated key.
  PedidoCompraRecebimentoItemModel boa = i, ruim = i;
  boa.recebimentoId = ruim.recebimentoId = r2.id;
  boa.quantidadeRecebida = 2;
  ruim.id = UuidUtil::v7();
  ruim.pedidoItemId = QStringLiteral("linha-que-nao-existe");
  ruim.quantidadeRecebida = 1;
  // The good line of 2 units comes first. The checks below show that its stock movement and its
  // received quantity are undone together with the header.
  EXPECT_THROW(recebimentos().registrarRecebimento({boa, ruim}, p, r2), std::exception);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE id = ?"), {r2.id}), 0);
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 0.0);
  EXPECT_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {la.id}), 0.0);
}

TEST_F(ComprasTest, InTransitCountsOnlySentAndPartlyReceivedOrdersStillOpen) {
  // Two products separate the cases: pa is counted from several orders, while pb is received
  // beyond what was ordered.
  produto(QStringLiteral("pa"), 0);
  produto(QStringLiteral("pb"), 0);
  PedidoCompraItemModel aberto = linha(QStringLiteral("pa"), 10, 1);
  aberto.quantidadeRecebida = 4;
  PedidoCompraItemModel excedido = linha(QStringLiteral("pb"), 10, 1);
  excedido.quantidadeRecebida = 12;
  {
    const auto preparo = preparoDoTeste();
    pedidos().salvarPedido(pedido(QStringLiteral("PC-2026-0030"), StatusPedidoCompra::kParcialmenteRecebido),
                           {aberto, excedido});
  }
  // what was received comes from the receipts, never from the order's form
  for (const auto& [produtoId, recebida] : {std::pair{"pa", 4.0}, std::pair{"pb", 12.0}}) {
    const auto preparo = preparoDoTeste();
    // Writes the received quantities straight into the lines of this one order; the subquery on
    // its number keeps other orders with the same product untouched.
    db()->rawUpdate(QStringLiteral("UPDATE pedido_compra_itens SET quantidade_recebida = ? WHERE produto_id = ? AND "
                                   "pedido_id = (SELECT id FROM pedidos_compra WHERE numero_pedido = 'PC-2026-0030')"),
                    {recebida, QString::fromLatin1(produtoId)});
  }
  {
    const auto preparo = preparoDoTeste();
    // A draft of 7 units that must not count. If it did, the total for pa would be 14.
    pedidos().salvarPedido(pedido(QStringLiteral("PC-2026-0031"), StatusPedidoCompra::kRascunho),
                           {linha(QStringLiteral("pa"), 7, 1)});
  }
  {
    const auto preparo = preparoDoTeste();
    pedidos().salvarPedido(pedido(QStringLiteral("PC-2026-0032")), {linha(QStringLiteral("pa"), 1, 1)});
  }
  const QHash<QString, double> transito = pedidos().getMapaQtdEmTransito();
  // The partly received order still awaits 10 - 4 = 6 and the sent one 1, which gives 7.
  EXPECT_EQ(transito.value(QStringLiteral("pa")), 7.0);
  // 12 received against 10 ordered leaves nothing to wait for. The product is left out of the map
  // instead of appearing as 0 or -2.
  EXPECT_FALSE(transito.contains(QStringLiteral("pb")));
  EXPECT_EQ(excedido.quantidadePendente(), 0.0);
}

// The rest of a partly received order that will not come is closed with a reason: the order
// ends received, each line not received in full ends "CANCELADO" and stops counting as on its
// way; what was received stays. Only a partly received order, as read, with a reason, by who
// may cancel orders; a late delivery of the closed rest is asked, and stays on the closed line.
TEST_F(ComprasTest, ClosingTheRestOfAPartlyReceivedOrderTakesItOffTheWayForGood) {
  produto(QStringLiteral("pa"), 0);
  produto(QStringLiteral("pb"), 0);
  produto(QStringLiteral("pc"), 0);
  PedidoCompraModel p = pedido(QStringLiteral("PC-2026-0040"));
  const PedidoCompraItemModel la = linha(QStringLiteral("pa"), 10, 100);
  const PedidoCompraItemModel lb = linha(QStringLiteral("pb"), 5, 100);
  const PedidoCompraItemModel lc = linha(QStringLiteral("pc"), 3, 100);
  p = pedidos().salvarPedido(p, {la, lb, lc});
  // A second open order for pb, 2 units, shows later that closing the first order leaves other
  // orders alone.
  PedidoCompraModel enviado = pedido(QStringLiteral("PC-2026-0041"));
  enviado = pedidos().salvarPedido(enviado, {linha(QStringLiteral("pb"), 2, 100)});
  // Registers a receipt from pairs of line id and quantity. The order is read again on each call,
  // so every receipt sees the current status. The last flag states that quantities beyond what is
  // pending have been accepted.
  auto receber = [&](const QList<std::pair<QString, double>>& linhas, bool aceito = false) {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = p.id;
    QList<PedidoCompraRecebimentoItemModel> itens;
    for (const auto& [linhaId, q] : linhas) {
      PedidoCompraRecebimentoItemModel i;
      i.recebimentoId = r.id;
      i.pedidoItemId = linhaId;
      // The product follows from the line; an id that is neither of the first two is taken as the
      // third.
      i.produtoId = linhaId == la.id ? QStringLiteral("pa") : linhaId == lb.id ? QStringLiteral("pb") : "pc";
      i.quantidadeRecebida = q;
      itens << i;
    }
    return recebimentos().registrarRecebimento(itens, *pedidos().getPedidoPorId(p.id), r, std::nullopt, aceito);
  };
  // 6 of 10 for pa, all 3 for pc and nothing for pb, so the order has a line in each state:
  // partial, received and pending.
  ASSERT_TRUE(receber({{la.id, 6}, {lc.id, 3}}));
  ASSERT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kParcialmenteRecebido);
  EXPECT_EQ(pedidos().getMapaQtdEmTransito().value(QStringLiteral("pa")), 4.0);
  // 5 from this order and 2 from the other, summed per product.
  EXPECT_EQ(pedidos().getMapaQtdEmTransito().value(QStringLiteral("pb")), 5.0 + 2.0);

  const auto status = [&](const QString& linhaId) {
    return linhaDe(QStringLiteral("pedido_compra_itens"), linhaId).value(QStringLiteral("status_item")).toString();
  };
  // Turns a refusal into its message and a success into an empty string. An unexpected success
  // then fails the contains() checks, as an empty string holds none of the words looked for.
  const auto recusa = [&](const QString& id, const QString& lido, const QString& motivo) {
    try {
      pedidos().encerrarSaldo(id, lido, motivo);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };
  // refused, nothing written: no reason, a stale status, an order that is not partly received
  EXPECT_TRUE(recusa(p.id, StatusPedidoCompra::kParcialmenteRecebido, QStringLiteral("   ")).contains("motivo"));
  // The caller says it read "sent" while the order is stored as partly received. The mismatch is
  // taken as a change made on another terminal, and nothing is closed.
  EXPECT_TRUE(recusa(p.id, StatusPedidoCompra::kEnviado, QStringLiteral("Sem estoque")).contains("outro terminal"));
  // Here the status passed matches the stored one, so the refusal comes from the rule that only a
  // partly received order has a rest to close.
  EXPECT_TRUE(recusa(enviado.id, StatusPedidoCompra::kEnviado, QStringLiteral("Sem estoque"))
                  .contains("parcialmente recebido"));
  EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kParcialmenteRecebido);
  EXPECT_EQ(status(la.id), StatusItemPedidoCompra::kRecebidoParcial);
  EXPECT_EQ(status(lb.id), StatusItemPedidoCompra::kPendente);

  fila.clear();
  ASSERT_TRUE(pedidos().encerrarSaldo(p.id, StatusPedidoCompra::kParcialmenteRecebido,
                                      QStringLiteral(" Fornecedor sem saldo ")));
  const DbRow guardado = linhaDe(QStringLiteral("pedidos_compra"), p.id);
  // Closing is not a cancellation of the order: it ends as received and cancelado_em stays null,
  // although the trimmed reason is kept in motivo_cancelamento.
  EXPECT_EQ(guardado.value(QStringLiteral("status")).toString(), StatusPedidoCompra::kRecebido);
  EXPECT_EQ(guardado.value(QStringLiteral("motivo_cancelamento")).toString(), QStringLiteral("Fornecedor sem saldo"));
  EXPECT_TRUE(guardado.value(QStringLiteral("cancelado_em")).isNull());
  EXPECT_EQ(status(la.id), StatusItemPedidoCompra::kCancelado);
  EXPECT_EQ(status(lb.id), StatusItemPedidoCompra::kCancelado);
  EXPECT_EQ(status(lc.id), StatusItemPedidoCompra::kRecebido);  // received in full: as it was
  // Closing changes the line's status but not its history: the 6 units received remain on the line
  // and in stock.
  EXPECT_EQ(real(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = ?"), {la.id}), 6.0);
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 6.0);
  // only the other order's rest is still on its way
  const QHash<QString, double> transito = pedidos().getMapaQtdEmTransito();
  EXPECT_FALSE(transito.contains(QStringLiteral("pa")));
  EXPECT_EQ(transito.value(QStringLiteral("pb")), 2.0);
  // Only the two lines that were closed are queued. The third was received in full, did not change
  // and is not sent.
  EXPECT_EQ(operacoes(QStringLiteral("pedido_compra_itens")).size(), 2);
  EXPECT_EQ(operacoes(QStringLiteral("pedidos_compra")), QStringList{QStringLiteral("UPDATE")});
  // The first closing left the order received, so a second one is refused even with the right
  // status and a reason.
  EXPECT_TRUE(recusa(p.id, StatusPedidoCompra::kRecebido, QStringLiteral("De novo")).contains("parcialmente"));

  // the closed rest arrives after all: asked as beyond what the order awaits; accepted, it enters
  // stock and the line stays closed, the order received
  try {
    receber({{la.id, 4}});
    ADD_FAILURE() << "o saldo encerrado foi recebido sem perguntar";
  } catch (const AppException& e) {
    // The code, rather than the text, is what tells this question apart from other failures, so a
    // caller can ask and repeat the call with the flag set.
    EXPECT_EQ(e.codigo(), PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente);
  }
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 6.0);
  ASSERT_TRUE(receber({{la.id, 4}}, true));
  // 6 + 4 = 10: accepted goods enter stock although their line was closed. The line does not
  // reopen and the order keeps its status.
  EXPECT_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'pa'")), 10.0);
  EXPECT_EQ(status(la.id), StatusItemPedidoCompra::kCancelado);
  EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status, StatusPedidoCompra::kRecebido);
  EXPECT_FALSE(pedidos().getMapaQtdEmTransito().contains(QStringLiteral("pa")));
}

// Closing an order's rest gives up what it awaits as a cancellation does: only who may cancel
// orders, the refusal named to the screen.
TEST_F(ComprasTest, ClosingTheRestNeedsTheRightToCancelOrders) {
  CompraProvider::Dependencias d;
  d.pedidos = std::make_shared<PedidoCompraRepository>(db(), outbox);
  d.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db(), outbox);
  d.configuracao = std::make_shared<CompraConfiguracaoRepository>(db(), outbox);
  d.vinculos = std::make_shared<ProdutoFornecedorRepository>(db(), outbox);
  CompraProvider compras(d);
  produto(QStringLiteral("pa"), 0);
  PedidoCompraModel p = pedido(QStringLiteral("PC-2026-0050"));
  const PedidoCompraItemModel la = linha(QStringLiteral("pa"), 10, 100);
  p = pedidos().salvarPedido(p, {la});
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // Sets the status directly instead of registering a receipt, as the rights are the subject
    // here and closing checks the stored status.
    db()->rawUpdate(QStringLiteral("UPDATE pedidos_compra SET status = 'PARCIALMENTE_RECEBIDO' WHERE id = ?"), {p.id});
  }
  AutorizacaoService::instance().setDatabase(nullptr);
  const SaidaDoUsuario saida;
  // The refused case has to run first. The allowed one leaves the order received, after which any
  // attempt would be refused for its state and not for a missing right.
  for (const auto& [direitos, encerra] : {std::pair{QStringList{QStringLiteral("PURCHASE_ORDER_CREATE")}, false},
                                          std::pair{QStringList{QStringLiteral("PURCHASE_ORDER_CANCEL")}, true}}) {
    AuditContext::clear();
    entrarComo(db(), usuarioComDireitos(db(), encerra ? QStringLiteral("cancela") : QStringLiteral("cria"), direitos));
    const bool ok = compras.encerrarSaldo(p.id, StatusPedidoCompra::kParcialmenteRecebido, QStringLiteral("Sem saldo"));
    EXPECT_EQ(ok, encerra) << compras.recusaStatus().value_or(QString()).toStdString();
    // Checks the stored order as well as the answer, so a refusal that had still written something
    // would be noticed.
    EXPECT_EQ(pedidos().getPedidoPorId(p.id)->status,
              encerra ? StatusPedidoCompra::kRecebido : StatusPedidoCompra::kParcialmenteRecebido);
    // The message must contain the name of the missing right, so the user can tell what to ask
    // for.
    if (!encerra) EXPECT_TRUE(compras.recusaStatus().value_or(QString()).contains(QStringLiteral("Cancelar")));
  }
}

TEST_F(ComprasTest, LinksKeepOnePreferredAndARemovedCodeComesBackWhenRecordedAgain) {
  produto(QStringLiteral("px"), 0);
  produto(QStringLiteral("py"), 0);
  fornecedor(QStringLiteral("s1"), QStringLiteral("Alfa"));
  fornecedor(QStringLiteral("s2"), QStringLiteral("Beta"));
  ProdutoFornecedorModel v1;
  v1.produtoId = QStringLiteral("px");
  v1.fornecedorId = QStringLiteral("s1");
  v1.codigoNoFornecedor = QStringLiteral("A1");
  v1.preferencial = true;
  // Copies the product and the preferred flag; the new id makes it a second link instead of an
  // update of the first.
  ProdutoFornecedorModel v2 = v1;
  v2.id = UuidUtil::v7();
  v2.fornecedorId = QStringLiteral("s2");
  v2.codigoNoFornecedor = QStringLiteral("B1");
  ASSERT_TRUE(vinculos().salvar(v1));
  fila.clear();
  // Both links are marked as preferred for px. Saving the second takes the flag from the first,
  // which is why two rows are queued, the update before the insert.
  ASSERT_TRUE(vinculos().salvar(v2));
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor WHERE produto_id = 'px' AND preferencial = 1")),
      1);
  EXPECT_EQ(contar(QStringLiteral("SELECT preferencial FROM produto_fornecedor WHERE id = ?"), {v2.id}), 1);
  // the link that lost its flag is queued with the new one
  EXPECT_EQ(operacoes(QStringLiteral("produto_fornecedor")), (QStringList{"UPDATE", "INSERT"}));

  fila.clear();
  ASSERT_TRUE(vinculos().remover(v1.id));
  EXPECT_FALSE(vinculos().obterPorFornecedorECodigo(QStringLiteral("s1"), QStringLiteral("A1")));
  // Only the link to the second supplier remains. The removed one is hidden from the look-up by
  // code, from the full list and from the supplier's list.
  EXPECT_EQ(vinculos().getTodos().size(), 1);
  EXPECT_TRUE(vinculos().getPorFornecedor(QStringLiteral("s1")).isEmpty());
  EXPECT_EQ(operacoes(QStringLiteral("produto_fornecedor")), QStringList{"DELETE"});

  // the goods receipt records the code again: the removed link comes back, no second link
  fila.clear();
  {
    const auto preparo = preparoDoTeste();
    // The code comes with blanks around it and points to another product, py, with 6 units per
    // package. Supplier and trimmed code decide which link is meant, not the product.
    vinculos().salvarOuAtualizarVinculo(QStringLiteral("  A1 "), QStringLiteral("s1"), 0, QStringLiteral("py"), 6);
  }
  const auto achado = vinculos().obterPorFornecedorECodigo(QStringLiteral("s1"), QStringLiteral("A1"));
  ASSERT_TRUE(achado);
  // The same id as the removed link, now pointing to py: the row is revived and changed in place,
  // so the queue shows an update.
  EXPECT_EQ(achado->id, v1.id);
  EXPECT_EQ(achado->produtoId, QStringLiteral("py"));
  EXPECT_EQ(achado->multiploEmbalagem, 6.0);
  EXPECT_EQ(achado->fornecedorNome, QStringLiteral("Alfa"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor WHERE fornecedor_id = 's1'")), 1);
  EXPECT_EQ(operacoes(QStringLiteral("produto_fornecedor")), QStringList{"UPDATE"});

  // a cost of 0 keeps the stored cost; a new code for a new supplier is a new preferred link
  {
    const auto preparo = preparoDoTeste();
    // Gives the link a cost to lose: the next call passes 0, which must be read as "no cost known"
    // and not overwrite the 700.
    db()->rawUpdate(QStringLiteral("UPDATE produto_fornecedor SET preco_custo_centavos = 700 WHERE id = ?"), {v1.id});
  }
  {
    const auto preparo = preparoDoTeste();
    vinculos().salvarOuAtualizarVinculo(QStringLiteral("A1"), QStringLiteral("s1"), 0, QStringLiteral("py"), 1);
  }
  EXPECT_EQ(vinculos().obterPorFornecedorECodigo(QStringLiteral("s1"), QStringLiteral("A1"))->precoCustoCentavos, 700);
  {
    const auto preparo = preparoDoTeste();
    vinculos().salvarOuAtualizarVinculo(QStringLiteral("C9"), QStringLiteral("SEM_FORNECEDOR"), 0, QStringLiteral("py"),
                                        1);
  }
  const auto criado = vinculos().obterPorFornecedorECodigo(QStringLiteral("SEM_FORNECEDOR"), QStringLiteral("C9"));
  ASSERT_TRUE(criado);
  EXPECT_TRUE(criado->preferencial);
  // A new link has no earlier cost to keep, so the 0 passed is stored as it is.
  EXPECT_EQ(criado->precoCustoCentavos, 0);
  // The search text is trimmed and compared without regard to case, so it finds the link whose
  // supplier is called Beta.
  EXPECT_EQ(vinculos().getTodos(QStringLiteral("  beta ")).size(), 1);
}

TEST_F(ComprasTest, SettingsAreCreatedWithTheirDefaultsReadFlagsAsStoredAndQueueEachSave) {
  {
    const auto preparo = preparoDoTeste();
    // Empties the table so that the read below has no settings to find.
    db()->rawUpdate(QStringLiteral("DELETE FROM compra_configuracoes"));
  }
  // This read can write: when the table is empty it inserts the row "padrao" with the defaults and
  // queues that insert.
  const CompraConfiguracaoModel c = configuracoes().getConfiguracao();
  EXPECT_EQ(c.coberturaDiasPadrao, 30);
  EXPECT_EQ(c.periodoAnaliseVendasDias, 90);
  EXPECT_EQ(c.pesoVenda30d, 0.35);
  EXPECT_EQ(c.modoConferenciaPadrao, QStringLiteral("ASSISTIDA"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes WHERE id = 'padrao'")), 1);
  EXPECT_EQ(operacoes(QStringLiteral("compra_configuracoes")), QStringList{"INSERT"});

  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(
        QStringLiteral("UPDATE compra_configuracoes SET considerar_perdas = NULL, considerar_devolucoes = 0, "
                       "bloquear_pedidos_excesso = 2, modo_conferencia_padrao = NULL"));
  }
  const CompraConfiguracaoModel lida = configuracoes().getConfiguracao();
  // A flag stored as null reads as true, 0 as false and 2 as true, so a missing value does not
  // switch the option off.
  EXPECT_TRUE(lida.considerarPerdas);
  EXPECT_FALSE(lida.considerarDevolucoes);
  EXPECT_TRUE(lida.bloquearPedidosExcesso);
  EXPECT_EQ(lida.modoConferenciaPadrao, QStringLiteral("ASSISTIDA"));

  CompraConfiguracaoModel cega = lida;
  cega.modoConferenciaPadrao = QStringLiteral("CEGA");
  ASSERT_TRUE(configuracoes().salvarConfiguracao(cega));
  // Saving the same settings twice queues two updates. Saves are not compared with what is stored,
  // and the table still holds one row.
  ASSERT_TRUE(configuracoes().salvarConfiguracao(cega));
  EXPECT_EQ(configuracoes().getConfiguracao().modoConferenciaPadrao, QStringLiteral("CEGA"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes")), 1);
  EXPECT_EQ(operacoes(QStringLiteral("compra_configuracoes")), (QStringList{"INSERT", "UPDATE", "UPDATE"}));
}

TEST_F(ComprasTest, ThePurchasingHolderCountsTheLoadedListAndTurnsFailuresIntoFalse) {
  CompraProvider::Dependencias d;
  d.pedidos = std::make_shared<PedidoCompraRepository>(db(), outbox);
  d.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db(), outbox);
  d.configuracao = std::make_shared<CompraConfiguracaoRepository>(db(), outbox);
  d.vinculos = std::make_shared<ProdutoFornecedorRepository>(db(), outbox);
  QStringList recusados;
  // The hook answers with a text to refuse and with nothing to allow. It also notes each id it is
  // asked about, so the test can tell that it was consulted for both cancellations.
  d.recusaCancelamento = [&](const QString& id) -> std::optional<QString> {
    recusados << id;
    return id == QLatin1String("protegido") ? std::optional<QString>(QStringLiteral("sem permissão")) : std::nullopt;
  };
  // The current store comes from this function; the receipt below relies on it to find the
  // warehouse.
  d.filialAtual = [] { return std::optional<QString>(QStringLiteral("loja-2")); };
  CompraProvider compras(d);
  produto(QStringLiteral("pa"), 0);
  const struct {
    const char* status;
    qint64 valor;
  } casos[] = {{"RASCUNHO", 1000}, {"RECEBIDO", 2500}, {"CANCELADO", 9999}};
  int n = 0;
  for (const auto& c : casos) {
    PedidoCompraModel p = pedido(QStringLiteral("PC-2026-01%1").arg(++n), QString::fromLatin1(c.status));
    ASSERT_TRUE(compras.salvarPedido(p, {linha(QStringLiteral("pa"), 1, c.valor)}));
  }
  EXPECT_EQ(compras.totalPedidos(), 3);
  // 1000 + 2500 = 3500. The cancelled order counts among the three orders, but its 9999 is left
  // out of the value.
  EXPECT_EQ(compras.valorTotalPedidosCentavos(), 3500);
  EXPECT_EQ(compras.valorTotalPedidosReais(), 35.0);
  compras.definirFiltroStatus(StatusPedidoCompra::kRecebido);
  EXPECT_EQ(compras.totalPedidos(), 1);
  EXPECT_EQ(compras.totalRecebidos(), 1);
  // The counters describe the list as filtered, not the table: the draft still exists, yet under
  // the "received" filter none is counted.
  EXPECT_EQ(compras.totalRascunho(), 0);
  // Takes the filter off again, because the steps below look for orders of other states in the
  // list.
  compras.definirFiltroStatus(StatusPedidoCompra::kTodos);

  // the policy's refusal stops the cancellation before the repository
  PedidoCompraModel protegido = pedido(QStringLiteral("PC-2026-0199"), StatusPedidoCompra::kRascunho);
  protegido.id = QStringLiteral("protegido");
  ASSERT_TRUE(compras.salvarPedido(protegido, {}));
  EXPECT_FALSE(compras.cancelarPedido(QStringLiteral("protegido"), StatusPedidoCompra::kRascunho, QStringLiteral("x")));
  EXPECT_EQ(compras.getPedidoDetalhe(QStringLiteral("protegido"))->status, StatusPedidoCompra::kRascunho);
  // The order is picked from the list together with its status, so the status passed is the one
  // the holder last read.
  EXPECT_TRUE(compras.cancelarPedido(compras.pedidos().last().id, compras.pedidos().last().status,
                                     QStringLiteral("duplicado")));
  EXPECT_EQ(recusados.size(), 2);

  // received goods go to the current store's default warehouse
  {
    const auto preparo = preparoDoTeste();
    db()->insert(
        QStringLiteral("filiais"),
        {{"id", "loja-2"}, {"empresa_id", "empresa-principal"}, {"nome", "Loja 2"}, {"criado_em", "2026-01-01"}});
  }
  {
    const auto preparo = preparoDoTeste();
    // The only default warehouse given to loja-2. The received goods must land here and not in the
    // fixture's own warehouse.
    db()->insert(QStringLiteral("armazens"), {{"id", "arm-2"},
                                              {"empresa_id", "empresa-principal"},
                                              {"filial_id", "loja-2"},
                                              {"codigo", "ARM001"},
                                              {"nome", "Loja 2"},
                                              {"is_padrao", 1},
                                              {"criado_em", "2026-01-01"}});
  }
  PedidoCompraItemModel l = linha(QStringLiteral("pa"), 3, 10);
  PedidoCompraModel enviado = pedido(QStringLiteral("PC-2026-0150"));
  ASSERT_TRUE(compras.salvarPedido(enviado, {l}));
  PedidoCompraRecebimentoModel r;
  r.pedidoId = enviado.id;
  PedidoCompraRecebimentoItemModel ri;
  ri.recebimentoId = r.id;
  ri.pedidoItemId = l.id;
  ri.produtoId = QStringLiteral("pa");
  ri.quantidadeRecebida = 3;
  ASSERT_TRUE(compras.registrarRecebimento({ri}, *compras.getPedidoDetalhe(enviado.id), r));
  EXPECT_EQ(
      real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = 'arm-2' AND produto_id "
                          "= 'pa'")),
      3.0);
  EXPECT_EQ(compras.getRecebimentos(enviado.id).size(), 1);
  // Looks for the order in the holder's list without loading it again, which shows that the
  // receipt refreshed the list by itself.
  bool recarregado = false;
  for (const auto& p : compras.pedidos()) recarregado |= p.id == enviado.id && p.isRecebido();
  EXPECT_TRUE(recarregado);
  // a receipt that fails answers false
  EXPECT_FALSE(compras.registrarRecebimento({ri}, PedidoCompraModel(), PedidoCompraRecebimentoModel()));

  // a failing load keeps the list and its error; the next load clears it
  const int antes = compras.totalPedidos();
  {
    const auto preparo = preparoDoTeste();
    // Breaks the date of one order, so reading the whole list fails.
    db()->rawUpdate(QStringLiteral("UPDATE pedidos_compra SET data_emissao = 'quebrada' WHERE id = 'protegido'"));
  }
  compras.carregarPedidos();
  EXPECT_EQ(compras.totalPedidos(), antes);
  ASSERT_TRUE(compras.erro());
  EXPECT_TRUE(compras.erro()->startsWith(QStringLiteral("Erro ao carregar pedidos de compra: ")));
  // The error keeps the id of the row that could not be read, so the broken order can be found.
  EXPECT_TRUE(compras.erro()->contains(QStringLiteral("protegido")));
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("DELETE FROM pedidos_compra WHERE id = 'protegido'"));
  }
  compras.carregarPedidos();
  EXPECT_FALSE(compras.erro());

  // settings kept when a save fails
  compras.carregarConfiguracao();
  CompraConfiguracaoModel c = compras.configuracao();
  // 45 becomes the last good value. After the failed save of 60 the holder must still show it.
  c.coberturaDiasPadrao = 45;
  ASSERT_TRUE(compras.salvarConfiguracao(c));
  EXPECT_EQ(compras.configuracao().coberturaDiasPadrao, 45);
  {
    const auto preparo = preparoDoTeste();
    // Dropping the table makes the next save fail inside the repository. The holder answers false
    // and keeps its settings instead of showing values that were not stored.
    db()->execute(QStringLiteral("DROP TABLE compra_configuracoes"));
  }
  c.coberturaDiasPadrao = 60;
  EXPECT_FALSE(compras.salvarConfiguracao(c));
  EXPECT_EQ(compras.configuracao().coberturaDiasPadrao, 45);
}

TEST_F(ComprasTest, TheSupplierHolderPagesActiveSuppliersByLegalName) {
  for (int i = 0; i < 60; ++i)
    fornecedor(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')),
               QStringLiteral("Fornecedor %1").arg(i, 2, 10, QLatin1Char('0')));
  // "AAA" sorts before every "Fornecedor", so this supplier would lead the first page if inactive
  // ones were not filtered out.
  FornecedorModel inativo(QStringLiteral("AAA Inativo"), QStringLiteral("inativo"));
  inativo.ativo = false;
  {
    const auto preparo = preparoDoTeste();
    fornecedores().insert(inativo);
  }
  FornecedorProvider holder(std::make_shared<FornecedorRepository>(db(), outbox));
  holder.carregarFornecedores();
  // The expected number is counted in the table and not fixed at 60, since the database holds
  // further suppliers, such as the placeholder.
  const int ativos =
      static_cast<int>(contar(QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE ativo = 1 AND "
                                             "deletado_em IS NULL")));
  EXPECT_EQ(holder.total(), ativos);
  // total() gives all matching suppliers from the start, while the list holds one page. The second
  // call appends the rest and so reaches the end.
  ASSERT_EQ(holder.fornecedores().size(), FornecedorProvider::kTamanhoPagina);
  EXPECT_FALSE(holder.fimDaLista());
  holder.carregarMaisFornecedores();
  EXPECT_EQ(holder.fornecedores().size(), ativos);
  EXPECT_TRUE(holder.fimDaLista());
  for (const auto& f : holder.fornecedores()) EXPECT_NE(f.id, QStringLiteral("inativo"));

  ASSERT_TRUE(holder.excluirFornecedor(QStringLiteral("f00")));
  EXPECT_EQ(holder.total(), ativos - 1);
  FornecedorModel novo(QStringLiteral("Novo"), QStringLiteral("f-novo"));
  // The same method inserts the first time and updates the second; the name read back at the end
  // shows that the second call changed the stored supplier.
  ASSERT_TRUE(holder.salvarFornecedor(novo));
  novo.razaoSocial = QStringLiteral("Renomeado");
  ASSERT_TRUE(holder.salvarFornecedor(novo));
  EXPECT_EQ(fornecedores().getFornecedorById(QStringLiteral("f-novo"))->razaoSocial, QStringLiteral("Renomeado"));
}

}  // namespace

// An order saved as sent is created and approved in one act: the form's "Salvar e Enviar" holds
// both rights, as the list's "send" asks the approval; refused, nothing is stored; saved, the
// order's trail names who saved it and what it was worth.
TEST_F(ComprasTest, AnOrderSavedAsSentNeedsTheRightsToCreateAndToApproveIt) {
  CompraProvider::Dependencias d;
  d.pedidos = std::make_shared<PedidoCompraRepository>(db(), outbox);
  d.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db(), outbox);
  d.configuracao = std::make_shared<CompraConfiguracaoRepository>(db(), outbox);
  d.vinculos = std::make_shared<ProdutoFornecedorRepository>(db(), outbox);
  CompraProvider compras(d);
  produto(QStringLiteral("pa"), 0);
  AutorizacaoService::instance().setDatabase(nullptr);
  const SaidaDoUsuario saida;
  // Each case pairs the rights of a user with the status the order is saved in. A draft needs the
  // right to create; an order saved as sent needs the right to approve as well, and either one
  // alone is refused with the missing right named.
  const struct Caso {
    const char* nome;
    QStringList direitos;
    QString status;
    QString recusa;  // the right named; empty: saved
  } casos[] = {
      {"só consulta",
       {QStringLiteral("PURCHASE_VIEW")},
       StatusPedidoCompra::kRascunho,
       QStringLiteral("Criar Pedido de Compra")},
      {"cria mas não aprova",
       {QStringLiteral("PURCHASE_ORDER_CREATE")},
       StatusPedidoCompra::kEnviado,
       QStringLiteral("Aprovar Pedido de Compra")},
      {"aprova mas não cria",
       {QStringLiteral("PURCHASE_ORDER_APPROVE")},
       StatusPedidoCompra::kEnviado,
       QStringLiteral("Criar Pedido de Compra")},
      {"rascunho de quem cria", {QStringLiteral("PURCHASE_ORDER_CREATE")}, StatusPedidoCompra::kRascunho, {}},
      {"enviado de quem cria e aprova",
       {QStringLiteral("PURCHASE_ORDER_CREATE"), QStringLiteral("PURCHASE_ORDER_APPROVE")},
       StatusPedidoCompra::kEnviado,
       {}},
  };
  int n = 0;
  for (const Caso& c : casos) {
    AuditContext::clear();
    // Each case uses a new number, and with it a new supplier and order, so nothing saved by an
    // earlier case can answer for a later one.
    PedidoCompraModel p = pedido(QStringLiteral("PC-2026-09%1").arg(++n), c.status);
    // The returned user id is kept, because the audit row of a successful save has to carry it.
    const QString quem = usuarioComDireitos(db(), QStringLiteral("compras%1").arg(n), c.direitos);
    entrarComo(db(), quem);
    const bool ok = compras.salvarPedido(p, {linha(QStringLiteral("pa"), 30, 30000)});
    const DbRow guardado = linhaDe(QStringLiteral("pedidos_compra"), p.id);
    // A text in recusa means that a refusal is expected. Then neither the header nor any line may
    // exist, so the check on rights has to come before the first write.
    if (!c.recusa.isEmpty()) {
      EXPECT_FALSE(ok) << c.nome;
      EXPECT_TRUE(compras.recusaPedido().value_or(QString()).contains(c.recusa))
          << c.nome << ": " << compras.recusaPedido().value_or(QString()).toStdString();
      EXPECT_TRUE(guardado.isEmpty()) << c.nome;
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_itens WHERE pedido_id = ?"), {p.id}), 0)
          << c.nome;
      continue;
    }
    ASSERT_TRUE(ok) << c.nome << ": " << compras.recusaPedido().value_or(QString()).toStdString();
    EXPECT_EQ(guardado.value(QStringLiteral("status")).toString(), c.status) << c.nome;
    // Exactly one creation entry, tied to both the order and the user who was signed in for this
    // case.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND usuario_id = ? AND "
                                    "evento = 'PEDIDO_COMPRA_CRIADO'"),
                     {p.id, quem}),
              1)
        << c.nome;
  }
}
