/*
 * Shows purchase orders as a table with filters, totals and row actions, and opens the pages and
 * dialogs that act on them. Search and filter choices are handed to the CompraProvider, and its
 * changed signal runs atualizar, which copies the provider's orders into mostrados_ and rebuilds
 * the rows and the summary from them. Row handlers get only an index and look it up in mostrados_,
 * so rows and list must be filled together. Forms and receipts are stacked over the list with a
 * copy of the dependencies whose onVoltar closes them and reloads the orders.
 */
#include "screens/compras/pedidos_compra_screen.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "screens/compras/pedido_compra_detalhe_screen.h"
#include "screens/compras/pedido_compra_form_screen.h"
#include "screens/compras/recebimento_mercadoria_screen.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// The key names the entry of the row map that the column displays, so it has to match a key
// written by atualizar.
AppDataColumn plColuna(const QString& rotulo, int flex, Qt::Alignment a, const QString& chave) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.align = a;
  c.key = chave;
  return c;
}

// Compares the raw status code, not the label shown in the cell. Drafts and any status not tested
// here get the grey at the end. The blue, green and red repeat the colours of the summary cards
// built in atualizar, so change both together.
QColor plCorStatus(const QString& s) {
  if (s == StatusPedidoCompra::kEnviado) return AppColors::primary();
  if (s == StatusPedidoCompra::kParcialmenteRecebido) return QColor(0x02, 0x84, 0xC7);
  if (s == StatusPedidoCompra::kRecebido) return QColor(0x16, 0xA3, 0x4A);
  if (s == StatusPedidoCompra::kCancelado) return QColor(0xDC, 0x26, 0x26);
  return QColor(0x64, 0x74, 0x8B);
}

// Tests the same states in the same order as rotuloAcao, so icon and tooltip of the row button
// describe the same step. A new state needs a branch in both.
QString plIconeAcao(const PedidoCompraModel& p) {
  if (p.isRascunho()) return QStringLiteral("edit");
  if (p.isEnviado()) return QStringLiteral("inventory_2");
  if (p.isParcialmenteRecebido()) return QStringLiteral("arrow_forward");
  return QStringLiteral("visibility");
}

}  // namespace

// The widgets are built before the providers are connected, which works because the callbacks read
// deps_ when they run and not when they are created. Without a purchase provider at this point,
// resolver is left to the first showEvent.
PedidosCompraScreen::PedidosCompraScreen(ComprasDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  deps_.completar();
  pilha_ = AppListFormStack::fill(this);
  construir();
  if (deps_.compras) resolver();
}

PedidosCompraScreen::~PedidosCompraScreen() = default;

// Runs each time the panel becomes visible. Resolving happens at most once, while the reload is
// repeated on each show.
void PedidosCompraScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
  // orders written elsewhere meanwhile (a converted suggestion, another terminal) are listed
  // when the panel comes back into view, not only after F5
  if (deps_.compras) deps_.compras->carregarPedidos();
}

void PedidosCompraScreen::resolver() {
  // Set before anything else so that showEvent does not resolve again; a second pass would connect
  // the signals twice and run atualizar twice for each change.
  resolvido_ = true;
  deps_.resolverDe(this);
  // Both providers feed the same slot: orders change the rows and totals, suppliers change the
  // entries of the supplier dropdown.
  if (deps_.compras) connect(deps_.compras, &AppStateHolder::changed, this, &PedidosCompraScreen::atualizar);
  if (deps_.fornecedores) connect(deps_.fornecedores, &AppStateHolder::changed, this, &PedidosCompraScreen::atualizar);
  // Fills the screen with what the providers already hold, since their next changed signal may
  // come much later.
  atualizar();
}

// Turns a period key into a start and end. The start is midnight of the first day and the end is
// the given moment, passed in as a parameter so that the result depends only on the arguments.
// Keys not listed, TODAS among them, give two empty values, which means no date limit.
std::pair<std::optional<QDateTime>, std::optional<QDateTime>> PedidosCompraScreen::periodo(const QString& e,
                                                                                           const QDateTime& agora) {
  const QDateTime hoje(agora.date(), QTime(0, 0));
  if (e == QLatin1String("HOJE")) return {hoje, agora};
  // Today counts as one of the seven days, hence six days back: on 10 March at 15:30 the range
  // runs from 4 March 00:00 to 10 March 15:30. The 30 day range goes back 29 days for the same
  // reason.
  if (e == QLatin1String("7_DIAS")) return {hoje.addDays(-6), agora};
  if (e == QLatin1String("30_DIAS")) return {hoje.addDays(-29), agora};
  if (e == QLatin1String("ESTE_MES"))
    return {QDateTime(QDate(agora.date().year(), agora.date().month(), 1), QTime(0, 0)), agora};
  return {std::nullopt, std::nullopt};
}

