/*
 * Builds a report screen that shows sales by hour and by weekday for a chosen period, branch and
 * terminal. The filter methods store their choice in members and call carregarDados, which runs
 * the query in the background and hands the result back to redesenhar. That method throws away the
 * scrolled body and builds a new one for one of four states: loading, error, notice or content.
 * Clicks on the bar charts come back as weekday and hour filters, so charts and filters feed each
 * other. Load counters make sure that a late answer can't overwrite a newer one.
 */
#include "screens/relatorios/analise_vendas_horarios_screen.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "screens/relatorios/analise_vendas_horarios_dialogs.h"
#include "widgets/button/app_button.h"
#include "widgets/charts/barras_chart.h"
#include "widgets/charts/mapa_calor_chart.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Shown in place of the content when a load throws. The exception's own text goes just to the log.
const QString kAvErroCarga = QStringLiteral("Não foi possível carregar os dados. Tente novamente.");
// Last resort of textoAviso, used when there is neither an error nor a message from the analysis.
const QString kAvSemVendas = QStringLiteral("Não há vendas no período selecionado.");

// Creates a label without a parent, so the caller has to put it in a layout, which then gives it
// an owner. The colour is written as #AARRGGBB to keep its transparency. `nome` is optional and
// becomes the object name.
QLabel* avTexto(const QString& texto, int px, const QColor& cor, int peso = 400, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  // The style ends in a semicolon because callers append further properties to styleSheet(), such
  // as letter-spacing or a background. Replacing the sheet instead of appending would lose size,
  // weight and colour.
  l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;background:transparent;")
                       .arg(px)
                       .arg(peso)
                       .arg(cor.name(QColor::HexArgb)));
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// Returns a copy of the colour with the given opacity, from 0 (invisible) to 1 (solid); the colour
// passed in is unchanged.
QColor avCom(const QColor& c, double alfa) {
  QColor t = c;
  t.setAlphaF(alfa);
  return t;
}

const QColor kAvEscuro(0x0F, 0x17, 0x2A);
const QColor kAvCinza(0x64, 0x74, 0x8B);
const QColor kAvClaro(0x94, 0xA3, 0xB8);

// Pads to two digits with a zero: 8 gives "08" and 14 gives "14".
QString avDoisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A white panel with a light border; its body is `corpo`.
QFrame* avCartao(QVBoxLayout*& corpo, const QString& titulo, const QString& subtitulo, QWidget* direita = nullptr,
                 const QString& nome = {}) {
  // The caller receives the frame as the result and its layout through `corpo`, which is
  // overwritten here. Content must therefore be added to `corpo` after this call, and it lands
  // below the title row. The frame has no parent until it is placed in a layout.
  auto* f = new QFrame;
  f->setObjectName(nome.isEmpty() ? QStringLiteral("avCartao") : nome);
  // The rule is bound to the object name, so the border and background stay on this frame and
  // don't spread to the widgets inside it. The name must be set before this line, since the
  // selector is built from it.
  f->setStyleSheet(
      QStringLiteral("#%1{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}").arg(f->objectName()));
  corpo = new QVBoxLayout(f);
  corpo->setContentsMargins(16, 14, 16, 14);
  corpo->setSpacing(10);
  auto* topo = new QHBoxLayout;
  auto* t = new QVBoxLayout;
  t->setSpacing(2);
  t->addWidget(avTexto(titulo, 15, kAvEscuro, 700));
  if (!subtitulo.isEmpty()) {
    auto* s = avTexto(subtitulo, 12, kAvCinza);
    s->setWordWrap(true);
    t->addWidget(s);
  }
  // The title column takes the spare width, which pushes the optional widget `direita` to the
  // right edge.
  topo->addLayout(t, 1);
  if (direita) topo->addWidget(direita, 0, Qt::AlignTop);
  corpo->addLayout(topo);
  return f;
}

// An indicator card that lifts while the mouse is over it.
class AvKpiCard : public QFrame {
 public:
  // The last line of the card depends on what is passed: a change other than zero gives an arrow
  // and a percentage, otherwise `subtexto` is shown if present, and failing that the "Estável"
  // text. A missing change and a change of exactly 0 are thus treated alike.
  AvKpiCard(const QString& titulo, const QString& valor, std::optional<double> variacao,
            std::optional<QString> subtexto) {
    // Must match the "#avKpi" selector in pintar, otherwise the card loses its border and
    // background.
    setObjectName(QStringLiteral("avKpi"));
    setMinimumHeight(86);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    col->addWidget(avTexto(titulo, 12, kAvCinza, 600));
    auto* v = avTexto(valor, 20, kAvEscuro, 800, QStringLiteral("avKpiValor"));
    v->setStyleSheet(v->styleSheet() + QStringLiteral("letter-spacing:-0.3px;"));
    col->addWidget(v);
    col->addStretch(1);
    QLabel* linha = nullptr;
    // The arrow and the colour carry the sign, so the number is shown without it: -12.5 gives a
    // red down arrow and the figure 12.5, and +12.5 a green up arrow and the same figure.
    if (variacao && *variacao != 0) {
      const bool sobe = *variacao > 0;
      auto* h = new QHBoxLayout;
      h->setSpacing(4);
      linha =
          avTexto(QString::fromUtf8(sobe ? "↗" : "↘") + QLatin1Char(' ') +
                      MaskUtils::formatarQuantidade(std::fabs(*variacao), 1) + QLatin1Char('%'),
                  12, sobe ? QColor(0x16, 0xA3, 0x4A) : QColor(0xDC, 0x26, 0x26), 700, QStringLiteral("avKpiLinha"));
      h->addWidget(linha);
      h->addWidget(avTexto(QStringLiteral("vs. anterior"), 11, kAvClaro));
      h->addStretch(1);
      col->addLayout(h);
    } else if (subtexto) {
      col->addWidget(avTexto(*subtexto, 11, kAvCinza, 500, QStringLiteral("avKpiLinha")));
    } else {
      col->addWidget(avTexto(QStringLiteral("Estável vs. anterior"), 11, kAvClaro, 500, QStringLiteral("avKpiLinha")));
    }
    pintar();
  }
  bool hovered() const { return hovered_; }

 protected:
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    pintar();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    pintar();
  }

 private:
  // Rewrites the frame's style from hovered_; it runs once at construction and again on each enter
  // and leave. The top and bottom margins add up to 3 in both states, so the content moves up
  // while the height the card asks for stays the same.
  void pintar() {
    const QColor borda = hovered_ ? avCom(AppColors::primary(), 0.45) : QColor(0xE2, 0xE8, 0xF0);
    setStyleSheet(QStringLiteral("#avKpi{background:#FFFFFF;border:%1px solid %2;border-radius:10px;}")
                      .arg(hovered_ ? QStringLiteral("1.5") : QStringLiteral("1"), borda.name(QColor::HexArgb)));
    setContentsMargins(0, hovered_ ? 0 : 3, 0, hovered_ ? 3 : 0);  // lifted 3 px while hovered
  }
  bool hovered_ = false;
};

// Puts the cards side by side when `largo` is set and one below the other when not. `partes` gives
// the width shares of the row, so {3, 2} gives the first card three fifths of the stretch; an
// entry missing from `partes` counts as 1. In a row the cards are aligned to the top and keep
// their own height, while in a column they fill the width and `partes` is ignored.
QWidget* avLinhaResponsiva(const QList<QWidget*>& itens, const QList<int>& partes, bool largo, int espaco) {
  auto* w = new QWidget;
  QBoxLayout* box = largo ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(espaco);
  for (int i = 0; i < itens.size(); ++i)
    box->addWidget(itens.at(i), largo ? partes.value(i, 1) : 0, largo ? Qt::AlignTop : Qt::Alignment());
  return w;
}

}  // namespace

