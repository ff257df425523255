// The finalisation transaction over a real local file: every row of a sale, the checks that
// abort it with nothing written, the receivables and their due dates, and the payment links.
#include "venda_fixture.h"

#include "core/app_exception.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_formatter.h"
#include "models/total_forma_pagamento_model.h"
#include "services/checkout/checkout_estado.h"
#include "support/comandos_gravados.h"

#include <QRegularExpression>

#include <map>
#include <tuple>
#include "support/preparo_do_teste.h"

namespace {

// GoogleTest builds a new fixture object for each test, and the scope is held as a member, so it
// covers the whole test body. Many checks below count whole tables or expect the first sale
// number, so a test must start from a file with no sales in it.
class VendaFinalizacaoTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// A customer with a credit limit and, when given, an open receivable.
void clienteComCredito(Database& d, const QString& id, qint64 limite, qint64 aberto = 0) {
  // Amounts are in cents. The open receivable has no sale behind it, so a test can delete the
  // receivables made by sales and still keep this earlier debt.
  d.insert("clientes", {{"id", id},
                        {"nome", "Cliente " + id},
                        {"limite_credito_centavos", limite},
                        {"criado_em", "2026-01-01T00:00:00.000Z"}});
  // With nothing open no row is written, so the customer has the whole limit available.
  if (aberto > 0)
    d.insert("contas_receber", {{"id", "cr-" + id},
                                {"descricao", "Venda anterior"},
                                {"cliente_id", id},
                                {"valor_centavos", aberto},
                                {"valor_liquido_centavos", aberto},
                                {"data_emissao", "2026-01-01T00:00:00.000Z"},
                                {"data_vencimento", "2026-02-01T00:00:00.000Z"},
                                {"status", "PENDENTE"},
                                {"criado_em", "2026-01-01T00:00:00.000Z"}});
}

TEST_F(VendaFinalizacaoTest, ASaleWritesEveryRowInOneGo) {
  produto("p1", 10);
  produto("p2", 10);
  produto("p3", 10);
  const QString caixa = abrirCaixa();
  // The lines come to 2 x 500 + 1500 + 0.5 x 2000 = 3500, which the payments below match with 1000
  // in cash and 2500 on the card. The half unit also checks that fractions reach the stock.
  VendaModel v = venda({item("p1", 2, 500), item("p2", 1, 1500), item("p3", 0.5, 2000)}, caixa);
  auto dinheiro = pagamento(QStringLiteral("Dinheiro"), 1000);
  auto cartao = pagamento(QStringLiteral("Cartão de Crédito"), 2500);
  cartao.taxaOperadoraCentavos = 100;
  cartao.operadoraNome = QStringLiteral("Rede");
  v.pagamentos = {dinheiro, cartao};
  // The sale's own method says cash although most of it is paid by card. The receivable expected
  // below must therefore come from the list of payments and not from this field.
  v.formaPagamento = QStringLiteral("Dinheiro");

  // With false the stock is checked before anything is sold; each product has 10, so the sale
  // passes.
  const VendaModel r = repo().finalizarVenda(v, false);

  EXPECT_EQ(r.id, v.id);
  EXPECT_EQ(r.numeroVenda, QStringLiteral("000001"));
  EXPECT_EQ(r.status, StatusVenda::FINALIZADA);
  EXPECT_EQ(r.filialId, QStringLiteral("filial-matriz"));
  EXPECT_EQ(r.armazemId, armazem);
  EXPECT_EQ(r.terminalNome, QStringLiteral("Caixa 7"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'FINALIZADA'", {v.id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {v.id}), 3);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {v.id}), 2);
  // every synchronised row carries its sync identity, and the sale its store's company
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND sync_id = id", {v.id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND sync_id = id", {v.id}), 3);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ? AND sync_id = id", {v.id}), 2);
  // The company is compared through the store's row. The test against an empty string is needed
  // because two empty values would match each other and hide a missing company.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas v JOIN filiais f ON f.id = v.filial_id "
                   "WHERE v.id = ? AND v.empresa_id = f.empresa_id AND v.empresa_id <> ''",
                   {v.id}),
            1);
  // A sale's stock moves are stored as negative quantities, one for each line, in the warehouse
  // that the sale was given.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ? AND tipo = 'VENDA' AND "
                   "quantidade < 0 AND armazem_id = ?",
                   {v.id, armazem}),
            3);
  // Stock is kept in two places, the balance per warehouse and the total on the product, and a
  // sale must lower both: 10 - 2 = 8 and 10 - 0.5 = 9.5 in the balances, 10 - 1 = 9 on the
  // product.
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 8);
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p3'"), 9.5);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p2'"), 9);
  // the card receivable: net of the fee, due by the method's type although its name is accented
  const DbRow cr = db()->rawQuery("SELECT * FROM contas_receber WHERE venda_id = ?", {v.id}).value(0);
  EXPECT_EQ(cr.value("valor_centavos").toLongLong(), 2500);
  // 2500 less the fee of 100. The gross amount stays in its own column, so both figures can be
  // read later.
  EXPECT_EQ(cr.value("valor_liquido_centavos").toLongLong(), 2400);
  EXPECT_EQ(cr.value("descricao").toString(), QStringLiteral("Venda #000001 - Cartão de Crédito (Rede)"));
  const QDateTime vence = DateFormatter::parseIsoString(cr.value("data_vencimento").toString());
  // daysTo counts changes of date and not spans of 24 hours, so a margin of one day is allowed
  // around midnight.
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(vence), 30, 1);
  // Counted over the whole table, so it also proves that the cash payment made no receivable.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_receber"), 1);
  // outbox: three ledger rows, the receivable, and the sale with its lines and payments
  EXPECT_EQ(daTabela("movimentacoes_estoque").size(), 3);
  EXPECT_EQ(daTabela("contas_receber").size(), 1);
  ASSERT_EQ(daTabela("vendas").size(), 1);
  const QVariantMap payload = daTabela("vendas").first().row;
  EXPECT_EQ(daTabela("vendas").first().operacao, QStringLiteral("INSERT"));
  EXPECT_EQ(payload.value("itens").toList().size(), 3);
  EXPECT_EQ(payload.value("pagamentos").toList().size(), 2);
  EXPECT_EQ(payload.value("itens").toList().first().toMap().value("venda_id").toString(), v.id);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'Venda finalizada'", {v.id}), 1);
  // cash totals recomputed with the sale's cash payment
  EXPECT_EQ(contar("SELECT total_dinheiro_centavos FROM caixas WHERE id = ?", {caixa}), 1000);
}

