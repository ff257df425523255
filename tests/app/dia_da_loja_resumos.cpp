/*
 * Cross-checks what the dialogs, screens, services and reports show for one shop day against
 * figures worked out again by SQL from the stored rows. The helpers in the unnamed namespace read
 * the shared database and derive the day's net figures; the conferir functions compare those with
 * a widget's text, a service's result or another table. They keep no state between calls and
 * record no sales, so the sales, the return and the cancellation must already be in the database,
 * or the greater-than-zero guards fail. Those that drive a live screen poll with waitUntil,
 * because the screen loads on its own time.
 */
#include "dia_da_loja_resumos.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "models/tipo_forma_pagamento.h"
#include "providers/relatorio_provider.h"
#include "repositories/relatorio_repository.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/financeiro/dre_screen.h"
#include "screens/financeiro/fluxo_caixa_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screens/relatorios/curva_abc_screen.h"
#include "screens/relatorios/relatorio_listagens.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "services/dashboard/dashboard_dados_service.h"
#include "services/financeiro/dre_service.h"
#include "services/financeiro/fluxo_caixa_service.h"
#include "services/relatorios/curva_abc_service.h"
#include "shell_test_support.h"
#include "widgets/form/app_choice_fields.h"

namespace {

std::shared_ptr<Database> dlrBanco() { return DatabaseHelper::instance().database(); }

// Reads the first column of the first row and gives 0 when there is no row, so a 0 can mean
// "nothing matched" as well as "the sum is zero"; callers that need real data guard with a
// greater-than-zero check. The cast drops any fraction (12.9 gives 12), so a sum that can be
// fractional has to be rounded elsewhere.
qint64 dlrValor(const QString& sql, const QVariantList& args = {}) {
  const DbRows r = dlrBanco()->rawQuery(sql, args);
  if (r.isEmpty() || r.first().isEmpty()) return 0;
  return static_cast<qint64>(r.first().first().toDouble());
}

// The amount and quantity shown on a group's row of the summary: the two labels after its name.
std::pair<QString, QString> dlrLinhaDoGrupo(QWidget* raiz, const QString& rotulo) {
  // The search goes through the whole widget tree and needs the label's exact text, so the same
  // words in another place can match first.
  for (QLabel* l : raiz->findChildren<QLabel*>()) {
    if (l->text() != rotulo || !l->parentWidget()) continue;
    // Only direct children are listed, which keeps the row's own labels next to each other; a
    // recursive list could put nested labels between the name and its values.
    const QList<QLabel*> irmaos = l->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const qsizetype i = irmaos.indexOf(l);
    // A match without two labels after it, such as a heading with the same words, is passed over
    // and the search goes on.
    if (i >= 0 && i + 2 < irmaos.size()) return {irmaos.at(i + 1)->text(), irmaos.at(i + 2)->text()};
  }
  // The empty pair never equals an expected one, whose count is at least the text "0", so a
  // missing row fails instead of passing as zero.
  return {};
}

// The period of the day: local midnight to the end of the day.
QDateTime dlrInicioDoDia() { return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime); }
// The last millisecond belongs to the day because the queries compare with <=; an exclusive
// comparison would need the next midnight instead.
QDateTime dlrFimDoDia() { return QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999), Qt::LocalTime); }

// A sale line's cost as the line stored it, the product's only when the line kept none.
const char* const kDlrCustoDaLinha =
    "vi.quantidade * COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0)";

// The day's net figures worked out from the rows: the goods less the discounts, less what the
// day's returns gave back; the lines' stored costs less the returned units' own.
struct DiaLiquido {
  // Value in cents of the returns made today, already taken out of receita.
  qint64 devolvido = 0;
  // Goods less discounts less returns, in cents.
  qint64 receita = 0;
  // Gross profit in cents; it goes negative when the net cost exceeds the net revenue.
  qint64 lucro = 0;
  // Units sold before any return; subtract devolvidas for the net. Both are doubles because
  // quantities need not be whole.
  double vendidas = 0;
  double devolvidas = 0;
};

