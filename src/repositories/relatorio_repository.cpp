/*
 * Runs the sales, product and promotion reports as SQL reads and turns the rows into report items;
 * it writes nothing. Conditions are collected together with their values, and the arguments must
 * follow the order of the placeholders in the final text. The period, customer and seller reports
 * read sales joined with returns as negative amounts, while the indicators, best sellers and
 * margins take net figures from VendaLiquida. The sale list, payment methods, least sold products
 * and promotions read sales as they were made, without subtracting returns. Money is summed in
 * centavos, and a period's end is made exclusive before it is compared.
 */
#include "repositories/relatorio_repository.h"

#include <QDate>
#include <QMap>
#include <QTimeZone>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/document_normalizer.h"
#include "repositories/venda_liquida_sql.h"

namespace {

using RelatorioLeitura::inteiro;
using RelatorioLeitura::real;

// WHERE fragments joined by " AND " with their bound values beside them, in order.
struct CondicoesRelatorio {
  QStringList partes;
  QVariantList args;
  void add(const QString& parte) { partes << parte; }
  // Binds a single value. A fragment with more placeholders needs the remaining values appended to
  // args straight after this call, before another condition is added, as the searches below do.
  void add(const QString& parte, const QVariant& valor) {
    partes << parte;
    args << valor;
  }
  QString texto() const { return partes.join(QStringLiteral(" AND ")); }
  // Gives nothing when there are no conditions, so the result can be appended to a FROM clause as
  // it is. Where the keyword is already written, as in a join's ON, texto() is used instead.
  QString where() const { return partes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + texto(); }
};

// Adds the period on the sale's date, from the start inclusive to the end exclusive. A side that
// is not given adds no condition and leaves the period open there. The query must name the sales
// table v.
void rrPeriodo(CondicoesRelatorio& c, const RelatorioRepository::Instante& inicio,
               const RelatorioRepository::Instante& fim) {
  if (inicio) c.add(QStringLiteral("v.data_hora >= ?"), DateFormatter::toIsoString(*inicio));
  if (fim) c.add(QStringLiteral("v.data_hora < ?"), DateFormatter::toIsoString(DateFormatter::fimExclusivo(*fim)));
}

// A finalised live sale within the period.
CondicoesRelatorio rrFiltroVenda(const RelatorioRepository::Instante& inicio,
                                 const RelatorioRepository::Instante& fim) {
  CondicoesRelatorio c;
  c.add(QStringLiteral("v.status = 'FINALIZADA'"));
  c.add(QStringLiteral("v.deletado_em IS NULL"));
  rrPeriodo(c, inicio, fim);
  return c;
}

// Keeps an open side of the period open: no instant gives no text, rather than an empty string
// that would be compared as a date.
std::optional<QString> rrIso(const RelatorioRepository::Instante& t) {
  if (!t) return std::nullopt;
  return DateFormatter::toIsoString(*t);
}

// A period's end as the next period's start: the net reading compares it with "<".
std::optional<QString> rrIsoFim(const RelatorioRepository::Instante& t) {
  if (!t) return std::nullopt;
  return DateFormatter::toIsoString(DateFormatter::fimExclusivo(*t));
}

bool rrFiltra(const std::optional<QString>& valor, const char* todos) {
  return valor && !valor->isEmpty() && *valor != QLatin1String(todos);
}

// Builds the LIKE pattern for a match anywhere in the text: " 123 " becomes "%123%". A blank
// search gives no value, which the callers take as no condition at all.
std::optional<QString> rrPadrao(const QString& busca) {
  const QString t = busca.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return QStringLiteral("%") + t + QStringLiteral("%");
}

// A customer document as the register keeps it: the canonical form, letters kept.
QString rrDocumentoCanonico(const QString& doc) {
  // The second text is what the customer query puts in place of a missing document. It has to pass
  // through untouched, as it is not a document to normalise.
  if (doc.isEmpty() || doc == QLatin1String("Não Informado")) return doc;
  const QString c = DocumentNormalizer::normalizeCpfCnpj(doc);
  // When nothing is left after normalising, the stored text is shown rather than a blank.
  return c.isEmpty() ? doc : c;
}

// Whether the local clock sits a whole number of hours from UTC over the period, so that
// an hour of UTC always falls in one local day.
bool rrFusoEmHorasInteiras(const RelatorioRepository::Instante& inicio, const RelatorioRepository::Instante& fim) {
  const QTimeZone fuso = QTimeZone::systemTimeZone();
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  // The present moment is tested too, so a period open on both sides still has an instant to judge
  // by.
  QList<QDateTime> instantes{agora};
  if (inicio) instantes << inicio->toUTC();
  if (fim) instantes << fim->toUTC();
  for (const QDateTime& t : instantes) {
    // Offsets are in seconds: UTC-3 is -10800 and leaves no remainder, while UTC+5:30 is 19800 and
    // leaves 1800, so the answer is false.
    if (t.toLocalTime().offsetFromUtc() % 3600 != 0) return false;
    // The zone's standard and daylight offsets are checked besides the one in force, so a clock
    // change inside the period that shifts by a part of an hour is noticed even when both ends
    // look whole.
    if (fuso.isValid() && (fuso.standardTimeOffset(t) % 3600 != 0 || fuso.daylightTimeOffset(t) % 3600 != 0))
      return false;
  }
  return true;
}

// The period's sales and returns as signed amounts, one row per sale (its total, at its time)
// and per return of a sale still counted (less what it gave back, at the return's time and
// with its sale's customer and seller): the revenue the statements read, net of returns.
// Columns: venda_id, data_hora, cliente_id, cliente_nome, usuario_id, subtotal_centavos,
// desconto_centavos (the sale's, 0 on a return), valor_centavos, e_venda (1 on a sale).
struct MovimentosLiquidos {
  // Meant to be wrapped as a derived table by the caller. Its placeholders come first in the text
  // there, so args must stay ahead of the values of conditions added outside it.
  QString sql;
  QVariantList args;
};

MovimentosLiquidos rrMovimentosLiquidos(DatabaseExecutor& db, const RelatorioRepository::Instante& inicio,
                                        const RelatorioRepository::Instante& fim) {
  MovimentosLiquidos m;
  const CondicoesRelatorio vendas = rrFiltroVenda(inicio, fim);
  m.sql = QStringLiteral(
              "SELECT v.id AS venda_id, v.data_hora AS data_hora, v.cliente_id AS cliente_id, v.cliente_nome AS "
              "cliente_nome, v.usuario_id AS usuario_id, v.subtotal_centavos AS subtotal_centavos, "
              "v.desconto_centavos AS desconto_centavos, v.total_centavos AS valor_centavos, 1 AS e_venda FROM "
              "vendas v") +
          vendas.where();
  m.args = vendas.args;
  // A database without the returns table gets the sales half alone, and the amounts are then not
  // reduced by returns.
  if (db.hasTable(QStringLiteral("devolucoes_venda"))) {
    // The sale is filtered without a period on purpose: a return counts on its own date even when
    // its sale is older. A sale of 10000 in January with 3000 returned in February gives +10000 to
    // January and -3000 to February.
    CondicoesRelatorio d = rrFiltroVenda(std::nullopt, std::nullopt);
    if (inicio) d.add(QStringLiteral("d.data_hora >= ?"), DateFormatter::toIsoString(*inicio));
    if (fim) d.add(QStringLiteral("d.data_hora < ?"), DateFormatter::toIsoString(DateFormatter::fimExclusivo(*fim)));
    // UNION ALL matches columns by position, so this list must keep the order of the first SELECT.
    // Plain UNION would merge identical rows and lose amounts.
    m.sql += QStringLiteral(
                 " UNION ALL SELECT v.id, d.data_hora, v.cliente_id, v.cliente_nome, v.usuario_id, 0, 0, "
                 "-d.valor_total_centavos, 0 FROM devolucoes_venda d JOIN vendas v ON v.id = d.venda_id") +
             d.where();
    m.args << d.args;
  }
  return m;
}

}  // namespace

