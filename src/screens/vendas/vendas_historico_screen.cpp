/*
 * Shows past sales as a filtered, paged list and opens one of them at a time on a detail page with
 * its returns, cancellation, printing and fiscal documents. The screen is a stack holding a
 * loading view plus the list or the detail, and it gives each page a copy of deps_. The list turns
 * its chips and search text into one filter for the sales provider and redraws when the provider
 * signals a change. The detail page reads its sale, fiscal summary and company together, then
 * rebuilds its whole body from those fields, so its actions reload or redraw instead of editing
 * widgets. When no provider is handed in, the screen looks for one among its parents at the first
 * show and builds the list again with it.
 */
#include "screens/vendas/vendas_historico_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/registro_codigo_helper.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/venda_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "screens/fiscal/nfe_emissao_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screens/vendas/devolucao_venda_acoes.h"
#include "screens/vendas/documento_fiscal_xml_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/printing/export_service.h"
#include "services/vendas/vendas_historico_regras.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"
#include "widgets/form/app_search_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace VH = VendasHistorico;

namespace {

// HexRgb drops the alpha channel and gives the "#rrggbb" form used in style sheets and in the HTML
// colour marks; QColor(0xDC, 0x26, 0x26) becomes "#dc2626".
QString corCss(const QColor& c) { return c.name(QColor::HexRgb); }

// The text format is not set here, so a caller that puts markup in the text sets Qt::RichText on
// the label itself and escapes the data it mixes in, as conteudo() does for payment names.
QLabel* vhRotulo(const QString& texto, const QString& css = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  return l;
}

// Gives back the frame to place and, through corpo, the frame's own layout, which already holds
// the title row, so what the caller adds lands under the title. corpo is written without a test
// and must point to a variable. conteudo() passes the same variable for each card, so after each
// call it refers to the newest one.
QFrame* vhCartao(const QString& titulo, QVBoxLayout** corpo, QWidget* extra = nullptr) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("vendaCartao"));
  // The rule is tied to the object name because a style without a selector would also reach the
  // child labels and draw the border around each of them. The other named frames in the detail
  // page follow the same pattern.
  f->setStyleSheet(QStringLiteral("#vendaCartao{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(8);
  auto* h = new QHBoxLayout;
  h->addWidget(vhRotulo(titulo, QStringLiteral("font-weight:700;font-size:14px;color:#0F172A;")), 1);
  if (extra) h->addWidget(extra);
  v->addLayout(h);
  *corpo = v;
  return f;
}

// Lays out a label on the left and a right-aligned value, with sub in small type under the value
// when it is not empty. An empty cssValor selects the default dark, semi-bold style. The label is
// added before the value and so is the first QLabel child, which conteudo() counts on when it
// looks it up with findChild.
QWidget* vhLinhaValor(const QString& rotulo, const QString& valor, const QString& cssValor = {},
                      const QString& sub = {}) {
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(vhRotulo(rotulo, QStringLiteral("color:#475569;")), 0, 0);
  auto* v = vhRotulo(valor, cssValor.isEmpty() ? QStringLiteral("color:#0F172A;font-weight:600;") : cssValor);
  v->setAlignment(Qt::AlignRight);
  g->addWidget(v, 0, 1);
  if (!sub.isEmpty()) {
    auto* s = vhRotulo(sub, QStringLiteral("color:#94A3B8;font-family:monospace;font-size:11px;"));
    s->setAlignment(Qt::AlignRight);
    g->addWidget(s, 1, 1);
  }
  g->setColumnStretch(0, 1);
  return w;
}

// The search begins at w itself and stops at the first MainLayout found: if that one has no
// registry the answer is null, and no layout further up is tried. A widget not yet placed under a
// MainLayout also gets null.
VendaProvider* vhProvider(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p))
      return layout->registry() ? layout->registry()->as<VendaProvider>(HolderId::venda) : nullptr;
  return nullptr;
}

// Formats the moment it is given, not the current one, after converting it to local time.
QString vhAgoraTexto(const QDateTime& d) { return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// Only exactly one takes the singular: 1 gives "1 produto", while 0 gives "0 produtos" and 3 gives
// "3 produtos".
QString vhPlural(qsizetype n, const QString& um, const QString& varios) {
  return QString::number(n) + QLatin1Char(' ') + (n == 1 ? um : varios);
}

}  // namespace

// ---------------------------------------------------------------- list page

VendasListPage::VendasListPage(VendasHistoricoDeps deps, std::function<void(const VendaModel&)> abrir, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), abrir_(std::move(abrir)) {
  // The callbacks below are kept by the header, the bar, the table and the date picker, and the
  // screen replaces this page while the program runs. The QPointer turns null when the page is
  // destroyed, so a late call does nothing.
  QPointer<VendasListPage> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Vendas");
  h.subtitle = QStringLiteral("Vendas  >  Histórico de Transações");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  // Print and export share one action: both go through exportar(), which hands the whole filtered
  // listing to the export service.
  h.onExport = h.onPrint;
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->aplicarFiltros();
  });
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  atualizar->setIconName(QStringLiteral("refresh"));
  h.extraActions = {atualizar};

  // This host stays in place for the life of the page. redesenhar() throws away the summary cards
  // and adds new ones to its layout, so the page around them need not be rebuilt.
  auto* resumoHost = new QWidget;
  resumoBox_ = new QVBoxLayout(resumoHost);
  resumoBox_->setContentsMargins(0, 0, 0, 0);

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("F1 - Buscar venda por número, cliente ou período...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->definirBusca(t);
  };
  // This also sets the three chip pointers, so it has to run before the first redesenhar(), which
  // writes the current choices on them.
  b.filters = construirFiltros();
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  // The returned function keeps only the pointer k, so the key must be a string literal or
  // something else that lives as long as the table. The keys must match those redesenhar() writes
  // into each row; a key missing from the row gives an empty cell, not an error.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  auto cor = [](const char* k) {
    return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).value<QColor>(); };
  };
  // In VENDA, DATA / HORA, FORMA DE PAGAMENTO and TOTAL the text may hold a line break, with the
  // second line carrying the operator, the time, the payment subtitle or the returned amount.
  t.columns = {
      AppDataColumn{QStringLiteral("VENDA"), 3, {}, Qt::AlignLeft, {}, {}, campo("venda"), cor("vendaCor")},
      AppDataColumn{QStringLiteral("DATA / HORA"), 3, {}, Qt::AlignLeft, {}, {}, campo("data")},
      AppDataColumn{
          QStringLiteral("FORMA DE PAGAMENTO"), 4, {}, Qt::AlignLeft, {}, {}, campo("pagamento"), cor("pagamentoCor")},
      AppDataColumn{
          QStringLiteral("DESCONTOS"), 2, {}, Qt::AlignRight, {}, {}, campo("descontos"), cor("descontosCor")},
      AppDataColumn{QStringLiteral("STATUS"), 1, 130.0, Qt::AlignCenter, {}, {}, campo("status"), cor("statusCor")},
      AppDataColumn{QStringLiteral("TOTAL"), 1, 150.0, Qt::AlignRight, {}, {}, campo("total"), cor("totalCor")},
      AppDataColumn{QStringLiteral("AÇÕES"),
                    1,
                    80.0,
                    Qt::AlignCenter,
                    {},
                    {},
                    {},
                    {},
                    {AppRowAction{QStringLiteral("visibility"), QStringLiteral("Visualizar Detalhes"),
                                  [self](int i) {
                                    if (self && i >= 0 && i < self->listadas_.size())
                                      self->abrir_(self->listadas_.at(i));
                                  }}}},
  };
  t.emptyIcon = QStringLiteral("receipt_long");
  t.emptyTitle = QStringLiteral("Nenhuma venda encontrada");
  t.emptySubtitle = QStringLiteral("As vendas realizadas no PDV aparecerão aqui.");
  t.itemLabel = QStringLiteral("vendas registradas");
  t.itemLabelSingular = QStringLiteral("venda registrada");
  t.itemFeminino = true;
  // Asks the provider for the next page under the filter it already has; the new rows arrive
  // through its changed signal and not through a return value.
  t.onLoadMore = [self] {
    if (self && self->deps_.vendas) self->deps_.vendas->carregarMaisVendas();
  };
  // The index is a position in listadas_, which redesenhar() refills in the same order as the
  // table rows. The range test drops a tap that refers to a longer list shown before.
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->listadas_.size()) self->abrir_(self->listadas_.at(i));
  };
  tabela_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumoHost;
  p.actionBar = barra_;
  p.body = tabela_;
  p.onRefresh = AppAction([self] {
    if (self) self->aplicarFiltros();
  });
  page_ = new AppListPage(p, this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(page_);

  // Loads started anywhere, further pages and late totals all come back through this signal. A
  // page built without a provider is not connected afterwards, which is why the screen builds a
  // new list once it has found one.
  if (deps_.vendas) connect(deps_.vendas.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  // Draws what the provider holds at this moment without asking for a read; the screen decides
  // when to load.
  redesenhar();
}

// The caption is stored as a property because redesenhar() rewrites the button text each time as
// caption, line break and current choice, for example "Status" over "Cancelada". Reading it back
// from the text would mix it with the old choice.
QToolButton* VendasListPage::chip(const QString& legenda) {
  auto* b = new QToolButton;
  b->setPopupMode(QToolButton::InstantPopup);
  b->setProperty("legenda", legenda);
  b->setStyleSheet(
      QStringLiteral("QToolButton{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;"
                     "padding:4px 10px;color:#0F172A;text-align:left;}"));
  b->setMenu(new QMenu(b));
  return b;
}

QWidget* VendasListPage::construirFiltros() {
  QPointer<VendasListPage> self(this);
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  chipPeriodo_ = chip(QStringLiteral("Período"));
  const QList<QPair<QString, QString>> periodos = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Períodos")},
                                                   {QStringLiteral("HOJE"), QStringLiteral("Hoje")},
                                                   {QStringLiteral("ONTEM"), QStringLiteral("Ontem")},
                                                   {QStringLiteral("7DIAS"), QStringLiteral("Últimos 7 dias")},
                                                   {QStringLiteral("MES"), QStringLiteral("Este mês")}};
  // The init capture copies valor into the lambda: a structured binding cannot be captured by
  // plain name in C++17, and a reference to the local list would dangle once this method returns.
  for (const auto& [valor, texto] : periodos)
    chipPeriodo_->menu()->addAction(texto, this, [this, valor = valor] { escolherPeriodo(valor); });
  chipPeriodo_->menu()->addAction(QStringLiteral("Escolher no calendário..."), this, [self] {
    if (!self) return;
    // The calendar opens on the day picked last time, or on today when none was picked. Closing it
    // without a day gives an empty answer and leaves the current filter alone.
    const QDate inicial = self->dia_.value_or(QDate::currentDate());
    showCustomDatePicker(self, QDateTime(inicial, QTime(0, 0)), [self](std::optional<QDateTime> d) {
      if (self && d) self->escolherDia(d->date());
    });
  });
  chipStatus_ = chip(QStringLiteral("Status"));
  const QList<QPair<QString, QString>> status = {
      {QStringLiteral("TODOS"), QStringLiteral("Todos os Status")},
      {QStringLiteral("FINALIZADA"), QStringLiteral("Finalizada")},
      {QStringLiteral("DEVOLUCOES"), QStringLiteral("Com Estornos / Devoluções")},
      {QStringLiteral("CANCELADA"), QStringLiteral("Cancelada")},
      {QStringLiteral("EM_ABERTO"), QStringLiteral("Rascunho (Em Aberto)")},
      {QStringLiteral("SUSPENSA"), QStringLiteral("Em Espera (Suspensa)")},
      {QStringLiteral("NFCE_NAO_EMITIDA"), QStringLiteral("NFC-e Não Emitida")}};
  for (const auto& [valor, texto] : status)
    chipStatus_->menu()->addAction(texto, this, [this, valor = valor] { escolherStatus(valor); });
  chipPagamento_ = chip(QStringLiteral("Pagamento"));
  // The methods seen in the loaded sales; rebuilt each time the menu opens.
  connect(chipPagamento_->menu(), &QMenu::aboutToShow, this, [this] {
    QMenu* m = chipPagamento_->menu();
    // clear() also deletes the actions this menu created, so opening it again and again does not
    // pile up old entries.
    m->clear();
    m->addAction(QStringLiteral("Todos os Pagamentos"), this, [this] { escolherPagamento(QStringLiteral("TODOS")); });
    QStringList vistos;
    if (deps_.vendas)
      for (const VendaModel& v : deps_.vendas->vendas())
        for (const auto& p : v.pagamentos) {
          // A payment is identified by its id, or by its name when it has no id. redesenhar() uses
          // the same rule to turn the chosen value back into a name, so the two must change
          // together. Payments that share an id give one entry, named after the first one met.
          const QString id = p.formaPagamentoId.value_or(p.formaPagamentoNome);
          if (vistos.contains(id)) continue;
          vistos << id;
          const auto e = VH::estiloPagamento(p.formaPagamentoNome, deps_.corPrimaria);
          QPixmap px(10, 10);
          px.fill(e.cor);
          m->addAction(QIcon(px), p.formaPagamentoNome, this, [this, id] { escolherPagamento(id); });
        }
  });
  // A click resets the period, status, payment and search and then reloads; the choices themselves
  // are made in the three menus beside it.
  auto* filtros = AppButton::secondary(QStringLiteral("Filtros"), [self] {
    if (self) self->limparFiltros();
  });
  filtros->setIconName(QStringLiteral("filter_alt"));
  h->addWidget(chipPeriodo_);
  h->addWidget(chipStatus_);
  h->addWidget(chipPagamento_);
  h->addWidget(filtros);
  return w;
}

