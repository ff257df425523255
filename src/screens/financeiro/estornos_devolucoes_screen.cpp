/*
 * Shows refunds, returns and cancellations, and lets a pending return be paid in cash. The screen
 * keeps no list of its own: filters, alerts and rows call setters on the OperacaoGerencialProvider
 * holder, and its changed signal leads to redesenhar, which draws alerts, cards, table, filters
 * and detail panel again from the holder. Holders come in through the dependencies or, on the
 * first show, from the registry of the enclosing MainLayout. A refund goes from the detail panel
 * through abrirReembolso, which asks, to confirmarReembolso, which pays and then reloads the
 * operations and the till. Export reads the same holder through listagem.
 */
#include "screens/financeiro/estornos_devolucoes_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/theme/font_catalog.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/registro_codigo_helper.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/operacao_gerencial_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

namespace {

// One palette serves two uses: table cells take the QColor itself out of the row map, while labels
// and alert styles need text and go through name().
const QColor kEdVerde(0x16, 0xA3, 0x4A);
const QColor kEdAmbar(0xD9, 0x77, 0x06);
const QColor kEdVermelho(0xDC, 0x26, 0x26);
const QColor kEdPrimaria(0x25, 0x63, 0xEB);
const QColor kEdCinza(0x94, 0xA3, 0xB8);

// The label is created without a parent, so the caller must put it into a layout, which hands it
// to that layout's widget. An object name is set only when one is passed; style rules and lookups
// by name depend on it.
QLabel* edRotulo(const QString& texto, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// Takes whole centavos, so 1050 stands for ten reais and fifty centavos. Amounts stay integers up
// to this point and become text only for display.
QString edDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Returns have no case of their own and take the blue default, and so would a type added to the
// enum later.
QColor edCorTipo(TipoOperacaoGerencial t) {
  switch (t) {
    case TipoOperacaoGerencial::CANCELAMENTO:
      return kEdVermelho;
    case TipoOperacaoGerencial::ESTORNO:
      return kEdAmbar;
    default:
      return kEdPrimaria;
  }
}

// The default is red, so a status without a case of its own is shown as a problem rather than as
// finished. A new harmless status needs its own case here.
QColor edCorStatus(StatusOperacaoGerencial s) {
  switch (s) {
    case StatusOperacaoGerencial::FINALIZADA:
      return kEdVerde;
    case StatusOperacaoGerencial::EM_ANDAMENTO:
    case StatusOperacaoGerencial::PENDENTE:
      return kEdAmbar;
    default:
      return kEdVermelho;
  }
}

// Climbs from the widget itself through its parents to the nearest MainLayout. The result is null
// when the widget is not inside one, and showEvent then works with whatever dependencies were
// passed in.
AppStateRegistry* edRegistro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// The drop-down options: repeated ones dropped, the first occurrence kept.
QStringList edSemRepetidos(const QStringList& l) {
  QStringList out;
  for (const QString& s : l)
    if (!out.contains(s)) out << s;
  return out;
}

}  // namespace

// The order matters: missing functions get their defaults first, then all widgets are built, and
// only then does redesenhar run, because it writes to the table, the filter controls and the host
// layouts without testing them for null. The operations holder may still be absent here; showEvent
// then looks for it.
EstornosDevolucoesScreen::EstornosDevolucoesScreen(EstornosDevolucoesDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("EstornosDevolucoesScreen"));
  // The permission check and the payment both live inside this default, so a function supplied by
  // the caller replaces the two together.
  if (!deps_.reembolsar)
    deps_.reembolsar = [](const QString& devolucaoId, const QString& caixaId, qint64 valor,
                          const std::optional<QString>& usuarioId, const QString& usuarioNome,
                          const std::optional<QString>& autorizadorNome) {
      // money leaves the drawer: the return's own right, on the thread that writes
      const auto ato = GuardaDeAcesso::exigir(
          {.codigo = QStringLiteral("SALE_RETURN"), .descricao = QStringLiteral("efetuar o reembolso da devolução")});
      // Runs while ato is still in scope. A std::exception from the check or from the service
      // leaves this lambda and is caught in confirmarReembolso, which reopens the dialog's buttons
      // and shows the message.
      ReversaoFinanceiraService().executarReembolsoPendente(devolucaoId, caixaId, valor, usuarioId, usuarioNome,
                                                            autorizadorNome);
    };
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  // The callbacks below are handed to other objects and may be called late. The QPointer turns
  // null when the screen is destroyed, which is why each of them tests self before touching a
  // member.
  QPointer<EstornosDevolucoesScreen> self(this);

