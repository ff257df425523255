/*
 * Shows one kind of management report as a header, a filter card, four KPI cards, a table and a
 * footer, all drawn from a RelatorioProvider. Filters, search and dates only call setters on that
 * provider; its changed signal runs redesenhar(), which writes the state back into the widgets, so
 * the provider stays the source of truth. The dependencies come with the constructor or are
 * resolved from the enclosing MainLayout on the first show, and iniciar() wires them once. The
 * table is rebuilt by redraws outside loading, so the selected row is kept in selectedRowIndex_
 * and not in the table.
 */
#include "screens/relatorios/relatorios_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/cliente_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "screens/main_layout/main_layout.h"
#include "screens/relatorios/relatorio_listagens.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/page/app_page_header.h"

// The widgets and colours of one KPI card. The widgets belong to their Qt parents; the struct
// itself is freed by the screen's destructor.
struct RelatoriosScreen::Kpi {
  QFrame* frame = nullptr;
  QLabel* icone = nullptr;
  QLabel* valor = nullptr;
  QLabel* variacao = nullptr;
  QColor cor;
  QColor fundoIcone;
};

namespace {

// Walks up the parents, starting at the widget itself. The answer is null when no MainLayout is
// above, so it is only useful once the screen has been placed in its window.
MainLayout* rsLayout(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout;
  return nullptr;
}

// The label is made without a parent; the layout it is added to gives it one.
QLabel* rsRotulo(const QString& texto, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

QString rsPeriodoRotulo(PeriodoRelatorio p) {
  switch (p) {
    case PeriodoRelatorio::hoje:
      return QStringLiteral("Hoje");
    case PeriodoRelatorio::ultimos7Dias:
      return QStringLiteral("Últimos 7 dias");
    case PeriodoRelatorio::ultimos30Dias:
      return QStringLiteral("Últimos 30 dias");
    case PeriodoRelatorio::esteMes:
      return QStringLiteral("Este Mês");
    case PeriodoRelatorio::mesAnterior:
      return QStringLiteral("Mês Anterior");
    case PeriodoRelatorio::tudo:
      return QStringLiteral("Histórico Completo");
    case PeriodoRelatorio::personalizado:
      return QStringLiteral("Personalizado");
  }
  // Reached only by a value outside the cases above.
  return {};
}

// A negative number brings its own sign, so only the other branch adds one: 12.5 gives "▲ +12.5%"
// and -3.0 gives "▼ -3.0%". Zero counts as a rise.
QString rsVariacao(double v) {
  return (v >= 0 ? QStringLiteral("▲ +") : QStringLiteral("▼ ")) + RelatorioFormato::percentual(v);
}

// Selects the entry holding `valor`, without telling anyone; none when it is not listed.
void rsSelecionar(QComboBox* c, const QString& valor) {
  const QSignalBlocker b(c);
  // findData() gives -1 for an unknown value, and index -1 is a combo with nothing selected.
  c->setCurrentIndex(c->findData(valor));
}

// A glyph of the icon font as an icon (line-edit actions show only icons).
QIcon rsIcone(const QString& glifo) {
  QPixmap px(32, 32);
  // A new QPixmap has undefined contents, so it must be cleared before the glyph is drawn.
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setFont(MaterialIcons::font(26));
  p.setPen(QColor(0x64, 0x74, 0x8B));
  p.drawText(px.rect(), Qt::AlignCenter, MaterialIcons::glyph(glifo));
  return QIcon(px);
}

QComboBox* rsCombo(QWidget* pai) {
  auto* c = new QComboBox(pai);
  c->setMinimumWidth(150);
  // The width follows a minimum of 14 characters instead of the longest entry, so a long customer
  // name does not stretch the filter grid.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(14);
  return c;
}

}  // namespace

// Builds the widget tree without needing any provider. If deps already carries the report provider
// the screen starts at once, otherwise it waits for showEvent(). The order matters:
// montarCabecalho() needs the root layout and the action buttons, and the debounce timer and the
// shortcuts use busca_, which construirFiltros() creates.
RelatoriosScreen::RelatoriosScreen(TipoRelatorio tipo, RelatoriosScreenDeps deps, QWidget* parent)
    : QWidget(parent), tipo_(tipo), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("relatoriosScreen"));
  setStyleSheet(QStringLiteral("#relatoriosScreen{background:#F1F5F9;}"));
  // The callbacks given to buttons and shortcuts hold the screen weakly; the pointer turns null
  // once the screen is destroyed, and a late call then does nothing.
  QPointer<RelatoriosScreen> self(this);
  // Imprimir and Exportar, in the header, in the footer and by shortcut, all run this one action.
  auto exportar = [self] {
    if (self) self->exportarRelatorio();
  };

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  seletorPeriodo_ = new QToolButton;
  seletorPeriodo_->setObjectName(QStringLiteral("relatorioSeletorPeriodo"));
  seletorPeriodo_->setPopupMode(QToolButton::InstantPopup);
  seletorPeriodo_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  seletorPeriodo_->setStyleSheet(QStringLiteral(
      "QToolButton{background:#FFFFFF;border:1px solid #CBD5E1;border-radius:8px;padding:6px 12px;color:#0F172A;}"));
  auto* menu = new QMenu(seletorPeriodo_);
  // The custom period is left out of this loop because it needs two dates; its entry below opens
  // the pickers instead of setting a period directly.
  for (PeriodoRelatorio p : {PeriodoRelatorio::hoje, PeriodoRelatorio::ultimos7Dias, PeriodoRelatorio::ultimos30Dias,
                             PeriodoRelatorio::esteMes, PeriodoRelatorio::mesAnterior, PeriodoRelatorio::tudo})
    menu->addAction(rsPeriodoRotulo(p), this, [self, p] {
      if (self && self->deps_.relatorios) self->deps_.relatorios->setPeriodo(p);
    });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Personalizado..."), this, [self] {
    if (self) self->abrirSeletorDataCustomizada();
  });
  seletorPeriodo_->setMenu(menu);

  auto* voltarTopo = AppButton::secondary(QStringLiteral("Voltar"), [self] {
    if (self && self->deps_.voltar) self->deps_.voltar();
  });
  voltarTopo->setShortcutLabel(QStringLiteral("ESC"));
  voltarBotoes_ << voltarTopo;
  auto* imprimirTopo = AppButton::secondary(QStringLiteral("Imprimir"), exportar);
  imprimirTopo->setShortcutLabel(QStringLiteral("Ctrl+P"));
  auto* exportarTopo = AppButton::secondary(QStringLiteral("Exportar"), exportar);
  exportarTopo->setShortcutLabel(QStringLiteral("Ctrl+E"));
  // These widgets have no parent yet; montarCabecalho() gives them one. They are kept in a list so
  // that a later header can take over the same buttons.
  acoesCabecalho_ = {seletorPeriodo_, voltarTopo, imprimirTopo, exportarTopo};
  montarCabecalho();

  corpo_ = new QStackedWidget(this);
  // Page 0 is the loading indicator and page 1 the report. redesenhar() and
  // mostrandoCarregamento() rely on these positions.
  corpo_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando dados..."), 32));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  conteudo_ = new QWidget;
  conteudo_->setObjectName(QStringLiteral("relatoriosConteudo"));
  conteudo_->setStyleSheet(QStringLiteral("#relatoriosConteudo{background:#F1F5F9;}"));
  auto* v = new QVBoxLayout(conteudo_);
  v->setContentsMargins(20, 16, 20, 24);
  v->setSpacing(16);
  v->addWidget(construirFiltros());
  v->addWidget(construirKpis());
  cartao_ = new CartaoTabelaRelatorio;
  // The card takes the keyboard focus, not the table inside it, so arrow keys go on working after
  // a redraw has replaced the table.
  cartao_->aoTeclar = [this](QKeyEvent* e) { return teclaTabela(e); };
  v->addWidget(cartao_);
  v->addStretch(1);
  scroll->setWidget(conteudo_);
  corpo_->addWidget(scroll);
  corpo_->setCurrentIndex(1);
  raiz->addWidget(corpo_, 1);

  rodape_ = new QFrame;
  rodape_->setObjectName(QStringLiteral("relatoriosRodape"));
  rodape_->setStyleSheet(QStringLiteral("#relatoriosRodape{background:#FFFFFF;border-top:1px solid #E2E8F0;}"));
  auto* rh = new QHBoxLayout(rodape_);
  rh->setContentsMargins(20, 8, 20, 8);
  rodapeTexto_ = rsRotulo({}, QStringLiteral("color:#475569;"), QStringLiteral("relatoriosRodapeTexto"));
  rh->addWidget(rodapeTexto_, 1);
  auto* voltarPe = AppButton::secondary(QStringLiteral("Voltar"), [self] {
    if (self && self->deps_.voltar) self->deps_.voltar();
  });
  voltarPe->setShortcutLabel(QStringLiteral("ESC"));
  voltarBotoes_ << voltarPe;
  rh->addWidget(voltarPe);
  auto* imprimirPe = AppButton::secondary(QStringLiteral("Imprimir"), exportar);
  imprimirPe->setShortcutLabel(QStringLiteral("Ctrl+P"));
  rh->addWidget(imprimirPe);
  auto* exportarPe = AppButton::secondary(QStringLiteral("Exportar"), exportar);
  exportarPe->setShortcutLabel(QStringLiteral("Ctrl+E"));
  rh->addWidget(exportarPe);
  raiz->addWidget(rodape_);

  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  // Each edit restarts the single shot, so the search goes out 450 ms after the last one: edits at
  // 0, 200 and 400 ms lead to one search at 850 ms, with the text the field has by then.
  debounce_->setInterval(450);
  connect(debounce_, &QTimer::timeout, this, [this] { aplicarBusca(busca_->text()); });

  AppScreenShortcutActions a;
  a.searchFocus = busca_;
  a.onFilters = [self] {
    if (self) AppToast::info(self, QStringLiteral("Todos os filtros avançados já estão visíveis na barra superior."));
  };
  a.onRefresh = [self] {
    if (self && self->deps_.relatorios) self->deps_.relatorios->carregarRelatorioAtual();
  };
  a.onPrint = exportar;
  a.onExport = exportar;
  // This goes through escape(), so with text in the search the first press only clears it. The
  // Voltar buttons leave directly.
  a.onBack = [self] {
    if (self) self->escape();
  };
  atalhos_ = new AppScreenShortcuts(this, a);

  if (deps_.relatorios) iniciar();
}