// The order matters here: the clock must be in place before agora() is called, and anos_ before
// definirPeriodo looks through it. The first definirPeriodo must not reload, because carregarDados
// draws into rolagem_, which is created further down.
AnaliseVendasHorariosScreen::AnaliseVendasHorariosScreen(AnaliseVendasHorariosDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("AnaliseVendasHorariosScreen"));
  // Fills in only the dependencies the caller left empty. Each default function creates its own
  // service object for the call, so calls made on different background threads share none through
  // these lambdas.
  if (!deps_.relogio) deps_.relogio = &Clock::system();
  if (!deps_.carregar)
    deps_.carregar = [](const PedidoAnaliseVendas& p) { return AnaliseVendasHorariosService().carregarAnalise(p); };
  if (!deps_.filiais) deps_.filiais = [] { return AnaliseVendasHorariosService().listarFiliaisDisponiveis(); };
  if (!deps_.terminais)
    deps_.terminais = [](const QString& f) { return AnaliseVendasHorariosService().listarTerminaisDisponiveis(f); };
  if (!deps_.anos) deps_.anos = [](int atual) { return AnaliseVendasHorariosService().listarAnosComVendas(atual); };
  filiais_ = {{QStringLiteral("TODAS"), QStringLiteral("Todas as Filiais")}};
  terminais_ = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Terminais")}};
  anos_ = {agora().date().year()};
  definirPeriodo(PeriodoAnalise::dias30, false);
  setStyleSheet(QStringLiteral("#AnaliseVendasHorariosScreen{background:#F8FAFC;}"));

  // The callbacks below hold this guarded pointer, which turns null when the screen is destroyed,
  // and test it before they touch the screen.
  QPointer<AnaliseVendasHorariosScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Análise de Vendas por Horário");
  h.subtitle = QStringLiteral("Relatórios > Análise de Vendas por Horário");
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->carregarDados();
  });
  atualizar->setObjectName(QStringLiteral("analiseAtualizar"));
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {atualizar};

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 0);
  col->setSpacing(10);
  col->addWidget(new AppPageHeader(h));
  rolagem_ = new QScrollArea;
  rolagem_->setObjectName(QStringLiteral("analiseRolagem"));
  rolagem_->setWidgetResizable(true);
  rolagem_->setFrameShape(QFrame::NoFrame);
  col->addWidget(rolagem_, 1);

  AppScreenShortcutActions keys;
  keys.onRefresh = AppAction([self] {
    if (self) self->carregarDados();
  });
  keys.onBack = AppAction([self] {
    if (self) self->escape();
  });
  new AppScreenShortcuts(this, keys);
  // Draws a first body, so the filter row is there before showEvent starts any load.
  redesenhar();
}

AnaliseVendasHorariosScreen::~AnaliseVendasHorariosScreen() = default;

// The four chart getters return null whenever the content isn't on display, since redesenhar
// clears the pointers and only the content state sets them again. A pointer taken from them
// doesn't outlive the next redraw.
BarrasChart* AnaliseVendasHorariosScreen::graficoHorario() const { return graficoHora_.data(); }
BarrasChart* AnaliseVendasHorariosScreen::graficoDiaSemana() const { return graficoDia_.data(); }
BarrasChart* AnaliseVendasHorariosScreen::graficoDesempenho() const { return graficoDesempenho_.data(); }
MapaCalorChart* AnaliseVendasHorariosScreen::mapaCalor() const { return mapa_.data(); }

// Current moment in local time, taken from the injected clock so that period limits and years
// follow that clock and not the system's.
QDateTime AnaliseVendasHorariosScreen::agora() const { return deps_.relogio->now().toLocalTime(); }

// Qt sends a show event each time the widget becomes visible again; iniciado_ limits the initial
// load to the first one. The zero timer puts the work off until control is back in the event loop.
// Options are loaded before data, and the data load follows even if the options fail.
void AnaliseVendasHorariosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iniciado_) return;
  iniciado_ = true;
  QPointer<AnaliseVendasHorariosScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self)
      self->carregarOpcoes([self] {
        if (self) self->carregarDados();
      });
  });
}

// Works out the date range for the fixed periods and the whole history. For anoEspecifico and
// personalizado the dates stay as they are, because they come from selecionarAno or from the
// period dialog. A selected year is dropped for any period other than anoEspecifico, so that no
// year stays marked next to another period.
void AnaliseVendasHorariosScreen::definirPeriodo(PeriodoAnalise periodo, bool recarregar) {
  periodo_ = periodo;
  if (periodo != PeriodoAnalise::anoEspecifico) anoSelecionado_.reset();
  if (periodo != PeriodoAnalise::anoEspecifico && periodo != PeriodoAnalise::personalizado) {
    // Starts from the current year, so an empty list still gives a valid answer. With a clock in
    // 2025 and anos_ holding 2024 and 2022, the result is 2022.
    int maisAntigo = agora().date().year();
    for (int a : anos_) maisAntigo = std::min(maisAntigo, a);
    // Without an interval in return, the previous dates remain in force.
    if (const auto i = intervaloDoPeriodo(periodo, agora(), std::nullopt, maisAntigo)) {
      dataInicio_ = i->inicio;
      dataFim_ = i->fim;
    }
  }
  if (recarregar) carregarDados();
}

// Counterpart of definirPeriodo for a single year, needed because that method takes no year and
// leaves the dates alone for anoEspecifico.
void AnaliseVendasHorariosScreen::selecionarAno(int ano) {
  periodo_ = PeriodoAnalise::anoEspecifico;
  anoSelecionado_ = ano;
  if (const auto i = intervaloDoPeriodo(PeriodoAnalise::anoEspecifico, agora(), ano)) {
    dataInicio_ = i->inicio;
    dataFim_ = i->fim;
  }
  carregarDados();
}

void AnaliseVendasHorariosScreen::selecionarFilial(const QString& id) {
  filial_ = id;
  terminal_ = QStringLiteral("TODOS");
  redesenharCabecalho();
  QPointer<AnaliseVendasHorariosScreen> self(this);
  carregarOpcoes([self] {
    if (self) self->carregarDados();
  });
}

void AnaliseVendasHorariosScreen::selecionarTerminal(const QString& id) {
  terminal_ = id;
  carregarDados();
}

// Works as a switch: picking the weekday that is already set removes the filter. With 3 set,
// another click on 3 clears it and a click on 5 replaces it. An empty optional never equals a
// number, so the first click always sets the filter.
void AnaliseVendasHorariosScreen::selecionarDiaSemana(int dia) {
  diaSemana_ = diaSemana_ == dia ? std::nullopt : std::optional<int>(dia);
  carregarDados();
}

// Same switch as selecionarDiaSemana, for the hour. The two filters are independent and can both
// be active in one request.
void AnaliseVendasHorariosScreen::selecionarHora(int hora) {
  hora_ = hora_ == hora ? std::nullopt : std::optional<int>(hora);
  carregarDados();
}

void AnaliseVendasHorariosScreen::limparFiltrosCruzados() {
  diaSemana_.reset();
  hora_.reset();
  carregarDados();
}

// Works in two steps: while a weekday or hour filter is set, the key just clears the filters, and
// the screen closes on the next press. The close action may be empty and is checked before the
// call.
void AnaliseVendasHorariosScreen::escape() {
  if (diaSemana_ || hora_) {
    limparFiltrosCruzados();
    return;
  }
  AppAction voltar = appCloseScreenAction(this);
  if (voltar) voltar([] {});
}

// Needs no new load, because each hourly item already carries the figures for the metrics; only
// the drawing changes.
void AnaliseVendasHorariosScreen::definirMetricaHorario(MetricaVendaHorario metrica) {
  metrica_ = metrica;
  redesenhar();
}

void AnaliseVendasHorariosScreen::alternarDesempenho() {
  porFaturamento_ = !porFaturamento_;
  redesenhar();
}

// Both values go into the request and the suggested staffing comes back with the analysis, so a
// redraw alone wouldn't update the table.
void AnaliseVendasHorariosScreen::aplicarEscala(double minutos, double ocupacao) {
  minutos_ = minutos;
  ocupacao_ = ocupacao;
  carregarDados();
}