// Sales count by the sale's date and returns by the return's own date, so goods sold earlier and
// returned today lower today's figures. With a subtotal of 10000, a discount of 1000, returns of
// 900, a sold cost of 5000 and a returned cost of 500, revenue is 10000 - 1000 - 900 = 8100 and
// profit is 8100 - (5000 - 500) = 3600.
DiaLiquido dlrDiaLiquido() {
  const QVariantList dia{DateFormatter::toIsoString(dlrInicioDoDia()), DateFormatter::toIsoString(dlrFimDoDia())};
  // Put in place of %1 in each of the four queries below, so each must join vendas under the alias
  // v. A sale that is not finished drops out together with its returns.
  const char* const finalizada = "v.status = 'FINALIZADA' AND v.deletado_em IS NULL";
  const qint64 devolvido = dlrValor(
      QStringLiteral("SELECT COALESCE(SUM(d.valor_total_centavos), 0) FROM devolucoes_venda d JOIN vendas v ON v.id = "
                     "d.venda_id WHERE %1 AND d.data_hora >= ? AND d.data_hora <= ?")
          .arg(QLatin1String(finalizada)),
      dia);
  const qint64 receita =
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(v.subtotal_centavos - v.desconto_centavos), 0) FROM vendas v WHERE "
                              "%1 AND v.data_hora >= ? AND v.data_hora <= ?")
                   .arg(QLatin1String(finalizada)),
               dia) -
      devolvido;
  // Runs a cost query, which must name its columns custo and unidades and take the day's two
  // bounds. The cost is rounded once, after the whole sum: 1.5 units at 333 make 499.5, which
  // becomes 500.
  const auto custoEUnidades = [&](const char* sql) {
    const DbRows r = dlrBanco()->rawQuery(QString::fromUtf8(sql).arg(QLatin1String(finalizada)), dia);
    return std::pair{std::llround(r.value(0).value(QStringLiteral("custo")).toDouble()),
                     r.value(0).value(QStringLiteral("unidades")).toDouble()};
  };
  // A stored cost of 0 counts as none: 2 units with a stored 0 and a product cost of 350 cost 700.
  // The LEFT JOIN keeps lines whose product row is missing; these use their stored cost, or 0
  // without one.
  const auto [custoVendido, vendidas] = custoEUnidades(
      "SELECT COALESCE(SUM(vi.quantidade * COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0)), "
      "0) AS custo, COALESCE(SUM(vi.quantidade), 0) AS unidades FROM venda_itens vi JOIN vendas v ON v.id = "
      "vi.venda_id LEFT JOIN produtos p ON p.id = vi.produto_id WHERE %1 AND v.data_hora >= ? AND v.data_hora <= ?");
  // Returned units are valued at the cost of the sale line they came from, so a later change to
  // the product's cost does not leave a difference between what was sold and what came back.
  // Without a sale line or a stored cost, the product's cost is used.
  const auto [custoDevolvido, devolvidas] = custoEUnidades(
      "SELECT COALESCE(SUM(di.quantidade_devolver * COALESCE(NULLIF(vi.preco_custo_centavos, 0), "
      "p.preco_custo_centavos, 0)), 0) AS custo, COALESCE(SUM(di.quantidade_devolver), 0) AS unidades FROM "
      "devolucao_itens di JOIN devolucoes_venda d ON d.id = di.devolucao_id JOIN vendas v ON v.id = d.venda_id LEFT "
      "JOIN venda_itens vi ON vi.id = di.venda_item_id LEFT JOIN produtos p ON p.id = di.produto_id WHERE %1 AND "
      "d.data_hora >= ? AND d.data_hora <= ?");
  // The order must follow the fields of DiaLiquido, since the initialisation goes by position.
  return {devolvido, receita, receita - (custoVendido - custoDevolvido), vendidas, devolvidas};
}

}  // namespace