// Names the step that suits the order's state. It serves both as the text of the next action
// column and as the label of the row's main button.
QString PedidosCompraScreen::rotuloAcao(const PedidoCompraModel& p) {
  if (p.isRascunho()) return QStringLiteral("Editar Pedido");
  if (p.isEnviado()) return QStringLiteral("Receber / Iniciar");
  if (p.isParcialmenteRecebido()) return QStringLiteral("Continuar Recebimento");
  return QStringLiteral("Ver Detalhes");
}

// Builds the pairs of key and label for the row's extra menu. The keys are what executarMenu
// compares against, so a new entry needs a branch there too. An order that is neither draft,
// receivable, cancellable nor partly received is left with the details entry alone.
QList<QPair<QString, QString>> PedidosCompraScreen::entradasMenu(const PedidoCompraModel& p) {
  QList<QPair<QString, QString>> m{{QStringLiteral("detalhe"), QStringLiteral("Ver Detalhes / Imprimir")}};
  if (p.isRascunho()) {
    m.append({QStringLiteral("editar"), QStringLiteral("Editar Itens")});
    m.append({QStringLiteral("enviar"), QStringLiteral("Marcar como Enviado")});
  }
  if (p.podeReceber()) m.append({QStringLiteral("receber"), QStringLiteral("Registrar Recebimento")});
  if (p.podeCancelar()) m.append({QStringLiteral("cancelar"), QStringLiteral("Cancelar Pedido")});
  if (p.isParcialmenteRecebido()) m.append({QStringLiteral("encerrar"), QStringLiteral("Encerrar Saldo Pendente")});
  return m;
}

