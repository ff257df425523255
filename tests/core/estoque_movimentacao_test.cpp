// Manual stock movements, inventory counts and their reversal through the one stock writer,
// a product's opening stock, and the reversal lock the operation policy shows.
#include "core/database/escopo_de_operacao.h"
#include "venda_fixture.h"

#include <limits>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/operation_policy_violation.h"
#include "models/usuario_model.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/armazem_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/produto_repository.h"
#include "services/policy/operation_policy_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Common ground for the ledger tests. The helpers read the tables with plain SQL, so a wrong
// answer from the repository under test can't hide behind its own queries. GoogleTest builds a new
// fixture object for each test, so `preparo_` opens with the test and stays open until it ends,
// and narrower scopes opened inside a test nest within it.
class EstoqueMovimentacaoTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Returns a new repository by value on each call, over the fixture's database and outbox.
  // Nothing a test asserts can therefore rest on state left in an earlier repository object, only
  // on what was stored or queued.
  EstoqueRepository estoque() { return EstoqueRepository(db(), outbox); }

  // An empty `arm` means the fixture's default warehouse; pass an id such as `arm-2` to read
  // another one.
  double saldo(const QString& produto, const QString& arm = {}) {
    return real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?"),
                {arm.isEmpty() ? armazem : arm, produto});
  }
  // The total kept on the product row. It is stored apart from the warehouse balances, so a writer
  // has to move both; compare it with `somaSaldos` to see whether they still agree.
  double total(const QString& produto) {
    return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto});
  }
  // SUM over no rows gives NULL, which COALESCE turns into 0, so a product without balance rows
  // reads as zero.
  double somaSaldos(const QString& produto) {
    return real(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM armazem_estoque_saldos WHERE produto_id = ?"),
                {produto});
  }
  // Counts the rows of the whole ledger, not of one product, so a stray row written for anything
  // else also shows up.
  qint64 linhasLedger() { return contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")); }
  // Newest row by timestamp, with the id deciding between rows of the same instant. Call it right
  // after the movement you want, because the next one for the product takes its place.
  QString ultimaMovimentacao(const QString& produto) {
    return db()
        ->rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque WHERE produto_id = ? ORDER BY data_hora DESC, "
                                  "id DESC LIMIT 1"),
                   {produto})
        .value(0)
        .value(QStringLiteral("id"))
        .toString();
  }
  // A second warehouse of the head office, holding `quantidade` of the product.
  QString segundoArmazem(const QString& produto, double quantidade) {
    // Stays open until the function returns, so it covers the three writes below.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The ids and the code are fixed, so a second call in the same test would try to insert the
    // same warehouse again.
    db()->insert(QStringLiteral("armazens"), {{"id", "arm-2"},
                                              {"empresa_id", "empresa-principal"},
                                              {"filial_id", "filial-matriz"},
                                              {"codigo", "ARM002"},
                                              {"nome", "Depósito"},
                                              {"criado_em", "2026-01-01T00:00:00.000"}});
    db()->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", "s-arm-2"},
                                                            {"empresa_id", "empresa-principal"},
                                                            {"filial_id", "filial-matriz"},
                                                            {"armazem_id", "arm-2"},
                                                            {"produto_id", produto},
                                                            {"quantidade", quantidade},
                                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    // The balance row was inserted directly, so the product's total has to be raised by hand.
    // Without this the sum of the balances and the total would differ before the test starts: with
    // 2 in the default warehouse and 4 here, both must read 6.
    db()->rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque + ? WHERE id = ?"), {quantidade, produto});
    return QStringLiteral("arm-2");
  }
};