// Fetches branches, terminals and years in the background and then calls `depois` on the screen's
// side. `depois` also runs after a failure or when a newer option load has begun, so the data load
// chained to it isn't lost; duplicate data loads are sorted out by geracao_ in carregarDados.
void AnaliseVendasHorariosScreen::carregarOpcoes(std::function<void()> depois) {
  const quint64 minha = ++geracaoOpcoes_;
  struct Opcoes {
    QList<OpcaoFiltroAnalise> filiais, terminais;
    QList<int> anos;
  };
  // Functions and values are copied to locals so the background lambda works on copies and doesn't
  // read the screen's members. Naming a member inside the [=] lambda would capture `this` and
  // break that separation.
  auto filiais = deps_.filiais;
  auto terminais = deps_.terminais;
  auto anos = deps_.anos;
  const QString filial = filial_;
  const int anoAtual = agora().date().year();
  QPointer<AnaliseVendasHorariosScreen> self(this);
  runInBackground<Opcoes>(
      this,
      [=] {
        Opcoes o;
        o.filiais = filiais();
        o.terminais = terminais(filial);
        o.anos = anos(anoAtual);
        return o;
      },
      [self, minha, depois](Opcoes o, std::exception_ptr erro) {
        if (!self) return;
        // only the newest option load may replace the lists; a failure leaves them
        if (!erro && minha == self->geracaoOpcoes_) {
          self->filiais_ = o.filiais;
          self->terminais_ = o.terminais;
          // An empty list of years is ignored, so the header keeps at least the year set in the
          // constructor.
          if (!o.anos.isEmpty()) self->anos_ = o.anos;
          self->redesenharCabecalho();
        }
        if (depois) depois();
      });
}

// Starts a load with the current filters. It first raises the counter, which disowns a load still
// running, and redraws with the progress bar. The old analysis is kept in analise_ but not shown
// meanwhile. Two quick clicks take numbers such as 7 and 8; when answer 7 arrives the counter is
// at 8 and it is dropped, whichever of the two finishes first.
void AnaliseVendasHorariosScreen::carregarDados() {
  const quint64 minha = ++geracao_;
  carregando_ = true;
  erro_.reset();
  redesenhar();
  // The request is a snapshot taken before the background work starts, so filters changed later
  // affect only later requests.
  PedidoAnaliseVendas p;
  p.dataInicio = dataInicio_;
  p.dataFim = dataFim_;
  p.filialId = filial_;
  p.terminalId = terminal_;
  p.filtroDiaSemana = diaSemana_;
  p.filtroHora = hora_;
  p.minutosPorAtendimento = minutos_;
  p.ocupacaoAlvo = ocupacao_;
  p.corPrimaria = AppColors::primary();
  auto carregar = deps_.carregar;
  QPointer<AnaliseVendasHorariosScreen> self(this);
  runInBackground<AnaliseVendasConsolidada>(
      this, [carregar, p] { return carregar(p); },
      [self, minha](AnaliseVendasConsolidada a, std::exception_ptr erro) {
        // a load that a newer one superseded answers no more
        if (!self || minha != self->geracao_) return;
        // On failure analise_ still holds the figures of the last good load. They don't appear
        // beside the error, since redesenhar tests erro_ before it looks at analise_.
        if (erro) {
          Log::warn(QStringLiteral("[AnaliseVendasHorarios] Falha ao carregar a análise: ") + describeException(erro));
          self->erro_ = kAvErroCarga;
        } else {
          self->analise_ = std::move(a);
        }
        // Has to be cleared before redesenhar, which tests the loading flag first and would
        // otherwise draw the progress bar again. The signal comes last, so listeners find the new
        // body already in place.
        self->carregando_ = false;
        self->redesenhar();
        emit self->analiseAplicada();
      });
}

// Text for the period button. A year or the whole history gets a name with the dates in brackets,
// such as "Ano 2024 (start - end)"; for the other periods the dates stand alone.
QString AnaliseVendasHorariosScreen::rotuloPeriodoAtual() const {
  const QString intervalo =
      DateFormatter::formatDate(dataInicio_) + QStringLiteral(" - ") + DateFormatter::formatDate(dataFim_);
  if (periodo_ == PeriodoAnalise::anoEspecifico && anoSelecionado_)
    return QStringLiteral("Ano ") + QString::number(*anoSelecionado_) + QStringLiteral(" (") + intervalo +
           QLatin1Char(')');
  if (periodo_ == PeriodoAnalise::todoHistorico) return QStringLiteral("Histórico (") + intervalo + QLatin1Char(')');
  return intervalo;
}

// Picks the most specific reason available: the load error, then the message sent with the
// analysis, then the general text about no sales.
QString AnaliseVendasHorariosScreen::textoAviso() const {
  if (erro_) return *erro_;
  if (analise_ && analise_->mensagem) return *analise_->mensagem;
  return kAvSemVendas;
}

// Joins the active filters with a bullet. With only hour 9 set the result is "Horário filtrado:
// 09h"; without filters it is an empty string.
QString AnaliseVendasHorariosScreen::textoFiltroCruzado() const {
  QStringList partes;
  if (diaSemana_) partes << QStringLiteral("Dia filtrado: ") + nomeLongoDiaSemana(*diaSemana_);
  if (hora_) partes << QStringLiteral("Horário filtrado: ") + avDoisDigitos(*hora_) + QLatin1Char('h');
  return partes.join(QStringLiteral(" • "));
}

// The dialog works on a copy of the current choice, so the screen's period changes only when
// `aplicado` is emitted. The pointer is returned after the dialog has been opened.
SeletorPeriodoAnaliseDialog* AnaliseVendasHorariosScreen::abrirSeletorPeriodo() {
  SeletorPeriodoAnaliseDialog::Escolha atual{dataInicio_, dataFim_, periodo_, anoSelecionado_};
  // The lambda captures the clock and not the screen, so the clock object has to live at least as
  // long as the dialog.
  const Clock* relogio = deps_.relogio;
  auto* d = new SeletorPeriodoAnaliseDialog(this, atual, anos_, [relogio] { return relogio->now().toLocalTime(); });
  QPointer<AnaliseVendasHorariosScreen> self(this);
  connect(d, &SeletorPeriodoAnaliseDialog::aplicado, this, [self](const SeletorPeriodoAnaliseDialog::Escolha& e) {
    if (!self) return;
    // Dates, period and year are taken over together as the dialog delivers them. Going through
    // definirPeriodo would work the dates out again and drop those of a free range.
    self->dataInicio_ = e.inicio;
    self->dataFim_ = e.fim;
    self->periodo_ = e.periodo;
    self->anoSelecionado_ = e.ano;
    self->redesenharCabecalho();
    self->carregarDados();
  });
  d->openOver();
  return d;
}

ConfiguracaoEscalaDialog* AnaliseVendasHorariosScreen::abrirConfiguracaoEscala() {
  auto* d = new ConfiguracaoEscalaDialog(this, minutos_, ocupacao_);
  QPointer<AnaliseVendasHorariosScreen> self(this);
  connect(d, &ConfiguracaoEscalaDialog::aplicado, this, [self](double m, double o) {
    if (self) self->aplicarEscala(m, o);
  });
  d->openOver();
  return d;
}

TodosPicosDialog* AnaliseVendasHorariosScreen::abrirTodosPicos() {
  auto* d = new TodosPicosDialog(this, analise_ ? analise_->picos : QList<PicoMovimentoItem>{});
  d->openOver();
  return d;
}

// Returns null and opens nothing when no analysis is loaded or the cell has no entry, so callers
// must check the result. A click on an empty cell of the map ends here without effect.
DetalheCelulaCalorDialog* AnaliseVendasHorariosScreen::mostrarDetalheCelula(int dia, int hora) {
  if (!analise_) return nullptr;
  const MapaCalorCelulaItem* achada = nullptr;  // the later one wins
  for (const MapaCalorCelulaItem& c : analise_->mapaCalor)
    if (c.diaSemana == dia && c.hora == hora) achada = &c;
  if (!achada) return nullptr;
  auto* d = new DetalheCelulaCalorDialog(this, nomeDiaSemana(dia), hora, *achada);
  d->openOver();
  return d;
}