void PedidosCompraScreen::construir() {
  // The callbacks below hold this guarded pointer, which turns null when the screen is destroyed,
  // so a late call does nothing instead of reaching a dead object.
  QPointer<PedidosCompraScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Painel de Pedidos de Compra");
  h.subtitle = QStringLiteral("Compras • Ordens de Fornecedores • Visão Geral");
  h.onNew = [self] {
    if (self) self->abrirFormNovoPedido();
  };
  h.newLabel = QStringLiteral("Novo Pedido");
  h.newIcon = QStringLiteral("add_shopping_cart");
  h.onBack = [self] {
    if (self) self->voltarOuLimpar();
  };
  auto* atualizarBtn = AppButton::secondary(QStringLiteral("Atualizar (F5)"), [self] {
    if (self && self->deps_.compras) self->deps_.compras->carregarPedidos();
  });
  atualizarBtn->setIconName(QStringLiteral("refresh"));
  h.extraActions = {atualizarBtn};

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  // The provider owns the status filter; this widget only reports the choice, and atualizar writes
  // the provider's value back into it. An invalid value is treated as all statuses.
  status_ = new AppFilterDropdown({StatusPedidoCompra::kTodos,
                                   {{StatusPedidoCompra::kTodos, QStringLiteral("Todos os status")},
                                    {StatusPedidoCompra::kRascunho, QStringLiteral("Aguardando Envio (Rascunho)")},
                                    {StatusPedidoCompra::kEnviado, QStringLiteral("Em Trânsito (Enviado)")},
                                    {StatusPedidoCompra::kParcialmenteRecebido, QStringLiteral("Recebimento Parcial")},
                                    {StatusPedidoCompra::kRecebido, QStringLiteral("Entrada Concluída")},
                                    {StatusPedidoCompra::kCancelado, QStringLiteral("Cancelados")}},
                                   [self](const QVariant& v) {
                                     if (self && self->deps_.compras)
                                       self->deps_.compras->definirFiltroStatus(
                                           v.isValid() ? v.toString() : StatusPedidoCompra::kTodos);
                                   },
                                   QStringLiteral("Todos os status")});
  // Starts with only the entry for all suppliers, because the supplier list may not be available
  // yet; atualizar replaces the entries. An invalid QVariant stands for no supplier and reaches
  // the provider as nullopt.
  fornecedor_ = new AppFilterDropdown({QVariant(),
                                       {{QVariant(), QStringLiteral("Todos os fornecedores")}},
                                       [self](const QVariant& v) {
                                         if (self && self->deps_.compras)
                                           self->deps_.compras->definirFiltroFornecedor(
                                               v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
                                       },
                                       QStringLiteral("Todos os fornecedores")});
  // These keys are the ones periodo compares, and TODAS is also what voltarOuLimpar takes as no
  // period filter. A key renamed here alone would silently give an unlimited range.
  periodoDrop_ =
      new AppFilterDropdown({QStringLiteral("TODAS"),
                             {{QStringLiteral("TODAS"), QStringLiteral("Todas as datas")},
                              {QStringLiteral("HOJE"), QStringLiteral("Hoje")},
                              {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias")},
                              {QStringLiteral("30_DIAS"), QStringLiteral("Últimos 30 dias")},
                              {QStringLiteral("ESTE_MES"), QStringLiteral("Este mês")}},
                             [self](const QVariant& v) {
                               if (self)
                                 self->aplicarFiltroPeriodo(v.isValid() ? v.toString() : QStringLiteral("TODAS"));
                             },
                             QStringLiteral("Todas as datas")});
  auto* filtros = new QWidget;
  auto* fh = new QHBoxLayout(filtros);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->addWidget(status_);
  fh->addWidget(fornecedor_);
  fh->addWidget(periodoDrop_);
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Pesquisar por número do pedido, fornecedor ou observação...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.filters = filtros;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {plColuna(QStringLiteral("Nº PEDIDO / DATA"), 2, Qt::AlignLeft, QStringLiteral("numero")),
               plColuna(QStringLiteral("FORNECEDOR / EMISSÃO"), 3, Qt::AlignLeft, QStringLiteral("fornecedor")),
               plColuna(QStringLiteral("PREVISÃO / CHEGADA"), 2, Qt::AlignLeft, QStringLiteral("previsao")),
               plColuna(QStringLiteral("ITENS"), 1, Qt::AlignCenter, QStringLiteral("itens")),
               plColuna(QStringLiteral("VALOR TOTAL"), 2, Qt::AlignRight, QStringLiteral("valor")),
               plColuna(QStringLiteral("SITUAÇÃO DO PROCESSO"), 2, Qt::AlignCenter, QStringLiteral("situacao")),
               plColuna(QStringLiteral("PRÓXIMA AÇÃO"), 2, Qt::AlignCenter, QStringLiteral("acao"))};
  // Columns are addressed by position here: 5 is the situation and 6 the next action. Inserting a
  // column before them means moving these indices. The colour comes from the status entry of the
  // row map, which has no column of its own, because the situation cell holds the formatted text.
  t.columns[5].color = [](const QVariantMap& r) { return plCorStatus(r.value(QStringLiteral("status")).toString()); };
  t.columns[6].color = [](const QVariantMap&) { return AppColors::primary(); };
  AppDataColumn acoes = plColuna(QStringLiteral("AÇÕES"), 1, Qt::AlignRight, {});
  acoes.width = 90.0;
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    // The index comes from the table and is checked against the current list, which a refresh may
    // have shortened since the row was drawn. An index out of range yields no buttons.
    if (!self || i < 0 || i >= self->mostrados_.size()) return {};
    const PedidoCompraModel& p = self->mostrados_.at(i);
    return {AppRowAction{plIconeAcao(p), rotuloAcao(p),
                         [self](int r) {
                           if (self) self->executarAcaoPrincipal(r);
                         },
                         AppColors::primary()},
            AppRowAction{QStringLiteral("more_vert"), QStringLiteral("Mais ações"), [self](int r) {
                           // Checked again because the click happens later than the moment the
                           // buttons were built, and mostrados_ may have been replaced in between.
                           if (!self || r < 0 || r >= self->mostrados_.size()) return;
                           QMenu m(self);
                           for (const auto& [valor, rot] : entradasMenu(self->mostrados_.at(r))) {
                             // A plain copy is needed for the capture, since structured bindings
                             // cannot be captured by a lambda before C++20.
                             const QString v = valor;
                             m.addAction(rot, self, [self, r, v] {
                               // The zero timer hands the choice to the event loop, so the page or
                               // dialog opens after the menu's own signal handling has returned
                               // rather than from inside it. The menu lives on the stack and ends
                               // with this handler.
                               QTimer::singleShot(0, self, [self, r, v] {
                                 if (self) self->executarMenu(r, v);
                               });
                             });
                           }
                           m.exec(QCursor::pos());
                         }}};
  };
  // Appended after the colours were set, so the action column does not shift positions 5 and 6.
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("assignment");
  t.emptyTitle = QStringLiteral("Nenhum pedido de compra encontrado");
  t.emptySubtitle = QStringLiteral("Clique em \"Novo Pedido (F2)\" para emitir ordens de compra aos fornecedores.");
  t.emptyActionLabel = QStringLiteral("Novo Pedido");
  t.onEmptyAction = [self] {
    if (self) self->abrirFormNovoPedido();
  };
  t.itemLabel = QStringLiteral("pedidos");
  t.itemLabelSingular = QStringLiteral("pedido");
  t.onRowTap = [self](int i) {
    if (self) self->executarAcaoPrincipal(i);
  };
  table_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra_;
  p.body = table_;
  p.onRefresh = [self] {
    if (self && self->deps_.compras) self->deps_.compras->carregarPedidos();
  };
  lista_ = new AppListPage(p);
  pilha_->addWidget(lista_);
  // The first fill needs the table created above. With no provider yet it shows an empty list and
  // zero totals.
  atualizar();
}

void PedidosCompraScreen::setBusca(const QString& texto) {
  // Stored before the provider is told, so that an atualizar triggered by the change already sees
  // the new text when it picks the empty list's title. voltarOuLimpar also reads this copy to know
  // whether a search is active.
  busca_ = texto;
  if (deps_.compras) deps_.compras->definirBusca(texto);
}

// Keeps the chosen key in periodo_ because the provider receives only the computed dates, from
// which the key could not be read back. The dropdown is set as well, so a call that does not come
// from it still shows the right entry.
void PedidosCompraScreen::aplicarFiltroPeriodo(const QString& escolha) {
  periodo_ = escolha;
  if (periodoDrop_) periodoDrop_->setValue(escolha);
  const auto [ini, fim] = periodo(escolha, QDateTime::currentDateTime());
  if (deps_.compras) deps_.compras->definirPeriodo(ini, fim);
}

// Works in two steps: with any search, status, supplier or period filter active, it clears them
// and stays; with none active, it calls onVoltar to leave. A user with a filter set therefore goes
// back twice to leave the panel.
void PedidosCompraScreen::voltarOuLimpar() {
  // Search and period are read from this screen's fields, status and supplier from the provider. A
  // missing provider counts as having no filter.
  const bool semFiltro = busca_.isEmpty() &&
                         (!deps_.compras || (deps_.compras->filtroStatus() == StatusPedidoCompra::kTodos &&
                                             !deps_.compras->filtroFornecedorId())) &&
                         periodo_ == QLatin1String("TODAS");
  if (semFiltro) {
    if (deps_.onVoltar) deps_.onVoltar();
    return;
  }
  busca_.clear();
  if (barra_) barra_->searchField()->setText({});
  if (deps_.compras) {
    deps_.compras->definirBusca({});
    deps_.compras->definirFiltroStatus(StatusPedidoCompra::kTodos);
    deps_.compras->definirFiltroFornecedor(std::nullopt);
    deps_.compras->definirPeriodo(std::nullopt, std::nullopt);
  }
  periodo_ = QStringLiteral("TODAS");
  if (periodoDrop_) periodoDrop_->setValue(periodo_);
  // After clearing, the focus goes to the search field so that a new search can be typed at once.
  if (barra_) barra_->searchField()->setFocus();
}

// Adds up the order lines of the listed orders, not quantities: two orders with 3 and 5 lines give
// 2 records and 8 items. The value is the provider's own total in cents, the same figure as the
// total card in the summary.
QString PedidosCompraScreen::textoRodape() const {
  int linhas = 0;
  for (const PedidoCompraModel& p : mostrados_) linhas += p.numeroLinhas();
  const qint64 valor = deps_.compras ? deps_.compras->valorTotalPedidosCentavos() : 0;
  return QStringLiteral("%1 registros encontrados • Total de Itens: %2 • Valor Total: %3")
      .arg(mostrados_.size())
      .arg(linhas)
      .arg(CurrencyFormatter::formatCentavos(valor));
}

// Rebuilds everything that depends on provider data, and runs on each changed signal, so it has to
// stay repeatable. It does nothing until the table exists.
void PedidosCompraScreen::atualizar() {
  if (!table_) return;
  // Row n of linhas is built from element n of this list, and the row handlers rely on that
  // pairing. Skipping or reordering orders in the loop below would make a click act on a different
  // order.
  mostrados_ = deps_.compras ? deps_.compras->pedidos() : QList<PedidoCompraModel>{};
  QList<QVariantMap> linhas;
  for (const PedidoCompraModel& p : mostrados_) {
    // The second line of the supplier cell is the order's notes; if they are absent or empty, the
    // name of the user, and failing that a fixed text.
    QString sub = p.observacoes.value_or(QString());
    if (sub.isEmpty())
      sub = p.usuarioNome ? QStringLiteral("Por: ") + *p.usuarioNome : QStringLiteral("Ordem de Fornecedor");
    linhas.append(
        {{QStringLiteral("numero"),
          p.numeroPedido + QStringLiteral("\nEmitido: ") + p.dataEmissao.toString(QStringLiteral("dd/MM/yyyy"))},
         {QStringLiteral("fornecedor"), p.fornecedorNome + QLatin1Char('\n') + sub},
         {QStringLiteral("previsao"),
          p.previsaoEntrega ? QStringLiteral("Prev: ") + p.previsaoEntrega->toString(QStringLiteral("dd/MM/yyyy"))
                            : QStringLiteral("Sem previsão")},
         {QStringLiteral("itens"), QStringLiteral("%1 un").arg(p.numeroLinhas())},
         {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(p.totalPedidoCentavos)},
         {QStringLiteral("situacao"), p.statusFormatado()},
         {QStringLiteral("status"), p.status},
         {QStringLiteral("acao"), rotuloAcao(p)}});
  }
  // Only the search text changes the title of the empty table; an empty result caused by another
  // filter keeps the general one. The child is looked up on each pass and may be absent.
  if (auto* vazio = table_->findChild<EmptyState*>())
    vazio->setTexts(QStringLiteral("assignment"),
                    busca_.isEmpty() ? QStringLiteral("Nenhum pedido de compra encontrado")
                                     : QStringLiteral("Nenhum resultado para a busca"),
                    QStringLiteral("Clique em \"Novo Pedido (F2)\" para emitir ordens de compra aos fornecedores."));
  table_->setItems(linhas);
  table_->setLoading(deps_.compras && deps_.compras->isLoading());
  // The whole list is handed over at once, so there is no further page to ask for and the count is
  // simply the number of rows.
  table_->setHasReachedEnd(true);
  table_->setTotalCount(static_cast<int>(linhas.size()));

  if (status_ && deps_.compras) status_->setValue(deps_.compras->filtroStatus());
  // The entries are rebuilt before the value is set, so that the selected supplier is already
  // among them. The first entry carries an invalid QVariant, which is the value chosen below when
  // no supplier filter is set.
  if (fornecedor_) {
    QList<AppFilterEntry> fs{{QVariant(), QStringLiteral("Todos os fornecedores")}};
    if (deps_.fornecedores)
      for (const FornecedorModel& f : deps_.fornecedores->fornecedores()) fs.append({f.id, f.nomeExibicao()});
    fornecedor_->setItems(fs);
    fornecedor_->setValue(deps_.compras && deps_.compras->filtroFornecedorId()
                              ? QVariant(*deps_.compras->filtroFornecedorId())
                              : QVariant());
  }

  // The header and footer are created anew on each pass, so the layout has to be emptied first or
  // they would pile up with each refresh.
  AppListBars::clearSummary(resumo_);
  CompraProvider* c = deps_.compras;
  // Takes a pointer to one of the provider's counting methods and returns its result as text, or 0
  // without a provider, which saves a null check in each card.
  auto n = [c](int (CompraProvider::*f)() const) { return QString::number(c ? (c->*f)() : 0); };
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("AGUARD. ENVIO"), n(&CompraProvider::totalRascunho), QStringLiteral("Em digitação"), {}, {}},
       {QStringLiteral("EM TRÂNSITO"),
        n(&CompraProvider::totalEnviados),
        QStringLiteral("Aguardando entrega"),
        AppColors::primary(),
        {}},
       {QStringLiteral("PARCIAIS"),
        n(&CompraProvider::totalParciais),
        QStringLiteral("Recebimento parcial"),
        QColor(0x02, 0x84, 0xC7),
        {}},
       {QStringLiteral("CONCLUÍDOS"),
        n(&CompraProvider::totalRecebidos),
        QStringLiteral("Estoque atualizado"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("CANCELADOS"),
        n(&CompraProvider::totalCancelados),
        QStringLiteral("Cancelados"),
        QColor(0xDC, 0x26, 0x26),
        {}},
       {QStringLiteral("TOTAL EM COMPRAS"),
        CurrencyFormatter::formatCentavos(c ? c->valorTotalPedidosCentavos() : 0),
        n(&CompraProvider::totalPedidos) + QStringLiteral(" pedidos no total"),
        {},
        {}}},
      QStringLiteral("TOTALIZADORES")));
  auto* rodape = new QLabel(textoRodape());
  rodape->setObjectName(QStringLiteral("rodapePedidos"));
  rodape->setStyleSheet(QStringLiteral("color:#64748B;"));
  resumo_->addWidget(rodape);
}

