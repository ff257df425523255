/*
 * Builds the income statement of a period from the stored records and lists the entries behind a
 * chosen line of it. calcularDre sums sales, returns, taxes, costs, card fees, payables and
 * settlements, then derives each result line from the ones before it. obterLancamentosDetalhados
 * takes a line code and reads the rows behind that line. Both check access first, turn the period
 * into the same pair of bounds and share the filter strings, dreDespesas and classificarDespesa,
 * so a change to one of these moves the statement and its listing together. Amounts are integers
 * in centavos.
 */
#include "services/financeiro/dre_service.h"

#include "models/relatorio_model.h"

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/despesa_operacional_sql.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// Every period is half-open, [start, next start): the arguments are the start and the end as
// DateFormatter::fimExclusivo gives it, so no instant falls between two months.
const QString kFiltroVenda =
    QStringLiteral("v.status = 'FINALIZADA' AND v.deletado_em IS NULL AND v.data_hora >= ? AND v.data_hora < ?");

// A return counts against the revenue only while its sale is still counted: a total return
// cancels the sale, which then leaves the revenue by itself.
const QString kFiltroDevolucao = QStringLiteral(
    "d.data_hora >= ? AND d.data_hora < ? AND EXISTS (SELECT 1 FROM vendas v WHERE v.id = d.venda_id AND "
    "v.status = 'FINALIZADA' AND v.deletado_em IS NULL)");

// The columns carry no table alias, so this filter fits only a query where fiscal_documento is the
// sole source of these names.
const QString kFiltroFiscal =
    QStringLiteral("UPPER(status_fiscal) IN ('AUTORIZADO', 'AUTORIZADA') AND data_emissao >= ? AND data_emissao < ?");

const QString kFiltroJurosRecebidos = QStringLiteral(
    "b.tipo = 'RECEBER' AND b.status = 'EFETIVADA' AND b.juros_multa_centavos > 0 AND b.data_baixa >= ? AND "
    "b.data_baixa < ?");

// The settlements of payables in force in the period: what was paid (interest included,
// discount left out), their interest and their discounts.
const QString kFiltroBaixasPagar =
    QStringLiteral("b.tipo = 'PAGAR' AND b.status = 'EFETIVADA' AND b.data_baixa >= ? AND b.data_baixa < ?");

// Stock that left as a loss, at its cost, on the day the loss took effect.
const QString kSqlPerdas = QStringLiteral(
    "SELECT SUM(a.valor_total_custo_centavos) AS total FROM ajustes_estoque a WHERE a.status = 'CONFIRMED' AND "
    "a.tipo IN ('PERDA', 'AVARIA', 'VENCIMENTO', 'QUEBRA', 'FURTO') AND COALESCE(a.confirmed_at, a.created_at) >= ? "
    "AND COALESCE(a.confirmed_at, a.created_at) < ?");

// Running totals of the period's payables by statement line: vendas feeds 6.1, administrativas
// 6.3, pessoal 6.4, outras 6.5 and financeiras 8.2. The last one stays out of the operating
// expenses.
struct Classes {
  qint64 vendas = 0, administrativas = 0, pessoal = 0, financeiras = 0, outras = 0;
};

// Decomposition splits an accented letter into its base letter and a combining mark, and the loop
// drops the marks: "Comissão" becomes "COMISSAO". The keywords in classificarDespesa are written
// in this form and would miss accented or lower-case names without it.
QString dreSemAcento(const QString& s) {
  const QString d = s.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(d.size());
  for (const QChar c : d)
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  return out.toUpper();
}

bool dreNoGrupo(const QString& codigo, const char* grupo) {
  const QString g = QString::fromLatin1(grupo);
  return codigo == g || codigo.startsWith(g + QLatin1Char('.'));
}

// Plain substring search, so a keyword can be a word stem: "BANC" finds both "BANCO" and "TARIFA
// BANCARIA". The text must already have gone through dreSemAcento.
bool dreContem(const QString& texto, std::initializer_list<const char*> palavras) {
  for (const char* p : palavras)
    if (texto.contains(QLatin1String(p))) return true;
  return false;
}

// A base of zero or less gives 0 instead of a division by zero. Otherwise 2500 over 10000 gives
// 25.0, and a negative value keeps its sign.
double drePercentual(qint64 valor, qint64 base) {
  return base < 1 ? 0.0 : static_cast<double>(valor) / static_cast<double>(base) * 100.0;
}

