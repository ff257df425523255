/*
 * Ranks products, customers or categories by what they sold in a period and puts each in class A,
 * B or C. Every calculation takes the net sale lines from abcLinhas as a subquery, groups and
 * orders them in SQL, and turns the result into Linha values. classificar then works on those
 * values alone, without the database, and depends on their order for positions and accumulated
 * shares. abcConformeVisao runs last and blanks the profit for a user who may not see it. Money is
 * held in integer cents; shares, margins and quantities are doubles.
 */
#include "services/relatorios/curva_abc_service.h"

#include <cmath>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "models/relatorio_model.h"
#include "repositories/venda_liquida_sql.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// QString::number always writes a dot whatever the locale, so the swap to a comma is needed. There
// is no thousands separator: 1234.5 with one decimal gives "1234,5%".
QString abcPercentual(double v, int casas) {
  return QString::number(v, 'f', casas).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

// What the period sold, net of its discounts and returns: the reading the income statement shares.
VendaLiquida::Consulta abcLinhas(DatabaseExecutor& db, const QDateTime& inicio, const QDateTime& fim) {
  // The end of the period is turned into an exclusive bound before it becomes text, so callers
  // pass the plain end they were given and must not advance it themselves.
  return VendaLiquida::linhas(db, VendaLiquida::condicaoFinalizada(), {}, DateFormatter::toIsoString(inicio),
                              DateFormatter::toIsoString(DateFormatter::fimExclusivo(fim)));
}

QString abcTexto(const QVariantMap& r, const char* nome) {
  return RelatorioLeitura::texto(r.value(QLatin1String(nome)));
}

// Sums of net revenue can carry fractions of a cent, so the value is read as a double and rounded
// rather than read as an integer.
qint64 abcCentavos(const QVariantMap& r, const char* nome) {
  return RelatorioLeitura::arredondar(RelatorioLeitura::real(r.value(QLatin1String(nome))));
}

// A cost of fractional quantities truncated, as the income statement and the dashboard make their
// cost of goods: the three profits agree.
qint64 abcCustoCentavos(const QVariantMap& r, const char* nome) {
  // Truncation goes toward zero: 1234.9 becomes 1234 and -1234.9 becomes -1234. The finite check
  // must come before the cast, because converting NaN or infinity to an integer is undefined.
  const double v = RelatorioLeitura::real(r.value(QLatin1String(nome)));
  return std::isfinite(v) ? static_cast<qint64>(std::trunc(v)) : 0;
}

// Profit and margin belong to the profit report's right: without it the ranking keeps only
// what was sold and billed.
CurvaAbcResumoModel abcConformeVisao(CurvaAbcResumoModel r, const std::shared_ptr<Database>& d) {
  // Works on its own copy after classification, so order, classes and revenue are the same with or
  // without the right. lucroVisivel lets a screen tell a hidden profit from one that is really
  // zero.
  if (GuardaDeAcesso::podeVer(GuardaDeAcesso::kVerRelatorioDeLucro, d)) return r;
  r.lucroVisivel = false;
  r.lucroTotalCentavos = 0;
  r.margemMedia = 0;
  // The rows have to be blanked as well as the totals, since their margins alone would give the
  // profit away.
  for (CurvaAbcItemModel& i : r.itens) {
    i.lucroCentavos = 0;
    i.margem = 0;
  }
  return r;
}

}  // namespace

QString nomeClasseAbc(CurvaAbcClasse classe) {
  switch (classe) {
    case CurvaAbcClasse::A:
      return QStringLiteral("A");
    case CurvaAbcClasse::B:
      return QStringLiteral("B");
    case CurvaAbcClasse::C:
      return QStringLiteral("C");
  }
  // Reached only by a value outside the three enumerators, such as one cast from an integer.
  return QStringLiteral("C");
}