// Rebuilding the body is costly, so it happens only when a layout limit is crossed. The key has
// one digit per limit: a width of 1000 gives "1001" and so does 1090, which changes nothing, while
// 1100 gives "1101" and triggers a redraw. The limits must be the same as in redesenhar, which
// stores the key.
void AnaliseVendasHorariosScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = rolagem_->viewport()->width();
  const QString chave = QStringLiteral("%1%2%3%4").arg(w >= 950).arg(w >= 1100).arg(w >= 1150).arg(w >= 640);
  if (chave != larguraChave_) redesenhar();
}

// Rebuilds just the filter row, leaving the charts alone. It also fills the row the first time,
// when redesenhar has just created it empty. The layout of cabecalho_ must be a QHBoxLayout, as
// the cast below doesn't check it.
void AnaliseVendasHorariosScreen::redesenharCabecalho() {
  if (!cabecalho_) return;
  auto* lay = static_cast<QHBoxLayout*>(cabecalho_->layout());
  // The widgets are released with a delay because the call can come from one of them: choosing a
  // branch in the combo box runs selecionarFilial, which gets here while that box is still
  // emitting its signal. The layout items are not widgets and are deleted straight away.
  while (QLayoutItem* item = lay->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from the picture now, freed once the event loop runs
      w->deleteLater();
    }
    delete item;
  }
  const QColor primaria = AppColors::primary();
  QPointer<AnaliseVendasHorariosScreen> self(this);
  auto* periodo = new QPushButton;
  periodo->setObjectName(QStringLiteral("analiseBotaoPeriodo"));
  periodo->setCursor(Qt::PointingHandCursor);
  periodo->setStyleSheet(
      QStringLiteral("#analiseBotaoPeriodo{border:1px solid #CBD5E1;border-radius:8px;background:#FFFFFF;}"
                     "#analiseBotaoPeriodo:hover{background:#F8FAFC;}"));
  {
    // the icon in its own font, the text in the page's
    auto* h = new QHBoxLayout(periodo);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(8);
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("calendar_month")));
    icone->setFont(MaterialIcons::font(18));
    icone->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(primaria.name()));
    h->addWidget(icone);
    h->addWidget(avTexto(rotuloPeriodoAtual(), 13, kAvEscuro, 600, QStringLiteral("analiseRotuloPeriodo")));
    h->addWidget(avTexto(QStringLiteral("▾"), 12, kAvCinza));
    // A push button works out its size from its own text and icon, which are empty here, and not
    // from a layout placed inside it. Without this minimum the labels would be cut off.
    periodo->setMinimumSize(h->sizeHint());
  }
  connect(periodo, &QPushButton::clicked, this, [self] {
    if (self) self->abrirSeletorPeriodo();
  });
  lay->addWidget(periodo);
  // Builds one filter box: the name is displayed and the id is kept as item data, which is what
  // `aoEscolher` receives.
  const auto combo = [&](const QList<OpcaoFiltroAnalise>& opcoes, const QString& selecionado, const QString& padrao,
                         const QString& nome, auto aoEscolher) {
    auto* c = new QComboBox;
    c->setObjectName(nome);
    c->setMinimumWidth(170);
    int atual = -1;
    for (int i = 0; i < opcoes.size(); ++i) {
      c->addItem(opcoes.at(i).nome, opcoes.at(i).id);
      if (opcoes.at(i).id == selecionado) atual = i;
    }
    // If the selected id isn't in the list, the box shows the entry for `padrao`; if that is
    // missing too, findData gives -1 and the first entry is used.
    if (atual < 0) atual = std::max(0, c->findData(padrao));
    c->setCurrentIndex(atual);
    // `activated` fires for a choice by the user and not for setCurrentIndex, so rebuilding the
    // header doesn't start another load. It also fires when the same entry is picked again.
    connect(c, qOverload<int>(&QComboBox::activated), this, [self, c, aoEscolher](int i) {
      if (self) aoEscolher(c->itemData(i).toString());
    });
    lay->addWidget(c);
  };
  combo(filiais_, filial_, QStringLiteral("TODAS"), QStringLiteral("analiseFilial"), [self](const QString& id) {
    if (self) self->selecionarFilial(id);
  });
  combo(terminais_, terminal_, QStringLiteral("TODOS"), QStringLiteral("analiseTerminal"), [self](const QString& id) {
    if (self) self->selecionarTerminal(id);
  });
  // Builds one shortcut button. The active one is filled with the primary colour, the others are
  // grey with a hover effect, and the `ativa` property holds the same state in a form that can be
  // queried.
  const auto pilula = [&](const QString& texto, bool ativa, std::function<void()> acao, const QString& nome) {
    auto* b = new QPushButton(texto);
    b->setObjectName(nome);
    b->setProperty("ativa", ativa);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(ativa
                         ? QStringLiteral("QPushButton{padding:6px 12px;border-radius:14px;background:%1;color:#FFFFFF;"
                                          "font-weight:700;border:none;}")
                               .arg(primaria.name())
                         : QStringLiteral("QPushButton{padding:6px 12px;border-radius:14px;background:#F1F5F9;"
                                          "color:#334155;border:none;}QPushButton:hover{background:#E2E8F0;}"));
    connect(b, &QPushButton::clicked, this, std::move(acao));
    lay->addWidget(b);
  };
  const struct {
    const char* texto;
    PeriodoAnalise p;
    const char* nome;
  } rapidos[] = {{"7 dias", PeriodoAnalise::dias7, "pilula7"},
                 {"30 dias", PeriodoAnalise::dias30, "pilula30"},
                 {"90 dias", PeriodoAnalise::dias90, "pilula90"}};
  for (const auto& r : rapidos) {
    const PeriodoAnalise p = r.p;
    pilula(
        QString::fromUtf8(r.texto), periodo_ == p && !anoSelecionado_,
        [self, p] {
          if (self) self->definirPeriodo(p);
        },
        QString::fromLatin1(r.nome));
  }
  auto* sep = new QFrame;
  sep->setFrameShape(QFrame::VLine);
  sep->setStyleSheet(QStringLiteral("color:#CBD5E1;"));
  lay->addWidget(sep);
  // One button per year in anos_. Period and year must both match to mark it, so with 2024
  // selected only the 2024 button is filled.
  for (int ano : anos_)
    pilula(
        QString::number(ano), periodo_ == PeriodoAnalise::anoEspecifico && anoSelecionado_ == ano,
        [self, ano] {
          if (self) self->selecionarAno(ano);
        },
        QStringLiteral("pilulaAno%1").arg(ano));
  pilula(
      QStringLiteral("Todo"), periodo_ == PeriodoAnalise::todoHistorico && !anoSelecionado_,
      [self] {
        if (self) self->definirPeriodo(PeriodoAnalise::todoHistorico);
      },
      QStringLiteral("pilulaTodo"));
  lay->addStretch(1);
}

// Message panel shared by the error state and the state without data; the caller chooses the main
// text, while the hint below it is fixed.
QWidget* AnaliseVendasHorariosScreen::construirAviso(const QString& mensagem) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("analiseAviso"));
  f->setStyleSheet(QStringLiteral("#analiseAviso{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* c = new QVBoxLayout(f);
  c->setContentsMargins(24, 40, 24, 40);
  c->setAlignment(Qt::AlignCenter);
  auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("analytics")));
  icone->setFont(MaterialIcons::font(48));
  icone->setStyleSheet(QStringLiteral("color:#94A3B8;"));
  icone->setAlignment(Qt::AlignCenter);
  c->addWidget(icone);
  auto* m = avTexto(mensagem, 15, kAvEscuro, 700, QStringLiteral("analiseAvisoTexto"));
  m->setAlignment(Qt::AlignCenter);
  c->addWidget(m);
  auto* s =
      avTexto(QStringLiteral("Selecione outro período, filial ou terminal para atualizar os cálculos analíticos."), 12,
              kAvCinza);
  s->setAlignment(Qt::AlignCenter);
  c->addWidget(s);
  return f;
}

