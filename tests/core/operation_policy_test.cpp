/*
 * Checks what the policy service allows or refuses for sales, customers, products, purchases,
 * financial titles and stock or cash movements, and the dependency graphs behind some of those
 * answers. Tests write rows through the fixture's database and then ask one or both services about
 * an id and an entity type. analyzeDependencies yields nodes with a type, an impact and children,
 * while evaluate yields flags, a reason, a message and allowed actions. Many texts and lists are
 * compared exactly, so rewording or reordering them in a service breaks tests here. Some tests
 * drop or rebuild tables between calls, and there the order of steps matters.
 */
#include <QString>

#include "audit_db_fixture.h"
#include "core/audit/operation_policy_violation.h"
#include "core/utils/currency_formatter.h"
#include "services/policy/operation_dependency_service.h"
#include "services/policy/operation_policy_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Sales, titles and movements share this one timestamp, and a title's due date equals its issue
// date. Sorting by those dates therefore leaves rows tied, and a fixed position in a result must
// come from something else.
const QString kPolicyNow = QStringLiteral("2026-03-02T10:00:00");

// A user who holds the permissions these tests need: the same manual cash withdrawal is reversible
// with this user and refused without one. It is handed to evaluate as an argument, and no user row
// is inserted for it here.
UsuarioModel policyAdmin() {
  return UsuarioModel(QStringLiteral("u-admin"), QStringLiteral("Admin"), QStringLiteral("admin"), QString(),
                      QStringLiteral("Gerente"), true);
}