// Row tap and main button both end here. A draft opens for editing, an order that can be received
// opens the receipt page, and the rest show their details.
void PedidosCompraScreen::executarAcaoPrincipal(int i) {
  if (i < 0 || i >= mostrados_.size()) return;
  // A copy, not a reference: opening a page can close the previous one and reload the orders, and
  // atualizar then replaces mostrados_ while this order is still in use.
  const PedidoCompraModel p = mostrados_.at(i);
  if (p.isRascunho())
    abrirFormEditarPedido(p);
  else if (p.podeReceber())
    abrirRecebimento(p);
  else
    abrirDetalhePedido(p.id);
}

// Repeats the state conditions under which entradasMenu offered each entry, because the list may
// have been refreshed while the menu was open. A choice that no longer fits the order's state is
// ignored.
void PedidosCompraScreen::executarMenu(int i, const QString& valor) {
  if (i < 0 || i >= mostrados_.size()) return;
  const PedidoCompraModel p = mostrados_.at(i);
  if (valor == QLatin1String("detalhe")) abrirDetalhePedido(p.id);
  if (valor == QLatin1String("editar") && p.isRascunho()) abrirFormEditarPedido(p);
  if (valor == QLatin1String("enviar") && p.isRascunho()) confirmarAlterarStatus(p);
  if (valor == QLatin1String("receber") && p.podeReceber()) abrirRecebimento(p);
  if (valor == QLatin1String("cancelar") && p.podeCancelar()) confirmarCancelamento(p);
  if (valor == QLatin1String("encerrar") && p.isParcialmenteRecebido()) confirmarEncerramentoSaldo(p);
}