// Uses the same clock as aplicarFiltros(), deps_.agora when given and the system time otherwise,
// so the text on the chip and the limits of the query are worked out from the same notion of
// today.
QString VendasListPage::textoPeriodo() const {
  return VH::textoPeriodo(periodo_, deps_.agora ? deps_.agora() : QDateTime::currentDateTime(), dia_);
}

void VendasListPage::escolherPeriodo(const QString& periodo) {
  periodo_ = periodo;
  aplicarFiltros();
}

// PERSONALIZADA is not in the menu and is set only here, together with its day. Both are stored
// before the reload because aplicarFiltros() reads them at once. Choosing another period later
// leaves dia_ as it is, so the calendar opens on it again.
void VendasListPage::escolherDia(const QDate& dia) {
  dia_ = dia;
  periodo_ = QStringLiteral("PERSONALIZADA");
  aplicarFiltros();
}

void VendasListPage::escolherStatus(const QString& status) {
  status_ = status;
  aplicarFiltros();
}

void VendasListPage::escolherPagamento(const QString& pagamento) {
  pagamento_ = pagamento;
  aplicarFiltros();
}

void VendasListPage::definirBusca(const QString& texto) {
  // Spaces at the ends do not change the query, so going from "ana" to "ana " keeps the typed text
  // but starts no new read.
  if (texto.trimmed() == busca_.trimmed()) {
    busca_ = texto;
    return;
  }
  busca_ = texto;
  aplicarFiltros();
}

void VendasListPage::limparFiltros() {
  periodo_ = status_ = pagamento_ = QStringLiteral("TODOS");
  // The stored text is emptied before the field. If clearing the field reports an empty search,
  // definirBusca() then finds nothing changed and returns, and the single reload is the one at the
  // end of this method.
  busca_.clear();
  if (barra_ && barra_->searchField()) barra_->searchField()->clear();
  aplicarFiltros();
}

// Each filter change ends here. The method builds a fresh filter from the page's fields, so a
// restriction that was lifted simply stays unset. It redraws even without a provider, so the chips
// still show the new choice.
void VendasListPage::aplicarFiltros() {
  const QDateTime agora = deps_.agora ? deps_.agora() : QDateTime::currentDateTime();
  const VH::Limites l = VH::limitesPeriodo(periodo_, agora, dia_);
  // the whole filter goes to the database: the list, its pages and every card read the same sales
  FiltroVendas f;
  f.dataInicio = l.inicio;
  f.dataFim = l.fim;
  f.comDevolucao = status_ == QStringLiteral("DEVOLUCOES");
  f.nfceNaoEmitida = status_ == QStringLiteral("NFCE_NAO_EMITIDA");
  // The status is sent only when it is a real one. With "CANCELADA" f.status is "CANCELADA"; with
  // "DEVOLUCOES" only comDevolucao is set, because no sale carries that word as its status and the
  // query would find nothing.
  if (status_ != QStringLiteral("TODOS") && !f.comDevolucao && !f.nfceNaoEmitida) f.status = status_;
  if (!busca_.trimmed().isEmpty()) f.busca = busca_.trimmed();
  if (!pagamento_.isEmpty() && pagamento_ != QStringLiteral("TODOS")) f.pagamento = pagamento_;
  if (deps_.vendas) deps_.vendas->carregarVendas(f);
  redesenhar();
}

// Reads the figures through cartoesDaLista(), so it gives the same "…" as the cards while the
// totals are pending.
QStringList VendasListPage::cartoesTexto() const {
  const auto c = cartoesDaLista();
  return {c.vendasPeriodo.valor, c.vendasPeriodo.subtitulo, c.quantidade.valor,
          c.ticketMedio.valor,   c.estornos.valor,          c.estornos.subtitulo};
}

VH::Cartoes VendasListPage::cartoesDaLista() const {
  // Without a provider the cards are built from an empty summary. The result is a copy, so the
  // placeholders written over it below do not touch the provider's figures, and the colours worked
  // out from the summary stay.
  VH::Cartoes c = VH::cartoes(deps_.vendas ? deps_.vendas->resumo() : ResumoVendas{}, deps_.corPrimaria);
  if (deps_.vendas && deps_.vendas->totaisPendentes()) {
    // the list shows before the totals of the whole filter are summed: no figure until then
    c.vendasPeriodo.valor = QStringLiteral("…");
    c.vendasPeriodo.subtitulo = QStringLiteral("calculando os totais");
    c.ticketMedio.valor = QStringLiteral("…");
    c.quantidade.valor = QStringLiteral("…");
    c.estornos.valor = QStringLiteral("…");
    c.estornos.subtitulo = QStringLiteral("calculando");
  }
  return c;
}

// Unlike the screen, which shows only the pages read so far, this reads each sale the filter
// selects. Either read may throw, and exportar() deals with that. Without a provider the listing
// is empty.
ExportService::Listagem VendasListPage::listagemDoFiltro() {
  if (!deps_.vendas) return VH::listagem({}, {});
  // the cards' totals and the rows of the same filter: every sale it selects, not the pages read
  deps_.vendas->aguardarTotais();
  return VH::listagem(deps_.vendas->resumo(), VH::vendasListadas(deps_.vendas->todasDoFiltro()));
}

