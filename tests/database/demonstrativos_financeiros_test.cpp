// The income statement, its drill-down, the cash-flow projection and the data diagnosis over
// the program's own file: sales with items and card fees, a partial return, an authorised
// fiscal document, payables under the official chart and a receivable settled with interest.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/plano_conta_repository.h"
#include "services/financeiro/diagnostico_financeiro_service.h"
#include "services/financeiro/dre_service.h"
#include "services/financeiro/fluxo_caixa_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Noon local time, so the UTC text stays on the same calendar day.
QDateTime dia(int d, int h = 12) { return QDateTime(QDate(2026, 11, d), QTime(h, 0), Qt::LocalTime); }
// Gives a moment the text form the timestamp columns store, through the one formatter, so rows
// written straight here compare like the bounds the services are asked for.
QString iso(const QDateTime& t) { return DateFormatter::toIsoString(t); }

// Gives a test its own database file in a temporary folder, with helpers that write rows straight
// into the tables. The services under test are built over db_ and only read, so an expected total
// can be worked out by hand from the rows a test wrote. Nothing is shared between tests but the
// DatabaseHelper singleton, which TearDown closes.
class DemonstrativosTest : public ::testing::Test {
 protected:
  // its rows are written straight, and what is under test only reads them
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // The order matters: the preferences path and the database copy are set before DatabaseHelper is
  // first asked for a database, so both point into dir_. The official chart is synchronised last,
  // since it needs the open database, and must be there before pagar() names its entries.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    PlanoContaRepository(db_, fila_).sincronizarPlanoContasOficial();
  }
  // The fixture's own handle is released before the singleton closes the database, and both happen
  // before dir_ is destroyed and removes the file. The next test's SetUp then starts from a closed
  // helper.
  void TearDown() override {
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Turns a chart code such as "5.4.1" into the id its seeded row carries, so the tests can name
  // payable categories by code without querying the chart.
  QString plano(const char* codigo) {
    return DatabaseSeeder::idSemeado(QStringLiteral("plano_contas"), QString::fromLatin1(codigo));
  }
  // The id serves as internal code and as part of the description too. A cost of 0 stands for a
  // product with no cost, which is what the diagnosis counts.
  void produto(const QString& id, qint64 custo) {
    db_->insert(QStringLiteral("produtos"), {{"id", id},
                                             {"codigo_interno", id},
                                             {"descricao", QStringLiteral("Produto ") + id},
                                             {"preco_custo_centavos", custo},
                                             {"preco_venda_centavos", 1000},
                                             {"criado_em", iso(dia(1))},
                                             {"atualizado_em", iso(dia(1))}});
  }
  // A sale of one item line with one card payment.
  void venda(const QString& id, const QDateTime& quando, qint64 subtotal, qint64 desconto, const QString& prod,
             double qtd, qint64 custoItem, qint64 taxa, const QString& status = QStringLiteral("FINALIZADA")) {
    // The sale goes in first because its item and its payment refer to it by venda_id. The total
    // is derived from the arguments: v1 has 100000 - 5000 = 95000, the figure the sales drill-down
    // shows.
    db_->insert(QStringLiteral("vendas"), {{"id", id},
                                           {"numero_venda", QStringLiteral("N-") + id},
                                           {"data_hora", iso(quando)},
                                           {"subtotal_centavos", subtotal},
                                           {"desconto_centavos", desconto},
                                           {"total_centavos", subtotal - desconto},
                                           {"forma_pagamento", QStringLiteral("Cartão")},
                                           {"status", status}});
    // The line total is the sale's subtotal, not quantity times the fixed price of 1000, so the
    // two need not agree. What the cost of goods depends on is the quantity and custoItem; a
    // custoItem of 0 means the line stored no cost and the product's is used.
    db_->insert(QStringLiteral("venda_itens"), {{"id", id + QStringLiteral("-i")},
                                                {"venda_id", id},
                                                {"produto_id", prod},
                                                {"codigo_produto", prod},
                                                {"descricao_produto", prod},
                                                {"quantidade", qtd},
                                                {"preco_unitario_centavos", 1000},
                                                {"preco_custo_centavos", custoItem},
                                                {"total_centavos", subtotal}});
    db_->insert(QStringLiteral("venda_pagamentos"), {{"id", id + QStringLiteral("-p")},
                                                     {"venda_id", id},
                                                     {"forma_pagamento_nome", QStringLiteral("Crédito")},
                                                     {"valor_centavos", subtotal - desconto},
                                                     {"valor_recebido_centavos", subtotal - desconto},
                                                     {"taxa_operadora_centavos", taxa},
                                                     {"data_hora", iso(quando)}});
  }
  // Registers a payable issued on day 1. Without a planoId it has no chart entry; without a
  // pagamento it stays open, so the accrual statement sees it by due date and the cash statement
  // does not see it at all.
  void pagar(const QString& id, const std::optional<QString>& planoId, qint64 valor, const QDateTime& vencimento,
             const std::optional<QDateTime>& pagamento = std::nullopt) {
    ContaPagarModel c;
    c.id = id;
    c.descricao = QStringLiteral("Despesa ") + id;
    c.valorCentavos = valor;
    c.planoContaId = planoId;
    c.dataEmissao = dia(1);
    c.dataVencimento = vencimento;
    ContaPagarRepository(db_, fila_).insert(c);
    // Settles the row directly in SQL, for its full value, so no account is needed and no
    // repository settlement runs. The status condition leaves a row that is already paid
    // untouched.
    if (pagamento)
      db_->rawUpdate(QStringLiteral("UPDATE contas_pagar SET status = 'PAGO', data_pagamento = ?, "
                                    "valor_pago_centavos = valor_centavos WHERE id = ? AND status <> 'PAGO'"),
                     {iso(*pagamento), id});
  }

  // The month of November 2026 with everything the statement reads.
  void montarMes() {
    // p2's own cost of 250 differs on purpose from the 300 its sale lines store: v2 must cost 3 x
    // 300 = 900, and a result of 750 would show that the product's cost was taken instead.
    produto(QStringLiteral("p1"), 400);
    produto(QStringLiteral("p2"), 250);
    venda(QStringLiteral("v1"), dia(3), 100000, 5000, QStringLiteral("p1"), 2.5, 0, 1500);  // product cost 400
    venda(QStringLiteral("v2"), dia(10), 20000, 0, QStringLiteral("p2"), 3, 300, 0);        // own cost 300
    // Cancelled, so its 99999 must stay out of revenue, and its 300 out of the cost of goods.
    venda(QStringLiteral("v3"), dia(11), 99999, 0, QStringLiteral("p2"), 1, 300, 0, QStringLiteral("CANCELADA"));
    // Falls in December, two days past kFim, to show that the period's upper bound is applied.
    venda(QStringLiteral("v4"), QDateTime(QDate(2026, 12, 2), QTime(12, 0), Qt::LocalTime), 7777, 0,
          QStringLiteral("p2"), 1, 300, 0);
    // a partial return of v1, and one of a sale cancelled by its total return
    db_->insert(QStringLiteral("devolucoes_venda"), {{"id", "d1"},
                                                     {"venda_id", "v1"},
                                                     {"numero_venda", "N-v1"},
                                                     {"data_hora", iso(dia(5))},
                                                     {"motivo", QStringLiteral("Defeito")},
                                                     {"forma_reembolso", QStringLiteral("DINHEIRO")},
                                                     {"valor_total_centavos", 3000}});
    db_->insert(QStringLiteral("devolucoes_venda"), {{"id", "d2"},
                                                     {"venda_id", "v3"},
                                                     {"numero_venda", "N-v3"},
                                                     {"data_hora", iso(dia(12))},
                                                     {"motivo", QStringLiteral("Desistência")},
                                                     {"forma_reembolso", QStringLiteral("DINHEIRO")},
                                                     {"valor_total_centavos", 99999},
                                                     {"is_total", 1}});
    // Numbers the two documents 1 and 2.
    int numero = 0;
    // Both documents carry the same PIS and COFINS, and only the authorised one counts: 1800 + 165
    // + 760 = 2725. Adding the rejected one would give 2725 + 999 + 165 + 760 = 4649.
    for (const auto& [id, status, icms] :
         QList<std::tuple<const char*, const char*, qint64>>{{"f1", "AUTORIZADO", 1800}, {"f2", "REJEITADO", 999}}) {
      // The access key is the id repeated ten times, which is enough to keep the two keys
      // different.
      db_->insert(QStringLiteral("fiscal_documento"), {{"id", id},
                                                       {"numero", ++numero},
                                                       {"empresa_id", "e1"},
                                                       {"chave_acesso", QString::fromLatin1(id).repeated(10)},
                                                       {"data_emissao", iso(dia(3))},
                                                       {"status_fiscal", status},
                                                       {"valor_icms_centavos", icms},
                                                       {"valor_pis_centavos", 165},
                                                       {"valor_cofins_centavos", 760},
                                                       {"criado_em", iso(dia(3))},
                                                       {"atualizado_em", iso(dia(3))}});
    }
    // The payables due in November add up to 55300 and spread over four lines: 40000 of staff cost
    // in 6.4, 12000 of rent in 6.3, 2500 unclassified in 6.5 and 800 of bank charges in 8.2.
    pagar(QStringLiteral("salario"), plano("5.4.1"), 30000, dia(5), dia(5));
    pagar(QStringLiteral("prolabore"), plano("5.4.2"), 10000, dia(6));  // open: accrual only
    pagar(QStringLiteral("tarifa"), plano("5.5.1"), 800, dia(7), dia(7));
    pagar(QStringLiteral("aluguel"), plano("5.3.1"), 12000, dia(8), dia(8));
    // No chart entry and no payment: it lands in 6.5 by accrual, and that line is missing
    // altogether from the cash statement.
    pagar(QStringLiteral("semconta"), std::nullopt, 2500, dia(20));
    // Both due and paid in December, so neither way of reading November may pick it up; it shares
    // the rent's chart entry, and would turn 12000 into 16444 in 6.3.
    pagar(QStringLiteral("dezembro"), plano("5.3.1"), 4444, QDateTime(QDate(2026, 12, 8), QTime(12, 0)),
          QDateTime(QDate(2026, 12, 8), QTime(12, 0)));
    // a receivable settled late with interest
    LocalContaModel l;
    // The account must exist before the settlement below, which names it as the place the money
    // goes to.
    l.id = QStringLiteral("banco");
    l.nome = QStringLiteral("Banco");
    LocalContaRepository(db_, fila_).insert(l);
    ContaReceberModel r;
    r.id = QStringLiteral("receber");
    r.descricao = QStringLiteral("Fiado");
    r.valorCentavos = 5000;
    r.dataEmissao = dia(1);
    r.dataVencimento = dia(2);
    ContaReceberRepository(db_, fila_).insert(r);
    // Principal and interest travel apart in the request. Only the 350 of interest reaches the
    // statement, in 8.1; the 5000 of principal is not sales revenue, and gross revenue stays at
    // 120000.
    PedidoBaixaTitulo p;
    p.tituloId = r.id;
    p.valorCentavos = 5000;
    p.jurosMultaCentavos = 350;
    p.formaPagamentoNome = QStringLiteral("PIX");
    p.localContaId = QStringLiteral("banco");
    // Settled on day 15 though due on day 2; both dates are inside November.
    p.dataBaixa = dia(15);
    ContaReceberRepository(db_, fila_).baixarRecebimento(p);
  }

  // Declared before db_, so it is destroyed after it: the folder outlives the last handle to the
  // file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // The outbox the repositories need in order to be built; these tests never look at what it
  // receives.
  OutboxDeTeste fila_;
};