RelatorioRepository::RelatorioRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> RelatorioRepository::db() const {
  // Resolved at each call: a repository built without a database uses the helper's current one.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Computes the totals of the period with one set of sale conditions, then runs the same
// computation over the preceding period to get the variations. The count is of sales dated in the
// period, while revenue and margin also take in the returns dated there.
RelatorioKpis RelatorioRepository::getRelatorioKpis(const Instante& dataInicio, const Instante& dataFim,
                                                    const QString& vendedorId, const QString& clienteId,
                                                    const QString& formaPagamento, const QString& status) const {
  auto d = db();
  // the sale's own conditions; the period is the sale's date for the count and, for the
  // revenue, also the returns' date (the net reading the statements share)
  auto buildWhere = [&]() {
    CondicoesRelatorio c;
    c.add(QStringLiteral("v.deletado_em IS NULL"));
    if (!vendedorId.isEmpty() && vendedorId != QLatin1String("TODOS"))
      c.add(QStringLiteral("v.usuario_id = ?"), vendedorId);
    if (!clienteId.isEmpty() && clienteId != QLatin1String("TODOS"))
      c.add(QStringLiteral("v.cliente_id = ?"), clienteId);
    if (!formaPagamento.isEmpty() && formaPagamento != QLatin1String("TODAS"))
      c.add(QStringLiteral("v.forma_pagamento = ?"), formaPagamento);
    // A chosen status replaces the finalised default instead of adding to it, so the count and the
    // money both follow that status.
    if (!status.isEmpty() && status != QLatin1String("TODOS"))
      c.add(QStringLiteral("v.status = ?"), status);
    else
      c.add(QStringLiteral("v.status = 'FINALIZADA'"));
    return c;
  };
  const CondicoesRelatorio venda = buildWhere();
  struct Totais {
    qint64 qtd = 0, faturamento = 0, ticket = 0, receitaItens = 0, custo = 0;
  };
  auto totais = [&](const Instante& inicio, const Instante& fim) {
    // Works on a copy: the period is added for the count only. The shared conditions stay without
    // dates because the VendaLiquida calls receive the period separately and apply it to returns
    // as well.
    CondicoesRelatorio c = venda;
    rrPeriodo(c, inicio, fim);
    const DbRows r = d->rawQuery(QStringLiteral("SELECT COUNT(*) AS total_vendas FROM vendas v") + c.where(), c.args);
    Totais t;
    if (!r.isEmpty()) t.qtd = inteiro(r[0].value(QStringLiteral("total_vendas")));
    // Revenue and margin come from two readings: this one feeds the revenue and the average
    // ticket, the next one gives the item revenue and cost used for the margin. With 10000 over 3
    // sales the ticket is 3333; with no sales it stays 0 and nothing is divided.
    t.faturamento = VendaLiquida::receitaDasVendas(*d, venda.texto(), venda.args, rrIso(inicio), rrIsoFim(fim));
    const VendaLiquida::Totais l = VendaLiquida::totais(*d, venda.texto(), venda.args, rrIso(inicio), rrIsoFim(fim));
    t.receitaItens = l.receitaCentavos;
    t.custo = l.custoCentavos;
    // to the centavo, halves away from zero, as every screen rounds the average ticket
    t.ticket = t.qtd >= 1 ? DinheiroExato::dividirArredondado(t.faturamento, t.qtd) : 0;
    return t;
  };

  const Totais t = totais(dataInicio, dataFim);
  RelatorioKpis k;
  k.totalVendas = t.qtd;
  k.faturamentoCentavos = t.faturamento;
  k.ticketMedioCentavos = t.ticket;

  // The margin is a percentage of the item revenue: 20000 of revenue with 15000 of cost gives
  // 25.0. Revenue of zero or less, possible when returns outweigh sales, never reaches the
  // division.
  if (t.receitaItens > 0)
    k.margemMedia = static_cast<double>(t.receitaItens - t.custo) / static_cast<double>(t.receitaItens) * 100.0;
  else if (k.totalVendas >= 1)
    k.margemMedia = std::nullopt;  // sales without item revenue: nothing to measure
  else
    k.margemMedia = 0.0;

  // Without both ends the period has no length, so there is no earlier period to compare and the
  // variations are left as the result type starts them.
  if (dataInicio && dataFim) {
    // the period before, as long and ending where this one starts
    const qint64 duracaoMs = dataInicio->msecsTo(DateFormatter::fimExclusivo(*dataFim));
    const QDateTime fimAnterior = *dataInicio;
    // Measured from the exclusive end, so a period from the 8th at 00:00 up to the 15th at 00:00
    // lasts seven days and is compared with one starting on the 1st at 00:00.
    const QDateTime inicioAnterior = fimAnterior.addMSecs(-duracaoMs);
    const Totais p = totais(inicioAnterior, fimAnterior);
    // Percentage change against the earlier value: 12000 after 10000 gives 20.0. An earlier value
    // of zero or below gives 0.0, as a percentage of it would be undefined or have its sign
    // turned.
    auto variacao = [](qint64 agora, qint64 antes) {
      return antes < 1 ? 0.0 : static_cast<double>(agora - antes) / static_cast<double>(antes) * 100.0;
    };
    k.variacaoVendas = variacao(t.qtd, p.qtd);
    k.variacaoFaturamento = variacao(t.faturamento, p.faturamento);
    k.variacaoTicketMedio = variacao(t.ticket, p.ticket);
  }
  return k;
}

// Lists sales one by one, newest first. Unlike the other sales reports it does not assume
// finalised sales: without a status filter, sales of any status that are not deleted appear, each
// with its own total before returns.
QList<RelatorioVendaDetalheItem> RelatorioRepository::getRelatorioVendas(
    const Instante& dataInicio, const Instante& dataFim, int limite, const std::optional<QString>& vendedorId,
    const std::optional<QString>& clienteId, const std::optional<QString>& formaPagamento,
    const std::optional<QString>& status, const std::optional<QString>& busca) const {
  CondicoesRelatorio c;
  c.add(QStringLiteral("v.deletado_em IS NULL"));
  rrPeriodo(c, dataInicio, dataFim);
  if (rrFiltra(vendedorId, "TODOS")) c.add(QStringLiteral("v.usuario_id = ?"), *vendedorId);
  if (rrFiltra(clienteId, "TODOS")) c.add(QStringLiteral("v.cliente_id = ?"), *clienteId);
  if (rrFiltra(formaPagamento, "TODAS")) c.add(QStringLiteral("v.forma_pagamento = ?"), *formaPagamento);
  if (rrFiltra(status, "TODOS")) c.add(QStringLiteral("v.status = ?"), *status);
  if (busca) {
    if (const auto p = rrPadrao(*busca)) {
      // The number is matched with the plain pattern and the name through the folded text
      // comparison, so the two placeholders take different values. The number's value is bound
      // here and the name's right after, in the order they stand in the text.
      c.add(QStringLiteral("(v.numero_venda LIKE ? OR %1)")
                .arg(TextoDobradoSql::contem(*db(), QStringLiteral("v.cliente_nome"))),
            *p);
      c.args << TextoDobradoSql::contendo(*busca);
    }
  }
  QVariantList args = c.args;
  // A negative limit is turned into 0, which returns no rows. The last two values are the limit
  // and the offset, and they follow the filters because their placeholders close the query.
  args << std::max(limite, 0) << 0;
  // itens_count is the number of lines of the sale, not of units. The left join keeps a sale whose
  // user is not found and shows it under the default name.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT v.id, v.numero_venda, v.data_hora, v.cliente_nome, COALESCE(u.nome, 'Atendente') AS "
                     "vendedor_nome, (SELECT COUNT(*) FROM venda_itens vi WHERE vi.venda_id = v.id) AS itens_count, "
                     "v.subtotal_centavos, v.desconto_centavos, v.total_centavos, v.forma_pagamento, v.status "
                     "FROM vendas v LEFT JOIN usuarios u ON u.id = v.usuario_id") +
          c.where() + QStringLiteral(" ORDER BY v.data_hora DESC LIMIT ? OFFSET ?"),
      args);
  QList<RelatorioVendaDetalheItem> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << RelatorioVendaDetalheItem::fromMap(r);
  return out;
}