// What one sale asks the file: its products together with their balances (the file is the sale's
// alone until it commits), its stored row once, each balance moved per line and never read back,
// the rows written with their sync identity.
TEST_F(VendaFinalizacaoTest, ASaleReadsEachThingOnce) {
  produto("p1", 10);
  produto("p2", 10);
  produto("p3", 10);
  const QString caixa = abrirCaixa();
  // Product p1 stands in two lines on purpose: two products but three lines, so that work done per
  // product and work done per line give different counts.
  VendaModel v = venda({item("p1", 1, 500), item("p2", 1, 1500), item("p1", 1, 500)}, caixa);
  v.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 2500)};
  // Records the statements run on this connection from here until parar(). The preparation above
  // and the queries of the checks below stay out of the counts, so a new check that reads the file
  // belongs after the stop.
  ComandosGravados comandos(std::dynamic_pointer_cast<SqliteDatabase>(db())->handle());
  repo().finalizarVenda(v, false);
  comandos.parar();
  const auto vezes = [&](const char* trecho) { return comandos.vezes(trecho); };
  // No product is read by itself; the single joined read in the next check brings both products
  // with their balances. A lookup inside the loop over the lines would show up here.
  EXPECT_EQ(vezes("FROM produtos WHERE id"), 0);
  EXPECT_EQ(vezes("FROM produtos p LEFT JOIN armazem_estoque_saldos"), 1);
  EXPECT_EQ(vezes("FROM vendas WHERE id = ?"), 1);
  // two products: each balance judged from that read, and moved per line
  EXPECT_EQ(vezes("UPDATE armazem_estoque_saldos"), 3);
  EXPECT_EQ(vezes("SELECT quantidade FROM armazem_estoque_saldos"), 0);
  // The identity must come with the insert itself, not by a second update. The next check shows
  // that it is filled all the same.
  EXPECT_EQ(vezes("SET sync_id = id"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND sync_id = id", {v.id}), 3);
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 8);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'p1'"), 8);

  // the next sale's number: the blocks looked for, what their absence means read in one
  // statement, the raise that reads its own value, the number checked once
  VendaModel seguinte = venda({item("p3", 1, 700)}, caixa);
  seguinte.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 700)};
  // A recorder of its own, so the counts start from zero and the first sale's statements are not
  // mixed in.
  ComandosGravados numeracao(std::dynamic_pointer_cast<SqliteDatabase>(db())->handle());
  EXPECT_EQ(repo().finalizarVenda(seguinte, false).numeroVenda, QStringLiteral("000002"));
  numeracao.parar();
  // Keeps the recorded statements that read from either of the two tables, so the limit of two
  // applies to both together. The statements are printed when the count is wrong.
  const QStringList blocos =
      numeracao.textos().filter(QRegularExpression(QStringLiteral("FROM (vendas_numeracao_faixas|configuracoes)")));
  EXPECT_EQ(blocos.size(), 2) << blocos.join('\n').toStdString();
  EXPECT_EQ(numeracao.vezes("UPDATE vendas_numeracao SET"), 1);
  EXPECT_EQ(numeracao.vezes("SELECT ultimo_numero"), 0);
  EXPECT_EQ(numeracao.vezes("WHERE numero_venda = ?"), 1);
}