// Null and empty text both come out as an empty string, which the fallbacks in
// obterLancamentosDetalhados rely on.
QString dreTexto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The operating expenses of the period under the regime, one row per payable (accrual: by its
// due date, at face value) or per settlement (cash: by the day it was paid, at the amount of
// the title it settled: what was paid less its interest, plus its discount; a payable marked
// paid with no settlement rows at face value on its payment day), with the columns id,
// documento_numero, data, descricao, fornecedor_nome, valor_centavos, status, conta_nome and
// conta_codigo. Goods for resale and refunds are no expense (DespesaOperacional).
struct DreDespesas {
  // A whole SELECT without ORDER BY or LIMIT, meant to be wrapped as a subquery. args must hold
  // one value for each placeholder, in the order they appear in the text.
  QString sql;
  QVariantList args;
};

// Only the exact text CAIXA selects the cash regime; any other value, an empty one included, gives
// the accrual query. Both callers take the sql and args together and wrap the query under the
// alias e, so its column names must stay the same in both regimes.
DreDespesas dreDespesas(const QString& regime, const QVariantList& periodo) {
  const QString comuns = QStringLiteral(
      "cp.documento_numero, cp.descricao, cp.fornecedor_nome, cp.status, pc.nome AS conta_nome, pc.codigo AS "
      "conta_codigo");
  // COALESCE matters for a payable with a null status: comparing NULL with 'CANCELADO' yields
  // NULL, which would drop the row from the expenses.
  const QString base = QStringLiteral(
                           " FROM contas_pagar cp LEFT JOIN plano_contas pc ON pc.id = cp.plano_conta_id WHERE "
                           "cp.deletado_em IS NULL AND COALESCE(cp.status, '') <> 'CANCELADO' AND ") +
                       DespesaOperacional::condicao();
  DreDespesas d;
  if (regime != QLatin1String("CAIXA")) {
    d.sql = QStringLiteral("SELECT cp.id AS id, cp.data_vencimento AS data, cp.valor_centavos AS valor_centavos, ") +
            comuns + base + QStringLiteral(" AND cp.data_vencimento >= ? AND cp.data_vencimento < ?");
    d.args = periodo;
    return d;
  }
  d.sql = QStringLiteral(
              "SELECT b.id AS id, b.data_baixa AS data, b.valor_pago_centavos - b.juros_multa_centavos + "
              "b.desconto_centavos AS valor_centavos, ") +
          comuns +
          QStringLiteral(
              " FROM titulo_baixas b JOIN contas_pagar cp ON cp.id = b.titulo_id LEFT JOIN plano_contas pc ON pc.id "
              "= cp.plano_conta_id WHERE cp.deletado_em IS NULL AND ") +
          DespesaOperacional::condicao() + QStringLiteral(" AND ") + kFiltroBaixasPagar +
          QStringLiteral(" UNION ALL SELECT cp.id, cp.data_pagamento, cp.valor_centavos, ") + comuns + base +
          QStringLiteral(
              " AND cp.status = 'PAGO' AND cp.data_pagamento >= ? AND cp.data_pagamento < ? AND NOT "
              "EXISTS (SELECT 1 FROM titulo_baixas bx WHERE bx.titulo_id = cp.id)");
  // The union has four placeholders, start and end for the settlements and then start and end for
  // the payables without them, so the period is passed twice.
  d.args = periodo + periodo;
  return d;
}

// The base is the net revenue in each call, so the percentages of all lines compare with one
// another. Callers pass deductions and expenses as positive amounts; the "(-)" in the label and
// the tendency tell that they subtract.
DreLinhaModel dreLinha(const char* codigo, const char* descricao, qint64 valor, qint64 base, bool total = false,
                       bool destaque = false, const QString& tendencia = QStringLiteral("NEUTRO")) {
  DreLinhaModel l;
  l.codigo = QString::fromLatin1(codigo);
  // The labels hold accented letters in UTF-8, which fromLatin1 would break into wrong characters;
  // the codes are plain digits and dots.
  l.descricao = QString::fromUtf8(descricao);
  l.valorCentavos = valor;
  l.percentualVertical = drePercentual(valor, base);
  l.totalizador = total;
  l.destaque = destaque;
  l.tendencia = tendencia;
  return l;
}

// Zero counts as POSITIVO, so a period that breaks exactly even is not marked as a loss.
QString dreSinal(qint64 v) { return v < 0 ? QStringLiteral("NEGATIVO") : QStringLiteral("POSITIVO"); }

// A source's sum. A table this file does not hold yet has nothing to add; a query that fails
// fails the statement: a missing cost read as 0 would show the whole revenue as profit.
qint64 dreSoma(DatabaseExecutor& db, const char* fonte, const char* tabela, const QString& sql,
               const QVariantList& args) {
  // The test comes before the query because a SELECT on an absent table would throw and, through
  // the catch below, fail the statement.
  if (!db.hasTable(QString::fromLatin1(tabela))) return 0;
  try {
    const DbRows r = db.rawQuery(sql, args);
    // The query must return its sum in a column named total; only the first row is read.
    return r.isEmpty() ? 0 : DreService::asInt(r.first().value(QStringLiteral("total")));
  } catch (const std::exception& e) {
    // fonte is a Portuguese noun phrase with its article, such as "os impostos", because it is set
    // into the middle of both messages.
    Log::warn(QStringLiteral("[DRE] %1 não lido: %2").arg(QString::fromUtf8(fonte), QString::fromUtf8(e.what())));
    throw AppException(QStringLiteral("Não foi possível apurar %1 do período: ").arg(QString::fromUtf8(fonte)) +
                       QString::fromUtf8(e.what()));
  }
}

// The returned units' cost, as the sale line stored it (else the product's): the revenue
// deducts the return, so the cost of goods gives back what the units cost.
const QString kSqlCustoDevolvido = QStringLiteral(
    "SELECT SUM(di.quantidade_devolver * COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0)) "
    "AS total FROM devolucao_itens di JOIN devolucoes_venda d ON d.id = di.devolucao_id LEFT JOIN venda_itens vi ON "
    "vi.id = di.venda_item_id LEFT JOIN produtos p ON p.id = di.produto_id WHERE ");

QString dreQuantidade(double q) { return CurrencyFormatter::formatQuantity(q); }

}  // namespace

