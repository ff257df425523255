/*
 * Shows the promotions as a filtered, searchable list with totals, and opens the form, the row
 * menu and the confirmation dialogs on top of it. Nothing is built until the first show, when
 * resolver fills the dependencies, builds the list and loads it. From then on a change of search,
 * filter or data goes through carregarPromocoes, which reads the lists and calls redesenhar to
 * rebuild the rows. mostradas_ holds the filtered rows that indexes and selecionada_ refer to,
 * while todas_ feeds the totals. Callbacks hold guarded pointers, because they can fire after the
 * screen is gone.
 */
#include "screens/promocoes/promocoes_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_list_keyboard_navigator.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "screens/promocoes/promocao_form_page.h"
#include "services/pricing/promocao_edicao.h"
#include "widgets/button/app_button.h"
#include "widgets/detail/app_state_panels.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

QString mensagemDeErroPromocoes(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A list row that reports a click anywhere on it.
class PromocaoLinhaFrame : public QFrame {
 public:
  explicit PromocaoLinhaFrame(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The click counts on release of the left button; other buttons keep the normal frame handling.
  // Nothing touches the row after onTap_ returns, because the callback may have led to the list
  // being rebuilt and this row being discarded.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onTap_) {
      onTap_();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

QLabel* rotuloPromocoes(const QString& texto, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  return l;
}

}  // namespace

// Only the empty stack is created here. The search for the main layout walks up the parents, and
// the screen may not yet sit in its final place while it is being constructed.
PromocoesScreen::PromocoesScreen(std::optional<QString> produtoIdInicial, PromocoesDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), produtoIdInicial_(std::move(produtoIdInicial)) {
  setObjectName(QStringLiteral("promocoesScreen"));
  pilha_ = AppListFormStack::fill(this);
}

PromocoesScreen::~PromocoesScreen() = default;

void PromocoesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Hiding and showing the screen again keeps the list, filter and selection, because the set-up
  // runs on the first show alone.
  if (!resolvido_) resolver();
}

// The order matters. The layout's holders go in before the defaults, since completar would
// otherwise occupy their entries. The list is built after both, because it asks podeVoltar whether
// to show a back button, and before the load, which needs the layout that redesenhar fills.
void PromocoesScreen::resolver() {
  resolvido_ = true;
  completarComHoldersDoLayout(deps_, this);
  deps_.completar();
  construirLista();
  carregarPromocoes();
  if (produtoIdInicial_ && !produtoIdInicial_->isEmpty()) {
    QPointer<PromocoesScreen> self(this);
    const QString id = *produtoIdInicial_;
    // after the first frame
    QTimer::singleShot(0, this, [self, id] {
      if (self) self->abrirFormularioComProduto(id);
    });
  }
}

void PromocoesScreen::construirLista() {
  QPointer<PromocoesScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Promoções & Campanhas");
  h.subtitle = QStringLiteral("Cadastros > Promoções");
  // The back button is decided once, when the header is built. aoEsc asks podeVoltar again at each
  // press, so the key follows the navigator's current state.
  if (deps_.podeVoltar && deps_.podeVoltar()) {
    h.onBack = [self] {
      if (self && self->deps_.onVoltar) self->deps_.onVoltar();
    };
  }
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Nova Promoção");

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  // The codes are what listarTodas receives as its filter; the second text is what the user sees.
  // "TODAS" is also compared in redesenhar and requested for the totals in carregarPromocoes, so
  // renaming it means changing those places together.
  situacao_ = new AppFilterDropdown({filtro_,
                                     {{QStringLiteral("TODAS"), QStringLiteral("Todas as situações")},
                                      {QStringLiteral("ACTIVE"), QStringLiteral("Ativas agora")},
                                      {QStringLiteral("SCHEDULED"), QStringLiteral("Programadas (futuras)")},
                                      {QStringLiteral("FINISHED"), QStringLiteral("Finalizadas")},
                                      {QStringLiteral("CANCELED"), QStringLiteral("Canceladas")}},
                                     [self](const QVariant& v) {
                                       if (self && v.isValid()) self->setFiltroSituacao(v.toString());
                                     },
                                     QStringLiteral("Situação")});
  situacao_->setObjectName(QStringLiteral("filtroSituacao"));
  situacao_->setMinimumWidth(200);
  auto* atualizar = new AppButton(QStringLiteral("Atualizar"), [self] {
    if (self) self->carregarPromocoes();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  atualizar->setObjectName(QStringLiteral("botaoAtualizar"));

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar promoção por nome ou descrição... (F1)");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    // The search is emptied before the filter is set, because setFiltroSituacao reloads at once.
    // One query then runs with both already reset.
    self->busca_.clear();
    self->setFiltroSituacao(QStringLiteral("TODAS"));
  };
  b.filters = situacao_;
  b.extraActions = {atualizar};
  barra_ = new ListActionBar(b);
  for (AppButton* bt : barra_->findChildren<AppButton*>())
    if (bt->label() == QLatin1String("Limpar filtros")) limpar_ = bt;

  corpo_ = new QWidget;
  corpo_->setObjectName(QStringLiteral("promocoesLinhas"));
  linhas_ = new QVBoxLayout(corpo_);
  linhas_->setContentsMargins(0, 0, 0, 0);
  linhas_->setSpacing(8);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("promocoesScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of corpo_, and the rows live in that widget's layout.
  // Redrawing replaces the rows but keeps both containers, so the scroll area, its focus and its
  // keyboard navigator survive.
  scroll_->setWidget(corpo_);
  scroll_->setFocusPolicy(Qt::StrongFocus);
  // a list the arrows walk: Tab stops on it
  scroll_->setProperty(AppKeyboardNavigation::kListaDoTecladoProperty, true);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra_;
  p.body = scroll_;
  p.onRefresh = [self] {
    if (self) self->carregarPromocoes();
  };
  auto* page = new AppListPage(p);
  lista_ = page;

  AppScreenShortcutActions keys;
  keys.onSearch = [self] {
    if (self && self->barra_) self->barra_->searchField()->input()->setFocus(Qt::ShortcutFocusReason);
  };
  keys.onNew = h.onNew;
  keys.onEdit = [self] {
    // The selection is checked against the current rows because selecionada_ is 0 even when the
    // list is empty.
    if (self && self->selecionada_ >= 0 && self->selecionada_ < self->mostradas_.size())
      self->abrirFormulario(self->mostradas_.at(self->selecionada_));
  };
  keys.onRefresh = p.onRefresh;
  keys.onBack = [self] {
    if (self) self->aoEsc();
  };
  page->shortcuts()->setActions(keys);

  AppListKeyboardNavigatorConfig nav;
  // The navigator reads count and selection through these functions on demand, so it follows each
  // reload without being set up again.
  nav.itemCount = [self] { return self ? static_cast<int>(self->mostradas_.size()) : 0; };
  nav.selectedIndex = [self] { return self ? self->selecionada_ : 0; };
  nav.onIndexChanged = [self](int i) {
    if (!self) return;
    // A negative index means the move went above the first row, so the focus returns to the search
    // field and the selection stays as it was.
    if (i < 0) {
      self->barra_->searchField()->input()->setFocus();
      return;
    }
    self->selecionar(i);
  };
  nav.onActivate = [self](int i) {
    if (self && i >= 0 && i < self->mostradas_.size()) self->abrirFormulario(self->mostradas_.at(i));
  };
  nav.onEscape = [self] {
    if (self) self->barra_->searchField()->input()->setFocus();
  };
  nav.scrollBar = scroll_->verticalScrollBar();
  navegador_ = new AppListKeyboardNavigator(scroll_, nav);
  // Down in the search field moves to the list
  barra_->searchField()->input()->installEventFilter(this);

  pilha_->addWidget(lista_);
  redesenhar();
}

// Takes the Down key just when there are rows to move to. It selects the current index again,
// which redraws the row as marked and gives the list the focus; returning true keeps the key from
// the text field. With an empty list the key goes on as usual.
bool PromocoesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (barra_ && watched == barra_->searchField()->input() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !mostradas_.isEmpty()) {
    scroll_->setFocus();
    selecionar(selecionada_);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Works in two stages. While the search field has text, Esc empties it, reloads and stays in the
// field; with an empty field it leaves the screen, provided there is somewhere to go back to. With
// "natal" typed, two presses are therefore needed to leave.
void PromocoesScreen::aoEsc() {
  if (!barra_->searchField()->text().isEmpty()) {
    barra_->searchField()->clear();
    busca_.clear();
    carregarPromocoes();
    barra_->searchField()->input()->setFocus();
    return;
  }
  if (deps_.podeVoltar && deps_.podeVoltar() && deps_.onVoltar) deps_.onVoltar();
}

// Queries twice: once with the filter and search for the rows, and once without either for the
// totals. A failure is logged and the previous rows are drawn again, so an error does not empty
// the list.
void PromocoesScreen::carregarPromocoes() {
  if (!deps_.listarTodas) return;
  carregando_ = true;
  redesenhar();
  try {
    // Both results go into locals first. If the second query throws, neither member has changed,
    // and rows and totals still belong to the same load.
    QList<PromocaoModel> filtradas = deps_.listarTodas(filtro_, busca_.trimmed());
    QList<PromocaoModel> todas = deps_.listarTodas(QStringLiteral("TODAS"), QString());
    mostradas_ = std::move(filtradas);
    todas_ = std::move(todas);
    carregando_ = false;
    // Keeps the selection inside the new list. With row 4 selected and two rows left it becomes 1,
    // and with no rows it becomes 0.
    if (selecionada_ >= mostradas_.size()) selecionada_ = mostradas_.isEmpty() ? 0 : mostradas_.size() - 1;
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("Erro ao carregar promoções: ") + mensagemDeErroPromocoes(e));
    carregando_ = false;
  }
  redesenhar();
}

void PromocoesScreen::setBusca(const QString& texto) {
  // The text is kept as typed and trimmed when queried. A search of spaces therefore matches like
  // an empty one, yet still shows the button that clears the filters.
  busca_ = texto;
  carregarPromocoes();
}

void PromocoesScreen::setFiltroSituacao(const QString& codigo) {
  filtro_ = codigo;
  // Keeps the dropdown in step when the filter is changed from code, as the clear action does.
  if (situacao_) situacao_->setValue(codigo);
  carregarPromocoes();
}

// An index outside the list is ignored. A valid one rebuilds the rows, since the highlight is part
// of each row's style, and then moves the focus to the list so the arrows continue from there.
void PromocoesScreen::selecionar(int indice) {
  if (indice < 0 || indice >= mostradas_.size()) return;
  selecionada_ = indice;
  redesenhar();
  scroll_->setFocus();
}

// Returns action keys, not labels. Active and scheduled promotions get four entries; a draft,
// finished, canceled or inactive one gets three, without "cancelar". A new key also needs a label
// in abrirMenu and a branch in executarAcao.
QStringList PromocoesScreen::acoesDoMenu(StatusPromocao situacao) {
  QStringList a{QStringLiteral("etiquetas"), QStringLiteral("editar")};
  if (situacao == StatusPromocao::active || situacao == StatusPromocao::scheduled) a << QStringLiteral("cancelar");
  a << QStringLiteral("excluir");
  return a;
}

AppStatusBadge* PromocoesScreen::buildStatusBadge(StatusPromocao situacao, QWidget* parent) {
  QString texto;
  QColor cor;
  QColor fundo;
  // There is no default branch, so a new status needs its own case here; without one the badge
  // would have no text and invalid colours.
  switch (situacao) {
    case StatusPromocao::draft:
      texto = QStringLiteral("Rascunho");
      cor = QColor(0xD9, 0x77, 0x06);
      fundo = QColor(0xFE, 0xF3, 0xC7);
      break;
    case StatusPromocao::scheduled: {
      texto = QStringLiteral("Programada");
      cor = AppColors::primary();
      // The background is the theme's primary colour at 12% opacity, so it follows the theme while
      // the other statuses use fixed pairs.
      fundo = cor;
      fundo.setAlphaF(0.12);
      break;
    }
    case StatusPromocao::active:
      texto = QStringLiteral("Ativa");
      cor = QColor(0x16, 0xA3, 0x4A);
      fundo = QColor(0xDC, 0xFC, 0xE7);
      break;
    case StatusPromocao::finished:
      texto = QStringLiteral("Finalizada");
      cor = QColor(0x64, 0x74, 0x8B);
      fundo = QColor(0xF1, 0xF5, 0xF9);
      break;
    case StatusPromocao::canceled:
      texto = QStringLiteral("Cancelada");
      cor = QColor(0xDC, 0x26, 0x26);
      fundo = QColor(0xFE, 0xE2, 0xE2);
      break;
    case StatusPromocao::inactive:
      texto = QStringLiteral("Inativa");
      cor = QColor(0x94, 0xA3, 0xB8);
      fundo = QColor(0xF1, 0xF5, 0xF9);
      break;
  }
  auto* b = new AppStatusBadge(texto.toUpper(), cor, fundo, {}, parent);
  b->setObjectName(QStringLiteral("badgeSituacao"));
  return b;
}

QWidget* PromocoesScreen::linha(int indice, const PromocaoModel& p, const QDateTime& agora) {
  QPointer<PromocoesScreen> self(this);
  // The status comes from the promotion evaluated at the given moment. redesenhar passes one
  // moment for the whole list, so rows and totals can't disagree about a promotion that starts or
  // ends during the drawing.
  const StatusPromocao situacao = p.getSituacaoEm(agora);
  // The row remembers its position, not its promotion. That holds because a reload rebuilds the
  // rows in the order of mostradas_; the bound check covers a click arriving after the list has
  // shrunk.
  auto* row = new PromocaoLinhaFrame([self, indice] {
    if (!self || indice >= self->mostradas_.size()) return;
    self->selecionada_ = indice;
    self->abrirFormulario(self->mostradas_.at(indice));
  });
  row->setObjectName(QStringLiteral("promocaoLinha"));
  row->setProperty("promocaoId", p.id);
  const bool marcada = indice == selecionada_;
  // The selector names the row's object name, which keeps the border and background off the labels
  // inside it. Changing the object name would drop the style.
  row->setStyleSheet(QStringLiteral("#promocaoLinha{background:%1; border:1px solid %2; border-radius:10px;}")
                         .arg(marcada ? QStringLiteral("#EFF6FF") : QStringLiteral("#FFFFFF"),
                              marcada ? AppColors::primary().name() : QStringLiteral("#E2E8F0")));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 10, 10);
  h->setSpacing(14);

  QColor corTile = situacao == StatusPromocao::active      ? QColor(0x16, 0xA3, 0x4A)
                   : situacao == StatusPromocao::scheduled ? AppColors::primary()
                                                           : QColor(0x94, 0xA3, 0xB8);
  auto* tile = new QLabel(MaterialIcons::glyph(QStringLiteral("local_offer")), row);
  tile->setObjectName(QStringLiteral("tileSituacao"));
  tile->setFont(MaterialIcons::font(22));
  tile->setAlignment(Qt::AlignCenter);
  tile->setFixedSize(42, 42);
  QColor fundoTile = corTile;
  fundoTile.setAlphaF(0.14);
  tile->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:8px;")
                          .arg(fundoTile.name(QColor::HexArgb), corTile.name()));
  h->addWidget(tile);

  auto* nomes = new QVBoxLayout;
  nomes->setSpacing(2);
  auto* nome = rotuloPromocoes(p.nome, QStringLiteral("font-weight:700; color:#0F172A; font-size:14px;"), row);
  nome->setObjectName(QStringLiteral("nomePromocao"));
  nomes->addWidget(nome);
  const QString descricao = p.descricao.value_or(QString());
  if (!descricao.isEmpty()) {
    auto* d = rotuloPromocoes(QString(), QStringLiteral("color:#64748B; font-size:12px;"), row);
    // simplified() turns line breaks and runs of spaces into single spaces, so a long description
    // fits one line of 360 pixels. The tooltip keeps the full text.
    d->setText(d->fontMetrics().elidedText(descricao.simplified(), Qt::ElideRight, 360));
    d->setToolTip(descricao);
    nomes->addWidget(d);
  }
  h->addLayout(nomes, 3);

  auto* periodo = new QVBoxLayout;
  periodo->setSpacing(2);
  // The period is converted to local time for display, so the times read as the store's clock
  // whatever time zone the values carry.
  periodo->addWidget(rotuloPromocoes(DateFormatter::formatDateTime(p.dataInicio.toLocalTime()) + QStringLiteral(" → ") +
                                         DateFormatter::formatDateTime(p.dataFim.toLocalTime()),
                                     QStringLiteral("color:#334155; font-size:12px;"), row));
  periodo->addWidget(
      rotuloPromocoes(p.aplicaTodasFiliais ? QStringLiteral("Todas as Lojas") : QStringLiteral("Lojas Selecionadas"),
                      QStringLiteral("color:#64748B; font-size:11px;"), row));
  h->addLayout(periodo, 2);

  auto* prioridade = rotuloPromocoes(
      QStringLiteral("Prioridade: ") + PromocaoEdicao::rotuloPrioridade(p.prioridade),
      QStringLiteral("background:#F1F5F9; color:#334155; border-radius:10px; padding:3px 10px; font-size:11px;"), row);
  prioridade->setObjectName(QStringLiteral("chipPrioridade"));
  h->addWidget(prioridade);
  h->addWidget(buildStatusBadge(situacao, row));

  auto* menu = new AppIconButton(QStringLiteral("more_vert"), QStringLiteral("Ações da promoção"), {});
  menu->setObjectName(QStringLiteral("menuPromocao"));
  menu->setParent(row);
  // The button disappears with its row at the next redraw, while the connection's context is the
  // screen, so the anchor is checked before the menu uses it.
  QPointer<QWidget> ancora(menu);
  connect(menu, &AppIconButton::activated, this, [self, indice, ancora] {
    if (self && ancora) self->abrirMenu(indice, ancora);
  });
  h->addWidget(menu);
  return row;
}

void PromocoesScreen::abrirMenu(int indice, QWidget* ancora) {
  if (indice < 0 || indice >= mostradas_.size()) return;
  // The promotion is copied because the list may be reloaded while the menu is open. The chosen
  // action then still applies to the promotion that was clicked, not to whatever now has that
  // index.
  const PromocaoModel p = mostradas_.at(indice);
  static const QHash<QString, QString> rotulos = {{QStringLiteral("etiquetas"), QStringLiteral("Imprimir Etiquetas")},
                                                  {QStringLiteral("editar"), QStringLiteral("Editar Promoção")},
                                                  {QStringLiteral("cancelar"), QStringLiteral("Cancelar Promoção")},
                                                  {QStringLiteral("excluir"), QStringLiteral("Excluir Promoção")}};
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menuAcoesPromocao"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<PromocoesScreen> self(this);
  // The status is evaluated afresh when the menu opens. A promotion that ended since the last
  // drawing loses its cancel entry even if its badge still shows the earlier status.
  for (const QString& acao : acoesDoMenu(p.getSituacaoEm(deps_.agora())))
    menu->addAction(rotulos.value(acao), this, [self, acao, p] {
      // the menu closes first
      QTimer::singleShot(0, self, [self, acao, p] {
        if (self) self->executarAcao(acao, p);
      });
    });
  // popup returns at once, so the choice arrives later through the actions. The menu appears below
  // the button, aligned with its left edge.
  menu->popup(ancora->mapToGlobal(QPoint(0, ancora->height())));
}

// The keys are those of acoesDoMenu and at most one comparison matches. An unknown key does
// nothing.
void PromocoesScreen::executarAcao(const QString& acao, const PromocaoModel& promocao) {
  if (acao == QLatin1String("etiquetas")) imprimirEtiquetasDaPromocao(promocao);
  if (acao == QLatin1String("editar")) abrirFormulario(promocao);
  if (acao == QLatin1String("cancelar")) cancelarPromocao(promocao);
  if (acao == QLatin1String("excluir")) excluirPromocao(promocao);
}

void PromocoesScreen::redesenhar() {
  // Before construirLista has run there is no layout to fill, so early calls end here.
  if (!linhas_) return;
  const QDateTime agora = deps_.agora ? deps_.agora() : QDateTime::currentDateTime();
  // figures over every promotion, whatever the filter
  const PromocaoEdicao::Totais t = PromocaoEdicao::totais(todas_, agora);
  AppListBars::clearSummary(resumo_);
  auto* figuras = new SummaryHeader({{QStringLiteral("Total de Campanhas"),
                                      QString::number(t.total),
                                      QString::number(t.total) + QStringLiteral(" cadastradas"),
                                      QColor(0x0F, 0x17, 0x2A),
                                      {}},
                                     {QStringLiteral("Ativas Agora"),
                                      QString::number(t.ativas),
                                      QString::number(t.percentualAtivas) + QStringLiteral("% vigentes no PDV"),
                                      QColor(0x16, 0xA3, 0x4A),
                                      {}},
                                     {QStringLiteral("Programadas"),
                                      QString::number(t.programadas),
                                      QStringLiteral("agendadas futuras"),
                                      QColor(0x0F, 0x17, 0x2A),
                                      {}},
                                     {QStringLiteral("Finalizadas"),
                                      QString::number(t.finalizadas),
                                      QStringLiteral("campanhas encerradas"),
                                      QColor(0x0F, 0x17, 0x2A),
                                      {}},
                                     {QStringLiteral("Canceladas"),
                                      QString::number(t.canceladas),
                                      QStringLiteral("campanhas inativas"),
                                      QColor(0x94, 0xA3, 0xB8),
                                      {}}},
                                    QStringLiteral("TOTALIZADORES"));
  figuras->setObjectName(QStringLiteral("totalizadoresPromocoes"));
  resumo_->addWidget(figuras);

  // The button that clears the filters is shown when there is something to clear: a search text or
  // a filter other than "TODAS".
  if (limpar_) limpar_->setVisible(!busca_.isEmpty() || filtro_ != QLatin1String("TODAS"));

  // Takes the old contents out before adding new ones. Deleting a layout item does not delete its
  // widget, so that is done separately, and through deleteLater because the redraw may have been
  // started from inside one of these widgets. Hiding it first keeps the old row from showing until
  // then. Spacers have no widget and are just deleted.
  while (QLayoutItem* item = linhas_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QPointer<PromocoesScreen> self(this);
  if (carregando_) {
    linhas_->addWidget(new AppLoadingState(QStringLiteral("Carregando promoções...")));
  } else if (mostradas_.isEmpty()) {
    AppEmptyState::Options e;
    e.icon = QStringLiteral("local_offer");
    e.title = QStringLiteral("Nenhuma promoção encontrada");
    e.message = QStringLiteral("Crie campanhas para aplicar preços especiais e descontos temporários no PDV.");
    e.actionLabel = QStringLiteral("Criar Primeira Promoção");
    e.onAction = [self] {
      if (self) self->abrirFormulario(std::nullopt);
    };
    auto* vazio = new AppEmptyState(e);
    vazio->setObjectName(QStringLiteral("promocoesVazio"));
    linhas_->addWidget(vazio, 1);
  } else {
    for (int i = 0; i < mostradas_.size(); ++i) linhas_->addWidget(linha(i, mostradas_.at(i), agora));
    // The stretch takes the spare height, so a few rows stay at the top instead of spreading out.
    linhas_->addStretch(1);
  }
}

// Opens the form for a new promotion when given none. For an existing one it reads the full record
// first; if that fails or finds nothing, the form opens with the list row.
void PromocoesScreen::abrirFormulario(const std::optional<PromocaoModel>& promocao) {
  std::optional<PromocaoModel> paraForm;
  if (promocao) {
    // the list rows carry no items
    std::optional<PromocaoModel> lida;
    try {
      if (deps_.obterPorId) lida = deps_.obterPorId(promocao->id);
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("Erro ao carregar promoção: ") + mensagemDeErroPromocoes(e));
    }
    paraForm = lida ? lida : promocao;
  }
  if (form_) fecharFormulario();
  QPointer<PromocoesScreen> self(this);
  // The form gets the dependencies already filled by resolver, so it works with the same sources
  // as the list.
  form_ = new PromocaoFormPage(
      paraForm, deps_,
      [self] {
        if (self) self->fecharFormulario(false);
      },
      [self] {
        if (self) self->fecharFormulario(true);
      });
  AppListFormStack::open(pilha_, form_);
}

// Opens the form on a promotion prepared for one product, used when the screen is opened with a
// product id. If the product is not found or its lookup throws, the list simply stays in view.
void PromocoesScreen::abrirFormularioComProduto(const QString& produtoId) {
  if (!deps_.produtoPorId) return;
  std::optional<ProdutoModel> produto;
  try {
    produto = deps_.produtoPorId(produtoId);
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("Erro ao carregar produto da promoção: ") + mensagemDeErroPromocoes(e));
  }
  if (!produto) return;
  const QDateTime agora = deps_.agora ? deps_.agora() : QDateTime::currentDateTime();
  // a new id, so the form treats it as an edit
  if (form_) fecharFormulario();
  QPointer<PromocoesScreen> self(this);
  form_ = new PromocaoFormPage(
      PromocaoEdicao::promocaoParaProduto(*produto, agora), deps_,
      [self] {
        if (self) self->fecharFormulario(false);
      },
      [self] {
        if (self) self->fecharFormulario(true);
      });
  AppListFormStack::open(pilha_, form_);
}