// Keeps at most one page over the list by closing the open one first. That close goes through
// desempilhar, so it can also reload the orders.
void PedidosCompraScreen::empilhar(QWidget* pagina) {
  if (pagina_) desempilhar();
  pagina_ = pagina;
  AppListFormStack::open(pilha_, pagina);
}

void PedidosCompraScreen::desempilhar() {
  // When closeForm reports that it closed nothing, the reload is skipped. Otherwise the orders are
  // read again so that what the page saved appears in the list.
  if (!AppListFormStack::closeForm(pilha_, lista_, pagina_)) return;
  if (deps_.compras) deps_.compras->carregarPedidos();
}

void PedidosCompraScreen::abrirFormNovoPedido() {
  // The page gets its own copy of the dependencies because onVoltar is replaced: there it means
  // closing the page, while in deps_ it means leaving this panel. Changing deps_ itself would
  // break voltarOuLimpar.
  ComprasDependencias d = deps_;
  QPointer<PedidosCompraScreen> self(this);
  // The page calls this from its own code, so the close waits for the event loop and the page's
  // handler can return before it is taken down. The pointer is checked again when the timer fires.
  d.onVoltar = [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->desempilhar();
      });
  };
  empilhar(new PedidoCompraFormScreen(std::nullopt, std::nullopt, d));
}

