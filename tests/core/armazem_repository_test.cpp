// Warehouses of a store, their codes and single default, the inactivation check, the
// transfers between them and the state holder, over a real local file.
#include "venda_fixture.h"

#include <limits>

#include "core/app_exception.h"
#include "models/movimentacao_estoque_model.h"
#include "providers/armazem_provider.h"
#include "repositories/armazem_repository.h"
#include "support/preparo_do_teste.h"

namespace {

// Adds warehouse helpers to the sales fixture. Tests check the tables through SQL and the queued
// writes through fila and daTabela, clearing fila before a step whose own writes are to be
// counted.
class ArmazemTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Builds a new repository on each call, so no test relies on state kept in the object. It hides
  // the sales repository of the base class, which the last test must reach as
  // VendaFixture::repo().
  ArmazemRepository repo() { return ArmazemRepository(db(), outbox); }

  // Without a code, the next free one of the store is asked for, as a caller would do. The
  // returned model is the one criar gives back, whose id the tests use.
  ArmazemModel novo(const QString& nome, bool padrao = false, const QString& codigo = {}) {
    ArmazemModel a;
    a.empresaId = QStringLiteral("empresa-principal");
    a.filialId = QStringLiteral("filial-matriz");
    a.codigo = codigo.isEmpty() ? repo().proximoCodigo(a.filialId) : codigo;
    a.nome = nome;
    a.tipo = TipoArmazem::DEPOSITO;
    a.isPadrao = padrao;
    return repo().criar(a);
  }
  // Reads the balance row itself, unlike obterSaldoArmazemProduto, which can answer from the
  // product's own stock when there is no row.
  double saldo(const QString& arm, const QString& produto) {
    return real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?"),
                {arm, produto});
  }
  qint64 padroes() {
    return contar(QStringLiteral("SELECT COUNT(*) FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"));
  }
  // One sum over the three tables a transfer writes to; comparing it before and after shows a row
  // left behind in any of them.
  qint64 contarTudo() {
    return contar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM movimentacoes_estoque) + (SELECT COUNT(*) FROM "
                       "transferencias_armazem) + (SELECT COUNT(*) FROM transferencia_armazem_itens)"));
  }
  static TransferenciaArmazemItemModel linha(const QString& produto, double q) {
    TransferenciaArmazemItemModel i;
    i.produtoId = produto;
    i.quantidade = q;
    return i;
  }
};

TEST_F(ArmazemTest, CodesFollowTheGreatestCodeOfTheStoreInTextOrder) {
  // Each greatest code is written over the fixture's warehouse, and the code that must follow it
  // is then asked for.
  struct Caso {
    QString maior;
    QString proximo;
  };
  // The number after the letters is raised by one and padded to at least three digits: ARM-7 gives
  // ARM008 with the dash ignored, ARMX has no number and gives ARM001, and ARM999 grows to
  // ARM1000.
  const Caso casos[] = {{QStringLiteral("ARM009"), QStringLiteral("ARM010")},
                        {QStringLiteral("ARM-7"), QStringLiteral("ARM008")},
                        {QStringLiteral("ARMX"), QStringLiteral("ARM001")},
                        {QStringLiteral("ARM999"), QStringLiteral("ARM1000")}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.maior.toStdString());
    db()->rawUpdate(QStringLiteral("UPDATE armazens SET codigo = ? WHERE id = ?"), {c.maior, armazem});
    EXPECT_EQ(repo().proximoCodigo(QStringLiteral("filial-matriz")), c.proximo);
  }
  // A store without warehouses starts the numbering.
  EXPECT_EQ(repo().proximoCodigo(QStringLiteral("sem-armazens")), QStringLiteral("ARM001"));
  // The code is trimmed and upper-cased, the name just trimmed.
  const ArmazemModel a = novo(QStringLiteral("  Depósito  "), false, QStringLiteral(" arm050 "));
  EXPECT_EQ(repo().getById(a.id)->codigo, QStringLiteral("ARM050"));
  EXPECT_EQ(repo().getById(a.id)->nome, QStringLiteral("Depósito"));
}

