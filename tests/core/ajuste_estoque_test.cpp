// Stock adjustments and losses: their records, the rules of the register (rights, quantity,
// batch, approval, fiscal status) and what a confirmed one moves through the stock writer.
#include "venda_fixture.h"

#include <limits>

#include "core/app_exception.h"
#include "models/ajuste_estoque_model.h"
#include "models/ajuste_estoque_politicas.h"
#include "models/usuario_model.h"
#include "providers/ajuste_estoque_provider.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/estoque_repository.h"
#include "services/auth/autorizacao_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Adds to the sale fixture what an adjustment test needs: products with a cost, ready-made
// registrations and readers for the three places stock is kept, namely the warehouse balance, the
// product total and the ledger. Tests compare these three with each other and with the outbox
// entries collected in `fila`.
class AjusteEstoqueTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Makes a new repository on each call over the same connection and outbox. Nothing can be
  // carried from one call to the next except through the database.
  AjusteEstoqueRepository ajustes() { return AjusteEstoqueRepository(db(), outbox); }

  // The admin flag is what lets this user register adjustments; the id is what the tests later
  // look for in the requested and confirmed columns.
  static UsuarioModel gerente() {
    UsuarioModel u;
    u.id = QStringLiteral("usr-gerente");
    u.isAdmin = true;
    return u;
  }

  // Takes the reason as the database stores it, so tests work with its real type and approval
  // rules. An unknown id marks the test as failed and returns a default reason, which lets the
  // test run on to its end.
  MotivoAjusteEstoqueModel motivo(const QString& id) {
    for (const auto& m : ajustes().listarMotivos())
      if (m.id == id) return m;
    ADD_FAILURE() << "sem motivo " << id.toStdString();
    return {};
  }

  // a product with its cost, and `estoque` in the default warehouse
  void produtoComCusto(const QString& id, double estoque, qint64 custo, const QVariant& lote = QVariant()) {
    // The base fixture creates the product and its opening stock; cost and batch are then set by a
    // direct update. The batch is null unless given, which matters for the expiry reason.
    produto(id, estoque);
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE produtos SET preco_custo_centavos = ?, lote = ? WHERE id = ?"),
                      {custo, lote, id});
    }
  }

  // Builds a registration for the default warehouse and the main store. The type is copied from
  // the reason, so the two agree unless a test changes one of them afterwards.
  RegistroAjusteEstoque registro(const QString& motivoId, QList<AjusteEstoqueItemModel> itens,
                                 const std::optional<QString>& nota = std::nullopt) {
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    r.itens = std::move(itens);
    r.motivo = motivo(motivoId);
    r.tipo = r.motivo.tipo;
    r.observacao = nota;
    return r;
  }

  static AjusteEstoqueItemModel linha(const QString& produtoId, double q) {
    AjusteEstoqueItemModel i(q);
    i.produtoId = produtoId;
    return i;
  }

  // An empty warehouse id stands for the fixture's default warehouse, not for a sum over all of
  // them.
  double saldo(const QString& p, const QString& arm = {}) {
    return real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?"),
                {arm.isEmpty() ? armazem : arm, p});
  }
  double total(const QString& p) { return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p}); }
  qint64 cabecalhos() { return contar(QStringLiteral("SELECT COUNT(*) FROM ajustes_estoque")); }
  qint64 linhas() { return contar(QStringLiteral("SELECT COUNT(*) FROM ajuste_estoque_itens")); }
  qint64 ledger() { return contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")); }

  // Holds only while no adjustment has been accepted in the test, since the tables must be
  // entirely empty. It compares balance and total with one number, so it suits a product stocked
  // in a single warehouse.
  void esperaNadaEscrito(const QString& p, double saldoAntes) {
    EXPECT_EQ(cabecalhos(), 0);
    EXPECT_EQ(linhas(), 0);
    EXPECT_EQ(ledger(), 0);
    EXPECT_TRUE(fila.isEmpty());
    EXPECT_DOUBLE_EQ(saldo(p), saldoAntes);
    EXPECT_DOUBLE_EQ(total(p), saldoAntes);
  }

  // Turns the refusal into its user text so that it can be compared directly. An accepted
  // registration returns "(aceito)", which matches no expected message and so fails the comparison
  // with a readable reason. Exceptions of other types pass through to the test.
  QString recusa(const RegistroAjusteEstoque& r, const UsuarioModel& u = gerente()) {
    try {
      ajustes().registrarAjuste(r, u);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QStringLiteral("(aceito)");
  }

  // a reason outside the seed, of kind ENTRADA_MANUAL
  void motivoDeEntrada() {
    {
      // The insert is made as preparation inside its own block, so the scope object ends before
      // the test goes on. Both tests that use "motivo-entrada" must call this first, or the lookup
      // of the reason fails.
      const auto preparo = preparoDoTeste();
      db()->insert(QStringLiteral("motivos_ajuste_estoque"), {{"id", "motivo-entrada"},
                                                              {"codigo", "ENTRADA"},
                                                              {"descricao", "Entrada de Ajuste"},
                                                              {"tipo", "ENTRADA_MANUAL"},
                                                              {"criado_em", "2026-01-01T00:00:00"}});
    }
  }
};

TEST_F(AjusteEstoqueTest, TheftWaitsForApprovalWritingHeaderLinesAndOutboxButNoStock) {
  produtoComCusto(QStringLiteral("p1"), 10, 250);
  const AjusteEstoqueModel a = ajustes().registrarAjuste(
      registro(QStringLiteral("motivo-furto"), {linha(QStringLiteral("p1"), 2)}, QStringLiteral("  sumiu  ")),
      gerente());
  // Two of ten units costing 250 each are far below the cost and share limits, so it is the theft
  // reason itself that makes this wait.
  EXPECT_EQ(a.status, StatusAjusteEstoque::PENDING_APPROVAL);
  EXPECT_EQ(a.fiscalStatus, StatusFiscalAjuste::REVIEW_REQUIRED);

  const DbRows h = db()->rawQuery(QStringLiteral("SELECT * FROM ajustes_estoque"));
  ASSERT_EQ(h.size(), 1);
  EXPECT_EQ(h.first().value("status").toString(), QStringLiteral("PENDING_APPROVAL"));
  EXPECT_EQ(h.first().value("tipo").toString(), QStringLiteral("FURTO"));
  // The note was given with spaces around it and is stored trimmed.
  EXPECT_EQ(h.first().value("notes").toString(), QStringLiteral("sumiu"));
  EXPECT_EQ(h.first().value("requested_by").toString(), QStringLiteral("usr-gerente"));
  // Cost is kept in centavos: 2 units × 250 = 500.
  EXPECT_EQ(h.first().value("valor_total_custo_centavos").toLongLong(), 500);
  // Approval and confirmation columns stay null until somebody approves, so they can tell a
  // waiting adjustment from one that has taken effect.
  for (const char* c : {"approved_by", "confirmed_by", "confirmed_at"}) EXPECT_TRUE(h.first().value(c).isNull()) << c;
  const DbRows l = db()->rawQuery(QStringLiteral("SELECT * FROM ajuste_estoque_itens"));
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("adjustment_id").toString(), a.id);
  // The line records the balance it would leave, 10 - 2 = 8, although the warehouse still holds 10
  // as checked below. For a pending adjustment these columns are a forecast, not the present
  // stock.
  EXPECT_DOUBLE_EQ(l.first().value("previous_balance").toDouble(), 10);
  EXPECT_DOUBLE_EQ(l.first().value("new_balance").toDouble(), 8);
  EXPECT_EQ(l.first().value("potential_sale_price_centavos").toLongLong(), 1000);
  EXPECT_EQ(l.first().value("fiscal_status").toString(), QStringLiteral("REVIEW_REQUIRED"));

  // One header and one line make two outbox entries. A third would mean that a stock movement had
  // been queued before approval.
  ASSERT_EQ(fila.size(), 2);
  EXPECT_EQ(daTabela(QStringLiteral("ajustes_estoque")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("ajuste_estoque_itens")).size(), 1);
  EXPECT_EQ(daTabela(QStringLiteral("ajustes_estoque")).first().row.value("status").toString(),
            QStringLiteral("PENDING_APPROVAL"));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 10);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 10);
  EXPECT_EQ(ledger(), 0);

  const auto lista = ajustes().listarAjustes(QStringLiteral("filial-matriz"));
  ASSERT_EQ(lista.size(), 1);
  ASSERT_EQ(lista.first().itens.size(), 1);
  EXPECT_EQ(lista.first().itens.first().produtoId, QStringLiteral("p1"));
  // The listing is bound to the store asked for, and another store's id yields an empty list
  // instead of an error.
  EXPECT_TRUE(ajustes().listarAjustes(QStringLiteral("outra-loja")).isEmpty());
}

