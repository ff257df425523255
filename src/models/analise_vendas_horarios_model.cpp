/*
 * Supplies the labels, colours and date ranges for analysing sales by hour, weekday and month. A
 * chosen period is turned into a start and an end in local time, and diasDoIntervalo counts the
 * calendar days such a range touches. The name functions share one lookup that numbers its items
 * from 1 and answers an unknown number with an empty text.
 */
#include "models/analise_vendas_horarios_model.h"

#include "core/constants/app_colors.h"

namespace {

QColor avmPrimariaCom(double opacidade) {
  QColor c = AppColors::primary();
  c.setAlphaF(opacidade);
  return c;
}

// i counts from 1, so item 1 is lista[0]; 0 and n + 1 give an empty string. n must equal the
// length of the table, which the pointer does not carry. The names hold accents, as in "Terça", so
// they are decoded as UTF-8.
QString avmItemDe(const char* const* lista, int n, int i) {
  return i >= 1 && i <= n ? QString::fromUtf8(lista[i - 1]) : QString();
}

}  // namespace

QString NivelMovimentoInfo::rotulo(NivelMovimento nivel) {
  switch (nivel) {
    case NivelMovimento::semVendas:
      return QStringLiteral("Sem vendas");
    case NivelMovimento::muitoBaixo:
      return QStringLiteral("Muito baixo");
    case NivelMovimento::baixo:
      return QStringLiteral("Baixo");
    case NivelMovimento::medio:
      return QStringLiteral("Médio");
    case NivelMovimento::alto:
      return QStringLiteral("Alto");
    case NivelMovimento::muitoAlto:
      return QStringLiteral("Muito alto");
  }
  return {};
}

// The busier the level, the more opaque the primary colour, from 0.12 up to the full colour. The
// translucent levels mix with whatever is painted behind them; semVendas is a fixed opaque tone
// that does not follow the primary colour.
QColor NivelMovimentoInfo::corFundo(NivelMovimento nivel) {
  switch (nivel) {
    case NivelMovimento::semVendas:
      return QColor(0xF8, 0xFA, 0xFC);
    case NivelMovimento::muitoBaixo:
      return avmPrimariaCom(0.12);
    case NivelMovimento::baixo:
      return avmPrimariaCom(0.28);
    case NivelMovimento::medio:
      return avmPrimariaCom(0.52);
    case NivelMovimento::alto:
      return avmPrimariaCom(0.78);
    case NivelMovimento::muitoAlto:
      return AppColors::primary();
  }
  return {};
}

QString rotuloMetrica(MetricaVendaHorario metrica) {
  switch (metrica) {
    case MetricaVendaHorario::quantidadeVendas:
      return QStringLiteral("Quantidade de vendas");
    case MetricaVendaHorario::faturamento:
      return QStringLiteral("Faturamento");
    case MetricaVendaHorario::ticketMedio:
      return QStringLiteral("Ticket médio");
  }
  return {};
}

AnaliseVendasConsolidada AnaliseVendasConsolidada::vazio() {
  AnaliseVendasConsolidada a;
  a.mensagem = QStringLiteral("Não há vendas no período selecionado.");
  return a;
}

std::optional<IntervaloAnalise> intervaloDoPeriodo(PeriodoAnalise periodo, const QDateTime& agora,
                                                   std::optional<int> ano, int anoMaisAntigo) {
  // The conversion comes first because the day, month and year below must be those of the local
  // calendar: near midnight, UTC can already be on another date.
  const QDateTime local = agora.toLocalTime();
  const QDateTime hoje(local.date(), QTime(0, 0));
  const auto diasAtras = [&](int n) { return hoje.addSecs(-qint64(n) * 86400); };
  switch (periodo) {
    case PeriodoAnalise::hoje:
      return IntervaloAnalise{hoje, local};
    case PeriodoAnalise::dias7:
      // Today is one of the days, so the step back is one less than the name says: 6 days back
      // plus today make 7.
      return IntervaloAnalise{diasAtras(6), local};
    case PeriodoAnalise::dias30:
      return IntervaloAnalise{diasAtras(29), local};
    case PeriodoAnalise::dias90:
      return IntervaloAnalise{diasAtras(89), local};
    case PeriodoAnalise::mesAtual:
      return IntervaloAnalise{QDateTime(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0)), local};
    case PeriodoAnalise::mesAnterior: {
      const QDateTime primeiro(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0));
      // One day before the 1st lands on the last day of the previous month, whatever its length,
      // and carries the year along: from 1 March 2024 it gives 29 February, from 1 January it
      // gives 31 December of the year before.
      const QDate ultimo = primeiro.addSecs(-86400).date();
      return IntervaloAnalise{QDateTime(QDate(ultimo.year(), ultimo.month(), 1), QTime(0, 0)),
                              QDateTime(ultimo, QTime(23, 59, 59))};
    }
    case PeriodoAnalise::anoEspecifico: {
      const int a = ano.value_or(local.date().year());
      const QDateTime inicio(QDate(a, 1, 1), QTime(0, 0));
      // The current year ends now; another year runs to the last second of 31 December. Without
      // ano the current year is used.
      if (a == local.date().year()) return IntervaloAnalise{inicio, local};
      return IntervaloAnalise{inicio, QDateTime(QDate(a, 12, 31), QTime(23, 59, 59))};
    }
    case PeriodoAnalise::todoHistorico: {
      // An anoMaisAntigo of 0 or less means no known first year, and the range then starts with
      // the current year.
      const int a = anoMaisAntigo > 0 ? anoMaisAntigo : local.date().year();
      return IntervaloAnalise{QDateTime(QDate(a, 1, 1), QTime(0, 0)), local};
    }
    case PeriodoAnalise::personalizado:
      // A custom range cannot be derived from the clock, so the caller must bring its own.
      return std::nullopt;
  }
  return std::nullopt;
}

// Counts dates, not hours, with both ends included: 23:00 on Monday to 01:00 on Tuesday is 2 days,
// and a range within one day is 1. An end one day before the start gives 0, and earlier ends go
// negative.
int diasDoIntervalo(const QDateTime& inicio, const QDateTime& fim) {
  return int(inicio.toLocalTime().date().daysTo(fim.toLocalTime().date())) + 1;
}

QString abreviacaoMes(int mes) {
  static const char* const m[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
  return avmItemDe(m, 12, mes);
}

// Days run from 1 for Monday to 7 for Sunday, the numbering of QDate::dayOfWeek(), so its result
// can be passed directly.
QString rotuloCurtoDiaSemana(int dia) {
  static const char* const d[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
  return avmItemDe(d, 7, dia);
}

QString nomeDiaSemana(int dia) {
  static const char* const d[] = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"};
  return avmItemDe(d, 7, dia);
}

QString nomeLongoDiaSemana(int dia) {
  static const char* const d[] = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                                  "Sexta-feira",   "Sábado",      "Domingo"};
  return avmItemDe(d, 7, dia);
}