void PromocoesScreen::fecharFormulario(bool recarregar) {
  AppListFormStack::closeForm(pilha_, lista_, form_);
  // Cancelling skips the reload, since the list has not changed; a save needs it to show the new
  // data and totals.
  if (recarregar) carregarPromocoes();
}

// Returns the open dialog without waiting for an answer; the change of status happens in the
// confirm handler. That handler keeps a copy of the id, since the promotion passed by reference
// may be gone by the time the button is pressed.
AppOverlayDialog* PromocoesScreen::cancelarPromocao(const PromocaoModel& promocao) {
  QPointer<PromocoesScreen> self(this);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Cancelar Promoção"), {});
  confirmar->setObjectName(QStringLiteral("confirmarCancelamento"));
  auto* d =
      new AppConfirmDialog(window(), QStringLiteral("Cancelar Promoção?"),
                           QStringLiteral("Deseja realmente cancelar a promoção \"") + promocao.nome +
                               QStringLiteral("\"? Ela deixará de ser aplicada imediatamente no PDV."),
                           {}, AppDialogVariant::warning, {voltar, confirmar}, 480, QStringLiteral("warning_amber"));
  d->setObjectName(QStringLiteral("cancelarPromocaoDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppConfirmDialog> dp(d);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  const QString id = promocao.id;
  confirmar->setOnPressed([self, dp, id] {
    // The dialog closes before the status is changed, so the message about the outcome appears
    // over the list. It is reached through dp because it deletes itself on closing.
    if (dp) dp->accept();
    if (!self) return;
    bool alterada = false;
    try {
      alterada = self->deps_.alterarStatus(id, self->deps_.usuario());
    } catch (const std::exception& e) {
      // nothing was cancelled: say so instead of letting the error escape the click
      Log::error(QStringLiteral("Erro ao cancelar promoção: ") + mensagemDeErroPromocoes(e));
      if (self)
        AppToast::error(self, QStringLiteral("Não foi possível cancelar a promoção."), mensagemDeErroPromocoes(e));
      return;
    }
    // Checked again because the call above ran code outside this class, and the screen is used
    // from here on.
    if (!self) return;
    // gone meanwhile (archived elsewhere): nothing was cancelled
    if (!alterada)
      AppToast::warning(self, QStringLiteral("A promoção não foi encontrada. A lista foi atualizada."));
    else
      AppToast::info(self, QStringLiteral("Promoção cancelada com sucesso!"));
    // Reloads for both answers: after a success to show the new status, and after a miss to drop
    // the stale row. An exception returns earlier and leaves the list as it was.
    self->carregarPromocoes();
  });
  d->openOver();
  return d;
}

// Like cancelarPromocao, but it also asks for a reason, which goes to the service with the id and
// the user. The work is done in the confirm handler after this method has returned.
AppOverlayDialog* PromocoesScreen::excluirPromocao(const PromocaoModel& promocao) {
  QPointer<PromocoesScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(20, 4, 20, 4);
  v->setSpacing(12);
  auto* texto = rotuloPromocoes(QStringLiteral("A promoção \"") + promocao.nome +
                                    QStringLiteral("\" será arquivada preservando todo o histórico de vendas antigas."),
                                QStringLiteral("color:#334155; font-size:13px;"), conteudo);
  texto->setWordWrap(true);
  v->addWidget(texto);
  AppTextField::Options mo;
  mo.label = QStringLiteral("Motivo da exclusão");
  mo.isRequired = true;
  mo.hint = QStringLiteral("Ex: Fim de estoque / Encerramento de campanha");
  mo.autofocus = true;
  auto* motivo = new AppTextField(mo, conteudo);
  motivo->setObjectName(QStringLiteral("motivoExclusao"));
  v->addWidget(motivo);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Confirmar Exclusão"), {});
  confirmar->setObjectName(QStringLiteral("confirmarExclusao"));
  AppDialog::Options o;
  o.maxWidth = 460;
  o.subtitle = QStringLiteral("A promoção será arquivada preservando o histórico de vendas");
  o.actions = {voltar, confirmar};
  auto* d = new AppDialog(window(), QStringLiteral("Excluir Promoção"), conteudo, o);
  d->setObjectName(QStringLiteral("excluirPromocaoDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  const QString id = promocao.id;
  QPointer<AppTextField> campo(motivo);
  confirmar->setOnPressed([self, dp, campo, id] {
    if (!campo) return;
    // The reason is read before the dialog closes, because the field is destroyed with it.
    // Trimming makes a reason of spaces count as blank, and the dialog then stays open.
    const QString razao = campo->text().trimmed();
    if (razao.isEmpty()) return;  // a blank reason does nothing
    if (dp) dp->accept();
    if (!self) return;
    bool arquivada = false;
    try {
      arquivada = self->deps_.excluirPromocao(id, razao, self->deps_.usuario());
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("Erro ao arquivar promoção: ") + mensagemDeErroPromocoes(e));
      if (self)
        AppToast::error(self, QStringLiteral("Não foi possível arquivar a promoção."), mensagemDeErroPromocoes(e));
      return;
    }
    if (!self) return;
    if (!arquivada)
      AppToast::warning(self, QStringLiteral("A promoção não foi encontrada. A lista foi atualizada."));
    else
      AppToast::info(self, QStringLiteral("Promoção arquivada com sucesso!"));
    self->carregarPromocoes();
  });
  d->openOver();
  return d;
}

void PromocoesScreen::imprimirEtiquetasDaPromocao(const PromocaoModel& promocao) {
  std::optional<PromocaoModel> lida;
  QList<ProdutoModel> produtos;
  try {
    // The promotion is read again because list rows lack the items that name the products. Reading
    // and product lookup share one try block, so a failure in either shows an error and opens
    // nothing.
    lida = deps_.obterPorId ? deps_.obterPorId(promocao.id) : std::nullopt;
    if (lida) produtos = produtosDaPromocao(*lida);
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("Erro ao ler os produtos da promoção: ") + mensagemDeErroPromocoes(e));
    AppToast::error(this, QStringLiteral("Não foi possível ler os produtos da promoção."), mensagemDeErroPromocoes(e));
    return;
  }
  // A promotion that no longer exists and one without items get the same warning. The test is on
  // the items, not on the products found for them.
  if (!lida || lida->itens.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Esta promoção não possui produtos vinculados."));
    return;
  }
  if (deps_.abrirEtiquetas) deps_.abrirEtiquetas(this, produtos);
}

// Looks for each item's product among those already loaded and queries by id just for the ones
// missing there. The result keeps the order of the items, and products found in neither place are
// left out: three items with one unknown product give two products. A failing lookup throws on to
// the caller, which handles it.
QList<ProdutoModel> PromocoesScreen::produtosDaPromocao(const PromocaoModel& promocao) const {
  const QList<ProdutoModel> carregados = deps_.produtosCarregados ? deps_.produtosCarregados() : QList<ProdutoModel>{};
  QList<ProdutoModel> produtos;
  for (const PromocaoItemModel& item : promocao.itens) {
    std::optional<ProdutoModel> achado;
    for (const ProdutoModel& p : carregados)
      if (p.id == item.produtoId) {
        achado = p;
        break;
      }
    if (!achado && deps_.produtoPorId) achado = deps_.produtoPorId(item.produtoId);
    if (achado) produtos.append(*achado);
  }
  return produtos;
}

PromocaoFormPage* PromocoesScreen::formulario() const { return form_.data(); }