// A confirmed adjustment moves the warehouse balance, the product total and the ledger by the
// same amount; counts and corrections take stock out like losses, so line and balance agree.
TEST_F(AjusteEstoqueTest, ConfirmedAdjustmentsMoveBalanceTotalAndLedgerAlike) {
  // A null note means that the reason is registered without one. The last two fields are the type
  // and the text expected in the ledger row.
  struct Caso {
    const char* motivo;
    const char* nota;
    const char* tipoLedger;
    const char* textoLedger;
  };
  const Caso casos[] = {
      {"motivo-quebra", nullptr, "QUEBRA", "Quebra Operacional"},
      {"motivo-correcao-saldo", "contagem", "CORRECAO_SALDO", "Correção de Saldo Físico: contagem"},
      {"motivo-perda-geral", "caiu", "PERDA", "Perda Operacional Geral: caiu"},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo);
    const QString p = QStringLiteral("p%1").arg(++n);
    // Each case gets a product of its own, so balances and ledger rows of one reason cannot mix
    // with those of another. Taking 3 of 10 units is 30 % and costs 300 centavos, within both
    // approval limits, so the adjustment is confirmed at once.
    produtoComCusto(p, 10, 100);
    const AjusteEstoqueModel a =
        ajustes().registrarAjuste(registro(QString::fromLatin1(c.motivo), {linha(p, 3)},
                                           c.nota ? std::optional<QString>(QString::fromUtf8(c.nota)) : std::nullopt),
                                  gerente());
    EXPECT_EQ(a.status, StatusAjusteEstoque::CONFIRMED);
    EXPECT_EQ(a.confirmadoPor, std::optional<QString>(QStringLiteral("usr-gerente")));
    EXPECT_DOUBLE_EQ(saldo(p), 7);
    EXPECT_DOUBLE_EQ(total(p), 7);
    // Compares the stored line with the live balance instead of a constant, which catches a line
    // computed one way and a stock movement made another.
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT new_balance FROM ajuste_estoque_itens WHERE product_id = ?"), {p}),
                     saldo(p));
    const DbRows m = db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE produto_id = ?"), {p});
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m.first().value("tipo").toString(), QString::fromLatin1(c.tipoLedger));
    // The ledger quantity is signed: 3 units taken out are written as -3, even for the balance
    // correction.
    EXPECT_DOUBLE_EQ(m.first().value("quantidade").toDouble(), -3);
    // The text is the reason's description, followed by a colon and the note when there is one.
    // Without a note no colon is left behind, as the first case shows.
    EXPECT_EQ(m.first().value("motivo").toString(), QString::fromUtf8(c.textoLedger));
    // Origin type and id lead from the ledger row back to the adjustment that caused it.
    EXPECT_EQ(m.first().value("origem_tipo").toString(), QStringLiteral("STOCK_ADJUSTMENT"));
    EXPECT_EQ(m.first().value("origem_id").toString(), a.id);
    EXPECT_EQ(m.first().value("armazem_id").toString(), armazem);
  }
  // header, line and ledger row of each
  EXPECT_EQ(daTabela(QStringLiteral("movimentacoes_estoque")).size(), 3);
  EXPECT_EQ(daTabela(QStringLiteral("ajustes_estoque")).size(), 3);
}

