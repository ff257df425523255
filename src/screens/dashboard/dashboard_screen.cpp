/*
 * Draws the sales dashboard from one DashboardDados snapshot held in dados_. Being shown, changing
 * the period or pressing reload leads to carregar, which runs the loader in the background; its
 * answer goes through aplicar, which stores it and calls reconstruir. reconstruir makes the whole
 * body anew from dados_ and the product holder and swaps it into the scroll area, so widgets
 * inside the body last only until the next rebuild. What must outlive a rebuild (period, hovered
 * point, animation progress) is kept on the screen itself. The ds helpers above the class return
 * parentless widgets that get an owner when added to a layout.
 */
#include "screens/dashboard/dashboard_screen.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/theme/app_style.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/product_image_widget.h"
#include "providers/app_state_registry.h"
#include "providers/financeiro_provider.h"
#include "providers/produto_provider.h"
#include "providers/venda_provider.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/button/app_button.h"
#include "widgets/charts/curva_vendas_chart.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kDsVerde(0x16, 0xA3, 0x4A);
const QColor kDsVermelho(0xDC, 0x26, 0x26);
const QColor kDsAmbar(0xD9, 0x77, 0x06);
const QColor kDsEscuro(0x0F, 0x17, 0x2A);
const QColor kDsArdosia(0x47, 0x55, 0x69);
const QColor kDsAzulEscuro(0x0E, 0x38, 0x93);
const QColor kDsCinza(0x64, 0x74, 0x8B);

QString dsDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// One decimal with a comma, whatever the system locale: 12.34 becomes "12,3%".
QString dsPercentual(double v) {
  return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

// the place of a figure the user's profile does not show
const QString kDsOculto = QStringLiteral("\u2014");
// Both arguments are evaluated before the call, so a hidden figure is still computed; only its
// text is replaced by the dash.
QString dsSe(bool visivel, const QString& valor) { return visivel ? valor : kDsOculto; }

// The style has no selector, so it would also reach child widgets; that suits a plain label. The
// label has no parent until the caller puts it in a layout.
QLabel* dsTexto(const QString& texto, int px, const QColor& cor, int peso = 400, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;background:transparent;")
                       .arg(px)
                       .arg(peso)
                       .arg(cor.name()));
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// A label that gives way to its column: the Ignored policy keeps a long text from widening the
// layout, so the text may be cut off and the tooltip carries it whole.
QLabel* dsLinhaUnica(const QString& texto, int px, const QColor& cor, int peso = 400) {
  auto* l = dsTexto(texto, px, cor, peso);
  l->setToolTip(texto);
  l->setMinimumWidth(10);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

// The card frame of every section.
QFrame* dsCartao(QVBoxLayout*& corpo, const QString& nome = {}) {
  // The object name goes into the "#name" selector, which confines background and border to the
  // frame itself and keeps them off the labels inside. A name passed here therefore has to be
  // usable as a style sheet id, without spaces.
  auto* f = new QFrame;
  f->setObjectName(nome.isEmpty() ? QStringLiteral("dashboardCartao") : nome);
  f->setStyleSheet(
      QStringLiteral("#%1{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}").arg(f->objectName()));
  // The layout goes back through the reference parameter; callers fill the card through it, while
  // the returned frame is what they place on the page.
  corpo = new QVBoxLayout(f);
  corpo->setContentsMargins(16, 16, 16, 16);
  corpo->setSpacing(10);
  return f;
}

QWidget* dsPilula(const QString& texto, const QColor& fundo, const QColor& cor, const QString& nome = {}) {
  auto* l = dsTexto(texto, 11, cor, 600, nome);
  // Appended after the text style, so this background wins over the "transparent" that dsTexto
  // wrote. HexArgb keeps the alpha channel, which the plain colour name would drop.
  l->setStyleSheet(l->styleSheet() +
                   QStringLiteral("background:%1;border-radius:9px;padding:2px 8px;").arg(fundo.name(QColor::HexArgb)));
  return l;
}

// Returns a copy with the given opacity from 0 to 1; the shared colour constants stay as they are.
QColor dsTom(const QColor& c, double alfa) {
  QColor t = c;
  t.setAlphaF(alfa);
  return t;
}

QFrame* dsRegua(bool vertical) {
  auto* r = new QFrame;
  r->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  r->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  return r;
}

// A table of fixed-width (width > 0) and flexible (share) columns.
struct DsColuna {
  // A column is either fixed (largura above 0, parte 0) or flexible (parte above 0). Flexible
  // columns divide the remaining width by parte: with shares 3 and 2 the first gets about three
  // fifths of it.
  QString titulo;
  int largura = 0;
  int parte = 0;
  Qt::Alignment alinhamento = Qt::AlignLeft;
};

// Cells are matched to columns by position, so each row must list its widgets in the order of the
// headings. Adding a cell to the grid hands its ownership to the table.
QWidget* dsTabela(const QList<DsColuna>& colunas, const QList<QList<QWidget*>>& linhas, const QString& vazio,
                  const QColor& corVazio) {
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(10);
  g->setVerticalSpacing(6);
  for (int c = 0; c < colunas.size(); ++c) {
    const DsColuna& col = colunas.at(c);
    auto* h = dsTexto(col.titulo, 10, QColor(0x94, 0xA3, 0xB8), 700);
    h->setAlignment(col.alinhamento | Qt::AlignVCenter);
    g->addWidget(h, 0, c);
    if (col.largura > 0) g->setColumnMinimumWidth(c, col.largura);
    // Fixed columns get stretch 0 here, so spare width goes to the flexible ones.
    g->setColumnStretch(c, col.parte);
  }
  // Grid row 0 holds the headings and row 1 this rule, which is why the data starts at row 2.
  g->addWidget(dsRegua(false), 1, 0, 1, int(colunas.size()));
  // With no rows the message takes row 2 across the full width, and the headings stay visible
  // above it.
  if (linhas.isEmpty()) {
    auto* e = dsTexto(vazio, 12, corVazio, 500);
    e->setAlignment(Qt::AlignCenter);
    e->setMinimumHeight(60);
    g->addWidget(e, 2, 0, 1, int(colunas.size()));
    return w;
  }
  // Each entry uses two grid rows, its cells and the rule below them: the first entry sits on rows
  // 2 and 3, the second on 4 and 5, the third on 6 and 7.
  int r = 2;
  for (const QList<QWidget*>& linha : linhas) {
    // The shorter of the two lists sets the limit, so a short row leaves its last columns blank
    // instead of reading past the end.
    for (int c = 0; c < linha.size() && c < colunas.size(); ++c) {
      QWidget* cel = linha.at(c);
      // Pins the cell to its column width, so a long text in one row cannot push the column wider
      // than its heading.
      if (colunas.at(c).largura > 0 && colunas.at(c).parte == 0) cel->setFixedWidth(colunas.at(c).largura);
      // a flexible cell fills its share; a fixed one sits where its column aligns
      g->addWidget(
          cel, r, c,
          colunas.at(c).parte > 0 ? Qt::Alignment(Qt::AlignVCenter) : colunas.at(c).alinhamento | Qt::AlignVCenter);
    }
    g->addWidget(dsRegua(false), r + 1, 0, 1, int(colunas.size()));
    r += 2;
  }
  return w;
}

// One colour gives the whole badge: solid for the text, 10% opacity for the fill and 30% for the
// border.
QWidget* dsChip(const QString& texto, const QColor& cor) {
  auto* l = dsTexto(texto, 10, cor, 700);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(l->styleSheet() +
                   QStringLiteral("background:%1;border:1px solid %2;border-radius:8px;padding:2px 6px;")
                       .arg(dsTom(cor, 0.10).name(QColor::HexArgb), dsTom(cor, 0.3).name(QColor::HexArgb)));
  return l;
}

// Thumbnail and description for a product cell. A product without a photo passes an empty image
// reference, and the description takes the remaining width as a single line.
QWidget* dsProduto(const std::optional<QString>& foto, const QString& descricao) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  ProductImageWidget::Options o;
  o.imageRef = foto.value_or(QString());
  o.width = 28;
  o.height = 28;
  o.borderRadius = 6;
  h->addWidget(new ProductImageWidget(o));
  h->addWidget(dsLinhaUnica(descricao, 12, kDsEscuro, 500), 1);
  return w;
}

QString dsQuantidadeCortada(double v, const QString& unidade) {
  return QString::number(qint64(std::trunc(v))) + QLatin1Char(' ') + unidade;
}

// Climbs the parent chain, starting with the widget itself, to the nearest MainLayout. The result
// is null when the screen is not inside one, so it has to be asked for after the screen has been
// placed there.
AppStateRegistry* dsRegistro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// Keeps the order of the series, so a hover index reported by the chart is also the index of the
// day in serieTemporal.
QList<PontoCurvaVendas> dsPontos(const QList<DashboardPontoTemporal>& serie) {
  QList<PontoCurvaVendas> out;
  for (const DashboardPontoTemporal& p : serie)
    out << PontoCurvaVendas{p.rotuloCurto, p.rotuloCompleto, p.totalCentavos, p.quantidadeVendas};
  return out;
}

}  // namespace