// The period runs from local midnight of the first day to the last second of the thirtieth, in the
// same local time dia() uses.
const QDateTime kInicio(QDate(2026, 11, 1), QTime(0, 0), Qt::LocalTime);
const QDateTime kFim(QDate(2026, 11, 30), QTime(23, 59, 59), Qt::LocalTime);

// Looks a line up by code and returns -1 when the statement has no such line. That keeps a missing
// line apart from one that is present with 0, which a plain 0 would hide.
qint64 valor(const DreDemonstrativoModel& m, const char* codigo) {
  const DreLinhaModel* l = m.linha(QString::fromLatin1(codigo));
  return l ? l->valorCentavos : -1;
}

// Accrual: every payable due in November, open or paid; the return of a still-counted sale
// and the authorised document's taxes are deductions; the official chart's groups class the
// payables; interest received is financial revenue.
TEST_F(DemonstrativosTest, AccrualStatementFromEverySource) {
  montarMes();
  const DreDemonstrativoModel m = DreService(db_).calcularDre(kInicio, kFim, QStringLiteral("COMPETENCIA"));
  // v1 and v2 before discounts, 100000 + 20000; the cancelled v3 and December's v4 are left out.
  EXPECT_EQ(m.receitaBrutaCentavos, 120000);
  EXPECT_EQ(valor(m, "2.1"), 5000);
  EXPECT_EQ(valor(m, "2.2"), 3000);  // the total return left with its cancelled sale
  EXPECT_EQ(valor(m, "2.3"), 1800 + 165 + 760);
  // Comes to 109275, the base of the percentages and of the results below.
  EXPECT_EQ(m.receitaLiquidaCentavos, 120000 - 5000 - 3000 - 2725);
  EXPECT_EQ(valor(m, "4.1"), 1000 + 900);  // 2.5 x 400 from the product, 3 x 300 of its own
  // The fee of v1's payment, the only one in the month that is not 0.
  EXPECT_EQ(valor(m, "6.2"), 1500);
  EXPECT_EQ(valor(m, "6.3"), 12000);
  EXPECT_EQ(valor(m, "6.4"), 40000);  // "Salários e Ordenados" and "Pró-Labore dos Sócios"
  EXPECT_EQ(valor(m, "6.5"), 2500);   // the payable without a chart entry
  EXPECT_EQ(valor(m, "8.1"), 350);
  EXPECT_EQ(valor(m, "8.2"), 800);
  // Worked through: 109275 - 1900 = 107375 gross profit; less 56000 of operating expenses, 51375
  // of EBITDA; plus 350 and minus 800 of financial items, 50925 net. Interest and bank charges
  // enter only after the EBITDA.
  const qint64 liquida = m.receitaLiquidaCentavos;
  const qint64 lucroBruto = liquida - 1900;
  const qint64 ebitda = lucroBruto - (1500 + 12000 + 40000 + 2500);
  EXPECT_EQ(m.lucroBrutoCentavos, lucroBruto);
  EXPECT_EQ(m.ebitdaCentavos, ebitda);
  EXPECT_EQ(m.lucroLiquidoCentavos, ebitda + 350 - 800);
  // Nine entries at the top level, although linha() finds more codes than that in this test: the
  // detail lines such as 2.1 or 6.4 are reached through it and are not counted here.
  EXPECT_EQ(m.linhas.size(), 9);
  EXPECT_DOUBLE_EQ(m.linha(QStringLiteral("3.0"))->percentualVertical, 100.0);
  // Only the cost of goods and the card fees are variable here: 105875 / 109275, about 96.89 %.
  // The casts keep the division from being done in integers, which would give 0.
  const double contribuicao = double(liquida - 1900 - 1500) / double(liquida) * 100.0;
  EXPECT_DOUBLE_EQ(m.margemContribuicaoPercentual, contribuicao);
  // The fixed expenses over the margin as a fraction: 54500 / 0.96889 is about 56250.2, rounded to
  // 56250 cents of net revenue needed to cover them.
  EXPECT_EQ(m.pontoEquilibrioCentavos, std::llround((12000 + 40000 + 2500) / (contribuicao / 100.0)));
  // The trend follows the sign of the net result; with 50925 it is POSITIVO.
  EXPECT_EQ(m.linha(QStringLiteral("9.0"))->tendencia,
            m.lucroLiquidoCentavos < 0 ? QStringLiteral("NEGATIVO") : QStringLiteral("POSITIVO"));
}