// Expected texts take their amounts from the formatter itself, so a comparison proves which amount
// was quoted and does not depend on how centavos are printed.
QString policyMoney(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Adds the customer that the row helpers rely on, plus one helper per kind of row that several
// tests need. The helpers write exactly what they are given and keep no totals or statuses in
// step, which lets a test build combinations such as a received title with an amount of zero.
class OperationPolicyTest : public AuditDbFixture {
 protected:
  // The base set-up has to run first because the insert goes through db(). 'cli-1' must exist
  // before any helper is used, as sale() and receivable() both write that id as a literal.
  void SetUp() override {
    AuditDbFixture::SetUp();
    {
      // Binding the result to a name keeps it alive until the closing brace, so it spans the
      // execute call; an unnamed temporary would be gone at the semicolon. Each write in these
      // tests sits in such a block of its own, which ends before a service is called.
      const auto preparo = preparoDoTeste();
      db()->execute(QStringLiteral("INSERT INTO clientes (id, nome, criado_em) VALUES ('cli-1', 'Ana', ?)"),
                    {kPolicyNow});
    }
  }

  // The id is also stored as numero_venda, which is why labels such as "Venda #v-open" can be
  // predicted from it. The total is fixed at 1000 whatever titles are added later, and an empty
  // caixa is stored as NULL, meaning a sale without a cash session.
  void sale(const QString& id, const QString& status = QStringLiteral("FINALIZADA"), const QString& caixa = {}) {
    {
      const auto preparo = preparoDoTeste();
      db()->execute(
          QStringLiteral("INSERT INTO vendas (id, caixa_id, cliente_id, numero_venda, data_hora, "
                         "subtotal_centavos, total_centavos, status) VALUES (?, ?, 'cli-1', ?, ?, 1000, 1000, ?)"),
          {id, caixa.isEmpty() ? QVariant() : QVariant(caixa), id, kPolicyNow, status});
    }
  }
  // The session number is always '7', and the closed-session title expected later, "Caixa Sessão 7
  // Fechado", is built from it.
  void cash(const QString& id, const QString& status) {
    {
      const auto preparo = preparoDoTeste();
      db()->execute(
          QStringLiteral("INSERT INTO caixas (id, numero_sessao, data_abertura, status) VALUES (?, '7', ?, ?)"),
          {id, kPolicyNow, status});
    }
  }
  // Amount received and status are independent inputs. With 500 and 300 under the default PENDENTE
  // the title is partly settled by amount, while 800 and 0 under RECEBIDO is settled by status
  // alone. An empty saleId becomes NULL, which gives a title that belongs to no sale.
  void receivable(const QString& id, const QString& saleId, const QString& descricao, qint64 total, qint64 received,
                  const QString& status = QStringLiteral("PENDENTE")) {
    {
      const auto preparo = preparoDoTeste();
      db()->execute(QStringLiteral("INSERT INTO contas_receber (id, descricao, cliente_id, venda_id, valor_centavos, "
                                   "valor_recebido_centavos, data_emissao, data_vencimento, status, criado_em) "
                                   "VALUES (?, ?, 'cli-1', ?, ?, ?, ?, ?, ?, ?)"),
                    {id, descricao, saleId.isEmpty() ? QVariant() : QVariant(saleId), total, received, kPolicyNow,
                     kPolicyNow, status, kPolicyNow});
    }
  }
  // The entry is tied to its title by the pair origem 'CONTA_RECEBER' and origem_id, not by a
  // column of its own. It does not raise valor_recebido_centavos on the title, so a caller that
  // wants both sides to agree must pass the same amount to receivable().
  void bookEntry(const QString& id, const QString& titleId, qint64 amount) {
    {
      const auto preparo = preparoDoTeste();
      db()->execute(
          QStringLiteral("INSERT INTO livro_caixa (id, data_movimento, tipo, descricao, valor_centavos, origem, "
                         "origem_id, forma_pagamento_nome, criado_em) VALUES (?, '2026-03-05', 'ENTRADA', "
                         "'Recebimento', ?, 'CONTA_RECEBER', ?, 'PIX', ?)"),
          {id, amount, titleId, kPolicyNow});
    }
  }

  // Uses the sale's own screen and a permitted user, so a refusal that comes back is due to the
  // sale's data and not to the context or the permission. Tests of those two checks call the
  // service directly.
  OperationPolicyDecision evaluateSale(const QString& id) {
    return OperationPolicyService::instance().evaluate(id, EntityType::SALE, OriginContext::SALE_DETAILS,
                                                       policyAdmin());
  }
};

// A settled title blocks with its own reason first, then the reason of each settlement.
TEST_F(OperationPolicyTest, SaleWithSettledReceivableIsRefusedWithItsReasonsInOrder) {
  sale(QStringLiteral("v1"));
  // Ids and insertion order both put the open title first although its description is "Parcela
  // 2/2", so the indexes used below do not follow the instalment number.
  receivable(QStringLiteral("cr-open"), QStringLiteral("v1"), QStringLiteral("Parcela 2/2"), 500, 0);
  // The status stays PENDENTE, so the 300 received out of 500 has to be enough for the title to
  // count as settled.
  receivable(QStringLiteral("cr-paid"), QStringLiteral("v1"), QStringLiteral("Parcela 1/2"), 500, 300);
  bookEntry(QStringLiteral("lc-1"), QStringLiteral("cr-paid"), 300);

  const auto graph = OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v1"), EntityType::SALE);
  // An ASSERT rather than an EXPECT, because the indexing that follows would run past the end of a
  // shorter list.
  ASSERT_EQ(graph.nodes().size(), 2);
  EXPECT_EQ(graph.nodes()[0].impact(), DependencyImpact::REVERSIBLE);
  const auto& paid = graph.nodes()[1];
  EXPECT_EQ(paid.title(), QStringLiteral("Parcela 1/2 — Recebido / Liquidado"));
  // The cash book entry hangs under its title as a child and does not appear as a third top-level
  // node.
  ASSERT_EQ(paid.children().size(), 1);
  EXPECT_EQ(paid.children()[0].type(), DependencyType::FINANCIAL_SETTLEMENT);

  // Both reasons quote 300, the part already received, and not the title's 500. The first comes
  // from the title and the second from its cash book entry.
  const QString titleReason = QStringLiteral(
                                  "A venda gerou contas a receber que já foram liquidadas ou baixadas "
                                  "parcialmente (%1 pagos). É obrigatório reverter o recebimento antes de "
                                  "cancelar a venda originária.")
                                  .arg(policyMoney(300));
  const QString entryReason = QStringLiteral(
                                  "O título Parcela 1/2 possui baixa financeira efetivada de %1. Reverter a "
                                  "baixa financeira antes de cancelar a venda.")
                                  .arg(policyMoney(300));
  // Order is part of the contract: parent before child. The open title adds nothing, since a
  // reversible node gives no blocking reason.
  EXPECT_EQ(graph.blockingReasons(), (QStringList{titleReason, entryReason}));

  const auto d = evaluateSale(QStringLiteral("v1"));
  EXPECT_FALSE(d.canCancel);
  // The same two reasons are delivered twice in different shapes: joined by "; " in the reason
  // field, and as bullet lines under a heading in the message. A third blocking reason would have
  // to show up in both.
  EXPECT_EQ(d.reason, titleReason + QStringLiteral("; ") + entryReason);
  EXPECT_EQ(d.allowedActions, QList<EntityOperationAction>{EntityOperationAction::VIEW_ORIGIN});
  EXPECT_EQ(d.recommendedAction, EntityOperationAction::VIEW_ORIGIN);
  EXPECT_EQ(d.message, QStringLiteral("Cancelamento direto não permitido:\n• ") + titleReason + QStringLiteral("\n• ") +
                           entryReason);
  // Two dependencies for two titles: the settlement below the paid title is not listed separately.
  // The open one is listed too, although it does not block, with its full 500 still outstanding.
  ASSERT_EQ(d.dependencies.size(), 2);
  EXPECT_EQ(d.dependencies[0], QStringLiteral("Parcela 2/2 — Em Aberto: Valor em aberto: %1. Será cancelado "
                                              "automaticamente junto à venda.")
                                   .arg(policyMoney(500)));
}

// What may still be cancelled: open titles, a closed cash session, an already cancelled sale, a
// wrong screen and a user without the permission.
TEST_F(OperationPolicyTest, SaleDecisionsTable) {
  cash(QStringLiteral("cx-f"), QStringLiteral("FECHADO"));
  // Two titles of 500 with nothing received. They depend on the sale but can be undone with it, so
  // they must show up in the graph without stopping the cancellation.
  sale(QStringLiteral("v-open"));
  receivable(QStringLiteral("cr-a"), QStringLiteral("v-open"), QStringLiteral("Parcela 1/2"), 500, 0);
  receivable(QStringLiteral("cr-b"), QStringLiteral("v-open"), QStringLiteral("Parcela 2/2"), 500, 0);
  sale(QStringLiteral("v-closed"), QStringLiteral("FINALIZADA"), QStringLiteral("cx-f"));
  // A cancellation that is only pending already counts as cancelled, so a second request is
  // refused.
  sale(QStringLiteral("v-cancel"), QStringLiteral("CANCELAMENTO_PENDENTE"));
  // A title received in full with nothing in the cash book still blocks.
  sale(QStringLiteral("v-recebido"));
  // The status alone marks this title as settled, as its received amount is 0 and no cash book
  // entry is written for it.
  receivable(QStringLiteral("cr-r"), QStringLiteral("v-recebido"), QStringLiteral("Boleto"), 800, 0,
             QStringLiteral("RECEBIDO"));

  {
    const auto g =
        OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v-open"), EntityType::SALE);
    EXPECT_FALSE(g.hasBlocking());
    EXPECT_EQ(g.nodes().size(), 2);
    // The graph and the decision answer different questions here. Open titles make the graph
    // recommend REVERSE, yet nothing blocks, so the decision still offers CANCEL as its only
    // action.
    EXPECT_EQ(g.recommendedAction(), EntityOperationAction::REVERSE);
    EXPECT_EQ(g.summaryMessage(),
              QStringLiteral("Cancelamento requer reversão prévia das liquidações/baixas dependentes."));
    const auto d = evaluateSale(QStringLiteral("v-open"));
    EXPECT_TRUE(d.canCancel);
    // An allowed operation carries no reason at all, not an empty text, so callers can test for
    // its presence.
    EXPECT_FALSE(d.reason.has_value());
    EXPECT_EQ(d.originLabel, QStringLiteral("Venda #v-open"));
    EXPECT_EQ(d.allowedActions, QList<EntityOperationAction>{EntityOperationAction::CANCEL});
    EXPECT_EQ(d.message, QStringLiteral("Venda elegível para o fluxo seguro do orquestrador de cancelamento."));
  }
  {
    const auto g =
        OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v-closed"), EntityType::SALE);
    // The closed session is reported as a node of its own, but it is information only: the sale
    // stays cancellable.
    ASSERT_EQ(g.nodes().size(), 1);
    EXPECT_EQ(g.nodes()[0].type(), DependencyType::CASH_DRAWER_STATUS);
    EXPECT_EQ(g.nodes()[0].title(), QStringLiteral("Caixa Sessão 7 Fechado"));
    EXPECT_TRUE(evaluateSale(QStringLiteral("v-closed")).canCancel);
  }

  // A missing user stands for a call made without anyone identified, and a missing permission
  // means the refusal does not name one. Only the refusal for lack of permission is expected to
  // fill requiredPermission.
  struct Case {
    const char* name;
    QString id;
    OriginContext context;
    std::optional<UsuarioModel> user;
    QString reason;
    std::optional<QString> permission;
  };
  // The rows also fix which check wins. "outra tela" has both the wrong screen and no user, and
  // must report the screen; "sem usuário" has the right screen, so the permission is what remains.
  // "recebido sem baixa" quotes policyMoney(0) because the text shows the amount received, not the
  // 800 of the title, and the reason ends there because no cash book entry adds a second one.
  const Case refused[] = {
      {"cancelada", QStringLiteral("v-cancel"), OriginContext::SALE_DETAILS, policyAdmin(),
       QStringLiteral("Venda já cancelada"), std::nullopt},
      {"outra tela", QStringLiteral("v-open"), OriginContext::CUSTOMER_DETAILS, std::nullopt,
       QStringLiteral("Ação permitida apenas nos detalhes da venda"), std::nullopt},
      {"sem usuário", QStringLiteral("v-open"), OriginContext::SALE_DETAILS, std::nullopt,
       QStringLiteral("Permissão insuficiente"), QStringLiteral("SALE_CANCEL")},
      {"recebido sem baixa", QStringLiteral("v-recebido"), OriginContext::SALE_DETAILS, policyAdmin(),
       QStringLiteral("A venda gerou contas a receber que já foram liquidadas ou baixadas parcialmente (%1 pagos). É "
                      "obrigatório reverter o recebimento antes de cancelar a venda originária.")
           .arg(policyMoney(0)),
       std::nullopt},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto d = OperationPolicyService::instance().evaluate(c.id, EntityType::SALE, c.context, c.user);
    // A refusal has to clear all four flags, so that no other operation is left open by accident
    // when cancelling is denied.
    EXPECT_FALSE(d.canCancel || d.canDelete || d.canReverse || d.canInactivate);
    EXPECT_EQ(d.reason, c.reason);
    EXPECT_EQ(d.requiredPermission, c.permission);
  }
  // The message differs from the short reason checked in the table for the same sale, so a change
  // to one text does not carry over to the other.
  EXPECT_EQ(evaluateSale(QStringLiteral("v-cancel")).message, QStringLiteral("Esta venda está cancelada."));
}

TEST_F(OperationPolicyTest, CustomerWithSalesIsOfferedInactivationInsteadOfDeletion) {
  {
    const auto preparo = preparoDoTeste();
    // This customer keeps an empty history because sale() writes 'cli-1' for every sale, whichever
    // customers exist.
    db()->execute(QStringLiteral("INSERT INTO clientes (id, nome, criado_em) VALUES ('cli-free', 'Bia', ?)"),
                  {kPolicyNow});
  }
  sale(QStringLiteral("v1"));
  sale(QStringLiteral("v2"));

  // No user is passed, and inactivation is still offered: the customer rule does not depend on the
  // permission that sales ask for.
  const auto d = OperationPolicyService::instance().evaluate(QStringLiteral("cli-1"), EntityType::CUSTOMER,
                                                             OriginContext::CUSTOMER_DETAILS);
  EXPECT_FALSE(d.canDelete);
  EXPECT_TRUE(d.canInactivate);
  EXPECT_EQ(d.reason, QStringLiteral("Cliente possui movimentações históricas"));
  // Records are counted per kind, so two sales give one line saying 2. Kinds with a count of zero
  // are left out, which is why no line about titles appears.
  EXPECT_EQ(d.dependencies, QStringList{QStringLiteral("2 venda(s) registrada(s)")});
  EXPECT_EQ(d.allowedActions, QList<EntityOperationAction>{EntityOperationAction::INACTIVATE});
  EXPECT_EQ(d.message, QStringLiteral("Este cliente possui histórico de compras ou financeiro ativo e não pode ser "
                                      "excluído permanentemente. Utilize a opção \"Inativar\"."));

  const auto free = OperationPolicyService::instance().evaluate(QStringLiteral("cli-free"), EntityType::CUSTOMER,
                                                                OriginContext::CUSTOMER_DETAILS);
  EXPECT_TRUE(free.canDelete);
  EXPECT_TRUE(free.canInactivate);
  // With no history both actions are open, and deletion is listed ahead of inactivation.
  EXPECT_EQ(free.allowedActions,
            (QList<EntityOperationAction>{EntityOperationAction::DELETE, EntityOperationAction::INACTIVATE}));
  EXPECT_EQ(free.message, QStringLiteral("Cliente sem histórico elegível para exclusão."));
}

TEST_F(OperationPolicyTest, ProductListsSoldItemsBeforeStockMovements) {
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                                 "VALUES ('p1', '1', 'Café', ?, ?)"),
                  {kPolicyNow, kPolicyNow});
  }
  sale(QStringLiteral("v1"));
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                       "quantidade, preco_unitario_centavos, total_centavos) "
                       "VALUES ('vi1', 'v1', 'p1', '1', 'Café', 1, 100, 100)"));
  }
  // Three rows are needed so that the movement count, 3, cannot be confused with the single sold
  // item.
  for (const char* id : {"m1", "m2", "m3"}) {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, tipo, quantidade, motivo, data_hora) "
                       "VALUES (?, 'p1', 'ENTRADA', 1, 'x', ?)"),
        {QString::fromLatin1(id), kPolicyNow});
  }
  const auto d = OperationPolicyService::instance().evaluate(QStringLiteral("p1"), EntityType::PRODUCT,
                                                             OriginContext::PRODUCT_DETAILS);
  EXPECT_FALSE(d.canDelete);
  // Compared as an ordered list: sold items come first even though there are fewer of them.
  EXPECT_EQ(d.dependencies,
            (QStringList{QStringLiteral("1 item(ns) vendido(s)"), QStringLiteral("3 movimentação(ões) de estoque")}));
}