QString CurvaAbcItemModel::faturamentoFormatado() const {
  return CurrencyFormatter::formatCentavos(faturamentoCentavos);
}
QString CurvaAbcItemModel::lucroFormatado() const { return CurrencyFormatter::formatCentavos(lucroCentavos); }
QString CurvaAbcItemModel::margemFormatada() const { return abcPercentual(margem, 1); }
QString CurvaAbcItemModel::participacaoFormatada() const { return abcPercentual(participacao, 2); }
QString CurvaAbcItemModel::participacaoAcumuladaFormatada() const { return abcPercentual(participacaoAcumulada, 2); }
QString CurvaAbcResumoModel::faturamentoTotalFormatado() const {
  return CurrencyFormatter::formatCentavos(faturamentoTotalCentavos);
}
QString CurvaAbcResumoModel::lucroTotalFormatado() const {
  return CurrencyFormatter::formatCentavos(lucroTotalCentavos);
}

// The shared instance is built on first use and is given no database, so db() falls back to the
// process-wide one.
CurvaAbcService& CurvaAbcService::instance() {
  static CurvaAbcService s;
  return s;
}

CurvaAbcService::CurvaAbcService(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// The fallback is looked up at each call and not stored. The calculations therefore call this once
// and keep the pointer, so that the access check and the query use the same database.
std::shared_ptr<Database> CurvaAbcService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

double CurvaAbcService::_asDouble(const QVariant& v) { return RelatorioLeitura::real(v); }

// Kept here until the ledger's statements land: then it reads through their rule.
qint64 CurvaAbcService::lerInteiro(const QVariant& v) { return RelatorioLeitura::inteiro(v); }

// Goes over the rows twice: the totals must be complete before the first share can be worked out.
// The rows are not sorted here; the caller's order decides the positions and the accumulation,
// even when it is by quantity or profit, while the shares are always of revenue.
CurvaAbcResumoModel CurvaAbcService::classificar(const QString& tipo, const QList<Linha>& linhas, bool semCusto) {
  CurvaAbcResumoModel r;
  r.tipo = tipo;
  qint64 total = 0, custo = 0;
  for (const Linha& l : linhas) {
    total += l.faturamentoCentavos;
    custo += l.custoCentavos;
  }
  r.faturamentoTotalCentavos = total;
  r.lucroTotalCentavos = semCusto ? total : total - custo;
  // Without costs the margin is fixed at 100, even for an empty list. With costs, a total of zero
  // or less gives 0 instead of a division by zero.
  r.margemMedia = semCusto ? 100.0 : (total > 0 ? static_cast<double>(r.lucroTotalCentavos) / total * 100.0 : 0.0);
  double acumulada = 0;
  int pos = 0;
  for (const Linha& l : linhas) {
    CurvaAbcItemModel i;
    i.posicao = ++pos;
    i.id = l.id;
    i.codigo = l.codigo;
    i.descricao = l.descricao;
    i.categoria = l.categoria;
    i.quantidade = l.quantidade;
    i.faturamentoCentavos = l.faturamentoCentavos;
    // With no positive total every share is 0, so the accumulated share stays 0 and all rows land
    // in class A.
    i.participacao = total >= 1 ? static_cast<double>(l.faturamentoCentavos) / static_cast<double>(total) * 100.0 : 0;
    acumulada += i.participacao;
    // Adding doubles can end slightly above 100, and rows with negative revenue shrink the total
    // so that others exceed it: 12000 and -2000 give the first a share of 120. The cap touches
    // only the accumulated figure, not the row's own share.
    if (acumulada > 100.0) acumulada = 100.0;
    i.participacaoAcumulada = acumulada;
    // The accumulated share already includes the row itself. Revenues of 8000, 1500 and 500
    // accumulate to 80, 95 and 100, giving A, B and C. The extra 0.01 keeps a row that sits on the
    // limit from slipping to the next class through floating-point error.
    i.classe = acumulada <= 80.01 ? CurvaAbcClasse::A : acumulada <= 95.01 ? CurvaAbcClasse::B : CurvaAbcClasse::C;
    switch (i.classe) {
      case CurvaAbcClasse::A:
        ++r.qtdClasseA;
        r.faturamentoClasseACentavos += l.faturamentoCentavos;
        break;
      case CurvaAbcClasse::B:
        ++r.qtdClasseB;
        r.faturamentoClasseBCentavos += l.faturamentoCentavos;
        break;
      case CurvaAbcClasse::C:
        ++r.qtdClasseC;
        r.faturamentoClasseCCentavos += l.faturamentoCentavos;
        break;
    }
    // Customer rows arrive with a cost of 0, so the whole revenue counts as profit, in line with
    // the totals above.
    if (semCusto) {
      i.lucroCentavos = l.faturamentoCentavos;
      i.margem = 100.0;
    } else {
      i.lucroCentavos = l.faturamentoCentavos - l.custoCentavos;
      i.margem = l.faturamentoCentavos > 0
                     ? static_cast<double>(i.lucroCentavos) / static_cast<double>(l.faturamentoCentavos) * 100.0
                     : 0.0;
    }
    r.itens << i;
  }
  return r;
}

CurvaAbcResumoModel CurvaAbcService::calcularCurvaAbcProdutos(const std::optional<QString>& categoriaId,
                                                              const QString& criterio, const QDateTime& inicio,
                                                              const QDateTime& fim) const {
  auto d = db();
  // Ordering by profit would reveal which products earn most even with the figures blanked, so
  // this criterion demands the right before anything is queried.
  if (criterio == QLatin1String("LUCRO"))
    GuardaDeAcesso::exigir({GuardaDeAcesso::kVerRelatorioDeLucro, QStringLiteral("ordenar a curva ABC pelo lucro")}, d);
  const VendaLiquida::Consulta l = abcLinhas(*d, inicio, fim);
  // Placeholders are positional. The subquery stands before the WHERE in the statement, so its
  // arguments must come first and the category after them.
  QVariantList args = l.args;
  QString where;
  if (categoriaId && !categoriaId->isEmpty() && *categoriaId != QLatin1String("TODAS")) {
    where = QStringLiteral(" WHERE p.categoria_id = ?");
    args << *categoriaId;
  }
  // An ORDER BY expression cannot be bound as a parameter, so it is picked from fixed texts. Any
  // unrecognised criterion falls back to revenue.
  const QString ordem = criterio == QLatin1String("QUANTIDADE") ? QStringLiteral("SUM(l.quantidade) DESC")
                        : criterio == QLatin1String("LUCRO")
                            ? QStringLiteral("(SUM(l.receita_centavos) - SUM(l.custo_centavos)) DESC")
                            : QStringLiteral("SUM(l.receita_centavos) DESC");
  // The left joins keep sales whose product or category row is gone, under the default names. The
  // three texts go in by one arg call and the limit by a second, which fills the lowest marker
  // left, so none of them may contain a percent sign followed by a digit.
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT l.produto_id, COALESCE(MAX(p.codigo_interno), MAX(p.codigo_barras), '') AS "
                     "codigo_produto, COALESCE(MAX(p.descricao), 'Produto') AS descricao_produto, "
                     "COALESCE(MAX(c.nome), 'Sem Categoria') AS categoria_nome, SUM(l.quantidade) AS "
                     "quantidade_total, SUM(l.receita_centavos) AS faturamento_centavos, SUM(l.custo_centavos) AS "
                     "custo_total_centavos FROM (%1) l LEFT JOIN produtos p ON p.id = l.produto_id LEFT JOIN "
                     "categorias c ON c.id = p.categoria_id%2 GROUP BY l.produto_id ORDER BY %3 LIMIT %4")
          .arg(l.sql, where, ordem)
          .arg(kLimiteLinhas),
      args);
  QList<Linha> linhas;
  // Linha is filled by position, so these values must follow the order of its fields.
  for (const DbRow& r : rows)
    linhas << Linha{abcTexto(r, "produto_id"),
                    abcTexto(r, "codigo_produto"),
                    abcTexto(r, "descricao_produto"),
                    abcTexto(r, "categoria_nome"),
                    _asDouble(r.value(QStringLiteral("quantidade_total"))),
                    abcCentavos(r, "faturamento_centavos"),
                    abcCustoCentavos(r, "custo_total_centavos")};
  return abcConformeVisao(classificar(QStringLiteral("PRODUTOS"), linhas, false), d);
}

