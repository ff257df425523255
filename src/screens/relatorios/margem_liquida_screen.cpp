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
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "repositories/categoria_repository.h"
#include "repositories/outbox_port.h"
#include "screens/relatorios/periodo_analise.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

QString mlUm(double v) {
  return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}
QString mlVolume(double q) { return std::floor(q) == q ? QString::number(q, 'f', 0) : QString::number(q, 'f', 2); }

QLabel* mlRotulo(const QString& t, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(t);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

struct CoresStatus {
  QColor texto, fundo;
};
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

MargemLiquidaScreen::MargemLiquidaScreen(MargemLiquidaScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("margemLiquidaScreen"));
  setStyleSheet(QStringLiteral("#margemLiquidaScreen{background:#F1F5F9;}"));
  if (!deps_.calcular)
    deps_.calcular = [](const QString& busca, const std::optional<QString>& cat, const QDateTime& ini,
                        const QDateTime& fim, const QString& status) {
      return MargemLiquidaService::instance().calcularMargemLiquida(busca, cat, ini, fim, status);
    };
  if (!deps_.categorias)
    deps_.categorias = [] {
      static OutboxNulo nulo;
      return CategoriaRepository(nulo).getAll();
    };
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  if (!deps_.hoje) deps_.hoje = [] { return QDate::currentDate(); };

  QPointer<MargemLiquidaScreen> self(this);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Margem Líquida e Rentabilidade Real");
  h.subtitle = QStringLiteral("Relatórios > Margem Líquida");
  h.onExport = [self] {
    if (self) self->exportarListagem();
  };
  auto* recarregar = AppButton::secondary(QStringLiteral("Recarregar"), [self] {
    if (self) self->carregarDados();
  });
  recarregar->setIconName(QStringLiteral("refresh"));
  recarregar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {recarregar};
  raiz->addWidget(new AppPageHeader(h, this));
  raiz->addWidget(construirFiltros());

  corpo_ = new QStackedWidget;
  corpo_->addWidget(new AppLoadingIndicator(QStringLiteral("Apurando a margem líquida..."), 32));
  auto* vazio = mlRotulo(QStringLiteral("Nenhum dado apurado para o filtro selecionado."),
                         QStringLiteral("color:#64748B;font-size:14px;"), QStringLiteral("margemVazio"));
  vazio->setAlignment(Qt::AlignCenter);
  corpo_->addWidget(vazio);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* conteudo = new QWidget;
  conteudo->setObjectName(QStringLiteral("margemConteudo"));
  conteudo->setStyleSheet(QStringLiteral("#margemConteudo{background:#F1F5F9;}"));
  conteudoLayout_ = new QVBoxLayout(conteudo);
  conteudoLayout_->setContentsMargins(20, 12, 20, 20);
  conteudoLayout_->setSpacing(14);
  scroll->setWidget(conteudo);
  corpo_->addWidget(scroll);
  raiz->addWidget(corpo_, 1);

  AppScreenShortcutActions a;
  a.searchFocus = buscaCampo_;
  a.onRefresh = [self] {
    if (self) self->carregarDados();
  };
  a.onExport = [self] {
    if (self) self->exportarListagem();
  };
  new AppScreenShortcuts(this, a);

  definirPeriodo(QStringLiteral("ESTE_MES"));
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    auto ler = self->deps_.categorias;
    runInBackground<QList<CategoriaModel>>(
        self, [ler] { return ler(); },
        [self](QList<CategoriaModel> lista, std::exception_ptr erro) {
          if (!self || erro) return;
          const QSignalBlocker b(self->categoriaCombo_);
          for (const auto& c : lista) self->categoriaCombo_->addItem(c.nome, c.id);
        });
    self->carregarDados();
  });
}

MargemLiquidaScreen::~MargemLiquidaScreen() = default;