// A read that fails refuses, whatever the rule would have decided on the rows it could read;
// a table that does not exist yet is found beforehand and holds nothing that could block.
TEST_F(OperationPolicyTest, FailedReadRefusesAndAMissingTableCountsAsEmpty) {
  sale(QStringLiteral("v1"));
  receivable(QStringLiteral("cr-1"), QStringLiteral("v1"), QStringLiteral("Parcela"), 500, 0);
  // payment_transactions and fiscal_documento do not exist in this file: nothing there blocks.
  EXPECT_TRUE(evaluateSale(QStringLiteral("v1")).canCancel);

  // contas_receber loses the column the customer rule and the sale graph read.
  {
    const auto preparo = preparoDoTeste();
    // SQLite changes this setting only outside a transaction. With enforcement off, the DROP TABLE
    // at the end of the test does not start with the implicit delete of rows that could run into
    // references.
    db()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  }
  {
    const auto preparo = preparoDoTeste();
    // Renaming takes the row 'cr-1' away with the old table, so the replacement created next
    // starts empty.
    db()->execute(QStringLiteral("ALTER TABLE contas_receber RENAME TO contas_receber_antiga"));
  }
  {
    const auto preparo = preparoDoTeste();
    // The table is present but has neither cliente_id nor valor_recebido_centavos, so a query
    // naming one of them fails when it is prepared. Because the table is also empty, a service
    // that took the error for "no rows" would let the operation through, which is what the checks
    // below rule out.
    db()->execute(
        QStringLiteral("CREATE TABLE contas_receber (id TEXT PRIMARY KEY, descricao TEXT, venda_id TEXT, "
                       "valor_centavos INTEGER, status TEXT)"));
  }

  const auto customer = OperationPolicyService::instance().evaluate(QStringLiteral("cli-1"), EntityType::CUSTOMER,
                                                                    OriginContext::CUSTOMER_DETAILS);
  // Even inactivation is withheld, unlike for a customer who merely has sales: if the history
  // cannot be read, nothing is offered.
  EXPECT_FALSE(customer.canDelete || customer.canInactivate || customer.canCancel || customer.canReverse);
  EXPECT_EQ(customer.reason, QStringLiteral("Não foi possível verificar os registros dependentes"));
  EXPECT_TRUE(customer.message.startsWith(QStringLiteral("Não foi possível verificar o histórico do cliente.")))
      << customer.message.toStdString();

  // evaluate reports the failed read as an ordinary refusal with a message, so its callers need no
  // exception handling for this case.
  const auto saleDecision = evaluateSale(QStringLiteral("v1"));
  EXPECT_FALSE(saleDecision.canCancel);
  EXPECT_TRUE(
      saleDecision.message.startsWith(QStringLiteral("Não foi possível verificar as contas a receber da venda.")));
  // Asked directly, the graph service throws instead, because an empty or partial graph would look
  // like a sale without obstacles. ADD_FAILURE catches the case where the call simply returns.
  try {
    OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v1"), EntityType::SALE);
    ADD_FAILURE() << "a failed read must refuse";
  } catch (const OperationPolicyViolationException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("recusada")));
  }

  // Without the table at all, only the sales count, and no error is needed to learn it.
  {
    const auto preparo = preparoDoTeste();
    // Now the table is gone rather than malformed, and the outcome flips from a refusal to a
    // normal decision. The renamed copy still holds the title but is not consulted.
    db()->execute(QStringLiteral("DROP TABLE contas_receber"));
  }
  const auto withSales = OperationPolicyService::instance().evaluate(QStringLiteral("cli-1"), EntityType::CUSTOMER,
                                                                     OriginContext::CUSTOMER_DETAILS);
  EXPECT_FALSE(withSales.canDelete);
  EXPECT_TRUE(withSales.canInactivate);
  // One line only: the sale is counted, and the absent titles table adds neither a line nor an
  // error.
  EXPECT_EQ(withSales.dependencies, QStringList{QStringLiteral("1 venda(s) registrada(s)")});
}