void PedidosCompraScreen::abrirFormEditarPedido(const PedidoCompraModel& p) {
  ComprasDependencias d = deps_;
  QPointer<PedidosCompraScreen> self(this);
  d.onVoltar = [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->desempilhar();
      });
  };
  // Passing the order opens the same form for editing; abrirFormNovoPedido passes nullopt in its
  // place.
  empilhar(new PedidoCompraFormScreen(p, std::nullopt, d));
}

void PedidosCompraScreen::abrirRecebimento(const PedidoCompraModel& p) {
  // the list holds orders without their lines
  const std::optional<PedidoCompraModel> completo =
      deps_.compras ? deps_.compras->getPedidoDetalhe(p.id) : std::nullopt;
  // Without a provider, or when the order cannot be read, no receipt page is opened and the list
  // stays as it is.
  if (!completo) return;
  ComprasDependencias d = deps_;
  QPointer<PedidosCompraScreen> self(this);
  d.onVoltar = [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->desempilhar();
      });
  };
  empilhar(new RecebimentoMercadoriaScreen(*completo, d));
}

// Details open with this screen's own dependencies. The callback receives an order and stacks the
// receipt page for it, with the same deferred return as in abrirRecebimento but without reading
// the order again here.
QWidget* PedidosCompraScreen::abrirDetalhePedido(const QString& id) {
  QPointer<PedidosCompraScreen> self(this);
  return PedidoCompraDetalheScreen::abrir(this, id, deps_, [self](const PedidoCompraModel& p) {
    if (!self) return;
    ComprasDependencias d = self->deps_;
    d.onVoltar = [self] {
      if (self)
        QTimer::singleShot(0, self, [self] {
          if (self) self->desempilhar();
        });
    };
    self->empilhar(new RecebimentoMercadoriaScreen(p, d));
  });
}

