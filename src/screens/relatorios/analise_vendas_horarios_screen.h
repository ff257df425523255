/*
 * Holds the filter choices, the latest analysis and the chart widgets of a sales-by-hour screen,
 * and declares the calls that change them. Data comes in through a struct of callables that the
 * screen keeps by value, so it can run on substitutes for the service and the clock. The setters
 * take a choice, the private construir methods return parts of the page as widgets, and the inline
 * getters read the state fields directly. Analysis loads and option loads are counted by two
 * separate generation fields.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/analise_vendas_horarios_model.h"
#include "services/relatorios/analise_vendas_horarios_service.h"

// Pointers need no more than these declarations; code that calls into a returned chart or dialog
// has to include that widget's own header.
class BarrasChart;
class Clock;
class ConfiguracaoEscalaDialog;
class DetalheCelulaCalorDialog;
class MapaCalorChart;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SeletorPeriodoAnaliseDialog;
class TodosPicosDialog;

// What the analysis screen calls; each runs on a worker thread. Tests hand their own.
struct AnaliseVendasHorariosDeps {
  std::function<AnaliseVendasConsolidada(const PedidoAnaliseVendas&)> carregar;  // none: the service
  std::function<QList<OpcaoFiltroAnalise>()> filiais;
  std::function<QList<OpcaoFiltroAnalise>(const QString& filialId)> terminais;
  std::function<QList<int>(int anoAtual)> anos;
  // A plain pointer: the struct neither owns nor deletes the clock, so whoever passes one keeps it
  // alive for as long as the screen exists.
  const Clock* relogio = nullptr;  // none: the wall clock
};

// "Análise de Vendas por Horário": indicators against the previous period, sales by hour
// and by weekday with a cross filter, the heat map, peaks, parts of the day and a staffing
// estimate. Every change reloads on a worker; only the newest load is shown.
class AnaliseVendasHorariosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AnaliseVendasHorariosScreen)

 public:
  explicit AnaliseVendasHorariosScreen(AnaliseVendasHorariosDeps deps = {}, QWidget* parent = nullptr);
  ~AnaliseVendasHorariosScreen() override;

  void carregarDados();
  void definirPeriodo(PeriodoAnalise periodo, bool recarregar = true);
  void selecionarAno(int ano);
  void selecionarFilial(const QString& id);
  void selecionarTerminal(const QString& id);
  void selecionarDiaSemana(int dia);
  void selecionarHora(int hora);
  void limparFiltrosCruzados();
  void definirMetricaHorario(MetricaVendaHorario metrica);
  void alternarDesempenho();
  void aplicarEscala(double minutos, double ocupacao);
  void escape();

  SeletorPeriodoAnaliseDialog* abrirSeletorPeriodo();
  ConfiguracaoEscalaDialog* abrirConfiguracaoEscala();
  TodosPicosDialog* abrirTodosPicos();
  DetalheCelulaCalorDialog* mostrarDetalheCelula(int dia, int hora);

  QString rotuloPeriodoAtual() const;
  PeriodoAnalise periodo() const { return periodo_; }
  QDateTime dataInicio() const { return dataInicio_; }
  QDateTime dataFim() const { return dataFim_; }
  std::optional<int> anoSelecionado() const { return anoSelecionado_; }
  QString filialSelecionada() const { return filial_; }
  QString terminalSelecionado() const { return terminal_; }
  const QList<OpcaoFiltroAnalise>& filiais() const { return filiais_; }
  const QList<OpcaoFiltroAnalise>& terminais() const { return terminais_; }
  const QList<int>& anosDisponiveis() const { return anos_; }
  // An empty optional means no filter. Hour 0 is midnight and a real choice, so test has_value()
  // and not the number.
  std::optional<int> diaSemanaFiltro() const { return diaSemana_; }
  std::optional<int> horaFiltro() const { return hora_; }
  MetricaVendaHorario metricaHorario() const { return metrica_; }
  bool desempenhoPorFaturamento() const { return porFaturamento_; }
  double minutosPorAtendimento() const { return minutos_; }
  double ocupacaoAlvo() const { return ocupacao_; }
  const std::optional<AnaliseVendasConsolidada>& analise() const { return analise_; }
  bool isCarregando() const { return carregando_; }
  const std::optional<QString>& erro() const { return erro_; }
  // Returns the generation counter itself, narrowed to int; it reads 0 until the counter first
  // moves.
  int cargasIniciadas() const { return int(geracao_); }

  // What the body shows now: "carregando", "erro", "aviso" or "conteudo".
  QString estadoExibido() const { return estado_; }
  QString textoAviso() const;
  QString textoFiltroCruzado() const;
  BarrasChart* graficoHorario() const;
  BarrasChart* graficoDiaSemana() const;
  BarrasChart* graficoDesempenho() const;
  MapaCalorChart* mapaCalor() const;
  QList<QWidget*> cartoesIndicadores() const { return indicadores_; }
  bool indicadoresEmUmaLinha() const { return indicadoresEmLinha_; }

 signals:
  void analiseAplicada();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QDateTime agora() const;
  void carregarOpcoes(std::function<void()> depois);
  void redesenharCabecalho();
  void redesenhar();
  QWidget* construirIndicadores(int largura);
  QWidget* construirMovimento(int largura);
  QWidget* construirMapaEPicos(int largura);
  QWidget* construirOperacional(int largura);
  QWidget* construirAviso(const QString& mensagem);

  AnaliseVendasHorariosDeps deps_;
  PeriodoAnalise periodo_ = PeriodoAnalise::dias30;
  QDateTime dataInicio_;
  QDateTime dataFim_;
  std::optional<int> anoSelecionado_;
  QString filial_ = QStringLiteral("TODAS");
  QString terminal_ = QStringLiteral("TODOS");
  QList<OpcaoFiltroAnalise> filiais_;
  QList<OpcaoFiltroAnalise> terminais_;
  QList<int> anos_;
  std::optional<int> diaSemana_;
  std::optional<int> hora_;
  MetricaVendaHorario metrica_ = MetricaVendaHorario::quantidadeVendas;
  bool porFaturamento_ = true;
  double minutos_ = 3.0;
  // A fraction, not a percentage: 0.85 stands for 85%.
  double ocupacao_ = 0.85;
  std::optional<AnaliseVendasConsolidada> analise_;
  // Starts true, in step with the initial "carregando" of estado_, so a screen that has not loaded
  // yet reads as loading and not as empty.
  bool carregando_ = true;
  std::optional<QString> erro_;
  // Kept apart from geracaoOpcoes_, so that a new option load does not make a running analysis
  // load look outdated, nor the other way round.
  quint64 geracao_ = 0;
  quint64 geracaoOpcoes_ = 0;
  bool iniciado_ = false;
  QString estado_ = QStringLiteral("carregando");
  QString larguraChave_;
  bool indicadoresEmLinha_ = false;

  QWidget* cabecalho_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  // QPointer turns null by itself once its chart is deleted, so check these before use instead of
  // assuming that a chart is on the page.
  QPointer<BarrasChart> graficoHora_;
  QPointer<BarrasChart> graficoDia_;
  QPointer<BarrasChart> graficoDesempenho_;
  QPointer<MapaCalorChart> mapa_;
  // Plain pointers, unlike the charts above: an entry does not turn null when its card is deleted,
  // so the list holds good just for the cards now on the page.
  QList<QWidget*> indicadores_;
};