// With no cash book to read, a settled title still blocks instead of dropping out of the graph.
TEST_F(OperationPolicyTest, SettledTitleBlocksWhenTheCashBookDoesNotExist) {
  sale(QStringLiteral("v1"));
  // Fully received, 500 of 500, so the title itself carries the evidence of settlement and the
  // cash book is only needed for detail.
  receivable(QStringLiteral("cr-1"), QStringLiteral("v1"), QStringLiteral("Parcela"), 500, 500);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("DROP TABLE livro_caixa"));
  }
  const auto g = OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v1"), EntityType::SALE);
  ASSERT_EQ(g.nodes().size(), 1);
  EXPECT_TRUE(g.hasBlocking());
  // The block has to come from the title node alone, since without the cash book there is no entry
  // to hang below it.
  EXPECT_TRUE(g.nodes()[0].children().isEmpty());
  EXPECT_FALSE(evaluateSale(QStringLiteral("v1")).canCancel);
}

TEST_F(OperationPolicyTest, ReceivableOfASaleIsHandledOnlyFromTheSale) {
  sale(QStringLiteral("v1"));
  receivable(QStringLiteral("cr-1"), QStringLiteral("v1"), QStringLiteral("Parcela"), 500, 0,
             QStringLiteral("RECEBIDO"));
  // From the sale's screen the title may be cancelled and reversed even though it is marked
  // RECEBIDO and no user is given.
  const auto fromSale = OperationPolicyService::instance().evaluate(QStringLiteral("cr-1"), EntityType::RECEIVABLE,
                                                                    OriginContext::SALE_DETAILS);
  EXPECT_TRUE(fromSale.canCancel && fromSale.canReverse);
  // Here a permitted user is passed, so the refusal is due to the screen alone. The only action
  // left is to go to the originating sale.
  const auto elsewhere = OperationPolicyService::instance().evaluate(QStringLiteral("cr-1"), EntityType::RECEIVABLE,
                                                                     OriginContext::CUSTOMER_DETAILS, policyAdmin());
  EXPECT_FALSE(elsewhere.canCancel || elsewhere.canDelete);
  EXPECT_EQ(elsewhere.reason, QStringLiteral("Documento originado pela Venda #v1"));
  EXPECT_EQ(elsewhere.allowedActions, QList<EntityOperationAction>{EntityOperationAction::VIEW_ORIGIN});

  // Entity types without a rule of their own get a general refusal. No row with this id is
  // inserted, so the answer does not depend on finding one.
  const auto other = OperationPolicyService::instance().evaluate(QStringLiteral("x"), EntityType::FISCAL_DOCUMENT,
                                                                 OriginContext::SALE_DETAILS, policyAdmin());
  EXPECT_EQ(other.reason, QStringLiteral("Operação protegida pela governança central"));
  // 'cli-1' has a sale and a title at this point, yet its graph is empty: customer history is
  // counted by the policy decision and not modelled as graph nodes.
  EXPECT_TRUE(OperationDependencyService::instance()
                  .analyzeDependencies(QStringLiteral("cli-1"), EntityType::CUSTOMER)
                  .nodes()
                  .isEmpty());
}