DashboardScreen::DashboardScreen(DashboardScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("DashboardScreen"));
  // The clock has to be settled before the loader below, which captures it.
  if (!deps_.relogio) deps_.relogio = &Clock::system();
  if (!deps_.carregar) {
    // The default loader captures the clock pointer and not the screen, because it runs in the
    // background and may still be working when the screen is gone. A clock passed in must
    // therefore outlive a running load.
    const Clock* relogio = deps_.relogio;
    deps_.carregar = [relogio](DashboardPeriodo p, const QColor& cor, const DashboardDados& anterior) {
      return DashboardDadosService({}, relogio).carregar(p, cor, anterior);
    };
  }
  setStyleSheet(QStringLiteral("#DashboardScreen{background:#F8FAFC;}"));
  // The button callback below has no receiver object that would disconnect it, so it checks this
  // guarded pointer before touching the screen.
  QPointer<DashboardScreen> self(this);

  seletor_ = new QComboBox;
  seletor_->setObjectName(QStringLiteral("dashboardPeriodo"));
  seletor_->setFixedHeight(36);
  AppStyle::semFolgaVertical(seletor_);
  for (DashboardPeriodo p : {DashboardPeriodo::hoje, DashboardPeriodo::dias7, DashboardPeriodo::dias30,
                             DashboardPeriodo::dias90, DashboardPeriodo::todos})
    seletor_->addItem(rotuloPeriodoDashboard(p), int(p));
  // The enum's number is used as the row of the combo box, here and in definirPeriodo, so the list
  // above must stay in the numeric order of the enum, starting at 0.
  seletor_->setCurrentIndex(int(periodo_));
  // activated fires on a choice made by the user and not on setCurrentIndex, so the call to
  // setCurrentIndex in definirPeriodo does not come back here. The period is read from the item
  // data.
  connect(seletor_, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { definirPeriodo(DashboardPeriodo(seletor_->itemData(i).toInt())); });
  atualizar_ = new AppIconButton(QStringLiteral("refresh_rounded"), QStringLiteral("Recarregar dados"), [self] {
    if (self) self->recarregar();
  });
  atualizar_->setObjectName(QStringLiteral("dashboardRecarregar"));

  AppPageHeader::Options h;
  h.title = QStringLiteral("Dashboard");
  h.subtitle = QStringLiteral("Visão Geral > Desempenho e Indicadores");
  h.extraActions = {seletor_, atualizar_};

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 0);
  col->setSpacing(10);
  col->addWidget(new AppPageHeader(h));
  pilha_ = new QStackedWidget;
  auto* carregando = new AppLoadingIndicator(QStringLiteral("Carregando dados do painel..."), 34);
  carregando->setObjectName(QStringLiteral("dashboardCarregando"));
  // The first page added to the stack becomes the current one, so the loading indicator shows
  // until aplicar switches to the scroll area.
  pilha_->addWidget(carregando);
  rolagem_ = new QScrollArea;
  rolagem_->setObjectName(QStringLiteral("dashboardRolagem"));
  rolagem_->setWidgetResizable(true);
  rolagem_->setFrameShape(QFrame::NoFrame);
  rolagem_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  pilha_->addWidget(rolagem_);
  col->addWidget(pilha_, 1);

  // One animation drives both charts from 0 to 1 over 900 ms, so the curve and the donut grow in
  // step.
  animacao_ = new QVariantAnimation(this);
  animacao_->setDuration(900);
  animacao_->setEasingCurve(QEasingCurve::OutCubic);
  animacao_->setStartValue(0.0);
  animacao_->setEndValue(1.0);
  // The charts are looked up on each tick, not captured: a rebuild in mid-animation replaces them,
  // and either may be absent when the period has no data.
  connect(animacao_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (curva_) curva_->setProgresso(v.toDouble());
    if (donut_) donut_->setProgresso(v.toDouble());
  });
}