namespace DiaDaLojaResumos {

// Recomputes the session's payment groups and drawer totals, waits for the dialog to agree, then
// compares row by row and card by card. Card 1 is the total sold, 2 the money in, 3 the money out
// and 0 the balance of the last two.
void conferirResumoDoCaixa(PdvResumoCaixaDialog* resumo, const QString& caixaId) {
  ASSERT_NE(resumo, nullptr);
  // the session's finished sales' payments, grouped by the method's kind: a receivable kind is
  // on account whatever its name says
  QHash<QString, qint64> porGrupo;
  // A set of sale ids, because the row counts sales and not payments. Two Pix payments of 1000 and
  // 500 on one sale give a count of 1 and a total of 1500; a sale split between Pix and cash
  // counts once in each group.
  QHash<QString, QSet<QString>> vendasPorGrupo;
  // The LEFT JOIN and the OUTRO default keep a payment whose method row or kind is missing, and
  // UPPER makes the kind comparisons below independent of case.
  for (const DbRow& r : dlrBanco()->rawQuery(
           QStringLiteral("SELECT v.id AS venda, vp.valor_centavos AS valor, UPPER(COALESCE(fp.tipo, 'OUTRO')) AS tipo "
                          "FROM venda_pagamentos vp JOIN vendas v ON v.id = vp.venda_id LEFT JOIN formas_pagamento fp "
                          "ON fp.id = vp.forma_pagamento_id WHERE v.caixa_id = ? AND v.status = 'FINALIZADA'"),
           {caixaId})) {
    const QString tipo = r.value(QStringLiteral("tipo")).toString();
    // The fallback for kinds not named below; it is not in the list of rows compared afterwards.
    QString grupo = QStringLiteral("Outras formas");
    if (TipoFormaPagamento::isCrediarioOuFiado(tipo))
      grupo = QStringLiteral("Fiado / A Prazo");
    else if (tipo == QLatin1String("PIX"))
      grupo = QStringLiteral("Pix");
    else if (tipo == QLatin1String("CREDITO") || tipo == QLatin1String("CARTAO_CREDITO"))
      grupo = QStringLiteral("Cartão de Crédito");
    else if (tipo == QLatin1String("DINHEIRO"))
      grupo = QStringLiteral("Dinheiro");
    else if (tipo == QLatin1String("DEBITO") || tipo == QLatin1String("CARTAO_DEBITO"))
      grupo = QStringLiteral("Cartão de Débito");
    porGrupo[grupo] += static_cast<qint64>(r.value(QStringLiteral("valor")).toDouble());
    vendasPorGrupo[grupo].insert(r.value(QStringLiteral("venda")).toString());
  }
  // A group without payments is compared too: the hashes then give an empty set and 0, so its row
  // must show a count of 0 and a formatted zero.
  const QList<const char*> grupos{"Pix", "Cartão de Crédito", "Dinheiro", "Cartão de Débito", "Fiado / A Prazo"};
  // The first label after the group's name holds the number of sales and the second the money,
  // hence the order of the pair.
  const auto confere = [&](const char* g) {
    const QString grupo = QString::fromUtf8(g);
    return dlrLinhaDoGrupo(resumo, grupo) == std::pair{QString::number(vendasPorGrupo.value(grupo).size()),
                                                       CurrencyFormatter::formatCentavos(porGrupo.value(grupo))};
  };
  // the dialog reloads the session as it opens
  (void)waitUntil([&] { return std::all_of(grupos.begin(), grupos.end(), confere); }, 10000);
  // Runs whether the wait succeeded or timed out, so that a mismatch names its group and shows
  // both texts.
  for (const char* g : grupos) {
    const QString grupo = QString::fromUtf8(g);
    const auto [quantidade, total] = dlrLinhaDoGrupo(resumo, grupo);
    EXPECT_EQ(total, CurrencyFormatter::formatCentavos(porGrupo.value(grupo))) << g;
    EXPECT_EQ(quantidade, QString::number(vendasPorGrupo.value(grupo).size())) << g;
  }
  // Taken from the sales' own totals and not from their payments, so it checks the card
  // independently of the groups above.
  EXPECT_EQ(resumo->textoCartao(1),
            CurrencyFormatter::formatCentavos(dlrValor(
                QStringLiteral("SELECT COALESCE(SUM(total_centavos), 0) FROM vendas WHERE caixa_id = ? AND status = "
                               "'FINALIZADA'"),
                {caixaId})));
  // the drawer's cards from its rows, after the day's cancellation and return: the cash that came
  // in (the cancelled sale's too) and what left it add up to the drawer
  const qint64 entradas =
      dlrValor(QStringLiteral("SELECT valor_abertura_centavos FROM caixas WHERE id = ?"), {caixaId}) +
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(vp.valor_centavos), 0) FROM venda_pagamentos vp JOIN vendas v ON "
                              "v.id = vp.venda_id JOIN formas_pagamento fp ON fp.id = vp.forma_pagamento_id WHERE "
                              "v.caixa_id = ? AND fp.tipo = 'DINHEIRO' AND v.status IN ('FINALIZADA', 'CANCELADA', "
                              "'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA')"),
               {caixaId}) +
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? "
                              "AND status = 'ATIVA' AND tipo IN ('SUPRIMENTO', 'RECEBIMENTO')"),
               {caixaId});
  // Only active movements count. The refund of a cancelled sale is an exit here, which balances
  // the sale's cash still counted among the entries.
  const qint64 saidas =
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? "
                              "AND status = 'ATIVA' AND tipo IN ('SANGRIA', 'DEVOLUCAO', 'ESTORNO', 'PAGAMENTO')"),
               {caixaId});
  // Without an active return the comparisons below could match and say nothing about how returns
  // reach the drawer.
  EXPECT_GT(dlrValor(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND tipo = "
                                    "'DEVOLUCAO' AND status = 'ATIVA'"),
                     {caixaId}),
            0);
  EXPECT_EQ(resumo->textoCartao(2), CurrencyFormatter::formatCentavos(entradas));
  EXPECT_EQ(resumo->textoCartao(3), CurrencyFormatter::formatCentavos(saidas));
  // With an opening of 10000, cash sales of 5000 and a supply of 2000, the entries are 17000; a
  // withdrawal of 3000 and a return of 500 make exits of 3500, so this card must show 13500.
  EXPECT_EQ(resumo->textoCartao(0), CurrencyFormatter::formatCentavos(entradas - saidas));
}

// Compares the cash book with the session's sales by number, by uniqueness and by amount, then
// with its drawer movements. No screen is involved, so nothing is waited for.
void conferirLivroCaixaDoDia(const QString& caixaId) {
  // every sale of the day whose money was taken at the counter is in the cash book once, the
  // cancelled one too (its refund is an exit of its own), with what was taken
  const qint64 vendas = dlrValor(
      QStringLiteral("SELECT COUNT(*) FROM vendas v WHERE v.caixa_id = ? AND v.status IN ('FINALIZADA', 'CANCELADA', "
                     "'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA') AND v.total_centavos > (SELECT "
                     "COALESCE(SUM(cr.valor_centavos), 0) FROM contas_receber cr WHERE cr.venda_id = v.id)"),
      {caixaId});
  // Two zero counts would also be equal, so the next check means something only when there are
  // sales.
  EXPECT_GT(vendas, 0);
  // A sale wholly on account is not expected in the book: a total of 5000 with receivables of 5000
  // took nothing at the counter. With receivables of 2000 it is expected once, for 3000.
  EXPECT_EQ(dlrValor(QStringLiteral("SELECT COUNT(*) FROM livro_caixa lc JOIN vendas v ON v.id = lc.origem_id WHERE "
                                    "lc.origem = 'VENDA_PDV' AND v.caixa_id = ? AND lc.deletado_em IS NULL"),
                     {caixaId}),
            vendas);
  // Equal counts could hide one sale entered twice and another left out. This looks at the whole
  // book, not just this session.
  EXPECT_EQ(dlrValor(QStringLiteral("SELECT COUNT(*) FROM (SELECT origem_id FROM livro_caixa WHERE origem = "
                                    "'VENDA_PDV' GROUP BY origem_id HAVING COUNT(*) > 1) x")),
            0);
  // Sales wholly on account need no filter here, as each adds 0 to the sum.
  EXPECT_EQ(
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(lc.valor_centavos), 0) FROM livro_caixa lc JOIN vendas v ON "
                              "v.id = lc.origem_id WHERE lc.origem = 'VENDA_PDV' AND v.caixa_id = ?"),
               {caixaId}),
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(v.total_centavos - (SELECT COALESCE(SUM(cr.valor_centavos), 0) "
                              "FROM contas_receber cr WHERE cr.venda_id = v.id)), 0) FROM vendas v WHERE "
                              "v.caixa_id = ? AND v.status IN ('FINALIZADA', 'CANCELADA', "
                              "'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA')"),
               {caixaId}));
  // the drawer's supplies, withdrawals and the cancellation's cash refund, each once
  EXPECT_EQ(dlrValor(QStringLiteral("SELECT COUNT(*) FROM livro_caixa lc JOIN movimentacoes_caixa m ON m.id = "
                                    "lc.origem_id WHERE m.caixa_id = ? AND lc.origem IN ('SANGRIA_CAIXA', "
                                    "'SUPRIMENTO_CAIXA', 'ESTORNO_VENDA')"),
                     {caixaId}),
            dlrValor(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' "
                                    "AND (tipo IN ('SANGRIA', 'SUPRIMENTO') OR (tipo = 'DEVOLUCAO' AND "
                                    "referencia_tipo = 'VENDA'))"),
                     {caixaId}));
}

