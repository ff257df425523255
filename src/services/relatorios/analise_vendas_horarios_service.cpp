/*
 * Turns the finished sales of a period into figures by hour, by weekday and by both, with peaks,
 * parts of the day and suggested staffing, and compares the totals with the period just before.
 * carregarAnalise reads sales and returns, groups the sales once into hour and weekday buckets,
 * and derives the rest from those buckets. Revenue is net of returns while sale counts are not
 * reduced by them. The remaining queries fill the filter choices; they fall back to a minimal list
 * on a database error, whereas the analysis lets the error reach its caller. The service holds
 * only a database handle.
 */
#include "services/relatorios/analise_vendas_horarios_service.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"

namespace {

// One sale with its time already split up. `hora` (0 to 23) and `diaSemana` (1 Monday to 7 Sunday)
// are used directly as array indexes, so they must stay within those ranges.
struct avhVendaLocal {
  QDateTime dataHora;
  qint64 totalCentavos = 0;
  double totalItens = 1;
  QString dia;
  int hora = 0;
  int diaSemana = 1;
};

// Integer division rounded to the nearest, halves away from zero.
qint64 avhDivArredondado(qint64 a, qint64 b) {
  // A zero divisor gives 0, which lets hours and cells without sales ask for an average ticket
  // without a test of their own.
  if (b == 0) return 0;
  return DinheiroExato::dividirArredondado(a, b);
}

// Change in percent: 150 against 100 gives 50. A base below 1 gives 0, so an empty previous
// period, or one whose returns outweigh its sales, shows no change instead of a division by zero
// or a reversed sign.
double avhVariacao(double atual, double anterior) {
  if (anterior < 1) return 0;
  return (atual - anterior) / anterior * 100.0;
}

QString avhDoisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Used to count distinct days, so sales at different times of one day must produce the same text.
QString avhChaveDia(const QDate& d) {
  return QString::number(d.year()) + QLatin1Char('-') + avhDoisDigitos(d.month()) + QLatin1Char('-') +
         avhDoisDigitos(d.day());
}

// The filter shared by the period and the previous one; values are bound, never spliced.
// `coluna` is the instant the period applies to: the sale's, or a return's (of a sale that counts).
QString avhFiltroVendas(const PedidoAnaliseVendas& p, const QDateTime& de, const QDateTime& ate, QVariantList& args,
                        const QString& coluna = QStringLiteral("v.data_hora")) {
  // Sales without a status count as finished, and an empty text or the word 'null' in the deletion
  // column counts as not deleted. `coluna` becomes part of the SQL text, so it must be a constant
  // from the code and never user input.
  QString sql = QStringLiteral(
                    "(v.status = 'FINALIZADA' OR v.status IS NULL) AND (v.deletado_em IS NULL OR v.deletado_em = '' OR "
                    "v.deletado_em = 'null') AND %1 >= ? AND %1 <= ?")
                    .arg(coluna);
  // Values are bound by position: start, end, then branch, then terminal. A new condition must add
  // its placeholder and its value at the same point in that order.
  args << DateFormatter::toIsoString(de) << DateFormatter::toIsoString(ate);
  if (!AnaliseVendasHorariosService::todasFiliais(p.filialId)) {
    sql += QStringLiteral(" AND v.filial_id = ?");
    args << p.filialId;
  }
  // The chosen terminal may match either the stored id or the stored name, so the same value is
  // bound twice.
  if (!AnaliseVendasHorariosService::todosTerminais(p.terminalId)) {
    sql += QStringLiteral(" AND (v.terminal_id = ? OR v.terminal_nome = ?)");
    args << p.terminalId << p.terminalId;
  }
  return sql;
}

// Grades a share of the busiest cell, from 0 to 1. Upper limits belong to the lower grade: exactly
// 0.2 is still muitoBaixo and 0.45 still baixo. Cells without sales are sorted out by the caller
// before this is asked.
NivelMovimento avhNivelDaIntensidade(double intensidade) {
  if (intensidade <= 0.2) return NivelMovimento::muitoBaixo;
  if (intensidade <= 0.45) return NivelMovimento::baixo;
  if (intensidade <= 0.7) return NivelMovimento::medio;
  if (intensidade <= 0.9) return NivelMovimento::alto;
  return NivelMovimento::muitoAlto;
}

// Grades an absolute number of sales per hour, not a share. Here the limits belong to the higher
// grade: 19.9 is baixo and 20 is medio.
NivelMovimento avhNivelDaEscala(double porHora) {
  if (porHora <= 0) return NivelMovimento::semVendas;
  if (porHora < 20) return NivelMovimento::baixo;
  if (porHora < 50) return NivelMovimento::medio;
  if (porHora < 80) return NivelMovimento::alto;
  return NivelMovimento::muitoAlto;
}

}  // namespace