// Builds the complete body anew from the members, so a method that changes what is shown sets its
// member first and then calls this. It needs rolagem_, which the constructor creates before the
// first call.
void AnaliseVendasHorariosScreen::redesenhar() {
  // Four pixels are taken off the visible width, with a floor of 320, and added back wherever a
  // limit is tested. A viewport of 1100 gives 1096 here and counts as 1100 again below. The floor
  // yields 324, which lies under the lowest limit, so it can't alter the key.
  const int largura = std::max(320, rolagem_->viewport()->width() - 4);
  larguraChave_ = QStringLiteral("%1%2%3%4")
                      .arg(largura + 4 >= 950)
                      .arg(largura + 4 >= 1100)
                      .arg(largura + 4 >= 1150)
                      .arg(largura + 4 >= 640);
  // These point into the old body, which is deleted at the end of this method. Clearing them now
  // keeps the getters from handing out charts that are no longer shown when the new state has
  // none.
  graficoHora_ = nullptr;
  graficoDia_ = nullptr;
  graficoDesempenho_ = nullptr;
  mapa_ = nullptr;
  indicadores_.clear();
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("analiseCorpo"));
  corpo->setStyleSheet(QStringLiteral("#analiseCorpo{background:#F8FAFC;}"));
  auto* col = new QVBoxLayout(corpo);
  col->setContentsMargins(0, 4, 0, 24);
  col->setSpacing(0);
  // The row and its layout must exist before redesenharCabecalho runs, because that method returns
  // early without cabecalho_ and takes the layout from it.
  cabecalho_ = new QWidget;
  cabecalho_->setObjectName(QStringLiteral("analiseFiltros"));
  auto* filtros = new QHBoxLayout(cabecalho_);
  filtros->setContentsMargins(0, 0, 0, 0);
  filtros->setSpacing(8);
  redesenharCabecalho();
  col->addWidget(cabecalho_);
  // The bar appears only while a weekday or hour filter is active and stays visible in the
  // loading, error and notice states too, so a filter that leaves no sales can still be cleared.
  if (diaSemana_ || hora_) {
    col->addSpacing(12);
    auto* barra = new QFrame;
    barra->setObjectName(QStringLiteral("analiseFiltroCruzado"));
    const QColor p = AppColors::primary();
    barra->setStyleSheet(QStringLiteral("#analiseFiltroCruzado{background:%1;border:1px solid %2;border-radius:8px;}")
                             .arg(avCom(p, 0.08).name(QColor::HexArgb), avCom(p, 0.25).name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(12, 8, 12, 8);
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("filter_alt")));
    icone->setFont(MaterialIcons::font(18));
    icone->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(p.name()));
    h->addWidget(icone);
    h->addWidget(avTexto(textoFiltroCruzado(), 13, AppColors::primaryDark(), 600, QStringLiteral("analiseFiltroTexto")),
                 1);
    auto* limpar = new QPushButton(QStringLiteral("✕  Limpar seleção"));
    limpar->setObjectName(QStringLiteral("analiseLimparSelecao"));
    limpar->setCursor(Qt::PointingHandCursor);
    limpar->setStyleSheet(
        QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-weight:700;}").arg(p.name()));
    QPointer<AnaliseVendasHorariosScreen> self(this);
    connect(limpar, &QPushButton::clicked, this, [self] {
      if (self) self->limparFiltrosCruzados();
    });
    h->addWidget(limpar);
    col->addWidget(barra);
  }
  col->addSpacing(18);
  // The order of the tests is the priority: loading hides an old error, an error hides old
  // figures, and the content needs an analysis with temDados set. estado_ records which branch was
  // taken.
  if (carregando_) {
    estado_ = QStringLiteral("carregando");
    auto* caixa = new QWidget;
    caixa->setFixedHeight(380);
    auto* c = new QVBoxLayout(caixa);
    auto* barra = new QProgressBar;
    barra->setObjectName(QStringLiteral("analiseCarregando"));
    // A range from 0 to 0 makes Qt show a busy animation instead of a percentage.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedSize(220, 6);
    barra->setStyleSheet(QStringLiteral("QProgressBar{background:#E2E8F0;border:none;border-radius:3px;}"
                                        "QProgressBar::chunk{background:%1;border-radius:3px;}")
                             .arg(AppColors::primary().name()));
    c->addWidget(barra, 0, Qt::AlignCenter);
    col->addWidget(caixa);
  } else if (erro_) {
    estado_ = QStringLiteral("erro");
    col->addWidget(construirAviso(*erro_));
  } else if (!analise_ || !analise_->indicadores.temDados) {
    estado_ = QStringLiteral("aviso");
    col->addWidget(construirAviso(textoAviso()));
  } else {
    estado_ = QStringLiteral("conteudo");
    // The four section builders read analise_ without checking it, so they may be called only from
    // this branch.
    col->addWidget(construirIndicadores(largura));
    col->addSpacing(18);
    col->addWidget(construirMovimento(largura));
    col->addSpacing(18);
    col->addWidget(construirMapaEPicos(largura));
    col->addSpacing(18);
    col->addWidget(construirOperacional(largura));
  }
  col->addStretch(1);
  // The scroll area takes ownership of the new body and deletes the previous one, including its
  // charts and header.
  rolagem_->setWidget(corpo);
}

// Requires a loaded analysis. The first three cards show a change against the previous period; the
// peak card passes no change and gives its revenue and share as the small line instead.
QWidget* AnaliseVendasHorariosScreen::construirIndicadores(int largura) {
  const AnaliseIndicadoresModel& i = analise_->indicadores;
  indicadoresEmLinha_ = largura + 4 >= 950;
  indicadores_ = {
      new AvKpiCard(QStringLiteral("Faturamento"), CurrencyFormatter::formatCentavos(i.faturamentoCentavos),
                    i.variacaoFaturamentoPercentual, std::nullopt),
      new AvKpiCard(QStringLiteral("Quantidade de Vendas"), QString::number(i.quantidadeVendas),
                    i.variacaoQuantidadePercentual, std::nullopt),
      new AvKpiCard(QStringLiteral("Ticket Médio"), CurrencyFormatter::formatCentavos(i.ticketMedioCentavos),
                    i.variacaoTicketMedioPercentual, std::nullopt),
      new AvKpiCard(QStringLiteral("Horário de pico do período"), i.horarioPico, std::nullopt,
                    CurrencyFormatter::formatCentavos(i.faturamentoPicoCentavos) + QStringLiteral(" • ") +
                        MaskUtils::formatarQuantidade(i.percentualPico, 1) + QStringLiteral("% do total")),
  };
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(indicadoresEmLinha_ ? 14 : 12);
  // Four cards in one row from 950 pixels, otherwise two rows of two. The card with index 3 then
  // lands in row 3 / 2 = 1 and column 3 % 2 = 1.
  const int porLinha = indicadoresEmLinha_ ? 4 : 2;
  for (int k = 0; k < indicadores_.size(); ++k) g->addWidget(indicadores_.at(k), k / porLinha, k % porLinha);
  for (int c = 0; c < porLinha; ++c) g->setColumnStretch(c, 1);
  return w;
}