TEST_F(AjusteEstoqueTest, ManualEntryOfAReasonOutsideTheSeedAddsAndCreatesTheBalanceRow) {
  motivoDeEntrada();
  produtoComCusto(QStringLiteral("p1"), 0, 100);
  {
    const auto preparo = preparoDoTeste();
    // Removes the balance row that the product's creation may have left, so the entry has to
    // create one instead of updating it.
    db()->rawUpdate(QStringLiteral("DELETE FROM armazem_estoque_saldos WHERE produto_id = 'p1'"));
  }
  const AjusteEstoqueModel a = ajustes().registrarAjuste(
      registro(QStringLiteral("motivo-entrada"), {linha(QStringLiteral("p1"), 5)}), gerente());
  EXPECT_EQ(a.status, StatusAjusteEstoque::CONFIRMED);
  // With no row to start from, the earlier balance counts as zero and 0 + 5 = 5 lands in both the
  // warehouse and the total.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 5);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 5);
  // The ledger uses its own name for the movement: a reason of kind ENTRADA_MANUAL is written as
  // AJUSTE_ENTRADA.
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT tipo FROM movimentacoes_estoque")).value(0).value("tipo").toString(),
            QStringLiteral("AJUSTE_ENTRADA"));
}

// Cost above 10000 centavos, or more than 35 % of the balance, waits for approval.
TEST_F(AjusteEstoqueTest, ApprovalThresholdsOfCostAndShare) {
  // Opening balance, unit cost, quantity taken out and the status these should lead to.
  struct Caso {
    double saldo;
    qint64 custo;
    double quantidade;
    StatusAjusteEstoque esperado;
  };
  // Both limits still confirm when met exactly. A cost of 1 × 10000 passes and 10001 waits; 35 of
  // 100 passes and 36 waits; 7 of 20 is again exactly 35 %. Four units at 2500 cost just 10000 but
  // are 40 % of the balance, so share alone is enough to wait. Two at 5000 out of 1000 meet the
  // cost limit with a tiny share and pass.
  const Caso casos[] = {
      {100, 10000, 1, StatusAjusteEstoque::CONFIRMED}, {100, 10001, 1, StatusAjusteEstoque::PENDING_APPROVAL},
      {100, 1, 35, StatusAjusteEstoque::CONFIRMED},    {100, 1, 36, StatusAjusteEstoque::PENDING_APPROVAL},
      {20, 1, 7, StatusAjusteEstoque::CONFIRMED},      {10, 2500, 4, StatusAjusteEstoque::PENDING_APPROVAL},
      {1000, 5000, 2, StatusAjusteEstoque::CONFIRMED},
  };
  int n = 0;
  for (const Caso& c : casos) {
    const QString p = QStringLiteral("p%1").arg(++n);
    SCOPED_TRACE(p.toStdString());
    produtoComCusto(p, c.saldo, c.custo);
    const AjusteEstoqueModel a =
        ajustes().registrarAjuste(registro(QStringLiteral("motivo-quebra"), {linha(p, c.quantidade)}), gerente());
    EXPECT_EQ(a.status, c.esperado);
    // A waiting adjustment must leave the whole opening balance in place; a confirmed one removes
    // exactly the quantity.
    EXPECT_DOUBLE_EQ(saldo(p), c.esperado == StatusAjusteEstoque::CONFIRMED ? c.saldo - c.quantidade : c.saldo);
  }
  const auto& pol = StockAdjustmentPolicyService::instance();
  // The warning already appears at exactly 35 %, while approval is asked for only above it. A loss
  // of 35 out of 100 therefore warns the user and is still confirmed at once.
  EXPECT_EQ(pol.checkBigLossWarning(35, 100), std::optional<QString>(QStringLiteral("Esta perda representa 35% do "
                                                                                    "estoque atual.")));
  EXPECT_EQ(pol.checkBigLossWarning(7, 20), std::optional<QString>(QStringLiteral("Esta perda representa 35% do "
                                                                                  "estoque atual.")));
  EXPECT_FALSE(pol.checkBigLossWarning(34.9, 100));
  // With a zero balance there is no share to calculate, and the result is no warning.
  EXPECT_FALSE(pol.checkBigLossWarning(5, 0));
}

