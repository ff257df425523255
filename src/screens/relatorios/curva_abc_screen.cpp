/*
 * Apportions a period's revenue into classes A, B and C and shows it as cards, a stacked bar and a
 * ranked table, with the same rows ready for export. A change of tab, criterion or category ends
 * in carregarDados(), which copies the filters, hands the calculation to the report kit and
 * redraws when the result comes back. The text search skips that path and filters the rows already
 * held. resumo_ is the state the drawing and the export share; a failed load leaves it as it was.
 * The filter widgets must exist before the period is set or a load starts.
 */
#include "screens/relatorios/curva_abc_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "screens/relatorios/pagina_relatorio_kit.h"
#include "screens/relatorios/periodo_analise.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kVerdeA(0x16, 0xA3, 0x4A);
const QColor kAmbarC(0xD9, 0x77, 0x06);

// B takes the application's primary colour, while A and C are fixed. The switch has no default,
// which lets a compiler warn when a class is added; the return after it covers a value outside the
// three.
QColor corClasse(CurvaAbcClasse c) {
  switch (c) {
    case CurvaAbcClasse::A:
      return kVerdeA;
    case CurvaAbcClasse::B:
      return AppColors::primary();
    case CurvaAbcClasse::C:
      return kAmbarC;
  }
  return kAmbarC;
}

// One decimal with a comma: 12.34 gives "12,3" and 79.96 gives "80,0". QString::number writes a
// point whatever the locale, so the replacement has a fixed character to look for. No thousands
// separator is added.
QString um(double v) { return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Percentage of the total: 8000 of 10000 centavos gives 80.0. A zero or negative total gives 0.0,
// which avoids dividing by zero in a period without revenue.
double parteClasse(qint64 classe, qint64 total) {
  return total > 0 ? static_cast<double>(classe) / static_cast<double>(total) * 100.0 : 0.0;
}

// The revenue composition by class: up to three segments, A then B then C.
class BarraPareto : public QWidget {
 public:
  BarraPareto(const CurvaAbcResumoModel& r, QWidget* parent = nullptr) : QWidget(parent) {
    setFixedHeight(14);
    const qint64 t = r.faturamentoTotalCentavos;
    for (auto [v, c] : {std::pair{r.faturamentoClasseACentavos, CurvaAbcClasse::A},
                        std::pair{r.faturamentoClasseBCentavos, CurvaAbcClasse::B},
                        std::pair{r.faturamentoClasseCCentavos, CurvaAbcClasse::C}}) {
      // The clamp keeps a negative class value, or one larger than the total, from giving a
      // segment a negative or oversized width.
      const double f = t > 0 ? std::clamp(static_cast<double>(v) / static_cast<double>(t), 0.0, 1.0) : 0.0;
      // Weights are whole thousandths of the total: a share of 79.96% becomes 800. A share below
      // 0.05% rounds to 0 and gets no segment.
      const int peso = static_cast<int>(std::lround(f * 1000));
      if (peso > 0) segmentos_ << std::pair{peso, corClasse(c)};
    }
  }
  int segmentos() const { return static_cast<int>(segmentos_.size()); }

 protected:
  // Draws the grey track first and the segments over it from left to right, in the order the
  // constructor added them.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xE2, 0xE8, 0xF0));
    int soma = 0;
    // Rounded weights need not add up to 1000: three equal thirds give 333 each, 999 in all.
    // Dividing by the real sum lets the last segment still end at the right edge.
    for (const auto& s : segmentos_) soma += s.first;
    // With no segments the grey track stays alone, and the division by soma below is never
    // reached.
    if (soma == 0) return;
    double x = 0;
    for (const auto& s : segmentos_) {
      const double w = width() * static_cast<double>(s.first) / soma;
      p.fillRect(QRectF(x, 0, w, height()), s.second);
      x += w;
    }
  }

 private:
  QList<std::pair<int, QColor>> segmentos_;
};

// Returns a label without a parent; the layout it is added to gives it one, so a result that goes
// into no layout would leak.
QLabel* caRotulo(const QString& t, const QString& css) {
  auto* l = new QLabel(t);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  return l;
}

}  // namespace