DashboardScreen::~DashboardScreen() = default;

// Null while there is no chart, as when the period has no sales. The pointer goes stale at the
// next rebuild, so callers should ask again rather than keep it.
CurvaVendasChart* DashboardScreen::curva() const { return curva_.data(); }
DonutChart* DashboardScreen::donut() const { return donut_.data(); }

// The body is replaced on each rebuild, so this pointer too is good only until the next one;
// before the first rebuild it is null.
QWidget* DashboardScreen::conteudo() const { return rolagem_ ? rolagem_->widget() : nullptr; }

// Fills in only the holders that were not passed to the constructor, so injected ones win. Outside
// a main layout the missing ones stay null, and the code that uses them has to test for that.
void DashboardScreen::resolverDependencias() {
  AppStateRegistry* r = dsRegistro(this);
  if (!r) return;
  if (!deps_.produtos) deps_.produtos = r->as<ProdutoProvider>(HolderId::produto);
  if (!deps_.financeiro) deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
  if (!deps_.vendas) deps_.vendas = r->as<VendaProvider>(HolderId::venda);
}

// The first showing also resolves the holders, connects to the products and starts their initial
// loads; later showings just load the dashboard again.
void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!agendado_) {
    // Set once and not cleared, since a second pass would connect the products' signal again and
    // rebuild the page twice per change.
    agendado_ = true;
    // Done here and not in the constructor because the search for the registry needs the parent
    // chain, which may not be complete at that point.
    resolverDependencias();
    // the low-stock and expiry tables list the products' holder; the cards are the load's own
    if (deps_.produtos)
      connect(deps_.produtos.data(), &AppStateHolder::changed, this, [this] {
        // Before the first answer there is nothing to refresh, and aplicar will draw the page
        // anyway.
        if (!carregando_) reconstruir();
      });
    // Asks for the products only when none are there and no load is running, so a list already
    // filled by another screen is used as it is.
    if (deps_.produtos && !deps_.produtos->isLoading() && deps_.produtos->produtos().isEmpty())
      deps_.produtos->carregarProdutos();
    // the first screen after login loads the finance holder the back office's dialogs read (a
    // settlement's money accounts); the cards do not read it
    if (deps_.financeiro && !deps_.financeiro->isCarregando() && deps_.financeiro->contasReceber().isEmpty() &&
        deps_.financeiro->contasPagar().isEmpty())
      deps_.financeiro->carregarTudo();
  }
  // every time it is shown: sales, cancellations and settlements made elsewhere since count
  QPointer<DashboardScreen> self(this);
  // Deferred to the next turn of the event loop, so the show event finishes before the load
  // starts.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregar();
  });
}

// Choosing the current period again does nothing; the reload button is the way to refresh it.
void DashboardScreen::definirPeriodo(DashboardPeriodo periodo) {
  if (periodo == periodo_) return;
  periodo_ = periodo;
  // The index points into the old series: day 25 of a 30-day curve has no counterpart in a 7-day
  // one.
  indiceHover_.reset();
  // Brings the combo box into line when the period is set from code and not by the user.
  seletor_->setCurrentIndex(int(periodo));
  recarregar();
}

// Unlike a plain carregar, this also asks the product holder for fresh data, unless it is already
// loading.
void DashboardScreen::recarregar() {
  // the stock total reads the products' holder: sales and purchases moved the stock since it
  // was loaded, and a reload asked for shows today's figure
  if (deps_.produtos && !deps_.produtos->isLoading()) deps_.produtos->carregarProdutos();
  carregar();
}

// Runs the loader off the GUI thread and hands its result to aplicar. Calls may overlap: each
// takes a new number from geracao_. If load 4 is still running when load 5 starts, the answer of 4
// no longer matches and is dropped, even if it arrives last.
void DashboardScreen::carregar() {
  // a newer load supersedes the running one: only its answer is shown
  const quint64 minha = ++geracao_;
  // What the job needs is copied into locals first, because the background function must not read
  // the screen's members while the GUI thread can change them or destroy the screen.
  auto trabalho = deps_.carregar;
  const DashboardPeriodo periodo = periodo_;
  const QColor primaria = AppColors::primary();
  const DashboardDados anterior = dados_;
  QPointer<DashboardScreen> self(this);
  runInBackground<DashboardDados>(
      this, [trabalho, periodo, primaria, anterior] { return trabalho(periodo, primaria, anterior); },
      [self, minha](DashboardDados d, std::exception_ptr erro) {
        // The null test has to come first, as geracao_ is read through the same pointer.
        if (!self || minha != self->geracao_) return;
        if (erro) {
          Log::warn(QStringLiteral("[DashboardScreen] Erro ao carregar dados do dashboard: ") +
                    describeException(erro));
          // A failed load falls back on the last figures and still goes through aplicar, so the
          // page leaves the loading indicator. If the first load fails, the cards show the initial
          // values of DashboardDados.
          d = self->dados_;
        }
        self->aplicar(d);
      });
}

// Order matters here: the data is stored first, the body is built from it, and only then does the
// stack switch to it, so the user does not see an empty page. It also runs after a failed load,
// with the previous data.
void DashboardScreen::aplicar(const DashboardDados& d) {
  dados_ = d;
  // When the load brings no latest sales, the table is filled from the sales already held in
  // memory, if there are some.
  if (dados_.ultimasVendas.isEmpty() && deps_.vendas && !deps_.vendas->vendas().isEmpty())
    dados_.ultimasVendas = DashboardDadosService::resumosDoHistorico(deps_.vendas->vendas());
  try {
    // An error here is logged and leaves the previous list in place, so a problem with expiry
    // dates does not stop the other sections from being drawn.
    produtosValidade_ =
        DashboardDadosService::produtosComValidade(deps_.produtos ? deps_.produtos->produtos() : QList<ProdutoModel>{});
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DashboardScreen] Erro em produtos vencendo: ") + QString::fromUtf8(e.what()));
  }
  // From here on resizes and product changes may rebuild the page. Nothing in this file sets the
  // flag again, so later loads leave the old figures on screen while they run.
  carregando_ = false;
  reconstruir();
  pilha_->setCurrentWidget(rolagem_);
  // start does nothing on an animation that is already running; the stop makes the charts grow
  // from zero again when a new answer arrives early.
  animacao_->stop();
  animacao_->start();
  // Sent last, so a listener finds the new widgets in place.
  emit dadosAplicados();
}