// Refusals before and inside the transaction: the text for the user, and nothing written.
TEST_F(AjusteEstoqueTest, RefusalsLeaveNothingWritten) {
  motivoDeEntrada();
  produtoComCusto(QStringLiteral("p1"), 10, 100);
  // A default user is no administrator, which makes the first case fail on rights alone.
  UsuarioModel semDireito;
  semDireito.id = QStringLiteral("usr-caixa");
  // The registration, the user who tries it and the exact message expected.
  struct Caso {
    RegistroAjusteEstoque r;
    UsuarioModel u;
    QString texto;
  };
  const QString maior = QStringLiteral("Quantidade informada é maior que o estoque disponível.");
  const QString zero = QStringLiteral("A quantidade deve ser maior que zero.");
  // Comparisons with NaN are false, so a check written as "not greater than zero" catches it where
  // "less than or equal to zero" would let it through. The case below expects the same message as
  // for zero.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QList<Caso> casos = {
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 1)}), semDireito,
       QStringLiteral("Usuário não possui permissão para registrar esta operação de estoque.")},
      {registro(QStringLiteral("motivo-quebra"), {}), gerente(),
       QStringLiteral("O ajuste deve conter ao menos um produto.")},
      {registro(QStringLiteral("motivo-avaria"), {linha(QStringLiteral("p1"), 1)}, QStringLiteral("   ")), gerente(),
       QStringLiteral("O motivo informado exige preenchimento obrigatório de observação.")},
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 1), linha(QStringLiteral("px"), 1)}),
       gerente(), QStringLiteral("Produto px não encontrado.")},
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 10.5)}), gerente(), maior},
      // two lines of one product are checked together against the balance
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 6), linha(QStringLiteral("p1"), 5)}),
       gerente(), maior},
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 0)}), gerente(), zero},
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), nan)}), gerente(), zero},
      {registro(QStringLiteral("motivo-entrada"), {linha(QStringLiteral("p1"), 0)}), gerente(), zero},
      {registro(QStringLiteral("motivo-entrada"), {linha(QStringLiteral("p1"), -1)}), gerente(), zero},
      // what a manual move refuses, a loss or an entry refuses too
      {registro(QStringLiteral("motivo-entrada"), {linha(QStringLiteral("p1"), 100000)}), gerente(),
       QStringLiteral("A quantidade passa do limite de 99.999 por operação: 100.000.")},
      {registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 1.0005)}), gerente(),
       QStringLiteral("A quantidade aceita no máximo 3 casas decimais: 1,0005.")},
      {registro(QStringLiteral("motivo-vencimento"), {linha(QStringLiteral("p1"), 1)}), gerente(),
       QStringLiteral("Operação por vencimento exige a identificação do lote.")},
  };
  // All cases share product p1 with 10 units, so a refusal that wrote anything would also upset
  // the cases after it. In the case with the unknown product the first line is valid, yet it must
  // not be written either.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    EXPECT_EQ(recusa(c.r, c.u), c.texto);
    esperaNadaEscrito(QStringLiteral("p1"), 10);
  }
  // a caller's copy of a reason cannot lift its approval
  RegistroAjusteEstoque forjado =
      registro(QStringLiteral("motivo-furto"), {linha(QStringLiteral("p1"), 1)}, QStringLiteral("nota"));
  // The caller clears the approval flag on its own copy. The result must still be pending, so the
  // decision has to rest on the stored reason and not on the one passed in.
  forjado.motivo.exigeAprovacao = false;
  EXPECT_EQ(ajustes().registrarAjuste(forjado, gerente()).status, StatusAjusteEstoque::PENDING_APPROVAL);
  // an unknown warehouse or one of another store
  RegistroAjusteEstoque outro = registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 1)});
  // From the accepted theft above onwards the adjustment tables are no longer empty, so only the
  // message is compared here.
  outro.armazemId = QStringLiteral("arm-inexistente");
  EXPECT_EQ(recusa(outro), QStringLiteral("Armazém não encontrado nesta loja."));
}