// Groups in two steps, first by slices of UTC time in the database and then by local day in
// memory, because the local day cannot be read off the stored text.
QList<RelatorioVendaPeriodoItem> RelatorioRepository::getRelatorioVendasPorPeriodo(const Instante& dataInicio,
                                                                                   const Instante& dataFim) const {
  // The stored instant is UTC: the database sums per UTC hour (per minute where the local
  // zone is not a whole number of hours away) and each bucket goes to its local day here.
  // A return counts on its own day, against the total.
  auto d = db();
  const MovimentosLiquidos m = rrMovimentosLiquidos(*d, dataInicio, dataFim);
  // The number of leading characters kept: 13 reaches the hour, as in 2024-05-02T01, and 16
  // reaches the minute, as in 2024-05-02T01:30.
  const int largura = rrFusoEmHorasInteiras(dataInicio, dataFim) ? 13 : 16;
  const QString bucket = QStringLiteral("SUBSTR(m.data_hora, 1, %1)").arg(largura);
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT %1 AS bucket, COALESCE(SUM(m.e_venda), 0) AS qtd_vendas, COALESCE(SUM("
                     "m.subtotal_centavos), 0) AS subtotal_centavos, COALESCE(SUM(m.desconto_centavos), 0) AS "
                     "desconto_centavos, COALESCE(SUM(m.valor_centavos), 0) AS total_centavos FROM (")
              .arg(bucket) +
          m.sql + QStringLiteral(") m GROUP BY ") + bucket,
      m.args);
  struct Soma {
    qint64 qtd = 0, subtotal = 0, desconto = 0, total = 0;
  };
  // The map orders its keys, and text in the form yyyy-MM-dd sorts by date. The newest-first
  // output below depends on both.
  QMap<QString, Soma> porDia;
  qint64 totalGeral = 0;
  for (const DbRow& r : rows) {
    const QString b = r.value(QStringLiteral("bucket")).toString();
    // Completes the slice into a full UTC instant. At UTC-3, the bucket 2024-05-02T01 becomes
    // 01:00Z, which is 22:00 of the day before, so its amounts go to 2024-05-01.
    const QString inicioBucket = largura == 13 ? b + QStringLiteral(":00:00Z") : b + QStringLiteral(":00Z");
    const QDateTime instante = DateFormatter::parseIsoStringOrNull(inicioBucket);
    // A slice that cannot be read as an instant is still counted, under the date its first ten
    // characters carry.
    const QString dia =
        instante.isValid() ? instante.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")) : b.left(10);
    Soma& s = porDia[dia];
    s.qtd += inteiro(r.value(QStringLiteral("qtd_vendas")));
    s.subtotal += inteiro(r.value(QStringLiteral("subtotal_centavos")));
    s.desconto += inteiro(r.value(QStringLiteral("desconto_centavos")));
    const qint64 total = inteiro(r.value(QStringLiteral("total_centavos")));
    s.total += total;
    // The grand total goes to each output row, so the rows can only be built after this loop has
    // ended.
    totalGeral += total;
  }
  QList<RelatorioVendaPeriodoItem> out;
  out.reserve(porDia.size());
  // Walks the map backwards for newest first. The iterator steps back before it is read, because
  // the end position holds no element; an empty map skips the loop.
  for (auto it = porDia.constEnd(); it != porDia.constBegin();) {
    --it;
    out << RelatorioVendaPeriodoItem::fromMap({{QStringLiteral("dia"), it.key()},
                                               {QStringLiteral("qtd_vendas"), it->qtd},
                                               {QStringLiteral("subtotal_centavos"), it->subtotal},
                                               {QStringLiteral("desconto_centavos"), it->desconto},
                                               {QStringLiteral("total_centavos"), it->total}},
                                              totalGeral);
  }
  return out;
}