// Cash: only what was paid in the period; without sales every percentage is 0 but 3.0's.
TEST_F(DemonstrativosTest, CashStatementAndAnEmptyPeriod) {
  montarMes();
  DreService dre(db_);
  const DreDemonstrativoModel m = dre.calcularDre(kInicio, kFim, QStringLiteral("CAIXA"));
  // The prolabore of 10000 is still open, so only the paid salary of 30000 is left of the 40000
  // seen by accrual.
  EXPECT_EQ(valor(m, "6.4"), 30000);
  // An expense line with nothing in it is absent, not 0, so the pointer itself is checked.
  EXPECT_EQ(m.linha(QStringLiteral("6.5")), nullptr);  // nothing paid without a chart entry
  EXPECT_EQ(valor(m, "6.3"), 12000);
  EXPECT_EQ(valor(m, "8.2"), 800);

  // October has none of the sales, returns or documents montarMes() wrote, so it serves as the
  // empty period.
  const QDateTime outubro(QDate(2026, 10, 1), QTime(0, 0), Qt::LocalTime);
  // Moves the uncategorised payable to 4 October, which leaves the empty period with exactly one
  // expense and a result that can be told from 0.
  db_->rawUpdate(QStringLiteral("UPDATE contas_pagar SET data_vencimento = ? WHERE id = 'semconta'"),
                 {iso(outubro.addDays(3))});
  // Thirty days after 1 October is midnight of the 31st, well past the one payable due on the 4th.
  const DreDemonstrativoModel vazio = dre.calcularDre(outubro, outubro.addDays(30), QStringLiteral("COMPETENCIA"));
  EXPECT_EQ(vazio.receitaBrutaCentavos, 0);
  EXPECT_EQ(valor(vazio, "2.3"), 0);  // no taxes recorded: none invented
  EXPECT_EQ(valor(vazio, "6.5"), 2500);
  // No revenue and one expense: the loss is the whole 2500.
  EXPECT_EQ(vazio.lucroLiquidoCentavos, -2500);
  // The break-even point divides by the contribution margin, which is 0 without revenue; the
  // answer expected is 0, not an infinite or undefined number turned into cents.
  EXPECT_EQ(vazio.pontoEquilibrioCentavos, 0);
  EXPECT_EQ(vazio.margemContribuicaoPercentual, 0);
  // Net revenue is its own base and shows 100 even at 0; the other top-level lines must show 0 and
  // not the result of a division by zero.
  for (const DreLinhaModel& l : vazio.linhas)
    EXPECT_EQ(l.percentualVertical, l.codigo == QLatin1String("3.0") ? 100.0 : 0.0) << l.codigo.toStdString();
}