TEST_F(AjusteEstoqueTest, TwoLinesOfOneProductWithinTheBalanceChainTheirBalances) {
  produtoComCusto(QStringLiteral("p1"), 10, 100);
  // Together the lines take 3 of 10 units, which is 30 %, so the adjustment is confirmed without
  // approval.
  const AjusteEstoqueModel a = ajustes().registrarAjuste(
      registro(QStringLiteral("motivo-quebra"), {linha(QStringLiteral("p1"), 2), linha(QStringLiteral("p1"), 1)}),
      gerente());
  ASSERT_EQ(a.itens.size(), 2);
  EXPECT_DOUBLE_EQ(a.itens[0].saldoAnterior, 10);
  // The second line starts from what the first one leaves: 10 - 2 = 8, then 8 - 1 = 7. If both
  // started from 10, the last line would disagree with the real balance of 7.
  EXPECT_DOUBLE_EQ(a.itens[1].saldoAnterior, 8);
  EXPECT_DOUBLE_EQ(a.itens[1].novoSaldo, 7);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 7);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 7);
}

TEST_F(AjusteEstoqueTest, ExpiryIsSatisfiedByTheProductsBatchWithoutCopyingIt) {
  // The product itself carries a batch here, while the line below names none.
  produtoComCusto(QStringLiteral("p1"), 10, 100, QStringLiteral("L-77"));
  const AjusteEstoqueModel a = ajustes().registrarAjuste(
      registro(QStringLiteral("motivo-vencimento"), {linha(QStringLiteral("p1"), 1)}), gerente());
  EXPECT_EQ(a.status, StatusAjusteEstoque::CONFIRMED);
  // The product's batch is enough to accept the expiry, but the line keeps a null lot. A reader of
  // the line can thus tell a batch that was entered from one that was merely known.
  EXPECT_TRUE(
      db()->rawQuery(QStringLiteral("SELECT lot_id FROM ajuste_estoque_itens")).value(0).value("lot_id").isNull());
  // A batch named on the line is stored as given, even though it differs from the product's own
  // L-77.
  AjusteEstoqueItemModel comLote = linha(QStringLiteral("p1"), 1);
  comLote.lote = QStringLiteral("L-9");
  ajustes().registrarAjuste(registro(QStringLiteral("motivo-vencimento"), {comLote}), gerente());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuste_estoque_itens WHERE lot_id = 'L-9'")), 1);
}