  AppPageHeader::Options h;
  h.title = QStringLiteral("Estornos, Devoluções e Cancelamentos");
  h.subtitle = QStringLiteral("Financeiro > Estornos, Devoluções e Cancelamentos");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  // Print and export share one action: both build the listing and pass it to deps_.exportar.
  h.onExport = h.onPrint;
  auto* atualizar = new AppIconButton(QStringLiteral("refresh"), QStringLiteral("Atualizar dados (F5)"), [self] {
    if (self && self->deps_.operacoes) self->deps_.operacoes->carregarOperacoes();
  });
  atualizar->setObjectName(QStringLiteral("estornosAtualizar"));
  h.extraActions = {atualizar};

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  col->addWidget(new AppPageHeader(h));
  // This host keeps a fixed slot between the page header and the filters. The alert strip inside
  // it is thrown away and rebuilt on redraw, so adding the strip straight to col would put it at
  // the bottom. The cards use a host for the same reason.
  auto* alertasHost = new QWidget;
  alertasBox_ = new QVBoxLayout(alertasHost);
  alertasBox_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(alertasHost);
  col->addWidget(construirFiltros());
  auto* cartoesHost = new QWidget;
  cartoesBox_ = new QVBoxLayout(cartoesHost);
  cartoesBox_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);

  AppDataTable::Options t;
  // Makes a column reader from a key. The pointer is captured, not the text, so pass string
  // literals, which live as long as the program. The key must match one written in redesenhar: a
  // misspelt key gives an empty cell, not an error.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  // Works like campo for a colour stored in the row map. A row without the key yields an invalid
  // QColor.
  auto cor = [](const char* k) {
    return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).value<QColor>(); };
  };
  // The table passes a row number, which is looked up in operacoesExibidas, the list redesenhar
  // builds the rows from, in the same order. The range test covers a list that became shorter
  // after the rows were drawn. The chevron and a tap on the row share this function.
  auto selecionar = [self](int i) {
    if (!self || !self->deps_.operacoes) return;
    const auto& ops = self->deps_.operacoes->operacoesExibidas();
    if (i >= 0 && i < ops.size()) self->deps_.operacoes->selecionarOperacao(ops.at(i));
  };
  t.columns = {
      AppDataColumn{QStringLiteral("DATA/HORA"), 1, 125.0, Qt::AlignLeft, {}, {}, campo("data")},
      AppDataColumn{QStringLiteral("TIPO"), 1, 100.0, Qt::AlignLeft, {}, {}, campo("tipo"), cor("tipoCor")},
      AppDataColumn{QStringLiteral("VENDA / DOC"), 1, 90.0, Qt::AlignLeft, {}, {}, campo("venda")},
      AppDataColumn{QStringLiteral("CLIENTE"), 3, {}, Qt::AlignLeft, {}, {}, campo("cliente")},
      AppDataColumn{QStringLiteral("VALOR"), 1, 100.0, Qt::AlignRight, {}, {}, campo("valor")},
      AppDataColumn{
          QStringLiteral("REEMBOLSADO"), 1, 100.0, Qt::AlignRight, {}, {}, campo("reembolsado"), cor("reembolsadoCor")},
      AppDataColumn{QStringLiteral("FORMA PAGTO"), 1, 115.0, Qt::AlignLeft, {}, {}, campo("forma")},
      AppDataColumn{QStringLiteral("OPERADOR"), 2, {}, Qt::AlignLeft, {}, {}, campo("operador")},
      AppDataColumn{QStringLiteral("TERMINAL"), 1, 80.0, Qt::AlignLeft, {}, {}, campo("terminal")},
      AppDataColumn{QStringLiteral("STATUS"), 1, 95.0, Qt::AlignCenter, {}, {}, campo("status"), cor("statusCor")},
      AppDataColumn{QString(),
                    1,
                    40.0,
                    Qt::AlignCenter,
                    {},
                    {},
                    {},
                    {},
                    {AppRowAction{QStringLiteral("chevron_right"), QStringLiteral("Ver detalhes"), selecionar}}},
  };
  t.emptyIcon = QStringLiteral("search_off");
  t.emptyTitle = QStringLiteral("Nenhuma operação encontrada");
  t.emptySubtitle = QStringLiteral("Tente ajustar o período ou os filtros selecionados.");
  t.emptyActionLabel = QStringLiteral("Limpar Filtros");
  // The search box is emptied here because limparFiltros acts on the holder and atualizarFiltros
  // never writes to the box; without this the old text would stay visible after the filters were
  // cleared.
  t.onEmptyAction = [self] {
    if (!self || !self->deps_.operacoes) return;
    if (self->busca_) self->busca_->clear();
    self->deps_.operacoes->limparFiltros();
  };
  t.itemLabel = QStringLiteral("operações");
  t.itemLabelSingular = QStringLiteral("operação");
  t.itemFeminino = true;
  t.onLoadMore = [self] {
    if (self && self->deps_.operacoes) self->deps_.operacoes->carregarMais();
  };
  t.onRowTap = selecionar;
  // Compares ids, not positions, so the highlight stays with the operation when a reload moves it
  // to another row. If the selected operation is not among the displayed ones, no row is
  // highlighted.
  t.isHighlighted = [self](int i) {
    if (!self || !self->deps_.operacoes) return false;
    const auto& sel = self->deps_.operacoes->operacaoSelecionada();
    const auto& ops = self->deps_.operacoes->operacoesExibidas();
    return sel && i >= 0 && i < ops.size() && ops.at(i).id == sel->id;
  };
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("estornosTabela"));
  // The table takes all the stretch. construirPainel appends the 480 pixel detail panel to this
  // row, so the table narrows while an operation is selected and widens again when the panel goes.
  corpo_ = new QHBoxLayout;
  corpo_->addWidget(tabela_, 1);
  col->addLayout(corpo_, 1);

  AppScreenShortcutActions keys;
  keys.onRefresh = AppAction([self] {
    if (self && self->deps_.operacoes) self->deps_.operacoes->carregarOperacoes();
  });
  keys.onSearch = AppAction([self] {
    if (!self || !self->busca_) return;
    self->busca_->setFocus();
    self->busca_->selectAll();
  });
  new AppScreenShortcuts(this, keys);
  // Connects only a holder that was passed in. One found later is connected in showEvent, inside
  // the branch that runs when this one was null, so the two places never connect the same holder
  // twice.
  if (deps_.operacoes) connect(deps_.operacoes.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  // Draws once even without a holder: the cards then show zeros and the table is empty, so the
  // page is complete before the first load.
  redesenhar();
}

// The first show looks up the missing holders and loads the operations; later shows do neither,
// and fresh data then comes from the refresh button or shortcut, a filter change or a refund.
void EstornosDevolucoesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  // Set before the timer is queued, so a second show arriving before it fires does not start a
  // second load.
  carregouUmaVez_ = true;
  QPointer<EstornosDevolucoesScreen> self(this);
  // A zero delay moves the work to the event loop, after the current show event has been handled.
  // Passing this as context drops the call if the screen is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (AppStateRegistry* r = edRegistro(self)) {
      // Dependencies passed to the constructor win over the registry, which only fills the gaps.
      if (!self->deps_.operacoes) {
        self->deps_.operacoes = r->as<OperacaoGerencialProvider>(HolderId::operacaoGerencial);
        if (self->deps_.operacoes)
          connect(self->deps_.operacoes.data(), &AppStateHolder::changed, self, [self] {
            if (self) self->redesenhar();
          });
      }
      // These two holders are not connected to a redraw. The user list is read when the filters
      // are refreshed, and the till when a refund is opened or confirmed.
      if (!self->deps_.usuarios) self->deps_.usuarios = r->as<UsuarioProvider>(HolderId::usuario);
      if (!self->deps_.caixa) self->deps_.caixa = r->as<CaixaProvider>(HolderId::caixa);
    }
    // Comes after the connection above, so changes signalled during the load already reach
    // redesenhar.
    if (self->deps_.operacoes) self->deps_.operacoes->carregarOperacoes();
  });
}