// A returned unit gives back the cost its line stored (else the product's), as the revenue
// gives back its price; a return of the cancelled sale counts in neither.
TEST_F(DemonstrativosTest, ReturnedUnitsLeaveTheCostOfGoods) {
  montarMes();
  // Adds an item to a return that already exists. The link to the sale's line, venda_item_id, is
  // what leads to the cost to give back; the price of 1000 plays no part in it.
  const auto devolvido = [&](const char* id, const char* devolucao, const char* item, const char* prod, double q) {
    db_->insert(QStringLiteral("devolucao_itens"), {{"id", id},
                                                    {"devolucao_id", devolucao},
                                                    {"venda_item_id", item},
                                                    {"produto_id", prod},
                                                    {"descricao_produto", prod},
                                                    {"quantidade_vendida", q},
                                                    {"quantidade_devolver", q},
                                                    {"preco_unitario_centavos", 1000},
                                                    {"total_centavos", 1000}});
  };
  devolvido("di1", "d1", "v1-i", "p1", 1);  // v1's line stored no cost: the product's 400
  devolvido("di2", "d2", "v3-i", "p2", 1);  // the cancelled sale left the statement whole
  const DreDemonstrativoModel m = DreService(db_).calcularDre(kInicio, kFim, QStringLiteral("COMPETENCIA"));
  // One unit of p1 at 400 goes back: 1900 - 400 = 1500. Had the cancelled sale's return counted as
  // well, another 300 would leave and the line would show 1200.
  EXPECT_EQ(valor(m, "4.1"), 1000 + 900 - 400);
  EXPECT_EQ(m.lucroBrutoCentavos, m.receitaLiquidaCentavos - 1500);
  const auto itens =
      DreService(db_).obterLancamentosDetalhados(QStringLiteral("4.1"), kInicio, kFim, QStringLiteral("COMPETENCIA"));
  // The sale lines alone add up to 1900, so a sum of 1500 is reached only if the drill-down also
  // takes the returned 400 into account.
  qint64 soma = 0;
  for (const DreLancamentoDetalhe& e : itens) soma += e.valorCentavos;
  EXPECT_EQ(soma, 1500);  // the drill-down sums to its line
}

// A source that cannot be read fails the statement with its name: read as 0 it would show the
// whole revenue as profit, or no deduction at all.
TEST_F(DemonstrativosTest, ASourceThatFailsFailsTheStatement) {
  // The rows are written first, while the columns still have their names; the inserts would fail
  // after a rename.
  montarMes();
  // Table, the column taken away, and the words the error must use for that source.
  const QList<std::tuple<const char*, const char*, const char*>> casos = {
      {"venda_itens", "preco_custo_centavos", "o custo das mercadorias vendidas"},
      {"venda_pagamentos", "taxa_operadora_centavos", "as taxas de cartão"},
      {"devolucoes_venda", "valor_total_centavos", "as devoluções"},
      {"fiscal_documento", "valor_icms_centavos", "os impostos"},
      {"contas_pagar", "valor_centavos", "as despesas"},
  };
  for (const auto& [tabela, coluna, fonte] : casos) {
    // With the column renamed, a query that reads it fails in the engine while the rest of the
    // database stays whole, so the failure belongs to one source alone.
    db_->execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO fora_do_ar").arg(tabela, coluna));
    try {
      DreService(db_).calcularDre(kInicio, kFim, QStringLiteral("COMPETENCIA"));
      // Reached only when no exception came. The failure is not fatal, so the column still gets
      // its name back below and the remaining sources are tried.
      ADD_FAILURE() << "a statement without " << fonte;
    } catch (const AppException& e) {
      // Only the start of the message is fixed, the part that names the source; what follows it is
      // free to vary.
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível apurar ") + QString::fromUtf8(fonte)))
          << e.mensagem().toStdString();
    }
    // Undone before the next case, otherwise two sources would be broken at once and the message
    // could name the wrong one.
    db_->execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN fora_do_ar TO %2").arg(tabela, coluna));
  }
  // With the columns back in place the statement is whole again: 1000 + 900.
  EXPECT_EQ(valor(DreService(db_).calcularDre(kInicio, kFim, QStringLiteral("COMPETENCIA")), "4.1"), 1900);
}