// The policy is called directly with a reason held in memory, so only the fiscal action and the
// adjustment type decide the outcome and nothing is written.
TEST_F(AjusteEstoqueTest, FiscalEvaluationOfTheReasonsActions) {
  const auto& f = FiscalStockAdjustmentPolicy::instance();
  MotivoAjusteEstoqueModel m;
  m.fiscalAction = FiscalActionAjuste::GENERATE_FISCAL_DOCUMENT;
  auto e = f.evaluate(m, TipoAjusteEstoque::PERDA);
  EXPECT_EQ(e.fiscalStatus, StatusFiscalAjuste::REVIEW_REQUIRED);
  EXPECT_EQ(e.suggestedCfop, std::optional<QString>(QStringLiteral("5927")));
  // Accounting-only reasons need no further fiscal step and are completed immediately, whereas a
  // reason that calls for a document stays under review until somebody deals with it.
  m.fiscalAction = FiscalActionAjuste::ACCOUNTING_ONLY;
  EXPECT_EQ(f.evaluate(m, TipoAjusteEstoque::CONSUMO_INTERNO).fiscalStatus, StatusFiscalAjuste::COMPLETED);
  m.fiscalAction = FiscalActionAjuste::REVIEW_REQUIRED;
  // The guidance depends on the type as well as on the action: for a theft it mentions the police
  // report.
  e = f.evaluate(m, TipoAjusteEstoque::FURTO);
  EXPECT_TRUE(e.guidance.contains(QStringLiteral("boletim de ocorrência")));
  EXPECT_TRUE(e.reviewNote.has_value());
  m.fiscalAction = FiscalActionAjuste::NONE;
  EXPECT_EQ(f.evaluate(m, TipoAjusteEstoque::QUEBRA).fiscalStatus, StatusFiscalAjuste::NONE);
}

TEST_F(AjusteEstoqueTest, RecordsReadStoredAndServerRows) {
  // Rows may carry both names of a field or unusable values, and reading must still give a
  // complete record. The type is matched without regard to case, "notes" wins over "observacao", a
  // missing status reads as confirmed, and 12.9 centavos is cut to 12, not rounded.
  AjusteEstoqueModel a = AjusteEstoqueModel::fromMap({{"id", "0193abcd-ffff"},
                                                      {"tipo", "perda"},
                                                      {"notes", "nota"},
                                                      {"observacao", "outra"},
                                                      {"created_at", "não é data"},
                                                      {"custo_total_centavos", 12.9}});
  EXPECT_EQ(a.tipo, TipoAjusteEstoque::PERDA);
  EXPECT_EQ(a.status, StatusAjusteEstoque::CONFIRMED);
  EXPECT_EQ(a.observacao, std::optional<QString>(QStringLiteral("nota")));
  // Without a stored document number one is taken from the start of the id, here the eight
  // characters before the hyphen.
  EXPECT_EQ(a.numeroDocumento, std::optional<QString>(QStringLiteral("0193abcd")));
  EXPECT_EQ(a.custoTotalCentavos, 12);
  // An unreadable date falls back to the present moment. The five seconds allow for the time
  // between reading the row and this check.
  EXPECT_LE(qAbs(a.criadoEm.secsTo(QDateTime::currentDateTime())), 5);
  // An unknown type is read as a general loss instead of being refused, unlike the help centre's
  // records, which throw on a wrong value.
  EXPECT_EQ(AjusteEstoqueModel::fromMap({{"tipo", "XYZ"}}).tipo, TipoAjusteEstoque::PERDA);
  AjusteEstoqueModel b;
  b.observacao = QStringLiteral("  x  ");
  const QVariantMap m = b.toMap();
  // The number of columns is fixed here, so adding a field to the record or removing one has to be
  // reflected in this count.
  EXPECT_EQ(m.size(), 20);
  // A record without a requester is written under "sistema", so the column is not left empty.
  EXPECT_EQ(m.value("requested_by").toString(), QStringLiteral("sistema"));
  EXPECT_EQ(m.value("notes").toString(), QStringLiteral("x"));
  EXPECT_TRUE(m.value("confirmed_at").isNull());
  // When a row has both names of a column, the English one wins: a1 over a2 and 5 over 7.
  const auto i = AjusteEstoqueItemModel::fromMap(
      {{"adjustment_id", "a1"}, {"ajuste_id", "a2"}, {"previous_balance", 5}, {"saldo_anterior", 7}});
  EXPECT_EQ(i.ajusteId, QStringLiteral("a1"));
  EXPECT_DOUBLE_EQ(i.saldoAnterior, 5);
  // The row has no id, so reading gives the line one of its own.
  EXPECT_FALSE(i.id.isEmpty());
  const auto r = MotivoAjusteEstoqueModel::fromMap({{"fiscal_action", "accounting_only"}, {"ativo", 0}});
  EXPECT_EQ(r.fiscalAction, FiscalActionAjuste::ACCOUNTING_ONLY);
  EXPECT_FALSE(r.ativo);
  EXPECT_EQ(r.categoriaGerencial, QStringLiteral("Perdas Operacionais"));
  EXPECT_TRUE(AjusteEstoqueModel::isSaida(TipoAjusteEstoque::SAIDA_MANUAL));
  // A balance correction is not classed as an exit here, although a confirmed one is written with
  // a negative quantity, as tested above. Code that needs the direction of a movement cannot rely
  // on this function alone.
  EXPECT_FALSE(AjusteEstoqueModel::isSaida(TipoAjusteEstoque::CORRECAO_SALDO));
}