DreService::DreService(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// Built on first use and kept for the life of the process. It is given no database, so db() falls
// back to the one held by DatabaseHelper.
DreService& DreService::instance() {
  static DreService s;
  return s;
}

// The fallback is looked up on every call and not stored, so the shared instance uses whatever
// DatabaseHelper returns at that moment.
std::shared_ptr<Database> DreService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

qint64 DreService::asInt(const QVariant& valor) {
  // one reading of stored integers for the statements and the reports
  return RelatorioLeitura::inteiro(valor);
}

// Returns the statement line for an expense account: 6.1, 6.3, 6.4, 6.5 or 8.2. It never returns
// 6.2, because card fees come from the sales' payments and not from payables. Both the totals and
// the detail listing call it, which keeps an expense on the same line in each.
QString DreService::classificarDespesa(const QString& nome, const QString& codigo) {
  // the official chart's expense groups decide first
  const QString c = codigo.trimmed();
  // A code in one of these groups settles the matter whatever the account is called: 5.3.02 named
  // "Juros" still goes to 6.3. Codes outside 5.2 to 5.5, an empty one included, are judged by name
  // below.
  if (dreNoGrupo(c, "5.2")) return QStringLiteral("6.1");
  if (dreNoGrupo(c, "5.3")) return QStringLiteral("6.3");
  if (dreNoGrupo(c, "5.4")) return QStringLiteral("6.4");
  if (dreNoGrupo(c, "5.5")) return QStringLiteral("8.2");
  const QString n = dreSemAcento(nome);
  // The order of the keyword tests decides names that fit several: "Comissão bancária" stops here
  // as 6.1, and "Juros de aluguel" becomes 8.2 because JUROS is tested before ALUG. Moving a test
  // changes the line of such accounts.
  if (dreContem(n, {"VENDA", "COMIS", "FRET", "ENTREGA"})) return QStringLiteral("6.1");
  if (dreContem(n, {"PESSOAL", "SALAR", "FOLHA", "PRO-LABORE", "PRO LABORE", "ENCARGOS SOCIAIS"}))
    return QStringLiteral("6.4");
  if (dreContem(n, {"JUROS", "MULTA", "BANC", "TARIFA"})) return QStringLiteral("8.2");
  if (dreContem(n, {"ALUG", "LUZ", "ENERG", "AGUA", "INTERNET", "SOFTWARE", "ADMIN"})) return QStringLiteral("6.3");
  // What nothing recognised goes to other expenses, so an unknown account still weighs on the
  // result. The "Outras Despesas" with code 3.9 given to payables without an account also ends
  // here.
  return QStringLiteral("6.5");
}

// The regime changes only how payables are dated and valued, through dreDespesas; sales, returns,
// taxes, losses and settlement interest are read the same way under both. Failing reads throw
// instead of returning a partial statement.
DreDemonstrativoModel DreService::calcularDre(const QDateTime& dataInicio, const QDateTime& dataFim,
                                              const QString& regime) const {
  auto d = db();
  // Comes before the first read, so no profit figure is computed when the check throws.
  GuardaDeAcesso::exigir({GuardaDeAcesso::kVerRelatorioDeLucro, QStringLiteral("ver o DRE")}, d);
  DatabaseExecutor& x = *d;
  // Start and exclusive end, in that order, as the two placeholders in each filter expect. A query
  // built on one filter takes the list as it is.
  const QVariantList periodo{DateFormatter::toIsoString(dataInicio),
                             DateFormatter::toIsoString(DateFormatter::fimExclusivo(dataFim))};

  // 1. the one source that fails the statement
  const DbRows vendas = x.rawQuery(
      QStringLiteral("SELECT COALESCE(SUM(v.subtotal_centavos), 0) AS bruto, "
                     "COALESCE(SUM(v.desconto_centavos), 0) AS descontos, "
                     "COALESCE(SUM(COALESCE(v.acrescimo_centavos, 0)), 0) AS acrescimos FROM vendas v WHERE ") +
          kFiltroVenda,
      periodo);
  // An aggregate without GROUP BY yields one row even when no sale matches, and the COALESCE in
  // the query makes its sums 0; the isEmpty test covers a result with no row at all.
  const qint64 mercadorias = vendas.isEmpty() ? 0 : asInt(vendas.first().value(QStringLiteral("bruto")));
  const qint64 descontos = vendas.isEmpty() ? 0 : asInt(vendas.first().value(QStringLiteral("descontos")));
  // the service and delivery fees a sale charged on top of its goods are revenue too
  const qint64 acrescimos = vendas.isEmpty() ? 0 : asInt(vendas.first().value(QStringLiteral("acrescimos")));

  // 2. services count nothing until work orders exist; returns, taxes and interest from their records
  const qint64 servicos = 0;
  // Dated by the return and not by its sale, so goods sold in March and returned in April reduce
  // April's revenue.
  const qint64 devolucoes = dreSoma(
      x, "as devoluções", "devolucoes_venda",
      QStringLiteral("SELECT SUM(d.valor_total_centavos) AS total FROM devolucoes_venda d WHERE ") + kFiltroDevolucao,
      periodo);
  // 3. no invented taxes: without authorised documents the line is zero
  const qint64 impostos =
      dreSoma(x, "os impostos", "fiscal_documento",
              QStringLiteral("SELECT SUM(COALESCE(valor_icms_centavos, 0) + COALESCE(valor_pis_centavos, 0) + "
                             "COALESCE(valor_cofins_centavos, 0)) AS total FROM fiscal_documento WHERE ") +
                  kFiltroFiscal,
              periodo);

  // 4.
  const qint64 bruta = mercadorias + servicos + acrescimos;
  // Discounts are deducted here because the gross figure is built from subtotals. Goods of 100000
  // with fees of 2000 give a gross of 102000; discounts of 5000, returns of 3000 and taxes of 4000
  // then make deductions of 12000.
  const qint64 deducoes = descontos + devolucoes + impostos;
  // With the figures above the net revenue is 90000. Deductions larger than the gross give 0 and
  // not a negative revenue, which also makes the percentages 0 through drePercentual.
  const qint64 liquida = std::clamp<qint64>(bruta - deducoes, 0, 999999999);

  // 5. cost of goods: the item's cost, else the product's
  const qint64 cmvVendido =
      dreSoma(x, "o custo das mercadorias vendidas", "venda_itens",
              QStringLiteral("SELECT SUM(vi.quantidade * COALESCE(NULLIF(vi.preco_custo_centavos, 0), "
                             "p.preco_custo_centavos, 0)) AS total FROM venda_itens vi JOIN vendas v ON v.id = "
                             "vi.venda_id LEFT JOIN produtos p ON p.id = vi.produto_id WHERE ") +
                  kFiltroVenda,
              periodo);
  // dreSoma tests only the table it is given, while this query also joins devolucoes_venda; the
  // extra test keeps a database without that table at 0 instead of failing the statement.
  const qint64 cmvDevolvido = x.hasTable(QStringLiteral("devolucoes_venda"))
                                  ? dreSoma(x, "o custo das mercadorias devolvidas", "devolucao_itens",
                                            kSqlCustoDevolvido + kFiltroDevolucao, periodo)
                                  : 0;
  // Can fall below zero when the period takes back goods sold earlier that cost more than what it
  // sold itself.
  const qint64 cmv = cmvVendido - cmvDevolvido;
  // stock lost (broken, expired, stolen) at its cost: a cost of goods that were never sold
  const qint64 perdas = dreSoma(x, "as perdas de estoque", "ajustes_estoque", kSqlPerdas, periodo);

  // 7.
  const qint64 lucroBruto = liquida - cmv - perdas;
  // 8.
  const qint64 taxas =
      dreSoma(x, "as taxas de cartão", "venda_pagamentos",
              QStringLiteral("SELECT SUM(vp.taxa_operadora_centavos) AS total FROM venda_pagamentos vp JOIN vendas "
                             "v ON v.id = vp.venda_id WHERE ") +
                  kFiltroVenda,
              periodo);
  // 9, 10.
  Classes classes;
  // Payables need one sum per account and not a single total, so this read does not go through
  // dreSoma; the catch below gives it the same outcome, a logged warning and an AppException.
  try {
    const DreDespesas despesas = dreDespesas(regime, periodo);
    // Grouping in SQL leaves one row per account name and code. The COALESCE expressions are
    // repeated in GROUP BY so that payables without an account form one group of their own.
    const DbRows grupos = x.rawQuery(
        QStringLiteral("SELECT COALESCE(e.conta_nome, 'Outras Despesas') AS nome, COALESCE(e.conta_codigo, '3.9') AS "
                       "codigo, SUM(e.valor_centavos) AS total FROM (") +
            despesas.sql +
            QStringLiteral(") e GROUP BY COALESCE(e.conta_nome, 'Outras Despesas'), COALESCE(e.conta_codigo, '3.9')"),
        despesas.args);
    for (const DbRow& g : grupos) {
      const qint64 v = asInt(g.value(QStringLiteral("total")));
      // Several accounts may lead to the same line, hence the additions below: rent of 4000 and
      // power of 2000 both go to administrativas, which ends at 6000.
      const QString linha =
          classificarDespesa(dreTexto(g.value(QStringLiteral("nome"))), dreTexto(g.value(QStringLiteral("codigo"))));
      if (linha == QLatin1String("6.1"))
        classes.vendas += v;
      else if (linha == QLatin1String("6.3"))
        classes.administrativas += v;
      else if (linha == QLatin1String("6.4"))
        classes.pessoal += v;
      else if (linha == QLatin1String("8.2"))
        classes.financeiras += v;
      else
        classes.outras += v;
    }
  } catch (const std::exception& e) {
    // Reading the expenses as 0 here would overstate the profit, so the failure is passed on with
    // the cause in its text.
    Log::warn(QStringLiteral("[DRE] Contas a pagar não lidas: ") + QString::fromUtf8(e.what()));
    throw AppException(QStringLiteral("Não foi possível apurar as despesas do período: ") +
                       QString::fromUtf8(e.what()));
  }

  // 11, 12.
  const qint64 variaveis = taxas + classes.vendas;
  const qint64 operacionais = variaveis + classes.administrativas + classes.pessoal + classes.outras;
  // Continuing the example, a net of 90000 less 50000 of goods and 1000 of losses gives a gross
  // profit of 39000. Variable expenses of 2000 and fixed ones of 15000 leave an EBITDA of 22000.
  const qint64 ebitda = lucroBruto - operacionais;
  // 13, 14.
  const qint64 receitaFinanceira = dreSoma(
      x, "os juros recebidos", "titulo_baixas",
      QStringLiteral("SELECT SUM(b.juros_multa_centavos) AS total FROM titulo_baixas b WHERE ") + kFiltroJurosRecebidos,
      periodo);
  // what the payables' settlements of the period paid in interest and saved in discounts
  const qint64 jurosPagos = dreSoma(
      x, "os juros pagos", "titulo_baixas",
      QStringLiteral("SELECT SUM(b.juros_multa_centavos) AS total FROM titulo_baixas b WHERE ") + kFiltroBaixasPagar,
      periodo);
  // The payables enter the expenses at the title's value, so what a discount saved has to come
  // back as financial income.
  const qint64 descontosObtidos = dreSoma(
      x, "os descontos obtidos", "titulo_baixas",
      QStringLiteral("SELECT SUM(b.desconto_centavos) AS total FROM titulo_baixas b WHERE ") + kFiltroBaixasPagar,
      periodo);
  const qint64 receitasFinanceiras = receitaFinanceira + descontosObtidos;
  // Joins two separate sources: payables whose account is financial, such as bank tariffs, and the
  // interest recorded on settlements, which dreDespesas takes out of the cash amounts.
  const qint64 despesasFinanceiras = classes.financeiras + jurosPagos;
  const qint64 resultadoFinanceiro = receitasFinanceiras - despesasFinanceiras;
  // With 500 of financial income and 800 of financial expenses the result is -300, and an EBITDA
  // of 22000 becomes a net profit of 21700.
  const qint64 lucroLiquido = ebitda + resultadoFinanceiro;
  // 15, 16.
  // Break-even: the net revenue at which the contribution margin (net revenue less the cost of
  // goods, the losses and the variable expenses, over net revenue) pays the fixed expenses.
  // Without a positive margin no revenue does, and the figure is 0 (see equilibrioAtingivel).
  const qint64 contribuicao = liquida - cmv - perdas - variaveis;
  // In the example the contribution is 90000 - 50000 - 1000 - 2000 = 37000, about 41.1% of the net
  // revenue.
  const double margemContribuicao = drePercentual(contribuicao, liquida);
  // Same classes as in operacionais without the variable part. A new expense class has to be
  // placed in one of the two, or the break-even drifts away from the EBITDA.
  const qint64 fixas = classes.administrativas + classes.pessoal + classes.outras;
  // Works on integers, fixed expenses times net revenue over contribution, and adds half the
  // divisor to round to the nearest centavo: 15000 * 90000 / 37000 gives 36486. The product is
  // taken in 128 bits because two large amounts can exceed 64.
  const qint64 equilibrio =
      contribuicao > 0 && liquida > 0
          ? static_cast<qint64>((static_cast<__int128>(fixas) * liquida + contribuicao / 2) / contribuicao)
          : 0;

  DreDemonstrativoModel m;
  m.receitaBrutaCentavos = bruta;
  m.receitaLiquidaCentavos = liquida;
  m.lucroBrutoCentavos = lucroBruto;
  // The margins here are all over net revenue, the same base as the lines' vertical percentages.
  m.margemBrutaPercentual = drePercentual(lucroBruto, liquida);
  m.despesasOperacionaisCentavos = operacionais;
  m.ebitdaCentavos = ebitda;
  m.margemEbitdaPercentual = drePercentual(ebitda, liquida);
  m.lucroLiquidoCentavos = lucroLiquido;
  m.margemLiquidaPercentual = drePercentual(lucroLiquido, liquida);
  m.pontoEquilibrioCentavos = equilibrio;
  m.margemContribuicaoPercentual = margemContribuicao;
  // Needed beside the break-even value because 0 there has two meanings: no fixed expenses to
  // cover, or no margin to cover them with.
  m.equilibrioAtingivel = DreDemonstrativoModel::equilibrioAlcancavel(contribuicao, fixas);

  DreLinhaModel l1 =
      dreLinha("1.0", "1. RECEITA OPERACIONAL BRUTA", bruta, liquida, true, true, QStringLiteral("POSITIVO"));
  // The sub-lines must add up to their line: 1.1, 1.2 and 1.3 are the three terms of bruta. The
  // last two are left out when zero, which does not disturb the sum.
  l1.subLinhas << dreLinha("1.1", "Venda de Mercadorias e Produtos", mercadorias, liquida);
  if (servicos > 0) l1.subLinhas << dreLinha("1.2", "Prestação de Serviços", servicos, liquida);
  if (acrescimos > 0) l1.subLinhas << dreLinha("1.3", "Taxas de Serviço e Entrega Cobradas", acrescimos, liquida);
  DreLinhaModel l2 =
      dreLinha("2.0", "(-) DEDUÇÕES DA RECEITA BRUTA", deducoes, liquida, false, true, QStringLiteral("NEGATIVO"));
  l2.subLinhas << dreLinha("2.1", "Descontos Incondicionais Concedidos", descontos, liquida)
               << dreLinha("2.2", "Devoluções de Vendas / Cancelamentos", devolucoes, liquida)
               << dreLinha("2.3", "Impostos Fiscais sobre Vendas (Simples Nacional)", impostos, liquida);
  DreLinhaModel l3 = dreLinha("3.0", "(=) RECEITA OPERACIONAL LÍQUIDA (ROL)", liquida, liquida, true, true,
                              QStringLiteral("POSITIVO"));
  // Set by hand because drePercentual gives 0 for a period without net revenue, while this line is
  // the base of the scale and reads 100 in any case.
  l3.percentualVertical = 100;
  DreLinhaModel l4 = dreLinha("4.0", "(-) CUSTO DAS MERCADORIAS E SERVIÇOS (CMV / CSP)", cmv + perdas, liquida, false,
                              true, QStringLiteral("NEGATIVO"));
  l4.subLinhas << dreLinha("4.1", "Custo das Mercadorias Vendidas (CMV)", cmv, liquida)
               << dreLinha("4.2", "Perdas e Quebras de Estoque (a custo)", perdas, liquida);
  DreLinhaModel l5 = dreLinha("5.0", "(=) RESULTADO OPERACIONAL BRUTO (LUCRO BRUTO)", lucroBruto, liquida, true, true,
                              dreSinal(lucroBruto));
  DreLinhaModel l6 =
      dreLinha("6.0", "(-) DESPESAS OPERACIONAIS", operacionais, liquida, false, true, QStringLiteral("NEGATIVO"));
  // The codes used here are the ones classificarDespesa returns, plus 6.2 for the card fees.
  // Renumbering a sub-line means changing that method and the branches of
  // obterLancamentosDetalhados as well.
  l6.subLinhas << dreLinha("6.1", "Despesas com Vendas & Entregas", classes.vendas, liquida)
               << dreLinha("6.2", "Taxas de Meios de Pagamento (Cartão, Maquininha, Gateway)", taxas, liquida)
               << dreLinha("6.3", "Despesas Administrativas & Gerais", classes.administrativas, liquida)
               << dreLinha("6.4", "Despesas com Pessoal & Encargos", classes.pessoal, liquida);
  if (classes.outras > 0) l6.subLinhas << dreLinha("6.5", "Outras Despesas Operacionais", classes.outras, liquida);
  DreLinhaModel l7 = dreLinha("7.0", "(=) RESULTADO OPERACIONAL ANTES DOS RESULTADOS FINANCEIROS (EBITDA)", ebitda,
                              liquida, true, true, dreSinal(ebitda));
  // The amount may have either sign; 8.1 less 8.2 gives it, both being passed as positive amounts.
  DreLinhaModel l8 = dreLinha("8.0", "(+/-) RESULTADO FINANCEIRO LÍQUIDO", resultadoFinanceiro, liquida, true, false,
                              dreSinal(resultadoFinanceiro));
  l8.subLinhas << dreLinha("8.1", "(+) Receitas Financeiras (Juros Recebidos / Descontos Obtidos)", receitasFinanceiras,
                           liquida, false, false, QStringLiteral("POSITIVO"))
               << dreLinha("8.2", "(-) Despesas Financeiras (Juros Pagos / Tarifas Bancárias)", despesasFinanceiras,
                           liquida, false, false, QStringLiteral("NEGATIVO"));
  DreLinhaModel l9 = dreLinha("9.0", "(=) LUCRO / PREJUÍZO LÍQUIDO DO EXERCÍCIO", lucroLiquido, liquida, true, true,
                              dreSinal(lucroLiquido));
  // In statement order, each result line after the lines it is derived from.
  m.linhas = {l1, l2, l3, l4, l5, l6, l7, l8, l9};
  return m;
}

// Picks the source by the line's code, the first matching branch winning. Codes of pure result
// lines, such as 3.0, 5.0, 7.0 and 9.0, match no branch and give an empty list, since these lines
// are computed from others and have no entries of their own.
QList<DreLancamentoDetalhe> DreService::obterLancamentosDetalhados(const QString& codigo, const QDateTime& dataInicio,
                                                                   const QDateTime& dataFim,
                                                                   const QString& regime) const {
  auto d = db();
  // Stands outside the try block, so an exception from the check reaches the caller instead of
  // ending as a shortened list.
  GuardaDeAcesso::exigir({GuardaDeAcesso::kVerRelatorioDeLucro, QStringLiteral("ver o DRE")}, d);
  DatabaseExecutor& x = *d;
  const QVariantList periodo{DateFormatter::toIsoString(dataInicio),
                             DateFormatter::toIsoString(DateFormatter::fimExclusivo(dataFim))};
  // Applied to each query by itself; a branch that runs two queries can therefore return more
  // entries than kLimiteDetalhes.
  const QString limite = QStringLiteral(" LIMIT %1").arg(kLimiteDetalhes);
  const auto grupo = [&](const char* g) {
    const QString s = QString::fromLatin1(g);
    // Takes the line and its sub-lines: group 1 accepts 1, 1.0 and 1.3 but not 10.
    return codigo == s || codigo.startsWith(s + QLatin1Char('.'));
  };
  QList<DreLancamentoDetalhe> out;
  // Turns one row into an entry. doc and data are the names of the columns to read, since they
  // differ between sources; the row must also carry an id column.
  auto add = [&](const DbRow& r, const char* tipo, const char* doc, const char* data, const QString& descricao,
                 qint64 valor, const QString& extra, const QString& status) {
    DreLancamentoDetalhe e;
    e.id = dreTexto(r.value(QStringLiteral("id")));
    e.tipo = QString::fromLatin1(tipo);
    e.documento = dreTexto(r.value(QString::fromLatin1(doc)));
    e.data = dreTexto(r.value(QString::fromLatin1(data)));
    e.descricao = descricao;
    e.valorCentavos = valor;
    e.infoExtra = extra;
    e.status = status;
    out << e;
  };
  // The fallback replaces empty text as well as null, which COALESCE in the SQL would not do.
  const auto ou = [](const QVariant& v, const QString& padrao) {
    const QString t = dreTexto(v);
    return t.isEmpty() ? padrao : t;
  };
  try {
    if (grupo("1")) {
      // Uses the same sale filter as the revenue sums, newest first, so the limit drops the oldest
      // sales.
      for (const DbRow& r :
           x.rawQuery(QStringLiteral("SELECT v.id, v.numero_venda, v.data_hora, v.total_centavos, v.forma_pagamento, "
                                     "v.status, c.nome AS cliente_nome FROM vendas v LEFT JOIN clientes c ON c.id = "
                                     "v.cliente_id WHERE ") +
                          kFiltroVenda + QStringLiteral(" ORDER BY v.data_hora DESC") + limite,
                      periodo))
        add(r, "VENDA", "numero_venda", "data_hora",
            ou(r.value(QStringLiteral("cliente_nome")), QStringLiteral("Consumidor Final")),
            asInt(r.value(QStringLiteral("total_centavos"))), dreTexto(r.value(QStringLiteral("forma_pagamento"))),
            ou(r.value(QStringLiteral("status")), QStringLiteral("FINALIZADA")));
    } else if (grupo("2")) {
      for (const DbRow& r : x.rawQuery(
               QStringLiteral("SELECT d.id, d.numero_venda, d.data_hora, d.motivo, d.valor_total_centavos, d.is_total, "
                              "d.forma_reembolso FROM devolucoes_venda d WHERE ") +
                   kFiltroDevolucao + QStringLiteral(" ORDER BY d.data_hora DESC") + limite,
               periodo))
        add(r, "DEVOLUCAO", "numero_venda", "data_hora",
            ou(r.value(QStringLiteral("motivo")), QStringLiteral("Devolução de Venda")),
            asInt(r.value(QStringLiteral("valor_total_centavos"))),
            (asInt(r.value(QStringLiteral("is_total"))) == 1 ? QStringLiteral("Devolução total")
                                                             : QStringLiteral("Devolução parcial")) +
                QStringLiteral(" • ") + dreTexto(r.value(QStringLiteral("forma_reembolso"))),
            QStringLiteral("CONCLUIDA"));
    } else if (grupo("4")) {
      // The cost rule repeats the one in cmvVendido: the item's own cost unless it is null or 0,
      // then the product's, then 0. Changing one without the other would make the entries disagree
      // with the line.
      for (const DbRow& r : x.rawQuery(
               QStringLiteral("SELECT vi.id, v.numero_venda, v.data_hora, vi.quantidade, COALESCE(NULLIF("
                              "vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0) AS custo, p.descricao, "
                              "v.status FROM venda_itens vi JOIN vendas v ON v.id = vi.venda_id LEFT JOIN produtos p "
                              "ON p.id = vi.produto_id WHERE ") +
                   kFiltroVenda + QStringLiteral(" ORDER BY v.data_hora DESC") + limite,
               periodo)) {
        const QVariant qv = r.value(QStringLiteral("quantidade"));
        // An item without a stored quantity is shown as one unit.
        const double q = qv.isNull() ? 1.0 : qv.toDouble();
        const qint64 custo = asInt(r.value(QStringLiteral("custo")));
        // Fractional quantities are cut to whole centavos for each entry: 1.5 units at 333 make
        // 499.5 and show 499.
        add(r, "ITEM_CMV", "numero_venda", "data_hora",
            ou(r.value(QStringLiteral("descricao")), QStringLiteral("Produto")),
            static_cast<qint64>(std::trunc(q * static_cast<double>(custo))),
            QStringLiteral("Qtd: ") + dreQuantidade(q) + QStringLiteral(" • Custo Un: ") +
                CurrencyFormatter::formatCentavos(custo),
            ou(r.value(QStringLiteral("status")), QStringLiteral("FINALIZADA")));
      }
      // the returned units give their cost back, as the line sums them
      if (x.hasTable(QStringLiteral("devolucao_itens")))
        for (const DbRow& r : x.rawQuery(
                 QStringLiteral("SELECT di.id, d.numero_venda, d.data_hora, di.quantidade_devolver AS quantidade, "
                                "COALESCE(NULLIF(vi.preco_custo_centavos, 0), p.preco_custo_centavos, 0) AS custo, "
                                "di.descricao_produto AS descricao FROM devolucao_itens di JOIN devolucoes_venda d ON "
                                "d.id = di.devolucao_id LEFT JOIN venda_itens vi ON vi.id = di.venda_item_id LEFT JOIN "
                                "produtos p ON p.id = di.produto_id WHERE ") +
                     kFiltroDevolucao + QStringLiteral(" ORDER BY d.data_hora DESC") + limite,
                 periodo)) {
          const double q = r.value(QStringLiteral("quantidade")).toDouble();
          const qint64 custo = asInt(r.value(QStringLiteral("custo")));
          // Negative, so that adding up the list subtracts returned goods as cmvDevolvido does.
          // Truncation comes before the sign: 0.5 units at 333 give -166.
          add(r, "DEVOLUCAO_CMV", "numero_venda", "data_hora",
              ou(r.value(QStringLiteral("descricao")), QStringLiteral("Produto")),
              -static_cast<qint64>(std::trunc(q * static_cast<double>(custo))),
              QStringLiteral("Devolvido: ") + dreQuantidade(q) + QStringLiteral(" • Custo Un: ") +
                  CurrencyFormatter::formatCentavos(custo),
              QStringLiteral("DEVOLVIDA"));
        }
    } else if (codigo.contains(QLatin1String("6.2")) || codigo.contains(QLatin1String("6.02"))) {
      // This branch has to stay before the general one for group 6: classificarDespesa never
      // answers 6.2, so there the code would find no payable at all.
      for (const DbRow& r : x.rawQuery(
               QStringLiteral("SELECT vp.id, v.numero_venda, v.data_hora, vp.forma_pagamento_nome, vp.valor_centavos, "
                              "vp.taxa_operadora_centavos FROM venda_pagamentos vp JOIN vendas v ON v.id = "
                              "vp.venda_id WHERE vp.taxa_operadora_centavos > 0 AND ") +
                   kFiltroVenda + QStringLiteral(" ORDER BY v.data_hora DESC") + limite,
               periodo))
        add(r, "TAXA_ADQUIRENTE", "numero_venda", "data_hora",
            QStringLiteral("Taxa ") + ou(r.value(QStringLiteral("forma_pagamento_nome")), QStringLiteral("Cartão")),
            asInt(r.value(QStringLiteral("taxa_operadora_centavos"))),
            QStringLiteral("Venda: ") +
                CurrencyFormatter::formatCentavos(asInt(r.value(QStringLiteral("valor_centavos")))),
            QStringLiteral("LIQUIDADO"));
    } else if (grupo("6") || codigo == QLatin1String("8.2")) {
      // a sub-line lists the payables it sums; the whole line every operating one
      const QString alvo = codigo == QLatin1String("6") || codigo == QLatin1String("6.0") ? QString() : codigo;
      // The same query and arguments as in calcularDre, which makes the listed expenses the rows
      // its totals were summed from.
      const DreDespesas despesas = dreDespesas(regime, periodo);
      // Has no LIMIT because the line of each row is known only after classificarDespesa. Limiting
      // in SQL could use up the quota on rows of other lines and hide matching ones, so the cap is
      // checked in the loop.
      for (const DbRow& r :
           x.rawQuery(QStringLiteral("SELECT e.* FROM (") + despesas.sql + QStringLiteral(") e ORDER BY e.data DESC"),
                      despesas.args)) {
        // The fallbacks mirror the COALESCE values of the grouped query. Empty text is replaced
        // too, with no change of line, since an empty name without a known code also leads to 6.5.
        const QString classe =
            classificarDespesa(ou(r.value(QStringLiteral("conta_nome")), QStringLiteral("Outras Despesas")),
                               ou(r.value(QStringLiteral("conta_codigo")), QStringLiteral("3.9")));
        // For 6 or 6.0, alvo is empty and only financial expenses are skipped, as operacionais
        // leaves them out. For a sub-line the class must be equal: 6.3 keeps administrative
        // expenses only, and 8.2 the financial ones.
        if (alvo.isEmpty() ? classe == QLatin1String("8.2") : classe != alvo) continue;
        DreLancamentoDetalhe e;
        // Under the cash regime this is the settlement's id, except for paid titles without
        // settlement rows, so it cannot be used as a payable's key without knowing the regime.
        e.id = dreTexto(r.value(QStringLiteral("id")));
        e.tipo = QStringLiteral("CONTA_PAGAR");
        e.documento = ou(r.value(QStringLiteral("documento_numero")), e.id);
        e.data = dreTexto(r.value(QStringLiteral("data")));
        e.descricao = dreTexto(r.value(QStringLiteral("descricao")));
        e.valorCentavos = asInt(r.value(QStringLiteral("valor_centavos")));
        // Prefers the supplier, then the account's name, then a fixed word, so the field is not
        // left blank.
        e.infoExtra = ou(r.value(QStringLiteral("fornecedor_nome")),
                         ou(r.value(QStringLiteral("conta_nome")), QStringLiteral("Despesa")));
        e.status = ou(r.value(QStringLiteral("status")), QStringLiteral("PENDENTE"));
        out << e;
        // Rows come newest first, so stopping here keeps the latest matching expenses.
        if (out.size() >= kLimiteDetalhes) break;
      }
    } else if (grupo("8")) {
      for (const DbRow& r : x.rawQuery(
               QStringLiteral("SELECT b.id, b.titulo_id, b.data_baixa, b.juros_multa_centavos, b.forma_pagamento_nome "
                              "FROM titulo_baixas b WHERE ") +
                   kFiltroJurosRecebidos + QStringLiteral(" ORDER BY b.data_baixa DESC") + limite,
               periodo))
        add(r, "FINANCEIRO", "titulo_id", "data_baixa", QStringLiteral("Juros/Multa recebidos - Conta a Receber"),
            asInt(r.value(QStringLiteral("juros_multa_centavos"))),
            dreTexto(r.value(QStringLiteral("forma_pagamento_nome"))), QStringLiteral("LIQUIDADO"));
      // the payables' settlements: interest paid (8.2) and discounts obtained (8.1)
      for (const DbRow& r : x.rawQuery(
               QStringLiteral("SELECT b.id, b.titulo_id, b.data_baixa, b.juros_multa_centavos, b.desconto_centavos, "
                              "b.forma_pagamento_nome FROM titulo_baixas b WHERE (b.juros_multa_centavos > 0 OR "
                              "b.desconto_centavos > 0) AND ") +
                   kFiltroBaixasPagar + QStringLiteral(" ORDER BY b.data_baixa DESC") + limite,
               periodo)) {
        // One settlement can give two entries with the same id: 300 of interest and 100 of
        // discount appear as both under 8.0, while 8.1 shows only the discount. Both amounts are
        // positive, so the description tells which way each one counts.
        const qint64 juros = asInt(r.value(QStringLiteral("juros_multa_centavos")));
        const qint64 desconto = asInt(r.value(QStringLiteral("desconto_centavos")));
        if (juros > 0 && codigo != QLatin1String("8.1"))
          add(r, "FINANCEIRO", "titulo_id", "data_baixa", QStringLiteral("Juros/Multa pagos - Conta a Pagar"), juros,
              dreTexto(r.value(QStringLiteral("forma_pagamento_nome"))), QStringLiteral("LIQUIDADO"));
        if (desconto > 0 && codigo != QLatin1String("8.2"))
          add(r, "FINANCEIRO", "titulo_id", "data_baixa", QStringLiteral("Desconto obtido - Conta a Pagar"), desconto,
              dreTexto(r.value(QStringLiteral("forma_pagamento_nome"))), QStringLiteral("LIQUIDADO"));
      }
    }
  } catch (const std::exception& e) {
    // Unlike calcularDre, a failing read does not throw here: it is logged, and the entries
    // gathered before it are returned.
    Log::warn(QStringLiteral("[DRE] Detalhamento interrompido: ") + QString::fromUtf8(e.what()));
  }
  return out;
}