QWidget* MargemLiquidaScreen::construirFiltros() {
  auto* barra = new QWidget;
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(20, 12, 20, 0);
  h->setSpacing(12);
  periodoCombo_ = new QComboBox;
  periodoCombo_->setFixedWidth(160);
  for (const auto& [chave, rotulo] : PeriodosRelatorio::opcoes()) periodoCombo_->addItem(rotulo, chave);
  connect(periodoCombo_, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { escolherPeriodo(periodoCombo_->itemData(i).toString()); });
  h->addWidget(periodoCombo_);
  filtroCombo_ = new QComboBox;
  filtroCombo_->setFixedWidth(200);
  filtroCombo_->addItem(QStringLiteral("Todos os Produtos"), QStringLiteral("TODOS"));
  filtroCombo_->addItem(QStringLiteral("Alta Margem (> 25%)"), QStringLiteral("ALTA"));
  filtroCombo_->addItem(QStringLiteral("Média Margem (10% a 25%)"), QStringLiteral("MEDIA"));
  filtroCombo_->addItem(QStringLiteral("Margem Estreita (0% a 10%)"), QStringLiteral("BAIXA"));
  filtroCombo_->addItem(QStringLiteral("Margem Negativa (Prejuízo)"), QStringLiteral("PREJUIZO"));
  connect(filtroCombo_, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { setFiltroRentabilidade(filtroCombo_->itemData(i).toString()); });
  h->addWidget(filtroCombo_);
  categoriaCombo_ = new QComboBox;
  categoriaCombo_->setFixedWidth(180);
  categoriaCombo_->addItem(QStringLiteral("Todas as Categorias"), QVariant());
  connect(categoriaCombo_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    const QVariant v = categoriaCombo_->itemData(i);
    setCategoria(v.isNull() ? std::nullopt : std::optional<QString>(v.toString()));
  });
  h->addWidget(categoriaCombo_);
  buscaCampo_ = new QLineEdit;
  buscaCampo_->setObjectName(QStringLiteral("margemBusca"));
  buscaCampo_->setPlaceholderText(QStringLiteral("Filtrar por código ou descrição..."));
  buscaCampo_->setFixedWidth(260);
  connect(buscaCampo_, &QLineEdit::returnPressed, this, [this] { carregarDados(); });
  h->addWidget(buscaCampo_);
  h->addStretch(1);
  return barra;
}

void MargemLiquidaScreen::definirPeriodo(const QString& chave) {
  periodo_ = chave;
  if (const auto l = PeriodosRelatorio::limites(chave, deps_.hoje())) {
    dataInicio_ = l->first;
    dataFim_ = l->second;
  }
  const QSignalBlocker b(periodoCombo_);
  periodoCombo_->setCurrentIndex(periodoCombo_->findData(chave));
}

void MargemLiquidaScreen::escolherPeriodo(const QString& chave) {
  definirPeriodo(chave);
  if (chave != QLatin1String("CUSTOM")) carregarDados();
}

void MargemLiquidaScreen::setFiltroRentabilidade(const QString& filtro) {
  filtro_ = filtro;
  const QSignalBlocker b(filtroCombo_);
  filtroCombo_->setCurrentIndex(filtroCombo_->findData(filtro));
  carregarDados();
}

void MargemLiquidaScreen::setCategoria(const std::optional<QString>& categoriaId) {
  categoriaId_ = categoriaId;
  carregarDados();
}

void MargemLiquidaScreen::carregarDados() {
  carregando_ = true;
  redesenhar();
  const quint64 geracao = ++geracao_;
  auto calcular = deps_.calcular;
  const QString busca = buscaCampo_->text().trimmed();
  const auto cat = categoriaId_;
  const QDateTime ini = dataInicio_, fim = dataFim_;
  const QString filtro = filtro_;
  QPointer<MargemLiquidaScreen> self(this);
  runInBackground<MargemLiquidaResumoModel>(
      this, [=] { return calcular(busca, cat, ini, fim, filtro); },
      [self, geracao](MargemLiquidaResumoModel r, std::exception_ptr erro) {
        // the last reload asked for is the one on display; an older one ending later is dropped
        if (!self || geracao != self->geracao_) return;
        self->carregando_ = false;
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[MargemLiquidaScreen] Erro: ") + texto);
          AppToast::error(self, QStringLiteral("Erro ao apurar Margem Líquida: ") + texto);
        } else {
          self->resumo_ = std::move(r);
        }
        self->redesenhar();
        emit self->carregamentoConcluido();
      });
}