// A count of 10 in the default warehouse, with 4 in a second one: the default's own balance
// becomes 10 and the product total stays the sum of the balances.
TEST_F(AjusteEstoqueTest, InventoryCountSetsTheChosenWarehouseAndTheTotalFollowsTheBalances) {
  // Starts with 6 units in the default warehouse. The steps below add 4 in a second one and raise
  // the product total to 10, so that total and balances agree before the count.
  produto(QStringLiteral("p1"), 6);
  {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("armazens"), {{"id", "arm-b"},
                                              {"empresa_id", "empresa-principal"},
                                              {"filial_id", "filial-matriz"},
                                              {"codigo", "ARM002"},
                                              {"nome", "Depósito B"},
                                              {"criado_em", "2026-01-01T00:00:00.000"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", "s-b"},
                                                            {"empresa_id", "empresa-principal"},
                                                            {"filial_id", "filial-matriz"},
                                                            {"armazem_id", "arm-b"},
                                                            {"produto_id", "p1"},
                                                            {"quantidade", 4},
                                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate(QStringLiteral("UPDATE produtos SET estoque = 10 WHERE id = 'p1'"));
  }
  EstoqueRepository estoque(db(), outbox);
  // For this kind of movement the quantity is the counted balance, not a difference. No warehouse
  // is named, so the default one is set: 6 becomes 10, a change of +4, and the total goes from 10
  // to 14. Writing the count straight into the total would lose the 4 units of the other
  // warehouse.
  ASSERT_TRUE(estoque.registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::AJUSTE, 10,
                                                  QStringLiteral("contagem"), QStringLiteral("filial-matriz")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 10);
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1"), QStringLiteral("arm-b")), 4);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 14);
}

// A pending theft takes effect once, for a user with the approval right, against the
// balance of the moment of approval.
TEST_F(AjusteEstoqueTest, ApprovalAppliesAPendingAdjustmentOnceForAnApprover) {
  // The authorization service is a single instance for the whole process, so answers cached by
  // earlier tests are dropped before rights are checked.
  AutorizacaoService::instance().invalidateCache();
  produtoComCusto(QStringLiteral("p1"), 10, 100);
  AjusteEstoqueProvider holder(std::make_shared<AjusteEstoqueRepository>(db(), outbox));
  const auto a = holder.registrarAjuste(
      registro(QStringLiteral("motivo-furto"), {linha(QStringLiteral("p1"), 2)}, QStringLiteral("sumiu")), gerente());
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, StatusAjusteEstoque::PENDING_APPROVAL);
  // Loads the waiting list explicitly; the checks after the approval then show that the provider
  // keeps it up to date by itself.
  holder.carregarPendentes(QStringLiteral("filial-matriz"));
  ASSERT_EQ(holder.pendentes().size(), 1);
  EXPECT_EQ(holder.pendentes().first().motivoDescricao, QStringLiteral("Furto / Extravio"));

  UsuarioModel caixa;
  caixa.id = QStringLiteral("usr-caixa");
  // The provider reports a refusal by an empty result and leaves the text in erro(), where the
  // repository throws. The balance is read afterwards to show that the attempt moved nothing.
  EXPECT_FALSE(holder.aprovarAjuste(a->id, caixa));
  EXPECT_EQ(holder.erro(), std::optional<QString>(QStringLiteral("Usuário não possui permissão para aprovar ajustes "
                                                                 "de estoque.")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 10);

  UsuarioModel aprovador = gerente();
  // An id different from the requester's makes it visible that the approval columns hold the
  // approver and not the person who registered the theft.
  aprovador.id = QStringLiteral("usr-aprovador");
  // Drops the entries queued by the registration, so that the later checks see only what the
  // approval sends.
  fila.clear();
  const auto feito = holder.aprovarAjuste(a->id, aprovador);
  ASSERT_TRUE(feito) << holder.erro().value_or(QString()).toStdString();
  EXPECT_EQ(feito->status, StatusAjusteEstoque::CONFIRMED);
  // The two units leave the stock only now: 10 - 2 = 8 in the warehouse and in the total.
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 8);
  EXPECT_DOUBLE_EQ(total(QStringLiteral("p1")), 8);
  const DbRows h = db()->rawQuery(QStringLiteral("SELECT * FROM ajustes_estoque WHERE id = ?"), {a->id});
  EXPECT_EQ(h.first().value("status").toString(), QStringLiteral("CONFIRMED"));
  EXPECT_EQ(h.first().value("approved_by").toString(), QStringLiteral("usr-aprovador"));
  EXPECT_EQ(h.first().value("confirmed_by").toString(), QStringLiteral("usr-aprovador"));
  EXPECT_FALSE(h.first().value("confirmed_at").isNull());
  const DbRows m = db()->rawQuery(QStringLiteral("SELECT * FROM movimentacoes_estoque"));
  ASSERT_EQ(m.size(), 1);
  EXPECT_EQ(m.first().value("motivo").toString(), QStringLiteral("Furto / Extravio: sumiu"));
  EXPECT_EQ(daTabela(QStringLiteral("ajustes_estoque")).size(), 1);
  // Approval changes the header that already exists, so the outbox receives a single update and no
  // second insert.
  EXPECT_EQ(daTabela(QStringLiteral("ajustes_estoque")).first().operacao, QStringLiteral("UPDATE"));
  EXPECT_TRUE(holder.pendentes().isEmpty());

  // a second approval moves nothing
  EXPECT_FALSE(holder.aprovarAjuste(a->id, aprovador));
  EXPECT_EQ(holder.erro(), std::optional<QString>(QStringLiteral("Este ajuste não está aguardando aprovação.")));
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 8);
  EXPECT_EQ(ledger(), 1);
}