// Stock may go negative. The exit of 5 falls wholly on the default warehouse, 2 - 5 = -3, and does
// not draw on the 4 held by the second one. The total goes from 6 to 1, which is again the sum -3
// + 4.
TEST_F(EstoqueMovimentacaoTest, ManualExitBelowTheBalanceCommitsBalanceTotalLedgerAndOutboxTogether) {
  produto(QStringLiteral("p1"), 2);
  segundoArmazem(QStringLiteral("p1"), 4);
  // The spaces around the reason are deliberate: the ledger row is expected to hold it trimmed, as
  // "Consumo".
  ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 5,
                                                    QStringLiteral("  Consumo  "), QStringLiteral("filial-matriz")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), -3);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 1);
  EXPECT_DOUBLE_EQ(somaSaldos(QStringLiteral("p1")), total(QStringLiteral("p1")));
  const DbRows l = db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE produto_id = 'p1'"));
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("tipo").toString(), QStringLiteral("SAIDA"));
  EXPECT_EQ(l.first().value("origem_tipo").toString(), QStringLiteral("MANUAL"));
  EXPECT_EQ(l.first().value("motivo").toString(), QStringLiteral("Consumo"));
  EXPECT_EQ(l.first().value("armazem_id").toString(), armazem);
  // The stored time must carry the UTC mark. Timestamps are ordered as text in
  // `ultimaMovimentacao`, which works only while the rows share one format.
  EXPECT_TRUE(l.first().value("data_hora").toString().endsWith(QLatin1Char('Z')));
  const auto mov = daTabela(QStringLiteral("movimentacoes_estoque"));
  ASSERT_EQ(mov.size(), 1);
  // The queued entry has to name the very row that was stored, so the id is compared and not just
  // the number of entries.
  EXPECT_EQ(mov.first().id, l.first().value("id").toString());
  EXPECT_EQ(mov.first().operacao, QStringLiteral("INSERT"));
  // nothing but the ledger row is queued: balances are derived on each terminal
  EXPECT_EQ(fila.size(), 1);
}

// The movement is one transaction: when queueing fails, the ledger row, the balance and the total
// must all go back, and the caller still receives the exception.
TEST_F(EstoqueMovimentacaoTest, AFailureAfterTheLedgerInsertLeavesNothing) {
  produto(QStringLiteral("p1"), 2);
  // Runs when the writer queues its entry, and the exception it throws stands for a failure at the
  // last step.
  outbox.aoEnfileirar = [](DatabaseExecutor& tx, const OutboxDeTeste::Entrada&) {
    // Reads through the writer's own executor to prove that the ledger row already exists at this
    // point. Without this check the test would also pass if queueing came before the insert, and
    // would then prove nothing about the rollback.
    EXPECT_EQ(tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")).value_or(0), 1);
    throw AppException(QStringLiteral("falha forçada"));
  };
  EXPECT_THROW(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 5,
                                                     QStringLiteral("x"), QStringLiteral("filial-matriz")),
               AppException);
  // Still 2 and not -3: the exit of 5 left no trace in the balance.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 2);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 2);
  EXPECT_EQ(linhasLedger(), 0);
}

// Counts set the default warehouse's balance, zero and negative included; the quantity of an
// entry or exit must be a finite number above zero, refused before anything is written.
TEST_F(EstoqueMovimentacaoTest, QuantitiesOfEntriesExitsAndCounts) {
  produto(QStringLiteral("p1"), 10);
  segundoArmazem(QStringLiteral("p1"), 4);
  // The cases share one product and run in order, so `saldoDepois` is the running balance of the
  // default warehouse and not the effect of one case alone. Inserting or moving a case changes the
  // figures expected after it.
  struct Caso {
    TipoMovimentacaoEstoque tipo;
    double quantidade;
    bool aceita;
    double saldoDepois;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The balance runs 10, then 10 + 2.5 = 12.5, then 0, -2 and 7 as the counts replace it. The
  // refused cases repeat the figure before them. A count may be zero or negative but not NaN, and
  // VENDA is refused with a valid quantity of 1 because its kind is not one for manual entry.
  const Caso casos[] = {
      {TipoMovimentacaoEstoque::ENTRADA, 0, false, 10},  {TipoMovimentacaoEstoque::ENTRADA, -1, false, 10},
      {TipoMovimentacaoEstoque::SAIDA, nan, false, 10},  {TipoMovimentacaoEstoque::SAIDA, inf, false, 10},
      {TipoMovimentacaoEstoque::AJUSTE, nan, false, 10}, {TipoMovimentacaoEstoque::ENTRADA, 2.5, true, 12.5},
      {TipoMovimentacaoEstoque::AJUSTE, 0, true, 0},     {TipoMovimentacaoEstoque::AJUSTE, -2, true, -2},
      {TipoMovimentacaoEstoque::AJUSTE, 7, true, 7},     {TipoMovimentacaoEstoque::VENDA, 1, false, 7},
  };
  // Grows with accepted cases only, so the comparison at the end of the loop also proves that a
  // refused case left no ledger row.
  qint64 linhas = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(MovimentacaoEstoqueModel::nomeTipo(c.tipo).toStdString() + " " + std::to_string(c.quantidade));
    if (c.aceita) {
      EXPECT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), c.tipo, c.quantidade, QString(),
                                                        QStringLiteral("filial-matriz")));
      ++linhas;
    } else {
      EXPECT_THROW(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), c.tipo, c.quantidade, QString(),
                                                         QStringLiteral("filial-matriz")),
                   AppException);
    }
    EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), c.saldoDepois);
    // The 4 units of the second warehouse stay in the total throughout. A count therefore moves
    // the total by its difference and does not overwrite it: counting 0 over 12.5 takes the total
    // from 16.5 to 4.
    EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), c.saldoDepois + 4);
    EXPECT_EQ(linhasLedger(), linhas);
  }
  // a count's row holds the balance that was set
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade FROM movimentacoes_estoque WHERE id = ?"),
                        {ultimaMovimentacao(QStringLiteral("p1"))}),
                   7);
  // An unknown product is refused even with a valid kind and quantity. The store argument is left
  // to its default here.
  EXPECT_THROW(
      estoque().registrarMovimentacaoManual(QStringLiteral("nenhum"), TipoMovimentacaoEstoque::ENTRADA, 1, QString()),
      AppException);
}