QWidget* AnaliseVendasHorariosScreen::construirMovimento(int largura) {
  const QColor primaria = AppColors::primary();
  const QColor escura = AppColors::primaryDark();
  QPointer<AnaliseVendasHorariosScreen> self(this);
  // metric toggle of the hourly chart
  auto* alternador = new QWidget;
  auto* ah = new QHBoxLayout(alternador);
  ah->setContentsMargins(0, 0, 0, 0);
  ah->setSpacing(0);
  // The switch offers two metrics; the third one, faturamento, is handled by the chart code below
  // but is reached only through definirMetricaHorario.
  for (MetricaVendaHorario m : {MetricaVendaHorario::quantidadeVendas, MetricaVendaHorario::ticketMedio}) {
    auto* b = new QPushButton(rotuloMetrica(m));
    b->setObjectName(m == MetricaVendaHorario::quantidadeVendas ? QStringLiteral("metricaQuantidade")
                                                                : QStringLiteral("metricaTicket"));
    const bool ativo = metrica_ == m;
    b->setStyleSheet(ativo ? QStringLiteral("QPushButton{background:%1;color:#FFFFFF;font-weight:700;border:none;"
                                            "padding:5px 10px;border-radius:6px;}")
                                 .arg(primaria.name())
                           : QStringLiteral("QPushButton{background:transparent;color:#64748B;border:none;"
                                            "padding:5px 10px;}"));
    connect(b, &QPushButton::clicked, this, [self, m] {
      if (self) self->definirMetricaHorario(m);
    });
    ah->addWidget(b);
  }
  QVBoxLayout* c1 = nullptr;
  QFrame* horario = avCartao(c1, QStringLiteral("Vendas por Horário"),
                             QStringLiteral("Quantidade média de vendas por hora no período selecionado."), alternador,
                             QStringLiteral("cartaoHorario"));
  QList<SlotBarras> slotsHora;
  double maior = 0;
  // Turns each hour into one bar. Money arrives in cents and is divided by 100, so an average
  // ticket of 4590 becomes 45.9 and is labelled "46". Hours with value 0 keep their slot but get
  // no label above the bar.
  for (const VendaHoraItem& h : analise_->vendasPorHora) {
    double v = metrica_ == MetricaVendaHorario::quantidadeVendas ? h.quantidadeVendas
               : metrica_ == MetricaVendaHorario::faturamento    ? h.faturamentoCentavos / 100.0
                                                                 : h.ticketMedioCentavos / 100.0;
    maior = std::max(maior, v);
    QString rv;
    if (v > 0)
      rv = metrica_ == MetricaVendaHorario::quantidadeVendas ? QString::number(qint64(v)) : QString::number(v, 'f', 0);
    slotsHora << SlotBarras{h.rotulo, rv, {v}};
  }
  EstiloBarras eh;
  // The scale never goes below 10. If the busiest hour has 4 sales, the scale is 10, so a few
  // sales don't look like a rush; with 37 sales it is 37.
  eh.escala = std::max(10.0, maior);
  eh.reserva = 54;
  eh.alturaRotulo = 20;
  eh.cores = {primaria};
  eh.coresSelecionadas = {escura};
  eh.corSelecao = primaria;
  graficoHora_ = new BarrasChart;
  graficoHora_->setObjectName(QStringLiteral("graficoHorario"));
  graficoHora_->setFixedHeight(232);
  graficoHora_->setDados(slotsHora, eh);
  std::optional<int> selHora;
  // The chart marks a slot by position, not by hour. If the list starts at hour 8 without gaps and
  // hora_ is 10, slot 2 is marked. If the hour isn't in the list, nothing is marked.
  for (int k = 0; k < analise_->vendasPorHora.size(); ++k)
    if (hora_ && analise_->vendasPorHora.at(k).hora == *hora_) selHora = k;
  graficoHora_->setSelecionado(selHora);
  // The handler keeps its own copy of the list the chart was drawn from, so a slot number is
  // translated with matching data even if analise_ has been replaced since.
  const QList<VendaHoraItem> horas = analise_->vendasPorHora;
  connect(graficoHora_.data(), &BarrasChart::slotClicado, this, [self, horas](int k) {
    if (self && k >= 0 && k < horas.size()) self->selecionarHora(horas.at(k).hora);
  });
  c1->addWidget(graficoHora_);

  // weekdays: total and average per occurrence
  auto* legenda = new QWidget;
  auto* lh = new QHBoxLayout(legenda);
  lh->setContentsMargins(0, 0, 0, 0);
  lh->addWidget(avTexto(QStringLiteral("●"), 12, primaria));
  lh->addWidget(avTexto(QStringLiteral("Total"), 11, kAvCinza));
  lh->addWidget(avTexto(QStringLiteral("●"), 12, avCom(primaria, 0.35)));
  lh->addWidget(avTexto(QStringLiteral("Média diária"), 11, kAvCinza));
  QVBoxLayout* c2 = nullptr;
  QFrame* semana =
      avCartao(c2, QStringLiteral("Vendas por Dia da Semana"), QStringLiteral("Total e média diária no período."),
               legenda, QStringLiteral("cartaoDiaSemana"));
  QList<SlotBarras> slotsDia;
  double maiorDia = 0;
  // The scale follows the totals alone; the averages are drawn on the same scale without being
  // looked at here.
  for (const VendaDiaSemanaItem& d : analise_->vendasPorDiaSemana)
    maiorDia = std::max(maiorDia, d.faturamentoCentavos / 100.0);
  std::optional<int> selDia;
  for (int k = 0; k < analise_->vendasPorDiaSemana.size(); ++k) {
    const VendaDiaSemanaItem& d = analise_->vendasPorDiaSemana.at(k);
    const double total = d.faturamentoCentavos / 100.0;
    // Two bars per weekday, total first and daily average second. The order must match the colours
    // in `ed.cores` and the legend. Only the total gets a label, and only if it is above zero.
    slotsDia << SlotBarras{d.rotulo,
                           total > 0 ? QStringLiteral("R$ ") + QString::number(total, 'f', 0) : QString(),
                           {total, d.mediaFaturamentoPorDiaCentavos / 100.0}};
    if (diaSemana_ && d.diaSemana == *diaSemana_) selDia = k;
  }
  EstiloBarras ed;
  // Falls back to 100 when no day has revenue, so the chart isn't given a scale of zero.
  ed.escala = maiorDia > 0 ? maiorDia : 100;
  ed.reserva = 58;
  ed.larguraBarra = 14;
  ed.espacoBarras = 3;
  ed.alturaRotulo = 22;
  ed.cores = {primaria, avCom(primaria, 0.35)};
  ed.coresSelecionadas = {escura, avCom(escura, 0.40)};
  ed.corSelecao = primaria;
  graficoDia_ = new BarrasChart;
  graficoDia_->setObjectName(QStringLiteral("graficoDiaSemana"));
  graficoDia_->setFixedHeight(232);
  graficoDia_->setDados(slotsDia, ed);
  graficoDia_->setSelecionado(selDia);
  const QList<VendaDiaSemanaItem> dias = analise_->vendasPorDiaSemana;
  connect(graficoDia_.data(), &BarrasChart::slotClicado, this, [self, dias](int k) {
    if (self && k >= 0 && k < dias.size()) self->selecionarDiaSemana(dias.at(k).diaSemana);
  });
  c2->addWidget(graficoDia_);
  // Side by side from 1100 pixels in the ratio 3 to 2; construirMapaEPicos uses the same limit and
  // ratio, which keeps both rows of cards lined up.
  return avLinhaResponsiva({horario, semana}, {3, 2}, largura + 4 >= 1100, 18);
}