TEST_F(VendaFinalizacaoTest, ADeletedProductOrWarehouseTakesNoSaleLine) {
  produto("p1", 10);
  produto("p2", 10);
  const QString caixa = abrirCaixa();
  struct Caso {
    const char* nome;
    // Run as it stands after the marks of the previous case are cleared.
    const char* marcar;     // the deletion mark set before the sale
    bool permitirNegativo;  // without the stock check the stock moves judge the mark
    bool armazemDaVenda;
  };
  // The first two cases differ only in whether negative stock is allowed, since that decides which
  // step meets the deleted product. The third leaves the products alone and marks every warehouse,
  // the one named by the sale among them.
  const QList<Caso> casos = {
      {"produto, estoque conferido", "UPDATE produtos SET deletado_em = '2026-02-01T00:00:00.000Z' WHERE id = 'p2'",
       false, false},
      {"produto, estoque negativo permitido",
       "UPDATE produtos SET deletado_em = '2026-02-01T00:00:00.000Z' WHERE id = 'p2'", true, false},
      {"armazém nomeado pela venda", "UPDATE armazens SET deletado_em = '2026-02-01T00:00:00.000Z'", false, true},
  };
  for (const Caso& c : casos) {
    {
      // Clears both marks first, so that a case is refused for its own mark and not for one left
      // by the case before.
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE produtos SET deletado_em = NULL"));
      db()->rawUpdate(QStringLiteral("UPDATE armazens SET deletado_em = NULL"));
      db()->rawUpdate(QString::fromUtf8(c.marcar));
    }
    // The deleted p2 stands between two lines of p1. If the refusal comes while the lines are
    // being moved, p1 may already have been lowered, and only a rollback brings it back to the 10
    // checked below.
    VendaModel v = venda({item("p1", 1, 500), item("p2", 1, 500), item("p1", 1, 500)}, caixa);
    v.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1500)};
    // Only the warehouse case names one in the sale; the others leave the field as the helper
    // built it.
    if (c.armazemDaVenda) v.armazemId = armazem;
    try {
      repo().finalizarVenda(v, c.permitirNegativo);
      // Reached only when the sale went through. ADD_FAILURE does not stop the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.nome << ": não falhou";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), QStringLiteral("REGISTRO_EXCLUIDO")) << c.nome << ": " << e.mensagem().toStdString();
      // In the product cases the message must name p2, the deleted one, and not the p1 that comes
      // before it.
      if (!c.armazemDaVenda)
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O produto \"Produto p2\" foi excluído"))) << c.nome;
    }
    // Whole tables can be expected empty because every case here is refused; a case that records a
    // sale would need its own counts.
    for (const char* t : {"vendas", "venda_itens", "movimentacoes_estoque"})
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << c.nome << " " << t;
    EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 10) << c.nome;
  }
}