QList<RelatorioVendaClienteItem> RelatorioRepository::getRelatorioVendasPorCliente(const QString& busca,
                                                                                   const Instante& dataInicio,
                                                                                   const Instante& dataFim) const {
  // a return counts against its sale's customer, in the period it was made
  auto d = db();
  const MovimentosLiquidos m = rrMovimentosLiquidos(*d, dataInicio, dataFim);
  CondicoesRelatorio c;
  // The values of the inner query go first, since its placeholders come before the search
  // conditions in the final text.
  c.args = m.args;
  if (const auto p = rrPadrao(busca)) {
    // a document is compared in the register's canonical form (letters of a CNPJ kept)
    const QString doc = DocumentNormalizer::normalizeCpfCnpj(busca.trimmed());
    c.add(
        QStringLiteral("(%1 OR c.cpf_cnpj LIKE ?)").arg(TextoDobradoSql::contem(*d, QStringLiteral("v.cliente_nome"))),
        TextoDobradoSql::contendo(busca));
    // A search by name may leave nothing after normalising as a document. The plain pattern is
    // used then, because an empty one would become "%%" and match any customer with a document on
    // record.
    c.args << (doc.isEmpty() ? *p : QStringLiteral("%") + doc + QStringLiteral("%"));
  }
  // These two expressions are repeated word for word in the SELECT and the GROUP BY, so sales
  // without a customer name, or customers without a document, fall into the same groups in both.
  const QString nome = QStringLiteral("COALESCE(v.cliente_nome, 'Consumidor Final')");
  const QString doc = QStringLiteral("COALESCE(c.cpf_cnpj, 'Não Informado')");
  // Here v is the derived table of sales and returns, not the sales table. The last purchase looks
  // at sale rows only, so a return does not pass for a purchase. A customer with nothing but a
  // return in the period shows 0 purchases, no last purchase and a negative total.
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT %1 AS cliente_nome, %2 AS cpf_cnpj, COALESCE(SUM(v.e_venda), 0) AS qtd_compras, "
                     "MAX(CASE WHEN v.e_venda = 1 THEN v.data_hora END) AS ultima_compra, "
                     "COALESCE(SUM(v.valor_centavos), 0) AS total_gasto_centavos FROM (")
              .arg(nome, doc) +
          m.sql + QStringLiteral(") v LEFT JOIN clientes c ON c.id = v.cliente_id") + c.where() +
          QStringLiteral(" GROUP BY %1, %2 ORDER BY total_gasto_centavos DESC").arg(nome, doc),
      c.args);
  QList<RelatorioVendaClienteItem> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) {
    RelatorioVendaClienteItem i = RelatorioVendaClienteItem::fromMap(r);
    // Done after the grouping, for display only: it does not merge rows.
    i.cpfCnpj = rrDocumentoCanonico(i.cpfCnpj);
    out << i;
  }
  return out;
}