void VendasListPage::exportar() {
  ExportService::Listagem l;
  // Only the reading is inside the try. If it fails, the user gets a message and the method
  // returns before the export service is called, so a partial listing is not exported.
  try {
    l = listagemDoFiltro();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[VendasHistorico] exportação: ") + QString::fromUtf8(e.what()));
    AppToast::error(this, QStringLiteral("Não foi possível ler as vendas do filtro para exportar. Tente de novo."));
    return;
  }
  ExportService::exportarListagem(this, l);
}

void VendasListPage::redesenhar() {
  // A named empty list gives carregadas something to refer to when there is no provider, and
  // spares a copy of the loaded sales when there is one.
  const QList<VendaModel> vazias;
  const QList<VendaModel>& carregadas = deps_.vendas ? deps_.vendas->vendas() : vazias;
  // listadas_ decides both the rows and what a click opens. The loop below adds one row for each
  // entry in the same order; skipping or sorting rows there would make a click open another sale.
  listadas_ = VH::vendasListadas(carregadas);

  auto texto = [](QToolButton* b, const QString& t) {
    if (b) b->setText(b->property("legenda").toString() + QStringLiteral("\n") + t);
  };
  texto(chipPeriodo_, textoPeriodo());
  texto(chipStatus_, VH::textoStatus(status_));
  // The chip shows the chosen payment's name, looked up among the loaded sales by id. When no
  // loaded sale uses it, for instance because the filter found nothing, the stored value itself is
  // shown.
  QString pag = QStringLiteral("Todos");
  if (pagamento_ != QStringLiteral("TODOS")) {
    pag = pagamento_;
    for (const VendaModel& v : carregadas)
      for (const auto& p : v.pagamentos)
        if (p.formaPagamentoId.value_or(p.formaPagamentoNome) == pagamento_) pag = p.formaPagamentoNome;
  }
  texto(chipPagamento_, pag);

  const auto c = cartoesDaLista();
  if (resumo_) {
    // out of the tree at once, so nothing finds the old one; deleted once its events are done
    resumo_->hide();
    resumo_->setParent(nullptr);
    resumo_->deleteLater();
  }
  resumo_ = new SummaryHeader(
      {{QStringLiteral("Vendas no Período"), c.vendasPeriodo.valor, c.vendasPeriodo.subtitulo, c.vendasPeriodo.cor},
       {QStringLiteral("Quantidade"), c.quantidade.valor, c.quantidade.subtitulo, c.quantidade.cor},
       {QStringLiteral("Ticket Médio"), c.ticketMedio.valor, c.ticketMedio.subtitulo, c.ticketMedio.cor},
       {QStringLiteral("Estornos & Canceladas"), c.estornos.valor, c.estornos.subtitulo, c.estornos.cor}},
      QStringLiteral("TOTALIZADORES"));
  resumoBox_->addWidget(resumo_);

  QList<QVariantMap> linhas;
  for (const VendaModel& v : listadas_) {
    QVariantMap r;
    const auto tag = VH::tagVenda(v);
    const auto fiscal = VH::fiscalLista(v);
    // The first line joins the sale's tag with up to two bracketed marks, one for its state and
    // one for its fiscal situation, each left out with its brackets when empty. The second line is
    // the operator.
    r[QStringLiteral("venda")] =
        RegistroCodigoHelper::formatarTag(v.numeroVenda, v.id) +
        (tag.texto.isEmpty() ? QString() : QStringLiteral("  [") + tag.texto + QStringLiteral("]")) +
        (fiscal.texto.isEmpty() ? QString() : QStringLiteral("  [") + fiscal.texto + QStringLiteral("]")) +
        QStringLiteral("\n") + VH::operadorLinha(v);
    // One cell has one colour, so the state mark wins over the fiscal one. With neither mark the
    // key is not set and the column falls back to its own colour.
    if (!tag.texto.isEmpty())
      r[QStringLiteral("vendaCor")] = tag.cor;
    else if (!fiscal.texto.isEmpty())
      r[QStringLiteral("vendaCor")] = fiscal.cor;
    r[QStringLiteral("data")] = v.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\n") +
                                v.dataHora.toLocalTime().toString(QStringLiteral("HH:mm"));
    const QString sub = VH::subtituloPagamento(v);
    r[QStringLiteral("pagamento")] = v.formaPagamento + (sub.isEmpty() ? QString() : QStringLiteral("\n") + sub);
    r[QStringLiteral("pagamentoCor")] = VH::estiloPagamento(v.formaPagamento, deps_.corPrimaria).cor;
    const auto d = VH::descontosLista(v);
    r[QStringLiteral("descontos")] = d.texto;
    r[QStringLiteral("descontosCor")] = d.cor;
    const auto s = VH::statusLista(v);
    r[QStringLiteral("status")] = s.texto;
    r[QStringLiteral("statusCor")] = s.cor;
    // The sale's original total stays on top and the amount given back goes under it with a minus
    // sign: 10000 centavos with 3000 returned shows both amounts, not the remaining 7000.
    r[QStringLiteral("total")] =
        CurrencyFormatter::formatCentavos(v.totalCentavos) +
        (v.hasDevolucao() ? QStringLiteral("\n- ") + CurrencyFormatter::formatCentavos(v.totalEstornadoCentavos())
                          : QString());
    if (v.hasDevolucao()) r[QStringLiteral("totalCor")] = QColor(0xDC, 0x26, 0x26);
    linhas << r;
  }
  tabela_->setItems(linhas);
  // The loading state is shown only while there is nothing to list, so a reload with rows on
  // screen keeps them visible instead of blanking the table.
  tabela_->setLoading(deps_.vendas && deps_.vendas->carregando() && listadas_.isEmpty());
  tabela_->setLoadingMore(deps_.vendas && deps_.vendas->carregandoMais());
  tabela_->setHasReachedEnd(!deps_.vendas || deps_.vendas->fimDaLista());
  // The provider's count covers the whole filter, not just the pages read. While it is zero, the
  // number of rows listed is used so the footer does not contradict the table.
  tabela_->setTotalCount(deps_.vendas && deps_.vendas->totalVendas() > 0 ? deps_.vendas->totalVendas()
                                                                         : static_cast<int>(listadas_.size()));
}

// ---------------------------------------------------------------- detail page

