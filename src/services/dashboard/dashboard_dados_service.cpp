/*
 * Gathers the dashboard's figures for one period into a single DashboardDados, straight from SQL
 * and the repositories. The load runs in stages: sales totals first, then cost and profit, the
 * user's access, stock and titles, and finally the curve, the payment mix, the top products and
 * the latest sales. A failure in the first stage hands back the previous data whole; a failure in
 * a later one is logged and costs only that part. The later stages reuse the period's start,
 * filter and arguments prepared by the first. The static helpers at the end work on lists already
 * in memory and touch no database.
 */
#include "services/dashboard/dashboard_dados_service.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/log.h"
#include "core/utils/registro_codigo_helper.h"
#include "models/analise_vendas_horarios_model.h"
#include "models/forma_pagamento_model.h"
#include "models/venda_model.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/titulo_comum.h"
#include "repositories/venda_liquida_sql.h"

namespace {

const QString dshKTag = QStringLiteral("[DashboardScreen] ");

// Valid sale of a period; the deleted mark may be the text "null" after a synchronisation.
const QString dshKF1 = QStringLiteral(
    "(v.status = 'FINALIZADA' OR v.status IS NULL) AND (v.deletado_em IS NULL OR v.deletado_em = '' OR "
    "v.deletado_em = 'null')");

// Valid sale of the current day.
const QString dshKF0 = QStringLiteral("v.status = 'FINALIZADA' AND (v.deletado_em IS NULL OR v.deletado_em = '')");

QString dshTextoErro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Pads to two digits in base 10: 7 gives "07", 12 stays "12".
QString dshDoisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Month and day are zero-padded so that text order is date order, which the ordered map of days
// relies on. The same shape is read back later with "yyyy-MM-dd", so both must change together.
QString dshChaveDia(const QDate& d) {
  return QString::number(d.year()) + QLatin1Char('-') + dshDoisDigitos(d.month()) + QLatin1Char('-') +
         dshDoisDigitos(d.day());
}

// Null, blank and the literal text "null" all give the default; other text comes back trimmed.
QString dshTextoOuPadrao(const QVariant& v, const QString& padrao) {
  const QString t = v.toString().trimmed();
  return v.isNull() || t.isEmpty() || t == QLatin1String("null") ? padrao : t;
}

// The zero defaults matter: looking up an hour or a day without sales returns this empty sum,
// which is how gaps in the curve become zero points.
struct dshSoma {
  qint64 total = 0;
  int qtd = 0;
};

// The moment of a stored time in local time; none when it does not read.
std::optional<QDateTime> dshMomentoLocal(const QVariant& v) {
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  if (!d.isValid()) return std::nullopt;
  return d.toLocalTime();
}

// The seven colours repeat, so slice 8 gets 8 % 7 = 1, the caller's primary colour. In that case
// the reference returned is the argument itself and is valid only as long as the caller's colour.
const QColor& dshCorPaleta(int i, const QColor& primaria) {
  static const QColor verde(0x16, 0xA3, 0x4A), ceu(0x02, 0x84, 0xC7), ambar(0xD9, 0x77, 0x06), azul(0x0E, 0x38, 0x93),
      vermelho(0xE1, 0x1D, 0x1D), ardosia(0x47, 0x55, 0x69);
  switch (i % 7) {
    case 0:
      return verde;
    case 1:
      return primaria;
    case 2:
      return ceu;
    case 3:
      return ambar;
    case 4:
      return azul;
    case 5:
      return vermelho;
    default:
      return ardosia;
  }
}

// Reads the raw sales and groups them here rather than in SQL, because the hour and the day are
// those of local time after conversion of the stored text.
void dshCarregarSerie(Database& db, DashboardPeriodo periodo, const QDateTime& inicioHoje,
                      const std::optional<QDateTime>& inicioPeriodo, DashboardDados& d) {
  // Cleared before the query, so a failing read leaves an empty curve instead of the points of
  // another period.
  d.serieTemporal.clear();
  QVariantList args;
  QString sql = QStringLiteral("SELECT v.data_hora, v.total_centavos FROM vendas v WHERE ") + dshKF1;
  // The whole history has no start, which becomes an invalid date here and leaves the query
  // without a lower limit.
  const QDateTime limite = periodo == DashboardPeriodo::hoje ? inicioHoje : inicioPeriodo.value_or(QDateTime());
  if (limite.isValid()) {
    sql += QStringLiteral(" AND v.data_hora >= ?");
    args << DateFormatter::toIsoString(limite);
  }
  const DbRows linhas = db.rawQuery(sql, args);
  if (periodo == DashboardPeriodo::hoje) {
    QHash<int, dshSoma> porHora;
    for (const DbRow& r : linhas) {
      const auto m = dshMomentoLocal(r.value(QStringLiteral("data_hora")));
      if (!m) continue;  // an unreadable time is on no hour of the curve
      dshSoma& s = porHora[m->time().hour()];
      s.total += r.value(QStringLiteral("total_centavos")).toLongLong();
      ++s.qtd;
    }
    for (int h = 8; h <= 22; h += 2) {
      const dshSoma s = porHora.value(h);
      const QString curto = dshDoisDigitos(h) + QStringLiteral(":00");
      d.serieTemporal << DashboardPontoTemporal{curto, QStringLiteral("Hoje às ") + curto, s.total, s.qtd};
    }
    return;
  }
  QMap<QString, dshSoma> porDia;  // ordered by the day's key
  for (const DbRow& r : linhas) {
    const QVariant texto = r.value(QStringLiteral("data_hora"));
    const auto m = dshMomentoLocal(texto);
    // A time that does not read is grouped under its first ten characters. The whole-history curve
    // shows such a group under that text; the fixed windows pick it up only if the text equals one
    // of their day keys.
    dshSoma& s = porDia[m ? dshChaveDia(m->date()) : texto.toString().left(10)];
    s.total += r.value(QStringLiteral("total_centavos")).toLongLong();
    ++s.qtd;
  }
  // The whole history gets points only for days that have sales, in key order, with no zero points
  // between them.
  if (periodo == DashboardPeriodo::todos) {
    for (auto it = porDia.cbegin(); it != porDia.cend(); ++it) {
      const QDate dia = QDate::fromString(it.key(), QStringLiteral("yyyy-MM-dd"));
      const QString curto = dia.isValid() ? dia.toString(QStringLiteral("dd/MM")) : it.key();
      const QString completo = dia.isValid() ? dia.toString(QStringLiteral("dd/MM/yyyy")) : it.key();
      d.serieTemporal << DashboardPontoTemporal{curto, completo, it->total, it->qtd};
    }
    return;
  }
  // The number of days before today: 6, 29 or 89, which with today make 7, 30 or 90 points. They
  // must match the offsets that carregar uses for the start of the period, or the curve would
  // cover other days than the totals.
  const int n = periodo == DashboardPeriodo::dias7 ? 6 : periodo == DashboardPeriodo::dias30 ? 29 : 89;
  for (int k = n; k >= 0; --k) {
    const QDate dia = inicioHoje.addSecs(-qint64(k) * 86400).date();
    const dshSoma s = porDia.value(dshChaveDia(dia));
    // Seven points leave room for the day with the month's abbreviation; the longer windows use
    // the numeric form.
    const QString curto = n > 7 ? dia.toString(QStringLiteral("dd/MM"))
                                : QString::number(dia.day()) + QLatin1Char(' ') + abreviacaoMes(dia.month());
    d.serieTemporal << DashboardPontoTemporal{curto, dia.toString(QStringLiteral("dd/MM/yyyy")), s.total, s.qtd};
  }
}

// Splits the period's sales by payment method. A sale of 10000 centavos paid 6000 in one method
// and 4000 in another adds to two slices and counts as a transaction in both, so the transactions
// may add up to more than the sales. The filter and its arguments come as a pair from the caller,
// one placeholder to one value.
void dshCarregarMix(Database& db, const QString& filtro, const QVariantList& args, const QColor& primaria,
                    DashboardDados& d) {
  d.mixPagamentos.clear();
  DbRows linhas;
  try {
    // each payment row counts with its own amount; a sale without payment rows with its total
    linhas = db.rawQuery(
        QStringLiteral(
            "SELECT COALESCE(fp.nome, vp.forma_pagamento_nome, v.forma_pagamento, 'Dinheiro') AS nome_forma, "
            "MAX(COALESCE(fp.cor_hex, '')) AS cor_hex, COUNT(DISTINCT v.id) AS transacoes, "
            "COALESCE(SUM(CASE WHEN vp.id IS NULL THEN v.total_centavos ELSE vp.valor_centavos END), 0) AS total "
            "FROM vendas v LEFT JOIN venda_pagamentos vp ON vp.venda_id = v.id "
            "LEFT JOIN formas_pagamento fp ON fp.id = (CASE WHEN vp.id IS NULL THEN v.forma_pagamento_id ELSE "
            "vp.forma_pagamento_id END) WHERE ") +
            dshKF1 + filtro +
            QStringLiteral(" GROUP BY COALESCE(fp.nome, vp.forma_pagamento_nome, v.forma_pagamento, 'Dinheiro') "
                           "ORDER BY total DESC"),
        args);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Fallback consulta formas de pagamento: ") + dshTextoErro(e));
  }
  // The simpler query runs both after a failure and after an empty result. It needs only the sales
  // table, so it still answers when the payment tables cannot be read; for a period without sales
  // it returns nothing again.
  if (linhas.isEmpty()) {
    try {
      linhas =
          db.rawQuery(QStringLiteral("SELECT COALESCE(v.forma_pagamento, 'Dinheiro') AS nome_forma, '' AS cor_hex, "
                                     "COUNT(*) AS transacoes, COALESCE(SUM(v.total_centavos), 0) AS total FROM "
                                     "vendas v WHERE ") +
                          dshKF1 + filtro + QStringLiteral(" GROUP BY v.forma_pagamento ORDER BY total DESC"),
                      args);
    } catch (const std::exception& e) {
      Log::warn(dshKTag + QStringLiteral("Erro no fallback de formas: ") + dshTextoErro(e));
    }
  }
  // The shares need the sum of all rows, so it is made in a pass of its own before the slices are
  // built.
  qint64 totalGeral = 0;
  for (const DbRow& r : linhas) totalGeral += r.value(QStringLiteral("total")).toLongLong();
  for (int i = 0; i < linhas.size(); ++i) {
    const DbRow& r = linhas.at(i);
    DashboardFatiaPagamento f;
    const QVariant nome = r.value(QStringLiteral("nome_forma"));
    f.nomeForma = nome.isNull() ? QStringLiteral("Outros") : nome.toString().trimmed();
    f.totalCentavos = r.value(QStringLiteral("total")).toLongLong();
    const QVariant tr = r.value(QStringLiteral("transacoes"));
    f.transacoes = tr.isNull() ? 1 : tr.toInt();
    // The palette goes by the row's place in the descending order. A colour stored with the
    // payment method replaces it below, but only when the text starts with '#'.
    f.cor = dshCorPaleta(i, primaria);
    const QString corHex = r.value(QStringLiteral("cor_hex")).toString();
    if (!corHex.isEmpty() && corHex.startsWith(QLatin1Char('#'))) f.cor = FormaPagamentoModel::parseColor(corHex);
    if (f.totalCentavos <= 0 && f.transacoes <= 0) continue;
    // The test avoids a division by zero when nothing was paid. A slice of 3000 in a total of
    // 12000 gives 25.0.
    f.percentual = totalGeral >= 1 ? double(f.totalCentavos) / double(totalGeral) * 100.0 : 0;
    d.mixPagamentos << f;
  }
}

// Without a start the ranking covers the whole history. Errors are caught here and the list is
// emptied, so a half-built ranking is not shown.
void dshCarregarTop(Database& db, const std::optional<QString>& inicio, DashboardDados& d) {
  d.topProdutos.clear();
  try {
    // net of the returns, as the day's revenue
    const VendaLiquida::Consulta l = VendaLiquida::linhas(db, dshKF1, {}, inicio, std::nullopt);
    // The net lines arrive as a subquery with its own arguments, passed on unchanged. Grouping is
    // by description, so lines with the same description share one row even under different
    // product ids, and MAX picks one photo and one unit for them. A product whose returns cancel
    // its sales has a net quantity of 0 and drops out.
    const DbRows linhas = db.rawQuery(
        QStringLiteral("SELECT l.descricao_produto, MAX(p.foto_path) AS foto_path, MAX(p.unidade) AS unidade, "
                       "SUM(l.quantidade) AS qtd_total, ROUND(SUM(l.receita_centavos)) AS total_faturado FROM (") +
            l.sql +
            QStringLiteral(") l LEFT JOIN produtos p ON p.id = l.produto_id GROUP BY l.descricao_produto HAVING "
                           "SUM(l.quantidade) > 0 ORDER BY total_faturado DESC LIMIT 10"),
        l.args);
    for (const DbRow& r : linhas) {
      DashboardTopProduto t;
      const QVariant desc = r.value(QStringLiteral("descricao_produto"));
      t.descricaoProduto = desc.isNull() ? QStringLiteral("Produto") : desc.toString();
      const QVariant foto = r.value(QStringLiteral("foto_path"));
      if (!foto.isNull()) t.fotoPath = foto.toString();
      const QVariant un = r.value(QStringLiteral("unidade"));
      t.unidade = un.isNull() ? QStringLiteral("UN") : un.toString();
      t.quantidadeTotal = r.value(QStringLiteral("qtd_total")).toDouble();
      t.totalFaturadoCentavos = std::llround(r.value(QStringLiteral("total_faturado")).toDouble());
      d.topProdutos << t;
    }
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro rawQuery top produtos: ") + dshTextoErro(e));
    d.topProdutos.clear();
  }
}

// The latest sales do not depend on the period or on the status, so sales that are not finished
// can appear here though the totals leave them out.
void dshCarregarUltimas(Database& db, const QDateTime& agora, DashboardDados& d) {
  d.ultimasVendas.clear();
  try {
    const DbRows linhas = db.rawQuery(QStringLiteral(
        "SELECT id, numero_venda, data_hora, cliente_nome, forma_pagamento, total_centavos, status FROM vendas WHERE "
        "(deletado_em IS NULL OR deletado_em = '' OR deletado_em = 'null') ORDER BY data_hora DESC LIMIT 15"));
    for (const DbRow& r : linhas) {
      DashboardVendaResumo v;
      // A sale whose time does not read is shown with the moment of the load, as the field needs
      // some date.
      v.dataHora = dshMomentoLocal(r.value(QStringLiteral("data_hora"))).value_or(agora.toLocalTime());
      v.id = r.value(QStringLiteral("id")).toString();
      v.numeroFormatado =
          RegistroCodigoHelper::formatarNumero(r.value(QStringLiteral("numero_venda")).toString().trimmed(), v.id);
      v.clienteNome = dshTextoOuPadrao(r.value(QStringLiteral("cliente_nome")), QStringLiteral("Consumidor Final"));
      v.formaPagamento = dshTextoOuPadrao(r.value(QStringLiteral("forma_pagamento")), QStringLiteral("Dinheiro"));
      v.totalCentavos = r.value(QStringLiteral("total_centavos")).toLongLong();
      const QVariant st = r.value(QStringLiteral("status"));
      v.status = st.isNull() ? QStringLiteral("FINALIZADA") : st.toString();
      d.ultimasVendas << v;
    }
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro ao buscar últimas vendas: ") + dshTextoErro(e));
    d.ultimasVendas.clear();
  }
}

// The stock at cost, the products and the open titles as stored now, over every row (the
// titles' cards are the lists' own sums).
void dshCarregarPosicao(const std::shared_ptr<Database>& banco, const QDate& hoje, DashboardDados& d) {
  // An aggregate without GROUP BY returns one row even for an empty table, and the COALESCE calls
  // turn its null sums into 0. The stock value includes inactive products, while the low-stock
  // count takes active ones only; a product with stock 0 and minimum 0 counts as low, since the
  // comparison includes equality.
  const DbRow p =
      banco
          ->rawQuery(QStringLiteral(
              "SELECT COALESCE(SUM(COALESCE(preco_custo_centavos, 0) * COALESCE(estoque, 0)), 0) AS valor, COUNT(*) "
              "AS total, COALESCE(SUM(CASE WHEN ativo = 1 THEN 1 ELSE 0 END), 0) AS ativos, COALESCE(SUM(CASE WHEN "
              "ativo = 1 AND COALESCE(estoque, 0) <= COALESCE(estoque_minimo, 0) THEN 1 ELSE 0 END), 0) AS baixos "
              "FROM produtos WHERE deletado_em IS NULL"))
          .value(0);
  // Stock may be fractional, so the product with the cost is rounded only at the end: 2.5 units at
  // 333 centavos are 832.5, stored as 833.
  d.valorEstoqueCentavos = std::llround(p.value(QStringLiteral("valor")).toDouble());
  d.produtosTotal = p.value(QStringLiteral("total")).toInt();
  d.produtosAtivos = p.value(QStringLiteral("ativos")).toInt();
  d.produtosEstoqueBaixo = p.value(QStringLiteral("baixos")).toInt();
  OutboxNulo semFila;  // reads only
  const TituloComum::Totais receber = ContaReceberRepository(banco, semFila).totais(hoje);
  d.receberPendenteCentavos = receber.pendente;
  d.receberVencendoHojeCentavos = receber.vencendoHoje;
  d.receberVencidoCentavos = receber.vencido;
  const TituloComum::Totais pagar = ContaPagarRepository(banco, semFila).totais(hoje);
  d.pagarPendenteCentavos = pagar.pendente;
  d.pagarVencendoHojeCentavos = pagar.vencendoHoje;
}

}  // namespace