// Two cases of finding the warehouse: a store given as spaces only is taken as the head office,
// and a store with no active warehouse still accepts the movement but has no balance to change.
TEST_F(EstoqueMovimentacaoTest, BlankStoreGoesToTheHeadOfficeAndAStoreWithoutWarehouseMovesOnlyTheTotal) {
  produto(QStringLiteral("p1"), 1);
  ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::ENTRADA, 2,
                                                    QString(), QStringLiteral("   ")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 3);
  // Only one movement exists so far, so the query needs no filter.
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT filial_id FROM movimentacoes_estoque")).value(0).value("filial_id"),
            QStringLiteral("filial-matriz"));
  // Switching the warehouse off keeps its balance row, which is how the next checks can show that
  // the row was left alone.
  db()->rawUpdate(QStringLiteral("UPDATE armazens SET ativo = 0 WHERE filial_id = 'filial-matriz'"));
  ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 1, QString(),
                                                    QStringLiteral("filial-matriz")));
  // The balance stays at 3 while the total drops from 3 to 2. This is the one case in these tests
  // where the total and the sum of the balances part, and the NULL `armazem_id` on the ledger row
  // records that no warehouse was moved.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 3);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 2);
  EXPECT_TRUE(db()->rawQuery(QStringLiteral("SELECT armazem_id FROM movimentacoes_estoque WHERE id = ?"),
                             {ultimaMovimentacao(QStringLiteral("p1"))})
                  .value(0)
                  .value("armazem_id")
                  .isNull());
}

// A reversal does not delete anything. It adds a row with the opposite effect, linked to the
// original through `origem_id`, and marks the original in its reason text. The balance goes 10, 13
// and back to 10.
TEST_F(EstoqueMovimentacaoTest, ReversingAManualEntryWritesTheOppositeRowAndMarksItOnce) {
  produto(QStringLiteral("p1"), 10);
  ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::ENTRADA, 3,
                                                    QStringLiteral("Compra avulsa"), QStringLiteral("filial-matriz")));
  // Taken before the reversal, whose own row would otherwise be the newest one.
  const QString entrada = ultimaMovimentacao(QStringLiteral("p1"));
  // Drops the entry queued by the original movement, so the queue checks below see the reversal's
  // entries alone.
  fila.clear();
  ASSERT_TRUE(estoque().estornarMovimentacaoManual(entrada));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 10);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 10);
  const DbRow estorno =
      db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE origem_id = ?"), {entrada}).value(0);
  EXPECT_EQ(estorno.value("tipo").toString(), QStringLiteral("SAIDA"));
  EXPECT_EQ(estorno.value("origem_tipo").toString(), QStringLiteral("ESTORNO"));
  // The reversing row keeps its sign: an exit of 3 is stored as -3, in addition to being of kind
  // SAIDA.
  EXPECT_DOUBLE_EQ(estorno.value("quantidade").toDouble(), -3);
  // The new row's reason names the kind of movement it undoes and carries the original reason,
  // without the mark that the original receives.
  EXPECT_EQ(estorno.value("motivo").toString(),
            QStringLiteral("Estorno/Reversão de Movimento Manual (Entrada Manual): Compra avulsa"));
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT motivo FROM movimentacoes_estoque WHERE id = ?"), {entrada})
                .value(0)
                .value("motivo")
                .toString(),
            QStringLiteral("Compra avulsa [REVERTIDO]"));
  // Order matters here: the new row is queued first, then the change to the original.
  ASSERT_EQ(fila.size(), 2);
  EXPECT_EQ(fila.at(0).operacao, QStringLiteral("INSERT"));
  EXPECT_EQ(fila.at(1).operacao, QStringLiteral("UPDATE"));
  // The update carries just the id and the changed column. Whoever reads the queue must not take
  // it for a full row, as the last test in this group also has to remember.
  EXPECT_EQ(fila.at(1).row, (QVariantMap{{"id", entrada}, {"motivo", "Compra avulsa [REVERTIDO]"}}));
}