// Rebuilds only when the width crosses a layout threshold, not on each pixel of a drag. At 940 the
// page has three card columns, stacked charts and finance blocks side by side; growing to 1000
// changes the charts alone, and that is enough for a rebuild.
void DashboardScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (carregando_) return;
  // These formulas must match those in construirKpis, construirGraficoEMix and
  // construirFinanceiro, which record the layout they chose. If they differed, the comparison
  // below could fail on each resize and rebuild the page again and again.
  const int w = rolagem_->viewport()->width() - 4;
  const int colunas = w >= 1200 ? 6 : w >= 750 ? 3 : 2;
  const bool lado = w >= 980;
  const bool fin = w - 32 >= 900;
  if (colunas != colunasKpi_ || lado != ladoALado_ || fin != financeiroEmColunas_) reconstruir();
}

// Needs dados_ to be filled and may be called at other times than after a load. The builders also
// record the chosen column layout, which resizeEvent compares with the new width.
void DashboardScreen::reconstruir() {
  // The floor of 300 covers a viewport that has not been laid out yet and reports a tiny width.
  const int largura = std::max(300, rolagem_->viewport()->width() - 4);
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("dashboardCorpo"));
  corpo->setStyleSheet(QStringLiteral("#dashboardCorpo{background:#F8FAFC;}"));
  auto* col = new QVBoxLayout(corpo);
  col->setContentsMargins(0, 4, 0, 24);
  col->setSpacing(18);
  col->addWidget(construirKpis(largura));
  col->addWidget(construirGraficoEMix(largura));
  col->addWidget(construirFinanceiro(largura));
  col->addWidget(construirTabelas());
  col->addStretch(1);
  // A rebuild during the animation goes on from its current value: new charts made at 0.4 start at
  // 0.4. With the animation at rest they are drawn complete.
  const double progresso =
      animacao_->state() == QAbstractAnimation::Running ? animacao_->currentValue().toDouble() : 1.0;
  // The scroll area takes ownership of the new body and deletes the old one, along with its
  // charts. By now curva_ and donut_ already point to the new charts or to null.
  rolagem_->setWidget(corpo);
  if (curva_) curva_->setProgresso(progresso);
  if (donut_) donut_->setProgresso(progresso);
}

// Lays the cards out in 6, 3 or 2 columns, depending on the width, and stores the count for
// resizeEvent.
QWidget* DashboardScreen::construirKpis(int largura) {
  colunasKpi_ = largura >= 1200 ? 6 : largura >= 750 ? 3 : 2;
  const qint64 estoque = dados_.valorEstoqueCentavos;
  const qint64 receber = dados_.receberPendenteCentavos;
  const qint64 vencidos = dados_.receberVencidoCentavos;
  const QString rotulo = rotuloPeriodoDashboard(periodo_);
  // What the user's profile may see. It hides margin, gross profit and stock cost; revenue, sales
  // count, average ticket and receivables are shown regardless.
  const GuardaDeAcesso::Visao& v = dados_.visao;
  struct Kpi {
    QString titulo, valor, legenda;
  };
  // The position in this list becomes part of the object names below, so moving a card also
  // changes the name by which its widgets are found. The second card falls back on today's sales
  // count when no item quantity is known.
  const QList<Kpi> kpis{
      {QStringLiteral("Faturamento (") + rotulo + QLatin1Char(')'), dsDinheiro(dados_.faturamentoCentavos),
       QStringLiteral("Hoje: ") + dsDinheiro(dados_.faturamentoHojeCentavos)},
      {QStringLiteral("Vendas Realizadas"), QString::number(dados_.qtdVendas),
       dados_.qtdItens > 0
           ? CurrencyFormatter::formatQuantity(dados_.qtdItens) + QStringLiteral(" itens comercializados")
           : QStringLiteral("Hoje: ") + QString::number(dados_.qtdVendasHoje) + QStringLiteral(" vendas")},
      {QStringLiteral("Ticket Médio"), dsDinheiro(dados_.ticketMedioCentavos), QStringLiteral("Média por pedido")},
      {QStringLiteral("Margem Bruta"), dsSe(v.lucroDaVenda, dsPercentual(dados_.margemPercentual)),
       QStringLiteral("Lucro: ") + dsSe(v.lucroDaVenda, dsDinheiro(dados_.lucroBrutoCentavos))},
      {QStringLiteral("Estoque Total"), dsSe(v.custoDoEstoque, dsDinheiro(estoque)),
       QStringLiteral("Avaliado a preço de custo")},
      {QStringLiteral("Contas a Receber"), dsDinheiro(receber), QStringLiteral("Vencidos: ") + dsDinheiro(vencidos)},
  };
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("dashboardKpis"));
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(12);
  for (int i = 0; i < kpis.size(); ++i) {
    QVBoxLayout* c = nullptr;
    QFrame* cartao = dsCartao(c, QStringLiteral("dashboardKpi%1").arg(i));
    c->setSpacing(4);
    c->addWidget(dsLinhaUnica(kpis.at(i).titulo, 12, kDsCinza, 600));
    auto* valor = dsLinhaUnica(kpis.at(i).valor, 20, kDsEscuro, 800);
    valor->setObjectName(QStringLiteral("dashboardKpiValor%1").arg(i));
    c->addWidget(valor);
    c->addWidget(dsLinhaUnica(kpis.at(i).legenda, 11, QColor(0x94, 0xA3, 0xB8), 500));
    // Row and column follow from the index: with three columns, card 4 lands on row 1, column 1.
    g->addWidget(cartao, i / colunasKpi_, i % colunasKpi_);
  }
  // Equal stretch gives the cards the same width, whatever the length of their figures.
  for (int c = 0; c < colunasKpi_; ++c) g->setColumnStretch(c, 1);
  return w;
}