// Needs a history screen that exists; it leaves an open sale's detail, then compares the count and
// the amount of cancelled or returned sales with the list's cards.
void conferirContadoresDoHistorico(VendasHistoricoScreen* vendas) {
  ASSERT_NE(vendas, nullptr);
  if (vendas->detalhe()) vendas->fecharDetalhe();  // back to the list, as its back button does
  // An assertion and not an expectation, because the code below uses the list without testing it
  // for null.
  ASSERT_TRUE(waitUntil([&] { return vendas->lista() != nullptr && vendas->lista()->isVisible(); }));
  // a cancelled sale was finished (its payments) or went through a cancellation run; a
  // discarded draft has neither and is no sale
  const qint64 canceladas = dlrValor(QStringLiteral(
      "SELECT COUNT(*) FROM vendas v WHERE v.status = 'CANCELADA' AND (EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE "
      "vp.venda_id = v.id) OR EXISTS (SELECT 1 FROM sale_cancellations sc WHERE sc.sale_id = v.id))"));
  // EXISTS counts a sale once however many returns it had, and the status keeps cancelled sales
  // out, so none is counted in both numbers.
  const qint64 comDevolucao = dlrValor(QStringLiteral(
      "SELECT COUNT(*) FROM vendas v WHERE v.status = 'FINALIZADA' AND EXISTS (SELECT 1 FROM devolucoes_venda d WHERE "
      "d.venda_id = v.id)"));
  // Cancelled sales count with their full total and returns with their own value. One sale of 5000
  // cancelled and another with returns of 300 and 200 give a count of 2 and an amount of 5500.
  const qint64 valor =
      dlrValor(QStringLiteral(
          "SELECT COALESCE(SUM(total_centavos), 0) FROM vendas v WHERE v.status = 'CANCELADA' AND (EXISTS (SELECT 1 "
          "FROM venda_pagamentos vp WHERE vp.venda_id = v.id) OR EXISTS (SELECT 1 FROM sale_cancellations sc WHERE "
          "sc.sale_id = v.id))")) +
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(valor_total_centavos), 0) FROM devolucoes_venda"));
  EXPECT_GT(canceladas, 0);
  // the list reloads by itself after the cancellation and the return
  const QStringList esperado{QString::number(canceladas + comDevolucao), CurrencyFormatter::formatCentavos(valor)};
  // The fifth and sixth card texts are the count and the amount. They are compared together, so a
  // moment when only one of them has been updated does not pass.
  EXPECT_TRUE(waitUntil([&] { return vendas->lista()->cartoesTexto().mid(4, 2) == esperado; }, 10000))
      << vendas->lista()->cartoesTexto().join(QStringLiteral(" | ")).toStdString() << " / "
      << esperado.join(QStringLiteral(" | ")).toStdString();
}

// Checks that the stock card follows the database both by itself and after the reload button, then
// that the panel's revenue and profit lines equal the day's net figures.
void conferirPainel(DashboardScreen* painel) {
  ASSERT_NE(painel, nullptr);
  // Each product's value is rounded before the sum, so that fractional stock gives whole cents:
  // 1.5 units at a cost of 333 count as 500.
  const QString estoque = CurrencyFormatter::formatCentavos(
      dlrValor(QStringLiteral("SELECT COALESCE(SUM(ROUND(estoque * preco_custo_centavos)), 0) FROM produtos WHERE "
                              "deletado_em IS NULL AND ativo = 1")));
  // Any label with exactly this text is enough. While the panel is loading or has no content the
  // answer is false, which also keeps the search off a null widget.
  const auto mostra = [&] {
    if (painel->isCarregando() || !painel->conteudo()) return false;
    for (QLabel* l : painel->conteudo()->findChildren<QLabel*>())
      if (l->text() == estoque) return true;
    return false;
  };
  // the purchase's receipt raised the stock: the card follows without its refresh button
  EXPECT_TRUE(waitUntil(mostra, 15000)) << "before a refresh, the stock card does not show " << estoque.toStdString();
  auto* recarregar = painel->findChild<QAbstractButton*>(QStringLiteral("dashboardRecarregar"));
  ASSERT_NE(recarregar, nullptr);
  recarregar->click();
  EXPECT_TRUE(waitUntil(mostra, 15000)) << "the stock card does not show " << estoque.toStdString();
  // the day's one profit on the panel's own line, the partial return in it (the purchase since
  // changed a cost, not what was sold)
  const DiaLiquido dia = dlrDiaLiquido();
  // The day must hold a return, or the two lines would match without showing that returns are
  // deducted.
  ASSERT_GT(dia.devolvido, 0);
  // The lookup goes by object name, a prefix plus the line's caption, read as UTF-8 because
  // captions have accents. A label that is not found gives an empty text, so the comparison fails
  // without a null access.
  const auto linha = [&](const char* rotulo) {
    const auto* l = painel->conteudo()->findChild<QLabel*>(QStringLiteral("dashboardFin_") + QString::fromUtf8(rotulo));
    return l ? l->text() : QString();
  };
  EXPECT_EQ(linha("Receita Líquida").toStdString(), CurrencyFormatter::formatCentavos(dia.receita).toStdString());
  EXPECT_EQ(linha("(=) Lucro Bruto").toStdString(), CurrencyFormatter::formatCentavos(dia.lucro).toStdString());
}