CurvaAbcScreen::CurvaAbcScreen(CurvaAbcScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // Used when the caller supplies no calculation. Tabs 1 and 2 take just the dates, so category
  // and criterion have an effect on products alone; an index other than 1 or 2 falls through to
  // products.
  if (!deps_.calcular)
    deps_.calcular = [](int aba, const std::optional<QString>& cat, const QString& criterio, const QDateTime& ini,
                        const QDateTime& fim) {
      auto& s = CurvaAbcService::instance();
      if (aba == 1) return s.calcularCurvaAbcClientes(ini, fim);
      if (aba == 2) return s.calcularCurvaAbcCategorias(ini, fim);
      return s.calcularCurvaAbcProdutos(cat, criterio, ini, fim);
    };
  PaginaRelatorio::completar(deps_);

  // Goes into the category callback below, which tests it before writing categorias_. A bare this
  // would dangle there if the screen were deleted first.
  QPointer<CurvaAbcScreen> self(this);
  // The same two callables serve the page header and the keyboard shortcuts, so a button and its
  // key cannot drift apart.
  const auto recarregar = PaginaRelatorio::chamar(this, &CurvaAbcScreen::carregarDados);
  const auto exportar = PaginaRelatorio::chamar(this, &CurvaAbcScreen::exportarListagem);
  QVBoxLayout* raiz =
      PaginaRelatorio::iniciar(this, QStringLiteral("curvaAbcScreen"), QStringLiteral("Curva ABC (80 / 15 / 5)"),
                               QStringLiteral("Relatórios > Curva ABC"), exportar, recarregar);
  // Has to come before the steps below: it creates buscaCampo_, periodoCombo_ and abas_, which are
  // null until then and are used by the shortcuts, the period and the tab connection.
  raiz->addWidget(construirFiltros());
  corpo_ = PaginaRelatorio::corpo(QStringLiteral("Apurando a Curva ABC..."),
                                  QStringLiteral("Nenhum registro encontrado para o período selecionado."),
                                  QStringLiteral("curvaAbcVazio"), QStringLiteral("curvaAbcConteudo"));
  raiz->addWidget(corpo_.pilha, 1);
  PaginaRelatorio::atalhos(this, buscaCampo_, recarregar, exportar);

  // Fills dataInicio_ and dataFim_, which hold no valid date until this call; a load started
  // earlier would send empty dates to the calculation.
  definirPeriodo(QStringLiteral("ESTE_MES"));
  // Connected after the tabs were added on purpose of order: QTabBar emits currentChanged when its
  // first tab goes in, and that would start a load while corpo_ is still empty.
  connect(abas_, &QTabBar::currentChanged, this, [this](int) {
    // Hiding the two drop-downs does not reset them: criterio_ and categoriaId_ keep their values
    // and apply again on return to the products tab.
    criterioCombo_->setVisible(abas_->currentIndex() == 0);
    categoriaCombo_->setVisible(abas_->currentIndex() == 0);
    carregarDados();
  });
  PaginaRelatorio::carregarCategorias(this, deps_.categorias, categoriaCombo_, recarregar,
                                      [self](const QList<CategoriaModel>& lista) {
                                        if (self) self->categorias_ = lista;
                                      });
}

CurvaAbcScreen::~CurvaAbcScreen() = default;