VendaDetailPage::VendaDetailPage(VendasHistoricoDeps deps, const VendaModel& venda, std::function<void()> voltar,
                                 QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), venda_(venda), voltar_(std::move(voltar)) {
  setObjectName(QStringLiteral("vendaDetalhe"));
  setStyleSheet(QStringLiteral("#vendaDetalhe{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  QPointer<VendaDetailPage> self(this);
  AppScreenShortcutActions keys;
  keys.onPrint = AppAction([self] {
    if (self) self->reimprimir();
  });
  // voltar_ may be empty, so the shortcut tests it along with the page.
  keys.onBack = AppAction([self] {
    if (self && self->voltar_) self->voltar_();
  });
  new AppScreenShortcuts(this, keys);
  // the sales read again after a write elsewhere in the program (a cancellation from the fiscal
  // documents, a return): the page follows its sale
  if (deps_.vendas)
    connect(deps_.vendas.data(), &AppStateHolder::changed, this, [this] {
      // Both loading flags are tested. The page's own covers a change signalled while
      // carregarDetalhes() is still reading, which would otherwise start a second load inside the
      // first; the provider's skips signals sent before its new data is in place. The false keeps
      // the update silent.
      if (!carregando_ && deps_.vendas && !deps_.vendas->carregando()) recarregarSeMudou(false);
    });
  // the fiscal queue sends and consults on its own: the page shows what it ended with
  connect(&FiscalQueueService::instance(), &FiscalQueueService::changed, this, [self] {
    if (self) self->seguirDocumentosFiscais();
  });
  redesenhar();
  carregarDetalhes();
}

void VendaDetailPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Follows the fiscal queue again on showing, because its signals are ignored while the page is
  // hidden. Without a summary no load has succeeded yet and there is nothing to compare with.
  if (resumo_) seguirDocumentosFiscais();
}

// Reads the sale's fiscal documents again and reloads the page only if they differ from those
// shown. The queue may signal often, and a full reload each time would rebuild the page under the
// user's hands and lose the scroll position.
void VendaDetailPage::seguirDocumentosFiscais() {
  if (carregando_ || !isVisible()) return;
  // Reduces a list to sorted "id:status" texts, so the same documents in another order count as
  // equal. A new document, a missing one or a changed status makes the lists differ; changes in
  // other fields go unnoticed here.
  const auto assinatura = [](const QList<FiscalDocumentoModel>& docs) {
    QStringList partes;
    for (const FiscalDocumentoModel& d : docs)
      partes << d.id + QLatin1Char(':') + StatusDocumentoFiscalTexto::nome(d.statusFiscal);
    partes.sort();
    return partes;
  };
  QList<FiscalDocumentoModel> lidos;
  try {
    lidos = (deps_.resumoFiscal ? deps_.resumoFiscal(venda_) : VendaFiscalService::instance().obterResumoFiscal(venda_))
                .documentos;
  } catch (const std::exception& e) {
    // A failed read leaves the page as it was; the next signal from the queue or the next showing
    // tries again.
    Log::warn(QStringLiteral("[VendaDetail] Documentos fiscais não relidos: ") + QString::fromUtf8(e.what()));
    return;
  }
  if (assinatura(lidos) != assinatura(documentos_)) carregarDetalhes();
}

// Opens the cancellation for this sale and always reloads when it answers, since the attempt may
// have left the sale in an intermediate status even when it was not cancelled. The page is left
// only after a completed cancellation. The reload comes first because voltar_ leads to this page
// being replaced.
void VendaDetailPage::cancelar() {
  QPointer<VendaDetailPage> self(this);
  abrirCancelamentoDaPagina(
      this, venda_,
      [self](bool cancelou) {
        if (!self) return;
        // the sale as the cancellation left it, however its dialog was closed
        self->carregarDetalhes();
        if (cancelou && self->voltar_) self->voltar_();
      },
      deps_.cancelamento);
}

// True when the fiscal service gives no reason to refuse a document for the sale's present status.
// The buttons that start an emission ask this, so the page offers them by the same rule the
// service holds.
bool VendaDetailPage::emissaoAberta() const {
  return !FiscalDocumentService::recusaPelaSituacaoDaVenda(venda_.status, QStringLiteral("documento fiscal"));
}

void VendaDetailPage::reimprimir() {
  ModalImpressaoExportacao::abrirParaVenda(this, venda_, Reimpressao::venda, venda_.usuarioNome);
}

// Redraws first with carregando_ set, so the items area says it is loading, then reads and redraws
// with the result. The final redraw happens on failure too; without it the page would stay in the
// loading state.
void VendaDetailPage::carregarDetalhes() {
  QPointer<VendaDetailPage> self(this);
  carregando_ = true;
  redesenhar();
  try {
    // Everything is read into locals, and the fields are set only after the last read succeeds. An
    // exception halfway therefore leaves the sale, its summary, its documents and the company as
    // they were, still belonging together.
    std::optional<VendaModel> lida;
    if (deps_.obterVenda) lida = deps_.obterVenda(venda_.id);
    // v may refer to venda_ itself when the sale was not found or cannot be read again, so venda_
    // is assigned only after the last use of v.
    const VendaModel& v = lida ? *lida : venda_;
    Log::info(QStringLiteral("[VendaDetail] getById(%1) => %2 itens, %3 pagamentos")
                  .arg(v.id)
                  .arg(v.itens.size())
                  .arg(v.pagamentos.size()));
    const VendaFiscalSummary r =
        deps_.resumoFiscal ? deps_.resumoFiscal(v) : VendaFiscalService::instance().obterResumoFiscal(v);
    const std::optional<EmpresaModel> e = deps_.empresaPrincipal ? deps_.empresaPrincipal() : std::nullopt;
    // The reads run through functions supplied from outside, and the page may be gone when they
    // return; its fields are not touched in that case.
    if (!self) return;
    if (lida) venda_ = *lida;
    resumo_ = r;
    documentos_ = r.documentos;
    empresa_ = e;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[VendaDetail] Erro ao carregar detalhes: ") + QString::fromUtf8(e.what()));
  }
  if (!self) return;
  carregando_ = false;
  redesenhar();
}

// Tells whether the page was out of date and has been reloaded. The buttons for a return or a
// cancellation call it first and stop on true, so the user sees the new state before deciding
// again. With avisar false the page updates without a message.
bool VendaDetailPage::recarregarSeMudou(bool avisar) {
  std::optional<VendaModel> lida;
  try {
    if (deps_.obterVenda) lida = deps_.obterVenda(venda_.id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[VendaDetail] Venda não relida: ") + QString::fromUtf8(e.what()));
  }
  // Only the status and the number of returns are compared. A page showing a FINALIZADA sale with
  // no returns reloads when the sale read has one; a changed note alone does not count. A sale
  // that could not be read or found also gives false, and the caller goes on with what the page
  // shows.
  if (!lida || (lida->status == venda_.status && lida->devolucoes.size() == venda_.devolucoes.size())) return false;
  carregarDetalhes();
  if (avisar)
    AppToast::info(this, lida->status == StatusVenda::CANCELADA
                             ? QStringLiteral("Esta venda foi cancelada em outro terminal. A página foi atualizada.")
                             : QStringLiteral("Esta venda foi alterada em outro terminal. A página foi atualizada."));
  return true;
}

// Emits the NFC-e from the page: checks the summary, marks the page busy, emits, reports the
// outcome and reloads. Both early exits come before emitindoNfce_ is set, so a refusal cannot
// leave the page marked as busy.
void VendaDetailPage::emitirNfce65() {
  QPointer<VendaDetailPage> self(this);
  VendaFiscalSummary r;
  try {
    // Uses the summary already on the page and reads one only when the last load left none.
    r = resumo_ ? *resumo_
                : (deps_.resumoFiscal ? deps_.resumoFiscal(venda_)
                                      : VendaFiscalService::instance().obterResumoFiscal(venda_));
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao emitir NFC-e: ") + QString::fromUtf8(e.what()));
    return;
  }
  if (!r.podeEmitirNfce) {
    AppToast::warning(
        this, r.motivoBloqueio.value_or(QStringLiteral("A emissão de NFC-e não está disponível para esta venda.")));
    return;
  }
  // The redraw applies the flag at once: the top bar shows the processing button and the emit
  // button in the documents card is disabled, so a second emission is not started from them
  // meanwhile.
  emitindoNfce_ = true;
  redesenhar();
  try {
    const ResultadoEmissaoDocumentoFiscal res =
        deps_.emitirNfce ? deps_.emitirNfce(venda_)
                         : VendaFiscalService::instance().emitirNfce(
                               [](int etapa, const QString& m) {
                                 Log::info(QStringLiteral("[NFC-e Detail] Etapa %1: %2").arg(etapa).arg(m));
                               },
                               venda_);
    if (self) {
      // The result may come without a document, in which case the number in the message is left
      // empty.
      const QString numero = res.documento ? QString::number(res.documento->numero) : QString();
      if (res.autorizado)
        AppToast::success(this, QStringLiteral("NFC-e autorizada pela SEFAZ com sucesso! Nº ") + numero);
      else if (res.emContingencia)
        AppToast::warning(this,
                          QStringLiteral("NFC-e emitida em contingência offline (Nº ") + numero + QStringLiteral(")."));
      else if (res.codigo == QLatin1String("VENDA_CANCELADA") || res.codigo == QLatin1String("VENDA_COM_DEVOLUCAO"))
        AppToast::error(this, res.mensagem);  // refused here, by the sale's own state: nothing reached the SEFAZ
      else
        AppToast::error(this, QStringLiteral("SEFAZ: ") + res.mensagem);
      // Runs while emitindoNfce_ is still set, so this reload draws the busy state once more; the
      // redraw after the flag is cleared brings the buttons back. It also runs after a rejection,
      // because the attempt may have stored a document that must appear in the list.
      carregarDetalhes();
    }
  } catch (const std::exception& e) {
    if (self) AppToast::error(this, QStringLiteral("Erro ao emitir NFC-e: ") + QString::fromUtf8(e.what()));
  }
  if (!self) return;
  // Reached after a result and after an exception alike, so the busy state ends in both cases.
  emitindoNfce_ = false;
  redesenhar();
}

// Chooses between a plain NF-e and one linked to an NFC-e. A summary that blocks the NF-e ends
// with its reason, and one that requires the link goes to emitirNfeVinculada(). Without a summary
// nothing is blocked here and the plain dialog opens.
void VendaDetailPage::emitirNfe55() {
  if (resumo_ && !resumo_->podeEmitirNfe) {
    AppToast::warning(this, resumo_->motivoBloqueio.value_or(
                                QStringLiteral("A emissão de NF-e não está disponível para esta venda.")));
    return;
  }
  if (resumo_ && resumo_->exigeNfeVinculada) {
    emitirNfeVinculada();
    return;
  }
  abrirEmissaoNfe(NfeEmissaoParametros{venda_, std::nullopt, false});
}

void VendaDetailPage::emitirNfeVinculada() {
  // the sale's authorised NFC-e is the document the NF-e refers to
  std::optional<FiscalDocumentoModel> nfce;
  // The search works on a copy with the main document put in front, so when several authorised
  // NFC-e qualify the main one wins. It may then appear twice in the list, which changes nothing
  // because the loop stops at the first match.
  QList<FiscalDocumentoModel> docs = documentos_;
  if (resumo_ && resumo_->documentoPrincipal) docs.prepend(*resumo_->documentoPrincipal);
  for (const auto& d : docs)
    if (d.modelo == QLatin1String("65") && d.statusFiscal == StatusDocumentoFiscal::autorizado) {
      nfce = d;
      break;
    }
  abrirEmissaoNfe(NfeEmissaoParametros{venda_, nfce, true});
}

void VendaDetailPage::abrirEmissaoNfe(const NfeEmissaoParametros& parametros) {
  QPointer<VendaDetailPage> self(this);
  // The callback reloads the page, so a document created in the dialog shows up with the summary
  // and the buttons that follow from it.
  NfeEmissaoDialog::show(this, parametros, [self] {
    if (self) self->carregarDetalhes();
  });
}

void VendaDetailPage::visualizarDocumento(const std::optional<FiscalDocumentoModel>& documento) {
  if (!documento) return;
  // The company is read on demand when the last load brought none and then kept in empresa_, so
  // later documents do not read it again. A failed read is logged and ends in the same message as
  // a missing company, since printing needs its data either way.
  if (!empresa_) {
    try {
      empresa_ = deps_.empresaPrincipal ? deps_.empresaPrincipal() : EmpresaRepository().getEmpresaPrincipal();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[VendaDetail] Erro ao carregar empresa: ") + QString::fromUtf8(e.what()));
    }
  }
  if (!empresa_) {
    AppToast::warning(this,
                      QStringLiteral("Cadastre a empresa principal para visualizar ou imprimir documentos fiscais."));
    return;
  }
  ModalImpressaoExportacao::abrirParaDocumentoFiscal(this, *documento, *empresa_, Reimpressao::danfe);
}

// Builds the top bar, the scrolled content and the footer anew from the current fields. No widget
// below corpo_ may be kept elsewhere across a call, and a change of state shows only after this
// runs.
void VendaDetailPage::redesenhar() {
  if (corpo_) {
    // out of the tree at once, so nothing finds the old one; deleted once its events are done
    corpo_->hide();
    corpo_->setParent(nullptr);
    corpo_->deleteLater();
  }
  corpo_ = new QWidget;
  auto* v = new QVBoxLayout(corpo_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(barraTopo());
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(conteudo());
  v->addWidget(scroll, 1);
  v->addWidget(barraInferior());
  raiz_->addWidget(corpo_);
}

// A sale without a till session, or with a blank one, gives "---". Otherwise the label comes from
// deps_ or the repository, and if reading it fails it is made from the id alone, so a till that
// cannot be read does not stop the page from being drawn.
QString VendaDetailPage::rotuloCaixa() const {
  if (!venda_.caixaId || venda_.caixaId->trimmed().isEmpty()) return QStringLiteral("---");
  try {
    if (deps_.rotuloCaixa) return deps_.rotuloCaixa(*venda_.caixaId);
    OutboxNulo semFila;
    return CaixaRepository(nullptr, semFila).rotuloSessao(*venda_.caixaId);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[VendasHistorico] Sessão do caixa não lida: ") + QString::fromUtf8(e.what()));
  }
  return CaixaModel::rotuloDe({}, *venda_.caixaId);
}

QWidget* VendaDetailPage::barraTopo() {
  QPointer<VendaDetailPage> self(this);
  // Wraps an action so that it runs only while the page exists and receives the page as a plain
  // pointer, which keeps the buttons below free of repeated tests.
  auto acao = [self](auto f) {
    return [self, f] {
      if (self) f(self.data());
    };
  };
  // Drafts, open or suspended, have nothing to return, cancel or emit from this bar, and a
  // cancelled sale has nothing left to do; ativa is true for the remaining statuses. A draft keeps
  // going back and printing, under its own label.
  const bool rascunho = venda_.status == StatusVenda::EM_ABERTO || venda_.status == StatusVenda::SUSPENSA;
  const bool ativa = !rascunho && venda_.status != StatusVenda::CANCELADA;
  QList<QWidget*> botoes;
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), acao([](VendaDetailPage* p) { p->voltar_(); }));
  voltar->setShortcutLabel(QStringLiteral("ESC"));
  botoes << voltar;
  if (venda_.hasDevolucao())
    botoes << AppButton::secondary(QStringLiteral("Ver Estornos (%1)").arg(venda_.devolucoes.size()),
                                   acao([](VendaDetailPage* p) { DevolucaoVendaAcoes::verEstornos(p, p->venda_); }));
  if (ativa) {
    // Once everything has been returned the button stays as a notice with no action behind it, so
    // the user sees why no further return is offered.
    if (VH::temEstornoTotal(venda_))
      botoes << AppButton::danger(QStringLiteral("Venda Totalmente Estornada"), {});
    else
      botoes << AppButton::danger(QStringLiteral("Estornar / Devolução"), acao([](VendaDetailPage* p) {
                                    // The sale may have changed since the page was drawn. If so,
                                    // the click only refreshes the page and the user presses again
                                    // on the current state.
                                    if (p->recarregarSeMudou()) return;
                                    DevolucaoVendaAcoes::iniciarDevolucao(p, p->venda_, p->voltar_);
                                  }));
    // a cancellation already begun is finished by its reconciliation, never begun a second time
    const bool cancelamentoIniciado =
        venda_.status == StatusVenda::CANCELAMENTO_PENDENTE || venda_.status == StatusVenda::RECONCILIACAO_NECESSARIA;
    if (!cancelamentoIniciado)
      botoes << AppButton::danger(QStringLiteral("Cancelar Venda"), acao([](VendaDetailPage* p) {
                                    if (p->recarregarSeMudou()) return;
                                    p->cancelar();
                                  }));
    const bool temNfc = VH::temNfcAutorizada(resumo_, documentos_);
    const bool temNfe = VH::temNfeAutorizada(resumo_, documentos_);
    // Finds the first document of a model whatever its status, as a fallback when the summary
    // names none. It captures this directly, so the buttons that use it test self before calling
    // it.
    auto primeiroModelo = [this](const QString& m) -> std::optional<FiscalDocumentoModel> {
      for (const auto& d : documentos_)
        if (d.modelo == m) return d;
      return std::nullopt;
    };
    // One fiscal group is chosen from the summary, the busy flag and the documents already
    // authorised, so the bar offers only the actions of that group and not a new emission next to
    // one that is running or done.
    switch (VH::grupoFiscal(resumo_, emitindoNfce_, temNfc, temNfe)) {
      case VH::GrupoFiscal::processando: {
        auto* b = AppButton::secondary(QStringLiteral("Processando fiscal..."), {});
        b->setLoading(true);
        botoes << b;
        break;
      }
      case VH::GrupoFiscal::verNfe:
        botoes << AppButton::secondary(QStringLiteral("Ver NF-e vinculada"), [self, primeiroModelo] {
          if (!self) return;
          auto d = VH::nfeDerivada(self->resumo_, self->documentos_);
          self->visualizarDocumento(d ? d : primeiroModelo(QStringLiteral("55")));
        });
        break;
      case VH::GrupoFiscal::verNfceEmitirVinculada:
        botoes << AppButton::secondary(QStringLiteral("Ver NFC-e (Mod. 65)"), [self, primeiroModelo] {
          if (!self) return;
          auto d = self->resumo_ ? self->resumo_->documentoPrincipal : std::nullopt;
          self->visualizarDocumento(d ? d : primeiroModelo(QStringLiteral("65")));
        });
        if (emissaoAberta())
          botoes << AppButton::primary(QStringLiteral("Emitir NF-e vinculada à venda"),
                                       acao([](VendaDetailPage* p) { p->emitirNfeVinculada(); }));
        break;
      case VH::GrupoFiscal::corrigirReenviar: {
        // Reads resumo_ without testing it, as does the contingency case, so grupoFiscal() may
        // answer with these groups only when a summary is present.
        const bool nfe = resumo_->modeloPrincipal == QStringLiteral("55");
        botoes << AppButton::primary(
            QStringLiteral("Corrigir e Reenviar ") + (nfe ? QStringLiteral("NF-e") : QStringLiteral("NFC-e")),
            acao([nfe](VendaDetailPage* p) { nfe ? p->emitirNfe55() : p->emitirNfce65(); }));
        break;
      }
      case VH::GrupoFiscal::verContingencia:
        botoes << AppButton::secondary(QStringLiteral("Ver NFC-e Contingência"), [self] {
          if (!self) return;
          auto d = self->resumo_->documentoPrincipal;
          if (!d && !self->documentos_.isEmpty()) d = self->documentos_.first();
          self->visualizarDocumento(d);
        });
        break;
      case VH::GrupoFiscal::emitir:
        // The break leaves the switch, so a sale whose status refuses documents gets no emission
        // button. With no summary loaded both models are offered, and the emit methods decide when
        // pressed.
        if (!emissaoAberta()) break;
        if (!resumo_ || resumo_->podeEmitirNfce)
          botoes << AppButton::primary(QStringLiteral("Emitir NFC-e 65"),
                                       acao([](VendaDetailPage* p) { p->emitirNfce65(); }));
        if (!resumo_ || resumo_->podeEmitirNfe)
          botoes << AppButton::secondary(QStringLiteral("Emitir NF-e 55"),
                                         acao([](VendaDetailPage* p) { p->emitirNfe55(); }));
        break;
    }
  }
  // Tested outside the block for active sales, so the copy for signature is offered for a sale
  // with fiado whatever its status.
  if (VH::possuiFiado(venda_))
    botoes << AppButton::secondary(QStringLiteral("Via de Assinatura (Fiado)"), acao([](VendaDetailPage* p) {
                                     ModalImpressaoExportacao::abrirParaComprovanteFiado(
                                         p, p->venda().itens, p->venda().pagamentos, p->venda(), Reimpressao::venda);
                                   }));
  auto* imprimir =
      AppButton::secondary(rascunho ? QStringLiteral("Imprimir Rascunho") : QStringLiteral("Reimprimir Cupom"),
                           acao([](VendaDetailPage* p) { p->reimprimir(); }));
  imprimir->setShortcutLabel(QStringLiteral("Ctrl+P"));
  botoes << imprimir;
  const QString caixa = rotuloCaixa();
  return new AdminTopBar(
      QStringLiteral("Venda ") + RegistroCodigoHelper::formatarTag(venda_.numeroVenda, venda_.id),
      QStringLiteral("Realizada em ") + vhAgoraTexto(venda_.dataHora) + QStringLiteral(" • Caixa #") + caixa,
      QStringLiteral("Vendas"), acao([](VendaDetailPage* p) { p->voltar_(); }), botoes);
}

// Builds the scrolled part from top to bottom: banner, key figures, then two columns, with the
// items on the left and payments, totals, note, fiscal documents and audit on the right. It reads
// fields only and changes none, so it can be called at any redraw.
QWidget* VendaDetailPage::conteudo() {
  QPointer<VendaDetailPage> self(this);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("vendaConteudo"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(14);
  const VH::StatusDetalhe st = VH::statusDetalhe(venda_);
  const QColor vermelho(0xDC, 0x26, 0x26);
  const QColor ambar(0xD9, 0x77, 0x06);
  const QColor cinza(0x64, 0x74, 0x8B);

  // The banner appears only for statuses that have a title for it: red for a cancelled sale, amber
  // for the rest. When reconciliation is needed its button calls cancelar(), so an unfinished
  // cancellation is resumed through the same path that began it.
  if (!st.bannerTitulo.isEmpty()) {
    const QColor c = venda_.status == StatusVenda::CANCELADA ? vermelho : ambar;
    auto* b = new QFrame;
    b->setObjectName(QStringLiteral("vendaBanner"));
    b->setStyleSheet(
        QStringLiteral("#vendaBanner{background:%1;border:1px solid %2;border-radius:10px;}")
            .arg(venda_.status == StatusVenda::CANCELADA ? QStringLiteral("#FEF2F2") : QStringLiteral("#FFFBEB"),
                 corCss(c)));
    auto* h = new QHBoxLayout(b);
    auto* t = new QVBoxLayout;
    t->addWidget(vhRotulo(st.bannerTitulo, QStringLiteral("font-weight:800;color:%1;").arg(corCss(c))));
    t->addWidget(vhRotulo(st.bannerTexto, QStringLiteral("color:#334155;")));
    h->addLayout(t, 1);
    if (!st.bannerPill.isEmpty()) h->addWidget(new AppStatusBadge(st.bannerPill, c, Qt::white));
    if (st.bannerReconciliar)
      h->addWidget(AppButton::danger(QStringLiteral("Reconciliar / Retentar"), [self] {
        if (self) self->cancelar();
      }));
    v->addWidget(b);
  }

  // key figures
  const VH::Estilo fiscal = VH::fiscalKpi(resumo_);
  struct Kpi {
    QString titulo, valor;
    QColor cor;
  };
  // Amounts are whole centavos, so "less than 1" means zero or below and shows a grey zero. Signs
  // are written by hand before the amount: a discount of 500 centavos gets "- " in red, a
  // surcharge "+ " in amber.
  const QList<Kpi> kpis = {
      {QStringLiteral("Status"), st.texto, st.cor},
      {QStringLiteral("Fiscal"), fiscal.texto, fiscal.cor},
      {QStringLiteral("Data / Hora"), vhAgoraTexto(venda_.dataHora), QColor(0x0F, 0x17, 0x2A)},
      {QStringLiteral("Descontos"),
       venda_.descontoCentavos < 1 ? QStringLiteral("R$ 0,00")
                                   : QStringLiteral("- ") + CurrencyFormatter::formatCentavos(venda_.descontoCentavos),
       venda_.descontoCentavos < 1 ? cinza : vermelho},
      {QStringLiteral("Acréscimos"),
       venda_.acrescimoCentavos < 1
           ? QStringLiteral("R$ 0,00")
           : QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(venda_.acrescimoCentavos),
       venda_.acrescimoCentavos < 1 ? cinza : ambar},
      {QStringLiteral("Itens / Volumes"), VH::itensVolumes(venda_), QColor(0x0F, 0x17, 0x2A)},
      {QStringLiteral("Terminal / PDV"),
       venda_.terminalNome && !venda_.terminalNome->isEmpty() ? *venda_.terminalNome : QStringLiteral("Terminal Local"),
       QColor(0x0F, 0x17, 0x2A)},
      {QStringLiteral("Operador / Vendedor"),
       venda_.usuarioNome && !venda_.usuarioNome->isEmpty() ? *venda_.usuarioNome : QStringLiteral("Não informado"),
       QColor(0x0F, 0x17, 0x2A)},
  };
  auto* grade = new QGridLayout;
  grade->setSpacing(10);
  for (int i = 0; i < kpis.size(); ++i) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("vendaKpi"));
    f->setStyleSheet(QStringLiteral("#vendaKpi{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:8px;}"));
    auto* fv = new QVBoxLayout(f);
    fv->setContentsMargins(12, 8, 12, 8);
    fv->addWidget(vhRotulo(kpis[i].titulo, QStringLiteral("color:#64748B;font-size:11px;")));
    fv->addWidget(vhRotulo(kpis[i].valor, QStringLiteral("font-weight:700;color:%1;").arg(corCss(kpis[i].cor))));
    // Four cards to a row: index 5, the items and volumes, goes to row 1, column 1. Another figure
    // added to the list falls into place without further changes.
    grade->addWidget(f, i / 4, i % 4);
  }
  v->addLayout(grade);

  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(14);
  auto* esquerda = new QVBoxLayout;
  auto* direita = new QVBoxLayout;
  colunas->addLayout(esquerda, 62);
  colunas->addLayout(direita, 38);
  v->addLayout(colunas);

  // items
  QVBoxLayout* c = nullptr;
  esquerda->addWidget(vhCartao(
      QStringLiteral("Itens vendidos"), &c,
      AppStatusBadge::success(vhPlural(venda_.itens.size(), QStringLiteral("produto"), QStringLiteral("produtos")))));
  auto* cab = new QGridLayout;
  const QStringList heads = {QStringLiteral("PRODUTO"), QStringLiteral("QTD."), QStringLiteral("UNIT. (R$)"),
                             QStringLiteral("TOTAL (R$)")};
  for (int i = 0; i < heads.size(); ++i) {
    auto* l = vhRotulo(heads[i], QStringLiteral("color:#64748B;font-size:11px;font-weight:700;"));
    if (i > 0) l->setAlignment(Qt::AlignRight);
    cab->addWidget(l, 0, i);
  }
  cab->setColumnStretch(0, 1);
  // While the page is loading the items are replaced by a notice, and an empty list is reported
  // only after the load, so a list row that came without its items is not mistaken for a sale that
  // has none.
  if (carregando_) {
    cab->addWidget(vhRotulo(QStringLiteral("Carregando itens..."), QStringLiteral("color:#64748B;")), 1, 0, 1, 4);
  } else if (venda_.itens.isEmpty()) {
    cab->addWidget(vhRotulo(QStringLiteral("Nenhum item encontrado nesta venda."), QStringLiteral("color:#64748B;")), 1,
                   0, 1, 4);
  } else {
    int linha = 1;
    for (const auto& it : venda_.itens) {
      // This text is shown as rich text, so the description and code are escaped; a product named
      // "A<B" would otherwise be read as a tag and lose part of its name.
      QString desc = QStringLiteral("<b>%1</b><br><span style='color:#64748B'>Código: %2</span>")
                         .arg(it.descricaoProduto.toHtmlEscaped(), it.codigoProduto.toHtmlEscaped());
      if (it.descontoCentavos > 0)
        desc += QStringLiteral(" <span style='color:#DC2626'>Desc: -%1</span>")
                    .arg(CurrencyFormatter::formatCentavos(it.descontoCentavos));
      auto* d = new QLabel(desc);
      d->setTextFormat(Qt::RichText);
      cab->addWidget(d, linha, 0);
      // The three values fill columns 1 to 3, and the loop's i == 2 picks the line total for bold.
      // A value added in the middle would move both the headings and that test.
      const QStringList vals = {CurrencyFormatter::formatQuantity(it.quantidade),
                                CurrencyFormatter::formatCentavos(it.precoUnitarioCentavos),
                                CurrencyFormatter::formatCentavos(it.totalCentavos)};
      for (int i = 0; i < vals.size(); ++i) {
        auto* l = vhRotulo(vals[i], i == 2 ? QStringLiteral("font-weight:700;") : QString());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cab->addWidget(l, linha, i + 1);
      }
      ++linha;
    }
  }
  c->addLayout(cab);
  c->addWidget(vhLinhaValor(QStringLiteral("Subtotal dos %1 itens:").arg(venda_.itens.size()),
                            CurrencyFormatter::formatCentavos(venda_.subtotalCentavos)));
  esquerda->addStretch(1);

  // payments
  c = nullptr;
  direita->addWidget(vhCartao(QStringLiteral("Forma de pagamento"), &c));
  // With no payment records, the sale's own payment text stands in with the full total.
  if (venda_.pagamentos.isEmpty()) {
    c->addWidget(vhLinhaValor(venda_.formaPagamento, CurrencyFormatter::formatCentavos(venda_.totalCentavos)));
  } else {
    for (const auto& p : venda_.pagamentos) {
      const auto e = VH::estiloPagamento(p.formaPagamentoNome, deps_.corPrimaria, true);
      // The name is escaped before the coloured square is put in front of it, because the whole
      // label becomes rich text just below.
      QWidget* linha = vhLinhaValor(
          QStringLiteral("<span style='color:%1'>■</span> ").arg(corCss(e.cor)) + p.formaPagamentoNome.toHtmlEscaped(),
          CurrencyFormatter::formatCentavos(p.valorCentavos));
      // the colour mark before the method's name is the program's own markup
      if (auto* rotulo = linha->findChild<QLabel*>()) rotulo->setTextFormat(Qt::RichText);
      c->addWidget(linha);
    }
  }
  if (venda_.trocoCentavos > 0)
    c->addWidget(vhLinhaValor(QStringLiteral("Troco Devolvido:"),
                              CurrencyFormatter::formatCentavos(venda_.trocoCentavos),
                              QStringLiteral("color:#16A34A;font-weight:700;")));

  // totals
  c = nullptr;
  direita->addWidget(vhCartao(QStringLiteral("Totais"), &c));
  c->addWidget(vhLinhaValor(QStringLiteral("Subtotal"), CurrencyFormatter::formatCentavos(venda_.subtotalCentavos)));
  if (venda_.descontoCentavos > 0)
    c->addWidget(vhLinhaValor(QStringLiteral("Descontos"),
                              QStringLiteral("- ") + CurrencyFormatter::formatCentavos(venda_.descontoCentavos),
                              QStringLiteral("color:#DC2626;font-weight:600;")));
  if (venda_.acrescimoCentavos > 0)
    c->addWidget(vhLinhaValor(QStringLiteral("Acréscimos / Taxas"),
                              QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(venda_.acrescimoCentavos),
                              QStringLiteral("color:#D97706;font-weight:600;")));
  // The status may set its own colour for the total; otherwise the configured primary colour is
  // used.
  c->addWidget(vhLinhaValor(
      QStringLiteral("Total da venda"), CurrencyFormatter::formatCentavos(venda_.totalCentavos),
      QStringLiteral("font-size:22px;font-weight:800;color:%1;").arg(corCss(st.corTotal.value_or(deps_.corPrimaria)))));

  if (venda_.observacao && !venda_.observacao->trimmed().isEmpty()) {
    c = nullptr;
    direita->addWidget(vhCartao(QStringLiteral("OBSERVAÇÃO DA VENDA"), &c));
    c->addWidget(vhRotulo(*venda_.observacao, QStringLiteral("color:#334155;")));
  }

  // fiscal documents
  const int qtdDocs = resumo_ ? resumo_->quantidadeDocumentos : static_cast<int>(documentos_.size());
  c = nullptr;
  direita->addWidget(
      vhCartao(QStringLiteral("Documentos fiscais"), &c,
               AppStatusBadge::warning(vhPlural(qtdDocs, QStringLiteral("documento"), QStringLiteral("documentos")))));
  // Stricter than emissaoAberta(): drafts are left out as well, so the emit buttons in this card
  // follow the same limit as the top bar.
  const bool ativa =
      emissaoAberta() && venda_.status != StatusVenda::EM_ABERTO && venda_.status != StatusVenda::SUSPENSA;
  if (documentos_.isEmpty()) {
    c->addWidget(
        vhRotulo(QStringLiteral("Nenhum documento fiscal emitido para esta venda."), QStringLiteral("color:#64748B;")));
    if (ativa) {
      auto* h = new QHBoxLayout;
      auto* nfce = AppButton::primary(QStringLiteral("Emitir NFC-e 65"), [self] {
        if (self) self->emitirNfce65();
      });
      nfce->setActionEnabled(!emitindoNfce_);
      h->addWidget(nfce);
      h->addWidget(AppButton::secondary(QStringLiteral("Emitir NF-e 55"), [self] {
        if (self) self->emitirNfe55();
      }));
      c->addLayout(h);
    }
  } else {
    for (const auto& d : documentos_) {
      auto* f = new QFrame;
      f->setObjectName(QStringLiteral("vendaDoc"));
      f->setStyleSheet(QStringLiteral("#vendaDoc{background:%1;border:1px solid #E2E8F0;border-radius:8px;}")
                           .arg(d.isDerivado ? QStringLiteral("#F8FAFC") : QStringLiteral("#FFFFFF")));
      auto* fv = new QVBoxLayout(f);
      auto* top = new QHBoxLayout;
      top->addWidget(d.modelo == QStringLiteral("65")
                         ? AppStatusBadge::success(QStringLiteral("NFC-e (Mod. 65)"))
                         : new AppStatusBadge(QStringLiteral("NF-e (Mod. 55)"), QColor(0x25, 0x63, 0xEB),
                                              QColor(0xEF, 0xF6, 0xFF)));
      top->addWidget(d.isDerivado
                         ? AppStatusBadge::warning(QStringLiteral("Vinculada (Derivada)"))
                         : new AppStatusBadge(QStringLiteral("Documento Principal"), cinza, QColor(0xF1, 0xF5, 0xF9)));
      top->addStretch(1);
      const auto badge = VH::badgeDocumento(d);
      top->addWidget(new AppStatusBadge(badge.texto, badge.cor, badge.fundo));
      fv->addLayout(top);
      // The number is padded with zeros to six digits in base ten, so 42 shows as 000042; a longer
      // number is not cut.
      fv->addWidget(vhRotulo(QStringLiteral("Nº %1 • Série %2 • Emissão: %3")
                                 .arg(d.numero, 6, 10, QChar('0'))
                                 .arg(d.serie, vhAgoraTexto(d.dataEmissao)),
                             QStringLiteral("color:#334155;")));
      if (d.isDerivado)
        fv->addWidget(
            vhRotulo(QStringLiteral("Referencia a NFC-e autorizada. Não duplica estoque, financeiro ou impostos."),
                     QStringLiteral("color:#64748B;font-size:11px;")));
      if (d.isContingencia())
        fv->addWidget(vhRotulo(QStringLiteral("Documento emitido em contingência offline. Válido fiscalmente; aguarda "
                                              "conciliação com a SEFAZ."),
                               QStringLiteral("background:#FFFBEB;color:#92400E;padding:6px;border-radius:6px;")));
      if (d.statusFiscal == StatusDocumentoFiscal::rejeitado) {
        // Builds the reason from what is known: the code goes in brackets only when present, then
        // comes the stored rejection message, else xmotivo, else a general text.
        QString t = QStringLiteral("Rejeição SEFAZ");
        if (d.cstat && !d.cstat->isEmpty()) t += QStringLiteral(" (cStat: ") + *d.cstat + QStringLiteral(")");
        t += QStringLiteral(": ") + (d.mensagemRejeicao && !d.mensagemRejeicao->isEmpty()
                                         ? *d.mensagemRejeicao
                                         : d.xmotivo.value_or(QStringLiteral("Documento rejeitado")));
        fv->addWidget(vhRotulo(t, QStringLiteral("background:#FEF2F2;color:#B91C1C;padding:6px;border-radius:6px;")));
      }
      if (d.statusFiscal == StatusDocumentoFiscal::cancelado)
        fv->addWidget(vhRotulo(QStringLiteral("Documento cancelado formalmente na SEFAZ."),
                               QStringLiteral("background:#F1F5F9;color:#475569;padding:6px;border-radius:6px;")));
      if (!d.chaveAcesso.isEmpty()) {
        auto* h = new QHBoxLayout;
        auto* k = vhRotulo(QStringLiteral("Chave: ") + d.chaveAcesso,
                           QStringLiteral("font-family:monospace;font-size:11px;"));
        k->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(k, 1);
        // The key is copied because the button outlives the loop and a later reload replaces
        // documentos_. The lambdas that capture d by value do so for the same reason.
        const QString chave = d.chaveAcesso;
        auto* copiar = AppButton::secondary(QStringLiteral("Copiar"), [self, chave] {
          if (!self) return;
          QApplication::clipboard()->setText(chave);
          AppToast::info(self, QStringLiteral("Chave de acesso copiada para a área de transferência."));
        });
        copiar->setTooltipText(QStringLiteral("Copiar chave de acesso"));
        h->addWidget(copiar);
        fv->addLayout(h);
      }
      if (d.protocoloAutorizacao && !d.protocoloAutorizacao->isEmpty())
        fv->addWidget(vhRotulo(
            QStringLiteral("Protocolo SEFAZ: ") + *d.protocoloAutorizacao + QStringLiteral(" • Ambiente: ") +
                (d.ambiente == QStringLiteral("PRODUCAO") ? QStringLiteral("Produção") : QStringLiteral("Homologação")),
            QStringLiteral("color:#475569;font-size:11px;")));
      auto* acoes = new QHBoxLayout;
      acoes->addWidget(AppButton::secondary(QStringLiteral("Visualizar"), [self, d] {
        if (self) self->visualizarDocumento(d);
      }));
      acoes->addWidget(AppButton::secondary(QStringLiteral("XML"), [self, d] {
        if (self) DocumentoFiscalXmlDialog::exibir(self, d);
      }));
      // Offered only for an authorised document or one in contingency. It opens the same print and
      // export dialog as the view button, and only the label depends on the model.
      if (d.statusFiscal == StatusDocumentoFiscal::autorizado || d.isContingencia())
        acoes->addWidget(AppButton::secondary(
            d.modelo == QStringLiteral("65") ? QStringLiteral("Imprimir Cupom") : QStringLiteral("DANFE NF-e"),
            [self, d] {
              if (self) self->visualizarDocumento(d);
            }));
      // A retry needs both a rejected document and a sale whose status still accepts one. It goes
      // back through the emit method of the same model, so the checks of a first emission apply
      // again.
      if (d.statusFiscal == StatusDocumentoFiscal::rejeitado && emissaoAberta()) {
        const bool nfce = d.modelo == QStringLiteral("65");
        acoes->addWidget(AppButton::primary(QStringLiteral("Corrigir e tentar novamente"), [self, nfce] {
          if (self) nfce ? self->emitirNfce65() : self->emitirNfe55();
        }));
      }
      acoes->addStretch(1);
      fv->addLayout(acoes);
      c->addWidget(f);
    }
    // The linked NF-e is offered only while there is an authorised NFC-e to refer to and no
    // authorised NF-e yet, which keeps a second one from being started here.
    if (VH::temNfcAutorizada(resumo_, documentos_) && !VH::temNfeAutorizada(resumo_, documentos_) && emissaoAberta()) {
      auto* b = AppButton::primary(QStringLiteral("Emitir NF-e vinculada a esta venda (Modelo 55)"), [self] {
        if (self) self->emitirNfeVinculada();
      });
      b->setFullWidth(true);
      c->addWidget(b);
    }
  }

  // audit
  c = nullptr;
  direita->addWidget(
      vhCartao(QStringLiteral("Auditoria & Rastreabilidade"), &c, AppStatusBadge::success(QStringLiteral("Auditado"))));
  // Treats a missing value and an empty text alike and returns f for both.
  auto ou = [](const std::optional<QString>& s, const QString& f) { return s && !s->isEmpty() ? *s : f; };
  c->addWidget(vhLinhaValor(QStringLiteral("Operador / Usuário:"),
                            ou(venda_.usuarioNome, QStringLiteral("Não informado")), {},
                            venda_.usuarioId ? QStringLiteral("ID: ") + *venda_.usuarioId : QString()));
  c->addWidget(vhLinhaValor(QStringLiteral("Terminal / PDV:"),
                            ou(venda_.terminalNome, QStringLiteral("Terminal Local")), {},
                            venda_.terminalId ? QStringLiteral("ID: ") + *venda_.terminalId : QString()));
  c->addWidget(vhLinhaValor(QStringLiteral("Data e Hora Exata:"), vhAgoraTexto(venda_.dataHora)));
  c->addWidget(
      vhLinhaValor(QStringLiteral("Sessão do Caixa:"),
                   venda_.caixaId ? QStringLiteral("Caixa #") + rotuloCaixa() : QStringLiteral("Não vinculado"), {},
                   venda_.diaOperacionalId ? QStringLiteral("Dia Op: ") + *venda_.diaOperacionalId : QString()));
  if (venda_.filialId && !venda_.filialId->isEmpty())
    c->addWidget(vhLinhaValor(QStringLiteral("Unidade / Filial:"), *venda_.filialId));
  if (!documentos_.isEmpty()) {
    c->addWidget(
        vhRotulo(QStringLiteral("Eventos Fiscais Vinculados • ") +
                     vhPlural(documentos_.size(), QStringLiteral("registro"), QStringLiteral("registros")),
                 QStringLiteral("font-weight:700;color:#0F172A;border-top:1px solid #E2E8F0;padding-top:6px;")));
    for (const auto& d : documentos_)
      for (const auto& e : VH::eventosFiscais(d, venda_)) c->addWidget(vhLinhaValor(e.rotulo, e.valor, {}, e.sub));
  }
  direita->addStretch(1);
  return w;
}

