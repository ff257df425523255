#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How busy a time slot is, from no sale to the busiest; the order is the scale.
enum class NivelMovimento { semVendas, muitoBaixo, baixo, medio, alto, muitoAlto };

namespace NivelMovimentoInfo {
QString rotulo(NivelMovimento nivel);
// The heat-map background, from the theme's current primary colour.
QColor corFundo(NivelMovimento nivel);
}  // namespace NivelMovimentoInfo

// What the hourly chart plots.
enum class MetricaVendaHorario { quantidadeVendas, faturamento, ticketMedio };
QString rotuloMetrica(MetricaVendaHorario metrica);

struct VendaHoraItem {
  int hora = 0;
  QString rotulo;
  int quantidadeVendas = 0;
  double mediaVendasPorDia = 0;
  qint64 faturamentoCentavos = 0;
  qint64 ticketMedioCentavos = 0;
  qint64 totalItens = 0;
};

struct VendaDiaSemanaItem {
  int diaSemana = 1;  // 1 Monday .. 7 Sunday
  QString rotulo;
  int quantidadeVendas = 0;
  qint64 faturamentoCentavos = 0;
  double mediaFaturamentoPorDiaCentavos = 0;
};

struct MapaCalorCelulaItem {
  int diaSemana = 1;
  int hora = 0;
  int quantidadeVendas = 0;
  double mediaVendasPorDia = 0;
  qint64 faturamentoCentavos = 0;
  double mediaFaturamentoPorDiaCentavos = 0;
  qint64 ticketMedioCentavos = 0;
  NivelMovimento nivel = NivelMovimento::semVendas;
  double variacaoMediaPercentual = 0;
};

struct PicoMovimentoItem {
  int posicao = 0;
  QString rotulo;
  int horaInicio = 0;
  int horaFim = 1;
  int quantidadeVendas = 0;
  qint64 faturamentoCentavos = 0;
  double percentualVendas = 0;
};

struct DistribuicaoPeriodoDiaItem {
  QString nome;
  QString rotulo;
  int horaInicio = 0;
  int horaFim = 0;
  double percentualVendas = 0;
  QColor cor;
};

struct SugestaoEscalaItem {
  QString rotulo;
  NivelMovimento nivel = NivelMovimento::semVendas;
  double atendimentosPorHora = 0;
  int operadoresSugeridos = 0;
};

struct AnaliseIndicadoresModel {
  qint64 faturamentoCentavos = 0;
  double variacaoFaturamentoPercentual = 0;
  int quantidadeVendas = 0;
  double variacaoQuantidadePercentual = 0;
  qint64 ticketMedioCentavos = 0;
  double variacaoTicketMedioPercentual = 0;
  QString horarioPico = QStringLiteral("--");
  qint64 faturamentoPicoCentavos = 0;
  double percentualPico = 0;
  bool temDados = false;
};

// The whole sales-by-hour analysis of one period.
struct AnaliseVendasConsolidada {
  AnaliseIndicadoresModel indicadores;
  QList<VendaHoraItem> vendasPorHora;
  QList<VendaDiaSemanaItem> vendasPorDiaSemana;
  QList<MapaCalorCelulaItem> mapaCalor;  // weekday-major
  QList<PicoMovimentoItem> picos;
  QList<DistribuicaoPeriodoDiaItem> distribuicaoPeriodos;
  std::optional<QString> insightPeriodo;
  QList<SugestaoEscalaItem> sugestoesEscala;
  std::optional<QString> mensagem;

  // A period without sales.
  static AnaliseVendasConsolidada vazio();
};

// The analysed periods; never stored.
enum class PeriodoAnalise {
  hoje,
  dias7,
  dias30,
  dias90,
  mesAtual,
  mesAnterior,
  anoEspecifico,
  todoHistorico,
  personalizado
};

struct IntervaloAnalise {
  QDateTime inicio;
  QDateTime fim;
};

// Start and end of a period from the local moment `agora`. `ano` is the year of an
// `anoEspecifico` period; `anoMaisAntigo` the first year of `todoHistorico`. A custom
// period has no dates of its own: none.
std::optional<IntervaloAnalise> intervaloDoPeriodo(PeriodoAnalise periodo, const QDateTime& agora,
                                                   std::optional<int> ano = std::nullopt, int anoMaisAntigo = 0);
// Whole calendar days from the start's day to the end's day, both counted.
int diasDoIntervalo(const QDateTime& inicio, const QDateTime& fim);
// "Jan" .. "Dez" for 1..12.
QString abreviacaoMes(int mes);
// "Seg" .. "Dom" and "Segunda" .. "Domingo" and "Segunda-feira" .. "Domingo" for 1..7.
QString rotuloCurtoDiaSemana(int dia);
QString nomeDiaSemana(int dia);
QString nomeLongoDiaSemana(int dia);