void MargemLiquidaScreen::redesenhar() {
  if (carregando_) {
    corpo_->setCurrentIndex(0);
    return;
  }
  if (!resumo_ || resumo_->itens.isEmpty()) {
    corpo_->setCurrentIndex(1);
    tabela_ = nullptr;
    textosKpi_.clear();
    textoAlerta_.clear();
    return;
  }
  corpo_->setCurrentIndex(2);
  while (QLayoutItem* it = conteudoLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  const MargemLiquidaResumoModel& r = *resumo_;
  const QColor verde(0x16, 0xA3, 0x4A), ambar(0xD9, 0x77, 0x06), vermelho(0xDC, 0x26, 0x26);
  const QColor primaria = AppColors::primary();

  struct Kpi {
    QString titulo, valor, linha, icone;
    QColor cor;
    bool destaque;
  };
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
      {QStringLiteral("Ponto de Equilíbrio (Break-Even)"), CurrencyFormatter::formatCentavos(r.pontoEquilibrioCentavos),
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
    QColor fundo = k.cor, borda = k.cor;
    fundo.setAlphaF(0.06);
    borda.setAlphaF(0.30);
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
    titulo->setWordWrap(false);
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
  conteudoLayout_->addWidget(linhaKpi);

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
    auto* ver = AppButton::secondary(QStringLiteral("Ver Apenas Prejuízos"), [self] {
      if (self) self->setFiltroRentabilidade(QStringLiteral("PREJUIZO"));
    });
    ver->setObjectName(QStringLiteral("verApenasPrejuizos"));
    ah->addWidget(ver, 0, Qt::AlignVCenter);
    conteudoLayout_->addWidget(alerta);
  }

  auto coluna = [](const QString& t, int largura, Qt::Alignment a = Qt::AlignRight) {
    ColunaRelatorio c;
    c.titulo = t;
    c.larguraFixa = largura;
    c.alinhamento = a;
    return c;
  };
  ColunaRelatorio produto;
  produto.titulo = QStringLiteral("PRODUTO / CÓDIGO");
  produto.peso = 3;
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
    auto cel = [](const QString& t, QColor cor = QColor(0x33, 0x41, 0x55), int peso = 400) {
      CelulaRelatorio c;
      c.texto = t;
      c.cor = cor;
      c.peso = peso;
      return c;
    };
    const CoresStatus cs = coresStatus(i.rentabilidade);
    CelulaRelatorio status = cel(rotuloStatus(i.rentabilidade));
    status.badge = BadgeRelatorio::personalizado;
    status.badgeTexto = cs.texto;
    status.badgeFundo = cs.fundo;
    if (i.lucroLiquidoCentavos < 0) status.fundoLinha = QColor(0xFF, 0xF5, 0xF5);
    CelulaRelatorio desc = cel(i.descricao, QColor(0x0F, 0x17, 0x2A), 600);
    desc.subtexto =
        (i.codigo.isEmpty() ? QString() : QStringLiteral("Cód: ") + i.codigo + QStringLiteral(" • ")) + i.categoria;
    linhas << QList<CelulaRelatorio>{
        status,
        desc,
        cel(CurrencyFormatter::formatCentavos(i.precoCustoCentavos)),
        cel(CurrencyFormatter::formatCentavos(i.precoVendaCentavos)),
        cel(mlVolume(i.quantidade)),
        cel(i.faturamentoLiquidoFormatado(), QColor(0x0F, 0x17, 0x2A), 600),
        cel(CurrencyFormatter::formatCentavos(i.custoTotalCentavos)),
        cel(CurrencyFormatter::formatCentavos(i.taxasCartaoCentavos), QColor(0xE1, 0x1D, 0x1D)),
        cel(i.lucroLiquidoFormatado(), i.lucroLiquidoCentavos < 0 ? vermelho : verde, 700),
        cel(i.margemLiquidaFormatada(), cs.texto, 700)};
  }
  auto* cartao = new QFrame;
  cartao->setObjectName(QStringLiteral("tabelaMargem"));
  cartao->setStyleSheet(
      QStringLiteral("#tabelaMargem{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* tv = new QVBoxLayout(cartao);
  tv->setContentsMargins(1, 1, 1, 1);
  tabela_ = new TabelaRelatorio(cols);
  tabela_->setLinhas(linhas);
  tv->addWidget(tabela_);
  conteudoLayout_->addWidget(cartao);
  conteudoLayout_->addStretch(1);
}

std::optional<ExportService::Listagem> MargemLiquidaScreen::listagem() const {
  if (!resumo_) return std::nullopt;
  const MargemLiquidaResumoModel& r = *resumo_;
  ExportService::Listagem l;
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
                            mlVolume(i.quantidade),
                            i.faturamentoLiquidoFormatado(),
                            CurrencyFormatter::formatCentavos(i.custoTotalCentavos),
                            CurrencyFormatter::formatCentavos(i.taxasCartaoCentavos),
                            CurrencyFormatter::formatCentavos(i.despesasRateadasCentavos),
                            i.lucroLiquidoFormatado(),
                            i.margemLiquidaFormatada()};
  l.nomeArquivo = QStringLiteral("margem_liquida_real_") + PeriodosRelatorio::diaParaArquivo(dataInicio_);
  l.titulo = QStringLiteral("Relatório de Margem Líquida & Rentabilidade Real");
  l.totais = {{QStringLiteral("Faturamento Líquido"), CurrencyFormatter::formatCentavos(r.faturamentoLiquidoCentavos)},
              {QStringLiteral("CMV Total"), CurrencyFormatter::formatCentavos(r.custoTotalCentavos)},
              {QStringLiteral("Taxas de Cartão/Adquirentes"), CurrencyFormatter::formatCentavos(r.taxasCartaoCentavos)},
              {QStringLiteral("Despesas Rateadas"), CurrencyFormatter::formatCentavos(r.despesasCentavos)},
              {QStringLiteral("Lucro Líquido Total"), CurrencyFormatter::formatCentavos(r.lucroLiquidoCentavos)},
              {QStringLiteral("Margem Líquida Geral"), QString::number(r.margemLiquida, 'f', 1) + QStringLiteral("%")},
              {QStringLiteral("Produtos com Prejuízo"), QString::number(r.qtdProdutosPrejuizo)}};
  return l;
}

void MargemLiquidaScreen::exportarListagem() {
  try {
    if (const auto l = listagem()) deps_.exportar(this, *l);
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Falha ao abrir exportação: ") + QString::fromUtf8(e.what()));
  }
}