TEST_F(VendaFinalizacaoTest, AClosedSessionOrShortStockAbortsWithNothingWritten) {
  produto("p1", 5);
  produto("p2", 5);
  // Two sessions, one closed and one open, so the stock cases cannot be refused for their session.
  const QString fechado = abrirCaixa(QStringLiteral("FECHADO"));
  const QString aberto = abrirCaixa();
  struct Caso {
    const char* nome;
    VendaModel venda;
    bool permitirNegativo;
    QString mensagem;
  };
  // The session cases allow negative stock, which leaves the session as the only reason to refuse.
  // In the case of two lines of p2, each asks 3 of the 5 available and would pass alone; they are
  // refused because the quantities are added up per product, 3 + 3 = 6. In the last case a valid
  // line comes before the missing product.
  const QList<Caso> casos = {
      {"caixa fechado", venda({item("p1", 1, 100)}, fechado), true,
       QStringLiteral("Caixa informado não está aberto. Não é possível finalizar a venda.")},
      {"caixa inexistente", venda({item("p1", 1, 100)}, QStringLiteral("nenhum")), true,
       QStringLiteral("Caixa informado não está aberto. Não é possível finalizar a venda.")},
      {"uma linha acima do saldo", venda({item("p1", 6, 100)}, aberto), false,
       QStringLiteral("Estoque insuficiente na filial para \"Produto p1\". Disponível: 5.0, Solicitado: 6.0")},
      {"duas linhas do mesmo produto", venda({item("p2", 3, 100), item("p1", 1, 100), item("p2", 3, 100)}, aberto),
       false, QStringLiteral("Estoque insuficiente na filial para \"Produto p2\". Disponível: 5.0, Solicitado: 6.0")},
      {"produto inexistente", venda({item("p1", 1, 100), item("sumido", 1, 100)}, aberto), false,
       QStringLiteral("Produto Produto sumido não encontrado.")},
  };
  for (const Caso& c : casos) {
    try {
      repo().finalizarVenda(c.venda, c.permitirNegativo);
      ADD_FAILURE() << c.nome << ": não falhou";
    } catch (const AppException& e) {
      // The whole text is compared, so a case refused by the wrong check fails here, and so does a
      // change in how the quantities are written, such as 5.0.
      EXPECT_EQ(e.mensagem(), c.mensagem) << c.nome;
    }
  }
  // Checked once after the loop: no case may leave a row, so the tables must still be empty after
  // all of them.
  for (const char* t : {"vendas", "venda_itens", "venda_pagamentos", "movimentacoes_estoque", "contas_receber"})
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
  // Only the event of a finished sale is counted, so audit rows of other kinds would not disturb
  // the check.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'Venda finalizada'"), 0);
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 5);
  EXPECT_TRUE(fila.isEmpty());
}