QWidget* VendaDetailPage::barraInferior() {
  QPointer<VendaDetailPage> self(this);
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("vendaRodape"));
  w->setStyleSheet(QStringLiteral("#vendaRodape{background:#FFFFFF;border-top:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 10, 20, 10);
  // The return is offered here only for a FINALIZADA sale, a narrower test than the top bar's,
  // which accepts each status other than draft and cancelled.
  if (venda_.status == StatusVenda::FINALIZADA)
    h->addWidget(AppButton::danger(QStringLiteral("Estornar / Devolução"), [self] {
      if (self) DevolucaoVendaAcoes::iniciarDevolucao(self, self->venda_, self->voltar_);
    }));
  h->addWidget(AppButton::danger(QStringLiteral("Excluir registro"), [self] {
    if (self) self->cancelar();
  }));
  h->addStretch(1);
  const bool rascunho = venda_.status == StatusVenda::EM_ABERTO || venda_.status == StatusVenda::SUSPENSA;
  auto* imprimir =
      AppButton::secondary(rascunho ? QStringLiteral("Imprimir Rascunho") : QStringLiteral("Reimprimir Cupom"), [self] {
        if (self) self->reimprimir();
      });
  imprimir->setShortcutLabel(QStringLiteral("Ctrl+P"));
  h->addWidget(imprimir);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [self] {
    if (self && self->voltar_) self->voltar_();
  });
  voltar->setShortcutLabel(QStringLiteral("ESC"));
  h->addWidget(voltar);
  return w;
}