QWidget* CurvaAbcScreen::construirFiltros() {
  auto* barra = new QWidget;
  auto* v = new QVBoxLayout(barra);
  v->setContentsMargins(20, 12, 20, 0);
  v->setSpacing(10);
  // The order of these tabs is a contract: their indexes 0, 1 and 2 are passed to calcular as aba
  // and also pick the column titles of the table and the export.
  abas_ = new QTabBar;
  abas_->setExpanding(false);
  abas_->setUsesScrollButtons(false);
  abas_->addTab(QStringLiteral("Curva ABC de Produtos"));
  abas_->addTab(QStringLiteral("Curva ABC de Clientes"));
  abas_->addTab(QStringLiteral("Curva ABC de Categorias"));
  v->addWidget(abas_, 0, Qt::AlignLeft);
  auto* h = new QHBoxLayout;
  h->setSpacing(12);
  v->addLayout(h);
  periodoCombo_ = PaginaRelatorio::comboPeriodo(this, [this](const QString& chave) { escolherPeriodo(chave); });
  periodoCombo_->setCurrentIndex(periodoCombo_->findData(periodo_));
  h->addWidget(periodoCombo_);
  // Each pair is the text shown and the key behind it. The key is what reaches calcular and what
  // setCriterio() looks up, so a label can be reworded freely while a key cannot.
  criterioCombo_ =
      PaginaRelatorio::comboOpcoes(this, 180,
                                   {{QStringLiteral("Maior Faturamento (R$)"), QStringLiteral("FATURAMENTO")},
                                    {QStringLiteral("Maior Lucro Real (R$)"), QStringLiteral("LUCRO")},
                                    {QStringLiteral("Maior Volume (Qtd)"), QStringLiteral("QUANTIDADE")}},
                                   [this](const QString& criterio) { setCriterio(criterio); });
  h->addWidget(criterioCombo_);
  categoriaCombo_ =
      PaginaRelatorio::comboCategorias(this, [this](const std::optional<QString>& id) { setCategoria(id); });
  h->addWidget(categoriaCombo_);
  buscaCampo_ = PaginaRelatorio::campoBusca(QStringLiteral("curvaAbcBusca"),
                                            QStringLiteral("Filtrar por nome, código ou documento..."));
  connect(buscaCampo_, &QLineEdit::textChanged, this, [this](const QString& t) { setBusca(t); });
  h->addWidget(buscaCampo_);
  h->addStretch(1);
  return barra;
}

// Stores the key and lets the kit work out both dates from today's date, which comes from
// deps_.hoje() so that a fixed day can be injected. It starts no load itself; escolherPeriodo()
// adds that.
void CurvaAbcScreen::definirPeriodo(const QString& chave) {
  periodo_ = chave;
  PaginaRelatorio::definirPeriodo(chave, deps_.hoje(), dataInicio_, dataFim_, periodoCombo_);
}

void CurvaAbcScreen::escolherPeriodo(const QString& chave) {
  definirPeriodo(chave);
  // CUSTOM does not load here, so the rows on screen stay until something else calls
  // carregarDados().
  if (chave != QLatin1String("CUSTOM")) carregarDados();
}

// Relies on the tab bar's signal for the rest: the handler set in the constructor shows or hides
// the drop-downs and reloads. Choosing the tab that is already current emits nothing and so
// reloads nothing.
void CurvaAbcScreen::setAba(int aba) { abas_->setCurrentIndex(aba); }

void CurvaAbcScreen::setCriterio(const QString& criterio) {
  criterio_ = criterio;
  // The drop-down's own handler calls this method, so without the blocker a call from code could
  // come back in through the index change and load twice.
  const QSignalBlocker b(criterioCombo_);
  // A key that is not in the list gives index -1, which clears the drop-down, while criterio_
  // still carries that key to the calculation.
  criterioCombo_->setCurrentIndex(criterioCombo_->findData(criterio));
  carregarDados();
}

void CurvaAbcScreen::setCategoria(const std::optional<QString>& categoriaId) {
  categoriaId_ = categoriaId;
  carregarDados();
}

// Serves both directions. When the user types, the field already holds the text and is left alone,
// which keeps the cursor in place; when code calls it, the field is updated with signals blocked
// so the redraw happens once.
void CurvaAbcScreen::setBusca(const QString& texto) {
  busca_ = texto;
  if (buscaCampo_->text() != texto) {
    const QSignalBlocker b(buscaCampo_);
    buscaCampo_->setText(texto);
  }
  redesenhar();
}