// Needs no database, since the classification depends only on the entry's name and its code.
TEST(DreClassificacao, ExpenseLinesByGroupThenFoldedWords) {
  // The code's group is decisive where it is known: "Encargos" appears under both 5.4.3 and 5.5.2,
  // and goes to 6.4 in one and 8.2 in the other. With no code, or one of no known group, the words
  // of the name decide, accents and case aside; when those say nothing either, the expense falls
  // to 6.5.
  const QList<std::tuple<const char*, const char*, const char*>> casos = {
      {"Salários e Ordenados", "5.4.1", "6.4"},
      {"Encargos Sociais (INSS e FGTS)", "5.4.3", "6.4"},
      {"Pró-Labore dos Sócios", "9.9", "6.4"},  // by the folded word alone
      {"Salários", "", "6.4"},
      {"Água e Esgoto", "", "6.3"},
      {"Tarifas Bancárias", "", "8.2"},
      {"Juros Passivos e Encargos de Mora", "5.5.2", "8.2"},
      {"Comissões de Venda", "", "6.1"},
      {"Taxas de Cartões de Crédito e Débito", "5.2.1", "6.1"},
      {"Honorários Contábeis", "5.3.4", "6.3"},
      {"Outras Despesas", "3.9", "6.5"},
      {"Manutenção", "5.10", "6.5"},  // not of group 5.1 nor 5.2...
  };
  for (const auto& [nome, codigo, linha] : casos)
    EXPECT_EQ(DreService::classificarDespesa(QString::fromUtf8(nome), QString::fromLatin1(codigo)),
              QString::fromLatin1(linha))
        << nome;
}

// Amounts may arrive as integers, reals, text or bytes. Fractions are cut towards zero, so "-7.5"
// gives -7 and not -8; text that is not wholly a number gives 0, so "12abc" is not read as 12. The
// value 9007199254740993 is 2^53 + 1, which a double cannot hold: passing through one would return
// a number one lower.
TEST(DreLeitura, IntegersFromAnyEngineValue) {
  const QList<QPair<QVariant, qint64>> casos = {
      {QVariant(), 0},
      {QVariant(QMetaType(QMetaType::LongLong)), 0},
      {QVariant(42), 42},
      {QVariant(qint64(9007199254740993LL)), 9007199254740993LL},
      {QVariant(12.99), 12},
      {QVariant(-12.99), -12},
      {QVariant(QStringLiteral(" 150 ")), 150},
      {QVariant(QStringLiteral("19.9")), 19},
      {QVariant(QStringLiteral("-7.5")), -7},
      {QVariant(QStringLiteral("")), 0},
      {QVariant(QStringLiteral("abc")), 0},
      {QVariant(QStringLiteral("12abc")), 0},
      {QVariant(QByteArray("77")), 77},
  };
  for (const auto& [v, esperado] : casos) EXPECT_EQ(DreService::asInt(v), esperado) << v.toString().toStdString();
  DreLinhaModel l;
  // One decimal place, with a comma as the separator.
  l.percentualVertical = 12.345;
  EXPECT_EQ(l.percentualVerticalFormatado(), QStringLiteral("12,3%"));
}

// Each line lists what it sums, newest first, at most 150.
TEST_F(DemonstrativosTest, DrillDownPerLine) {
  montarMes();
  DreService dre(db_);
  const QString comp = QStringLiteral("COMPETENCIA");
  // v2 of day 10 comes before v1 of day 3; the cancelled sale and December's are not listed.
  const auto vendas = dre.obterLancamentosDetalhados(QStringLiteral("1.1"), kInicio, kFim, comp);
  ASSERT_EQ(vendas.size(), 2);
  EXPECT_EQ(vendas[0].documento, QStringLiteral("N-v2"));
  // The sale names no customer, and this is the text shown in its place.
  EXPECT_EQ(vendas[0].descricao, QStringLiteral("Consumidor Final"));
  // The entry shows the sale net of its discount, 100000 - 5000.
  EXPECT_EQ(vendas[1].valorCentavos, 95000);
  const auto devol = dre.obterLancamentosDetalhados(QStringLiteral("2.2"), kInicio, kFim, comp);
  ASSERT_EQ(devol.size(), 1);
  EXPECT_EQ(devol[0].tipo, QStringLiteral("DEVOLUCAO"));
  EXPECT_EQ(devol[0].valorCentavos, 3000);
  const auto itens = dre.obterLancamentosDetalhados(QStringLiteral("4.1"), kInicio, kFim, comp);
  ASSERT_EQ(itens.size(), 2);
  // The unit cost is the 300 stored in v2's line; the next entry falls back to the 400 of the
  // product, because v1's line stored 0.
  EXPECT_EQ(itens[0].infoExtra, QStringLiteral("Qtd: 3 • Custo Un: R$ 3,00"));
  EXPECT_EQ(itens[1].infoExtra, QStringLiteral("Qtd: 2,5 • Custo Un: R$ 4,00"));
  EXPECT_EQ(itens[1].valorCentavos, 1000);
  // v2's payment has a fee of 0 and gives no entry, so v1's is alone.
  const auto taxas = dre.obterLancamentosDetalhados(QStringLiteral("6.2"), kInicio, kFim, comp);
  ASSERT_EQ(taxas.size(), 1);
  EXPECT_EQ(taxas[0].descricao, QStringLiteral("Taxa Crédito"));
  // The amount of the payment the fee was charged on, 95000 cents, not the sale's subtotal.
  EXPECT_EQ(taxas[0].infoExtra, QStringLiteral("Venda: R$ 950,00"));
  const auto pessoal = dre.obterLancamentosDetalhados(QStringLiteral("6.4"), kInicio, kFim, comp);
  ASSERT_EQ(pessoal.size(), 2);
  EXPECT_EQ(pessoal[0].id, QStringLiteral("prolabore"));  // due later: first
  // A parent code gathers the payables of its sublines: salario, prolabore, aluguel and semconta.
  // The tarifa belongs to 8.2.
  EXPECT_EQ(dre.obterLancamentosDetalhados(QStringLiteral("6.0"), kInicio, kFim, comp).size(), 4);
  EXPECT_EQ(dre.obterLancamentosDetalhados(QStringLiteral("8.2"), kInicio, kFim, comp).size(), 1);
  // The interest of the late settlement by itself, without the 5000 of principal.
  const auto juros = dre.obterLancamentosDetalhados(QStringLiteral("8.1"), kInicio, kFim, comp);
  ASSERT_EQ(juros.size(), 1);
  EXPECT_EQ(juros[0].valorCentavos, 350);
  // Net revenue is computed from other lines and has no entries of its own.
  EXPECT_TRUE(dre.obterLancamentosDetalhados(QStringLiteral("3.0"), kInicio, kFim, comp).isEmpty());

  // One second apart, so the order by date has no ties, and on day 20, later than the month's
  // other sales. Together with v1 and v2 they make 162, more than the limit.
  for (int i = 0; i < 160; ++i)
    venda(QStringLiteral("m%1").arg(i), dia(20).addSecs(i), 100, 0, QStringLiteral("p1"), 1, 0, 0);
  // The short code "1" lists the sales just as "1.1" does. The limit cuts the oldest, so the last
  // one written, m159, must come first.
  const auto muitas = dre.obterLancamentosDetalhados(QStringLiteral("1"), kInicio, kFim, comp);
  ASSERT_EQ(muitas.size(), DreService::kLimiteDetalhes);
  EXPECT_EQ(muitas[0].documento, QStringLiteral("N-m159"));
}