// Goods received: a purchase order marked received refuses even without a receipt row, and an
// entry whose stock has since left recommends a return.
TEST_F(OperationPolicyTest, PurchasingDecisions) {
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO fornecedores (id, razao_social, criado_em) VALUES ('f1', 'Atacado', ?)"),
                  {kPolicyNow});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO pedidos_compra (id, numero_pedido, fornecedor_id, status, data_emissao, "
                                 "criado_em, atualizado_em) VALUES ('pc1', '1', 'f1', 'RECEBIDO', ?, ?, ?)"),
                  {kPolicyNow, kPolicyNow, kPolicyNow});
  }
  {
    const auto preparo = preparoDoTeste();
    // The document number '123/1' matters twice: it marks the payable as coming from a goods
    // receipt, and its '123' part matches the numero_nfe of the entry inserted later.
    db()->execute(QStringLiteral("INSERT INTO contas_pagar (id, descricao, fornecedor_id, documento_numero, "
                                 "valor_centavos, data_emissao, data_vencimento, criado_em) "
                                 "VALUES ('cp1', 'NF 123', 'f1', '123/1', 900, ?, ?, ?)"),
                  {kPolicyNow, kPolicyNow, kPolicyNow});
  }

  const auto order = OperationPolicyService::instance().evaluate(QStringLiteral("pc1"), EntityType::PURCHASE_ORDER,
                                                                 OriginContext::SALE_DETAILS, policyAdmin());
  EXPECT_FALSE(order.canCancel);
  EXPECT_EQ(order.reason, QStringLiteral("Pedido já possui mercadorias recebidas"));
  // The count of 0 is still listed, which shows that the status RECEBIDO caused the refusal and
  // not a receipt row.
  EXPECT_EQ(order.dependencies, QStringList{QStringLiteral("0 recebimento(s) de mercadorias")});

  const auto supplier = OperationPolicyService::instance().evaluate(QStringLiteral("f1"), EntityType::SUPPLIER,
                                                                    OriginContext::SUPPLIER_DETAILS);
  EXPECT_EQ(supplier.dependencies,
            (QStringList{QStringLiteral("1 pedido(s) de compra"), QStringLiteral("1 título(s) a pagar")}));

  // A payable with a number and a series came from a goods receipt: handled from the entry only.
  const auto payable = OperationPolicyService::instance().evaluate(QStringLiteral("cp1"), EntityType::PAYABLE,
                                                                   OriginContext::SALE_DETAILS, policyAdmin());
  EXPECT_EQ(payable.reason, QStringLiteral("Documento originado por Entrada de Mercadorias"));
  EXPECT_EQ(payable.entityId, QString());
  const auto fromEntry = OperationPolicyService::instance().evaluate(
      QStringLiteral("cp1"), EntityType::PAYABLE, OriginContext::PURCHASE_ENTRY_DETAILS, policyAdmin());
  EXPECT_TRUE(fromEntry.canDelete && fromEntry.canCancel);

  {
    const auto preparo = preparoDoTeste();
    // Stock is chosen against the 10 units the entry brings in for each product. 'p1' has 4 left,
    // so 10 - 4 = 6 were consumed; 'p2' has 12, so the full 10 can still be taken back.
    db()->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, estoque, criado_em, atualizado_em) "
                       "VALUES ('p1', '1', 'Arroz', 4, ?, ?), ('p2', '2', 'Feijão', 12, ?, ?)"),
        {kPolicyNow, kPolicyNow, kPolicyNow, kPolicyNow});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO pre_entradas (id, empresa_id, chave_nfe, numero_nfe, data_emissao, "
                                 "criado_em, atualizado_em) VALUES ('pe1', 'e1', 'chave', '123', ?, ?, ?)"),
                  {kPolicyNow, kPolicyNow, kPolicyNow});
  }
  // One item per product, with ids 'i-p1' and 'i-p2'. Their order matches the order in which the
  // stock nodes are expected.
  for (const char* p : {"p1", "p2"}) {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("INSERT INTO pre_entrada_itens (id, pre_entrada_id, numero_item, "
                       "codigo_produto_fornecedor, descricao_xml, produto_id, produto_descricao, "
                       "quantidade_estoque, atualizado_em) VALUES (?, 'pe1', 1, 'x', 'x', ?, ?, 10, ?)"),
        {QStringLiteral("i-") + QString::fromLatin1(p), QString::fromLatin1(p), QString::fromLatin1(p), kPolicyNow});
  }

  const auto graph =
      OperationDependencyService::instance().analyzeDependencies(QStringLiteral("pe1"), EntityType::PURCHASE_ENTRY);
  ASSERT_EQ(graph.nodes().size(), 3);
  EXPECT_EQ(graph.nodes()[0].type(), DependencyType::FINANCIAL_TITLE);  // the open payable found by its number
  EXPECT_EQ(graph.nodes()[0].impact(), DependencyImpact::REVERSIBLE);
  // 'p1' falls short and becomes a consumption node, while 'p2' is covered and stays a plain
  // movement. One product falling short is enough to change the recommendation for the whole entry
  // to RETURN.
  EXPECT_EQ(graph.nodes()[1].type(), DependencyType::STOCK_CONSUMPTION);
  EXPECT_EQ(graph.nodes()[2].type(), DependencyType::STOCK_MOVEMENT);
  EXPECT_EQ(graph.recommendedAction(), EntityOperationAction::RETURN);

  const auto entry = OperationPolicyService::instance().evaluate(QStringLiteral("pe1"), EntityType::PURCHASE_ENTRY,
                                                                 OriginContext::PURCHASE_ENTRY_DETAILS, policyAdmin());
  EXPECT_FALSE(entry.canCancel);
  // Cancelling is replaced by a return, listed before the link to the origin.
  EXPECT_EQ(entry.allowedActions,
            (QList<EntityOperationAction>{EntityOperationAction::RETURN, EntityOperationAction::VIEW_ORIGIN}));
  // Quotes the shortage worked out for 'p1', 6 of 10, and checks only that part of the reason
  // because the rest of the text is not at issue here.
  EXPECT_TRUE(
      entry.reason->contains(QStringLiteral("(%1 de %2 un já consumidas)")
                                 .arg(CurrencyFormatter::formatQuantity(6), CurrencyFormatter::formatQuantity(10))));
}