void CurvaAbcScreen::carregarDados() {
  // Set before the redraw, because redesenhar() reads it to choose the loading state.
  carregando_ = true;
  redesenhar();
  // The job works on these copies and does not capture this, so a filter changed while it runs
  // cannot alter the calculation halfway or be read from two threads.
  const int aba = abas_->currentIndex();
  auto calcular = deps_.calcular;
  const auto cat = categoriaId_;
  const QString criterio = criterio_;
  const QDateTime ini = dataInicio_, fim = dataFim_;
  QPointer<CurvaAbcScreen> self(this);
  PaginaRelatorio::apurar<CurvaAbcResumoModel>(
      this, &geracao_, [=] { return calcular(aba, cat, criterio, ini, fim); }, QStringLiteral("CurvaAbcScreen"),
      QStringLiteral("Erro ao apurar Curva ABC: "),
      [self](std::optional<CurvaAbcResumoModel> r) {
        // The screen may have been closed while the calculation ran; the QPointer is null then and
        // the result is dropped.
        if (!self) return;
        self->carregando_ = false;
        // An empty r means there is no new result. resumo_ then keeps the previous one, so the
        // redraw brings back the earlier rows and not a blank page.
        if (r) self->resumo_ = std::move(*r);
        self->redesenhar();
        // Emitted with or without a result, and last, so a listener already finds the redrawn
        // table and carregando() false.
        emit self->carregamentoConcluido();
      });
}

// Matches the trimmed, lower-cased term against description and code. " CAF " finds "Café", but
// "cafe" does not, since accents are compared as they are. Items keep the position and accumulated
// share of the full ranking, so a search may show "#7" as its first row.
QList<CurvaAbcItemModel> CurvaAbcScreen::itensFiltrados() const {
  if (!resumo_) return {};
  const QString termo = busca_.trimmed().toLower();
  if (termo.isEmpty()) return resumo_->itens;
  QList<CurvaAbcItemModel> out;
  for (const auto& i : resumo_->itens)
    if (i.descricao.toLower().contains(termo) || i.codigo.toLower().contains(termo)) out << i;
  return out;
}

QStringList CurvaAbcScreen::textosCartoes() const { return textosCartoes_; }