// Runs after the session is closed, since it reads the card total stored on its row. From there it
// goes through the cash flow, the income statement, sales by product, the printed listing and the
// ABC curve, with one map of profit per product serving the last three.
void conferirFechamentoERelatorios(const QString& caixaId) {
  // the closed session's card money: no receivable among it
  EXPECT_EQ(dlrValor(QStringLiteral("SELECT total_credito_centavos FROM caixas WHERE id = ?"), {caixaId}),
            dlrValor(QStringLiteral(
                         "SELECT COALESCE(SUM(vp.valor_centavos), 0) FROM venda_pagamentos vp JOIN vendas v ON v.id = "
                         "vp.venda_id JOIN formas_pagamento fp ON fp.id = vp.forma_pagamento_id WHERE v.caixa_id = ? "
                         "AND v.status = 'FINALIZADA' AND UPPER(fp.tipo) IN ('CREDITO', 'CARTAO_CREDITO')"),
                     {caixaId}));

  // today's cash-flow opening: the accounts' balances less what their own entries moved today
  const QDate hoje = QDate::currentDate();
  const QString desde = DateFormatter::toIsoString(dlrInicioDoDia());
  const qint64 saldos = dlrValor(
      QStringLiteral("SELECT COALESCE(SUM(saldo_atual_centavos), 0) FROM locais_conta WHERE deletado_em IS NULL"));
  // There is no upper bound: the balances are current ones, so everything entered from today's
  // midnight on has to be taken back out to reach the opening.
  const qint64 movido = dlrValor(
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos WHEN tipo = 'SAIDA' THEN "
                     "-valor_centavos ELSE 0 END), 0) FROM livro_caixa WHERE deletado_em IS NULL AND data_movimento >= "
                     "? AND local_conta_id IN (SELECT id FROM locais_conta WHERE deletado_em IS NULL)"),
      {desde});
  // and the drawer's entries (the counter's, of no account) of the days before
  const qint64 gaveta = dlrValor(
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos WHEN tipo = 'SAIDA' THEN "
                     "-valor_centavos ELSE 0 END), 0) FROM livro_caixa WHERE deletado_em IS NULL AND data_movimento < "
                     "? AND (local_conta_id IS NULL OR local_conta_id = '')"),
      {desde});
  // With balances of 50000, 8000 moved since midnight and a drawer net of -1000 from the days
  // before, the opening must be 50000 - 8000 - 1000 = 41000.
  EXPECT_EQ(FluxoCaixaService(dlrBanco()).calcularFluxoCaixa(hoje, hoje, std::nullopt).saldoInicialCentavos,
            saldos - movido + gaveta);
  // today's counter sales are among the day's entries: the cash book's own sum of the day
  const qint64 entradasDoDia =
      dlrValor(QStringLiteral(
                   "SELECT COALESCE(SUM(valor_centavos), 0) FROM livro_caixa WHERE deletado_em IS NULL AND tipo = "
                   "'ENTRADA' AND data_movimento >= ? AND data_movimento <= ? AND (local_conta_id IS NULL OR "
                   "local_conta_id = '' OR local_conta_id IN (SELECT id FROM locais_conta WHERE deletado_em IS NULL))"),
               {desde, DateFormatter::toIsoString(dlrFimDoDia())});
  const FluxoCaixaPeriodoModel doDia = FluxoCaixaService(dlrBanco()).calcularFluxoCaixa(hoje, hoje, std::nullopt);
  // One day asked for gives one item; the assertion protects the access by index that follows.
  ASSERT_EQ(doDia.itens.size(), 1);
  EXPECT_EQ(doDia.itens[0].entradasRealizadasCentavos, entradasDoDia);

  // the income statement: the lines' stored costs less the returned units' own
  const QString vendido =
      QStringLiteral(
          "SELECT COALESCE(SUM(%1), 0) FROM venda_itens vi JOIN vendas v ON v.id = vi.venda_id LEFT "
          "JOIN produtos p ON p.id = vi.produto_id WHERE v.status = 'FINALIZADA' AND v.deletado_em IS "
          "NULL AND v.data_hora >= ? AND v.data_hora <= ?")
          .arg(QLatin1String(kDlrCustoDaLinha));
  const QVariantList dia{DateFormatter::toIsoString(dlrInicioDoDia()), DateFormatter::toIsoString(dlrFimDoDia())};
  const qint64 devolvido = dlrValor(
      QStringLiteral("SELECT COALESCE(SUM(di.quantidade_devolver * COALESCE(NULLIF(vi.preco_custo_centavos, 0), "
                     "p.preco_custo_centavos, 0)), 0) FROM devolucao_itens di JOIN devolucoes_venda d ON d.id = "
                     "di.devolucao_id LEFT JOIN venda_itens vi ON vi.id = di.venda_item_id LEFT JOIN produtos p ON "
                     "p.id = di.produto_id JOIN vendas v ON v.id = d.venda_id WHERE v.status = 'FINALIZADA' AND "
                     "v.deletado_em IS NULL AND d.data_hora >= ? AND d.data_hora <= ?"),
      dia);
  // Net cost of goods sold: the lines sold today less the units returned today, each at its line's
  // cost.
  const qint64 cmv = dlrValor(vendido, dia) - devolvido;
  EXPECT_GT(devolvido, 0);  // the day returned the beans
  const DreDemonstrativoModel dre =
      DreService(dlrBanco()).calcularDre(dlrInicioDoDia(), dlrFimDoDia(), QStringLiteral("COMPETENCIA"));
  EXPECT_EQ(dre.linha(QStringLiteral("4.1"))->valorCentavos, cmv);
  // This ties profit to the statement's own revenue, so it does not check that revenue;
  // conferirLucroDoDia compares the profit with a figure taken from the rows.
  EXPECT_EQ(dre.lucroBrutoCentavos, dre.receitaLiquidaCentavos - cmv);

  // sales by product and the ABC curve: each product's profit from its lines' stored costs, the
  // returned lines' value and cost given back
  QHash<QString, qint64> lucro;
  // Returns go in first, as subtractions. The index operator starts a product at 0, so one
  // returned today but not sold today still gets an entry. Three units sold at 500 with a cost of
  // 300 make 600; one returned takes off 500 - 300 = 200 and leaves 400.
  for (const DbRow& r : dlrBanco()->rawQuery(
           QStringLiteral("SELECT di.produto_id AS id, SUM(di.total_centavos) - SUM(di.quantidade_devolver * "
                          "COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0)) AS lucro FROM "
                          "devolucao_itens di JOIN devolucoes_venda d ON d.id = di.devolucao_id JOIN vendas v ON v.id "
                          "= d.venda_id LEFT JOIN venda_itens vi ON vi.id = di.venda_item_id LEFT JOIN produtos p ON "
                          "p.id = di.produto_id WHERE v.status = 'FINALIZADA' AND v.deletado_em IS NULL AND "
                          "d.data_hora >= ? AND d.data_hora <= ? GROUP BY di.produto_id"),
           dia))
    lucro[r.value(QStringLiteral("id")).toString()] -= std::llround(r.value(QStringLiteral("lucro")).toDouble());
  // Adds the sales to the same map. Rounding is done per product, once for its returns and once
  // for its sales.
  for (const DbRow& r : dlrBanco()->rawQuery(
           QStringLiteral("SELECT vi.produto_id AS id, SUM(vi.total_centavos) - SUM(%1) AS lucro FROM venda_itens vi "
                          "JOIN vendas v ON v.id = vi.venda_id LEFT JOIN produtos p ON p.id = vi.produto_id WHERE "
                          "v.status = 'FINALIZADA' AND v.deletado_em IS NULL AND v.data_hora >= ? AND v.data_hora <= ? "
                          "GROUP BY vi.produto_id")
               .arg(QLatin1String(kDlrCustoDaLinha)),
           dia))
    lucro[r.value(QStringLiteral("id")).toString()] += std::llround(r.value(QStringLiteral("lucro")).toDouble());
  ASSERT_FALSE(lucro.isEmpty());
  const QList<RelatorioProdutoMaisVendido> porProduto =
      RelatorioRepository(dlrBanco()).getProdutosMaisVendidos(dlrInicioDoDia(), dlrFimDoDia());
  // The loop below visits only the products the report lists, so the equal sizes are what shows
  // that none is left out.
  ASSERT_EQ(porProduto.size(), lucro.size());
  for (const RelatorioProdutoMaisVendido& p : porProduto)
    EXPECT_EQ(p.lucroBrutoCentavos, lucro.value(p.produtoId)) << p.descricaoProduto.toStdString();
  // the listing the PDF and the spreadsheet print: the same profits
  RelatorioProvider relatorios(dlrBanco());
  // Type and period must be set before the load, which works on the active report.
  relatorios.setTipoAtivo(TipoRelatorio::vendasProduto);
  relatorios.setPeriodo(PeriodoRelatorio::hoje);
  // The spy is attached before the load starts, so a signal sent during the call itself is still
  // recorded.
  QSignalSpy carregado(&relatorios, &RelatorioProvider::carregamentoConcluido);
  relatorios.carregarRelatorioAtual();
  // wait() looks only for a new signal, so the count is tested first; otherwise a load that had
  // already finished would run into the timeout.
  ASSERT_TRUE(carregado.count() > 0 || carregado.wait(15000));
  const ExportService::Listagem listagem = listagemRelatorio(relatorios);
  // The column is found by its heading and not by a fixed position; the assertion below keeps a -1
  // from being used as an index.
  const qsizetype colunaLucro = listagem.colunas.indexOf(QStringLiteral("Lucro Bruto"));
  ASSERT_GE(colunaLucro, 0);
  QStringList impressos, esperados;
  for (const QStringList& l : listagem.linhas) impressos << l.at(colunaLucro);
  // The expected texts follow the provider's own order of products, so the comparison covers the
  // order of the rows as well as the amounts.
  for (const RelatorioProdutoMaisVendido& p : relatorios.maisVendidos())
    esperados << RelatorioFormato::dinheiro(lucro.value(p.produtoId));
  EXPECT_EQ(impressos, esperados);
  const CurvaAbcResumoModel abc =
      CurvaAbcService(dlrBanco())
          .calcularCurvaAbcProdutos(std::nullopt, QStringLiteral("FATURAMENTO"), dlrInicioDoDia(), dlrFimDoDia());
  // As with the report by product, the equal sizes rule out a missing product.
  ASSERT_EQ(abc.itens.size(), lucro.size());
  for (const CurvaAbcItemModel& i : abc.itens)
    EXPECT_EQ(i.lucroCentavos, lucro.value(i.id)) << i.descricao.toStdString();
}