RelatoriosScreen::~RelatoriosScreen() {
  if (debounce_) debounce_->stop();
  // The Kpi structs are not QObjects, so no parent frees them.
  qDeleteAll(kpis_);
}

// Fills only the dependencies that were not supplied, so an injected provider or back action wins
// over the registry. With no MainLayout above, deps_ stays as it was.
void RelatoriosScreen::resolver() {
  MainLayout* layout = rsLayout(this);
  AppStateRegistry* reg = layout ? layout->registry() : nullptr;
  if (reg) {
    if (!deps_.relatorios) deps_.relatorios = reg->as<RelatorioProvider>(HolderId::relatorio);
    if (!deps_.usuarios) deps_.usuarios = reg->as<UsuarioProvider>(HolderId::usuario);
    if (!deps_.clientes) deps_.clientes = reg->as<ClienteProvider>(HolderId::cliente);
    if (!deps_.formas) deps_.formas = reg->as<FormaPagamentoProvider>(HolderId::formaPagamento);
    if (!deps_.categorias) deps_.categorias = reg->as<CategoriaProvider>(HolderId::categoria);
  }
  if (!deps_.voltar && layout) {
    // The callback does not own the layout, so it holds it weakly and does nothing once the layout
    // is gone.
    QPointer<MainLayout> l(layout);
    deps_.voltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
}

void RelatoriosScreen::iniciar() {
  // Runs once per screen, as a second pass would connect the changed signals twice. Without a
  // report provider it returns before setting the flag, so a later show can try again.
  if (iniciado_ || !deps_.relatorios) return;
  iniciado_ = true;
  // The application's own export and print are put in only where the caller gave none.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  if (!deps_.imprimirVenda)
    deps_.imprimirVenda = [](QWidget* tela, const VendaModel& v) {
      ModalImpressaoExportacao::abrirParaVenda(tela, v, Reimpressao::venda);
    };
  // With no way back the Voltar buttons are hidden, since pressing them would do nothing.
  for (QWidget* b : voltarBotoes_) b->setVisible(static_cast<bool>(deps_.voltar));
  connect(deps_.relatorios, &AppStateHolder::changed, this, [this] { redesenhar(); });
  // The casts bring three provider types to one base for the loop. A provider that is absent gives
  // null, which qobject_cast passes on as null, so it is skipped. Categories are loaded below but
  // fill no combo here, so they are not followed.
  for (QObject* o : {static_cast<QObject*>(deps_.usuarios.data()), static_cast<QObject*>(deps_.clientes.data()),
                     static_cast<QObject*>(deps_.formas.data())})
    if (auto* h = qobject_cast<AppStateHolder*>(o))
      connect(h, &AppStateHolder::changed, this, [this] { preencherCombos(); });
  // The entries go in before the redraw, which selects among them.
  preencherCombos();
  redesenhar();
  QPointer<RelatoriosScreen> self(this);
  // after the first frame: the kind, then the lists behind the filters
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->deps_.relatorios) return;
    // tipo_ is read when the timer fires, so a setTipo() made in the meantime is respected.
    self->deps_.relatorios->setTipoAtivo(self->tipo_);
    if (self->deps_.categorias) self->deps_.categorias->carregarCategorias();
    if (self->deps_.usuarios) self->deps_.usuarios->carregarUsuarios();
    if (self->deps_.clientes) self->deps_.clientes->carregarClientes();
    if (self->deps_.formas) self->deps_.formas->carregarFormas();
  });
}