// Only manual entries and exits not yet reversed may be reversed; the writer and the policy
// answer alike, and a refusal changes nothing.
TEST_F(EstoqueMovimentacaoTest, ReversalRefusalsOfTheWriterAndThePolicyAgree) {
  produto(QStringLiteral("p1"), 10);
  auto d = db();
  // Inserts straight into the ledger and leaves balances and totals alone, which lets the test
  // build rows that the manual writer would refuse, such as a sale or a row with no origin.
  auto linha = [&](const char* id, const char* tipo, double q, const QVariant& origem, const QVariant& venda) {
    d->insert(QStringLiteral("movimentacoes_estoque"), {{"id", id},
                                                        {"produto_id", "p1"},
                                                        {"tipo", tipo},
                                                        {"quantidade", q},
                                                        {"motivo", "x"},
                                                        {"venda_id", venda},
                                                        {"filial_id", "filial-matriz"},
                                                        {"armazem_id", armazem},
                                                        {"origem_tipo", origem},
                                                        {"data_hora", "2026-01-02T00:00:00.000Z"}});
  };
  // The sale that `m-venda` points to through `venda_id`; its number appears in the expected
  // refusal as "Venda #v1".
  d->execute(
      QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                     "status) VALUES ('v1', 'v1', '2026-01-02T00:00:00.000Z', 100, 100, 'FINALIZADA')"));
  linha("m-manual", "ENTRADA", 3, "MANUAL", QVariant());
  // No origin and no sale, with a plain SAIDA kind: such a row counts as manual and can be
  // reversed. The two other rows without an origin, `m-avaria` and `m-auto`, are refused, so a
  // missing origin alone does not make a row manual.
  linha("m-legado", "SAIDA", -1, QVariant(), QVariant());
  linha("m-ajuste", "AJUSTE", 4, "MANUAL", QVariant());
  linha("m-avaria", "AVARIA", -1, QVariant(), QVariant());
  linha("m-perda", "PERDA", -1, "STOCK_ADJUSTMENT", QVariant());
  linha("m-transf", "SAIDA", -2, "TRANSFERENCIA", QVariant());
  linha("m-venda", "VENDA", -1, "VENDA", "v1");
  linha("m-auto", "RECEBIMENTO_COMPRA", 5, QVariant(), QVariant());
  // The kind is the same as that of a manual entry; the origin is what tells opening stock apart
  // and blocks the reversal.
  linha("m-inicial", "ENTRADA", 5, "CADASTRO_PRODUTO", QVariant());
  // This one call prepares two of the cases below: an original that has already been reversed, and
  // a row that is itself a reversal.
  ASSERT_TRUE(estoque().estornarMovimentacaoManual(QStringLiteral("m-manual")));
  const QString estorno =
      d->rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque WHERE origem_id = 'm-manual'"))
          .value(0)
          .value("id")
          .toString();

  struct Caso {
    QString id;
    bool estornavel;
    QString trecho;  // of the refusal
  };
  // Built after the reversal above because the id of the reversing row is not known until then.
  // The text fragments tell the refusals apart, so a row refused for the wrong reason fails the
  // test.
  const QList<Caso> casos = {
      {QStringLiteral("m-legado"), true, QString()},
      {QStringLiteral("m-manual"), false, QStringLiteral("já foi estornada")},
      {estorno, false, QStringLiteral("já é um estorno")},
      {QStringLiteral("m-ajuste"), false, QStringLiteral("nova contagem de inventário")},
      {QStringLiteral("m-avaria"), false, QStringLiteral("avaria")},
      {QStringLiteral("m-perda"), false, QStringLiteral("Perda de Estoque")},
      {QStringLiteral("m-transf"), false, QStringLiteral("transferência")},
      {QStringLiteral("m-venda"), false,
       QStringLiteral("Esta movimentação de estoque foi gerada pela Venda #v1. Não é permitido estornar")},
      {QStringLiteral("m-auto"), false, QStringLiteral("automáticas (Recebimento de Compra)")},
      {QStringLiteral("m-inicial"), false, QStringLiteral("estoque inicial")},
  };
  // The same user and origin context serve all the cases, so a difference in the answers can come
  // only from the movement.
  const UsuarioModel admin(QStringLiteral("u-admin"), QStringLiteral("Admin"), QStringLiteral("admin"), QString(),
                           QStringLiteral("Gerente"), true);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id.toStdString());
    const auto decisao = OperationPolicyService::instance().evaluate(c.id, EntityType::STOCK_MOVEMENT,
                                                                     OriginContext::SALE_DETAILS, admin);
    EXPECT_EQ(decisao.canReverse, c.estornavel);
    // For the reversible row the loop asks the policy alone. The real reversal waits until after
    // the loop, since doing it here would move the balance in the middle of the table.
    if (!c.estornavel) {
      EXPECT_TRUE(decisao.message.contains(c.trecho)) << decisao.message.toStdString();
      const qint64 antes = linhasLedger();
      const double saldoAntes = saldo(QStringLiteral("p1"));
      const double totalAntes = total(QStringLiteral("p1"));
      // A try block instead of EXPECT_THROW, because the text of the exception must equal the
      // policy's message word for word. An exception of an unrelated type is not caught here and
      // fails the test.
      try {
        estoque().estornarMovimentacaoManual(c.id);
        ADD_FAILURE() << "estorno aceito";
      } catch (const OperationPolicyViolationException& e) {
        EXPECT_EQ(e.mensagem(), decisao.message);
      }
      EXPECT_EQ(linhasLedger(), antes);
      EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), saldoAntes);
      EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), totalAntes);
    }
  }
  // An id that matches no row raises an exception too, rather than returning false.
  EXPECT_THROW(estoque().estornarMovimentacaoManual(QStringLiteral("nenhuma")), AppException);
  // the legacy manual exit, stored signed, comes back as an entry of its size
  const double antes = saldo(QStringLiteral("p1"));
  // Stored as -1, so undoing it adds 1. The starting balance is read just before, since the
  // reversal of `m-manual` has already moved it from the initial 10.
  ASSERT_TRUE(estoque().estornarMovimentacaoManual(QStringLiteral("m-legado")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), antes + 1);
}