QList<RelatorioVendaVendedorItem> RelatorioRepository::getRelatorioVendasPorVendedor(const Instante& dataInicio,
                                                                                     const Instante& dataFim) const {
  // one row per sale (and per return, against its sale's seller) first, so a sale's total
  // counts once whatever its number of lines
  auto d = db();
  const MovimentosLiquidos m = rrMovimentosLiquidos(*d, dataInicio, dataFim);
  // The units are summed per sale in a subquery instead of a join, which would repeat the sale's
  // total for each line. Returns lower the revenue but not the units: a sale of 10000 with 3 units
  // and a return of 4000 shows 1 sale, 3 units and 6000.
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT x.vendedor_nome, COALESCE(SUM(x.e_venda), 0) AS total_vendas, COALESCE(SUM(x.qtd), 0) "
                     "AS itens_vendidos, COALESCE(SUM(x.valor_centavos), 0) AS total_faturado_centavos FROM (SELECT "
                     "COALESCE(u.nome, 'Não informado') AS vendedor_nome, m.valor_centavos, m.e_venda, CASE WHEN "
                     "m.e_venda = 1 THEN (SELECT SUM(vi.quantidade) FROM venda_itens vi WHERE vi.venda_id = "
                     "m.venda_id) ELSE 0 END AS qtd FROM (") +
          m.sql +
          QStringLiteral(") m LEFT JOIN usuarios u ON u.id = m.usuario_id) x GROUP BY x.vendedor_nome ORDER BY "
                         "total_faturado_centavos DESC"),
      m.args);
  QList<RelatorioVendaVendedorItem> out;
  for (const DbRow& r : rows) out << RelatorioVendaVendedorItem::fromMap(r);
  return out;
}