// Movements generated by a sale go back through the sale; manual ones need the permission.
TEST_F(OperationPolicyTest, StockAndCashMovementDecisions) {
  sale(QStringLiteral("v1"));
  cash(QStringLiteral("cx1"), QStringLiteral("ABERTO"));
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                                 "VALUES ('p1', '1', 'Café', ?, ?)"),
                  {kPolicyNow, kPolicyNow});
  }
  {
    const auto preparo = preparoDoTeste();
    // The four rows differ only in venda_id and tipo. 'm-venda' names its sale, 'm-auto' has the
    // sale type but no sale to go back to, and the last two are an adjustment and a manual entry.
    db()->execute(
        QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, venda_id, tipo, quantidade, motivo, "
                       "data_hora) VALUES ('m-venda', 'p1', 'v1', 'VENDA', 1, 'x', ?), "
                       "('m-auto', 'p1', NULL, 'VENDA', 1, 'x', ?), ('m-ajuste', 'p1', NULL, 'AJUSTE', 1, 'x', ?), "
                       "('m-manual', 'p1', NULL, 'ENTRADA', 1, 'x', ?)"),
        {kPolicyNow, kPolicyNow, kPolicyNow, kPolicyNow});
  }
  {
    const auto preparo = preparoDoTeste();
    // Cash movements point to a sale through referencia_tipo and referencia_id together, where
    // stock movements use venda_id.
    db()->execute(QStringLiteral("INSERT INTO movimentacoes_caixa (id, caixa_id, tipo, valor_centavos, descricao, "
                                 "referencia_tipo, referencia_id, data_hora) VALUES "
                                 "('c-venda', 'cx1', 'VENDA', 100, 'x', 'VENDA', 'v1', ?), "
                                 "('c-sangria', 'cx1', 'SANGRIA', 100, 'x', NULL, NULL, ?)"),
                  {kPolicyNow, kPolicyNow});
  }

  struct Case {
    const char* id;
    EntityType type;
    std::optional<UsuarioModel> user;
    bool canReverse;
    std::optional<QString> reason;
  };
  // 'm-auto' appears twice to fix the order of checks: without a user the missing permission is
  // reported before the movement's own nature. 'c-inexistente' has no row, and a movement that is
  // not found is treated as a manual one, reversible for a permitted user.
  const Case cases[] = {
      {"m-venda", EntityType::STOCK_MOVEMENT, policyAdmin(), false,
       QStringLiteral("Movimentação originada pela Venda #v1")},
      {"m-auto", EntityType::STOCK_MOVEMENT, policyAdmin(), false,
       QStringLiteral("Movimento automático gerado pelo sistema")},
      {"m-auto", EntityType::STOCK_MOVEMENT, std::nullopt, false, QStringLiteral("Permissão insuficiente")},
      // a count holds the balance that was set: a new count corrects it
      {"m-ajuste", EntityType::STOCK_MOVEMENT, policyAdmin(), false, QStringLiteral("Movimentação não estornável")},
      {"m-manual", EntityType::STOCK_MOVEMENT, policyAdmin(), true, std::nullopt},
      {"c-venda", EntityType::CASH_MOVEMENT, policyAdmin(), false,
       QStringLiteral("Recebimento originado pela Venda #v1")},
      {"c-sangria", EntityType::CASH_MOVEMENT, policyAdmin(), true, std::nullopt},
      {"c-sangria", EntityType::CASH_MOVEMENT, std::nullopt, false, QStringLiteral("Permissão insuficiente")},
      {"c-inexistente", EntityType::CASH_MOVEMENT, policyAdmin(), true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    const auto d = OperationPolicyService::instance().evaluate(QString::fromLatin1(c.id), c.type,
                                                               OriginContext::SALE_DETAILS, c.user);
    EXPECT_EQ(d.canReverse, c.canReverse);
    EXPECT_EQ(d.reason, c.reason);
  }
  // The label is still built for the movement that was not found, with nothing between the
  // parentheses.
  EXPECT_EQ(OperationPolicyService::instance()
                .evaluate(QStringLiteral("c-inexistente"), EntityType::CASH_MOVEMENT, OriginContext::SALE_DETAILS,
                          policyAdmin())
                .originLabel,
            QStringLiteral("Caixa ()"));
}