QWidget* PedidosCompraScreen::confirmarAlterarStatus(const PedidoCompraModel& p) {
  // The buttons have to exist before the dialog that contains them, so they start with empty
  // handlers and get the real ones once there is a dialog to refer to.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar"), [] {});
  confirmar->setShortcutLabel(QStringLiteral("ENTER"));
  confirmar->setObjectName(QStringLiteral("botaoConfirmarEnvio"));
  AppDialog::Options o;
  o.actions = {cancelar, confirmar};
  o.maxWidth = 460;
  auto* corpo = new QLabel(QStringLiteral("Deseja alterar o status do pedido %1 para ENVIADO?").arg(p.numeroPedido));
  corpo->setWordWrap(true);
  auto* d = new AppDialog(window(), QStringLiteral("Marcar como ENVIADO?"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoEnviarPedido"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close, so the handlers hold it through a guarded pointer.
  QPointer<AppDialog> ref(d);
  QPointer<PedidosCompraScreen> self(this);
  const QString id = p.id;
  // The status as it stood when the dialog was opened is kept and passed along with the new one,
  // so the provider is told which state the user was deciding on. Both strings are copied because
  // p belongs to the caller and may be gone when the button is pressed.
  const QString lido = p.status;
  cancelar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  confirmar->setOnPressed([ref, self, id, lido] {
    if (ref) ref->accept();
    if (!self || !self->deps_.compras) return;
    if (!self->deps_.compras->atualizarStatus(id, lido, StatusPedidoCompra::kEnviado))
      if (const auto recusa = self->deps_.compras->recusaStatus())
        showBlurredPopup(self, *recusa, QStringLiteral("Não foi possível enviar"), PopupType::error);
  });
  d->openOver();
  return d;
}

namespace {

// What a dialog that asks a reason before it acts on an order shows and names.
struct DialogoDeMotivo {
  // Both callers fill these by position and all are strings, so swapping two of them still
  // compiles and only shows up as wrong texts or object names.
  QString titulo, nomeDialogo, texto, rotulo, dica, nomeCampo, acao, nomeBotao;
  // When set, the text is shown literally instead of letting the label detect rich text by itself.
  bool textoSimples = false;
};

// The order's reason dialog; its action button runs `agir` with the dialog and its reason field.
AppDialog* abrirDialogoDeMotivo(QWidget* janela, const DialogoDeMotivo& o,
                                std::function<void(const QPointer<AppDialog>&, const QPointer<AppTextField>&)> agir) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* t = new QLabel(o.texto);
  if (o.textoSimples) t->setTextFormat(Qt::PlainText);
  t->setWordWrap(true);
  v->addWidget(t);
  AppTextField::Options mo;
  mo.label = o.rotulo;
  mo.hint = o.dica;
  mo.autofocus = true;
  auto* motivo = new AppTextField(mo);
  motivo->setObjectName(o.nomeCampo);
  v->addWidget(motivo);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [] {});
  voltar->setShortcutLabel(QStringLiteral("ESC"));
  auto* botao = AppButton::danger(o.acao, [] {});
  botao->setObjectName(o.nomeBotao);
  AppDialog::Options opcoes;
  opcoes.actions = {voltar, botao};
  opcoes.maxWidth = 480;
  auto* d = new AppDialog(janela, o.titulo, conteudo, opcoes);
  d->setObjectName(o.nomeDialogo);
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(d);
  QPointer<AppTextField> m(motivo);
  voltar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  // The button does not close the dialog; agir receives it and decides. This lets the cancellation
  // close at once and the closing of a balance keep the dialog open while the reason is missing.
  botao->setOnPressed([ref, m, agir = std::move(agir)] { agir(ref, m); });
  d->openOver();
  return d;
}

}  // namespace

