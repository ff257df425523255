/*
 * Builds the net margin page and keeps it in step with its filters. A filter change stores the new
 * value and ends in `carregarDados`, save for the "CUSTOM" period, which only sets the period. The
 * load copies the filters, runs the calculation through `PaginaRelatorio::apurar`, and its
 * callback puts the result in `resumo_` before `redesenhar` rebuilds the cards, the loss alert and
 * the table. `listagem` reads that same `resumo_`, so an export carries the last result held, not
 * a fresh calculation.
 */
#include "screens/relatorios/margem_liquida_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "models/dre_model.h"
#include "screens/relatorios/pagina_relatorio_kit.h"
#include "screens/relatorios/periodo_analise.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

QString mlUm(double v) {
  return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

// The label is created without a parent; the layout it is added to hands it to the widget that
// owns that layout.
QLabel* mlRotulo(const QString& t, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(t);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// `texto` colours both the status badge and the margin figure of the same row.
struct CoresStatus {
  QColor texto, fundo;
};
// The loss case breaks out to the final return, so a value outside the enum gets the loss colours
// too. With no default branch, a compiler can warn when a new status is left out.
CoresStatus coresStatus(StatusRentabilidade s) {
  switch (s) {
    case StatusRentabilidade::alta:
      return {QColor(0x15, 0x80, 0x3D), QColor(0xDC, 0xFC, 0xE7)};
    case StatusRentabilidade::media:
      return {AppColors::palette().primaryText, AppColors::palette().primaryLight};
    case StatusRentabilidade::baixa:
      return {QColor(0xB4, 0x53, 0x09), QColor(0xFE, 0xF3, 0xC7)};
    case StatusRentabilidade::prejuizo:
      break;
  }
  return {QColor(0xB9, 0x1C, 0x1C), QColor(0xFE, 0xE2, 0xE2)};
}

}  // namespace

// These are display words, not filter keys: `baixa` reads "ESTREITA" here while its key in the
// filter combo is "BAIXA". Don't pass the result to `setFiltroRentabilidade`.
QString MargemLiquidaScreen::rotuloStatus(StatusRentabilidade s) {
  switch (s) {
    case StatusRentabilidade::alta:
      return QStringLiteral("ALTA");
    case StatusRentabilidade::media:
      return QStringLiteral("MÉDIA");
    case StatusRentabilidade::baixa:
      return QStringLiteral("ESTREITA");
    case StatusRentabilidade::prejuizo:
      break;
  }
  return QStringLiteral("PREJUÍZO");
}

// The order matters: dependencies are completed first, then the filter widgets and the body are
// created, and only then do the steps run that use them. `buscaCampo_`, `periodoCombo_` and
// `categoriaCombo_` are null until `construirFiltros` has run.
MargemLiquidaScreen::MargemLiquidaScreen(MargemLiquidaScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // An empty `std::function` throws when called, so the service call is put in its place before
  // any load can start.
  if (!deps_.calcular)
    deps_.calcular = [](const QString& busca, const std::optional<QString>& cat, const QDateTime& ini,
                        const QDateTime& fim, const QString& status) {
      return MargemLiquidaService::instance().calcularMargemLiquida(busca, cat, ini, fim, status);
    };
  // Must come before `definirPeriodo` below, which calls `deps_.hoje()` without checking it.
  PaginaRelatorio::completar(deps_);

  // The same reload action goes to the page header, the shortcuts and the category loading, so all
  // three end in `carregarDados`.
  const auto recarregar = PaginaRelatorio::chamar(this, &MargemLiquidaScreen::carregarDados);
  const auto exportar = PaginaRelatorio::chamar(this, &MargemLiquidaScreen::exportarListagem);
  QVBoxLayout* raiz = PaginaRelatorio::iniciar(this, QStringLiteral("margemLiquidaScreen"),
                                               QStringLiteral("Margem Líquida e Rentabilidade Real"),
                                               QStringLiteral("Relatórios > Margem Líquida"), exportar, recarregar);
  raiz->addWidget(construirFiltros());
  corpo_ = PaginaRelatorio::corpo(QStringLiteral("Apurando a margem líquida..."),
                                  QStringLiteral("Nenhum dado apurado para o filtro selecionado."),
                                  QStringLiteral("margemVazio"), QStringLiteral("margemConteudo"));
  raiz->addWidget(corpo_.pilha, 1);
  PaginaRelatorio::atalhos(this, buscaCampo_, recarregar, exportar);

  // Uses `definirPeriodo` rather than `escolherPeriodo` so that the dates are set without starting
  // a calculation; the reload action is handed to the category loading on the next line.
  definirPeriodo(QStringLiteral("ESTE_MES"));
  PaginaRelatorio::carregarCategorias(this, deps_.categorias, categoriaCombo_, recarregar);
}

MargemLiquidaScreen::~MargemLiquidaScreen() = default;

QWidget* MargemLiquidaScreen::construirFiltros() {
  auto* barra = new QWidget;
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(20, 12, 20, 0);
  h->setSpacing(12);
  periodoCombo_ = PaginaRelatorio::comboPeriodo(this, [this](const QString& chave) { escolherPeriodo(chave); });
  h->addWidget(periodoCombo_);
  // The second string of each pair is the key given to the calculation and looked up by
  // `findData`, so it must stay the same in both places. The percentages are label text only: a
  // product's status comes ready in `rentabilidade`, and changing a label moves no limit.
  filtroCombo_ =
      PaginaRelatorio::comboOpcoes(this, 200,
                                   {{QStringLiteral("Todos os Produtos"), QStringLiteral("TODOS")},
                                    {QStringLiteral("Alta Margem (> 25%)"), QStringLiteral("ALTA")},
                                    {QStringLiteral("Média Margem (10% a 25%)"), QStringLiteral("MEDIA")},
                                    {QStringLiteral("Margem Estreita (0% a 10%)"), QStringLiteral("BAIXA")},
                                    {QStringLiteral("Margem Negativa (Prejuízo)"), QStringLiteral("PREJUIZO")}},
                                   [this](const QString& filtro) { setFiltroRentabilidade(filtro); });
  h->addWidget(filtroCombo_);
  categoriaCombo_ =
      PaginaRelatorio::comboCategorias(this, [this](const std::optional<QString>& id) { setCategoria(id); });
  h->addWidget(categoriaCombo_);
  buscaCampo_ =
      PaginaRelatorio::campoBusca(QStringLiteral("margemBusca"), QStringLiteral("Filtrar por código ou descrição..."));
  // Typing alone starts nothing; the text is read from the field in `carregarDados`, so any other
  // reload picks it up as well.
  connect(buscaCampo_, &QLineEdit::returnPressed, this, [this] { carregarDados(); });
  h->addWidget(buscaCampo_);
  h->addStretch(1);
  return barra;
}

// Turns the period key into the two dates that the next load will use, counted from
// `deps_.hoje()`. It doesn't reload, so a caller that wants new figures calls `carregarDados`
// afterwards.
void MargemLiquidaScreen::definirPeriodo(const QString& chave) {
  periodo_ = chave;
  PaginaRelatorio::definirPeriodo(chave, deps_.hoje(), dataInicio_, dataFim_, periodoCombo_);
}

void MargemLiquidaScreen::escolherPeriodo(const QString& chave) {
  definirPeriodo(chave);
  // "CUSTOM" updates the period but starts no calculation; the figures on screen stay until
  // something else reloads.
  if (chave != QLatin1String("CUSTOM")) carregarDados();
}

// Serves both the combo and the button in the loss alert, which is why it also moves the combo. An
// unknown key gives index -1, which clears the combo's selection, while the key still reaches the
// calculation.
void MargemLiquidaScreen::setFiltroRentabilidade(const QString& filtro) {
  filtro_ = filtro;
  // Holds back the combo's signals, so that moving its index can't call this method again and load
  // twice.
  const QSignalBlocker b(filtroCombo_);
  filtroCombo_->setCurrentIndex(filtroCombo_->findData(filtro));
  carregarDados();
}

void MargemLiquidaScreen::setCategoria(const std::optional<QString>& categoriaId) {
  categoriaId_ = categoriaId;
  carregarDados();
}

// Every reload passes through here. The flag is set before the first redraw so that the page shows
// its loading state; the second redraw comes when the result arrives.
void MargemLiquidaScreen::carregarDados() {
  carregando_ = true;
  redesenhar();
  // The calculation receives copies of the function and of each filter, so it touches no widget or
  // member, and filters changed meanwhile don't alter a calculation already under way.
  auto calcular = deps_.calcular;
  const QString busca = buscaCampo_->text().trimmed();
  const auto cat = categoriaId_;
  const QDateTime ini = dataInicio_, fim = dataFim_;
  const QString filtro = filtro_;
  QPointer<MargemLiquidaScreen> self(this);
  PaginaRelatorio::apurar<MargemLiquidaResumoModel>(
      this, &geracao_, [=] { return calcular(busca, cat, ini, fim, filtro); }, QStringLiteral("MargemLiquidaScreen"),
      QStringLiteral("Erro ao apurar Margem Líquida: "),
      [self](std::optional<MargemLiquidaResumoModel> r) {
        // The screen may have been destroyed while the calculation ran; the `QPointer` is then
        // null and the result is dropped.
        if (!self) return;
        self->carregando_ = false;
        // An empty result leaves the earlier `resumo_` in place, so the previous figures are drawn
        // again. If there was none yet, the redraw falls to the empty state.
        if (r) self->resumo_ = std::move(*r);
        self->redesenhar();
        // Emitted with or without a result, and after the redraw, so a listener that reads
        // `tabela()` or `textosKpi()` finds them up to date.
        emit self->carregamentoConcluido();
      });
}

// Draws the state held in `carregando_` and `resumo_`. A missing summary and one without items
// both count as empty, so the cards appear only when there is at least one product.
void MargemLiquidaScreen::redesenhar() {
  if (!PaginaRelatorio::prepararConteudo(corpo_, carregando_, !resumo_ || resumo_->itens.isEmpty())) {
    // While loading, the table pointer and the texts are left as they were; only an empty outcome
    // clears them.
    if (carregando_) return;
    tabela_ = nullptr;
    textosKpi_.clear();
    textoAlerta_.clear();
    return;
  }
  // The dereference relies on the guard above: a missing summary is reported as empty and must not
  // get this far.
  const MargemLiquidaResumoModel& r = *resumo_;
  const QColor verde(0x16, 0xA3, 0x4A), ambar(0xD9, 0x77, 0x06), vermelho(0xDC, 0x26, 0x26);
  const QColor primaria = AppColors::primary();

  struct Kpi {
    QString titulo, valor, linha, icone;
    QColor cor;
    bool destaque;
  };
  // The first card is green from 15% up, amber from 0 to just under 15, and red below zero: 15.0
  // is green, 14.9 amber, -0.1 red. This limit is separate from the product statuses. The profit
  // card turns red only below zero, so a profit of exactly 0 is green.
  const QList<Kpi> kpis = {
      {QStringLiteral("Margem Líquida Real Média"), mlUm(r.margemLiquida),
       QStringLiteral("Lucro Líquido Real / Receita"), QStringLiteral("percent"),
       r.margemLiquida >= 15  ? verde
       : r.margemLiquida >= 0 ? ambar
                              : vermelho,
       true},
      {QStringLiteral("Lucro Líquido Real"), CurrencyFormatter::formatCentavos(r.lucroLiquidoCentavos),
       QStringLiteral("Livre de custos, taxas e despesas"), QStringLiteral("account_balance_wallet"),
       r.lucroLiquidoCentavos < 0 ? vermelho : verde, false},
      {QStringLiteral("Margem Bruta Média"), mlUm(r.margemBruta),
       QStringLiteral("Lucro Bruto: ") + CurrencyFormatter::formatCentavos(r.lucroBrutoCentavos),
       QStringLiteral("trending_up"), primaria, false},
      {QStringLiteral("Markup Médio Praticado"), mlUm(r.markup), QStringLiteral("Multiplicador sobre custo"),
       QStringLiteral("show_chart"), QColor(0x0E, 0x38, 0x93), false},
      {QStringLiteral("Ponto de Equilíbrio (Break-Even)"),
       DreDemonstrativoModel::textoPontoEquilibrio(r.pontoEquilibrioCentavos, r.equilibrioAtingivel),
       QStringLiteral("Faturamento mínimo mensal"), QStringLiteral("balance"), primaria, false},
  };
  textosKpi_.clear();
  auto* linhaKpi = new QWidget;
  auto* kh = new QHBoxLayout(linhaKpi);
  kh->setContentsMargins(0, 0, 0, 0);
  kh->setSpacing(12);
  for (const Kpi& k : kpis) {
    textosKpi_ << k.valor;
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("kpiMargem"));
    // The card colour is thinned to 6% for the background and 30% for the border. `HexArgb` puts
    // the alpha first, as Qt style sheets expect: green at 6% becomes "#0f16a34a".
    QColor fundo = k.cor, borda = k.cor;
    fundo.setAlphaF(0.06);
    borda.setAlphaF(0.30);
    // The `#kpiMargem` selector keeps the border and background on the frame; without it the
    // labels inside would take them too.
    f->setStyleSheet(k.destaque ? QStringLiteral("#kpiMargem{background:%1;border:1.5px solid %2;border-radius:12px;}")
                                      .arg(fundo.name(QColor::HexArgb), borda.name(QColor::HexArgb))
                                : QStringLiteral("#kpiMargem{background:#FFFFFF;border:1px solid #E2E8F0;"
                                                 "border-radius:12px;}"));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(14, 12, 14, 12);
    auto* topo = new QHBoxLayout;
    auto* titulo = mlRotulo(
        k.titulo,
        QStringLiteral("color:%1;font-weight:600;").arg(k.destaque ? k.cor.name() : QStringLiteral("#64748B")));
    // a title longer than its card goes on to a second line rather than lose its end
    titulo->setWordWrap(true);
    // With `Ignored`, the title's natural width no longer counts, so a long title can't widen its
    // card, and the cards, all with stretch 1, share the row evenly.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topo->addWidget(titulo, 1);
    auto* ic = new QLabel(MaterialIcons::glyph(k.icone));
    ic->setFont(MaterialIcons::font(16));
    QColor tint = k.cor;
    tint.setAlphaF(0.12);
    ic->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:6px;padding:3px;")
                          .arg(tint.name(QColor::HexArgb), k.cor.name()));
    topo->addWidget(ic);
    v->addLayout(topo);
    v->addWidget(mlRotulo(k.valor, QStringLiteral("color:%1;font-size:22px;font-weight:800;")
                                       .arg(k.destaque ? k.cor.name() : QStringLiteral("#0F172A"))));
    v->addWidget(mlRotulo(k.linha, QStringLiteral("color:#64748B;font-size:11px;")));
    kh->addWidget(f, 1);
  }
  corpo_.layout->addWidget(linhaKpi);

  // Cleared on each full redraw, so an alert from an earlier filter doesn't outlive a result
  // without losses.
  textoAlerta_.clear();
  if (r.qtdProdutosPrejuizo > 0) {
    textoAlerta_ = QStringLiteral("Atenção Estratégica: ") + QString::number(r.qtdProdutosPrejuizo) +
                   QStringLiteral(" produto(s) com Margem Líquida Negativa!");
    auto* alerta = new QFrame;
    alerta->setObjectName(QStringLiteral("alertaPrejuizo"));
    alerta->setStyleSheet(
        QStringLiteral("#alertaPrejuizo{background:#FEF2F2;border:1px solid #FCA5A5;border-radius:12px;}"));
    auto* ah = new QHBoxLayout(alerta);
    ah->setContentsMargins(14, 12, 14, 12);
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("warning")));
    ic->setFont(MaterialIcons::font(24));
    ic->setStyleSheet(QStringLiteral("color:#DC2626;"));
    ah->addWidget(ic, 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->addWidget(mlRotulo(textoAlerta_, QStringLiteral("color:#B91C1C;font-weight:800;")));
    tv->addWidget(mlRotulo(
        QStringLiteral("Estes produtos geram prejuízo real ao serem comercializados considerando custo de aquisição, "
                       "descontos médios concedidos e taxas de cartão. Recomenda-se reajustar o preço de venda ou "
                       "renegociar com fornecedores."),
        QStringLiteral("color:#7F1D1D;")));
    ah->addLayout(tv, 1);
    QPointer<MargemLiquidaScreen> self(this);
    // The click changes the status filter and reloads, which redraws the very content that holds
    // this button. `self` covers the case where the screen is already gone.
    auto* ver = AppButton::secondary(QStringLiteral("Ver Apenas Prejuízos"), [self] {
      if (self) self->setFiltroRentabilidade(QStringLiteral("PREJUIZO"));
    });
    ver->setObjectName(QStringLiteral("verApenasPrejuizos"));
    ah->addWidget(ver, 0, Qt::AlignVCenter);
    corpo_.layout->addWidget(alerta);
  }

  auto coluna = [](const QString& t, int largura, Qt::Alignment a = Qt::AlignRight) {
    return PaginaRelatorio::coluna(t, largura, a);
  };
  // The product column is given a weight instead of a width, unlike the others, which are created
  // with a fixed number.
  ColunaRelatorio produto;
  produto.titulo = QStringLiteral("PRODUTO / CÓDIGO");
  produto.peso = 3;
  // The order here must match the cells appended for each product below; a column added or moved
  // in one list needs the same change in the other.
  const QList<ColunaRelatorio> cols = {coluna(QStringLiteral("STATUS"), 100, Qt::AlignHCenter),
                                       produto,
                                       coluna(QStringLiteral("CUSTO UNIT."), 90),
                                       coluna(QStringLiteral("PREÇO VENDA"), 90),
                                       coluna(QStringLiteral("VOLUME"), 70),
                                       coluna(QStringLiteral("FAT. LÍQUIDO"), 120),
                                       coluna(QStringLiteral("CMV TOTAL"), 110),
                                       coluna(QStringLiteral("TAXAS CARTÃO"), 90),
                                       coluna(QStringLiteral("LUCRO LÍQUIDO"), 110),
                                       coluna(QStringLiteral("MARGEM REAL"), 90)};
  QList<QList<CelulaRelatorio>> linhas;
  for (const auto& i : r.itens) {
    const auto cel = [](const QString& t, QColor cor = QColor(0x33, 0x41, 0x55), int peso = 400) {
      return PaginaRelatorio::celula(t, cor, peso);
    };
    const CoresStatus cs = coresStatus(i.rentabilidade);
    CelulaRelatorio status = cel(rotuloStatus(i.rentabilidade));
    status.badge = BadgeRelatorio::personalizado;
    status.badgeTexto = cs.texto;
    status.badgeFundo = cs.fundo;
    // The row tint follows the profit in centavos, not the status: a loss of 1 centavo tints the
    // row, a profit of 0 doesn't.
    if (i.lucroLiquidoCentavos < 0) status.fundoLinha = QColor(0xFF, 0xF5, 0xF5);
    CelulaRelatorio desc = cel(i.descricao, QColor(0x0F, 0x17, 0x2A), 600);
    // With code "12" and category "Bebidas" this gives "Cód: 12 • Bebidas"; without a code, the
    // category stands alone with no leading separator.
    desc.subtexto =
        (i.codigo.isEmpty() ? QString() : QStringLiteral("Cód: ") + i.codigo + QStringLiteral(" • ")) + i.categoria;
    linhas << QList<CelulaRelatorio>{
        status,
        desc,
        cel(CurrencyFormatter::formatCentavos(i.precoCustoCentavos)),
        cel(CurrencyFormatter::formatCentavos(i.precoVendaCentavos)),
        cel(PaginaRelatorio::volume(i.quantidade)),
        cel(i.faturamentoLiquidoFormatado(), QColor(0x0F, 0x17, 0x2A), 600),
        cel(CurrencyFormatter::formatCentavos(i.custoTotalCentavos)),
        cel(CurrencyFormatter::formatCentavos(i.taxasCartaoCentavos), QColor(0xE1, 0x1D, 0x1D)),
        cel(i.lucroLiquidoFormatado(), i.lucroLiquidoCentavos < 0 ? vermelho : verde, 700),
        cel(i.margemLiquidaFormatada(), cs.texto, 700)};
  }
  // Each full redraw makes a new table, so a pointer taken from `tabela()` shouldn't be kept
  // across reloads.
  tabela_ = PaginaRelatorio::adicionarTabela(corpo_.layout, QStringLiteral("tabelaMargem"), cols, linhas);
}