// Outside parties (the tax authority, the card provider) must act, but that does not block.
TEST_F(OperationPolicyTest, ExternalActionsAreListedWithoutBlocking) {
  // the schema now creates the payment table; this test wants its own narrow one
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("DROP TABLE IF EXISTS payment_transactions"));
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("DROP TABLE IF EXISTS fiscal_documento"));
  }
  {
    const auto preparo = preparoDoTeste();
    // The inserts below give no column list, so their values depend on the order of the columns
    // declared here.
    db()->execute(
        QStringLiteral("CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, sale_id TEXT, status TEXT, "
                       "provider TEXT, amount_cents INTEGER)"));
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("CREATE TABLE fiscal_documento (id TEXT PRIMARY KEY, venda_id TEXT, modelo INTEGER, "
                       "status_fiscal TEXT, numero TEXT)"));
  }
  sale(QStringLiteral("v1"));
  {
    const auto preparo = preparoDoTeste();
    // A payment without a status still counts as one that may need a refund, whereas a declined
    // one moved no money and is left out.
    db()->execute(
        QStringLiteral("INSERT INTO payment_transactions VALUES ('pt1', 'v1', NULL, 'STONE', 1000), "
                       "('pt2', 'v1', 'DECLINED', 'STONE', 1000)"));
  }
  {
    const auto preparo = preparoDoTeste();
    // The lower-case 'autorizada' must be recognised like the upper-case form, and the rejected
    // document leaves no node.
    db()->execute(
        QStringLiteral("INSERT INTO fiscal_documento VALUES ('fd1', 'v1', 65, 'autorizada', '42'), "
                       "('fd2', 'v1', 55, 'REJEITADA', '43')"));
  }
  const auto g = OperationDependencyService::instance().analyzeDependencies(QStringLiteral("v1"), EntityType::SALE);
  // Four rows give two nodes, one payment and one fiscal document, in that order.
  ASSERT_EQ(g.nodes().size(), 2);
  EXPECT_EQ(g.nodes()[0].title(), QStringLiteral("Pagamento STONE: ") + policyMoney(1000));
  EXPECT_EQ(g.nodes()[0].requiredAction(), EntityOperationAction::REFUND);
  EXPECT_EQ(g.nodes()[1].title(), QStringLiteral("NFC-e #42 Autorizada"));
  EXPECT_FALSE(g.hasBlocking());
  // Although the payment asks for a REFUND, the overall recommendation stays CANCEL, unlike the
  // open titles of a sale, which turn it into REVERSE.
  EXPECT_EQ(g.recommendedAction(), EntityOperationAction::CANCEL);
  EXPECT_TRUE(evaluateSale(QStringLiteral("v1")).canCancel);
}