// Past days move the balance by what was realised, future days by the forecast; the opening
// balance is today's balance less what moved since the first day.
TEST_F(DemonstrativosTest, CashFlowRealisedThenForecast) {
  OutboxDeTeste fila;
  LocalContaModel a;
  a.id = QStringLiteral("caixa");
  a.nome = QStringLiteral("Caixa");
  // A starting balance that no ledger entry explains: the opening can only be found by going back
  // from the current balance, not by adding up the entries.
  a.saldoAtualCentavos = 100000;
  LocalContaRepository(db_, fila).insert(a);
  a.id = QStringLiteral("cofre");
  a.nome = QStringLiteral("Cofre");
  a.saldoAtualCentavos = 0;
  LocalContaRepository(db_, fila).insert(a);
  LivroCaixaRepository livro(db_, fila);
  // Books one entry through the repository, which also moves the account's balance; the forecast's
  // opening relies on the two staying in step.
  auto lanc = [&](const char* tipo, qint64 v, const QDateTime& quando, const char* conta = "caixa") {
    LivroCaixaModel l;
    l.dataMovimento = quando;
    l.tipo = QString::fromLatin1(tipo);
    l.descricao = QStringLiteral("x");
    l.valorCentavos = v;
    l.localContaId = QString::fromLatin1(conta);
    livro.insert(l);
  };
  lanc("ENTRADA", 5000, dia(2));
  lanc("SAIDA", 2000, dia(3));
  lanc("ENTRADA", 700, dia(3, 23));  // late evening: the store's day 3, UTC's day 4
  // Dated 30 October, before the period: it stays inside the opening balance, 100000 - 100 =
  // 99900, and in none of the days.
  lanc("SAIDA", 100, dia(1).addDays(-2));
  // Leaves one account and enters the other on day 3: it is nothing to the store as a whole, but
  // 1000 going out when only caixa is looked at.
  LivroCaixaRepository::Transferencia t;
  t.dataMovimento = dia(3);
  t.origemId = QStringLiteral("caixa");
  t.destinoId = QStringLiteral("cofre");
  t.valorCentavos = 1000;
  livro.realizarTransferencia(t);
  // balances now: caixa 100000 + 5000 - 2000 + 700 - 100 - 1000 = 102600; cofre 1000
  ContaReceberModel r;
  // Two receivables of 9000: r1 due on the day taken as today, r2 on a day still ahead, because
  // the two are treated differently in the projected balance.
  r.id = QStringLiteral("r1");
  r.descricao = QStringLiteral("a");
  r.valorCentavos = 9000;
  r.dataEmissao = dia(1);
  r.dataVencimento = dia(4);
  ContaReceberRepository(db_, fila).insert(r);
  r.id = QStringLiteral("r2");
  r.dataVencimento = dia(6);
  ContaReceberRepository(db_, fila).insert(r);
  ContaPagarModel p;
  p.id = QStringLiteral("p1");
  p.descricao = QStringLiteral("b");
  p.valorCentavos = 3000;
  p.dataEmissao = dia(1);
  p.dataVencimento = dia(6);
  // Ties the payable to cofre, so that it drops out when only caixa is chosen. The receivables
  // name no account and are still forecast for caixa.
  p.localContaId = QStringLiteral("cofre");
  ContaPagarRepository(db_, fila).insert(p);

  // Today is passed in, so the split between past and future days does not hang on the clock of
  // the machine that runs the test.
  const QDateTime agora = dia(4, 10);  // day 4 is today
  const FluxoCaixaPeriodoModel f =
      FluxoCaixaService(db_).calcularFluxoCaixa(QDate(2026, 11, 2), QDate(2026, 11, 7), std::nullopt, agora);
  // Comes to 99900: the two balances today, 102600 + 1000, with the 5700 received and the 2000
  // paid since day 2 taken back.
  EXPECT_EQ(f.saldoInicialCentavos, 103600 - 5700 + 2000);  // transfers cancel out over all accounts
  // Both ends are included, days 2 to 7, so an index is the day minus 2.
  ASSERT_EQ(f.itens.size(), 6);
  EXPECT_EQ(f.itens[1].entradasRealizadasCentavos, 700);
  // Without the transferred 1000, which is no expense of the store.
  EXPECT_EQ(f.itens[1].saidasRealizadasCentavos, 2000);
  EXPECT_EQ(f.itens[2].entradasPrevistasCentavos, 9000);  // due today: reported, realised counts
  // 99900 + 3700 = 103600, exactly what the accounts hold now: r1's forecast of 9000 is not added
  // on the current day.
  EXPECT_EQ(f.itens[2].saldoProjetadoCentavos, f.saldoInicialCentavos + 5000 - 2000 + 700);
  EXPECT_EQ(f.itens[4].entradasPrevistasCentavos, 9000);
  EXPECT_EQ(f.itens[4].saidasPrevistasCentavos, 3000);
  // Day 6 adds 9000 - 3000 = 6000 to the realised 3700, closing at 109600.
  EXPECT_EQ(f.saldoFinalProjetadoCentavos(), f.saldoInicialCentavos + 3700 + 6000);
  EXPECT_EQ(f.totalEntradasRealizadasCentavos(), 5700);

  // one account: its transfers count, the payables of another account do not
  const FluxoCaixaPeriodoModel c =
      FluxoCaixaService(db_).calcularFluxoCaixa(QDate(2026, 11, 2), QDate(2026, 11, 7), QStringLiteral("caixa"), agora);
  // Also 99900, now from caixa alone: the transferred 1000 left this account within the period, so
  // it is added back.
  EXPECT_EQ(c.saldoInicialCentavos, 102600 - 5700 + 2000 + 1000);
  // The payment of 2000 and the 1000 transferred to cofre.
  EXPECT_EQ(c.itens[1].saidasRealizadasCentavos, 3000);
  EXPECT_EQ(c.itens[4].saidasPrevistasCentavos, 0);
  EXPECT_EQ(c.itens[4].entradasPrevistasCentavos, 9000);

  // With the end before the start there are no days to walk, and the closing balance is the
  // opening one.
  const FluxoCaixaPeriodoModel invertido =
      FluxoCaixaService(db_).calcularFluxoCaixa(QDate(2026, 11, 7), QDate(2026, 11, 2), std::nullopt, agora);
  EXPECT_TRUE(invertido.itens.isEmpty());
  EXPECT_EQ(invertido.saldoFinalProjetadoCentavos(), invertido.saldoInicialCentavos);
}