// Creates the controls without current values; atualizarFiltros fills in checks, texts and menus
// from the holder. It must run once only, because it appends to periodos_ and combos_, and a
// second call would shift the positions the refresh relies on.
QWidget* EstornosDevolucoesScreen::construirFiltros() {
  QPointer<EstornosDevolucoesScreen> self(this);
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("estornosFiltros"));
  w->setStyleSheet(QStringLiteral("#estornosFiltros{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(12, 10, 12, 10);
  auto* l1 = new QHBoxLayout;
  // The order has to follow the numeric values of the enum: atualizarFiltros checks the chip whose
  // position equals the current period cast to int.
  const QList<PeriodoRapidoOperacao> periodos = {
      PeriodoRapidoOperacao::HOJE,           PeriodoRapidoOperacao::ONTEM,
      PeriodoRapidoOperacao::ULTIMOS_7_DIAS, PeriodoRapidoOperacao::ULTIMOS_30_DIAS,
      PeriodoRapidoOperacao::ESTE_MES,       PeriodoRapidoOperacao::PERSONALIZADO};
  for (PeriodoRapidoOperacao p : periodos) {
    auto* b = new QPushButton(OperacaoGerencialTexto::periodo(p));
    b->setObjectName(QStringLiteral("periodoChip"));
    b->setCheckable(true);
    b->setStyleSheet(
        QStringLiteral("QPushButton{padding:4px 10px;border:1px solid #CBD5E1;border-radius:12px;background:#FFFFFF;"
                       "color:#334155;}QPushButton:checked{background:#2563EB;color:#FFFFFF;border-color:#2563EB;}"));
    // Uses clicked rather than toggled because atualizarFiltros calls setChecked on these chips.
    // That emits toggled but not clicked, so a refresh from the holder does not set the period
    // again.
    connect(b, &QPushButton::clicked, this, [self, p] {
      if (!self || !self->deps_.operacoes) return;
      if (p == PeriodoRapidoOperacao::PERSONALIZADO)
        self->escolherPeriodoPersonalizado();
      else
        self->deps_.operacoes->setPeriodoRapido(p);
      // A checkable button flips itself before this handler runs, so clicking the chip already
      // active would leave it unchecked. Reading the state back from the holder restores it, and
      // also moves the mark back if the custom picker is dismissed without a choice.
      self->atualizarFiltros();
    });
    periodos_ << b;
    l1->addWidget(b);
  }
  intervalo_ = new QPushButton;
  intervalo_->setObjectName(QStringLiteral("estornosIntervalo"));
  connect(intervalo_, &QPushButton::clicked, this, [self] {
    if (self) self->escolherPeriodoPersonalizado();
  });
  l1->addWidget(intervalo_);
  l1->addStretch(1);
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("estornosBusca"));
  // its full width where the period chips leave it, narrower rather than past the frame's edge
  busca_->setMinimumWidth(200);
  busca_->setMaximumWidth(320);
  busca_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  busca_->setPlaceholderText(QStringLiteral("Buscar por venda, cliente, operador... (F1)"));
  busca_->setClearButtonEnabled(true);
  // Typed text reaches the holder only on Enter, so the list is not filtered again at every
  // keystroke. Emptying the box is the exception, handled just below.
  connect(busca_, &QLineEdit::returnPressed, this, [self] {
    if (self && self->deps_.operacoes) self->deps_.operacoes->setBuscaTexto(self->busca_->text());
  });
  // Fires for every edit but acts only when the box becomes empty while a search is in force.
  // Without the test on buscaTexto, deleting text that was never submitted would set an already
  // empty search again.
  connect(busca_, &QLineEdit::textChanged, this, [self](const QString& t) {
    // the clear icon empties the search at once
    if (self && t.isEmpty() && self->deps_.operacoes && !self->deps_.operacoes->buscaTexto().isEmpty())
      self->deps_.operacoes->setBuscaTexto(QString());
  });
  l1->addWidget(busca_, 3);
  v->addLayout(l1);

  auto* l2 = new QHBoxLayout;
  // Five buttons for the five entries of combos in atualizarFiltros, matched by position:
  // estornosCombo0 is Tipo and estornosCombo4 is Operador. A sixth filter needs this count raised
  // too, since the refresh stops at the shorter list.
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("estornosCombo%1").arg(i));
    b->setPopupMode(QToolButton::InstantPopup);
    b->setStyleSheet(
        QStringLiteral("QToolButton{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;"
                       "padding:4px 10px;color:#0F172A;}"));
    // The empty menu belongs to its button and is kept for good; atualizarFiltros only clears and
    // refills it.
    b->setMenu(new QMenu(b));
    combos_ << b;
    l2->addWidget(b);
  }
  naoFinalizados_ = new QCheckBox(QStringLiteral("Somente não finalizados"));
  naoFinalizados_->setObjectName(QStringLiteral("estornosNaoFinalizados"));
  connect(naoFinalizados_, &QCheckBox::clicked, this, [self](bool v) {
    if (self && self->deps_.operacoes) self->deps_.operacoes->setSomenteNaoFinalizados(v);
  });
  l2->addWidget(naoFinalizados_);
  auto* limpar = AppButton::ghost(QStringLiteral("filter_alt_off"), QStringLiteral("Limpar"), [self] {
    if (!self || !self->deps_.operacoes) return;
    self->busca_->clear();
    self->deps_.operacoes->limparFiltros();
  });
  limpar->setObjectName(QStringLiteral("estornosLimpar"));
  l2->addWidget(limpar);
  l2->addStretch(1);
  v->addLayout(l2);
  return w;
}

// Reached from the PERSONALIZADO chip and from the button that shows the interval. The picker
// opens on the holder's current dates, and the holder's period changes only in the callback.
void EstornosDevolucoesScreen::escolherPeriodoPersonalizado() {
  if (!deps_.operacoes) return;
  QPointer<EstornosDevolucoesScreen> self(this);
  showAppDateRangePicker(this, QDate(2020, 1, 1), QDate(2035, 1, 1),
                         {deps_.operacoes->dataInicio().date(), deps_.operacoes->dataFim().date()},
                         [self](std::optional<AppDateRangeDialog::Range> r) {
                           // An empty range means nothing was chosen, so the period in force
                           // stays.
                           if (!self || !r || !self->deps_.operacoes) return;
                           // The end is moved to the last second of its day so that the whole day
                           // counts. Picking 1 to 3 March gives 1 March 00:00:00 to 3 March
                           // 23:59:59, and picking one day twice covers that day rather than an
                           // empty span.
                           self->deps_.operacoes->setDataPersonalizada(QDateTime(r->first, QTime(0, 0, 0)),
                                                                       QDateTime(r->second, QTime(23, 59, 59)));
                         });
}