// Opening stock goes through the ledger like any other entry, so the new product gets a balance, a
// total and one ENTRADA row of 7 in the default warehouse.
TEST_F(EstoqueMovimentacaoTest, ANewProductsOpeningStockIsAnEntryOfTheLedger) {
  ProdutoRepository produtos(db(), outbox);
  ProdutoModel p;
  p.id = QStringLiteral("p-novo");
  p.codigoInterno = QStringLiteral("900");
  p.descricao = QStringLiteral("Arroz 5 kg");
  p.estoque = 7;
  produtos.insert(p, QStringLiteral("filial-matriz"));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p-novo")), 7);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p-novo")), 7);
  const DbRows l = db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE produto_id = 'p-novo'"));
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("tipo").toString(), QStringLiteral("ENTRADA"));
  EXPECT_DOUBLE_EQ(l.first().value("quantidade").toDouble(), 7);
  EXPECT_EQ(l.first().value("armazem_id").toString(), armazem);
  const auto prod = daTabela(QStringLiteral("produtos"));
  ASSERT_EQ(prod.size(), 1);
  // Locally the product holds 7, but the queued product row says 0. The quantity travels in the
  // ledger row alone: a terminal that received 7 here and then applied the entry of 7 would arrive
  // at 14.
  EXPECT_DOUBLE_EQ(prod.first().row.value("estoque").toDouble(), 0);
  EXPECT_EQ(daTabela(QStringLiteral("movimentacoes_estoque")).size(), 1);
  // The balance row stays local as well; it can be worked out from the movement.
  EXPECT_TRUE(daTabela(QStringLiteral("armazem_estoque_saldos")).isEmpty());
}