// Puts the curve and the payment mix side by side from a width of 980 and one above the other
// below it. It also points curva_ and donut_ at the new charts, which reconstruir relies on
// afterwards.
QWidget* DashboardScreen::construirGraficoEMix(int largura) {
  ladoALado_ = largura >= 980;
  const QString rotulo = rotuloPeriodoDashboard(periodo_);
  // the sales curve
  QVBoxLayout* c = nullptr;
  QFrame* curvaCartao = dsCartao(c, QStringLiteral("dashboardCurvaCartao"));
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(dsTexto(QStringLiteral("Evolução de Vendas"), 15, kDsEscuro, 700));
  titulos->addWidget(
      dsTexto(QStringLiteral("Faturamento e volume diário (") + rotulo + QLatin1Char(')'), 12, kDsCinza));
  topo->addLayout(titulos, 1);
  auto* metricas = new QFrame;
  metricas->setObjectName(QStringLiteral("dashboardMetricas"));
  metricas->setStyleSheet(
      QStringLiteral("#dashboardMetricas{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* mh = new QHBoxLayout(metricas);
  mh->setContentsMargins(10, 4, 10, 4);
  const auto metrica = [&](const QString& r, const QString& v, const QColor& cor) {
    auto* box = new QHBoxLayout;
    box->setSpacing(4);
    box->addWidget(dsTexto(r + QStringLiteral(": "), 11, kDsCinza));
    box->addWidget(dsTexto(v, 12, cor, 700));
    mh->addLayout(box);
  };
  metrica(QStringLiteral("Faturamento"), dsDinheiro(dados_.faturamentoCentavos), kDsVerde);
  mh->addWidget(dsRegua(true));
  metrica(QStringLiteral("Vendas"), QString::number(dados_.qtdVendas) + QStringLiteral(" un"), AppColors::primary());
  mh->addWidget(dsRegua(true));
  metrica(QStringLiteral("Ticket Médio"), dsDinheiro(dados_.ticketMedioCentavos), kDsAmbar);
  topo->addWidget(metricas, 0, Qt::AlignTop);
  c->addLayout(topo);
  if (!dados_.serieTemporal.isEmpty()) {
    curva_ = new CurvaVendasChart;
    curva_->setObjectName(QStringLiteral("dashboardCurva"));
    // The empty message further down has the same height, so the card does not jump when a period
    // has no sales.
    curva_->setFixedHeight(215);
    curva_->setPontos(dsPontos(dados_.serieTemporal));
    // Restores the hovered point that the previous chart reported, so a rebuild caused by a resize
    // or a product change does not lose it.
    curva_->setIndiceHover(indiceHover_);
    connect(curva_.data(), &CurvaVendasChart::indiceHoverMudou, this,
            [this](std::optional<int> i) { indiceHover_ = i; });
    c->addWidget(curva_);
  } else {
    // Cleared by hand because the old chart still lives in the old body until reconstruir swaps
    // it; the guarded pointer would not be null yet.
    curva_ = nullptr;
    auto* vazio = dsTexto(QStringLiteral("Nenhuma venda registrada no período selecionado."), 12, kDsCinza, 500);
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setFixedHeight(215);
    c->addWidget(vazio);
  }

  // the payment mix
  QVBoxLayout* m = nullptr;
  QFrame* mixCartao = dsCartao(m, QStringLiteral("dashboardMixCartao"));
  auto* mt = new QHBoxLayout;
  mt->addWidget(dsTexto(QStringLiteral("Formas de Pagamento"), 15, kDsEscuro, 700), 1);
  mt->addWidget(dsPilula(QString::number(dados_.mixPagamentos.size()) + QStringLiteral(" canais"),
                         QColor(0xF1, 0xF5, 0xF9), kDsCinza));
  m->addLayout(mt);
  // what the sales received per form, before the returns the revenue deducts
  m->addWidget(dsTexto(QStringLiteral("Valores recebidos nas vendas, antes das devoluções"), 11, kDsCinza, 500));
  if (!dados_.mixPagamentos.isEmpty()) {
    // The total in the centre is summed from the same slices that are drawn, in whole centavos, so
    // the two agree.
    qint64 total = 0;
    QList<FatiaDonut> fatias;
    for (const DashboardFatiaPagamento& f : dados_.mixPagamentos) {
      total += f.totalCentavos;
      fatias << FatiaDonut{f.totalCentavos, f.cor};
    }
    donut_ = new DonutChart;
    donut_->setObjectName(QStringLiteral("dashboardDonut"));
    donut_->setFixedSize(125, 125);
    donut_->setFatias(fatias);
    // A layout set on the chart itself lays the labels over the drawing, in the middle of the
    // ring.
    auto* centro = new QVBoxLayout(donut_);
    centro->setAlignment(Qt::AlignCenter);
    centro->setSpacing(0);
    auto* t = dsTexto(QStringLiteral("TOTAL"), 9, QColor(0x94, 0xA3, 0xB8), 700);
    t->setAlignment(Qt::AlignCenter);
    centro->addWidget(t);
    auto* v = dsTexto(dsDinheiro(total), 11, kDsEscuro, 800, QStringLiteral("dashboardDonutTotal"));
    v->setAlignment(Qt::AlignCenter);
    // Keeps the amount within the 125-pixel donut.
    v->setMaximumWidth(95);
    centro->addWidget(v);
    m->addWidget(donut_, 0, Qt::AlignHCenter);
    m->addWidget(dsRegua(false));
    for (const DashboardFatiaPagamento& f : dados_.mixPagamentos) {
      auto* linha = new QHBoxLayout;
      auto* ponto = dsTexto(QStringLiteral("●"), 12, f.cor);
      linha->addWidget(ponto);
      linha->addWidget(dsLinhaUnica(f.nomeForma, 12, kDsEscuro, 600), 1);
      linha->addWidget(dsTexto(dsPercentual(f.percentual), 11, kDsCinza, 600));
      linha->addWidget(dsTexto(dsDinheiro(f.totalCentavos), 12, kDsEscuro, 700));
      m->addLayout(linha);
      auto* barra = new QFrame;
      barra->setFixedHeight(4);
      barra->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:2px;"));
      auto* cheia = new QFrame(barra);
      cheia->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(f.cor.name()));
      // The bar is split into 1000 parts: 37.5% gives 0.375, so 375 parts filled and 625 empty.
      // The clamp holds a percentage outside 0 to 100 within the bar.
      const double fracao = std::clamp(f.percentual / 100.0, 0.0, 1.0);
      auto* bl = new QHBoxLayout(barra);
      bl->setContentsMargins(0, 0, 0, 0);
      bl->setSpacing(0);
      bl->addWidget(cheia, int(std::lround(fracao * 1000)));
      bl->addStretch(std::max(0, 1000 - int(std::lround(fracao * 1000))));
      m->addWidget(barra);
    }
  } else {
    // As with the curve, the old donut is still alive at this point, so the pointer has to be
    // cleared explicitly.
    donut_ = nullptr;
    auto* vazio = dsTexto(QStringLiteral("Nenhum recebimento registrado no período."), 12, kDsCinza, 500);
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setMinimumHeight(120);
    m->addWidget(vazio);
  }
  m->addStretch(1);

  auto* w = new QWidget;
  // The cast gives both branches of the conditional a common type. The layouts are chosen by
  // class, and the rest of the code treats them alike.
  QBoxLayout* box = ladoALado_ ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(14);
  // Side by side the cards share the width 65 to 35; stacked, a stretch of 0 lets each keep its
  // natural height.
  box->addWidget(curvaCartao, ladoALado_ ? 65 : 0);
  box->addWidget(mixCartao, ladoALado_ ? 35 : 0);
  return w;
}

// Shows three blocks of label and value, in columns or stacked.
QWidget* DashboardScreen::construirFinanceiro(int largura) {
  // The 32 is the card's own padding, 16 on each side, so columns are used from a width of 932.
  // resizeEvent repeats this formula.
  financeiroEmColunas_ = largura - 32 >= 900;
  const qint64 estoque = dados_.valorEstoqueCentavos;
  const int ativos = dados_.produtosAtivos;
  const int baixos = dados_.produtosEstoqueBaixo;
  const GuardaDeAcesso::Visao& v = dados_.visao;
  struct Linha {
    QString rotulo, valor;
    QColor cor;
    bool negrito;
  };
  struct Bloco {
    QString titulo;
    QList<Linha> linhas;
  };
  // Each row carries its own colour, and negrito marks the main lines. The turnover estimate needs
  // both cost permissions, because it is computed from the cost of sales and the stock value and
  // would otherwise give a hint of the hidden one.
  const QList<Bloco> blocos{
      {QStringLiteral("DRE Operacional"),
       {{QStringLiteral("Receita Líquida"), dsDinheiro(dados_.faturamentoCentavos), kDsVerde, true},
        {QStringLiteral("(-) Custo de Mercadorias (CMV)"), dsSe(v.custoDaVenda, dsDinheiro(dados_.custoTotalCentavos)),
         kDsVermelho, false},
        {QStringLiteral("(=) Lucro Bruto"), dsSe(v.lucroDaVenda, dsDinheiro(dados_.lucroBrutoCentavos)), kDsEscuro,
         true},
        {QStringLiteral("Margem Operacional"), dsSe(v.lucroDaVenda, dsPercentual(dados_.margemPercentual)), kDsVerde,
         true}}},
      {QStringLiteral("Previsão de Caixa & Títulos"),
       {{QStringLiteral("Total a Receber"), dsDinheiro(dados_.receberPendenteCentavos), kDsVerde, true},
        {QStringLiteral("  • Vencendo hoje"), dsDinheiro(dados_.receberVencendoHojeCentavos), kDsAmbar, false},
        {QStringLiteral("Total a Pagar"), dsDinheiro(dados_.pagarPendenteCentavos), kDsVermelho, true},
        {QStringLiteral("  • Vencendo hoje"), dsDinheiro(dados_.pagarVencendoHojeCentavos), kDsAmbar, false}}},
      {QStringLiteral("Estoque & Catálogo"),
       {{QStringLiteral("Estoque Total (Custo)"), dsSe(v.custoDoEstoque, dsDinheiro(estoque)), kDsEscuro, true},
        {QStringLiteral("Produtos Ativos"),
         QString::number(ativos) + QStringLiteral(" de ") + QString::number(dados_.produtosTotal), kDsArdosia, false},
        {QStringLiteral("Itens com Estoque Baixo"), QString::number(baixos), kDsVermelho, false},
        {QStringLiteral("Giro Mensal Estimado"),
         dsSe(v.custoDaVenda && v.custoDoEstoque,
              DashboardDadosService::giroMensal(dados_.custoTotalCentavos, estoque, dados_.diasPeriodo)),
         kDsAzulEscuro, false}}},
  };
  QVBoxLayout* c = nullptr;
  QFrame* cartao = dsCartao(c, QStringLiteral("dashboardFinanceiro"));
  auto* topo = new QHBoxLayout;
  topo->addWidget(dsTexto(QStringLiteral("Visão Financeira & Patrimonial"), 15, kDsEscuro, 700), 1);
  topo->addWidget(dsTexto(QStringLiteral("Posição Atual do Negócio"), 12, kDsCinza));
  c->addLayout(topo);
  QBoxLayout* box = financeiroEmColunas_ ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
  box->setSpacing(16);
  for (int b = 0; b < blocos.size(); ++b) {
    // The rule goes between blocks and not before the first; it is vertical between columns and
    // horizontal between stacked blocks.
    if (b > 0) box->addWidget(dsRegua(financeiroEmColunas_));
    auto* bloco = new QVBoxLayout;
    bloco->setSpacing(8);
    bloco->addWidget(dsTexto(blocos.at(b).titulo.toUpper(), 11, QColor(0x94, 0xA3, 0xB8), 700));
    for (const Linha& l : blocos.at(b).linhas) {
      auto* h = new QHBoxLayout;
      h->addWidget(dsTexto(l.rotulo, 12, l.negrito ? kDsEscuro : kDsCinza, l.negrito ? 700 : 400), 1);
      auto* v = dsTexto(l.valor, 13, l.cor, l.negrito ? 800 : 600);
      // The name comes from the visible label with its indent trimmed, so changing a label also
      // changes the name by which the value is found.
      v->setObjectName(QStringLiteral("dashboardFin_") + l.rotulo.trimmed());
      h->addWidget(v);
      bloco->addLayout(h);
    }
    box->addLayout(bloco, 1);
  }
  c->addLayout(box);
  return cartao;
}

// Stacks four table cards: latest sales, best sellers, low stock and expiry dates. The row list is
// reused; clearing it drops only the pointers, since the widgets already belong to the table built
// from them.
QWidget* DashboardScreen::construirTabelas() {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(16);
  const QColor primaria = AppColors::primary();
  // Wraps a finished table in a titled card and appends it to the column, so the order of the
  // calls is the order on the page.
  const auto cartao = [&](const QString& titulo, QWidget* pilula, QWidget* tabela, const QString& nome) {
    QVBoxLayout* c = nullptr;
    QFrame* f = dsCartao(c, nome);
    auto* topo = new QHBoxLayout;
    topo->addWidget(dsTexto(titulo, 14, kDsEscuro, 700), 1);
    topo->addWidget(pilula);
    c->addLayout(topo);
    c->addWidget(dsRegua(false));
    c->addWidget(tabela);
    col->addWidget(f);
  };
  const QColor neutro(0xF1, 0xF5, 0xF9);

  // latest sales
  QList<QList<QWidget*>> linhas;
  for (const DashboardVendaResumo& v : dados_.ultimasVendas) {
    // Only the exact text "CANCELADA" counts as cancelled; another status gets the green
    // "FINALIZADA" badge.
    const bool cancelada = v.status == QLatin1String("CANCELADA");
    auto* forma = new QWidget;
    auto* fh = new QHBoxLayout(forma);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->setSpacing(6);
    fh->addWidget(dsTexto(QStringLiteral("●"), 8, kDsAzulEscuro));
    fh->addWidget(dsLinhaUnica(v.formaPagamento, 12, kDsEscuro), 1);
    // Six cells in the order of the six headings below; a new column needs a change in both
    // places.
    linhas << QList<QWidget*>{dsTexto(QStringLiteral("#") + v.numeroFormatado, 11, primaria, 800),
                              dsTexto(DateFormatter::formatDateTime(v.dataHora), 12, kDsCinza),
                              dsLinhaUnica(v.clienteNome, 12, kDsEscuro),
                              forma,
                              dsChip(cancelada ? QStringLiteral("CANCELADA") : QStringLiteral("FINALIZADA"),
                                     cancelada ? kDsVermelho : kDsVerde),
                              dsTexto(dsDinheiro(v.totalCentavos), 12, cancelada ? kDsVermelho : kDsVerde, 700)};
  }
  cartao(
      QStringLiteral("Últimas Vendas Realizadas"),
      dsPilula(QString::number(dados_.ultimasVendas.size()) + QStringLiteral(" registros recentes"), neutro, kDsCinza),
      dsTabela({{QStringLiteral("Nº VENDA"), 110},
                {QStringLiteral("DATA E HORA"), 150},
                {QStringLiteral("CLIENTE"), 0, 3},
                {QStringLiteral("FORMA DE PAGAMENTO"), 0, 2},
                {QStringLiteral("STATUS"), 120, 0, Qt::AlignHCenter},
                {QStringLiteral("TOTAL"), 130, 0, Qt::AlignRight}},
               linhas, QStringLiteral("Nenhuma venda registrada até o momento."), kDsCinza),
      QStringLiteral("dashboardUltimasVendas"));

  // best sellers
  linhas.clear();
  // The bars compare products with the best one on the list. With quantities 40, 30 and 10 they
  // fill 1000, 750 and 250 of 1000 parts. Taking the maximum avoids relying on the order of the
  // list.
  double maior = 0;
  for (const DashboardTopProduto& t : dados_.topProdutos) maior = std::max(maior, t.quantidadeTotal);
  for (int i = 0; i < dados_.topProdutos.size(); ++i) {
    const DashboardTopProduto& t = dados_.topProdutos.at(i);
    // Three tones for the first three places; the test on i keeps the index within the array, and
    // later places get plain text.
    static const QColor tons[] = {QColor(0xCA, 0x8A, 0x04), QColor(0x94, 0xA3, 0xB8), QColor(0xB4, 0x53, 0x09)};
    QWidget* posicao = i < 3 ? dsChip(QString::number(i + 1) + QStringLiteral("º"), tons[i])
                             : dsTexto(QString::number(i + 1) + QStringLiteral("º"), 11, kDsCinza, 700);
    auto* volume = new QWidget;
    auto* vv = new QVBoxLayout(volume);
    vv->setContentsMargins(0, 0, 0, 0);
    vv->setSpacing(3);
    vv->addWidget(dsTexto(CurrencyFormatter::formatQuantity(t.quantidadeTotal) + QLatin1Char(' ') + t.unidade, 12,
                          kDsEscuro, 600));
    auto* barra = new QFrame;
    barra->setFixedHeight(4);
    barra->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:2px;"));
    auto* bl = new QHBoxLayout(barra);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    // With no positive quantity the largest is 0, and the test avoids dividing by it.
    const double fracao = maior > 0 ? std::clamp(t.quantidadeTotal / maior, 0.0, 1.0) : 0.0;
    auto* cheia = new QFrame;
    cheia->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg((i == 0 ? kDsVerde : primaria).name()));
    bl->addWidget(cheia, int(std::lround(fracao * 1000)));
    bl->addStretch(std::max(0, 1000 - int(std::lround(fracao * 1000))));
    // An empty bar is hidden, as a stretch of 0 alone does not take the widget out of the layout.
    if (fracao <= 0) cheia->hide();
    vv->addWidget(barra);
    // Average price per unit in centavos, rounded to the nearest: 1999 centavos for 2.5 units is
    // 799.6, shown as 800 centavos. A quantity of zero gives 0 instead of a division by zero.
    const qint64 porUnidade =
        t.quantidadeTotal > 0 ? std::llround(double(t.totalFaturadoCentavos) / t.quantidadeTotal) : 0;
    linhas << QList<QWidget*>{posicao,
                              dsProduto(t.fotoPath, t.descricaoProduto),
                              dsChip(t.unidade, kDsCinza),
                              volume,
                              dsTexto(dsDinheiro(porUnidade), 12, kDsEscuro),
                              dsTexto(dsDinheiro(t.totalFaturadoCentavos), 12, kDsVerde, 800)};
  }
  cartao(QStringLiteral("Produtos Mais Vendidos"),
         dsPilula(
             QStringLiteral("Top ") + QString::number(dados_.topProdutos.size()) + QStringLiteral(" itens do período"),
             neutro, kDsCinza),
         dsTabela({{QStringLiteral("#"), 50, 0, Qt::AlignHCenter},
                   {QStringLiteral("PRODUTO"), 0, 4},
                   {QStringLiteral("UNIDADE"), 80, 0, Qt::AlignHCenter},
                   {QStringLiteral("VOLUME VENDIDO"), 0, 2},
                   {QStringLiteral("TICKET MÉDIO/UN"), 130, 0, Qt::AlignRight},
                   {QStringLiteral("TOTAL FATURADO"), 130, 0, Qt::AlignRight}},
                  linhas, QStringLiteral("Nenhum item comercializado no período selecionado."), kDsCinza),
         QStringLiteral("dashboardMaisVendidos"));

  // low stock
  linhas.clear();
  // Read from the holder at each rebuild, so a change in the products shows here without a new
  // load. Without a holder the table is simply empty.
  const QList<ProdutoModel> baixos = deps_.produtos ? deps_.produtos->produtosEstoqueBaixo() : QList<ProdutoModel>{};
  // At most ten rows are listed, while the badge counts the whole list: with 14 low items it says
  // 14 above ten rows.
  for (const ProdutoModel& p : baixos.mid(0, 10)) {
    // Negative stock also counts as out of stock.
    const bool zerado = p.estoque <= 0;
    // What is missing to reach the minimum: minimum 10 and stock 3 give 7, shown as "-7" with the
    // unit. Stock at or above the minimum gives 0.
    const double deficit = std::clamp(p.estoqueMinimo - p.estoque, 0.0, 999999.0);
    // Prefers the barcode, then the internal code, then a dash; an empty barcode is treated like a
    // missing one.
    const QString codigo = p.codigoBarras && !p.codigoBarras->isEmpty() ? *p.codigoBarras
                           : !p.codigoInterno.isEmpty()                 ? p.codigoInterno
                                                                        : QStringLiteral("-");
    linhas << QList<QWidget*>{
        dsProduto(p.fotoPath, p.descricao),
        dsTexto(codigo, 12, kDsCinza),
        dsTexto(dsQuantidadeCortada(p.estoque, p.unidade), 12, zerado ? kDsVermelho : kDsAmbar, 700),
        dsTexto(dsQuantidadeCortada(p.estoqueMinimo, p.unidade), 12, kDsCinza),
        dsTexto(deficit > 0 ? QStringLiteral("-") + dsQuantidadeCortada(deficit, p.unidade) : QStringLiteral("0"), 12,
                kDsVermelho, 700),
        dsChip(zerado ? QStringLiteral("ZERADO") : QStringLiteral("CRÍTICO"), zerado ? kDsVermelho : kDsAmbar)};
  }
  cartao(QStringLiteral("Itens com Estoque Baixo ou Crítico"),
         dsPilula(QString::number(baixos.size()) + QStringLiteral(" em alerta de reposição"),
                  baixos.isEmpty() ? neutro : dsTom(kDsVermelho, 0.1), baixos.isEmpty() ? kDsCinza : kDsVermelho,
                  QStringLiteral("dashboardPilulaEstoque")),
         dsTabela({{QStringLiteral("PRODUTO"), 0, 4},
                   {QStringLiteral("CÓDIGO / REF"), 140},
                   {QStringLiteral("ESTOQUE ATUAL"), 120, 0, Qt::AlignHCenter},
                   {QStringLiteral("ESTOQUE MÍNIMO"), 120, 0, Qt::AlignHCenter},
                   {QStringLiteral("DÉFICIT"), 110, 0, Qt::AlignHCenter},
                   {QStringLiteral("STATUS"), 110, 0, Qt::AlignRight}},
                  linhas, QStringLiteral("Nenhum produto com estoque abaixo do mínimo."), kDsVerde),
         QStringLiteral("dashboardEstoqueBaixo"));

  // expiry dates
  linhas.clear();
  // Taken once before the loop, so the rows are measured against the same instant even when
  // midnight passes meanwhile.
  const QDateTime agora = deps_.relogio->now().toLocalTime();
  for (const ProdutoModel& p : produtosValidade_.mid(0, 10)) {
    // The date is read without a test, so produtosValidade_ may hold only products that have one;
    // the list has to keep coming from produtosComValidade.
    const qint64 dias = DashboardDadosService::diasAteValidade(*p.dataValidade, agora);
    QString prazo, chip;
    QColor tom;
    // The tests run from the most to the least pressing and each relies on those before it: -3 is
    // expired for 3 days, 0 is due today, 1 to 7 is urgent, 8 to 30 needs attention and 31 or more
    // is regular.
    if (dias < 0) {
      prazo = QStringLiteral("Vencido há ") + QString::number(-dias) + QStringLiteral(" dias");
      chip = QStringLiteral("VENCIDO");
      tom = kDsVermelho;
    } else if (dias == 0) {
      prazo = QStringLiteral("Vence hoje!");
      chip = QStringLiteral("VENCE HOJE");
      tom = kDsVermelho;
    } else if (dias <= 7) {
      prazo = QStringLiteral("Vence em ") + QString::number(dias) + QStringLiteral(" dias");
      chip = QStringLiteral("URGENTE");
      tom = kDsAmbar;
    } else if (dias <= 30) {
      prazo = QStringLiteral("Vence em ") + QString::number(dias) + QStringLiteral(" dias");
      chip = QStringLiteral("ATENÇÃO");
      tom = primaria;
    } else {
      prazo = QString::number(dias) + QStringLiteral(" dias restantes");
      chip = QStringLiteral("REGULAR");
      tom = kDsVerde;
    }
    linhas << QList<QWidget*>{dsProduto(p.fotoPath, p.descricao),
                              dsTexto(DateFormatter::formatDate(*p.dataValidade), 12, kDsEscuro),
                              dsTexto(dsQuantidadeCortada(p.estoque, p.unidade), 12, kDsCinza),
                              dsTexto(prazo, 12, tom, 600), dsChip(chip, tom)};
  }
  // The badge counts the full list here too, although the table stops at ten products.
  cartao(QStringLiteral("Controle de Validades de Produtos"),
         dsPilula(QString::number(produtosValidade_.size()) + QStringLiteral(" produtos monitorados"), neutro, kDsCinza,
                  QStringLiteral("dashboardPilulaValidade")),
         dsTabela({{QStringLiteral("PRODUTO"), 0, 4},
                   {QStringLiteral("DATA DE VALIDADE"), 140, 0, Qt::AlignHCenter},
                   {QStringLiteral("ESTOQUE ATUAL"), 130, 0, Qt::AlignHCenter},
                   {QStringLiteral("PRAZO RESTANTE"), 150, 0, Qt::AlignHCenter},
                   {QStringLiteral("SITUAÇÃO"), 120, 0, Qt::AlignRight}},
                  linhas, QStringLiteral("Nenhum produto cadastrado com controle de validade."), kDsCinza),
         QStringLiteral("dashboardValidades"));
  return w;
}