// A title on its own: reconciled beats settled, and a reconciled title with nothing received
// shows its total.
TEST_F(OperationPolicyTest, TitleGraphsTable) {
  // The empty sale id keeps these titles free of any sale, so the graph can only be about the
  // title itself.
  receivable(QStringLiteral("cr-conc"), {}, QStringLiteral("A"), 700, 0, QStringLiteral("CONCILIADA"));
  receivable(QStringLiteral("cr-rec"), {}, QStringLiteral("B"), 700, 200);
  receivable(QStringLiteral("cr-open"), {}, QStringLiteral("C"), 700, 0);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO contas_pagar (id, descricao, valor_centavos, valor_pago_centavos, "
                                 "data_emissao, data_vencimento, status, criado_em) VALUES "
                                 "('cp-pago', 'D', 900, 0, ?, ?, 'PAGO', ?)"),
                  {kPolicyNow, kPolicyNow, kPolicyNow});
  }
  // An empty node means the graph must have no nodes at all, in which case the description is not
  // used.
  struct Case {
    const char* id;
    EntityType type;
    std::optional<DependencyType> node;
    QString description;
  };
  // The amounts show two different rules. 'cr-conc' has 0 received and falls back to its total of
  // 700, while 'cp-pago' is settled by status and reports 0 of 900 as stored. An open title and an
  // unknown id both give an empty graph, so the graph alone does not tell a caller whether the
  // title exists.
  const Case cases[] = {
      {"cr-conc", EntityType::RECEIVABLE, DependencyType::BANK_RECONCILIATION,
       QStringLiteral("Recebimento conciliado bancariamente: %1.").arg(policyMoney(700))},
      {"cr-rec", EntityType::RECEIVABLE, DependencyType::FINANCIAL_SETTLEMENT,
       QStringLiteral("Recebido: %1 de %2.").arg(policyMoney(200), policyMoney(700))},
      {"cr-open", EntityType::RECEIVABLE, std::nullopt, {}},
      {"cr-missing", EntityType::RECEIVABLE, std::nullopt, {}},
      {"cp-pago", EntityType::PAYABLE, DependencyType::FINANCIAL_SETTLEMENT,
       QStringLiteral("Pago: %1 de %2.").arg(policyMoney(0), policyMoney(900))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    const auto g = OperationDependencyService::instance().analyzeDependencies(QString::fromLatin1(c.id), c.type);
    if (!c.node) {
      EXPECT_TRUE(g.nodes().isEmpty());
      // Leaves the case here because the checks below index the first node.
      continue;
    }
    // A failure here ends the whole test and not just this case, so later rows go unchecked; the
    // trace names the row that stopped it.
    ASSERT_EQ(g.nodes().size(), 1);
    EXPECT_EQ(g.nodes()[0].type(), *c.node);
    EXPECT_EQ(g.nodes()[0].description(), c.description);
    EXPECT_TRUE(g.hasBlocking());
  }
}

}  // namespace