void CurvaAbcScreen::redesenhar() {
  // Emptiness is judged on the full item list, not the filtered one: a search without matches
  // still draws the cards above a table with no rows. The dereference of resumo_ below depends on
  // this early return.
  if (!PaginaRelatorio::prepararConteudo(corpo_, carregando_, !resumo_ || resumo_->itens.isEmpty())) {
    // An empty result clears the pointer, so tabela() reports none; during a load it is left as it
    // was.
    if (!carregando_) tabela_ = nullptr;
    return;
  }
  const CurvaAbcResumoModel& r = *resumo_;
  const AppPalette& pal = AppColors::palette();

  // class cards
  auto* cartoes = new QWidget;
  auto* ch = new QHBoxLayout(cartoes);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(12);
  struct Def {
    CurvaAbcClasse classe;
    QString titulo, texto;
    qint64 faturamento;
    int qtd;
    QColor cor, borda, fundo;
  };
  const QList<Def> defs = {
      {CurvaAbcClasse::A, QStringLiteral("Classe A — Alto Impacto"),
       QStringLiteral("Os 20% mais importantes. Nunca podem sofrer ruptura de estoque."), r.faturamentoClasseACentavos,
       r.qtdClasseA, kVerdeA, QColor(0xBB, 0xF7, 0xD0), QColor(0xF0, 0xFD, 0xF4)},
      {CurvaAbcClasse::B, QStringLiteral("Classe B — Impacto Médio"),
       QStringLiteral("Produtos intermediários. Manter compras regulares sob demanda."), r.faturamentoClasseBCentavos,
       r.qtdClasseB, pal.primary, pal.primaryBorder, pal.primaryLight},
      {CurvaAbcClasse::C, QStringLiteral("Classe C — Cauda Longa"),
       QStringLiteral("Baixo impacto financeiro. Evitar excesso de capital parado."), r.faturamentoClasseCCentavos,
       r.qtdClasseC, kAmbarC, QColor(0xFD, 0xE6, 0x8A), QColor(0xFF, 0xFB, 0xEB)},
  };
  // Each redraw appends two texts per card, six in all; without the clear the list would grow with
  // every search keystroke.
  textosCartoes_.clear();
  for (const Def& d : defs) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("cartaoClasse"));
    // The object name in the selector ties background and border to the frame itself. Without it
    // the rule would pass down to the labels inside, and each would get its own border.
    f->setStyleSheet(QStringLiteral("#cartaoClasse{background:%1;border:1px solid %2;border-radius:12px;}")
                         .arg(d.fundo.name(), d.borda.name()));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 12, 16, 12);
    auto* topo = new QHBoxLayout;
    auto* letra = caRotulo(nomeClasseAbc(d.classe), QStringLiteral("background:%1;color:#FFFFFF;font-weight:800;"
                                                                   "border-radius:6px;padding:2px 8px;")
                                                        .arg(d.cor.name()));
    letra->setWordWrap(false);
    topo->addWidget(letra);
    topo->addWidget(caRotulo(d.titulo, QStringLiteral("color:%1;font-weight:700;").arg(d.cor.name())), 1);
    v->addLayout(topo);
    const QString valor = CurrencyFormatter::formatCentavos(d.faturamento) + QStringLiteral(" (") +
                          um(parteClasse(d.faturamento, r.faturamentoTotalCentavos)) + QStringLiteral("%)");
    const QString qtd = QString::number(d.qtd) + QStringLiteral(" itens classificados");
    textosCartoes_ << valor << qtd;
    v->addWidget(caRotulo(valor, QStringLiteral("color:#0F172A;font-size:20px;font-weight:800;")));
    v->addWidget(caRotulo(qtd, QStringLiteral("color:#475569;")));
    v->addWidget(caRotulo(d.texto, QStringLiteral("color:#64748B;font-size:11px;")));
    ch->addWidget(f, 1);
  }
  corpo_.layout->addWidget(cartoes);

  // composition bar
  auto* comp = new QFrame;
  comp->setObjectName(QStringLiteral("composicaoPareto"));
  comp->setStyleSheet(
      QStringLiteral("#composicaoPareto{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* cv = new QVBoxLayout(comp);
  cv->setContentsMargins(16, 12, 16, 12);
  auto* ct = new QHBoxLayout;
  ct->addWidget(caRotulo(QStringLiteral("Composição de Faturamento por Classe de Pareto"),
                         QStringLiteral("color:#0F172A;font-weight:700;")),
                1);
  // Profit and margin are added to the line when lucroVisivel is set, the same condition that cuts
  // the table columns further down.
  ct->addWidget(
      caRotulo(QStringLiteral("Total Faturado no Período: ") + r.faturamentoTotalFormatado() +
                   (r.lucroVisivel ? QStringLiteral(" • Lucro Total: ") + r.lucroTotalFormatado() +
                                         QStringLiteral(" (") + um(r.margemMedia) + QStringLiteral("% Margem)")
                                   : QString()),
               QStringLiteral("color:#475569;")));
  cv->addLayout(ct);
  cv->addWidget(new BarraPareto(r));
  auto* legenda = new QHBoxLayout;
  // The percentages in the legend are fixed text for the nominal cut points; the shares actually
  // reached are the ones on the cards.
  for (const auto& [t, c] : {std::pair{QStringLiteral("Classe A (~80%)"), kVerdeA},
                             std::pair{QStringLiteral("Classe B (~15%)"), pal.primary},
                             std::pair{QStringLiteral("Classe C (~5%)"), kAmbarC}})
    legenda->addWidget(rico(caRotulo(QStringLiteral("<span style='color:%1'>■</span> %2").arg(c.name(), t),
                                     QStringLiteral("color:#475569;"))));
  legenda->addStretch(1);
  cv->addLayout(legenda);
  corpo_.layout->addWidget(comp);

  // the ranked table
  const int aba = abas_->currentIndex();
  auto coluna = [](const QString& t, int largura, Qt::Alignment a = Qt::AlignLeft) {
    return PaginaRelatorio::coluna(t, largura, a);
  };
  ColunaRelatorio desc;
  desc.titulo = aba == 0   ? QStringLiteral("PRODUTO / CÓDIGO")
                : aba == 1 ? QStringLiteral("CLIENTE / DOCUMENTO")
                           : QStringLiteral("CATEGORIA");
  // Nine columns whose order has to match the nine cells built for each row below. A new column
  // goes before the last two, which are cut off by position.
  QList<ColunaRelatorio> cols = {coluna(QStringLiteral("RANK"), 50),
                                 coluna(QStringLiteral("CLASSE"), 65, Qt::AlignHCenter),
                                 desc,
                                 coluna(QStringLiteral("VOLUME"), 90, Qt::AlignRight),
                                 coluna(QStringLiteral("FATURAMENTO"), 130, Qt::AlignRight),
                                 coluna(QStringLiteral("PART. (%)"), 80, Qt::AlignRight),
                                 coluna(QStringLiteral("ACUMULADO (PARETO)"), 120),
                                 coluna(QStringLiteral("LUCRO REAL"), 110, Qt::AlignRight),
                                 coluna(QStringLiteral("MARGEM"), 85, Qt::AlignRight)};
  QList<QList<CelulaRelatorio>> linhas;
  for (const auto& i : itensFiltrados()) {
    const auto cel = [](const QString& t, QColor cor = QColor(0x33, 0x41, 0x55), int peso = 400) {
      return PaginaRelatorio::celula(t, cor, peso);
    };
    CelulaRelatorio classe = cel(nomeClasseAbc(i.classe));
    classe.badge = BadgeRelatorio::personalizado;
    switch (i.classe) {
      case CurvaAbcClasse::A:
        classe.badgeTexto = QColor(0x15, 0x80, 0x3D);
        classe.badgeFundo = QColor(0xDC, 0xFC, 0xE7);
        break;
      case CurvaAbcClasse::B:
        classe.badgeTexto = pal.primaryText;
        classe.badgeFundo = pal.primaryLight;
        break;
      case CurvaAbcClasse::C:
        classe.badgeTexto = QColor(0xB4, 0x53, 0x09);
        classe.badgeFundo = QColor(0xFE, 0xF3, 0xC7);
        break;
    }
    CelulaRelatorio d = cel(i.descricao, QColor(0x0F, 0x17, 0x2A), 600);
    if (!i.codigo.isEmpty() || !i.categoria.isEmpty()) {
      QString sub;
      if (!i.codigo.isEmpty()) sub = QStringLiteral("Cód: ") + i.codigo;
      d.subtexto = sub + QStringLiteral(" • ") + i.categoria;
    }
    CelulaRelatorio acum = cel(i.participacaoAcumuladaFormatada(), corClasse(i.classe), 600);
    // The bar takes a fraction: an accumulated 83.5% becomes 0.835. The clamp absorbs a running
    // sum that ends slightly over 100.
    acum.barra = std::clamp(i.participacaoAcumulada / 100.0, 0.0, 1.0);
    // A loss is red while zero profit still counts as green. The margin turns green from 20
    // upwards, so 20.0 is green and 19.9 amber.
    linhas << QList<CelulaRelatorio>{
        cel(QStringLiteral("#") + QString::number(i.posicao)),
        classe,
        d,
        cel(PaginaRelatorio::volume(i.quantidade)),
        cel(i.faturamentoFormatado(), QColor(0x0F, 0x17, 0x2A), 700),
        cel(i.participacaoFormatada()),
        acum,
        cel(i.lucroFormatado(), i.lucroCentavos < 0 ? QColor(0xDC, 0x26, 0x26) : kVerdeA, 600),
        cel(i.margemFormatada(), i.margem >= 20 ? kVerdeA : kAmbarC, 600)};
  }
  // profit and margin are the last two columns: gone without the profit report's right
  if (!r.lucroVisivel) {
    // Nine columns become seven, and each row has to shrink with them or its cells would outnumber
    // the headings.
    cols.resize(cols.size() - 2);
    for (auto& linha : linhas) linha.resize(linha.size() - 2);
  }
  tabela_ = PaginaRelatorio::adicionarTabela(corpo_.layout, QStringLiteral("tabelaCurva"), cols, linhas);
}

// Builds the export from the state on screen, or nothing before the first result. The rows follow
// the text search, while the totals come from resumo_ and cover the whole period whatever is
// typed.
std::optional<ExportService::Listagem> CurvaAbcScreen::listagem() const {
  if (!resumo_) return std::nullopt;
  const int aba = abas_->currentIndex();
  ExportService::Listagem l;
  l.colunas = {QStringLiteral("Rank"),
               QStringLiteral("Classe"),
               aba == 0   ? QStringLiteral("Produto")
               : aba == 1 ? QStringLiteral("Cliente")
                          : QStringLiteral("Categoria"),
               QStringLiteral("Qtd / Volume"),
               QStringLiteral("Faturamento (R$)"),
               QStringLiteral("Part. (%)"),
               QStringLiteral("Acum. (%)"),
               QStringLiteral("Lucro (R$)"),
               QStringLiteral("Margem (%)")};
  for (const auto& i : itensFiltrados())
    l.linhas << QStringList{
        QStringLiteral("#") + QString::number(i.posicao),
        nomeClasseAbc(i.classe),
        i.codigo.isEmpty() ? i.descricao : QStringLiteral("[") + i.codigo + QStringLiteral("] ") + i.descricao,
        PaginaRelatorio::volume(i.quantidade),
        i.faturamentoFormatado(),
        i.participacaoFormatada(),
        i.participacaoAcumuladaFormatada(),
        i.lucroFormatado(),
        i.margemFormatada()};
  const CurvaAbcResumoModel& r = *resumo_;
  // Repeats the cut made in redesenhar(), so hidden profit figures do not leave through the
  // exported list.
  if (!r.lucroVisivel) {
    l.colunas.resize(l.colunas.size() - 2);
    for (auto& linha : l.linhas) linha.resize(linha.size() - 2);
  }
  // The name carries the kind of curve and the first day of the period; the last day is not part
  // of it.
  l.nomeArquivo = QStringLiteral("curva_abc_") + r.tipo.toLower() + QStringLiteral("_") +
                  PeriodosRelatorio::diaParaArquivo(dataInicio_);
  l.titulo = QStringLiteral("Relatório Executivo da Curva ABC (") + r.tipo + QStringLiteral(")");
  // Joins count and revenue share: 12 items with 8000 of 10000 centavos give "12 itens (80,0%)".
  auto classe = [&](int qtd, qint64 fat) {
    return QString::number(qtd) + QStringLiteral(" itens (") + um(parteClasse(fat, r.faturamentoTotalCentavos)) +
           QStringLiteral("%)");
  };
  l.totais = {{QStringLiteral("Visão"), r.tipo},
              {QStringLiteral("Critério"), criterio_},
              {QStringLiteral("Faturamento Geral"), r.faturamentoTotalFormatado()},
              {QStringLiteral("Classe A (80% Faturamento)"), classe(r.qtdClasseA, r.faturamentoClasseACentavos)},
              {QStringLiteral("Classe B (15% Faturamento)"), classe(r.qtdClasseB, r.faturamentoClasseBCentavos)},
              {QStringLiteral("Classe C (5% Faturamento)"), classe(r.qtdClasseC, r.faturamentoClasseCCentavos)}};
  // Index 3 is the place right after the overall revenue and before class A; rows added ahead of
  // it in the list above would shift that place.
  if (r.lucroVisivel) l.totais.insert(3, {QStringLiteral("Lucro Geral"), r.lucroTotalFormatado()});
  return l;
}

void CurvaAbcScreen::exportarListagem() {
  // Hands over a callable and not a finished list, so the kit obtains the rows by calling
  // listagem() itself.
  PaginaRelatorio::exportar(
      this, [this] { return listagem(); }, deps_.exportar);
}