QWidget* AnaliseVendasHorariosScreen::construirMapaEPicos(int largura) {
  QPointer<AnaliseVendasHorariosScreen> self(this);
  QVBoxLayout* c1 = nullptr;
  QFrame* mapaCartao = avCartao(c1, QStringLiteral("Mapa de Calor de Vendas"),
                                QStringLiteral("Identifique os horários e dias com maior movimento."), nullptr,
                                QStringLiteral("cartaoMapaCalor"));
  // The columns are the hours that occur in the data, each once and in ascending order. Sorting
  // must come before the cells are built, since a cell's column is its position in this list: with
  // hours 8, 9 and 14, hour 14 goes to column 2.
  QList<int> horas;
  for (const MapaCalorCelulaItem& c : analise_->mapaCalor)
    if (!horas.contains(c.hora)) horas << c.hora;
  std::sort(horas.begin(), horas.end());
  QStringList colunas, linhas;
  for (int h : horas) colunas << avDoisDigitos(h) + QLatin1Char('h');
  for (int d = 1; d <= 7; ++d) linhas << nomeDiaSemana(d);
  QList<CelulaMapaCalor> celulas;
  for (const MapaCalorCelulaItem& c : analise_->mapaCalor) {
    CelulaMapaCalor m;
    // Weekdays count from 1 and chart rows from 0, so weekday 3 is row 2. The click handler below
    // adds the 1 back, and the two must stay in step.
    m.linha = c.diaSemana - 1;
    m.coluna = int(horas.indexOf(c.hora));
    m.cor = NivelMovimentoInfo::corFundo(c.nivel);
    m.comVendas = c.quantidadeVendas >= 1;
    m.dica = nomeDiaSemana(c.diaSemana) + QStringLiteral(" às ") + avDoisDigitos(c.hora) + QStringLiteral("h\n• ") +
             QString::number(c.quantidadeVendas) + QStringLiteral(" vendas (Média: ") +
             MaskUtils::formatarQuantidade(c.mediaVendasPorDia, 1) + QStringLiteral("/dia)\n• Faturamento: ") +
             CurrencyFormatter::formatCentavos(c.faturamentoCentavos) + QStringLiteral("\n• Ticket médio: ") +
             CurrencyFormatter::formatCentavos(c.ticketMedioCentavos);
    celulas << m;
  }
  mapa_ = new MapaCalorChart;
  mapa_->setObjectName(QStringLiteral("mapaCalor"));
  // Positions without an entry in the analysis get the colour for no sales and a tip put together
  // by the lambda. It holds copies of the row and column names, so it doesn't depend on this
  // method's locals after the return.
  mapa_->setDados(linhas, colunas, celulas, NivelMovimentoInfo::corFundo(NivelMovimento::semVendas),
                  [linhas, colunas](int l, int c) {
                    return linhas.value(l) + QStringLiteral(" às ") + colunas.value(c) + QStringLiteral(": Sem vendas");
                  });
  connect(mapa_.data(), &MapaCalorChart::celulaClicada, this, [self, horas](int l, int c) {
    if (self && c >= 0 && c < horas.size()) self->mostrarDetalheCelula(l + 1, horas.at(c));
  });
  auto* rolagem = new QScrollArea;
  rolagem->setObjectName(QStringLiteral("mapaCalorRolagem"));
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidgetResizable(true);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setWidget(mapa_);
  rolagem->viewport()->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
  rolagem->setStyleSheet(QStringLiteral("QScrollArea{background:#FFFFFF;}"));
  // With the vertical bar switched off, rows beyond the height couldn't be reached, so the height
  // is taken from the chart's own hint. That is why it is read after setDados.
  rolagem->setFixedHeight(mapa_->sizeHint().height() + 16);
  c1->addWidget(rolagem);
  auto* legenda = new QHBoxLayout;
  legenda->setSpacing(14);
  legenda->addStretch(1);
  // The legend lists the five levels that have movement; semVendas is left out.
  for (NivelMovimento n : {NivelMovimento::muitoBaixo, NivelMovimento::baixo, NivelMovimento::medio,
                           NivelMovimento::alto, NivelMovimento::muitoAlto}) {
    auto* e = new QHBoxLayout;
    e->setSpacing(5);
    auto* amostra = new QFrame;
    amostra->setFixedSize(14, 14);
    amostra->setStyleSheet(QStringLiteral("background:%1;border:1px solid rgba(0,0,0,26);border-radius:3px;")
                               .arg(NivelMovimentoInfo::corFundo(n).name(QColor::HexArgb)));
    e->addWidget(amostra);
    e->addWidget(avTexto(NivelMovimentoInfo::rotulo(n), 11, kAvCinza));
    legenda->addLayout(e);
  }
  legenda->addStretch(1);
  c1->addSpacing(6);
  c1->addLayout(legenda);

  auto* verTodos = new QPushButton(QStringLiteral("Ver todos"));
  verTodos->setObjectName(QStringLiteral("picosVerTodos"));
  verTodos->setCursor(Qt::PointingHandCursor);
  verTodos->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-weight:700;}")
                              .arg(AppColors::primary().name()));
  connect(verTodos, &QPushButton::clicked, this, [self] {
    if (self) self->abrirTodosPicos();
  });
  QVBoxLayout* c2 = nullptr;
  QFrame* picos = avCartao(c2, QStringLiteral("Principais Picos de Movimento"),
                           QStringLiteral("Horários com maior quantidade de vendas no período."), verTodos,
                           QStringLiteral("cartaoPicos"));
  // Adds one table row and a rule below it. Each row is a layout of its own, so the heading and
  // the data line up only because both use the same fixed widths of 32, 70 and 80 with a
  // stretching second column. It writes to `c2`, which avCartao must have set before.
  const auto linhaPico = [&](const QString& a, const QString& b, const QString& c, const QString& d, bool cabecalho) {
    auto* h = new QHBoxLayout;
    const QColor cor = cabecalho ? kAvClaro : kAvEscuro;
    auto* pa = avTexto(a, cabecalho ? 11 : 12, cabecalho ? kAvClaro : kAvCinza, 700);
    pa->setFixedWidth(32);
    h->addWidget(pa);
    h->addWidget(avTexto(b, cabecalho ? 11 : 12, cor, cabecalho ? 700 : 600), 1);
    auto* pc = avTexto(c, cabecalho ? 11 : 12, cor, cabecalho ? 700 : 600);
    pc->setFixedWidth(70);
    pc->setAlignment(Qt::AlignRight);
    h->addWidget(pc);
    h->addSpacing(16);
    auto* pd = avTexto(d, cabecalho ? 11 : 12, cabecalho ? kAvClaro : kAvCinza, cabecalho ? 700 : 400);
    pd->setFixedWidth(80);
    pd->setAlignment(Qt::AlignRight);
    h->addWidget(pd);
    c2->addLayout(h);
    auto* regua = new QFrame;
    regua->setFrameShape(QFrame::HLine);
    regua->setStyleSheet(QStringLiteral("color:#F1F5F9;"));
    c2->addWidget(regua);
  };
  linhaPico(QStringLiteral("#"), QStringLiteral("Horário"), QStringLiteral("Vendas"), QStringLiteral("% do total"),
            true);
  // Rows appear in the order of the analysis and with its own position numbers; nothing is sorted
  // here. An empty list leaves just the heading.
  for (const PicoMovimentoItem& p : analise_->picos)
    linhaPico(QString::number(p.posicao), p.rotulo, QString::number(p.quantidadeVendas),
              MaskUtils::formatarQuantidade(p.percentualVendas, 1) + QLatin1Char('%'), false);
  c2->addStretch(1);
  return avLinhaResponsiva({mapaCartao, picos}, {3, 2}, largura + 4 >= 1100, 18);
}