// The history pages newest first with the product joined, filtered by store, kind and text.
TEST_F(EstoqueMovimentacaoTest, HistoryPagesAndFilters) {
  // Starting from zero is enough, since exits may take the balance below zero.
  produto(QStringLiteral("p1"), 0);
  db()->rawUpdate(
      QStringLiteral("UPDATE produtos SET descricao = 'Feijão Preto', codigo_barras = '789' WHERE id = 'p1'"));
  // Even indexes are exits and odd ones entries, 30 of each. Index 7 is an entry and the only one
  // with a reason, which gives the text search a single row to find.
  for (int i = 0; i < 60; ++i)
    estoque().registrarMovimentacaoManual(
        QStringLiteral("p1"), i % 2 ? TipoMovimentacaoEstoque::ENTRADA : TipoMovimentacaoEstoque::SAIDA, 1,
        i == 7 ? QStringLiteral("Achado no depósito") : QString(), QStringLiteral("filial-matriz"));
  EstoqueRepository r = estoque();
  EXPECT_EQ(r.countHistoricoGeral(std::nullopt, QString(), QStringLiteral("TODOS")), 60);
  EXPECT_EQ(r.countHistoricoGeral(QStringLiteral("filial-matriz"), QString(), QStringLiteral("ENTRADA")), 30);
  EXPECT_EQ(r.countHistoricoGeral(QStringLiteral("outra"), QString(), QString()), 0);
  // Upper-case "FEIJÃO" must match "Feijão", so the comparison has to fold accented letters too,
  // which plain ASCII folding would miss.
  EXPECT_EQ(r.countHistoricoGeral(std::nullopt, QStringLiteral("FEIJÃO"), QString()), 60);
  // Filters combine: the text matches all 60 rows through the barcode and the kind cuts them to
  // the 30 exits.
  EXPECT_EQ(r.countHistoricoGeral(std::nullopt, QStringLiteral("789"), QStringLiteral("SAIDA")), 30);
  EXPECT_EQ(r.countHistoricoGeral(std::nullopt, QStringLiteral("PRETO"), QString()), 60);
  // The search text is also looked for in the movement's reason, not just in the product's fields.
  EXPECT_EQ(r.countHistoricoGeral(std::nullopt, QStringLiteral("ACHADO"), QString()), 1);
  const auto primeira = r.getHistoricoGeral(std::nullopt, 0, QString(), QString());
  // The second argument is a row offset and not a page number: 50 skips the first full page and
  // leaves 60 - 50 = 10 rows.
  const auto segunda = r.getHistoricoGeral(std::nullopt, 50, QString(), QString());
  ASSERT_EQ(primeira.size(), 50);
  ASSERT_EQ(segunda.size(), 10);
  EXPECT_EQ(primeira.first().produtoDescricao, QStringLiteral("Feijão Preto"));
  // Not strictly greater, because movements written in a quick loop can share a timestamp.
  EXPECT_GE(primeira.first().dataHora, primeira.last().dataHora);
  // Compares ids across the page boundary, rows 50 and 51, so it relies on later movements getting
  // ids that sort no lower than earlier ones.
  EXPECT_GE(primeira.last().id, segunda.first().id);
}