TEST_F(AjusteEstoqueTest, ApprovalIsRefusedWhenTheBalanceNoLongerCoversIt) {
  produtoComCusto(QStringLiteral("p1"), 10, 100);
  // Six of ten units are covered at the time of registration, and the theft reason makes the
  // adjustment wait.
  const AjusteEstoqueModel a = ajustes().registrarAjuste(
      registro(QStringLiteral("motivo-furto"), {linha(QStringLiteral("p1"), 6)}, QStringLiteral("n")), gerente());
  ASSERT_EQ(a.status, StatusAjusteEstoque::PENDING_APPROVAL);
  // Stock goes on moving while the adjustment waits. Five units leave here, so the remaining 5 no
  // longer cover the 6 requested.
  EstoqueRepository(db(), outbox)
      .registrarMovimentacaoManual(QStringLiteral("p1"), TipoMovimentacaoEstoque::SAIDA, 5, QStringLiteral("venda"),
                                   QStringLiteral("filial-matriz"));
  try {
    // Calls the repository directly, so the refusal arrives as an exception. Reaching the next
    // line means that the approval relied on the old balance of 10.
    ajustes().aprovarAjuste(a.id, QStringLiteral("usr-aprovador"));
    ADD_FAILURE() << "aprovado sem saldo";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Quantidade informada é maior que o estoque disponível."));
  }
  EXPECT_DOUBLE_EQ(saldo(QStringLiteral("p1")), 5);
  // The adjustment is still pending after the refusal, with no partial change of status, and the
  // balance stays at 5.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajustes_estoque WHERE status = 'PENDING_APPROVAL'")), 1);
}

}  // namespace