// Holds the income statement, the dashboard, the report by product and the ABC curve to a single
// profit, the one dlrDiaLiquido works out from the rows. Profits are compared as formatted text,
// that is, as a user reads them.
void conferirLucroDoDia() {
  const DiaLiquido dia = dlrDiaLiquido();
  ASSERT_GT(dia.devolvido, 0);
  const qint64 receita = dia.receita;
  const double vendidas = dia.vendidas;
  const double devolvidas = dia.devolvidas;
  const QString esperado = CurrencyFormatter::formatCentavos(dia.lucro);

  const DreDemonstrativoModel dre =
      DreService(dlrBanco()).calcularDre(dlrInicioDoDia(), dlrFimDoDia(), QStringLiteral("COMPETENCIA"));
  EXPECT_EQ(CurrencyFormatter::formatCentavos(dre.lucroBrutoCentavos), esperado);

  // the dashboard of today: its revenue, the items sold as the sales history counts them (the
  // lines of the finished sales) and profit
  const DashboardDados painel = DashboardDadosService(dlrBanco()).carregar(DashboardPeriodo::hoje, QColor(), {});
  EXPECT_EQ(painel.faturamentoCentavos, receita);
  // This counts sale lines, not units, and returns take nothing off: a line of 3 units with 1
  // returned still counts as 1. The -1 makes the check fail if the query gives no value.
  EXPECT_DOUBLE_EQ(
      painel.qtdItens,
      double(dlrBanco()
                 ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens vi INNER JOIN vendas v ON "
                                                "v.id = vi.venda_id WHERE v.status = 'FINALIZADA' AND "
                                                "v.deletado_em IS NULL AND v.data_hora >= ?"),
                                 {DateFormatter::toIsoString(dlrInicioDoDia())})
                 .value_or(-1)));
  EXPECT_EQ(CurrencyFormatter::formatCentavos(painel.lucroBrutoCentavos), esperado);

  // "Vendas por produto" as the screen loads it: the header's revenue is its lines' sum
  RelatorioProvider relatorios(dlrBanco());
  relatorios.setTipoAtivo(TipoRelatorio::vendasProduto);
  relatorios.setPeriodo(PeriodoRelatorio::hoje);
  QSignalSpy carregado(&relatorios, &RelatorioProvider::carregamentoConcluido);
  relatorios.carregarRelatorioAtual();
  ASSERT_TRUE(carregado.count() > 0 || carregado.wait(15000));
  qint64 linhas = 0, lucroDasLinhas = 0;
  double unidades = 0;
  // Adds up the lines to compare them with the header and with the day; a total that is right in
  // only one of the two places shows up.
  for (const RelatorioProdutoMaisVendido& p : relatorios.maisVendidos()) {
    linhas += p.totalFaturamentoCentavos;
    lucroDasLinhas += p.lucroBrutoCentavos;
    unidades += p.totalQuantidade;
  }
  EXPECT_EQ(relatorios.kpis().faturamentoCentavos, receita);
  // The day's revenue has the discounts taken out, so the lines must carry the sales' discounts
  // too, or their sum would come out higher.
  EXPECT_EQ(linhas, receita);
  // Units here are net of returns, unlike the dashboard's count of lines above.
  EXPECT_DOUBLE_EQ(unidades, vendidas - devolvidas);
  EXPECT_EQ(CurrencyFormatter::formatCentavos(lucroDasLinhas), esperado);

  const CurvaAbcResumoModel abc =
      CurvaAbcService(dlrBanco())
          .calcularCurvaAbcProdutos(std::nullopt, QStringLiteral("FATURAMENTO"), dlrInicioDoDia(), dlrFimDoDia());
  EXPECT_EQ(abc.faturamentoTotalFormatado(), CurrencyFormatter::formatCentavos(receita));
  EXPECT_EQ(abc.lucroTotalFormatado(), esperado);
}