// The switch has no default branch, which lets the compiler warn when a period is added without a
// label; a value outside the enumeration gives an empty string.
QString rotuloPeriodoDashboard(DashboardPeriodo periodo) {
  switch (periodo) {
    case DashboardPeriodo::hoje:
      return QStringLiteral("Hoje");
    case DashboardPeriodo::dias7:
      return QStringLiteral("Últimos 7 dias");
    case DashboardPeriodo::dias30:
      return QStringLiteral("Últimos 30 dias");
    case DashboardPeriodo::dias90:
      return QStringLiteral("Últimos 90 dias");
    case DashboardPeriodo::todos:
      return QStringLiteral("Todo o histórico");
  }
  return {};
}

// A null clock selects the system one. The pointer is kept but not owned, so a clock passed in
// must outlive the service.
DashboardDadosService::DashboardDadosService(std::shared_ptr<Database> database, const Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

// The process-wide database is looked up on each call, not stored, so a service built without one
// uses whichever is current at that moment.
std::shared_ptr<Database> DashboardDadosService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Starts from a copy of the previous data, so fields that a failing later stage does not reach
// keep their last values instead of dropping to zero.
DashboardDados DashboardDadosService::carregar(DashboardPeriodo periodo, const QColor& corPrimaria,
                                               const DashboardDados& anterior) const {
  DashboardDados d = anterior;
  std::shared_ptr<Database> banco;
  std::optional<QDateTime> inicioPeriodo;
  std::optional<QString> inicioIso;
  QString filtro;
  QVariantList args;
  const QDateTime agora = clock_->now().toLocalTime();
  // Midnight of the local day is the base of the day's figures and of each period's start, so all
  // stages of one load agree on what today is, even if the clock passes midnight meanwhile.
  const QDateTime inicioHoje(agora.date(), QTime(0, 0));
  try {
    // Obtained inside the block so that a failure to get the database also returns the previous
    // data. The later stages dereference this pointer and run only once this block has succeeded.
    banco = db();
    const DbRows hoje = banco->rawQuery(QStringLiteral("SELECT COUNT(*) AS qtd FROM vendas v WHERE ") + dshKF0 +
                                            QStringLiteral(" AND v.data_hora >= ?"),
                                        {DateFormatter::toIsoString(inicioHoje)});
    const qint64 receitaHoje =
        VendaLiquida::receitaDasVendas(*banco, dshKF0, {}, DateFormatter::toIsoString(inicioHoje), std::nullopt);
    switch (periodo) {
      case DashboardPeriodo::hoje:
        inicioPeriodo = inicioHoje;
        break;
      case DashboardPeriodo::dias7:
        // 518400 seconds are 6 days of 86400, so the window is today and the six days before it.
        // The next two follow the same pattern: 2505600 is 29 days and 7689600 is 89.
        inicioPeriodo = inicioHoje.addSecs(-518400);
        break;
      case DashboardPeriodo::dias30:
        inicioPeriodo = inicioHoje.addSecs(-2505600);
        break;
      case DashboardPeriodo::dias90:
        inicioPeriodo = inicioHoje.addSecs(-7689600);
        break;
      case DashboardPeriodo::todos:
        break;
    }
    // The filter text and its argument are set together and reused by the count, the item and the
    // mix queries. For the whole history both stay empty; adding a placeholder to one without a
    // value in the other would break all of them.
    if (inicioPeriodo) {
      filtro = QStringLiteral(" AND v.data_hora >= ?");
      args << DateFormatter::toIsoString(*inicioPeriodo);
    }
    const DbRows totais = banco->rawQuery(
        QStringLiteral("SELECT COUNT(DISTINCT v.id) AS qtd_vendas, MIN(v.data_hora) AS primeira FROM vendas v WHERE ") +
            dshKF1 + filtro,
        args);
    // revenue net of the discounts and returns, as the income statement reads it
    if (inicioPeriodo) inicioIso = DateFormatter::toIsoString(*inicioPeriodo);
    const qint64 receita = VendaLiquida::receitaDasVendas(*banco, dshKF1, {}, inicioIso, std::nullopt);
    const DbRow h = hoje.value(0);
    const DbRow t = totais.value(0);
    d.faturamentoHojeCentavos = receitaHoje;
    d.qtdVendasHoje = h.value(QStringLiteral("qtd")).toInt();
    d.faturamentoCentavos = receita;
    d.qtdVendas = t.value(QStringLiteral("qtd_vendas")).toInt();
    // the average ticket as the reports round it: to the centavo, halves away from zero
    d.ticketMedioCentavos =
        d.qtdVendas >= 1 ? DinheiroExato::dividirArredondado(d.faturamentoCentavos, d.qtdVendas) : 0;
    switch (periodo) {
      case DashboardPeriodo::hoje:
        d.diasPeriodo = 1;
        break;
      case DashboardPeriodo::dias7:
        d.diasPeriodo = 7;
        break;
      case DashboardPeriodo::dias30:
        d.diasPeriodo = 30;
        break;
      case DashboardPeriodo::dias90:
        d.diasPeriodo = 90;
        break;
      case DashboardPeriodo::todos: {
        // the whole history runs from the day of its first sale to today
        const auto primeira = dshMomentoLocal(t.value(QStringLiteral("primeira")));
        // Both ends count, hence the + 1: a first sale three days ago gives 4, one made today
        // gives 1. The lower bound of 1 covers a first sale dated in the future; no sales or an
        // unreadable date also gives 1.
        d.diasPeriodo = primeira ? std::max<qint64>(1, primeira->date().daysTo(agora.date()) + 1) : 1;
        break;
      }
    }
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro ao carregar dados do dashboard: ") + dshTextoErro(e));
    // Returns the previous data and not the working copy, which may already hold some of the new
    // figures.
    return anterior;
  }

  try {
    // the units and their cost net of the returns, at the cost the sale lines stored
    const VendaLiquida::Totais itens = VendaLiquida::totais(*banco, dshKF1, {}, inicioIso, std::nullopt);
    // truncated, as the income statement makes its cost of goods: the two profits agree
    d.custoTotalCentavos = std::isfinite(itens.custoExato) ? static_cast<qint64>(std::trunc(itens.custoExato)) : 0;
    // the items sold as the sales history counts them: the lines of the sales counted
    d.qtdItens = double(banco
                            ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens vi INNER JOIN vendas v ON "
                                                           "v.id = vi.venda_id WHERE ") +
                                                dshKF1 + filtro,
                                            args)
                            .value_or(0));
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro ao calcular custos de itens: ") + dshTextoErro(e));
    d.qtdItens = 0;
    d.custoTotalCentavos = 0;
  }
  // With revenue 10000 and cost 6500 the profit is 3500 and the margin 35.0. Revenue below one
  // centavo gives a margin of 0, which avoids dividing by zero.
  d.lucroBrutoCentavos = d.faturamentoCentavos - d.custoTotalCentavos;
  d.margemPercentual =
      d.faturamentoCentavos >= 1 ? double(d.lucroBrutoCentavos) / double(d.faturamentoCentavos) * 100.0 : 0;
  try {
    d.visao = GuardaDeAcesso::visao(banco);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro ao ler o perfil do usuário: ") + dshTextoErro(e));
    // When the profile cannot be read every permission is denied, so the restricted figures are
    // zeroed below rather than shown.
    d.visao = {false, false, false, false};
  }
  // The cost is hidden only after the profit was made from it. Done earlier, a user who may see
  // profit but not cost would get a profit equal to the whole revenue.
  if (!d.visao.custoDaVenda) d.custoTotalCentavos = 0;
  if (!d.visao.lucroDaVenda) {
    d.lucroBrutoCentavos = 0;
    d.margemPercentual = 0;
  }

  try {
    dshCarregarPosicao(banco, agora.date(), d);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro na posição de estoque e títulos: ") + dshTextoErro(e));
  }
  // Has to follow the stock stage, which fills this field. Standing outside the try block, it also
  // clears a value carried over from the previous data when that stage failed.
  if (!d.visao.custoDoEstoque) d.valorEstoqueCentavos = 0;
  try {
    dshCarregarSerie(*banco, periodo, inicioHoje, inicioPeriodo, d);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro na série temporal: ") + dshTextoErro(e));
  }
  // The mix gets the period's filter with its arguments, while the top products get the start as
  // text, since their net lines build their own condition.
  try {
    dshCarregarMix(*banco, filtro, args, corPrimaria, d);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro no mix de pagamentos: ") + dshTextoErro(e));
  }
  try {
    dshCarregarTop(*banco, inicioIso, d);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro em top produtos: ") + dshTextoErro(e));
  }
  try {
    dshCarregarUltimas(*banco, agora, d);
  } catch (const std::exception& e) {
    Log::warn(dshKTag + QStringLiteral("Erro em últimas vendas: ") + dshTextoErro(e));
  }
  return d;
}