TEST_F(VendaFinalizacaoTest, NegativeStockAllowedCreatesTheMissingBalance) {
  // Inserted directly and not through the helper, with no balance row and no stock given. The sale
  // has to create the balance, and both figures end at 0 - 2 = -2.
  db()->insert("produtos", {{"id", "sem-saldo"},
                            {"codigo_interno", "sem-saldo"},
                            {"descricao", "Sem saldo"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  repo().finalizarVenda(venda({item("sem-saldo", 2, 100)}), true);
  EXPECT_DOUBLE_EQ(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'sem-saldo'"), -2);
  EXPECT_DOUBLE_EQ(real("SELECT estoque FROM produtos WHERE id = 'sem-saldo'"), -2);
}

TEST_F(VendaFinalizacaoTest, ReceivablesFollowTheMethodTypeAndOperatorData) {
  produto("p1", 100);
  struct Caso {
    const char* nome;
    VendaPagamentoModel pagamento;
    std::optional<int> diasVencimento;  // none: no receivable
  };
  // Takes the payment by value, lets f change that copy and returns it, so that a case with one
  // field altered still fits in a single expression of the list.
  auto com = [](VendaPagamentoModel p, auto f) {
    f(p);
    return p;
  };
  // Shows the order in which the due date is decided. Days given on the payment win, so 2 beats
  // the 30 of a credit card; without them the kind decides, 30 for credit and 1 for debit; a
  // method that is not registered is judged by its name, with or without accents. Pix makes a
  // receivable only when it carries an operator's fee, and cash makes none.
  const QList<Caso> casos = {
      {"crédito cadastrado, nome acentuado", pagamento(QStringLiteral("Cartão de Crédito"), 1000), 30},
      {"débito cadastrado", pagamento(QStringLiteral("Cartão de Débito"), 1000), 1},
      {"crédito não cadastrado, sem acento", pagamento(QStringLiteral("Cartao Credito Visa"), 1000), 30},
      {"crédito não cadastrado, com acento", pagamento(QStringLiteral("Crédito Parcelado"), 1000), 30},
      {"dias informados vencem o tipo",
       com(pagamento(QStringLiteral("Cartão de Crédito"), 1000), [](auto& p) { p.diasRecebimento = 2; }), 2},
      {"pix com taxa", com(pagamento(QStringLiteral("PIX"), 1000), [](auto& p) { p.taxaOperadoraCentavos = 99; }), 1},
      {"pix sem taxa", pagamento(QStringLiteral("PIX"), 1000), std::nullopt},
      {"dinheiro", pagamento(QStringLiteral("Dinheiro"), 1000), std::nullopt},
  };
  for (const Caso& c : casos) {
    VendaModel v = venda({item("p1", 1, 1000)});
    v.pagamentos = {c.pagamento};
    repo().finalizarVenda(v, true);
    const DbRows r = db()->rawQuery("SELECT data_vencimento FROM contas_receber WHERE venda_id = ?", {v.id});
    // No days expected means no receivable at all. The continue is needed because the lines below
    // read the first row.
    if (!c.diasVencimento) {
      EXPECT_TRUE(r.isEmpty()) << c.nome;
      continue;
    }
    ASSERT_EQ(r.size(), 1) << c.nome;
    const QDateTime vence = DateFormatter::parseIsoString(r.first().value("data_vencimento").toString());
    // Measured in fractions of a day, with a margin of 0.01, about 14 minutes. The due time must
    // therefore follow the time of the sale and not only its date.
    EXPECT_NEAR(QDateTime::currentDateTime().secsTo(vence) / 86400.0, *c.diasVencimento, 0.01) << c.nome;
  }
}

TEST_F(VendaFinalizacaoTest, OnTheDefaultMethodsOnlyCardsAndOnAccountBecomeReceivables) {
  produto("p1", 1000);
  // The limit is far above what the two rounds put on account, 1000 in each, so no sale here is
  // refused for credit.
  clienteComCredito(*db(), "maria", 1000000);
  struct Forma {
    QString id, nome, tipo;
    int dias;
  };
  QList<Forma> formas;
  // The methods are read from the file as it was seeded, so the test also holds the seeding to the
  // table below.
  for (const DbRow& r : db()->rawQuery("SELECT id, nome, tipo, dias_recebimento FROM formas_pagamento ORDER BY ordem"))
    formas << Forma{r.value("id").toString(), r.value("nome").toString(), r.value("tipo").toString(),
                    r.value("dias_recebimento").toInt()};
  // A method added to or taken from the seeding stops the test here, so that its expected days are
  // decided on purpose.
  ASSERT_EQ(formas.size(), 7);
  // by kind: days seeded, days due (none: no receivable), for a file seeded today and for an
  // older one whose seven methods all got one day
  const std::map<QString, std::tuple<int, std::optional<int>, std::optional<int>>> esperado{
      {QStringLiteral("DINHEIRO"), {0, std::nullopt, std::nullopt}},
      {QStringLiteral("PIX"), {0, std::nullopt, std::nullopt}},
      {QStringLiteral("CARTAO_DEBITO"), {1, 1, 1}},
      {QStringLiteral("CARTAO_CREDITO"), {30, 30, 1}},
      {QStringLiteral("VALE"), {30, 30, 1}},
      {QStringLiteral("CREDITO_LOJA"), {0, 30, 30}},
      {QStringLiteral("OUTROS"), {0, std::nullopt, std::nullopt}}};
  for (const bool arquivoAntigo : {false, true}) {
    for (const Forma& f : formas) {
      // Names an unknown kind in the failure; the lookup in the next line would only throw.
      ASSERT_TRUE(esperado.count(f.tipo)) << f.tipo.toStdString();
      const auto& [diasSemeados, hoje, antigo] = esperado.at(f.tipo);
      // The seeded days are compared only in the first round, since the second replaces them.
      if (!arquivoAntigo) {
        EXPECT_EQ(f.dias, diasSemeados) << f.nome.toStdString();
      }
      // The older file is imitated by the days put on the payment; the table of methods itself is
      // not changed.
      const int dias = arquivoAntigo ? 1 : f.dias;
      // the payment as the checkout builds it from the method
      VendaPagamentoModel p = pagamento(f.nome, 1000);
      p.formaPagamentoId = f.id;
      p.diasRecebimento = dias;
      // A method with 0 days still gets a date one day ahead, so cash and Pix payments arrive with
      // an expected date too. The date alone must not make a receivable, nor pull store credit
      // forward from its 30 days.
      p.dataPrevistaRecebimento = QDateTime::currentDateTime().addDays(std::max(dias, 1));
      VendaModel v = venda({item("p1", 1, 1000)});
      v.clienteId = QStringLiteral("maria");
      v.pagamentos = {p};
      v.formaPagamento = f.nome;
      repo().finalizarVenda(v, true);
      const DbRows r = db()->rawQuery("SELECT data_vencimento FROM contas_receber WHERE venda_id = ?", {v.id});
      const std::optional<int> vence = arquivoAntigo ? antigo : hoje;
      const std::string caso = f.nome.toStdString() + (arquivoAntigo ? " (arquivo antigo)" : "");
      if (!vence) {
        EXPECT_TRUE(r.isEmpty()) << caso;
        continue;
      }
      ASSERT_EQ(r.size(), 1) << caso;
      const QDateTime quando = DateFormatter::parseIsoString(r.first().value("data_vencimento").toString());
      EXPECT_NEAR(QDateTime::currentDateTime().secsTo(quando) / 86400.0, *vence, 0.01) << caso;
    }
  }
}

TEST_F(VendaFinalizacaoTest, StoreCreditPaymentsMakeOneReceivableOfTheirSum) {
  produto("p1", 100);
  clienteComCredito(*db(), "maria", 100000);
  VendaModel v = venda({item("p1", 1, 5000)});
  v.clienteId = QStringLiteral("maria");
  v.clienteNome = QStringLiteral("Maria");
  // Two payments on the same account, 3000 + 2000, must end in one row of 5000 and not in two.
  v.pagamentos = {pagamento(QStringLiteral("Fiado / Crédito Loja"), 3000),
                  pagamento(QStringLiteral("Fiado / Crédito Loja"), 2000)};
  repo().finalizarVenda(v, true);
  const DbRows r = db()->rawQuery("SELECT * FROM contas_receber WHERE venda_id = ?", {v.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value("valor_centavos").toLongLong(), 5000);
  EXPECT_EQ(r.first().value("cliente_nome").toString(), QStringLiteral("Maria"));
  const QDateTime vence = DateFormatter::parseIsoString(r.first().value("data_vencimento").toString());
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(vence), 30, 1);

  // a sale without payments gets one from its own method and total
  VendaModel semPagamentos = venda({item("p1", 1, 5000)});
  semPagamentos.clienteId = QStringLiteral("maria");
  semPagamentos.formaPagamento = QStringLiteral("FIADO");
  // Nothing received is stated, yet the payment made for the sale must carry the full total of
  // 5000.
  semPagamentos.valorRecebidoCentavos = 0;
  // The payment is looked for in the returned sale, since the one passed in has none.
  const VendaModel gravada = repo().finalizarVenda(semPagamentos, true);
  ASSERT_EQ(gravada.pagamentos.size(), 1);
  EXPECT_EQ(gravada.pagamentos.first().valorRecebidoCentavos, 5000);
  // The query returns the amount itself, so it checks both that the receivable exists and that it
  // holds the whole total.
  EXPECT_EQ(contar("SELECT valor_centavos FROM contas_receber WHERE venda_id = ?", {semPagamentos.id}), 5000);
}

// The on-account part is held to the customer's limit less what it already owes, at the
// recording itself: beyond it only a release given for at least that total lets it through,
// and a refusal writes nothing.
TEST_F(VendaFinalizacaoTest, OnAccountBeyondTheCustomersCreditNeedsARelease) {
  produto("p1", 1000);
  // 10000 less the 3000 already owed leaves 7000 to take on account.
  clienteComCredito(*db(), "ana", 10000, 3000);     // 70,00 available
  // 1000 - 5000 is below zero, so even one cent on account goes beyond what is available.
  clienteComCredito(*db(), "devedor", 1000, 5000);  // owes more than the limit
  struct Caso {
    const char* nome;
    std::optional<QString> cliente;
    qint64 fiado;
    qint64 liberado;
    const char* recusa;  // nullptr: recorded
  };
  // The cases sit on both sides of each border. Exactly 7000 passes and 7001 does not; a release
  // of 7000 does not cover 7001, while one of 7001 does. A release does not replace the customer:
  // with none on the sale, 100 released for 100 is still refused.
  const QList<Caso> casos = {
      {"dentro do disponível", QStringLiteral("ana"), 7000, 0, nullptr},
      {"um centavo além", QStringLiteral("ana"), 7001, 0, "acima do limite"},
      {"liberação menor que o fiado", QStringLiteral("ana"), 7001, 7000, "acima do limite"},
      {"liberado", QStringLiteral("ana"), 7001, 7001, nullptr},
      {"devedor, qualquer valor", QStringLiteral("devedor"), 1, 0, "acima do limite"},
      {"sem cliente", std::nullopt, 100, 100, "exige um cliente cadastrado"},
  };
  for (const Caso& c : casos) {
    // each case on its own: the receivables it records must not count in the next
    db()->rawUpdate("DELETE FROM contas_receber WHERE venda_id IS NOT NULL");
    VendaModel v = venda({item("p1", 1, c.fiado)});
    v.clienteId = c.cliente;
    v.pagamentos = {pagamento(QStringLiteral("Fiado / Crédito Loja"), c.fiado)};
    v.fiadoLiberadoCentavos = c.liberado;
    // Sales recorded by earlier cases stay in the file, as only their receivables are deleted, so
    // a refusal is checked against this count and not against zero.
    const qint64 vendasAntes = contar("SELECT COUNT(*) FROM vendas");
    if (!c.recusa) {
      EXPECT_NO_THROW(repo().finalizarVenda(v, true)) << c.nome;
      EXPECT_EQ(contar("SELECT valor_centavos FROM contas_receber WHERE venda_id = ?", {v.id}), c.fiado) << c.nome;
      continue;
    }
    try {
      repo().finalizarVenda(v, true);
      ADD_FAILURE() << c.nome << ": gravada";
    } catch (const AppException& e) {
      // Only a fragment is compared, enough to tell a refusal for the limit from one for the
      // missing customer.
      EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.recusa))) << c.nome << ": " << e.mensagem().toStdString();
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas"), vendasAntes) << c.nome;
    EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ?", {v.id}), 0) << c.nome;
  }
}

TEST_F(VendaFinalizacaoTest, APaymentAttemptIsLinkedAndAnUnknownOneRefusesTheSale) {
  produto("p1", 100);
  // An approved attempt that belongs to no sale yet: sale_id is left out here, and finalising the
  // sale has to fill it in.
  db()->insert("payment_transactions", {{"id", "tx-1"},
                                        {"idempotency_key", "k1"},
                                        {"empresa_id", "empresa-principal"},
                                        {"provider", "TEF"},
                                        {"amount_cents", 1000},
                                        {"payment_method_tipo", "CREDITO"},
                                        {"status", "APPROVED"},
                                        {"criado_em", "2026-01-01T00:00:00.000Z"}});
  VendaModel v = venda({item("p1", 1, 1000)});
  auto p = pagamento(QStringLiteral("Cartão de Crédito"), 1000);
  p.paymentTransactionId = QStringLiteral("tx-1");
  v.pagamentos = {p};
  repo().finalizarVenda(v, true);
  // The link is read from the attempt's own row, which shows that the sale's write also updated
  // this table.
  EXPECT_EQ(db()->rawQuery("SELECT sale_id FROM payment_transactions WHERE id = 'tx-1'").value(0).value("sale_id"),
            v.id);

  VendaModel outra = venda({item("p1", 1, 1000)});
  auto q = pagamento(QStringLiteral("Cartão de Crédito"), 1000);
  q.paymentTransactionId = QStringLiteral("nao-existe");
  outra.pagamentos = {q};
  // a card payment that names no transaction the terminal holds is not proof of payment
  EXPECT_ANY_THROW(repo().finalizarVenda(outra, true));
  // Looks for the refused sale by its id, because the first sale of this test is rightly in the
  // table.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ?", {outra.id}), 0);
}

}  // namespace

// One test of what is taken on account, by the method's kind or its name, shared by the counter,
// the sale's write and the summaries: a part the counter calls the customer's credit is a
// receivable judged against the customer's limit at the write, and a card named after the store
// credit stays a card.
TEST_F(VendaFinalizacaoTest, WhatTheCounterTakesOnAccountIsAReceivableJudgedAtTheWriteWhateverItsKind) {
  produto("p1", 1000);
  clienteComCredito(*db(), "joao", 1000000);
  // A limit of 1000 is below the 5000 that each sale puts on the method, so the same payment
  // passes for the first customer and is refused for this one.
  clienteComCredito(*db(), "pouco", 1000);
  // Name and kind are set against each other. "Fiado Mensal" is on account by its name although
  // its kind is OUTROS, and "Carteira" by its kind although its name says nothing. "Cartão Crédito
  // Loja" has a name like the store credit, but the card kind wins; "Boleto Outros" has neither
  // sign.
  const struct {
    const char* nome;
    const char* tipo;
    bool aPrazo;
  } casos[] = {
      {"Fiado Mensal", "OUTROS", true},
      {"Convênio Empresa", "CONVENIO", true},
      {"Crediário da Casa", "CREDIARIO", true},
      {"Carteira", "CREDITO_LOJA", true},
      {"Cartão Crédito Loja", "CARTAO_CREDITO", false},
      {"Boleto Outros", "OUTROS", false},
  };
  int n = 0;
  for (const auto& c : casos) {
    // Adds the method's name to every failure in this round, including the checks that print no
    // message.
    SCOPED_TRACE(c.nome);
    const QString id = QStringLiteral("fp-prazo-%1").arg(++n);
    db()->insert("formas_pagamento", {{"id", id},
                                      {"nome", QString::fromUtf8(c.nome)},
                                      {"tipo", c.tipo},
                                      {"icone", "payments"},
                                      {"cor_hex", "#16A34A"},
                                      {"criado_em", "2026-01-01"}});
    // The same expected value is put to three places in turn: the counter's test here, the group
    // used by the summaries below, and the receivable left by the sale's write. A change to the
    // rule in only one of them fails this test.
    EXPECT_EQ(CheckoutEstado::isFormaCreditoLojaPorNomeOuTipo(QString::fromUtf8(c.nome), c.tipo), c.aPrazo);
    TotalFormaPagamentoModel total;
    total.nome = QString::fromUtf8(c.nome);
    total.tipo = c.tipo;
    EXPECT_EQ(total.grupo() == GrupoFormaCaixa::fiado, c.aPrazo);
    // half in cash, half on the method
    VendaPagamentoModel parte = pagamento(QString::fromUtf8(c.nome), 5000);
    // Links the payment to the row just inserted, which is where the method's kind is stored.
    parte.formaPagamentoId = id;
    VendaModel v = venda({item("p1", 1, 10000)});
    v.clienteId = QStringLiteral("joao");
    v.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 5000), parte};
    repo().finalizarVenda(v, true);
    // Only receivables described as Fiado are counted, since a card part can have a receivable of
    // its own. The amount must be 5000, the part on the method, and not the sale's total of 10000.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ? AND descricao LIKE '%Fiado%' AND "
                     "valor_centavos = 5000",
                     {v.id}),
              c.aPrazo ? 1 : 0);
    // What is not on account is not held to the customer's limit, so the refusal below does not
    // apply to it.
    if (!c.aPrazo) continue;
    // beyond the customer's limit the same part is refused, nothing written
    VendaModel alem = venda({item("p1", 1, 10000)});
    alem.clienteId = QStringLiteral("pouco");
    // The payments are the same as in the sale just accepted; the customer is what differs, so the
    // refusal can only come from the limit.
    alem.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 5000), parte};
    try {
      repo().finalizarVenda(alem, true);
      ADD_FAILURE() << "gravada além do limite";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("acima do limite"))) << e.mensagem().toStdString();
    }
    // The cash half must not survive by itself: the refusal takes the whole sale with it.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ?", {alem.id}), 0);
  }
}