CurvaAbcResumoModel CurvaAbcService::calcularCurvaAbcClientes(const QDateTime& inicio, const QDateTime& fim) const {
  auto d = db();
  const VendaLiquida::Consulta l = abcLinhas(*d, inicio, fim);
  // Sales without a customer share a null id and form one group, shown as 'avulso'. The CASE gives
  // null for returned lines, which COUNT ignores: a sale of three lines counts as one purchase,
  // and its return lowers the revenue without adding another.
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT COALESCE(l.cliente_id, 'avulso') AS cliente_id, COALESCE(MAX(c.cpf_cnpj), 'Consumidor') "
                     "AS documento, COALESCE(MAX(c.nome), 'Consumidor Final') AS cliente_nome, COUNT(DISTINCT CASE "
                     "WHEN l.devolucao = 0 THEN l.venda_id END) AS total_compras, SUM(l.receita_centavos) AS "
                     "faturamento_centavos FROM (%1) l LEFT JOIN clientes c ON c.id = l.cliente_id GROUP BY "
                     "l.cliente_id ORDER BY SUM(l.receita_centavos) DESC LIMIT %2")
          .arg(l.sql)
          .arg(kLimiteLinhas),
      l.args);
  QList<Linha> linhas;
  for (const DbRow& r : rows) {
    QString doc = abcTexto(r, "documento");
    // documents in the register's canonical form, letters of a CNPJ kept
    if (doc != QLatin1String("Consumidor")) {
      // The stored text is kept when normalising leaves nothing, so the column does not go blank.
      const QString c = DocumentNormalizer::normalizeCpfCnpj(doc);
      if (!c.isEmpty()) doc = c;
    }
    linhas << Linha{abcTexto(r, "cliente_id"),
                    doc,
                    abcTexto(r, "cliente_nome"),
                    QStringLiteral("Cliente"),
                    _asDouble(r.value(QStringLiteral("total_compras"))),
                    abcCentavos(r, "faturamento_centavos"),
                    0};
  }
  return abcConformeVisao(classificar(QStringLiteral("CLIENTES"), linhas, true), d);
}