// Builds the bottom row from the loaded analysis: weekday comparison, split by part of the day and
// staffing table. They stand side by side only from 1150 pixels, a higher limit than for the rows
// above, as there are three cards to fit.
QWidget* AnaliseVendasHorariosScreen::construirOperacional(int largura) {
  const QColor primaria = AppColors::primary();
  QPointer<AnaliseVendasHorariosScreen> self(this);
  // performance by weekday
  auto* chip = new QPushButton(porFaturamento_ ? QStringLiteral("Faturamento") : QStringLiteral("Vendas"));
  chip->setObjectName(QStringLiteral("desempenhoChip"));
  chip->setCursor(Qt::PointingHandCursor);
  chip->setStyleSheet(QStringLiteral("QPushButton{background:#F1F5F9;color:%1;font-weight:700;border:none;"
                                     "border-radius:10px;padding:4px 10px;}")
                          .arg(primaria.name()));
  // The chip shows the measure now in use, and a click switches to the other one without a new
  // load.
  connect(chip, &QPushButton::clicked, this, [self] {
    if (self) self->alternarDesempenho();
  });
  QVBoxLayout* c1 = nullptr;
  QFrame* desempenho =
      avCartao(c1, QStringLiteral("Desempenho por Dia"),
               porFaturamento_ ? QStringLiteral("Comparação de faturamento por dia da semana.")
                               : QStringLiteral("Comparação de quantidade de vendas por dia da semana."),
               chip, QStringLiteral("cartaoDesempenho"));
  QList<SlotBarras> entradas;
  double maior = 0;
  for (const VendaDiaSemanaItem& d : analise_->vendasPorDiaSemana) {
    const double v = porFaturamento_ ? d.faturamentoCentavos / 100.0 : d.quantidadeVendas;
    maior = std::max(maior, v);
    entradas << SlotBarras{
        d.rotulo, v > 0 ? (porFaturamento_ ? QString::number(v, 'f', 0) : QString::number(qint64(v))) : QString(), {v}};
  }
  EstiloBarras e;
  e.escala = std::max(10.0, maior);
  e.reserva = 50;
  e.larguraBarra = 20;
  e.alturaRotulo = 15;
  e.alturaRotuloValor = 15;
  e.cores = {primaria};
  // This chart is for reading only: no handler is connected to it, so it is set not to react to
  // clicks, unlike the two charts that set filters.
  e.clicavel = false;
  graficoDesempenho_ = new BarrasChart;
  graficoDesempenho_->setObjectName(QStringLiteral("graficoDesempenho"));
  graficoDesempenho_->setFixedHeight(190);
  graficoDesempenho_->setDados(entradas, e);
  c1->addWidget(graficoDesempenho_);

  // distribution by part of the day
  QVBoxLayout* c2 = nullptr;
  QFrame* distribuicao =
      avCartao(c2, QStringLiteral("Distribuição de Vendas por Período do Dia"),
               QStringLiteral("Percentual do total no período."), nullptr, QStringLiteral("cartaoDistribuicao"));
  auto* barra = new QWidget;
  barra->setObjectName(QStringLiteral("distribuicaoBarra"));
  barra->setFixedHeight(34);
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(0, 0, 0, 0);
  bh->setSpacing(0);
  bool algum = false;
  for (const DistribuicaoPeriodoDiaItem& d : analise_->distribuicaoPeriodos) {
    // Parts of the day without sales get no segment; because of the minimum share further down,
    // they would otherwise show up as a thin strip.
    if (d.percentualVendas <= 0) continue;
    algum = true;
    // the colour over the white card, to pick a readable text
    const QColor c = d.cor;
    const double a = c.alphaF();
    // Blends the colour with the white of the card: each channel is multiplied by the opacity and
    // the rest is filled with white. A channel of 0.2 at opacity 0.5 becomes 0.2 * 0.5 + 0.5 =
    // 0.6. Testing the luminance of the raw colour would pick white text on pale segments.
    const QColor sobre = QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a), c.blueF() * a + (1 - a));
    const QString texto =
        d.percentualVendas >= 6 ? QString::number(d.percentualVendas, 'f', 0) + QLatin1Char('%') : QString();
    auto* seg = avTexto(texto, 12, AppPalette::luminance(sobre) > 0.5 ? kAvEscuro : QColor(Qt::white), 700,
                        QStringLiteral("distribuicaoSegmento"));
    seg->setAlignment(Qt::AlignCenter);
    seg->setStyleSheet(seg->styleSheet() + QStringLiteral("background:%1;").arg(c.name(QColor::HexArgb)));
    seg->setMinimumWidth(1);
    // Ignoring the label's preferred width leaves the stretch factor in charge, so a segment isn't
    // widened by its text.
    seg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // Stretch factors are whole numbers, so the percentage is multiplied by 10 to keep one
    // decimal: 12.34 becomes 123. A tiny share such as 0.02 rounds to 0 and is raised to 1, which
    // keeps it in the bar.
    bh->addWidget(seg, std::max(1, int(std::lround(10 * d.percentualVendas))));
  }
  // Without a segment the bar would be empty, so one grey block with a text fills it.
  if (!algum) {
    auto* seg =
        avTexto(QStringLiteral("Sem vendas no período"), 12, kAvCinza, 600, QStringLiteral("distribuicaoSegmento"));
    seg->setAlignment(Qt::AlignCenter);
    seg->setStyleSheet(seg->styleSheet() + QStringLiteral("background:#E2E8F0;"));
    bh->addWidget(seg, 1);
  }
  c2->addWidget(barra);
  auto* nomes = new QHBoxLayout;
  // The names are listed for parts of the day without sales as well. They share the width equally
  // and so don't sit under their segments.
  for (const DistribuicaoPeriodoDiaItem& d : analise_->distribuicaoPeriodos) {
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    auto* n = avTexto(d.nome, 11, kAvEscuro, 700);
    n->setAlignment(Qt::AlignCenter);
    auto* r = avTexto(d.rotulo, 10, kAvCinza);
    r->setAlignment(Qt::AlignCenter);
    v->addWidget(n);
    v->addWidget(r);
    nomes->addLayout(v, 1);
  }
  c2->addLayout(nomes);
  if (analise_->insightPeriodo) {
    c2->addSpacing(6);
    auto* insight = avTexto(*analise_->insightPeriodo, 12, kAvCinza, 500, QStringLiteral("distribuicaoInsight"));
    insight->setWordWrap(true);
    c2->addWidget(insight);
  }
  c2->addStretch(1);

  // staffing
  auto* icones = new QWidget;
  auto* ih = new QHBoxLayout(icones);
  ih->setContentsMargins(0, 0, 0, 0);
  // Both icons open the same settings dialog, and the icon name also ends up in the object name.
  for (const char* nome : {"info_outline", "settings"}) {
    auto* b = new QPushButton(MaterialIcons::glyph(QString::fromLatin1(nome)));
    b->setObjectName(QStringLiteral("escala_") + QString::fromLatin1(nome));
    b->setFont(MaterialIcons::font(18));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(QStringLiteral("Configuração do Cálculo de Escala"));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:#64748B;}"));
    connect(b, &QPushButton::clicked, this, [self] {
      if (self) self->abrirConfiguracaoEscala();
    });
    ih->addWidget(b);
  }
  QVBoxLayout* c3 = nullptr;
  QFrame* escala = avCartao(c3, QStringLiteral("Sugestão de Escala de Funcionários"),
                            QStringLiteral("Quantidade de operadores sugerida por horário (baseado no movimento)."),
                            icones, QStringLiteral("cartaoEscala"));
  auto* tabela = new QWidget;
  auto* g = new QGridLayout(tabela);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(6);
  const QStringList titulos{QStringLiteral("Período"), QStringLiteral("Movimento"), QStringLiteral("Vendas/h (média)"),
                            QStringLiteral("Caixas sugeridos")};
  const int partes[] = {22, 20, 20, 18};
  auto* fundo = new QFrame;
  fundo->setStyleSheet(
      QStringLiteral("background:#F8FAFC;border-top:1px solid #E2E8F0;border-bottom:1px solid #E2E8F0;"));
  // The heading background spans the four columns and is added first, because widgets added later
  // to the same cells are stacked above it. Added after the titles, it would cover them.
  g->addWidget(fundo, 0, 0, 1, 4);
  for (int k = 0; k < 4; ++k) {
    auto* t = avTexto(titulos.at(k), 11, kAvCinza, 700);
    if (k >= 2) t->setAlignment(Qt::AlignCenter);
    t->setContentsMargins(4, 6, 4, 6);
    g->addWidget(t, 0, k);
    g->setColumnStretch(k, partes[k]);
  }
  int r = 1;
  // The operators are shown as the analysis delivers them and not worked out from the rounded
  // sales per hour next to them, so the two columns needn't agree exactly when recalculated by
  // hand. Data starts at grid row 1, as row 0 holds the headings.
  for (const SugestaoEscalaItem& s : analise_->sugestoesEscala) {
    g->addWidget(avTexto(s.rotulo, 12, kAvEscuro, 600), r, 0);
    g->addWidget(avTexto(NivelMovimentoInfo::rotulo(s.nivel), 12, kAvCinza), r, 1);
    auto* v = avTexto(QString::number(s.atendimentosPorHora, 'f', 0), 12, kAvEscuro);
    v->setAlignment(Qt::AlignCenter);
    g->addWidget(v, r, 2);
    auto* o = avTexto(QString::number(s.operadoresSugeridos), 13, kAvEscuro, 800, QStringLiteral("escalaCaixas"));
    o->setAlignment(Qt::AlignCenter);
    g->addWidget(o, r, 3);
    ++r;
  }
  c3->addWidget(tabela);
  c3->addStretch(1);
  return avLinhaResponsiva({desempenho, distribuicao, escala}, {3, 3, 3}, largura + 4 >= 1150, 18);
}