// ---------------------------------------------------------------- screen

VendasHistoricoScreen::VendasHistoricoScreen(VendasHistoricoDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The loading view is added first and kept for the life of the screen, while list and detail
  // pages come and go beside it in the stack.
  pilha_ = new QStackedLayout(this);
  carregandoView_ = new AppLoadingIndicator(QStringLiteral("Carregando detalhes da venda..."), 32);
  pilha_->addWidget(carregandoView_);
  mostrarLista();
}

// Fills only what was not handed in, so it can run more than once and does not replace a
// dependency given by the caller. The provider comes first, because the default obterVenda is
// built on it. It is called at the first show and again before a detail opens, as the parents may
// not be known when the screen is constructed.
void VendasHistoricoScreen::resolver() {
  if (!deps_.vendas) deps_.vendas = vhProvider(this);
  if (!deps_.obterVenda && deps_.vendas) {
    // The function is copied into the pages and may outlive the provider, so it holds a QPointer
    // and answers with no sale once the provider is gone.
    QPointer<VendaProvider> p = deps_.vendas;
    deps_.obterVenda = [p](const QString& id) -> std::optional<VendaModel> {
      return p ? p->detalhesDaVenda(id) : std::nullopt;
    };
  }
  if (!deps_.empresaPrincipal) deps_.empresaPrincipal = [] { return EmpresaRepository().getEmpresaPrincipal(); };
}

void VendasHistoricoScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // primeiraCarga_ is true once the screen has been shown before. The first show resolves the
  // dependencies and loads without a filter; later ones refresh whichever page is open, the detail
  // silently and the list with its own filter.
  if (primeiraCarga_) {
    // shown again: what another till or screen wrote since is read, not the rows of before
    QPointer<VendasHistoricoScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      if (self->detalhe_)
        self->detalhe_->recarregarSeMudou(false);
      else if (self->lista_)
        self->lista_->aplicarFiltros();
    });
    return;
  }
  primeiraCarga_ = true;
  // Recorded before resolver() so the next test can tell that the provider has only now been
  // found. The list built in the constructor holds a copy of the older deps_ without it and has to
  // be replaced; a provider given from the start keeps that list.
  const bool semProvider = !deps_.vendas;
  resolver();
  if (semProvider && deps_.vendas) mostrarLista();
  QPointer<VendasHistoricoScreen> self(this);
  // after the first frame
  QTimer::singleShot(0, this, [self] {
    if (self && self->deps_.vendas) self->deps_.vendas->carregarVendas();
  });
}

// Builds a new list page with the present deps_ and drops the old pages through deleteLater(),
// since this may run while an event of one of them is being handled. Filters live in the page, so
// those of the earlier list are not carried over.
void VendasHistoricoScreen::mostrarLista() {
  if (detalhe_) detalhe_->deleteLater();
  if (lista_) lista_->deleteLater();
  QPointer<VendasHistoricoScreen> self(this);
  lista_ = new VendasListPage(deps_, [self](const VendaModel& v) {
    if (self) self->abrirDetalhe(v);
  });
  pilha_->addWidget(lista_);
  pilha_->setCurrentWidget(lista_);
}