TEST_F(ArmazemTest, OneDefaultPerStoreAndEachWriteQueuesItsRow) {
  // Creating a warehouse as default takes the flag from the fixture's one in the same step, so the
  // count stays at one.
  const ArmazemModel a = novo(QStringLiteral("Depósito"), true);
  EXPECT_EQ(padroes(), 1);
  EXPECT_EQ(repo().getPadrao(QStringLiteral("filial-matriz"))->id, a.id);
  // The default is recorded twice, as a flag on the warehouse and as an id on the store's row.
  // Both must move together, since a sale can fall back on the second when the flag is gone.
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = 'filial-matriz'"))
                .value(0)
                .value("default_warehouse_id")
                .toString(),
            a.id);
  // the new default's row and the former default's, which lost its flag
  auto ids = [&] {
    QStringList out;
    // Operation and id are joined into one string, so a single comparison covers the kind, the row
    // and the order of the writes.
    for (const auto& e : daTabela(QStringLiteral("armazens")))
      out << e.operacao + QLatin1Char(':') + e.row.value("id").toString();
    return out;
  };
  EXPECT_EQ(ids(), (QStringList{QStringLiteral("INSERT:") + a.id, QStringLiteral("UPDATE:") + armazem}));
  // The queued row carries the state after the change, with the flag already off.
  EXPECT_EQ(daTabela(QStringLiteral("armazens")).last().row.value("is_padrao").toInt(), 0);

  fila.clear();
  repo().definirPadrao(armazem, QStringLiteral("filial-matriz"));
  EXPECT_EQ(padroes(), 1);
  // Two rows again: the one gaining the flag and the one losing it.
  EXPECT_EQ(daTabela(QStringLiteral("armazens")).size(), 2);

  fila.clear();
  ArmazemModel editado = *repo().getById(a.id);
  editado.nome = QStringLiteral("Depósito Fundos");
  // Renaming reports one row and queues one, as the default does not change hands.
  EXPECT_EQ(repo().atualizar(editado), 1);
  ASSERT_EQ(daTabela(QStringLiteral("armazens")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("armazens")).first().row.value("nome").toString(),
            QStringLiteral("Depósito Fundos"));

  // the default saved without its flag: the store gets its first warehouse back as default
  ArmazemModel semFlag = *repo().getById(armazem);
  // This warehouse is the default again since definirPadrao above, so saving it unflagged would
  // otherwise leave the store with none.
  semFlag.isPadrao = false;
  repo().atualizar(semFlag);
  EXPECT_EQ(padroes(), 1);
  // A warehouse paired with a store it is not from must not cost filial-matriz its default.
  repo().definirPadrao(armazem, QStringLiteral("outra-loja"));
  EXPECT_EQ(padroes(), 1);

  fila.clear();
  // Possible because a.id lost the default flag earlier. The queue gets a DELETE and getById no
  // longer finds the warehouse, yet reativar can bring it back with an UPDATE, so the removal is a
  // mark on the row.
  repo().inativar(a.id);
  ASSERT_EQ(daTabela(QStringLiteral("armazens")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("armazens")).first().operacao, QStringLiteral("DELETE"));
  EXPECT_FALSE(repo().getById(a.id));

  fila.clear();
  repo().reativar(a.id);
  ASSERT_EQ(daTabela(QStringLiteral("armazens")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("armazens")).first().operacao, QStringLiteral("UPDATE"));
}

// First matching rule wins: unknown, default, holding stock, open sales.
TEST_F(ArmazemTest, CanInactivateAnswersInOrder) {
  produto(QStringLiteral("p1"), 5);
  produto(QStringLiteral("p2"), 0);
  const ArmazemModel outro = novo(QStringLiteral("Depósito"));
  const ArmazemModel vazio = novo(QStringLiteral("Vitrine"));
  EXPECT_EQ(repo().podeInativar(QStringLiteral("nenhum")).motivo, QStringLiteral("Armazém não encontrado."));
  EXPECT_EQ(repo().podeInativar(armazem).tipo, QStringLiteral("PADRAO"));  // even holding stock

  // Writes balance rows directly, without a transfer, so that tiny and negative quantities can be
  // staged. The id joins warehouse and product, so each pair may be used once.
  auto mover = [&](const QString& arm, const QString& produto, double q) {
    db()->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", arm + produto},
                                                            {"empresa_id", "empresa-principal"},
                                                            {"filial_id", "filial-matriz"},
                                                            {"armazem_id", arm},
                                                            {"produto_id", produto},
                                                            {"quantidade", q},
                                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  };
  mover(outro.id, QStringLiteral("p1"), 2);
  // Neither of these two rows counts as stock: 0.00005 is taken as nothing left, and -3 is not a
  // positive balance. The 2 in the other warehouse does count, giving produtosComSaldo 1.
  mover(vazio.id, QStringLiteral("p1"), 0.00005);
  mover(vazio.id, QStringLiteral("p2"), -3);
  const PodeInativarArmazem comSaldo = repo().podeInativar(outro.id);
  EXPECT_EQ(comSaldo.tipo, QStringLiteral("COM_SALDO"));
  EXPECT_EQ(comSaldo.produtosComSaldo, 1);
  // inativar applies the check itself, so a caller that skips podeInativar is refused as well, and
  // the warehouse stays active.
  EXPECT_THROW(repo().inativar(outro.id), AppException);
  EXPECT_TRUE(repo().getById(outro.id));
  EXPECT_TRUE(repo().podeInativar(vazio.id).pode);

  // The open sale goes to the warehouse that has just passed the check, so the new answer can come
  // from the sale alone.
  db()->execute(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                               "status, armazem_id) VALUES ('v-aberta', '1', '2026-01-01T00:00:00.000Z', 0, 0, "
                               "'ABERTA', ?)"),
                {vazio.id});
  EXPECT_EQ(repo().podeInativar(vazio.id).tipo, QStringLiteral("VENDAS_ABERTAS"));
}