QList<RelatorioVendasMeioPagamento> RelatorioRepository::getVendasPorMeioPagamento(const Instante& dataInicio,
                                                                                   const Instante& dataFim) const {
  // Only the sales' own dates and status count here, so the amounts are those received at the
  // sale, with no returns taken off.
  const CondicoesRelatorio c = rrFiltroVenda(dataInicio, dataFim);
  const QString nome = QStringLiteral("COALESCE(vp.forma_pagamento_nome, v.forma_pagamento, 'Outro')");
  const QString tipo = QStringLiteral("COALESCE(fp.tipo, 'OUTRO')");
  // Each payment adds its own amount, so a sale of 10000 paid 6000 in cash and 4000 by card
  // appears in both groups with its share, counted once in each. A sale without payment rows
  // enters with its whole total. The net amount is the stored one or, when absent, the payment
  // less the operator's fee: 4000 with a fee of 120 gives 3880.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT %1 AS forma_nome, %2 AS tipo_forma, COUNT(DISTINCT v.id) AS qtd_transacoes, "
                     "COALESCE(SUM(CASE WHEN vp.id IS NULL THEN v.total_centavos ELSE vp.valor_centavos END), 0) AS "
                     "total_centavos, COALESCE(SUM(COALESCE(vp.acrescimo_centavos, 0)), 0) AS "
                     "total_acrescimo_centavos, COALESCE(SUM(COALESCE(vp.taxa_operadora_centavos, 0)), 0) AS "
                     "total_taxa_operadora_centavos, COALESCE(SUM(CASE WHEN vp.id IS NULL THEN v.total_centavos "
                     "ELSE COALESCE(vp.valor_liquido_centavos, vp.valor_centavos - "
                     "COALESCE(vp.taxa_operadora_centavos, 0)) END), 0) AS total_valor_liquido_centavos "
                     "FROM vendas v LEFT JOIN venda_pagamentos vp ON vp.venda_id = v.id "
                     "LEFT JOIN formas_pagamento fp ON fp.id = vp.forma_pagamento_id")
              .arg(nome, tipo) +
          c.where() + QStringLiteral(" GROUP BY %1, %2 ORDER BY total_centavos DESC").arg(nome, tipo),
      c.args);
  // Summed in a pass of its own because each row receives the grand total when it is built.
  qint64 totalGeral = 0;
  for (const DbRow& r : rows) totalGeral += inteiro(r.value(QStringLiteral("total_centavos")));
  QList<RelatorioVendasMeioPagamento> out;
  for (const DbRow& r : rows) out << RelatorioVendasMeioPagamento::fromMap(r, totalGeral);
  return out;
}

QList<RelatorioProdutoMaisVendido> RelatorioRepository::getProdutosMaisVendidos(const Instante& dataInicio,
                                                                                const Instante& dataFim) const {
  auto d = db();
  // net of the discounts and returns, as the income statement reads the period
  const VendaLiquida::Consulta l =
      VendaLiquida::linhas(*d, VendaLiquida::condicaoFinalizada(), {}, rrIso(dataInicio), rrIsoFim(dataFim));
  // The total covers all products sold in the period, not just those that fit the ranking, so it
  // cannot be taken by adding up the ranked rows.
  const DbRows total = d->rawQuery(
      QStringLiteral("SELECT COALESCE(SUM(l.receita_centavos), 0) AS total FROM (") + l.sql + QStringLiteral(") l"),
      l.args);
  // Rounded once, after the sum: the net revenue of a line may hold fractions of a centavo, and
  // rounding line by line would let the differences pile up.
  const qint64 totalFaturamento =
      total.isEmpty() ? 0 : RelatorioLeitura::arredondar(real(total[0].value(QStringLiteral("total"))));
  QVariantList args = l.args;
  // The limit is bound last, as its placeholder follows those of the net lines. It sits in the
  // inner query, and the outer query repeats the ordering because a join does not promise to keep
  // it. Returned lines lower quantity and revenue but are left out of the count of sales.
  args << kLimiteRanking;
  // the ranking first, then the product and category of its 200 rows only
  const DbRows rows = d->rawQuery(
      QStringLiteral(
          "SELECT a.produto_id, a.codigo_produto, a.descricao_produto, COALESCE(cat.nome, 'Sem Categoria') AS "
          "categoria_nome, COALESCE(p.preco_custo_centavos, 0) AS preco_custo_centavos, "
          "a.total_quantidade, ROUND(a.total_faturamento_centavos) AS total_faturamento_centavos, "
          "a.total_vendas_count, a.custo_total_centavos FROM (SELECT l.produto_id, MAX(l.codigo_produto) "
          "AS codigo_produto, MAX(l.descricao_produto) AS descricao_produto, SUM(l.quantidade) AS "
          "total_quantidade, SUM(l.receita_centavos) AS total_faturamento_centavos, COUNT(DISTINCT CASE "
          "WHEN l.devolucao = 0 THEN l.venda_id END) AS total_vendas_count, SUM(l.custo_centavos) AS "
          "custo_total_centavos FROM (") +
          l.sql +
          QStringLiteral(") l GROUP BY l.produto_id ORDER BY total_quantidade DESC, total_faturamento_centavos DESC "
                         "LIMIT ?) a LEFT JOIN produtos p ON p.id = a.produto_id LEFT JOIN categorias cat ON cat.id "
                         "= p.categoria_id ORDER BY a.total_quantidade DESC, a.total_faturamento_centavos DESC"),
      args);
  QList<RelatorioProdutoMaisVendido> out;
  int pos = 0;
  // Positions start at 1 and follow the row order, so products with equal figures still get
  // different positions.
  for (const DbRow& r : rows) out << RelatorioProdutoMaisVendido::fromMap(r, totalFaturamento, ++pos);
  return out;
}