CurvaAbcResumoModel CurvaAbcService::calcularCurvaAbcCategorias(const QDateTime& inicio, const QDateTime& fim) const {
  auto d = db();
  const VendaLiquida::Consulta l = abcLinhas(*d, inicio, fim);
  // Products without a category and lines without a product both have a null category and fall
  // into the single 'sem_cat' group. No row limit applies here.
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT COALESCE(p.categoria_id, 'sem_cat') AS categoria_id, COALESCE(MAX(c.nome), 'Sem "
                     "Categoria') AS categoria_nome, SUM(l.quantidade) AS quantidade_total, SUM(l.receita_centavos) "
                     "AS faturamento_centavos, SUM(l.custo_centavos) AS custo_total_centavos FROM (%1) l LEFT JOIN "
                     "produtos p ON p.id = l.produto_id LEFT JOIN categorias c ON c.id = p.categoria_id GROUP BY "
                     "p.categoria_id ORDER BY SUM(l.receita_centavos) DESC")
          .arg(l.sql),
      l.args);
  QList<Linha> linhas;
  // The CAT- codes are made from the position by revenue, so the same category can get another
  // code in another period. Use the id to identify it.
  int pos = 0;
  for (const DbRow& r : rows)
    linhas << Linha{abcTexto(r, "categoria_id"),
                    QStringLiteral("CAT-") + QString::number(++pos),
                    abcTexto(r, "categoria_nome"),
                    QStringLiteral("Categoria"),
                    _asDouble(r.value(QStringLiteral("quantidade_total"))),
                    abcCentavos(r, "faturamento_centavos"),
                    abcCustoCentavos(r, "custo_total_centavos")};
  return abcConformeVisao(classificar(QStringLiteral("CATEGORIAS"), linhas, false), d);
}