TEST_F(ArmazemTest, ADefaultWithoutBalanceRowsStandsForEveryProductsStock) {
  // Inserted directly, with 4 in stock and no balance row in any warehouse.
  db()->insert(QStringLiteral("produtos"), {{"id", "p-solto"},
                                            {"codigo_interno", "1"},
                                            {"descricao", "Solto"},
                                            {"estoque", 4.0},
                                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  const ArmazemModel outro = novo(QStringLiteral("Depósito"));
  // With no balance row, the default answers with the product's own stock of 4 and another
  // warehouse answers 0. Answering 4 from both would count the same goods twice.
  EXPECT_DOUBLE_EQ(repo().obterSaldoArmazemProduto(armazem, QStringLiteral("p-solto")), 4);
  EXPECT_DOUBLE_EQ(repo().obterSaldoArmazemProduto(outro.id, QStringLiteral("p-solto")), 0);
  // Compared with a count of the products not deleted, so the test does not depend on how many the
  // database starts with.
  EXPECT_EQ(repo().contarTotalProdutos(armazem),
            contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE deletado_em IS NULL")));
  EXPECT_EQ(repo().contarTotalProdutos(outro.id), 0);
  EXPECT_TRUE(repo().listarProdutosDoArmazem(outro.id).isEmpty());
}

TEST_F(ArmazemTest, TransferOfTheWholeBalanceKeepsTheRowAndTheTotal) {
  produto(QStringLiteral("p1"), 5);
  const ArmazemModel destino = novo(QStringLiteral("Depósito"));
  // The destination comes before the origin in the argument list; swapping them reverses the
  // transfer without a compile error. The same product comes on two lines, 3 and 2, which together
  // use up the balance of 5.
  const TransferenciaArmazemModel t = repo().executarTransferencia(
      destino.id, armazem, QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
      QStringLiteral("filial-matriz"), {linha(QStringLiteral("p1"), 3), linha(QStringLiteral("p1"), 2)},
      QStringLiteral("  ok "), QStringLiteral("u-estoquista"));
  EXPECT_DOUBLE_EQ(saldo(armazem, QStringLiteral("p1")), 0);
  EXPECT_DOUBLE_EQ(saldo(destino.id, QStringLiteral("p1")), 5);
  // The product's total does not move, since a transfer changes where the goods are and not how
  // many there are: 0 + 5 is still 5.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'p1'")), 5);
  const DbRow h = db()->rawQuery(QStringLiteral("SELECT * FROM transferencias_armazem WHERE id = ?"), {t.id}).value(0);
  EXPECT_EQ(h.value("status").toString(), QStringLiteral("CONCLUIDA"));
  EXPECT_EQ(h.value("observacao").toString(), QStringLiteral("ok"));
  // who moved the goods, on the transfer and on each of its movements, listed as the transfer
  EXPECT_EQ(h.value("usuario_id").toString(), QStringLiteral("u-estoquista"));
  // Two lines, each with an exit and an entry, make four movements.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_tipo = 'TRANSFERENCIA' AND "
                                  "origem_id = ? AND usuario_id = 'u-estoquista'"),
                   {t.id}),
            4);
  QStringList rotulos;
  // Exits are recorded with negative quantities, so ordering by quantity gives -3, -2, 2, 3 and
  // puts both exits first.
  for (const DbRow& m : db()->rawQuery(
           QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE origem_id = ? ORDER BY quantidade"), {t.id}))
    rotulos << MovimentacaoEstoqueModel::fromMap(m).rotulo();
  EXPECT_EQ(rotulos,
            (QStringList{QStringLiteral("Transferência (Saída)"), QStringLiteral("Transferência (Saída)"),
                         QStringLiteral("Transferência (Entrada)"), QStringLiteral("Transferência (Entrada)")}));
  // The two lines for the same product are kept as two items and not merged.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM transferencia_armazem_itens WHERE transferencia_id = ?"), {t.id}), 2);
  // The queue must match the tables row for row, with four movements, one transfer and two items;
  // otherwise the other side would receive a transfer that does not add up.
  EXPECT_EQ(daTabela(QStringLiteral("movimentacoes_estoque")).size(), 4);
  EXPECT_EQ(daTabela(QStringLiteral("transferencias_armazem")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("transferencia_armazem_itens")).size(), 2);
  // the destination's first row belongs to its own store
  EXPECT_EQ(
      db()->rawQuery(QStringLiteral("SELECT filial_id FROM armazem_estoque_saldos WHERE armazem_id = ?"), {destino.id})
          .value(0)
          .value("filial_id")
          .toString(),
      QStringLiteral("filial-matriz"));
}

TEST_F(ArmazemTest, ARefusedTransferLeavesNoTrace) {
  produto(QStringLiteral("p1"), 5);
  produto(QStringLiteral("p2"), 5);
  produto(QStringLiteral("p3"), 1);
  const ArmazemModel destino = novo(QStringLiteral("Depósito"));
  // Comparisons with NaN are false, so a plain test for "less than or equal to zero" would let it
  // through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    QString origem;
    QString destino;
    QList<TransferenciaArmazemItemModel> itens;
    QString mensagem;
  };
  // The first case breaks two rules, same warehouse and no items, and fixes which is reported. In
  // the third, two good lines come before one asking 2.5 of a stock of 1, so anything done for
  // them must not remain. In the last, the origin has no balance row and counts as 0.0.
  QList<Caso> casos = {
      {armazem, armazem, {}, QStringLiteral("O armazém de destino deve ser diferente do armazém de origem.")},
      {armazem, destino.id, {}, QStringLiteral("Adicione ao menos um produto para transferir.")},
      {armazem,
       destino.id,
       {linha(QStringLiteral("p1"), 1), linha(QStringLiteral("p2"), 1), linha(QStringLiteral("p3"), 2.5)},
       QStringLiteral("Saldo insuficiente no armazém de origem. Disponível: 1.0, Solicitado: 2.5")},
      {destino.id,
       armazem,
       {linha(QStringLiteral("p1"), 1)},
       QStringLiteral("Saldo insuficiente no armazém de origem. Disponível: 0.0, Solicitado: 1.0")},
  };
  // The bad quantity sits on the second line, behind a valid one, so the refusal must also cover
  // the line before it.
  for (double q : {0.0, -1.0, nan})
    casos << Caso{armazem,
                  destino.id,
                  {linha(QStringLiteral("p1"), 1), linha(QStringLiteral("p2"), q)},
                  QStringLiteral("A quantidade informada para o produto deve ser maior que zero.")};
  // Taken after the products are set up, so that whatever their creation wrote is part of the
  // baseline.
  const qint64 antes = contarTudo();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem.toStdString());
    fila.clear();
    // Caught by hand and not with EXPECT_THROW because the message is compared. ADD_FAILURE
    // records an accepted transfer and lets the remaining cases run.
    try {
      repo().executarTransferencia(c.destino, c.origem, QStringLiteral("empresa-principal"),
                                   QStringLiteral("filial-matriz"), QStringLiteral("filial-matriz"), c.itens,
                                   QString());
      ADD_FAILURE() << "transferência aceita";
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), c.mensagem);
    }
    EXPECT_EQ(contarTudo(), antes);
    EXPECT_DOUBLE_EQ(saldo(armazem, QStringLiteral("p1")), 5);
    EXPECT_DOUBLE_EQ(saldo(armazem, QStringLiteral("p2")), 5);
    // Not even a zero balance row may appear for the destination. Without this check, a row
    // created before the refusal would go unnoticed, as contarTudo does not look at balances.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE armazem_id = ?"), {destino.id}),
              0);
  }
}