// Starts the screen on its first show when the constructor could not: resolver() needs the parent
// chain, which may not lead to a MainLayout yet during construction. Later shows skip this through
// iniciado_.
void RelatoriosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iniciado_) return;
  resolver();
  iniciar();
}

// Builds the header for the current tipo_ and puts it in the place of the former one, or at the
// top when there is none yet.
void RelatoriosScreen::montarCabecalho() {
  const TipoRelatorioMeta meta = TipoRelatorioMeta::de(tipo_);
  AppPageHeader::Options h;
  h.title = meta.titulo;
  h.subtitle = meta.breadcrumb;
  // the actions outlive a header rebuilt for another kind
  for (QWidget* w : acoesCabecalho_) w->setParent(this);
  h.extraActions = acoesCabecalho_;
  auto* novo = new AppPageHeader(h, this);
  // The constructor installs a QVBoxLayout as the root layout, which is what makes this cast
  // valid.
  auto* raiz = static_cast<QVBoxLayout*>(layout());
  if (cabecalho_) {
    // replaceWidget() hands the old layout item to the caller, so it is deleted here. The old
    // header widget is not deleted with it and needs its own delete.
    delete raiz->replaceWidget(cabecalho_, novo);
    delete cabecalho_;
  } else {
    raiz->insertWidget(0, novo);
  }
  cabecalho_ = novo;
}

// Switches the report without making a new screen. The header changes at once and the provider on
// the next turn of the event loop; several quick changes all end at the latest kind, because tipo_
// is read when the timer fires.
void RelatoriosScreen::setTipo(TipoRelatorio tipo) {
  if (tipo == tipo_) return;
  tipo_ = tipo;
  // A row index means nothing in the rows of another kind.
  selectedRowIndex_ = -1;
  montarCabecalho();
  QPointer<RelatoriosScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->deps_.relatorios) self->deps_.relatorios->setTipoAtivo(self->tipo_);
  });
}