// With every account chosen the statement counts the drawer's entries too (the counter's sales
// name no account): the opening is the accounts' balances at the start plus the drawer's net of
// the days before; a deleted account's entries count nowhere.
TEST_F(DemonstrativosTest, CashFlowCountsTheDrawersEntriesAndOpensWhereTheDayBeforeCloses) {
  OutboxDeTeste fila;
  LocalContaModel a;
  a.id = QStringLiteral("caixa");
  a.nome = QStringLiteral("Caixa");
  LocalContaRepository(db_, fila).insert(a);
  a.id = QStringLiteral("antiga");
  a.nome = QStringLiteral("Antiga");
  LocalContaRepository(db_, fila).insert(a);
  LivroCaixaRepository livro(db_, fila);
  // An entry of day 4 at nine, an hour before the moment taken as now. A null account puts it in
  // the drawer.
  const auto lanc = [&](const char* tipo, qint64 v, std::optional<QString> conta) {
    LivroCaixaModel l;
    l.dataMovimento = dia(4, 9);
    l.tipo = QString::fromLatin1(tipo);
    l.descricao = QStringLiteral("x");
    l.valorCentavos = v;
    l.localContaId = std::move(conta);
    livro.insert(l);
  };
  lanc("SAIDA", 650, std::nullopt);
  lanc("ENTRADA", 2000, QStringLiteral("caixa"));
  // Booked while the account still exists; the account is marked deleted further down, and its 300
  // must then vanish from both the opening and the days.
  lanc("ENTRADA", 300, QStringLiteral("antiga"));
  // a counter sale of the day before, booked in the drawer (no account), and one of the day
  {
    // The model is used for both sales: the second changes date, description and amount, and keeps
    // the type and origin of the first.
    LivroCaixaModel l;
    l.dataMovimento = dia(3, 15);
    l.tipo = QStringLiteral("ENTRADA");
    l.descricao = QStringLiteral("Venda PDV #000001");
    l.valorCentavos = 1200;
    l.origem = QStringLiteral("VENDA_PDV");
    livro.insert(l);
    l.dataMovimento = dia(4, 9);
    l.descricao = QStringLiteral("Venda PDV #000002");
    l.valorCentavos = 950;
    livro.insert(l);
  }
  // The deletion is a date on the row, so the account and its entry remain in the tables and must
  // be filtered out when read.
  db_->rawUpdate(QStringLiteral("UPDATE locais_conta SET deletado_em = ? WHERE id = 'antiga'"), {iso(dia(4))});
  const FluxoCaixaPeriodoModel f =
      FluxoCaixaService(db_).calcularFluxoCaixa(QDate(2026, 11, 4), QDate(2026, 11, 4), std::nullopt, dia(4, 10));
  // the accounts' balance at the start and the drawer's money of the days before
  EXPECT_EQ(f.saldoInicialCentavos, 1200);
  // the days count the rows the opening counts, so a period closes where the next one opens
  ASSERT_EQ(f.itens.size(), 1);
  // 2950: caixa's entry and the drawer's sale of the day. Including the deleted account would give
  // 3250.
  EXPECT_EQ(f.itens[0].entradasRealizadasCentavos, 2000 + 950);
  EXPECT_EQ(f.itens[0].saidasRealizadasCentavos, 650);
  // one account chosen: its own entries only
  const FluxoCaixaPeriodoModel c = FluxoCaixaService(db_).calcularFluxoCaixa(QDate(2026, 11, 4), QDate(2026, 11, 4),
                                                                             QStringLiteral("caixa"), dia(4, 10));
  // Caixa holds 2000, all of it received that day, so it opened at 0; the drawer's 1200 belongs to
  // no account and does not show here.
  EXPECT_EQ(c.saldoInicialCentavos, 0);
  ASSERT_EQ(c.itens.size(), 1);
  EXPECT_EQ(c.itens[0].entradasRealizadasCentavos, 2000);
  EXPECT_EQ(c.itens[0].saidasRealizadasCentavos, 0);
  // A receivable due on 20 November and never settled, to make the forecast carry weight between
  // the two months.
  ContaReceberModel r;
  r.id = QStringLiteral("r1");
  r.descricao = QStringLiteral("a");
  r.valorCentavos = 5000;
  r.dataEmissao = dia(1);
  r.dataVencimento = dia(20);
  ContaReceberRepository(db_, fila).insert(r);
  // November and December, seen from November (December ahead, November's rest projected) and
  // from December (November past)
  for (const QDateTime& agora : {dia(4, 10), dia(4, 10).addMonths(1).addDays(6)}) {
    // Seen from 4 November, that month closes at 3500 realised plus 5000 expected, 8500, and
    // December must open there. Seen from 10 December, November is past and the unsettled 5000 no
    // longer counts, so both figures are 3500.
    FluxoCaixaService s(db_);
    const FluxoCaixaPeriodoModel nov =
        s.calcularFluxoCaixa(QDate(2026, 11, 1), QDate(2026, 11, 30), std::nullopt, agora);
    const FluxoCaixaPeriodoModel dez =
        s.calcularFluxoCaixa(QDate(2026, 12, 1), QDate(2026, 12, 31), std::nullopt, agora);
    EXPECT_EQ(dez.saldoInicialCentavos, nov.saldoFinalProjetadoCentavos()) << agora.toString().toStdString();
    // The same rule on a border inside the month: day 5 opens where days 1 to 4 close, at 3500
    // from either point of view.
    const FluxoCaixaPeriodoModel dia5 =
        s.calcularFluxoCaixa(QDate(2026, 11, 5), QDate(2026, 11, 5), std::nullopt, agora);
    const FluxoCaixaPeriodoModel ate4 =
        s.calcularFluxoCaixa(QDate(2026, 11, 1), QDate(2026, 11, 4), std::nullopt, agora);
    EXPECT_EQ(dia5.saldoInicialCentavos, ate4.saldoFinalProjetadoCentavos()) << agora.toString().toStdString();
  }
}