TEST_F(ArmazemTest, HolderFollowsItsStoreAndAnswersFailuresAsFalse) {
  ArmazemProvider holder(std::make_shared<ArmazemRepository>(db(), outbox));
  int avisos = 0;
  QObject::connect(&holder, &ArmazemProvider::changed, [&] { ++avisos; });
  // A missing store and an empty id are treated alike: no store is set and no one is notified.
  holder.atualizarFilial(std::nullopt);
  holder.atualizarFilial(QString());
  EXPECT_FALSE(holder.filialId());
  // Without a store the holder answers false instead of throwing.
  EXPECT_FALSE(holder.definirPadrao(armazem));
  EXPECT_EQ(avisos, 0);
  holder.atualizarFilial(QStringLiteral("filial-matriz"));
  holder.atualizarFilial(QStringLiteral("filial-matriz"));
  // Lets pending notifications arrive before they are counted. The two calls for the same store
  // give two in total.
  QCoreApplication::processEvents();
  EXPECT_EQ(avisos, 2);
  ASSERT_EQ(holder.armazens().size(), 1);
  EXPECT_FALSE(holder.temMultiplosArmazens());
  EXPECT_EQ(holder.armazemPadrao()->id, armazem);
  // The only warehouse is the default, which may not be inactivated; the holder passes the refusal
  // on as false.
  EXPECT_FALSE(holder.inativarArmazem(armazem));
  // No code is given, so the next one of the store is used.
  const auto criado = holder.criarArmazem(QStringLiteral("Depósito"), std::nullopt, TipoArmazem::DEPOSITO, false,
                                          QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"));
  ASSERT_TRUE(criado);
  EXPECT_EQ(criado->codigo, QStringLiteral("ARM002"));
  EXPECT_TRUE(holder.temMultiplosArmazens());
  // The holder's list follows the change without an explicit reload, as the check on the next line
  // shows.
  EXPECT_TRUE(holder.inativarArmazem(criado->id));
  EXPECT_FALSE(holder.temMultiplosArmazens());
  // The loading mark must be down at the end, even though one of the operations was refused.
  EXPECT_FALSE(holder.carregando());
}

}  // namespace