// Gives nothing until a first result exists. A summary without items still gives a listing, with
// no rows but with its totals.
std::optional<ExportService::Listagem> MargemLiquidaScreen::listagem() const {
  if (!resumo_) return std::nullopt;
  const MargemLiquidaResumoModel& r = *resumo_;
  ExportService::Listagem l;
  // The rows below must follow this order. The set differs from the on-screen table: it adds the
  // category and the apportioned expenses as columns and leaves out the status and the unit
  // prices.
  l.colunas = {QStringLiteral("Código"),
               QStringLiteral("Produto"),
               QStringLiteral("Categoria"),
               QStringLiteral("Qtd"),
               QStringLiteral("Fat. Líquido (R$)"),
               QStringLiteral("CMV (R$)"),
               QStringLiteral("Taxas Cartão"),
               QStringLiteral("Despesas Rateadas"),
               QStringLiteral("Lucro Líquido"),
               QStringLiteral("Margem Líquida (%)")};
  for (const auto& i : r.itens)
    l.linhas << QStringList{i.codigo,
                            i.descricao,
                            i.categoria,
                            PaginaRelatorio::volume(i.quantidade),
                            i.faturamentoLiquidoFormatado(),
                            CurrencyFormatter::formatCentavos(i.custoTotalCentavos),
                            CurrencyFormatter::formatCentavos(i.taxasCartaoCentavos),
                            CurrencyFormatter::formatCentavos(i.despesasRateadasCentavos),
                            i.lucroLiquidoFormatado(),
                            i.margemLiquidaFormatada()};
  // The file name takes the start date now set in the filter, whereas the rows come from the last
  // result.
  l.nomeArquivo = QStringLiteral("margem_liquida_real_") + PeriodosRelatorio::diaParaArquivo(dataInicio_);
  l.titulo = QStringLiteral("Relatório de Margem Líquida & Rentabilidade Real");
  // The totals are read from the summary, not added up from the rows above.
  l.totais = {
      {QStringLiteral("Faturamento Líquido"), CurrencyFormatter::formatCentavos(r.faturamentoLiquidoCentavos)},
      {QStringLiteral("CMV Total"), CurrencyFormatter::formatCentavos(r.custoTotalCentavos)},
      {QStringLiteral("Taxas de Cartão/Adquirentes"), CurrencyFormatter::formatCentavos(r.taxasCartaoCentavos)},
      {QStringLiteral("Despesas Rateadas"), CurrencyFormatter::formatCentavos(r.despesasCentavos)},
      {QStringLiteral("Lucro Líquido Total"), CurrencyFormatter::formatCentavos(r.lucroLiquidoCentavos)},
      {QStringLiteral("Margem Líquida Geral"), MaskUtils::formatarQuantidade(r.margemLiquida, 1) + QStringLiteral("%")},
      {QStringLiteral("Produtos com Prejuízo"), QString::number(r.qtdProdutosPrejuizo)}};
  return l;
}

// The listing is passed as a function rather than a value, so it is built from the `resumo_` held
// when the export asks for it.
void MargemLiquidaScreen::exportarListagem() {
  PaginaRelatorio::exportar(
      this, [this] { return listagem(); }, deps_.exportar);
}