QList<RelatorioProdutoSemGiro> RelatorioRepository::getProdutosMenosVendidos(const Instante& dataInicio,
                                                                             const Instante& dataFim) const {
  // the sale filter belongs to the join: products without a qualifying sale still appear
  CondicoesRelatorio j;
  // Placed in a WHERE clause, these conditions would drop the products with no sale in the period,
  // which are the ones this report is after.
  j.add(QStringLiteral("v.id = vi.venda_id"));
  j.add(QStringLiteral("v.status = 'FINALIZADA'"));
  j.add(QStringLiteral("v.deletado_em IS NULL"));
  rrPeriodo(j, dataInicio, dataFim);
  // The join's placeholders come before the limit in the text, so its values go first.
  QVariantList args = j.args;
  args << kLimiteRanking;
  // An item line whose sale fails the join is still present, with v.id null, and the CASE makes it
  // count 0. A product with 5 units sold before the period and 2 within it shows 2. The last sale
  // date is likewise the latest within the period, or null. Ties go to the larger stock, then to
  // the stock worth more at cost.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT p.id, p.codigo_interno, p.codigo_barras, p.descricao, p.estoque, p.preco_custo_centavos, "
                     "p.preco_venda_centavos, COALESCE(cat.nome, 'Sem Categoria') AS categoria_nome, "
                     "COALESCE(SUM(CASE WHEN v.id IS NULL THEN 0 ELSE vi.quantidade END), 0) AS "
                     "total_vendido_periodo, MAX(v.data_hora) AS ultima_venda_data FROM produtos p "
                     "LEFT JOIN categorias cat ON cat.id = p.categoria_id LEFT JOIN venda_itens vi ON vi.produto_id "
                     "= p.id LEFT JOIN vendas v ON ") +
          j.texto() +
          QStringLiteral(" WHERE p.deletado_em IS NULL AND p.ativo = 1 GROUP BY p.id, p.codigo_interno, "
                         "p.codigo_barras, p.descricao, p.estoque, p.preco_custo_centavos, p.preco_venda_centavos, "
                         "cat.nome ORDER BY total_vendido_periodo ASC, p.estoque DESC, "
                         "(p.estoque * p.preco_custo_centavos) DESC LIMIT ?"),
      args);
  // Taken once, so the rows are all measured against the same instant.
  const QDateTime agora = QDateTime::currentDateTime();
  QList<RelatorioProdutoSemGiro> out;
  for (const DbRow& r : rows) out << RelatorioProdutoSemGiro::fromMap(r, agora);
  return out;
}

QList<RelatorioMargemLucroItem> RelatorioRepository::getRelatorioMargemLucro(const QString& busca,
                                                                             const Instante& dataInicio,
                                                                             const Instante& dataFim) const {
  auto d = db();
  // The same net lines the best sellers use, so discounts and returns weigh on the margin in the
  // same way.
  const VendaLiquida::Consulta l =
      VendaLiquida::linhas(*d, VendaLiquida::condicaoFinalizada(), {}, rrIso(dataInicio), rrIsoFim(dataFim));
  CondicoesRelatorio c;
  // The inner query's values must precede those of the search, which is applied outside it on the
  // product's columns.
  c.args = l.args;
  if (const auto p = rrPadrao(busca)) {
    c.add(QStringLiteral("(%1 OR p.codigo_interno LIKE ?)")
              .arg(TextoDobradoSql::contem(*d, QStringLiteral("p.descricao"))),
          TextoDobradoSql::contendo(busca));
    // Second placeholder of the search: the internal code takes the plain pattern, while the
    // description was bound in its folded form just above.
    c.args << *p;
  }
  // Profit as net revenue less cost, used only for the ordering: 9000 of revenue with 6000 of cost
  // ranks by 3000. A missing sum counts as 0, so such a product still has a place in the order.
  const QString lucro = QStringLiteral("(COALESCE(SUM(l.receita_centavos), 0) - COALESCE(SUM(l.custo_centavos), 0))");
  // The total cost is the sum of what the lines carry, while the cost and sale prices shown beside
  // it are those now on the product's record, so the two need not agree. Lines whose product is
  // not found share one group with a null id.
  const DbRows rows = d->rawQuery(
      QStringLiteral(
          "SELECT p.id, MAX(p.codigo_interno) AS codigo_interno, MAX(p.descricao) AS descricao, "
          "COALESCE(MAX(cat.nome), 'Sem Categoria') AS categoria_nome, COALESCE(MAX(p.preco_custo_centavos), 0) AS "
          "preco_custo_centavos, COALESCE(MAX(p.preco_venda_centavos), 0) AS preco_venda_centavos, "
          "SUM(l.quantidade) AS qtd_vendida, ROUND(SUM(l.receita_centavos)) AS faturamento_total_centavos, "
          "SUM(l.custo_centavos) AS custo_total_centavos FROM (") +
          l.sql +
          QStringLiteral(") l LEFT JOIN produtos p ON p.id = l.produto_id LEFT JOIN categorias cat ON cat.id = "
                         "p.categoria_id") +
          c.where() + QStringLiteral(" GROUP BY p.id ORDER BY ") + lucro + QStringLiteral(" DESC"),
      c.args);
  QList<RelatorioMargemLucroItem> out;
  for (const DbRow& r : rows) out << RelatorioMargemLucroItem::fromMap(r);
  return out;
}