AnaliseVendasHorariosService::AnaliseVendasHorariosService(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// The shared database is looked up at each call rather than stored, so a service built without its
// own follows whatever the helper holds at that time.
std::shared_ptr<Database> AnaliseVendasHorariosService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The word must match the id listarFiliaisDisponiveis puts on its first option; if one changes,
// choosing all branches would filter by a branch of that name.
bool AnaliseVendasHorariosService::todasFiliais(const QString& filialId) {
  return filialId.isEmpty() || filialId == QLatin1String("TODAS");
}

bool AnaliseVendasHorariosService::todosTerminais(const QString& terminalId) {
  return terminalId.isEmpty() || terminalId == QLatin1String("TODOS");
}

// Sales, previous sales and returns are read first, then grouped, then each part of the result is
// filled. The order matters: the shown hour range is needed by the heat map, and the peaks by the
// indicators.
AnaliseVendasConsolidada AnaliseVendasHorariosService::carregarAnalise(const PedidoAnaliseVendas& p) const {
  auto banco = db();
  // The request's times are ignored; the period runs over whole local days.
  const QDateTime inicio(p.dataInicio.toLocalTime().date(), QTime(0, 0));
  // the last millisecond of the end day, so a sale in its last second still counts
  const QDateTime fim(p.dataFim.toLocalTime().date(), QTime(23, 59, 59, 999));
  // The previous period has `dias` days and ends one millisecond before this one starts. With 7
  // days starting on the 10th, it runs from the 3rd to the end of the 9th, so no sale falls into
  // both.
  const int dias = std::max(1, diasDoIntervalo(inicio, fim));
  const QDateTime inicioAnterior(inicio.date().addDays(-dias), QTime(0, 0));
  const QDateTime fimAnterior = inicio.addMSecs(-1);

  QVariantList args;
  const QString filtro = avhFiltroVendas(p, inicio, fim, args);
  // Items are summed in a subquery rather than a join, so each sale remains one row and its total
  // is not repeated per item. A sale without items counts as one item.
  const DbRows atuais = banco->rawQuery(
      QStringLiteral("SELECT v.id, v.data_hora, v.total_centavos, v.filial_id, v.terminal_id, v.terminal_nome, "
                     "COALESCE((SELECT SUM(vi.quantidade) FROM venda_itens vi WHERE vi.venda_id = v.id), 1) AS "
                     "total_itens FROM vendas v WHERE ") +
          filtro + QStringLiteral(" ORDER BY v.data_hora ASC"),
      args);
  QVariantList argsAnt;
  const QString filtroAnt = avhFiltroVendas(p, inicioAnterior, fimAnterior, argsAnt);
  const DbRows anteriores = banco->rawQuery(
      QStringLiteral("SELECT v.id, v.data_hora, v.total_centavos FROM vendas v WHERE ") + filtroAnt, argsAnt);
  // Without sales the result is empty even if the period has returns. The divisions by `n` further
  // down rely on this exit.
  if (atuais.isEmpty()) return AnaliseVendasConsolidada::vazio();
  // what the period's returns gave back, at their own day and hour: the revenue is net of them,
  // as on every report; the counts stay the sales'
  std::array<std::array<qint64, 24>, 8> devolvido{};
  qint64 devolvidoTotal = 0, devolvidoAnt = 0;
  // A database without the returns table is treated as having no returns.
  if (banco->hasTable(QStringLiteral("devolucoes_venda"))) {
    QVariantList argsDev;
    // The period applies to the moment of the return, while status, branch and terminal are still
    // those of the original sale. A return made now for a sale of an earlier period therefore
    // lowers the revenue of this one.
    const QString filtroDev = avhFiltroVendas(p, inicio, fim, argsDev, QStringLiteral("d.data_hora"));
    for (const DbRow& r :
         banco->rawQuery(QStringLiteral("SELECT d.data_hora, d.valor_total_centavos FROM "
                                        "devolucoes_venda d JOIN vendas v ON v.id = d.venda_id WHERE ") +
                             filtroDev,
                         argsDev)) {
      const QDateTime quando = DateFormatter::parseIsoString(r.value(QStringLiteral("data_hora")).toString());
      const qint64 valor = r.value(QStringLiteral("valor_total_centavos")).toLongLong();
      // Indexed by weekday, then hour; row 0 stays unused because weekdays start at 1.
      devolvido[quando.date().dayOfWeek()][quando.time().hour()] += valor;
      devolvidoTotal += valor;
    }
    QVariantList argsDevAnt;
    const QString filtroDevAnt =
        avhFiltroVendas(p, inicioAnterior, fimAnterior, argsDevAnt, QStringLiteral("d.data_hora"));
    // Only the sum is needed for the comparison, and COALESCE makes it 0 when no return matches.
    const DbRows ant = banco->rawQuery(QStringLiteral("SELECT COALESCE(SUM(d.valor_total_centavos), 0) AS total FROM "
                                                      "devolucoes_venda d JOIN vendas v ON v.id = d.venda_id WHERE ") +
                                           filtroDevAnt,
                                       argsDevAnt);
    if (!ant.isEmpty()) devolvidoAnt = ant.first().value(QStringLiteral("total")).toLongLong();
  }

  // Each sale is copied into three groupings, so the loops below can pick an hour, a weekday or
  // one cell without searching the whole list again.
  std::array<std::vector<avhVendaLocal>, 24> porHora;
  std::array<std::vector<avhVendaLocal>, 8> porDia;  // 1..7
  std::array<std::array<std::vector<avhVendaLocal>, 24>, 8> porDiaHora;
  qint64 faturamento = 0;
  for (const DbRow& r : atuais) {
    avhVendaLocal v;
    // an unreadable time fails the whole analysis rather than dropping a sale silently
    v.dataHora = DateFormatter::parseIsoString(r.value(QStringLiteral("data_hora")).toString());
    v.totalCentavos = r.value(QStringLiteral("total_centavos")).toLongLong();
    const QVariant itens = r.value(QStringLiteral("total_itens"));
    v.totalItens = itens.isNull() ? 1.0 : itens.toDouble();
    v.dia = avhChaveDia(v.dataHora.date());
    v.hora = v.dataHora.time().hour();
    v.diaSemana = v.dataHora.date().dayOfWeek();
    porHora[v.hora].push_back(v);
    porDia[v.diaSemana].push_back(v);
    porDiaHora[v.diaSemana][v.hora].push_back(v);
    faturamento += v.totalCentavos;
  }
  // Returns are taken off only after the gross sum is complete. The result can be negative when
  // more was given back than sold.
  faturamento -= devolvidoTotal;
  const int n = int(atuais.size());
  // Net revenue over the number of sales: 100.00 sold less 10.01 returned over 3 sales is 8999 /
  // 3, rounded to 3000 centavos.
  const qint64 ticket = avhDivArredondado(faturamento, n);

  const int nAnt = int(anteriores.size());
  qint64 faturamentoAnt = 0;
  for (const DbRow& r : anteriores) faturamentoAnt += r.value(QStringLiteral("total_centavos")).toLongLong();
  faturamentoAnt -= devolvidoAnt;
  const qint64 ticketAnt = nAnt > 0 ? avhDivArredondado(faturamentoAnt, nAnt) : 0;

  // Counts how often each weekday occurs in the period, the divisor for the weekday averages. Ten
  // days starting on a Monday hold two Mondays, Tuesdays and Wednesdays and one of each other day.
  std::array<int, 8> ocorrencias{};
  for (QDate d = inicio.date(); d <= fim.date(); d = d.addDays(1)) ++ocorrencias[d.dayOfWeek()];
  // At least 1, so a weekday that a short period does not contain cannot cause a division by zero.
  const auto ocorr = [&](int dia) { return std::max(1, ocorrencias[dia]); };

  // Hours 6 to 22 are shown even when empty; a sale outside them widens the range and nothing
  // narrows it. One sale at 23h extends it to 23.
  int primeiraHora = 6;
  int ultimaHora = 22;
  for (int h = 0; h < 24; ++h)
    if (!porHora[h].empty()) {
      primeiraHora = std::min(primeiraHora, h);
      ultimaHora = std::max(ultimaHora, h);
    }

  AnaliseVendasConsolidada a;
  for (int h = primeiraHora; h <= ultimaHora; ++h) {
    VendaHoraItem item;
    item.hora = h;
    item.rotulo = avhDoisDigitos(h) + QLatin1Char('h');
    double itens = 0;
    QSet<QString> diasComVenda;
    for (const avhVendaLocal& v : porHora[h]) {
      // The weekday filter narrows the hourly list and the peaks taken from it; the heat map and
      // the totals still cover every weekday.
      if (p.filtroDiaSemana && v.diaSemana != *p.filtroDiaSemana) continue;
      ++item.quantidadeVendas;
      item.faturamentoCentavos += v.totalCentavos;
      itens += v.totalItens;
      diasComVenda.insert(v.dia);
    }
    // Returns are subtracted at their own weekday and hour, under the same filter as the sales, so
    // an hour with little sold can end up negative.
    for (int d = 1; d <= 7; ++d)
      if (!p.filtroDiaSemana || *p.filtroDiaSemana == d) item.faturamentoCentavos -= devolvido[d][h];
    item.totalItens = std::llround(itens);
    item.ticketMedioCentavos = avhDivArredondado(item.faturamentoCentavos, item.quantidadeVendas);
    // With a weekday chosen, the average runs over all its occurrences in the period; otherwise
    // over the days that had a sale in this hour. Twelve sales spread over 4 different days give
    // 3, while twelve on Mondays in a period with 5 Mondays give 2.4.
    const int divisor = p.filtroDiaSemana && *p.filtroDiaSemana >= 1 && *p.filtroDiaSemana <= 7
                            ? ocorr(*p.filtroDiaSemana)
                            : std::max(1, int(diasComVenda.size()));
    item.mediaVendasPorDia = double(item.quantidadeVendas) / divisor;
    a.vendasPorHora << item;
  }

  for (int d = 1; d <= 7; ++d) {
    VendaDiaSemanaItem item;
    item.diaSemana = d;
    item.rotulo = rotuloCurtoDiaSemana(d);
    for (const avhVendaLocal& v : porDia[d]) {
      // The hour filter works the other way round: it narrows only this weekday list.
      if (p.filtroHora && v.hora != *p.filtroHora) continue;
      ++item.quantidadeVendas;
      item.faturamentoCentavos += v.totalCentavos;
    }
    for (int h = 0; h < 24; ++h)
      if (!p.filtroHora || *p.filtroHora == h) item.faturamentoCentavos -= devolvido[d][h];
    // Divides by the weekday's occurrences in the calendar, so days without sales pull the average
    // down.
    item.mediaFaturamentoPorDiaCentavos = double(item.faturamentoCentavos) / ocorr(d);
    a.vendasPorDiaSemana << item;
  }

  const int celulas = std::max(1, (ultimaHora - primeiraHora + 1) * 7);
  const double mediaGeral = double(n) / celulas;
  // A first pass finds the busiest cell, because the grades below are relative to it. It compares
  // averages rather than counts, so a weekday that occurs twice in the period does not look busier
  // for that reason alone.
  double maiorMedia = 0;
  for (int d = 1; d <= 7; ++d)
    for (int h = primeiraHora; h <= ultimaHora; ++h)
      maiorMedia = std::max(maiorMedia, double(porDiaHora[d][h].size()) / ocorr(d));
  for (int d = 1; d <= 7; ++d)
    for (int h = primeiraHora; h <= ultimaHora; ++h) {
      MapaCalorCelulaItem c;
      c.diaSemana = d;
      c.hora = h;
      for (const avhVendaLocal& v : porDiaHora[d][h]) {
        ++c.quantidadeVendas;
        c.faturamentoCentavos += v.totalCentavos;
      }
      c.faturamentoCentavos -= devolvido[d][h];
      c.mediaVendasPorDia = double(c.quantidadeVendas) / ocorr(d);
      c.mediaFaturamentoPorDiaCentavos = double(c.faturamentoCentavos) / ocorr(d);
      c.ticketMedioCentavos = avhDivArredondado(c.faturamentoCentavos, c.quantidadeVendas);
      // With the busiest cell at 10 sales a day, a cell averaging 4 has an intensity of 0.4 and is
      // graded baixo.
      const double intensidade = maiorMedia > 0 ? c.mediaVendasPorDia / maiorMedia : 0;
      c.nivel = c.quantidadeVendas == 0 ? NivelMovimento::semVendas : avhNivelDaIntensidade(intensidade);
      c.variacaoMediaPercentual = mediaGeral > 0 ? (c.mediaVendasPorDia - mediaGeral) / mediaGeral * 100.0 : 0;
      a.mapaCalor << c;
    }

  // Sorts a copy, as the hourly list itself has to stay in clock order. The stable sort leaves the
  // earlier hour first when two hours have equal counts.
  QList<VendaHoraItem> ordenadas = a.vendasPorHora;
  std::stable_sort(ordenadas.begin(), ordenadas.end(), [](const VendaHoraItem& x, const VendaHoraItem& y) {
    return x.quantidadeVendas > y.quantidadeVendas;
  });
  // At least 17 hours are listed, so there are five peaks here, and on a quiet period some of them
  // may have no sales.
  for (int i = 0; i < std::min<int>(5, int(ordenadas.size())); ++i) {
    const VendaHoraItem& h = ordenadas.at(i);
    PicoMovimentoItem pico;
    pico.posicao = i + 1;
    pico.horaInicio = h.hora;
    pico.horaFim = h.hora + 1;
    pico.rotulo = avhDoisDigitos(h.hora) + QStringLiteral("h - ") + avhDoisDigitos(h.hora + 1) + QLatin1Char('h');
    pico.quantidadeVendas = h.quantidadeVendas;
    pico.faturamentoCentavos = h.faturamentoCentavos;
    pico.percentualVendas = double(h.quantidadeVendas) / n * 100.0;
    a.picos << pico;
  }

  AnaliseIndicadoresModel& ind = a.indicadores;
  ind.faturamentoCentavos = faturamento;
  ind.quantidadeVendas = n;
  ind.ticketMedioCentavos = ticket;
  ind.variacaoFaturamentoPercentual = avhVariacao(double(faturamento), double(faturamentoAnt));
  ind.variacaoQuantidadePercentual = avhVariacao(n, nAnt);
  ind.variacaoTicketMedioPercentual = avhVariacao(double(ticket), double(ticketAnt));
  if (!a.picos.isEmpty()) {
    ind.horarioPico = a.picos.first().rotulo;
    ind.faturamentoPicoCentavos = a.picos.first().faturamentoCentavos;
    ind.percentualPico = a.picos.first().percentualVendas;
  }
  ind.temDados = n > 0;

  // Counts sales from `de` up to but not including `ate`, so neighbouring ranges share no hour.
  // Neither the weekday nor the hour filter applies.
  const auto vendasEntre = [&](int de, int ate) {
    int c = 0;
    for (int h = de; h < ate && h < 24; ++h) c += int(porHora[h].size());
    return c;
  };
  struct Parte {
    const char* nome;
    int de;
    int ate;
    const char* rotulo;
    double opacidade;
  };
  // The ranges cover 0 to 24 without gap or overlap, so the shares add up to 100. The label is
  // separate text and has to be changed together with its limits.
  static const Parte partes[] = {{"Madrugada", 0, 6, "00h - 06h", 0.22},
                                 {"Manhã", 6, 11, "06h - 11h", 0.42},
                                 {"Almoço", 11, 14, "11h - 14h", 0.62},
                                 {"Tarde", 14, 20, "14h - 20h", 0.82},
                                 {"Noite", 20, 24, "20h - 00h", 1.0}};
  int maior = -1;
  for (const Parte& pt : partes) {
    DistribuicaoPeriodoDiaItem item;
    item.nome = QString::fromUtf8(pt.nome);
    item.rotulo = QString::fromUtf8(pt.rotulo);
    item.horaInicio = pt.de;
    item.horaFim = pt.ate;
    item.percentualVendas = double(vendasEntre(pt.de, pt.ate)) / n * 100.0;
    // All parts use the requested colour and differ only in opacity, which rises through the day.
    item.cor = p.corPrimaria;
    item.cor.setAlphaF(pt.opacidade);
    // `maior` takes the index this item is about to get, so it must be set before the append. The
    // strict comparison keeps the earlier part on a tie.
    if (maior < 0 || item.percentualVendas > a.distribuicaoPeriodos.at(maior).percentualVendas)
      maior = int(a.distribuicaoPeriodos.size());
    a.distribuicaoPeriodos << item;
  }
  if (maior >= 0 && a.distribuicaoPeriodos.at(maior).percentualVendas > 0) {
    const DistribuicaoPeriodoDiaItem& m = a.distribuicaoPeriodos.at(maior);
    // The remainder turns an end of 24 into "00h". A share of 45.4 between 14 and 20 reads "45%
    // das vendas acontecem entre 14h e 20h."
    a.insightPeriodo = QString::number(m.percentualVendas, 'f', 0) + QStringLiteral("% das vendas acontecem entre ") +
                       avhDoisDigitos(m.horaInicio) + QStringLiteral("h e ") + avhDoisDigitos(m.horaFim % 24) +
                       QStringLiteral("h.");
  }

  struct Faixa {
    const char* rotulo;
    int de;
    int ate;
  };
  // Staffing uses its own division of the day, separate from the parts above. It also covers all
  // 24 hours once, and its labels likewise repeat the limits by hand.
  static const Faixa faixas[] = {{"00h - 06h", 0, 6},   {"06h - 10h", 6, 10},  {"10h - 14h", 10, 14},
                                 {"14h - 18h", 14, 18}, {"18h - 22h", 18, 22}, {"22h - 00h", 22, 24}};
  // The target share of a cashier's time spent serving; a request with zero or less falls back to
  // 0.85, which also keeps the division below valid.
  const double ocupacao = p.ocupacaoAlvo > 0 ? p.ocupacaoAlvo : 0.85;
  for (const Faixa& f : faixas) {
    SugestaoEscalaItem s;
    s.rotulo = QString::fromUtf8(f.rotulo);
    // Averages over every day of the period and every hour of the band: 240 sales between 14h and
    // 18h in 10 days are 240 / (10 * 4) = 6 per hour.
    s.atendimentosPorHora = double(vendasEntre(f.de, f.ate)) / (double(std::max(1, dias)) * std::max(1, f.ate - f.de));
    // A band without sales gets no calculation and keeps the item's initial number of cashiers.
    if (s.atendimentosPorHora > 0) {
      // a hair below a whole number is that number, not one cashier more
      const double bruto = s.atendimentosPorHora * p.minutosPorAtendimento / (ocupacao * 60.0);
      // Minutes of work per hour over the minutes a cashier is meant to be busy, rounded up. At 40
      // sales an hour, 3 minutes each and 0.85, that is 120 / 51 = 2.35, so 3 cashiers. A band
      // with any sales gets at least one.
      s.operadoresSugeridos = std::max(1, int(std::ceil(bruto - 1e-9)));
    }
    s.nivel = avhNivelDaEscala(s.atendimentosPorHora);
    a.sugestoesEscala << s;
  }
  return a;
}

// The option for all branches comes first and is present even when the queries find nothing or
// fail.
QList<OpcaoFiltroAnalise> AnaliseVendasHorariosService::listarFiliaisDisponiveis() const {
  QList<OpcaoFiltroAnalise> lista{{QStringLiteral("TODAS"), QStringLiteral("Todas as Filiais")}};
  try {
    auto banco = db();
    // A branch with a blank name is listed under its id, and the head branch is sorted to the top.
    const DbRows filiais = banco->rawQuery(
        QStringLiteral("SELECT DISTINCT id, COALESCE(NULLIF(TRIM(nome), ''), id) AS nome, is_matriz FROM filiais "
                       "WHERE deletado_em IS NULL ORDER BY is_matriz DESC, nome ASC"));
    // Starting with the special id keeps a stored branch with that same id from appearing as a
    // second option for all.
    QSet<QString> vistos{QStringLiteral("TODAS")};
    for (const DbRow& r : filiais) {
      const QString id = r.value(QStringLiteral("id")).toString().trimmed();
      const QString nome = r.value(QStringLiteral("nome")).toString().trimmed();
      if (id.isEmpty() || nome.isEmpty() || vistos.contains(id)) continue;
      vistos.insert(id);
      lista << OpcaoFiltroAnalise{id, nome};
    }
    // Only the first option is there, so no registered branch was usable; the branches are then
    // taken from the ids found in the sales.
    if (lista.size() == 1) {
      const DbRows ids = banco->rawQuery(
          QStringLiteral("SELECT DISTINCT filial_id FROM vendas WHERE filial_id IS NOT NULL AND filial_id <> '' "
                         "ORDER BY filial_id ASC"));
      for (const DbRow& r : ids) {
        const QString id = r.value(QStringLiteral("filial_id")).toString();
        if (id.isEmpty() || vistos.contains(id)) continue;
        vistos.insert(id);
        lista << OpcaoFiltroAnalise{id, QStringLiteral("Filial ") + id};
      }
    }
  } catch (...) {
    // Whatever was collected before the error is dropped, so the filter shows either a complete
    // list or just the option for all.
    return {{QStringLiteral("TODAS"), QStringLiteral("Todas as Filiais")}};
  }
  return lista;
}

QList<OpcaoFiltroAnalise> AnaliseVendasHorariosService::listarTerminaisDisponiveis(const QString& filialId) const {
  QList<OpcaoFiltroAnalise> lista{{QStringLiteral("TODOS"), QStringLiteral("Todos os Terminais")}};
  try {
    auto banco = db();
    QString sql = QStringLiteral("SELECT DISTINCT id, nome FROM loja_computadores WHERE deletado_em IS NULL");
    QVariantList args;
    if (!todasFiliais(filialId)) {
      sql += QStringLiteral(" AND filial_id = ?");
      args << filialId;
    }
    sql += QStringLiteral(" ORDER BY nome ASC");
    for (const DbRow& r : banco->rawQuery(sql, args)) {
      const QString id = r.value(QStringLiteral("id")).toString();
      const QString nome = r.value(QStringLiteral("nome")).toString();
      // A computer without id or name could not be chosen sensibly and is skipped.
      if (id.isEmpty() || nome.isEmpty()) continue;
      lista << OpcaoFiltroAnalise{id, nome};
    }
    // When no registered computer qualifies, the terminals named in past sales are offered
    // instead.
    if (lista.size() == 1) {
      QSet<QString> vistos{QStringLiteral("TODOS")};
      const DbRows doHistorico = banco->rawQuery(
          QStringLiteral("SELECT DISTINCT terminal_id, terminal_nome FROM vendas WHERE terminal_id IS NOT NULL AND "
                         "terminal_id <> '' ORDER BY terminal_nome ASC"));
      for (const DbRow& r : doHistorico) {
        const QString id = r.value(QStringLiteral("terminal_id")).toString();
        // DISTINCT applies to id and name together, so a renamed terminal comes back once per
        // name; the first name in the sort order is kept.
        if (id.isEmpty() || vistos.contains(id)) continue;
        vistos.insert(id);
        const QVariant nome = r.value(QStringLiteral("terminal_nome"));
        lista << OpcaoFiltroAnalise{id, nome.isNull() ? id : nome.toString()};
      }
    }
  } catch (...) {
    return {{QStringLiteral("TODOS"), QStringLiteral("Todos os Terminais")}};
  }
  return lista;
}

// `anoAtual` is used only when no year is found or the query fails, so the year filter has at
// least one choice.
QList<int> AnaliseVendasHorariosService::listarAnosComVendas(int anoAtual) const {
  QList<int> anos;
  try {
    // the year of the stored text: read as text and turned into a number here, the same on every engine
    const DbRows linhas = db()->rawQuery(QStringLiteral(
        "SELECT DISTINCT SUBSTR(data_hora, 1, 4) AS ano FROM vendas WHERE (status = 'FINALIZADA' OR status IS NULL) "
        "AND (deletado_em IS NULL OR deletado_em = '' OR deletado_em = 'null') AND data_hora IS NOT NULL AND "
        "LENGTH(data_hora) >= 4"));
    for (const DbRow& r : linhas) {
      bool ok = false;
      const int ano = r.value(QStringLiteral("ano")).toString().toInt(&ok);
      // Text that is not a number, or a year outside 2000 to 2100, is left out rather than offered
      // as a choice.
      if (ok && ano >= 2000 && ano <= 2100 && !anos.contains(ano)) anos << ano;
    }
  } catch (...) {
    anos.clear();
  }
  // Newest year first.
  std::sort(anos.begin(), anos.end(), std::greater<int>());
  if (anos.isEmpty()) anos << anoAtual;
  return anos;
}