// Copies the holder's state into the controls, never the other way. The search box is left alone,
// so text still being typed survives a redraw. Without a holder the controls stay as they were
// built.
void EstornosDevolucoesScreen::atualizarFiltros() {
  if (!deps_.operacoes) return;
  OperacaoGerencialProvider* p = deps_.operacoes;
  // A periodoRapido() of 2 checks the third chip, ULTIMOS_7_DIAS, and unchecks the other five.
  for (int i = 0; i < periodos_.size(); ++i) periodos_.at(i)->setChecked(static_cast<int>(p->periodoRapido()) == i);
  intervalo_->setText(DateFormatter::formatDate(p->dataInicio()) + QStringLiteral(" - ") +
                      DateFormatter::formatDate(p->dataFim()));
  naoFinalizados_->setChecked(p->somenteNaoFinalizados());
  QStringList operadores = {QStringLiteral("Todos")};
  if (deps_.usuarios)
    for (const auto& u : deps_.usuarios->usuarios()) operadores << u.nome;
  QPointer<OperacaoGerencialProvider> prov(p);
  // Each entry holds the label, the options, the value in force and the setter. The option texts
  // are also the filter values: they go to the setter as written and are compared with the current
  // value, so rewording one here changes what the holder receives.
  const QList<std::tuple<QString, QStringList, QString, std::function<void(const QString&)>>> combos = {
      {QStringLiteral("Tipo"),
       {QStringLiteral("Todos"), QStringLiteral("Cancelamento"), QStringLiteral("Devolução Total"),
        QStringLiteral("Devolução Parcial"), QStringLiteral("Estorno")},
       p->filtroTipo(),
       [prov](const QString& v) {
         if (prov) prov->setFiltroTipo(v);
       }},
      {QStringLiteral("Status"),
       {QStringLiteral("Todos"), QStringLiteral("Finalizada"), QStringLiteral("Em andamento"),
        QStringLiteral("Pendente"), QStringLiteral("Com falha"), QStringLiteral("Rejeitada")},
       p->filtroStatus(),
       [prov](const QString& v) {
         if (prov) prov->setFiltroStatus(v);
       }},
      {QStringLiteral("Forma de pagamento"),
       {QStringLiteral("Todas"), QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Crédito"),
        QStringLiteral("Débito"), QStringLiteral("Fiado"), QStringLiteral("Outras")},
       p->filtroFormaPagamento(),
       [prov](const QString& v) {
         if (prov) prov->setFiltroFormaPagamento(v);
       }},
      {QStringLiteral("Terminal"),
       {QStringLiteral("Todos"), QStringLiteral("Caixa 01"), QStringLiteral("Caixa 02"), QStringLiteral("Caixa 03")},
       p->filtroTerminal(),
       [prov](const QString& v) {
         if (prov) prov->setFiltroTerminal(v);
       }},
      {QStringLiteral("Operador"), operadores, p->filtroOperador(),
       [prov](const QString& v) {
         if (prov) prov->setFiltroOperador(v);
       }},
  };
  for (int i = 0; i < combos.size() && i < combos_.size(); ++i) {
    const auto& [rotuloCombo, opcoesBrutas, atual, escolher] = combos.at(i);
    const QStringList opcoes = edSemRepetidos(opcoesBrutas);
    QToolButton* b = combos_.at(i);
    // a value no longer offered shows the first option; the holder keeps filtering by it
    b->setText(rotuloCombo + QStringLiteral(": ") + (opcoes.contains(atual) ? atual : opcoes.first()));
    b->menu()->clear();
    // The actions fire long after this function has returned and combos is gone, so each one keeps
    // its own copy of the setter and of the option text.
    for (const QString& o : opcoes) b->menu()->addAction(o, this, [escolher = escolher, o] { escolher(o); });
  }
}