// On the official chart revenue is group 4 and cost 5.1; the counts of missing costs and
// categories.
TEST_F(DemonstrativosTest, DiagnosisOnTheOfficialChart) {
  // Hides the entries that are not the system's own, so the diagnosis has only the official chart
  // to go by.
  db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ? WHERE padrao_sistema = 0"), {iso(dia(1))});
  DiagnosticoFinanceiroService diag(db_);
  DiagnosticoFinanceiroResultado r = diag.executarDiagnostico();
  EXPECT_TRUE(r.temContaReceita);
  EXPECT_TRUE(r.temContaCusto);
  EXPECT_TRUE(r.temContaDespesa);
  // without groups 4 and 5 the assets' and liabilities' types do not stand in
  db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ? WHERE codigo = '4' OR codigo LIKE '4.%' OR "
                                "codigo LIKE '5.1%'"),
                 {iso(dia(1))});
  // Only the 5.1 codes left group 5; its other entries remain, which is why an expense account is
  // still found.
  r = diag.executarDiagnostico();
  EXPECT_FALSE(r.temContaReceita);
  EXPECT_FALSE(r.temContaCusto);
  EXPECT_TRUE(r.temContaDespesa);

  // One product without cost and one with. The second is switched off, so the active count may
  // grow by only one.
  produto(QStringLiteral("semcusto"), 0);
  produto(QStringLiteral("comcusto"), 500);
  db_->rawUpdate(QStringLiteral("UPDATE produtos SET ativo = 0 WHERE id = 'comcusto'"));
  // r still holds the diagnosis made before the two products were written, so this is the count
  // without them.
  const int ativosAntes = r.totalProdutosAtivos;
  // Neither the line nor its product has a cost, which makes it the one sold item the diagnosis
  // must report.
  venda(QStringLiteral("v1"), dia(3), 1000, 0, QStringLiteral("semcusto"), 1, 0, 0);
  {
    // stored in lower case, as an older program wrote it: a set-up, not a move
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The sale must still count as finished whatever the case of its status; a comparison by exact
    // text would miss it and report no item without cost.
    db_->rawUpdate(
        QStringLiteral("UPDATE vendas SET status = 'finalizada' WHERE id = 'v1' AND status <> 'finalizada'"));
  }
  // Two payables without a category: one keeps a null entry, the other gets a blank one below.
  pagar(QStringLiteral("sem"), std::nullopt, 100, dia(3));
  pagar(QStringLiteral("branco"), std::nullopt, 100, dia(3));
  db_->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));  // a blank id names no entry
  // Two spaces match no row of plano_contas, so with foreign keys enforced the update would be
  // refused; enforcement comes back right after it.
  db_->rawUpdate(QStringLiteral("UPDATE contas_pagar SET plano_conta_id = '  ' WHERE id = 'branco'"));
  db_->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  r = diag.executarDiagnostico();
  EXPECT_EQ(r.totalProdutosAtivos, ativosAntes + 1);
  // A lower bound and not an exact count, as the copied database may bring products of its own.
  EXPECT_GE(r.produtosSemCusto, 1);
  EXPECT_EQ(r.itensVendidosSemCusto, 1);
  // The null and the blank category count alike.
  EXPECT_EQ(r.contasPagarSemCategoria, 2);
}

}  // namespace