// Opens the ABC curve and the income statement through the main layout and looks for the day's
// profit in their visible labels. The screens show the month, so the match holds only while the
// database has no sales or returns from its other days.
void conferirLucroNasTelas(MainLayout* layout) {
  ASSERT_NE(layout, nullptr);
  const DiaLiquido dia = dlrDiaLiquido();
  ASSERT_GT(dia.devolvido, 0);
  const QString esperado = CurrencyFormatter::formatCentavos(dia.lucro);
  // this month's screens, as they open: the file holds this day's sales only
  layout->navegarPara(QStringLiteral("rel_curva_abc"));
  CurvaAbcScreen* abc = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        // Looked up again on every poll, since the screen may not exist yet when navigation
        // returns. Loading must also be over and a result present before its labels mean anything.
        abc = layout->findChild<CurvaAbcScreen*>();
        return abc && abc->isVisible() && !abc->carregando() && abc->resumo();
      },
      15000));
  // The opening bracket ends the match right after the amount, so the amount cannot match as the
  // beginning of a longer text.
  const QString lucroAbc = QStringLiteral("Lucro Total: ") + esperado + QStringLiteral(" (");
  // Hidden labels are skipped, so a text left on a part that is not shown does not count.
  const auto mostra = [](QWidget* raiz, const QString& trecho) {
    for (const QLabel* l : raiz->findChildren<QLabel*>())
      if (l->isVisible() && l->text().contains(trecho)) return true;
    return false;
  };
  EXPECT_TRUE(waitUntil([&] { return mostra(abc, lucroAbc); })) << lucroAbc.toStdString();
  layout->navegarPara(QStringLiteral("fin_dre"));
  DreScreen* dre = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        dre = layout->findChild<DreScreen*>();
        return dre && dre->isVisible() && !dre->carregando() && dre->demonstrativo();
      },
      15000));
  // An absent or hidden label gives an empty text, which lets the wait go on polling.
  const auto valorBruto = [&] {
    const auto* l = dre->findChild<QLabel*>(QStringLiteral("dreKpiBrutoValor"));
    return l && l->isVisible() ? l->text() : QString();
  };
  EXPECT_TRUE(waitUntil([&] { return valorBruto() == esperado; }))
      << valorBruto().toStdString() << " / " << esperado.toStdString();
}