// Every writer of the ledger records who made the movement: the operator logged in for manual
// rows, reversals and transfers, the seller for a sale, the user who confirmed an adjustment;
// the row travels with it and the history shows the user's name. A row of an older release
// has no user, and nobody logged in records none.
TEST_F(EstoqueMovimentacaoTest, EachWriterRecordsItsUserAndTheHistoryShowsTheName) {
  // Clears the logged-in user from a destructor, because a failed ASSERT returns from the test at
  // once and would skip a plain call at the end. The context is static, so the user would
  // otherwise carry over into later tests.
  struct AoFim {
    ~AoFim() { AuditContext::clear(); }
  } limpar;
  // Four different users, one for each way of naming the author, so a writer that picks the wrong
  // source shows the wrong name.
  for (const auto& [id, nome] : QList<QPair<const char*, const char*>>{
           {"u-ana", "Ana Lima"}, {"u-bia", "Bia Souza"}, {"u-gerente", "Gil Prado"}, {"u-aprova", "Rui Alves"}})
    db()->insert(QStringLiteral("usuarios"), {{"id", id},
                                              {"nome", QString::fromUtf8(nome)},
                                              {"login", id},
                                              {"senha", "x"},
                                              {"cargo", "CAIXA"},
                                              {"permissoes_json", "[]"},
                                              {"criado_em", "2026-01-01T00:00:00.000Z"}});
  produto(QStringLiteral("p1"), 20);
  const QString deposito = segundoArmazem(QStringLiteral("p1"), 0);
  // Written directly, without a user and without passing through the outbox. That is why the queue
  // check at the end leaves this row out.
  db()->insert(QStringLiteral("movimentacoes_estoque"), {{"id", "antiga"},
                                                         {"produto_id", "p1"},
                                                         {"tipo", "ENTRADA"},
                                                         {"quantidade", 1.0},
                                                         {"motivo", "De antes"},
                                                         {"data_hora", "2025-01-01T00:00:00.000Z"}});
  // Ana is the logged-in operator from here until the context is cleared, and the sale and the
  // adjustments below must not be recorded under her.
  AuditContext::setUsuario(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                           QStringLiteral("u-ana"), QStringLiteral("Ana Lima"));
  {
    // the acts the stock screen's provider asks for
    const EscopoDeOperacao manuais =
        EscopoDeOperacao::concedido({QStringLiteral("STOCK_MANUAL_ADJUST"), QStringLiteral("STOCK_MANUAL_REVERSE")});
    ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::ENTRADA, 2,
                                                      QStringLiteral("Achado"), QStringLiteral("filial-matriz")));
  }
  const QString manual = ultimaMovimentacao(QStringLiteral("p1"));
  {
    // A scope of its own for the reversal, holding that act alone; the wider one above has already
    // closed.
    const EscopoDeOperacao estorno = EscopoDeOperacao::concedido({QStringLiteral("STOCK_MANUAL_REVERSE")});
    ASSERT_TRUE(estoque().estornarMovimentacaoManual(manual));
  }
  TransferenciaArmazemItemModel t;
  t.produtoId = QStringLiteral("p1");
  t.quantidade = 1;
  // Held in an optional so that it can be closed by hand before the movement without a session. A
  // plain block would also end the life of the models whose ids the table of cases needs.
  std::optional<EscopoDeOperacao> ato(EscopoDeOperacao::concedido(
      {QStringLiteral("WAREHOUSE_TRANSFER"), QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("STOCK_LOSS_CREATE"),
       QStringLiteral("STOCK_LOSS_APPROVE"), QStringLiteral("STOCK_ADJUSTMENT_CREATE"),
       QStringLiteral("STOCK_ADJUSTMENT_CONFIRM")}));
  const TransferenciaArmazemModel transf =
      ArmazemRepository(db(), outbox)
          .executarTransferencia(deposito, armazem, QStringLiteral("empresa-principal"),
                                 QStringLiteral("filial-matriz"), QStringLiteral("filial-matriz"), {t}, QString());
  VendaModel v = venda({item(QStringLiteral("p1"), 1, 1000)}, abrirCaixa());
  // The sale names Bia while Ana is logged in, so the ledger row shows whether the sale's own user
  // was taken.
  v.usuarioId = QStringLiteral("u-bia");
  v.usuarioNome = QStringLiteral("Bia Souza");
  const VendaModel vendida = repo().finalizarVenda(v, false);
  AjusteEstoqueRepository ajustes(db(), outbox);
  // Finds a registered reason by its id. If there is none, the test is marked as failed and goes
  // on with an empty model.
  auto motivo = [&](const char* id) {
    for (const auto& m : ajustes.listarMotivos())
      if (m.id == QLatin1String(id)) return m;
    ADD_FAILURE() << "sem motivo " << id;
    return MotivoAjusteEstoqueModel{};
  };
  // Registers an adjustment of one product in the default warehouse with Gil as the user. Its kind
  // is copied from the reason, so the two can't disagree.
  auto ajuste = [&](const char* motivoId) {
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    AjusteEstoqueItemModel l(1);
    l.produtoId = QStringLiteral("p1");
    r.itens = {l};
    r.motivo = motivo(motivoId);
    r.tipo = r.motivo.tipo;
    r.observacao = QStringLiteral("Conferência da prateleira");
    UsuarioModel gerente;
    gerente.id = QStringLiteral("u-gerente");
    gerente.isAdmin = true;
    return ajustes.registrarAjuste(r, gerente);
  };
  // The reason decides the path. This one is confirmed on registration, so Gil is the author; the
  // next stays pending until Rui approves it, and the ledger must then name Rui and not Gil, who
  // registered it.
  const AjusteEstoqueModel quebra = ajuste("motivo-quebra");
  ASSERT_EQ(quebra.status, StatusAjusteEstoque::CONFIRMED);
  const AjusteEstoqueModel furto = ajuste("motivo-furto");
  ASSERT_EQ(furto.status, StatusAjusteEstoque::PENDING_APPROVAL);
  ajustes.aprovarAjuste(furto.id, QStringLiteral("u-aprova"));
  // The granted acts end here, and with the context cleared as well the next movement has no user
  // to record. It still runs under the fixture's own scope.
  ato.reset();
  AuditContext::clear();
  ASSERT_TRUE(estoque().registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 1,
                                                    QStringLiteral("Sem sessão"), QStringLiteral("filial-matriz")));
  const QString semSessao = ultimaMovimentacao(QStringLiteral("p1"));

  // `sql` is the condition that finds the rows of one writer, with `arg` bound to its placeholder.
  // A null `usuario` means that the column must be NULL.
  struct Caso {
    const char* onde;
    QString sql;
    QVariant arg;
    QVariant usuario;
  };
  const Caso casos[] = {
      {"manual", QStringLiteral("id = ?"), manual, QStringLiteral("u-ana")},
      {"estorno", QStringLiteral("origem_tipo = 'ESTORNO' AND origem_id = ?"), manual, QStringLiteral("u-ana")},
      {"transferência", QStringLiteral("origem_tipo = 'TRANSFERENCIA' AND origem_id = ?"), transf.id,
       QStringLiteral("u-ana")},
      {"venda", QStringLiteral("venda_id = ?"), vendida.id, QStringLiteral("u-bia")},
      {"ajuste confirmado", QStringLiteral("origem_id = ?"), quebra.id, QStringLiteral("u-gerente")},
      {"ajuste aprovado", QStringLiteral("origem_id = ?"), furto.id, QStringLiteral("u-aprova")},
      {"sem sessão", QStringLiteral("id = ?"), semSessao, QVariant()},
      {"antiga", QStringLiteral("id = ?"), QStringLiteral("antiga"), QVariant()},
  };
  QHash<QString, QVariantMap> enviados;
  // Only inserts are kept. The reversal also queued an UPDATE for the manual row with just its id
  // and reason; stored under the same id, it would replace the full row and lose the user.
  for (const Entrada& e : daTabela(QStringLiteral("movimentacoes_estoque")))
    if (e.operacao == QLatin1String("INSERT")) enviados.insert(e.id, e.row);
  QHash<QString, MovimentacaoEstoqueModel> historico;
  // One page from offset 0 is enough, as this test writes far fewer than 50 movements.
  for (const MovimentacaoEstoqueModel& m : estoque().getHistoricoGeral(std::nullopt, 0, QString(), QString()))
    historico.insert(m.id, m);
  const QHash<QString, QString> nomes{
      {"u-ana", "Ana Lima"}, {"u-bia", "Bia Souza"}, {"u-gerente", "Gil Prado"}, {"u-aprova", "Rui Alves"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.onde);
    const DbRows linhas =
        db()->rawQuery(QStringLiteral("SELECT id, usuario_id FROM movimentacoes_estoque WHERE ") + c.sql, {c.arg});
    // Without this, a condition that matched nothing would skip the inner loop and pass. A writer
    // may also leave more than one row, and the loop checks them all.
    ASSERT_FALSE(linhas.isEmpty());
    for (const DbRow& l : linhas) {
      const QString id = l.value("id").toString();
      EXPECT_EQ(l.value("usuario_id").toString(), c.usuario.toString());
      // NULL and an empty string both read as "" in the comparison above, so this one tells them
      // apart.
      EXPECT_EQ(l.value("usuario_id").isNull(), c.usuario.isNull());
      if (id != QLatin1String("antiga")) {
        ASSERT_TRUE(enviados.contains(id));
        EXPECT_EQ(enviados.value(id).value("usuario_id").toString(), c.usuario.toString());
      }
      ASSERT_TRUE(historico.contains(id));
      // For a row without a user the lookup in `nomes` gives an empty string, which matches a
      // history entry that has no name.
      EXPECT_EQ(historico.value(id).usuarioNome.value_or(QString()), nomes.value(c.usuario.toString()));
    }
  }
}

}  // namespace