// Alerts, cards and panel are replaced by new widgets, while the table and filter controls are
// kept and refilled. Every read of the holder allows for null, because the constructor calls this
// before showEvent has looked for one.
void EstornosDevolucoesScreen::redesenhar() {
  OperacaoGerencialProvider* p = deps_.operacoes;
  // A click on an alert chip changes the holder, which can lead back here while that chip is still
  // delivering its click. deleteLater therefore postpones the destruction to the event loop.
  // Clearing the parent takes the old strip out of the layout at once, so it never sits beside the
  // new one; it is hidden first because a widget without a parent is a window of its own.
  if (alertas_) {
    alertas_->hide();
    alertas_->setParent(nullptr);
    alertas_->deleteLater();
    alertas_ = nullptr;
  }
  if (p && !p->alertasAtivos().isEmpty()) {
    alertas_ = new QWidget;
    alertas_->setObjectName(QStringLiteral("estornosAlertas"));
    auto* av = new QVBoxLayout(alertas_);
    av->setContentsMargins(0, 0, 0, 0);
    auto* ah = new QHBoxLayout;
    QPointer<OperacaoGerencialProvider> prov(p);
    for (const AlertaGerencialItem& a : p->alertasAtivos()) {
      auto* chip = new QPushButton(a.texto + QStringLiteral("  ›"));
      chip->setObjectName(QStringLiteral("alerta_") + a.chave);
      chip->setStyleSheet(QStringLiteral("QPushButton{padding:5px 12px;border-radius:14px;border:1px solid %1;"
                                         "color:%1;background:#FFFFFF;font-weight:600;}")
                              .arg(a.cor.name()));
      // The key is copied into the lambda because a refers to the holder's list, which may have
      // changed by the time the chip is clicked.
      connect(chip, &QPushButton::clicked, this, [prov, chave = a.chave] {
        if (prov) prov->aplicarFiltroAlerta(chave);
      });
      ah->addWidget(chip);
    }
    ah->addStretch(1);
    av->addLayout(ah);
    auto* div = new QFrame;
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
    av->addWidget(div);
    alertasBox_->addWidget(alertas_);
  }

  // Removed the same way as the alerts. The pointer is not reset because a new header is assigned
  // to it a few lines below, with no return in between.
  if (cartoes_) {
    cartoes_->hide();
    cartoes_->setParent(nullptr);
    cartoes_->deleteLater();
  }
  // These two figures set both the text and the colour of their cards. Zero keeps the default
  // colour; a single pending centavo turns the amount amber, and a single operation with something
  // pending turns the count red.
  const qint64 pendente = p ? p->valorTotalPendenteCentavos() : 0;
  const int comPendencia = p ? p->quantidadeComPendencia() : 0;
  // Cuts the fraction instead of rounding, so a quantity of 2.75 appears as 2.
  auto inteiro = [](double v) { return QString::number(static_cast<qint64>(std::trunc(v))); };
  cartoes_ = new SummaryHeader(
      {{QStringLiteral("Operações realizadas"), QString::number(p ? p->totalOperacoes() : 0),
        QStringLiteral("solicitações no período"), std::nullopt, std::nullopt},
       {QStringLiteral("Vendas afetadas"), edDinheiro(p ? p->valorTotalAfetadoCentavos() : 0),
        QStringLiteral("base comercial afetada"), std::nullopt, std::nullopt},
       {QStringLiteral("Reembolsos realizados"), edDinheiro(p ? p->valorTotalReembolsadoCentavos() : 0),
        QStringLiteral("efetivamente devolvido"), kEdVerde, std::nullopt},
       {QStringLiteral("Reembolsos pendentes"), edDinheiro(pendente), QStringLiteral("ainda devido ao cliente"),
        pendente >= 1 ? std::optional<QColor>(kEdAmbar) : std::nullopt, std::nullopt},
       {QStringLiteral("Operações c/ pendência"), QString::number(comPendencia), QStringLiteral("requer atenção"),
        comPendencia >= 1 ? std::optional<QColor>(kEdVermelho) : std::nullopt, std::nullopt},
       {QStringLiteral("Produtos devolvidos"),
        inteiro(p ? p->quantidadeProdutosDevolvidosTotal() : 0) + QStringLiteral(" un."),
        inteiro(p ? p->quantidadeProdutosDisponivelTotal() : 0) + QStringLiteral(" disp. / ") +
            inteiro(p ? p->quantidadeProdutosAvariasTotal() : 0) + QStringLiteral(" avaria"),
        std::nullopt, std::nullopt}},
      QStringLiteral("INDICADORES"));
  cartoes_->setObjectName(QStringLiteral("estornosCartoes"));
  cartoesBox_->addWidget(cartoes_);

  // One map per displayed operation. The keys are the ones the columns read through campo and cor,
  // and the order must stay that of operacoesExibidas, because selection and highlight go back
  // from row number to operation.
  QList<QVariantMap> linhas;
  if (p) {
    for (const OperacaoGerencialModel& op : p->operacoesExibidas()) {
      QVariantMap r;
      r[QStringLiteral("data")] = op.dataHoraFormatada();
      r[QStringLiteral("tipo")] = OperacaoGerencialTexto::tipo(op.tipo);
      r[QStringLiteral("tipoCor")] = edCorTipo(op.tipo);
      r[QStringLiteral("venda")] = QStringLiteral("#") + op.numeroVenda;
      r[QStringLiteral("cliente")] = op.clienteNome;
      r[QStringLiteral("valor")] = op.valorAfetadoFormatado();
      r[QStringLiteral("reembolsado")] = op.valorReembolsadoFormatado();
      r[QStringLiteral("reembolsadoCor")] = op.valorReembolsadoCentavos >= 1 ? kEdVerde : kEdCinza;
      r[QStringLiteral("forma")] = op.formaPagamento;
      r[QStringLiteral("operador")] = op.operadorNome;
      r[QStringLiteral("terminal")] = op.terminalNome;
      r[QStringLiteral("status")] = OperacaoGerencialTexto::status(op.status);
      r[QStringLiteral("statusCor")] = edCorStatus(op.status);
      linhas << r;
    }
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(p && p->carregando());
  // Without a holder the end counts as reached, so the table does not offer more rows that nothing
  // could supply.
  tabela_->setHasReachedEnd(!p || !p->temMaisParaCarregar());
  // The total comes from the holder and not from linhas, which has only the operations displayed
  // so far; carregarMais asks for more.
  tabela_->setTotalCount(p ? p->totalOperacoes() : 0);
  atualizarFiltros();
  construirPainel();
}

// Drops the old panel and builds a new one for the selected operation, or none when nothing is
// selected. As this happens on every redraw, state held in the panel's widgets, such as the scroll
// position, does not survive a change in the holder.
void EstornosDevolucoesScreen::construirPainel() {
  // The close button sits inside this panel and its click can lead here through the holder, so the
  // panel is detached now and destroyed later, as with the alerts.
  if (painel_) {
    painel_->hide();
    painel_->setParent(nullptr);
    painel_->deleteLater();
    painel_ = nullptr;
  }
  if (!deps_.operacoes || !deps_.operacoes->operacaoSelecionada()) return;
  const OperacaoGerencialModel op = *deps_.operacoes->operacaoSelecionada();
  QPointer<EstornosDevolucoesScreen> self(this);
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("estornosDetalhes"));
  painel->setFixedWidth(480);
  painel->setStyleSheet(
      QStringLiteral("#estornosDetalhes{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* pv = new QVBoxLayout(painel);
  pv->setContentsMargins(14, 12, 14, 12);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(edRotulo(QStringLiteral("Detalhes da operação ") + op.codigo,
                              QStringLiteral("font-size:15px;font-weight:800;color:#0F172A;"),
                              QStringLiteral("detalhesTitulo")));
  auto* badges = new QHBoxLayout;
  badges->addWidget(edRotulo(OperacaoGerencialTexto::tipo(op.tipo),
                             QStringLiteral("color:%1;font-weight:700;").arg(edCorTipo(op.tipo).name())));
  badges->addWidget(edRotulo(OperacaoGerencialTexto::status(op.status),
                             QStringLiteral("color:%1;font-weight:700;").arg(edCorStatus(op.status).name())));
  badges->addStretch(1);
  titulos->addLayout(badges);
  topo->addLayout(titulos, 1);
  auto* fechar = new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar detalhes"), [self] {
    if (self && self->deps_.operacoes) self->deps_.operacoes->fecharDetalhes();
  });
  fechar->setObjectName(QStringLiteral("detalhesFechar"));
  topo->addWidget(fechar, 0, Qt::AlignTop);
  pv->addLayout(topo);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 0, 6, 0);
  // This helper and par append to the same column, so the order of the calls below is the order on
  // screen.
  auto secao = [cv](const QString& titulo) {
    auto* div = new QFrame;
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
    cv->addWidget(div);
    cv->addWidget(edRotulo(titulo, QStringLiteral("font-weight:800;color:#334155;margin-top:4px;")));
  };
  auto par = [cv](const QString& r, const QString& v, const QString& nome = {}) {
    auto* h = new QHBoxLayout;
    auto* l = edRotulo(r, QStringLiteral("color:#64748B;"));
    // The fixed width lines the values up in one column across sections. The access key row builds
    // its own label and repeats the 150, so change both together.
    l->setFixedWidth(150);
    h->addWidget(l);
    h->addWidget(edRotulo(v, QStringLiteral("color:#0F172A;font-weight:600;"), nome), 1);
    cv->addLayout(h);
  };
  secao(QStringLiteral("Identificação"));
  par(QStringLiteral("Operação"), op.codigo);
  par(QStringLiteral("Venda Original"), QStringLiteral("#") + op.numeroVenda);
  par(QStringLiteral("Data da Solicitação"), DateFormatter::formatDateTime(op.dataHora));
  // Optional details such as this one get a row only when they are present, instead of a label
  // with nothing beside it.
  if (op.dataVenda) par(QStringLiteral("Data da Venda"), DateFormatter::formatDateTime(*op.dataVenda));
  par(QStringLiteral("Cliente"), op.clienteNome);
  par(QStringLiteral("Terminal"), op.terminalNome);
  par(QStringLiteral("Empresa"), QStringLiteral("Empresa Principal"));

  secao(QStringLiteral("Valores da Operação"));
  auto* caixaValores = new QFrame;
  caixaValores->setObjectName(QStringLiteral("detalhesValores"));
  caixaValores->setStyleSheet(
      QStringLiteral("#detalhesValores{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* vv = new QVBoxLayout(caixaValores);
  auto linhaValor = [vv](const QString& r, qint64 v, const QString& css, const QString& nome = {}) {
    auto* h = new QHBoxLayout;
    h->addWidget(edRotulo(r, QStringLiteral("color:#475569;")), 1);
    auto* l = edRotulo(edDinheiro(v), css, nome);
    l->setAlignment(Qt::AlignRight);
    h->addWidget(l);
    vv->addLayout(h);
  };
  linhaValor(QStringLiteral("Valor original da venda:"), op.valorOriginalCentavos, QStringLiteral("color:#0F172A;"));
  linhaValor(QStringLiteral("Valor afetado pela operação:"), op.valorAfetadoCentavos,
             QStringLiteral("color:#0F172A;font-weight:700;"));
  linhaValor(QStringLiteral("Previsto para reembolso:"), op.valorTotalCentavos, QStringLiteral("color:#0F172A;"));
  linhaValor(QStringLiteral("Efetivamente reembolsado:"), op.valorReembolsadoCentavos,
             QStringLiteral("color:#16A34A;font-weight:700;"));
  // With 0 pending the box ends after its four lines. From 1 centavo upwards it adds the red
  // balance and the notice; the payment button also needs podeReembolsar, so a pending amount can
  // appear without it.
  if (op.valorPendenteCentavos > 0) {
    linhaValor(QStringLiteral("Saldo pendente de reembolso:"), op.valorPendenteCentavos,
               QStringLiteral("color:#DC2626;font-weight:700;"), QStringLiteral("detalhesPendente"));
    vv->addWidget(edRotulo(QStringLiteral("Existe reembolso pendente de ") + edDinheiro(op.valorPendenteCentavos),
                           QStringLiteral("background:#FEE2E2;color:#B91C1C;border-radius:6px;padding:6px;")));
    // only a return's own refund can be paid here; a cancellation's money goes back through
    // its own steps
    if (op.podeReembolsar()) {
      // Passes no operation along: abrirReembolso reads the selection again when the button is
      // clicked.
      auto* pagar = AppButton::danger(QStringLiteral("EFETUAR REEMBOLSO EM DINHEIRO"), [self] {
        if (self) self->abrirReembolso();
      });
      pagar->setObjectName(QStringLiteral("detalhesReembolsar"));
      vv->addWidget(pagar);
    }
  }
  cv->addWidget(caixaValores);

  secao(QStringLiteral("Financeiro"));
  par(QStringLiteral("Forma de Pagamento Original"), op.formaPagamento);
  par(QStringLiteral("Forma de Reembolso"), op.formaReembolso);
  if (op.caixaVendaNome) par(QStringLiteral("Caixa da Venda Original"), *op.caixaVendaNome);
  if (op.caixaReembolsoNome) par(QStringLiteral("Caixa do Reembolso"), *op.caixaReembolsoNome);
  par(QStringLiteral("Situação Financeira"), OperacaoGerencialTexto::financeiro(op.statusFinanceiro),
      QStringLiteral("detalhesSituacaoFinanceira"));

  secao(QStringLiteral("Estoque & Produtos Retornados"));
  par(QStringLiteral("Situação do Estoque"), OperacaoGerencialTexto::estoque(op.statusEstoque));
  if (op.itens.isEmpty())
    cv->addWidget(edRotulo(QStringLiteral("Nenhum item específico registrado para esta devolução."),
                           QStringLiteral("color:#64748B;")));
  for (const auto& it : op.itens) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("detalhesItem"));
    card->setStyleSheet(QStringLiteral("#detalhesItem{border:1px solid #E2E8F0;border-radius:8px;}"));
    auto* ch = new QHBoxLayout(card);
    auto* ci = new QVBoxLayout;
    ci->addWidget(edRotulo(it.descricaoProduto, QStringLiteral("font-weight:700;color:#0F172A;")));
    // Quantities lose their fraction here, as on the cards: 1.5 sold is written as 1 un.
    ci->addWidget(edRotulo(QStringLiteral("Cód: %1 • Qtd Vendida: %2 un. • Devolvida: %3 un.")
                               .arg(it.codigoProduto)
                               .arg(static_cast<qint64>(std::trunc(it.quantidadeVendida)))
                               .arg(static_cast<qint64>(std::trunc(it.quantidadeSolicitada))),
                           QStringLiteral("color:#64748B;font-size:11px;")));
    if (it.motivo && !it.motivo->isEmpty())
      ci->addWidget(edRotulo(QStringLiteral("Motivo: ") + *it.motivo, QStringLiteral("color:#64748B;font-size:11px;")));
    ch->addLayout(ci, 1);
    ch->addWidget(edRotulo(edDinheiro(it.totalCentavos), QStringLiteral("font-weight:700;color:#0F172A;")));
    cv->addWidget(card);
  }

  secao(QStringLiteral("Fiscal"));
  par(QStringLiteral("Documento"), op.tipoDocumento);
  if (op.numeroFiscal) par(QStringLiteral("Número"), *op.numeroFiscal);
  if (op.serieFiscal) par(QStringLiteral("Série"), *op.serieFiscal);
  // Does not use par because the key needs a fixed-width font and a copy button in the same row.
  // An absent or empty key gets no row.
  if (op.chaveAcessoFiscal && !op.chaveAcessoFiscal->isEmpty()) {
    auto* h = new QHBoxLayout;
    auto* l = edRotulo(QStringLiteral("Chave de Acesso"), QStringLiteral("color:#64748B;"));
    l->setFixedWidth(150);
    h->addWidget(l);
    auto* chave = new QLabel(*op.chaveAcessoFiscal);
    chave->setObjectName(QStringLiteral("detalhesChave"));
    chave->setFont(FontCatalog::monoespacada());
    h->addWidget(chave, 1);
    // The copy button needs the text itself, since op is local to this function. The copying works
    // without the screen; only the toast needs it as a parent.
    const QString k = *op.chaveAcessoFiscal;
    h->addWidget(new AppIconButton(QStringLiteral("content_copy"), QStringLiteral("Copiar chave"), [self, k] {
      QApplication::clipboard()->setText(k);
      if (self) AppToast::info(self, QStringLiteral("Chave copiada para a área de transferência"));
    }));
    cv->addLayout(h);
  }
  par(QStringLiteral("Situação Fiscal"), op.statusFiscal);

  secao(QStringLiteral("Motivo e Autorização"));
  par(QStringLiteral("Motivo"), op.motivo);
  if (op.justificativa && !op.justificativa->isEmpty()) par(QStringLiteral("Justificativa"), *op.justificativa);
  par(QStringLiteral("Operador Solicitante"), op.operadorNome);
  par(QStringLiteral("Autorizador"), op.autorizadorNome);
  par(QStringLiteral("Data da Autorização"), DateFormatter::formatDateTime(op.dataAutorizacao));
  if (op.observacao && !op.observacao->isEmpty()) par(QStringLiteral("Observações"), *op.observacao);

  secao(QStringLiteral("Histórico de Eventos"));
  if (op.eventos.isEmpty())
    cv->addWidget(edRotulo(QStringLiteral("Nenhum evento registrado."), QStringLiteral("color:#64748B;")));
  for (const auto& e : op.eventos) {
    // Only FALHA and PENDENTE are singled out. Every other status, an empty one included, gets the
    // green dot.
    const QString corPonto = e.status == QLatin1String("FALHA")      ? kEdVermelho.name()
                             : e.status == QLatin1String("PENDENTE") ? kEdAmbar.name()
                                                                     : kEdVerde.name();
    auto* h = new QHBoxLayout;
    auto* ponto = new QLabel;
    ponto->setFixedSize(10, 10);
    ponto->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(corPonto));
    h->addWidget(ponto, 0, Qt::AlignTop);
    auto* ev = new QVBoxLayout;
    auto* cab = new QHBoxLayout;
    cab->addWidget(edRotulo(e.titulo, QStringLiteral("font-weight:700;color:#0F172A;")), 1);
    cab->addWidget(
        edRotulo(DateFormatter::formatDateTime(e.dataHora), QStringLiteral("color:#94A3B8;font-size:11px;")));
    ev->addLayout(cab);
    ev->addWidget(edRotulo(e.descricao, QStringLiteral("color:#475569;")));
    if (!e.responsavel.isEmpty())
      ev->addWidget(edRotulo(QStringLiteral("Por: ") + e.responsavel, QStringLiteral("color:#94A3B8;font-size:11px;")));
    h->addLayout(ev, 1);
    cv->addLayout(h);
  }
  // Takes up the spare height, so short details stay at the top instead of spreading out.
  cv->addStretch(1);
  scroll->setWidget(corpo);
  pv->addWidget(scroll, 1);
  painel_ = painel;
  corpo_->addWidget(painel_);
}