// Asks for a reason and cancels the order. The reason is optional at this point: an empty one is
// passed on to the provider as it is.
QWidget* PedidosCompraScreen::confirmarCancelamento(const PedidoCompraModel& p) {
  QPointer<PedidosCompraScreen> self(this);
  const QString id = p.id;
  const QString lido = p.status;
  return abrirDialogoDeMotivo(
      window(),
      {QStringLiteral("Cancelar Pedido de Compra"), QStringLiteral("dialogoCancelarPedido"),
       QStringLiteral("Deseja realmente cancelar o pedido %1?").arg(p.numeroPedido),
       QStringLiteral("Motivo do cancelamento"), QStringLiteral("Ex: Preços divergentes, fornecedor sem estoque..."),
       QStringLiteral("motivoCancelamento"), QStringLiteral("Cancelar Pedido"), QStringLiteral("botaoCancelarPedido")},
      [self, id, lido](const QPointer<AppDialog>& ref, const QPointer<AppTextField>& m) {
        // Read before accept, because closing leads to the deletion of the dialog and of the field
        // inside it.
        const QString razao = m ? m->text().trimmed() : QString();
        if (ref) ref->accept();
        if (!self || !self->deps_.compras) return;
        try {
          // A refusal can arrive in two ways: as false, with the provider's text or the general
          // message, or as an exception handled below. The screen is checked once more after the
          // call, before it is used as the popup's parent.
          if (!self->deps_.compras->cancelarPedido(id, lido, razao) && self)
            showBlurredPopup(self,
                             self->deps_.compras->recusaStatus().value_or(
                                 QStringLiteral("O pedido não pôde ser cancelado. Verifique se existem recebimentos "
                                                "de mercadorias associados.")),
                             QStringLiteral("Não foi possível cancelar"), PopupType::error);
        } catch (const std::exception&) {
          if (!self) return;
          QString msg = describeException(std::current_exception());
          // The longer prefix has to go first because it ends with the shorter one. In the other
          // order, "OperationPolicyViolationException: X" would become "OperationPolicyViolationX"
          // instead of "X".
          msg.remove(QStringLiteral("OperationPolicyViolationException: "));
          msg.remove(QStringLiteral("Exception: "));
          showBlurredPopup(self, msg, QStringLiteral("Cancelamento Bloqueado"), PopupType::error);
        }
      });
}

// Ends the wait for the rest of a partly received order. Unlike the cancellation, it insists on a
// reason and reads the order back before reporting success.
QWidget* PedidosCompraScreen::confirmarEncerramentoSaldo(const PedidoCompraModel& p) {
  QPointer<PedidosCompraScreen> self(this);
  const QString id = p.id;
  const QString lido = p.status;
  DialogoDeMotivo o{QStringLiteral("Encerrar Saldo Pendente"),
                    QStringLiteral("dialogoEncerrarSaldo"),
                    QStringLiteral("O pedido %1 foi recebido em parte. Encerrar o saldo pendente dá o pedido por "
                                   "concluído: o que falta deixa de ser aguardado e de contar como em trânsito "
                                   "na sugestão de compra. O que já foi recebido não muda.")
                        .arg(p.numeroPedido),
                    QStringLiteral("Motivo do encerramento"),
                    QStringLiteral("Ex: Fornecedor não tem o restante, entrega desistida..."),
                    QStringLiteral("motivoEncerramento"),
                    QStringLiteral("Encerrar Saldo"),
                    QStringLiteral("botaoEncerrarSaldo")};
  o.textoSimples = true;
  return abrirDialogoDeMotivo(
      window(), o, [self, id, lido](const QPointer<AppDialog>& ref, const QPointer<AppTextField>& m) {
        // Trimmed, so a reason made only of spaces counts as empty and is rejected below.
        const QString razao = m ? m->text().trimmed() : QString();
        // the dialog stays open with the field's error until a reason is typed
        if (razao.isEmpty()) {
          if (m) m->setErrorText(QStringLiteral("Informe o motivo do encerramento."));
          return;
        }
        if (ref) ref->accept();
        if (!self || !self->deps_.compras) return;
        // told only once the order reads closed where it is stored
        const bool encerrado = self->deps_.compras->encerrarSaldo(id, lido, razao);
        // The order is read again only if the provider accepted the closing. If that reading finds
        // nothing, or an order not marked as received, the error popup is shown even though the
        // call returned true.
        const std::optional<PedidoCompraModel> relido =
            encerrado ? self->deps_.compras->getPedidoDetalhe(id) : std::nullopt;
        if (relido && relido->isRecebido()) {
          showBlurredPopup(self, QStringLiteral("Saldo pendente do pedido encerrado."),
                           QStringLiteral("Pedido concluído"), PopupType::success);
          return;
        }
        // Prefers the provider's own explanation and falls back to the general message when it
        // gives none.
        showBlurredPopup(self,
                         self->deps_.compras->recusaStatus().value_or(
                             QStringLiteral("Não foi possível encerrar o saldo pendente do pedido.")),
                         QStringLiteral("Não foi possível encerrar"), PopupType::error);
      });
}