// A store whose default mark is gone sells from the warehouse it names as its default, never from
// another of its warehouses; with several and none named, the sale is refused and moves nothing.
TEST_F(ArmazemTest, ASaleNeverTakesStockFromAWarehouseTheStoreDoesNotSellFrom) {
  // The fixture's warehouse starts with 10 and the second one gets none.
  produto(QStringLiteral("p-arm"), 10);
  const ArmazemModel outro = novo(QStringLiteral("Depósito"));
  // With every flag off, the id on the store's row is all that still says where to sell from.
  db()->execute(QStringLiteral("UPDATE armazens SET is_padrao = 0"));
  db()->rawUpdate(QStringLiteral("UPDATE filiais SET default_warehouse_id = ? WHERE id = 'filial-matriz'"), {armazem});
  const QString caixa = abrirCaixa();
  VendaModel v = venda({item(QStringLiteral("p-arm"), 2, 1000)}, caixa);
  // The class name is needed here because repo() alone would give the warehouse repository.
  VendaFixture::repo().finalizarVenda(v, false);
  // 10 less the 2 sold; the other warehouse must have no movement at all.
  EXPECT_DOUBLE_EQ(saldo(armazem, QStringLiteral("p-arm")), 8.0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE armazem_id = ?"), {outro.id}), 0);

  // Now neither the flag nor the store's row names a warehouse. With two to choose from,
  // finalizarVenda has to refuse instead of picking one.
  db()->execute(QStringLiteral("UPDATE filiais SET default_warehouse_id = NULL"));
  VendaModel w = venda({item(QStringLiteral("p-arm"), 1, 1000)}, caixa);
  try {
    VendaFixture::repo().finalizarVenda(w, false);
    ADD_FAILURE() << "vendeu sem saber de que armazém";
  } catch (const AppException& e) {
    // Looks for the key words and not the whole message, so the wording around them can change.
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("armazém padrão"))) << e.mensagem().toStdString();
  }
  // Still 8 and not 7: the refused sale of one unit has taken nothing from the stock.
  EXPECT_DOUBLE_EQ(saldo(armazem, QStringLiteral("p-arm")), 8.0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE armazem_id = ?"), {outro.id}), 0);
}