// Checks that next month opens with the balance this month is projected to close at, first in the
// service and then on the screen.
void conferirFluxoDeDoisMeses(MainLayout* layout) {
  ASSERT_NE(layout, nullptr);
  const QDate hoje = QDate::currentDate();
  const QDate primeiro(hoje.year(), hoje.month(), 1);
  FluxoCaixaService fluxo(dlrBanco());
  // The first of the next month less one day is the last day of this one, whatever its length:
  // from 1 February, 1 March less a day gives 28 or 29 February.
  const FluxoCaixaPeriodoModel mes =
      fluxo.calcularFluxoCaixa(primeiro, primeiro.addMonths(1).addDays(-1), std::nullopt);
  const FluxoCaixaPeriodoModel seguinte =
      fluxo.calcularFluxoCaixa(primeiro.addMonths(1), primeiro.addMonths(2).addDays(-1), std::nullopt);
  // the day's refund from the drawer is in no account: in neither month's rows nor openings
  EXPECT_GT(dlrValor(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE local_conta_id IS NULL")), 0);
  // This one text is the reference for the next month's opening in the service and for both cards
  // on the screen.
  const QString fechamento = CurrencyFormatter::formatCentavos(mes.saldoFinalProjetadoCentavos());
  EXPECT_EQ(CurrencyFormatter::formatCentavos(seguinte.saldoInicialCentavos), fechamento);

  // and on the screen: this month's projected close, then "Mês Seguinte" picked in its period
  // drop-down opens at it
  layout->navegarPara(QStringLiteral("fin_fluxo_caixa"));
  FluxoCaixaScreen* tela = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        tela = layout->findChild<FluxoCaixaScreen*>();
        return tela && tela->isVisible() && !tela->carregando() && tela->resultado();
      },
      15000));
  const auto cartao = [&](const char* nome) {
    const auto* l = tela->findChild<QLabel*>(QString::fromLatin1(nome));
    return l && l->isVisible() ? l->text() : QString();
  };
  // Tells which period is on show by the start date in the label's opening words; the rest of the
  // label is not examined.
  const auto periodo = [&](const QDate& inicio) {
    const QString trecho = QStringLiteral("Período: ") + inicio.toString(QStringLiteral("dd/MM/yyyy"));
    for (const QLabel* l : tela->findChildren<QLabel*>())
      if (l->isVisible() && l->text().startsWith(trecho)) return true;
    return false;
  };
  // Waits for the current month to be on show, so that the closing card is not read from another
  // period.
  ASSERT_TRUE(waitUntil([&] { return periodo(primeiro); }));
  EXPECT_TRUE(waitUntil([&] { return cartao("fluxoSaldoFinalValor") == fechamento; }))
      << cartao("fluxoSaldoFinalValor").toStdString() << " / " << fechamento.toStdString();
  auto* escolha = tela->findChild<AppDropdown*>(QStringLiteral("fluxoPeriodo"));
  ASSERT_NE(escolha, nullptr);
  auto* combo = escolha->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setFocus(Qt::TabFocusReason);
  // Moves down the list by key presses until the wanted entry is current. The limit of count()
  // presses ends the loop if that entry is not there, and the wait below then fails and prints the
  // entry reached.
  for (int i = 0; i < combo->count() && combo->currentData().toString() != QLatin1String("MES_SEGUINTE"); ++i)
    QTest::keyClick(combo, Qt::Key_Down);
  // Both conditions are needed: the period label alone could change before the new month's figures
  // have loaded, and the opening card would still show the old ones.
  ASSERT_TRUE(waitUntil([&] { return periodo(primeiro.addMonths(1)) && !tela->carregando(); }))
      << combo->currentData().toString().toStdString();
  EXPECT_TRUE(waitUntil([&] { return cartao("fluxoSaldoInicialValor") == fechamento; }))
      << cartao("fluxoSaldoInicialValor").toStdString() << " / " << fechamento.toStdString();
}

}  // namespace DiaDaLojaResumos