// Checks in order that an operation is selected, that it can be refunded here and that a till
// session is open, then asks for confirmation. Nothing is paid in this function; the confirm
// button hands over to confirmarReembolso.
void EstornosDevolucoesScreen::abrirReembolso() {
  if (!deps_.operacoes || !deps_.operacoes->operacaoSelecionada()) return;
  // Copied, because the dialog outlives this call and must pay the operation it displays even if
  // another one is selected meanwhile.
  const OperacaoGerencialModel op = *deps_.operacoes->operacaoSelecionada();
  if (!op.podeReembolsar()) return;
  // Without a till holder this stays empty and is treated like a closed till: the warning appears
  // and no dialog opens.
  std::optional<CaixaModel> caixa;
  if (deps_.caixa) caixa = deps_.caixa->caixaAtual();
  if (!caixa || !caixa->isAberto()) {
    showBlurredPopup(this,
                     QStringLiteral("Não há nenhuma sessão de caixa aberta no momento.\nPara pagar a devolução em "
                                    "dinheiro e gerar a saída financeira rastreável, abra o caixa primeiro."),
                     QStringLiteral("Caixa Fechado"), PopupType::warning);
    return;
  }
  auto* d = new AppOverlayDialog(this, 0.5, true);
  d->setObjectName(QStringLiteral("ReembolsoDialog"));
  // The dialog destroys itself when closed, so later code reaches it through the QPointer guarda
  // and not through d.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setCardMaxWidth(440);
  auto* col = new QVBoxLayout(d->card());
  col->setContentsMargins(20, 18, 20, 16);
  col->setSpacing(10);
  col->addWidget(edRotulo(QStringLiteral("Confirmar Reembolso em Dinheiro"),
                          QStringLiteral("font-size:16px;font-weight:800;color:#0F172A;")));
  col->addWidget(edRotulo(QStringLiteral("Operação: %1 • Venda #%2").arg(op.codigo, op.numeroVenda),
                          QStringLiteral("color:#475569;")));
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("reembolsoBox"));
  box->setStyleSheet(QStringLiteral("#reembolsoBox{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* bv = new QGridLayout(box);
  bv->addWidget(edRotulo(QStringLiteral("Valor a reembolsar:"), QStringLiteral("color:#475569;")), 0, 0);
  auto* valor = edRotulo(edDinheiro(op.valorPendenteCentavos), QStringLiteral("color:#DC2626;font-weight:800;"),
                         QStringLiteral("reembolsoValor"));
  valor->setAlignment(Qt::AlignRight);
  bv->addWidget(valor, 0, 1);
  // Prefers the session number and falls back to the first eight characters of the id:
  // "a1b2c3d4e5" is shown as "#a1b2c3d4", and a shorter id is shown whole.
  const QString sessao = caixa->numeroSessao && !caixa->numeroSessao->isEmpty()
                             ? *caixa->numeroSessao
                             : QStringLiteral("#") + caixa->id.left(8);
  bv->addWidget(edRotulo(QStringLiteral("Sessão de Caixa Atual:"), QStringLiteral("color:#475569;")), 1, 0);
  auto* s = edRotulo(sessao, QStringLiteral("color:#0F172A;font-weight:700;"), QStringLiteral("reembolsoSessao"));
  s->setAlignment(Qt::AlignRight);
  bv->addWidget(s, 1, 1);
  bv->addWidget(edRotulo(QStringLiteral("Saldo Atual na Gaveta:"), QStringLiteral("color:#475569;")), 2, 0);
  // deps_.caixa cannot be null here: caixa would then be empty and the function would have
  // returned at the closed-till warning.
  auto* g =
      edRotulo(edDinheiro(deps_.caixa->dinheiroEsperadoCentavos()), QStringLiteral("color:#16A34A;font-weight:700;"));
  g->setAlignment(Qt::AlignRight);
  bv->addWidget(g, 2, 1);
  col->addWidget(box);
  col->addWidget(
      edRotulo(QStringLiteral("• Esta ação registrará a movimentação DEVOLUÇÃO DE VENDA — SAÍDA no Caixa atual.\n"
                              "• O Livro Caixa será atualizado automaticamente com a saída do mesmo evento.\n"
                              "• A obrigação financeira em Contas a Pagar será baixada.\n"
                              "• O período original de caixa permanece intacto."),
               QStringLiteral("color:#475569;font-size:11px;")));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  cancelar->setObjectName(QStringLiteral("reembolsoCancelar"));
  auto* confirmar = new QPushButton(QStringLiteral("CONFIRMAR REEMBOLSO"));
  confirmar->setObjectName(QStringLiteral("reembolsoConfirmar"));
  confirmar->setStyleSheet(
      QStringLiteral("QPushButton{background:#DC2626;color:#FFFFFF;border-radius:8px;padding:8px 14px;"
                     "font-weight:700;}QPushButton:disabled{background:#FCA5A5;}"));
  botoes->addWidget(cancelar);
  botoes->addWidget(confirmar);
  col->addLayout(botoes);
  QPointer<AppOverlayDialog> guarda(d);
  connect(cancelar, &QPushButton::clicked, d, [guarda] {
    if (guarda) guarda->close();
  });
  QPointer<EstornosDevolucoesScreen> self(this);
  connect(confirmar, &QPushButton::clicked, d, [self, guarda, op, cancelar, confirmar] {
    if (self && guarda) self->confirmarReembolso(guarda, op, cancelar, confirmar);
  });
  d->openOver();
}

// Pays through deps_.reembolsar and waits for it to return. On failure the dialog stays open for
// another try; on success it closes and both holders reload. op.devolucaoId is dereferenced
// without a test, so the operation passed in must have one.
void EstornosDevolucoesScreen::confirmarReembolso(AppOverlayDialog* dialogo, const OperacaoGerencialModel& op,
                                                  QPushButton* cancelar, QPushButton* confirmar) {
  QPointer<AppOverlayDialog> guarda(dialogo);
  QPointer<EstornosDevolucoesScreen> self(this);
  // Both buttons are disabled before the payment starts, so this dialog cannot start a second one
  // or be cancelled by its button meanwhile. The failure branch enables them again.
  cancelar->setEnabled(false);
  confirmar->setEnabled(false);
  confirmar->setText(QStringLiteral("Processando..."));
  std::optional<UsuarioModel> usuario;
  if (deps_.usuarios) usuario = deps_.usuarios->usuarioLogado();
  // Read again at this moment, so the payment is booked on the session current now and not on the
  // copy taken when the dialog opened.
  std::optional<CaixaModel> caixa;
  if (deps_.caixa) caixa = deps_.caixa->caixaAtual();
  // Local guarded copies, so the reload after the payment does not go through deps_ and still
  // works if the screen has been destroyed by then.
  QPointer<OperacaoGerencialProvider> operacoes = deps_.operacoes;
  QPointer<CaixaProvider> caixaProv = deps_.caixa;
  try {
    // Without a logged user the id and the authoriser are left out, and the name falls back to
    // "Operador", as it also does for a user with an empty name. When somebody is logged in, that
    // same person is passed as operator and as authoriser.
    deps_.reembolsar(*op.devolucaoId, caixa ? caixa->id : QString(), op.valorPendenteCentavos,
                     usuario ? std::optional<QString>(usuario->id) : std::nullopt,
                     usuario && !usuario->nome.isEmpty() ? usuario->nome : QStringLiteral("Operador"),
                     usuario ? std::optional<QString>(usuario->nome) : std::nullopt);
  } catch (const std::exception& e) {
    // The buttons are raw pointers to children of the dialog, valid only while it exists, so the
    // guard on the dialog protects them too.
    if (guarda) {
      cancelar->setEnabled(true);
      confirmar->setEnabled(true);
      confirmar->setText(QStringLiteral("CONFIRMAR REEMBOLSO"));
    }
    // The "Exception: " text is cut from the message, so "Exception: Caixa fechado" is shown as
    // "Caixa fechado".
    if (self)
      showBlurredPopup(self, QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: ")),
                       QStringLiteral("Erro ao Reembolsar"), PopupType::error);
    return;
  }
  // The dialog goes first, then the operations reload, which brings the new pending amount to
  // cards, table and panel, and then the till, whose cash balance the next refund dialog displays.
  if (guarda) guarda->close();
  if (operacoes) operacoes->carregarOperacoes();
  if (caixaProv) caixaProv->carregarCaixaAberto();
  // The success message is skipped if the user has moved to another page, where it would pop up
  // out of context; the refund and the reloads have happened regardless.
  if (self && self->isVisible())
    showBlurredPopup(self,
                     QStringLiteral("Reembolso de %1 confirmado com sucesso na Sessão de Caixa atual.")
                         .arg(edDinheiro(op.valorPendenteCentavos)),
                     QStringLiteral("Reembolso Efetuado"), PopupType::success);
}

// Goes through operacoes() and not operacoesExibidas(), so the listing does not stop at the rows
// the table has displayed so far.
ExportService::Listagem EstornosDevolucoesScreen::listagem() const {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("estornos_devolucoes_relatorio");
  l.titulo = QStringLiteral("Estornos, Devoluções e Cancelamentos");
  // Twelve headings, matched by position with the twelve cells of each row below. Adding or moving
  // one means changing both lists.
  l.colunas = {QStringLiteral("Data/Hora"),   QStringLiteral("Operação"), QStringLiteral("Tipo"),
               QStringLiteral("Venda"),       QStringLiteral("Cliente"),  QStringLiteral("Valor Afetado"),
               QStringLiteral("Reembolsado"), QStringLiteral("Pendente"), QStringLiteral("Forma Pagamento"),
               QStringLiteral("Operador"),    QStringLiteral("Terminal"), QStringLiteral("Situação")};
  // Without a holder the result still has file name, title and headings, but no rows and no
  // totals.
  if (!deps_.operacoes) return l;
  const OperacaoGerencialProvider* p = deps_.operacoes;
  for (const OperacaoGerencialModel& op : p->operacoes())
    l.linhas << QStringList{op.dataHoraFormatada(),
                            op.codigo,
                            OperacaoGerencialTexto::tipo(op.tipo),
                            RegistroCodigoHelper::formatarTag(op.numeroVenda, op.vendaId),
                            op.clienteNome,
                            op.valorAfetadoFormatado(),
                            op.valorReembolsadoFormatado(),
                            op.valorPendenteFormatado(),
                            op.formaPagamento,
                            op.operadorNome,
                            op.terminalNome,
                            OperacaoGerencialTexto::status(op.status)};
  // The totals are the holder's own figures, the ones the cards show, and are not added up from
  // the rows above.
  l.totais = {{QStringLiteral("Operações Realizadas"), QString::number(p->totalOperacoes())},
              {QStringLiteral("Valor Vendas Afetadas"), edDinheiro(p->valorTotalAfetadoCentavos())},
              {QStringLiteral("Reembolsos Realizados"), edDinheiro(p->valorTotalReembolsadoCentavos())},
              {QStringLiteral("Reembolsos Pendentes"), edDinheiro(p->valorTotalPendenteCentavos())},
              {QStringLiteral("Operações com Pendência"), QString::number(p->quantidadeComPendencia())},
              {QStringLiteral("Produtos Devolvidos"),
               QString::number(static_cast<qint64>(std::trunc(p->quantidadeProdutosDevolvidosTotal()))) +
                   QStringLiteral(" un.")}};
  return l;
}

// Tests operacoes(), the list that listagem writes out, so an export always has at least one row.
// A missing holder gives the same warning as an empty result.
void EstornosDevolucoesScreen::exportar() {
  if (!deps_.operacoes || deps_.operacoes->operacoes().isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Nenhuma operação encontrada com os filtros atuais para exportação."),
                     QStringLiteral("Sem Dados"), PopupType::warning);
    return;
  }
  // deps_.exportar can be called without a test because the constructor puts in the default when
  // none was supplied.
  deps_.exportar(this, listagem());
}