// Creates the filter widgets and connects them to the provider's setters. Filial and status have
// fixed entries; the vendor, customer and payment combos stay empty here until preencherCombos()
// fills them.
QWidget* RelatoriosScreen::construirFiltros() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("relatorioFiltros"));
  card->setStyleSheet(
      QStringLiteral("#relatorioFiltros{background:#FFFFFF;border:1px solid #E2E8F0;"
                     "border-radius:12px;}"));
  auto* g = new QGridLayout(card);
  g->setContentsMargins(16, 12, 16, 12);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(4);
  QPointer<RelatoriosScreen> self(this);
  // Each logical row takes two grid rows, the label above its field: linha 1 puts the label in
  // grid row 2 and the widget in row 3. That is why the buttons added at row 3, column 3 line up
  // with the second row of fields.
  auto rotulado = [&](int linha, int coluna, const QString& rotulo, QWidget* w, int span = 1) {
    g->addWidget(rsRotulo(rotulo, QStringLiteral("color:#475569;font-size:11px;font-weight:600;")), linha * 2, coluna,
                 1, span);
    g->addWidget(w, linha * 2 + 1, coluna, 1, span);
  };
  campoPeriodo_ = new QToolButton;
  campoPeriodo_->setObjectName(QStringLiteral("relatorioCampoPeriodo"));
  campoPeriodo_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  campoPeriodo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  campoPeriodo_->setStyleSheet(QStringLiteral(
      "QToolButton{background:#F8FAFC;border:1px solid #CBD5E1;border-radius:8px;padding:6px 10px;text-align:left;}"));
  // a box that opens the dates' picker and always shows a period: Enter stops on it and goes on
  // with the period kept, Space, Down or F4 open the picker
  campoPeriodo_->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
  campoPeriodo_->setProperty(AppKeyboardNavigation::kSeletorComValorProperty, true);
  connect(campoPeriodo_, &QToolButton::clicked, this, [self] {
    if (self) self->abrirSeletorDataCustomizada();
  });
  rotulado(0, 0, QStringLiteral("Período"), campoPeriodo_);

  filial_ = rsCombo(card);
  filial_->addItem(QStringLiteral("Todas"), QStringLiteral("Todas"));
  filial_->addItem(QStringLiteral("01 - Matriz"), QStringLiteral("01 - Matriz"));
  rotulado(0, 1, QStringLiteral("Filial"), filial_);
  vendedor_ = rsCombo(card);
  rotulado(0, 2, QStringLiteral("Vendedor"), vendedor_);
  cliente_ = rsCombo(card);
  rotulado(0, 3, QStringLiteral("Cliente"), cliente_);
  forma_ = rsCombo(card);
  rotulado(1, 0, QStringLiteral("Forma de Pagamento"), forma_);
  status_ = rsCombo(card);
  // The upper-case data, not the shown text, is what setStatus() receives and what rsSelecionar()
  // looks up.
  status_->addItem(QStringLiteral("Todos"), QStringLiteral("TODOS"));
  status_->addItem(QStringLiteral("Finalizada"), QStringLiteral("FINALIZADA"));
  status_->addItem(QStringLiteral("Cancelada"), QStringLiteral("CANCELADA"));
  rotulado(1, 1, QStringLiteral("Status"), status_);

  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("relatorioBusca"));
  busca_->setPlaceholderText(QStringLiteral("Digite para pesquisar..."));
  // The field's built-in clear button stays off because the action below does more: it also drops
  // the waiting search and applies the empty one at once.
  busca_->setClearButtonEnabled(false);
  busca_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #CBD5E1;border-radius:8px;padding:6px 8px;}"));
  auto* limpar = busca_->addAction(rsIcone(QStringLiteral("close")), QLineEdit::TrailingPosition);
  limpar->setToolTip(QStringLiteral("Limpar busca"));
  limpar->setVisible(false);
  connect(limpar, &QAction::triggered, this, [this] {
    // clear() emits textChanged but not textEdited, so it does not start the timer. The stop() is
    // for a search still waiting from earlier typing, and the empty text is then applied without
    // delay.
    busca_->clear();
    debounce_->stop();
    aplicarBusca(QString());
  });
  // textEdited comes only from the user's editing, so text changed by code never starts the
  // delayed search.
  connect(busca_, &QLineEdit::textEdited, this, [this, limpar](const QString& t) {
    limpar->setVisible(!t.isEmpty());
    debounce_->start();
  });
  // textChanged also covers changes made by code, such as the clearing in escape(), so the icon is
  // hidden then too.
  connect(busca_, &QLineEdit::textChanged, this, [limpar](const QString& t) { limpar->setVisible(!t.isEmpty()); });
  // Enter and Down in this field are handled by eventFilter().
  busca_->installEventFilter(this);
  rotulado(1, 2, QStringLiteral("Buscar por venda / cliente / produto..."), busca_);

  auto* botoes = new QHBoxLayout;
  auto* mais = AppButton::secondary(QStringLiteral("Mais Filtros"), [self] {
    if (self) AppToast::info(self, QStringLiteral("Todos os filtros avançados já estão visíveis na barra superior."));
  });
  mais->setIconName(QStringLiteral("filter_list"));
  mais->setShortcutLabel(QStringLiteral("F4"));
  botoes->addWidget(mais);
  auto* atualizar = AppButton::primary(QStringLiteral("Atualizar"), [self] {
    if (!self || !self->deps_.relatorios) return;
    // The text is sent now, so the waiting timer is stopped to avoid sending the same search
    // again.
    self->debounce_->stop();
    self->deps_.relatorios->setBuscaTexto(self->busca_->text());
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  botoes->addWidget(atualizar);
  g->addLayout(botoes, 3, 3);

  // Joins a combo to one setter, passing the entry's data. It listens to activated, which Qt emits
  // for a choice by the user and not for setCurrentIndex(), so a selection made by redesenhar()
  // does not return to the provider as a new filter.
  auto ligar = [this](QComboBox* c, void (RelatorioProvider::*setter)(const QString&)) {
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, c, setter](int i) {
      if (i < 0 || !deps_.relatorios) return;
      (deps_.relatorios->*setter)(c->itemData(i).toString());
    });
  };
  ligar(filial_, &RelatorioProvider::setFilial);
  ligar(vendedor_, &RelatorioProvider::setVendedor);
  ligar(cliente_, &RelatorioProvider::setCliente);
  ligar(forma_, &RelatorioProvider::setFormaPagamento);
  ligar(status_, &RelatorioProvider::setStatus);
  for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
  return card;
}