QList<RelatorioProdutoItem> RelatorioRepository::getListagemGeralProdutos(const QString& busca) const {
  CondicoesRelatorio c;
  c.add(QStringLiteral("p.deletado_em IS NULL"));
  c.add(QStringLiteral("p.ativo = 1"));
  // One condition with three placeholders: the description takes the folded text, then the
  // internal code and the barcode take the plain pattern, which is why two more values are
  // appended below.
  if (const auto p = rrPadrao(busca)) {
    c.add(QStringLiteral("(%1 OR p.codigo_interno LIKE ? OR p.codigo_barras LIKE ?)")
              .arg(TextoDobradoSql::contem(*db(), QStringLiteral("p.descricao"))),
          TextoDobradoSql::contendo(busca));
    c.args << *p << *p;
  }
  // Has no limit and no period: it lists the live, active products by description, with the stock
  // and prices they have now.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT p.id, p.codigo_interno, p.codigo_barras, p.descricao, p.unidade, p.estoque, "
                     "p.estoque_minimo, p.preco_custo_centavos, p.preco_venda_centavos, COALESCE(cat.nome, 'Sem "
                     "Categoria') AS categoria_nome FROM produtos p LEFT JOIN categorias cat ON cat.id = "
                     "p.categoria_id") +
          c.where() + QStringLiteral(" ORDER BY p.descricao ASC"),
      c.args);
  QList<RelatorioProdutoItem> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << RelatorioProdutoItem::fromMap(r);
  return out;
}

QList<RelatorioPromocaoItem> RelatorioRepository::getRelatorioPromocoes(const Instante& dataInicio,
                                                                        const Instante& dataFim,
                                                                        const QString& filialId) const {
  // soft-deleted sales count no more here than in any other report
  CondicoesRelatorio c = rrFiltroVenda(dataInicio, dataFim);
  // Works on sale lines, so a sale that mixes promotional and ordinary items contributes its
  // promotional lines alone.
  c.add(QStringLiteral("vi.is_promocao = 1"));
  if (!filialId.isEmpty() && filialId != QLatin1String("Todas")) c.add(QStringLiteral("v.filial_id = ?"), filialId);
  // Lines marked as promotional but carrying no promotion id or name are gathered under these
  // defaults instead of being lost. Both expressions are repeated in the GROUP BY and must stay
  // the same there.
  const QString id = QStringLiteral("COALESCE(vi.promocao_id, 'PROMO-GERAL')");
  const QString nome = QStringLiteral("COALESCE(vi.promocao_nome, 'Promoção Especial')");
  // The line total already has the promotion's discount taken off, so the gross adds it back: a
  // line of 9000 with a discount of 1000 gives 10000 gross, 1000 discount and 9000 net. The
  // distinct count keeps a sale with two lines of one promotion from counting twice.
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT %1 AS promocao_id, %2 AS promocao_nome, COUNT(DISTINCT v.id) AS total_vendas, "
                     "COALESCE(SUM(vi.quantidade), 0) AS quantidade_vendida, COALESCE(SUM(vi.total_centavos + "
                     "COALESCE(vi.desconto_promocao_centavos, 0)), 0) AS total_bruto_centavos, "
                     "COALESCE(SUM(COALESCE(vi.desconto_promocao_centavos, 0)), 0) AS total_desconto_centavos, "
                     "COALESCE(SUM(vi.total_centavos), 0) AS total_liquido_centavos FROM venda_itens vi "
                     "INNER JOIN vendas v ON v.id = vi.venda_id")
              .arg(id, nome) +
          c.where() + QStringLiteral(" GROUP BY %1, %2 ORDER BY total_liquido_centavos DESC").arg(id, nome),
      c.args);
  QList<RelatorioPromocaoItem> out;
  for (const DbRow& r : rows) out << RelatorioPromocaoItem::fromMap(r);
  return out;
}