// Reads the full sale, then swaps the list for its detail page. A refused access returns to the
// list; other failures are logged and the page opens on the row it was given. The refusal must be
// caught here, because the detail page's own load only logs exceptions.
void VendasHistoricoScreen::abrirDetalhe(const VendaModel& venda) {
  // Blocks a second opening while one is in progress, such as a double click on a row. Each way
  // out has to clear the flag, or no sale could be opened afterwards.
  if (carregandoDetalhe_) return;
  carregandoDetalhe_ = true;
  pilha_->setCurrentWidget(carregandoView_);
  resolver();
  VendaModel escolhida = venda;
  try {
    if (deps_.obterVenda)
      if (auto v = deps_.obterVenda(venda.id)) escolhida = *v;
  } catch (const AppException& e) {
    if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) {
      // the list stays: the page is not opened on the row the list already holds
      carregandoDetalhe_ = false;
      if (lista_) pilha_->setCurrentWidget(lista_);
      showBlurredPopup(this, e.mensagem(), QStringLiteral("Detalhes Não Permitidos"), PopupType::error);
      return;
    }
    Log::warn(QStringLiteral("[VendasHistorico] Erro ao abrir detalhes: ") + e.mensagem());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[VendasHistorico] Erro ao abrir detalhes: ") + QString::fromUtf8(e.what()));
  }
  if (lista_) lista_->deleteLater();
  if (detalhe_) detalhe_->deleteLater();
  QPointer<VendasHistoricoScreen> self(this);
  // Going back is put off to the next turn of the event loop, so the button or dialog callback
  // inside the detail page finishes before that page is taken down. self is tested again in the
  // delayed call because the screen may close in between.
  detalhe_ = new VendaDetailPage(deps_, escolhida, [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->fecharDetalhe();
      });
  });
  pilha_->addWidget(detalhe_);
  pilha_->setCurrentWidget(detalhe_);
  carregandoDetalhe_ = false;
}

// mostrarLista() only draws the rows the provider already holds, so the read has to be asked for
// afterwards, with the new page's filter.
void VendasHistoricoScreen::fecharDetalhe() {
  mostrarLista();
  // the detail may have cancelled or returned its sale: the list reads what it wrote
  if (lista_) lista_->aplicarFiltros();
}