// Creates the KPI cards with placeholder values. The order of defs fixes each card's place in
// kpis_, and redesenhar() pairs its values with the cards by that index, so a card added or moved
// here needs the same change there.
QWidget* RelatoriosScreen::construirKpis() {
  auto* linha = new QWidget;
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(14);
  struct Def {
    QString titulo, legenda, icone;
    QColor cor;
    int alfaFundo;
  };
  const QList<Def> defs = {
      {QStringLiteral("Total de Vendas"), QStringLiteral("no período selecionado"), QStringLiteral("shopping_cart"),
       QColor(0x02, 0x84, 0xC7), 26},
      {QStringLiteral("Faturamento Bruto"), QStringLiteral("em relação ao período anterior"),
       QStringLiteral("payments"), QColor(0x25, 0x63, 0xEB), 26},
      {QStringLiteral("Ticket Médio"), QStringLiteral("em relação ao período anterior"), QStringLiteral("trending_up"),
       QColor(0x16, 0xA3, 0x4A), 31},
      {QStringLiteral("Margem Média"), QStringLiteral("em relação ao período anterior"), QStringLiteral("percent"),
       QColor(0x0E, 0x38, 0x93), 31},
  };
  for (const Def& d : defs) {
    auto* k = new Kpi;
    k->cor = d.cor;
    // The icon's background is the card's colour at low opacity: an alpha of 26 out of 255 is
    // about 10%, and 31 about 12%.
    k->fundoIcone = QColor(d.cor.red(), d.cor.green(), d.cor.blue(), d.alfaFundo);
    k->frame = new QFrame;
    k->frame->setObjectName(QStringLiteral("relatorioKpi"));
    k->frame->setAttribute(Qt::WA_Hover);
    // The pointer entering or leaving the card is handled in eventFilter(), which restyles it.
    k->frame->installEventFilter(this);
    auto* v = new QVBoxLayout(k->frame);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(6);
    k->icone = new QLabel(MaterialIcons::glyph(d.icone));
    k->icone->setFont(MaterialIcons::font(22));
    k->icone->setAlignment(Qt::AlignCenter);
    k->icone->setFixedSize(44, 44);
    v->addWidget(k->icone);
    v->addWidget(rsRotulo(d.titulo, QStringLiteral("color:#64748B;font-weight:600;")));
    k->valor = rsRotulo(QStringLiteral("0"), QStringLiteral("color:#0F172A;font-size:24px;font-weight:800;"));
    v->addWidget(k->valor);
    auto* lh = new QHBoxLayout;
    k->variacao = rsRotulo({}, {});
    lh->addWidget(k->variacao);
    auto* legenda = rsRotulo(d.legenda, QStringLiteral("color:#94A3B8;font-size:11px;"));
    // With Ignored the layout may make the caption narrower than its text, so the captions do not
    // force the row of cards wider than the page.
    legenda->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lh->addWidget(legenda, 1);
    v->addLayout(lh);
    h->addWidget(k->frame, 1);
    kpis_ << k;
  }
  for (Kpi* k : kpis_) {
    k->frame->setStyleSheet(
        QStringLiteral("#relatorioKpi{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
    // HexArgb keeps the alpha of the background, which the plain name() would drop. The radius of
    // 22 is half of the 44 px side, making the icon's box a circle.
    k->icone->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:22px;")
                                .arg(k->fundoIcone.name(QColor::HexArgb), k->cor.name()));
  }
  return linha;
}

// Serves two kinds of watched object: the search field, whose Enter and Down lead to the table,
// and the KPI frames, which get their hover look. Only handled search keys are consumed; hover
// events still go on to the base class.
bool RelatoriosScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == busca_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool temLinhas = deps_.relatorios && totalItensParaTipo(*deps_.relatorios) > 0;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Enter searches at once, and stopping the timer keeps the same text from being sent a
      // second time.
      debounce_->stop();
      aplicarBusca(busca_->text());
      if (temLinhas) {
        selecionar(0);
        cartao_->setFocus(Qt::OtherFocusReason);
      }
      return true;
    }
    // Down moves to the first row without touching a search that is still waiting. With no rows
    // the key is left to the field.
    if (k->key() == Qt::Key_Down && temLinhas) {
      selecionar(0);
      cartao_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  for (Kpi* k : kpis_) {
    if (watched != k->frame) continue;
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      const bool sobre = event->type() == QEvent::Enter;
      // Both states add up to 3 px of vertical margin, 0 above and 3 below under the pointer and
      // the reverse without it. Going from one to the other shifts the card by 3 px and keeps its
      // height.
      k->frame->setStyleSheet(QStringLiteral("#relatorioKpi{background:#FFFFFF;border:1px solid %1;border-radius:12px;"
                                             "margin-top:%2px;margin-bottom:%3px;}")
                                  .arg(sobre ? k->cor.name() : QStringLiteral("#E2E8F0"))
                                  .arg(sobre ? 0 : 3)
                                  .arg(sobre ? 3 : 0));
      k->icone->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:22px;")
                                  .arg(sobre ? k->cor.name() : k->fundoIcone.name(QColor::HexArgb),
                                       sobre ? QStringLiteral("#FFFFFF") : k->cor.name()));
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Refills the combos whose entries come from other providers, at the start and whenever one of
// those providers changes. Clearing a combo loses its selection, so the choice is set again at the
// end from the report provider, which holds the real filter. The blockers keep the steps in
// between from being signalled.
void RelatoriosScreen::preencherCombos() {
  auto* p = deps_.relatorios.data();
  {
    const QSignalBlocker b(vendedor_);
    vendedor_->clear();
    vendedor_->addItem(QStringLiteral("Todos"), QStringLiteral("TODOS"));
    // The name is shown and the id is the data, so two vendors with the same name remain distinct
    // filters.
    if (deps_.usuarios)
      for (const auto& u : deps_.usuarios->usuarios()) vendedor_->addItem(u.nome, u.id);
  }
  {
    const QSignalBlocker b(cliente_);
    cliente_->clear();
    cliente_->addItem(QStringLiteral("Todos"), QStringLiteral("TODOS"));
    if (deps_.clientes) {
      const auto& lista = deps_.clientes->clientesCarregados();
      // At most the first 50 loaded customers are listed, which keeps the combo short.
      for (int i = 0; i < lista.size() && i < 50; ++i) cliente_->addItem(lista[i].nome, lista[i].id);
    }
  }
  {
    const QSignalBlocker b(forma_);
    forma_->clear();
    forma_->addItem(QStringLiteral("Todas"), QStringLiteral("TODAS"));
    for (const QString& f : {QStringLiteral("Dinheiro"), QStringLiteral("PIX"), QStringLiteral("Cartão de Crédito"),
                             QStringLiteral("Cartão de Débito")})
      forma_->addItem(f, f);
    // a loaded method named like a fixed entry is not listed twice
    if (deps_.formas)
      for (const auto& f : deps_.formas->formas())
        if (forma_->findData(f.nome) < 0) forma_->addItem(f.nome, f.nome);
  }
  if (p) {
    rsSelecionar(vendedor_, p->vendedorId());
    rsSelecionar(cliente_, p->clienteId());
    rsSelecionar(forma_, p->formaPagamento());
  }
}

// When both dates are set the range is shown, whatever the period is; the period's name is used
// only if one of them is absent.
QString RelatoriosScreen::textoPeriodo(const RelatorioProvider& p) {
  if (p.dataInicio() && p.dataFim())
    return DateFormatter::formatDate(*p.dataInicio()) + QStringLiteral(" - ") + DateFormatter::formatDate(*p.dataFim());
  return rsPeriodoRotulo(p.periodo());
}

QString RelatoriosScreen::textoPeriodo() const {
  return deps_.relatorios ? textoPeriodo(*deps_.relatorios) : QString();
}

QString RelatoriosScreen::textoRodape() const { return rodapeTexto_->text(); }

// Two texts for each card, the value at 2i and the variation at 2i + 1, so the value of Ticket
// Médio, the third card, is at index 4.
QStringList RelatoriosScreen::textosKpi() const {
  QStringList t;
  for (const Kpi* k : kpis_) t << k->valor->text() << k->variacao->text();
  return t;
}

bool RelatoriosScreen::mostrandoCarregamento() const { return corpo_->currentIndex() == 0; }

// Brings the widgets in line with the provider and runs on each of its changes. It only reads the
// provider; the combos are set through rsSelecionar(), so nothing here triggers another change.
void RelatoriosScreen::redesenhar() {
  auto* p = deps_.relatorios.data();
  if (!p) return;
  const QString periodo = textoPeriodo(*p);
  seletorPeriodo_->setText(periodo);
  campoPeriodo_->setText(periodo);
  rsSelecionar(filial_, p->filialId());
  rsSelecionar(vendedor_, p->vendedorId());
  rsSelecionar(cliente_, p->clienteId());
  rsSelecionar(forma_, p->formaPagamento());
  rsSelecionar(status_, p->status());

  const RelatorioKpis& k = p->kpis();
  // One value per card, in the order of construirKpis(). The margin is shown only when
  // visao().lucroDaVenda is true; otherwise a dash takes its place and the card stays.
  const QStringList valores = {
      QString::number(k.totalVendas), CurrencyFormatter::formatCentavos(k.faturamentoCentavos),
      CurrencyFormatter::formatCentavos(k.ticketMedioCentavos),
      p->visao().lucroDaVenda ? RelatorioFormato::margemKpi(k.margemMedia) : QStringLiteral("\u2014")};
  const QList<double> variacoes = {k.variacaoVendas, k.variacaoFaturamento, k.variacaoTicketMedio, 0.0};
  // valores and variacoes must be at least as long as kpis_, since the card's position indexes
  // both.
  for (int i = 0; i < kpis_.size(); ++i) {
    kpis_[i]->valor->setText(valores[i]);
    kpis_[i]->variacao->setText(rsVariacao(variacoes[i]));
    kpis_[i]->variacao->setStyleSheet(variacoes[i] >= 0
                                          ? QStringLiteral("color:#16A34A;font-weight:700;font-size:11px;")
                                          : QStringLiteral("color:#DC2626;font-weight:700;font-size:11px;"));
  }

  const bool carregando = p->isLoading();
  corpo_->setCurrentIndex(carregando ? 0 : 1);
  // The footer's count describes the table, so it is hidden together with it while loading.
  rodape_->setVisible(!carregando);
  const int n = totalItensParaTipo(*p);
  rodapeTexto_->setText(n == 0 ? QStringLiteral("Nenhum registro a exibir")
                               : QStringLiteral("Todos os ") + QString::number(n) +
                                     QStringLiteral(" registros carregados"));
  // No table is built behind the loading page; the redraw that finds loading finished builds it.
  if (!carregando) redesenharTabela();
}

// Puts either a new table or the empty message into the card. It uses the provider unchecked, so
// it must be called only after a null check such as the one in redesenhar().
void RelatoriosScreen::redesenharTabela() {
  auto* p = deps_.relatorios.data();
  const TabelaRelatorioMontada t = montarTabelaRelatorio(*p);
  if (t.linhas.isEmpty()) {
    // With no table on screen, a null tabela_ makes selecionar() only record the index.
    tabela_ = nullptr;
    EmptyState::Options o;
    o.icon = QStringLiteral("inbox");
    o.title = t.mensagemVazia;
    o.subtitle = QStringLiteral("Ajuste os filtros ou o período selecionado.");
    auto* vazio = new EmptyState(o);
    vazio->setObjectName(QStringLiteral("relatorioVazio"));
    vazio->setMinimumHeight(260);
    cartao_->setConteudo(vazio);
    return;
  }
  tabela_ = new TabelaRelatorio(t.colunas);
  tabela_->setLinhas(t.linhas);
  // A new table knows no selection, so the index kept by the screen is given to it.
  tabela_->setSelecionada(selectedRowIndex_);
  connect(tabela_, &TabelaRelatorio::linhaClicada, this, [this](int i) {
    selecionar(i);
    // With the focus on the card, the arrow keys go on from the row just clicked.
    cartao_->setFocus(Qt::MouseFocusReason);
    // Row i of the table is taken as entry i of vendas(), so the two must keep the same order.
    // Kinds that do not show sales only get the selection, and the size check guards at().
    if (tipoMostraVendas(deps_.relatorios->tipoAtivo()) && i < deps_.relatorios->vendas().size())
      mostrarDetalhesVenda(deps_.relatorios->vendas().at(i));
  });
  cartao_->setConteudo(tabela_);
}

// Records the row and marks it in the table if there is one; nothing is opened. An index of -1
// means no row, and no range is checked here, so callers pass a valid index.
void RelatoriosScreen::selecionar(int indice) {
  selectedRowIndex_ = indice;
  if (tabela_) tabela_->setSelecionada(indice);
}

// Keyboard movement over the rows. It returns true for a key it has used and false for the rest.
bool RelatoriosScreen::teclaTabela(QKeyEvent* e) {
  if (!deps_.relatorios) return false;
  const int n = totalItensParaTipo(*deps_.relatorios);
  // Without this return, n - 1 would be -1 below and std::clamp would get an upper bound under its
  // lower one, which is undefined.
  if (n == 0) return false;
  switch (e->key()) {
    case Qt::Key_Down:
      // With nothing selected, -1 + 1 gives row 0. On the last of 5 rows, 5 is clamped back to 4.
      // An index left from a longer list is also brought into range: 9 with 3 rows left becomes 2.
      selecionar(std::clamp(selectedRowIndex_ + 1, 0, n - 1));
      return true;
    case Qt::Key_Up:
      // Up on the first row returns to the search field, the reverse of Down there. With nothing
      // selected, -2 is clamped to row 0 instead.
      if (selectedRowIndex_ == 0) {
        busca_->setFocus(Qt::OtherFocusReason);
        return true;
      }
      selecionar(std::clamp(selectedRowIndex_ - 1, 0, n - 1));
      return true;
    case Qt::Key_Home:
      selecionar(0);
      return true;
    case Qt::Key_End:
      selecionar(n - 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ativarLinhaSelecionada();
      return true;
    default:
      return false;
  }
}

// The keyboard's counterpart of clicking a row: it opens the sale for the sales kinds and does
// nothing for the others. The size check is needed because the selected index can outlive the list
// it was chosen in.
void RelatoriosScreen::ativarLinhaSelecionada() {
  if (selectedRowIndex_ < 0 || !deps_.relatorios) return;
  if (tipoMostraVendas(deps_.relatorios->tipoAtivo()) && selectedRowIndex_ < deps_.relatorios->vendas().size())
    mostrarDetalhesVenda(deps_.relatorios->vendas().at(selectedRowIndex_));
}

void RelatoriosScreen::aplicarBusca(const QString& texto) {
  if (deps_.relatorios) deps_.relatorios->setBuscaTexto(texto);
}

// Goes back in two steps: while the search has text, it is cleared and the empty search applied at
// once; with the field already empty, the screen is left. stop() drops a search still waiting from
// earlier typing.
void RelatoriosScreen::escape() {
  if (!busca_->text().isEmpty()) {
    busca_->clear();
    debounce_->stop();
    aplicarBusca(QString());
    return;
  }
  if (deps_.voltar) deps_.voltar();
}

void RelatoriosScreen::exportarRelatorio() {
  // Unless it was injected, deps_.exportar is empty until iniciar() has run, so an earlier
  // shortcut does nothing.
  if (!deps_.relatorios || !deps_.exportar) return;
  deps_.exportar(this, listagemRelatorio(*deps_.relatorios));
}

// Opens the details of one sale row, with a print action that first reads the complete sale by its
// id, since the row is only a listing item. A sale that is found is printed; if none is found, the
// whole listing is exported instead.
void RelatoriosScreen::mostrarDetalhesVenda(const RelatorioVendaDetalheItem& linha) {
  QPointer<RelatoriosScreen> self(this);
  auto obter = deps_.obterVenda;
  // The print action has to reach a dialog that is created only after it, so both share this
  // pointer, which is filled by the assignment from abrir().
  auto* dialogo = new QPointer<DetalhesVendaRelatorioDialog>;
  auto imprimir = [self, obter, id = linha.id, dialogo] {
    if (*dialogo) (*dialogo)->close();
    if (!self) return;
    // An injected reader is preferred; otherwise a repository is built for this single read. Its
    // outbox is static, so the address stored in the dependencies stays valid for as long as the
    // repository uses it.
    auto leitura = obter ? obter : [](const QString& vid) -> std::optional<VendaModel> {
      static OutboxNulo nulo;
      VendaRepository::Dependencias d;
      d.outbox = &nulo;
      return VendaRepository(d).getById(vid);
    };
    // The read captures only the reader and the id, by value, and touches no widget. The screen
    // may be closed before the result arrives, so the second callback checks self first.
    runInBackground<std::optional<VendaModel>>(
        self, [leitura, id] { return leitura(id); },
        [self](std::optional<VendaModel> venda, std::exception_ptr erro) {
          if (!self) return;
          // A failed read is not treated as a sale that was not found: it is logged and nothing is
          // printed or exported.
          if (erro) {
            Log::warn(QStringLiteral("[Relatorios] Erro ao carregar a venda para impressão: ") +
                      describeException(erro));
            return;
          }
          if (venda)
            self->deps_.imprimirVenda(self, *venda);
          else
            self->exportarRelatorio();
        });
  };
  *dialogo = DetalhesVendaRelatorioDialog::abrir(this, linha, imprimir, deps_.obterVenda);
  connect(*dialogo, &QObject::destroyed, this, [dialogo] { delete dialogo; });
}

// Asks for the start and then the end in two pickers, one opened from the other's answer. The
// provider is told only when both dates are known, so cancelling either picker keeps the current
// period.
void RelatoriosScreen::abrirSeletorDataCustomizada() {
  auto* p = deps_.relatorios.data();
  if (!p) return;
  QPointer<RelatoriosScreen> self(this);
  const QDateTime inicial = p->dataInicio().value_or(QDateTime::currentDateTime());
  showCustomDatePicker(this, inicial, [self](std::optional<QDateTime> inicio) {
    // The screen or the provider may have gone while the picker was open, so both are checked
    // again after each answer.
    if (!inicio || !self || !self->deps_.relatorios) return;
    // The second picker begins at the current end date or, if there is none, at the start just
    // chosen.
    const QDateTime fimInicial = self->deps_.relatorios->dataFim().value_or(*inicio);
    showCustomDatePicker(
        self, fimInicial,
        [self, inicio](std::optional<QDateTime> fim) {
          if (!fim || !self || !self->deps_.relatorios) return;
          // Only the dates are passed on; the time of day is dropped.
          self->deps_.relatorios->setDatasCustomizadas(inicio->date(), fim->date());
        },
        *inicio);
  });
}

QString RelatoriosScreen::tituloCabecalho() const {
  // A null header casts to null and gives an empty title.
  auto* h = qobject_cast<AppPageHeader*>(cabecalho_.data());
  return h ? h->title() : QString();
}