// Rounds product by product, unlike the stock card, which rounds the sum once. Two products with
// 0.5 units at 101 centavos give 51 + 51 = 102 here and 101 there.
qint64 DashboardDadosService::valorEstoqueCustoCentavos(const QList<ProdutoModel>& produtos) {
  qint64 total = 0;
  for (const ProdutoModel& p : produtos) total += std::llround(double(p.precoCustoCentavos) * p.estoque);
  return total;
}

// Scales the turnover to 30 days: cost 90000 over stock 45000 is 2, and across 90 days 2 * 30 / 90
// = 0.67, shown as "0,7x". A stock value or cost below 1, which includes one hidden by the access
// rules, gives "0,0x", and the period counts as at least one day.
QString DashboardDadosService::giroMensal(qint64 custoTotalCentavos, qint64 valorEstoqueCentavos, int diasPeriodo) {
  if (valorEstoqueCentavos < 1 || custoTotalCentavos < 1) return QStringLiteral("0,0x");
  const double giro =
      double(custoTotalCentavos) / double(valorEstoqueCentavos) * 30.0 / double(std::max(1, diasPeriodo));
  return QString::number(giro, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('x');
}

// Only products with a valid date are kept, which is what allows the comparison to dereference it
// unchecked. Products with the same date stay in the order of the input list.
QList<ProdutoModel> DashboardDadosService::produtosComValidade(const QList<ProdutoModel>& produtos) {
  QList<ProdutoModel> out;
  for (const ProdutoModel& p : produtos)
    if (p.dataValidade && p.dataValidade->isValid()) out << p;
  std::stable_sort(out.begin(), out.end(),
                   [](const ProdutoModel& a, const ProdutoModel& b) { return *a.dataValidade < *b.dataValidade; });
  return out;
}

// A day is 86400000 milliseconds. 36 hours ahead gives 1 and 36 hours past gives -1; anything less
// than a full day either way gives 0, so 0 alone does not tell whether the date has passed.
qint64 DashboardDadosService::diasAteValidade(const QDateTime& validade, const QDateTime& agora) {
  return agora.msecsTo(validade) / 86400000;  // cut toward zero
}

// Builds the same summaries as the latest-sales query from models already loaded. It takes the
// first 15 in the order given, without sorting or filtering, so the caller must pass them newest
// first to get the latest; a shorter list is used whole.
QList<DashboardVendaResumo> DashboardDadosService::resumosDoHistorico(const QList<VendaModel>& vendas) {
  QList<DashboardVendaResumo> out;
  for (const VendaModel& v : vendas.mid(0, 15)) {
    DashboardVendaResumo r;
    r.id = v.id;
    r.numeroFormatado = RegistroCodigoHelper::formatarNumero(v.numeroVenda.trimmed(), v.id);
    r.dataHora = v.dataHora.toLocalTime();
    const QString cliente = v.clienteNome.value_or(QString()).trimmed();
    r.clienteNome =
        cliente.isEmpty() || cliente == QLatin1String("null") ? QStringLiteral("Consumidor Final") : cliente;
    r.formaPagamento = v.formaPagamento.isEmpty() ? QStringLiteral("Dinheiro") : v.formaPagamento;
    r.totalCentavos = v.totalCentavos;
    // Upper case brings the name in line with the status text that the query path reads from the
    // table, such as "FINALIZADA".
    r.status = StatusVendaTexto::nome(v.status).toUpper();
    out << r;
  }
  return out;
}
