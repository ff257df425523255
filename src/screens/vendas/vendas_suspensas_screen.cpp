/*
 * Shows the sales put on hold at the point of sale as a filtered list with totals and a side
 * panel, and lets the operator resume, delete or print one. The first show fills missing
 * dependencies from the main layout and queues a load; search, filter, selection and the
 * provider's change signal then all end in redesenhar, which rebuilds the listed sales, cards,
 * table and panel from the provider's current list. The selection is kept as a sale id, not a row,
 * so it outlives a reload or a new filter. Resuming and deleting pass through a question first
 * when one is needed, and their callbacks hold the screen by QPointer because it can be gone when
 * the answer comes.
 */
#include "screens/vendas/vendas_suspensas_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/iniciais.h"
#include "core/utils/registro_codigo_helper.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// the details panel's width: its buttons on two rows at the least, on one at the most
constexpr int kPainelMinimo = 340;
// Both limits go to std::clamp in resizeEvent, so the minimum must not exceed the maximum.
constexpr int kPainelMaximo = 460;

// Missing, blank and "consumidor final" in any case count as no customer: "  Consumidor FINAL "
// gives true. A false answer also guarantees that the name holds a value, and callers dereference
// it on that ground.
bool vsConsumidorFinal(const std::optional<QString>& nome) {
  return !nome || nome->trimmed().isEmpty() ||
         nome->trimmed().compare(QStringLiteral("consumidor final"), Qt::CaseInsensitive) == 0;
}

// Days are compared in local time, since a sale stored in UTC can fall on another calendar day
// than the operator's. A sale dated after today is neither of today nor old.
bool vsHoje(const VendaModel& v) { return v.dataHora.toLocalTime().date() == QDate::currentDate(); }
bool vsAntiga(const VendaModel& v) { return v.dataHora.toLocalTime().date() < QDate::currentDate(); }

// With today as 10 March, a sale of the 10th gives "Hoje", one of the 9th "Ontem" and one of the
// 8th "08/03". The year is left out, so older sales need the full date shown elsewhere.
QString vsDataBadge(const QDateTime& d) {
  const QDate dia = d.toLocalTime().date();
  if (dia == QDate::currentDate()) return QStringLiteral("Hoje");
  if (dia == QDate::currentDate().addDays(-1)) return QStringLiteral("Ontem");
  return d.toLocalTime().toString(QStringLiteral("dd/MM"));
}

// The label is created without a parent; the layout it is added to gives it one, and so its owner.
QLabel* vsRotulo(const QString& t, const QString& css = {}) {
  auto* l = new QLabel(t);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  return l;
}

QString vsCaixa(const VendaModel& v) {
  // the till's name the sale was held at; a session id is no name for a person to read
  if (v.terminalNome && !v.terminalNome->trimmed().isEmpty()) return v.terminalNome->trimmed();
  // Without a till name the session id is padded to two characters: "3" gives "Caixa 03", a
  // missing id gives "Caixa 00", and a longer id is kept whole.
  return QStringLiteral("Caixa ") + v.caixaId.value_or(QString()).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

// Builds the fixed frame once: header, cards' host, action bar, table, panel's host and keys. What
// depends on the sales is left to redesenhar, so the constructor needs no provider.
VendasSuspensasScreen::VendasSuspensasScreen(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // Callbacks handed to child widgets hold this guarded pointer and test it, as a press may be
  // delivered while the screen is being torn down.
  QPointer<VendasSuspensasScreen> self(this);
  auto* raiz = new QHBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  AppPageHeader::Options h;
  h.title = QStringLiteral("Vendas Suspensas");
  h.subtitle = QStringLiteral("Consulte, retome ou exclua vendas suspensas no PDV.");
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->carregar();
  });
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions << atualizar;
  // The way back exists only when the host gave a callback for it; the button here, the page's
  // back key and the empty panel's button follow the same condition.
  if (deps_.onVoltarPdv) {
    auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao PDV"), [self] {
      if (self && self->deps_.onVoltarPdv) self->deps_.onVoltarPdv();
    });
    voltar->setShortcutLabel(QStringLiteral("ESC"));
    h.extraActions << voltar;
  }

  auto* cartoesHost = new QWidget;
  cartoesBox_ = new QVBoxLayout(cartoesHost);
  cartoesBox_->setContentsMargins(0, 0, 0, 0);

  // the kit's button, drawn and focused as the bar's others; it opens the list of filters
  auto* filtros = AppButton::secondary(QStringLiteral("Filtros"), {});
  filtros->setObjectName(QStringLiteral("filtrosSuspensas"));
  filtros->setIconName(QStringLiteral("filter_list"));
  auto* menu = new QMenu(filtros);
  const QList<QPair<QString, QString>> opcoes = {
      {QStringLiteral("TODOS"), QStringLiteral("Todas as Suspensas")},
      {QStringLiteral("HOJE"), QStringLiteral("Apenas de Hoje")},
      {QStringLiteral("COM_CLIENTE"), QStringLiteral("Apenas com Cliente Identificado")},
      {QStringLiteral("ANTIGAS"), QStringLiteral("Mais Antigas (Anteriores a Hoje)")}};
  // The init-capture copies the value into the action: a structured binding cannot be captured by
  // plain name in C++17, and a reference would outlive the list.
  for (const auto& [valor, texto] : opcoes)
    menu->addAction(texto, this, [this, valor = valor] { definirFiltro(valor); });
  // The menu opens under the button: the point (0, height) is its lower left corner, turned into
  // screen coordinates.
  filtros->setOnPressed([filtros, menu] { menu->popup(filtros->mapToGlobal(QPoint(0, filtros->height()))); });
  // A host without its own new-sale callback gets the plain return to the point of sale; with
  // neither callback the press does nothing.
  auto* nova = AppButton::secondary(QStringLiteral("Nova Venda"), [self] {
    if (!self) return;
    if (self->deps_.onNovaVenda)
      self->deps_.onNovaVenda();
    else if (self->deps_.onVoltarPdv)
      self->deps_.onVoltarPdv();
  });
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por cliente, nº venda ou telefone... (F1)");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->definirBusca(t);
  };
  b.filters = filtros;
  b.extraActions = {nova};

  // Makes a column's text getter for one key of the row map. The closure keeps only the pointer,
  // so the key must be a string literal; a key the row lacks shows as empty text. The keys must
  // match those written in redesenhar.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  AppDataTable::Options t;
  t.columns = {
      AppDataColumn{QStringLiteral("VENDA"), 1, 90.0, Qt::AlignLeft, {}, {}, campo("venda")},
      AppDataColumn{QStringLiteral("CLIENTE"), 3, {}, Qt::AlignLeft, {}, {}, campo("cliente")},
      AppDataColumn{QStringLiteral("DATA E HORA"), 2, {}, Qt::AlignLeft, {}, {}, campo("data")},
      AppDataColumn{QStringLiteral("CAIXA / OPERADOR"), 2, {}, Qt::AlignLeft, {}, {}, campo("caixa")},
      AppDataColumn{QStringLiteral("ITENS"), 1, 60.0, Qt::AlignLeft, {}, {}, campo("itens")},
      AppDataColumn{QStringLiteral("VALOR TOTAL"),
                    1,
                    100.0,
                    Qt::AlignLeft,
                    {},
                    {},
                    campo("total"),
                    [](const QVariantMap&) { return QColor(0x25, 0x63, 0xEB); }},
      AppDataColumn{QStringLiteral("AÇÃO"),
                    1,
                    52.0,
                    Qt::AlignLeft,
                    {},
                    {},
                    {},
                    {},
                    {AppRowAction{QStringLiteral("visibility"), QStringLiteral("Ver"),
                                  [self](int i) {
                                    if (self) self->selecionar(i);
                                  }}}},
  };
  t.emptyIcon = QStringLiteral("inventory_2");
  t.emptyTitle = QStringLiteral("Nenhuma venda suspensa encontrada");
  t.emptySubtitle = QStringLiteral("Vendas colocadas em espera no PDV aparecerão aqui.");
  t.itemLabel = QStringLiteral("vendas em espera");
  t.itemLabelSingular = QStringLiteral("venda em espera");
  t.itemFeminino = true;
  t.onRowTap = [self](int i) {
    if (self) self->selecionar(i);
  };
  // Asks for the sale on display rather than the chosen id, so the first row is highlighted when
  // nothing was picked. The index is checked against listadas_, which can be shorter than the rows
  // the table still holds during a redraw.
  t.isHighlighted = [self](int i) {
    if (!self) return false;
    const auto s = self->selecaoMostrada();
    return s && i < self->listadas_.size() && self->listadas_.at(i).id == s->id;
  };
  tabela_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = cartoesHost;
  p.actionBar = new ListActionBar(b);
  p.body = tabela_;
  p.onRefresh = AppAction([self] {
    if (self) self->carregar();
  });
  auto* pagina = new AppListPage(p);
  // The same refresh action serves the page and the shortcuts, so both paths reload through
  // carregar.
  if (deps_.onVoltarPdv) {
    AppScreenShortcutActions keys;
    keys.onRefresh = p.onRefresh;
    keys.onBack = AppAction([self] {
      if (self && self->deps_.onVoltarPdv) self->deps_.onVoltarPdv();
    });
    pagina->shortcuts()->setActions(keys);
  }
  raiz->addWidget(pagina, 1);

  auto* painelHost = new QFrame;
  painelHost->setObjectName(QStringLiteral("suspensasPainel"));
  painelHost->setStyleSheet(QStringLiteral("#suspensasPainel{background:#FFFFFF;border-left:1px solid #E2E8F0;}"));
  painelBox_ = new QVBoxLayout(painelHost);
  painelBox_->setContentsMargins(18, 18, 18, 18);
  // the panel's width follows the screen's (resizeEvent), so the list's columns get the rest
  painelHost_ = painelHost;
  painelHost->setFixedWidth(kPainelMinimo);
  raiz->addWidget(painelHost, 0);

  // the panel's key labels work: Enter resumes the sale shown (a first Enter on another row
  // under the table's cursor selects it), Del deletes it, Ctrl+P prints it
  auto atalho = [this](const QKeySequence& tecla, std::function<void()> acao) {
    auto* a = new QShortcut(tecla, this);
    // The key fires only while the focus is on this screen or a child of it, so other screens in
    // the same window keep their own Enter and Del.
    a->setContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QShortcut::activated, this, [this, acao] {
      // a question of this screen is open (an overlay between the focus and this screen; the one the counter
      // hosts this screen in is above it and does not count)
      for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (w->inherits("AppOverlayDialog")) return;
      // the counter's overlay that hosts this screen is the active modal itself: only another one blocks
      QWidget* modal = QApplication::activeModalWidget();
      if ((modal && !modal->isAncestorOf(this)) || QApplication::activePopupWidget()) return;
      acao();
    });
  };
  // If the table's cursor is on the third row while the panel shows the first sale, Enter only
  // selects the third, letting the operator see it before it is loaded. If the cursor matches the
  // sale shown, or there is no cursor (-1), Enter resumes that sale.
  auto retomarMostrada = [this] {
    const int cursor = tabela_ ? tabela_->selectedIndex() : -1;
    const auto mostrada = selecaoMostrada();
    if (cursor >= 0 && cursor < listadas_.size() && (!mostrada || listadas_.at(cursor).id != mostrada->id)) {
      selecionar(cursor);
      return;
    }
    if (mostrada) retomarVenda(*mostrada);
  };
  // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are bound.
  atalho(QKeySequence(Qt::Key_Return), retomarMostrada);
  atalho(QKeySequence(Qt::Key_Enter), retomarMostrada);
  atalho(QKeySequence(Qt::Key_Delete), [this] {
    if (const auto v = selecaoMostrada()) excluirVenda(*v);
  });
  atalho(QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
    if (const auto v = selecaoMostrada())
      ModalImpressaoExportacao::abrirParaVenda(this, *v, Reimpressao::balcao, v->usuarioNome);
  });
  // The first draw comes before any load: without a provider it gives zeroed cards, an empty table
  // and the panel's hint.
  redesenhar();
}

// Fills only the dependencies still empty, so whatever the host or a test handed in is kept. It
// can be called again: once pdv is set its branch is skipped, and the change signal is not
// connected twice. Without a MainLayout among the parents, nothing is touched.
void VendasSuspensasScreen::resolver() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  AppStateRegistry* reg = layout->registry();
  if (!deps_.pdv) {
    deps_.pdv = reg->as<PDVProvider>(HolderId::pdv);
    // From here on a change in the provider redraws the screen by itself, without a call to
    // carregar.
    if (deps_.pdv) connect(deps_.pdv.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  }
  if (!deps_.caixaAberto) {
    QPointer<CaixaProvider> caixa = reg->as<CaixaProvider>(HolderId::caixa);
    // The session is read at each call, not stored, so a till opened or closed later is seen. The
    // guarded pointer turns a destroyed provider into "no open till"; the two getters below follow
    // the same pattern.
    deps_.caixaAberto = [caixa]() -> std::optional<QString> {
      if (caixa && caixa->isCaixaAberto()) return caixa->caixaAtual()->id;
      return std::nullopt;
    };
  }
  if (!deps_.produtos) {
    QPointer<ProdutoProvider> produtos = reg->as<ProdutoProvider>(HolderId::produto);
    deps_.produtos = [produtos]() -> const ProdutoRepository* { return produtos ? &produtos->repository() : nullptr; };
  }
  if (!deps_.operador) {
    QPointer<UsuarioProvider> usuarios = reg->as<UsuarioProvider>(HolderId::usuario);
    deps_.operador = [usuarios] {
      return usuarios && usuarios->usuarioLogado() ? usuarios->usuarioLogado()->nome : QString();
    };
  }
}

void VendasSuspensasScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // a third of a wide screen; at 1,366 px (the counter's card, the menu's room) the list keeps what a
  // customer's long name needs on its two lines, the panel's buttons going onto a second row
  if (painelHost_) painelHost_->setFixedWidth(std::clamp(width() * 3 / 10, kPainelMinimo, kPainelMaximo));
}

void VendasSuspensasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show loads; later ones keep the list as it is, and F5 or the provider's signal
  // renews it.
  if (primeiraCarga_) return;
  primeiraCarga_ = true;
  // The parent chain is searched here and not in the constructor, since the screen may be placed
  // under its layout only after it was built.
  resolver();
  QPointer<VendasSuspensasScreen> self(this);
  // A zero timer lets the show event finish before the load runs from the event loop.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregar();
  });
}

void VendasSuspensasScreen::carregar() {
  if (!deps_.pdv) return;
  // The open till's session goes along when there is one; otherwise the provider receives an empty
  // optional. The redraw that follows does not depend on the provider signalling a change.
  deps_.pdv->carregarVendasSuspensas(deps_.caixaAberto ? deps_.caixaAberto() : std::nullopt);
  redesenhar();
}

void VendasSuspensasScreen::definirBusca(const QString& texto) {
  // Only the outer spaces go here; the case is folded in redesenhar, where the text is compared.
  busca_ = texto.trimmed();
  redesenhar();
}

void VendasSuspensasScreen::definirFiltro(const QString& filtro) {
  filtro_ = filtro;
  redesenhar();
}

void VendasSuspensasScreen::selecionar(int linha) {
  // The row comes from the table and is checked against the current list, which a redraw may have
  // shortened.
  if (linha < 0 || linha >= listadas_.size()) return;
  selecionadaId_ = listadas_.at(linha).id;
  redesenhar();
}

// Finds the sale the panel, the highlight and the keys work on, so the three agree. A chosen id
// hidden by the filter falls back to the first listed sale but is not forgotten: once the filter
// lets it through, it is shown again. An empty list gives nothing.
std::optional<VendaModel> VendasSuspensasScreen::selecaoMostrada() const {
  if (selecionadaId_)
    for (const VendaModel& v : listadas_)
      if (v.id == *selecionadaId_) return v;
  if (!listadas_.isEmpty()) return listadas_.first();
  return std::nullopt;
}

QString VendasSuspensasScreen::iniciais(const std::optional<QString>& nome) {
  // A dash stands in for initials when there is no real customer; past this line the name is known
  // to hold a value.
  if (vsConsumidorFinal(nome)) return QStringLiteral("—");
  const QString i = Iniciais::de(*nome, true);
  return i.isEmpty() ? QStringLiteral("—") : i;
}

// Loads a held sale into the point of sale. An empty cart goes straight on; a filled one needs an
// answer first, from the injected question or from the dialog, and all three paths end in seguir.
void VendasSuspensasScreen::retomarVenda(const VendaModel& venda) {
  // Repeated here because this method is public and may be called before the screen was ever
  // shown.
  resolver();
  if (!deps_.pdv) return;
  const ProdutoRepository* produtos = deps_.produtos ? deps_.produtos() : nullptr;
  if (!produtos) {
    AppToast::warning(this, QStringLiteral("Catálogo de produtos indisponível para retomar a venda."));
    return;
  }
  QPointer<VendasSuspensasScreen> self(this);
  // The sale is captured by value: the list it came from can be rebuilt while the question is
  // open. An empty answer, or a screen or provider gone meanwhile, ends it without loading
  // anything.
  auto seguir = [self, venda, produtos](std::optional<Escolha> escolha) {
    if (!self || !self->deps_.pdv || !escolha) return;
    QString erro;
    // The till is read when the answer arrives, since the question may have stayed open while the
    // session changed.
    const auto caixa = self->deps_.caixaAberto ? self->deps_.caixaAberto() : std::nullopt;
    if (retomarVendaSuspensa(*self->deps_.pdv, venda, *produtos, caixa, *escolha, &erro)) {
      // the counter's overlay closes with the screen: the notice belongs to the window
      QPointer<QWidget> janela = self->window();
      if (self->deps_.onVoltarPdv) self->deps_.onVoltarPdv();
      // The callback above may have destroyed this screen, which makes self null; the popup then
      // hangs on the window taken beforehand, and with neither left there is no popup.
      QWidget* contexto = self ? static_cast<QWidget*>(self) : janela.data();
      if (contexto)
        showBlurredPopup(
            contexto,
            QStringLiteral("A venda \"%1\" de \"%2\" foi carregada no PDV com sucesso.")
                .arg(venda.numeroVenda,
                     vsConsumidorFinal(venda.clienteNome) ? QStringLiteral("Consumidor Final") : *venda.clienteNome),
            QStringLiteral("Venda Retomada!"), PopupType::success);
    } else if (!erro.isEmpty() && self) {
      // A failure with an empty message is silent.
      AppToast::warning(self, erro);
    }
  };
  if (deps_.pdv->cart().isEmpty()) {
    // With nothing in the cart there is nothing to lose, so replacing needs no question.
    seguir(Escolha::substituir);
    return;
  }
  if (deps_.perguntarCarrinho) {
    deps_.perguntarCarrinho(seguir);
    return;
  }
  auto* texto =
      vsRotulo(QStringLiteral("Já existem itens no PDV atual. O que deseja fazer com a venda atual antes de "
                              "carregar a selecionada?"));
  // The buttons start without handlers because the dialog takes them in its options, while their
  // handlers need the dialog; they are set once it exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  auto* descartar = AppButton::danger(QStringLiteral("Descartar Atual"), {});
  descartar->setShortcutLabel(QStringLiteral("F8"));
  auto* suspender = AppButton::primary(QStringLiteral("Colocar Atual em Espera"), {});
  suspender->setShortcutLabel(QStringLiteral("Enter"));
  AppDialog::Options o;
  o.actions = {cancelar, descartar, suspender};
  o.maxWidth = 520;
  auto* dlg = new AppDialog(this, QStringLiteral("Carrinho Atual Contém Itens"), texto, o);
  QPointer<AppDialog> d = dlg;
  // Builds one button's handler: it closes the dialog first, so a notice or screen change made by
  // seguir does not appear behind it. The guarded pointer covers a dialog already deleted.
  auto fechar = [d, seguir](Escolha e) {
    return [d, seguir, e] {
      if (d) d->close();
      seguir(e);
    };
  };
  cancelar->setOnPressed(fechar(Escolha::cancelar));
  descartar->setOnPressed(fechar(Escolha::substituir));
  suspender->setOnPressed(fechar(Escolha::suspenderETrocar));
  dlg->show();
}

// Runs in three steps: the confirmation, the access check with a supervisor's release if needed,
// and the deletion through the provider.
void VendasSuspensasScreen::excluirVenda(const VendaModel& venda) {
  QPointer<VendasSuspensasScreen> self(this);
  // An empty id means the operator acted on their own right; otherwise it is the id of the
  // supervisor who released the deletion.
  auto excluir = [self, venda](const QString& autorizadorId) {
    if (!self || !self->deps_.pdv) return;
    const bool ok = self->deps_.pdv->descartarVendaSuspensa(
        venda.id, self->deps_.caixaAberto ? self->deps_.caixaAberto() : std::nullopt, autorizadorId);
    // Checked again because the provider's call can run other code, through its change signal for
    // one, before it returns.
    if (!self) return;
    if (!ok) {
      showBlurredPopup(self, self->deps_.pdv->mensagemErro().value_or(QStringLiteral("A venda não foi excluída.")),
                       QStringLiteral("Exclusão Não Permitida"), PopupType::error);
      return;
    }
    // Compares an optional with an id: with no choice made it is false, and a choice on another
    // sale survives. Once cleared, the panel moves to the first listed sale.
    if (self->selecionadaId_ == venda.id) self->selecionadaId_.reset();
    self->redesenhar();
  };
  // without the right, a supervisor releases this deletion; the holder checks again
  auto seguir = [self, excluir, venda](bool ok) {
    if (!ok || !self) return;
    const GuardaDeAcesso::Pedido pedido{.codigo = QStringLiteral("PDV_DELETE_SUSPENDED_SALE")};
    // No refusal means the right is there, and the deletion goes on with no supervisor.
    if (!GuardaDeAcesso::recusa(pedido)) return excluir(QString());
    // inside the counter there is no main layout above: the counter hands its own registry
    AppStateRegistry* registro = self->deps_.registro;
    // The handed registry wins; the parents are searched only while there is none, and the loop
    // ends at the first layout that supplies one.
    for (QWidget* w = self->parentWidget(); w && !registro; w = w->parentWidget())
      if (auto* layout = qobject_cast<MainLayout*>(w)) registro = layout->registry();
    solicitarAutorizacaoSuperior(
        self, ModuleAccess(registro), QStringLiteral("excluir a venda suspensa \"%1\"").arg(venda.numeroVenda),
        QStringLiteral("Autorização: Excluir Venda Suspensa"), QStringLiteral("PDV_DELETE_SUSPENDED_SALE"),
        [excluir](std::optional<UsuarioDoTerminal> aprovador) {
          // No approver, no deletion: the sale stays held.
          if (aprovador) excluir(aprovador->id);
        });
  };
  if (deps_.confirmarExclusao) {
    deps_.confirmarExclusao(seguir);
    return;
  }
  AppConfirmDialog::show(this, QStringLiteral("Excluir Venda Suspensa?"),
                         QStringLiteral("Tem certeza que deseja excluir permanentemente a venda \"%1\" no valor de %2?")
                             .arg(venda.numeroVenda, CurrencyFormatter::formatCentavos(venda.totalCentavos)),
                         QStringLiteral("Excluir"), seguir, QStringLiteral("delete_outline"), true);
}

// Rebuilds everything that depends on the sales. The order matters: listadas_ is filled first,
// because the table's rows, the highlight and the panel's selection all read it.
void VendasSuspensasScreen::redesenhar() {
  const QList<VendaModel> todas = deps_.pdv ? deps_.pdv->vendasSuspensas() : QList<VendaModel>{};
  const QString termo = busca_.toLower();
  listadas_.clear();
  for (const VendaModel& v : todas) {
    // A sale stays if its customer's name, number or note contains the text, whatever the case; an
    // empty search keeps them all. The search and the filter must both let it through.
    if (!termo.isEmpty() && !v.clienteNome.value_or(QString()).toLower().contains(termo) &&
        !v.numeroVenda.toLower().contains(termo) && !v.observacao.value_or(QString()).toLower().contains(termo))
      continue;
    if (filtro_ == QStringLiteral("HOJE") && !vsHoje(v)) continue;
    if (filtro_ == QStringLiteral("COM_CLIENTE") && vsConsumidorFinal(v.clienteNome)) continue;
    if (filtro_ == QStringLiteral("ANTIGAS") && !vsAntiga(v)) continue;
    listadas_ << v;
  }

  // figures over every held sale, not only the listed ones
  int comCliente = 0, hoje = 0, antigas = 0;
  qint64 total = 0, totalCliente = 0, totalHoje = 0;
  // Stays empty until a sale from before today is met, and the last card then shows "0" in place
  // of a date.
  std::optional<QDateTime> maisAntiga;
  for (const VendaModel& v : todas) {
    total += v.totalCentavos;
    if (!vsConsumidorFinal(v.clienteNome)) {
      ++comCliente;
      totalCliente += v.totalCentavos;
    }
    if (vsHoje(v)) {
      ++hoje;
      totalHoje += v.totalCentavos;
    }
    if (vsAntiga(v)) {
      ++antigas;
      if (!maisAntiga || v.dataHora < *maisAntiga) maisAntiga = v.dataHora;
    }
  }
  if (cartoes_) {
    // out of the tree at once, so nothing finds the old one; deleted once its events are done
    cartoes_->hide();
    cartoes_->setParent(nullptr);
    cartoes_->deleteLater();
  }
  // The header takes its figures when built, so new figures mean a new widget. For two held sales
  // of 1000 and 2500 cents, the first card gets a count of 2 and a sum of 3500.
  cartoes_ = new SummaryHeader(
      {{QStringLiteral("Total Suspensas"), QString::number(todas.size()), CurrencyFormatter::formatCentavos(total)},
       {QStringLiteral("Com Cliente"), QString::number(comCliente), CurrencyFormatter::formatCentavos(totalCliente)},
       {QStringLiteral("Hoje"), QString::number(hoje), CurrencyFormatter::formatCentavos(totalHoje)},
       {QStringLiteral("Mais Antigas"), QString::number(antigas),
        maisAntiga ? maisAntiga->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("0")}},
      QStringLiteral("TOTALIZADORES"));
  cartoesBox_->addWidget(cartoes_);

  const QString operador = deps_.operador ? deps_.operador() : QString();
  QList<QVariantMap> linhas;
  for (const VendaModel& v : listadas_) {
    QVariantMap r;
    // Rows are appended in the order of listadas_, so a table index is also an index into that
    // list; selecionar and the highlight depend on it.
    r[QStringLiteral("venda")] =
        RegistroCodigoHelper::formatarTag(v.numeroVenda, v.id) + QStringLiteral("\n") + vsDataBadge(v.dataHora);
    // A missing name gives "—  Consumidor Final" with "Sem identificação" on a second line; a name
    // typed as "Consumidor Final" gets the first line alone, as its text is not empty.
    r[QStringLiteral("cliente")] =
        iniciais(v.clienteNome) + QStringLiteral("  ") +
        (vsConsumidorFinal(v.clienteNome) ? QStringLiteral("Consumidor Final") : *v.clienteNome) +
        (v.clienteNome && !v.clienteNome->isEmpty() ? QString() : QStringLiteral("\nSem identificação"));
    r[QStringLiteral("data")] = v.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy\nHH:mm"));
    r[QStringLiteral("caixa")] =
        vsCaixa(v) + QStringLiteral("\n") + (operador.isEmpty() ? QStringLiteral("Operador") : operador);
    r[QStringLiteral("itens")] =
        QString::number(v.itens.size()) + (v.itens.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" itens"));
    r[QStringLiteral("total")] = CurrencyFormatter::formatCentavos(v.totalCentavos);
    linhas << r;
  }
  tabela_->setItems(linhas);
  // The whole filtered list is handed over at once, so the table has no further page to ask for.
  tabela_->setHasReachedEnd(true);
  tabela_->setTotalCount(static_cast<int>(listadas_.size()));

  if (painel_) {
    // out of the tree at once, so nothing finds the old one; deleted once its events are done
    painel_->hide();
    painel_->setParent(nullptr);
    painel_->deleteLater();
  }
  // The panel is built anew at each redraw, so a pointer to one of its children must not be kept
  // from one redraw to the next.
  painel_ = painel();
  painelBox_->addWidget(painel_);
}

// Returns a widget with no parent; redesenhar puts it in the panel's layout, which takes it over.
// With no sale to show it returns early with a hint.
QWidget* VendasSuspensasScreen::painel() {
  QPointer<VendasSuspensasScreen> self(this);
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(vsRotulo(QStringLiteral("Detalhes da Venda Suspensa"),
                        QStringLiteral("font-size:16px;font-weight:800;color:#0F172A;")));
  const auto sel = selecaoMostrada();
  if (!sel) {
    v->addStretch(1);
    auto* t =
        vsRotulo(QStringLiteral("Selecione uma venda suspensa"), QStringLiteral("font-weight:700;color:#334155;"));
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    auto* s = vsRotulo(QStringLiteral("Clique em qualquer linha da lista para ver os detalhes completos."),
                       QStringLiteral("color:#64748B;"));
    s->setAlignment(Qt::AlignCenter);
    v->addWidget(s);
    if (deps_.onVoltarPdv)
      v->addWidget(AppButton::secondary(QStringLiteral("Voltar ao PDV (Esc)"), [self] {
        if (self && self->deps_.onVoltarPdv) self->deps_.onVoltarPdv();
      }));
    v->addStretch(2);
    return w;
  }
  // The buttons below capture their own copy, so each acts on the sale that was on display when
  // the panel was drawn, even if the list changes under it.
  const VendaModel venda = *sel;
  auto* topo = new QHBoxLayout;
  topo->addWidget(vsRotulo(QStringLiteral("#") + venda.numeroVenda + QStringLiteral("  ") + vsDataBadge(venda.dataHora),
                           QStringLiteral("font-weight:800;color:#2563EB;font-size:15px;")),
                  1);
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir"), [self, venda] {
    if (self) ModalImpressaoExportacao::abrirParaVenda(self, venda, Reimpressao::balcao, venda.usuarioNome);
  });
  imprimir->setShortcutLabel(QStringLiteral("Ctrl+P"));
  auto* retomarB = AppButton::primary(QStringLiteral("Retomar"), [self, venda] {
    if (self) self->retomarVenda(venda);
  });
  retomarB->setShortcutLabel(QStringLiteral("Enter"));
  auto* excluir = AppButton::danger(QStringLiteral("Excluir"), [self, venda] {
    if (self) self->excluirVenda(venda);
  });
  excluir->setShortcutLabel(QStringLiteral("Del"));
  v->addLayout(topo);
  // the actions on a row of their own, wrapping onto a second one in a narrow panel: the panel's
  // width stays the list's
  auto* acoesHost = new QWidget;
  auto* acoes = new AppFlowLayout(acoesHost, 6);
  acoes->setContentsMargins(0, 0, 0, 0);
  acoes->addWidget(imprimir);
  acoes->addWidget(retomarB);
  acoes->addWidget(excluir);
  v->addWidget(acoesHost);

  const QString operador =
      deps_.operador && !deps_.operador().isEmpty() ? deps_.operador() : QStringLiteral("Operador");
  // The values go in through one arg call, which replaces the markers in a single pass: a
  // customer's name containing "%3" is printed as it is.
  v->addWidget(vsRotulo(
      QStringLiteral("%1  %2\nData e Hora: %3\nCaixa / Operador: %4 / %5")
          .arg(iniciais(venda.clienteNome),
               vsConsumidorFinal(venda.clienteNome) ? QStringLiteral("Consumidor Final") : *venda.clienteNome,
               venda.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), vsCaixa(venda), operador),
      QStringLiteral("background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;padding:10px;")));
  v->addWidget(
      vsRotulo(QStringLiteral("Itens da Venda (%1)").arg(venda.itens.size()), QStringLiteral("font-weight:700;")));
  auto* g = new QGridLayout;
  const QStringList cab = {QStringLiteral("Produto"), QStringLiteral("Qtd."), QStringLiteral("Unitário"),
                           QStringLiteral("Total")};
  for (int i = 0; i < cab.size(); ++i) {
    auto* l = vsRotulo(cab[i], QStringLiteral("color:#64748B;font-size:11px;font-weight:700;"));
    // The product's heading stays on the left; the three figures align right, over their values.
    if (i) l->setAlignment(Qt::AlignRight);
    g->addWidget(l, 0, i);
  }
  g->setColumnStretch(0, 5);
  // The notice takes row 1 across the four columns; no item row competes for it, as the loop below
  // then has nothing to add.
  if (venda.itens.isEmpty()) {
    g->addWidget(vsRotulo(QStringLiteral("Nenhum item listado para esta venda."), QStringLiteral("color:#64748B;")), 1,
                 0, 1, 4);
  }
  // Row 0 holds the headings, so items start at 1.
  int linha = 1;
  for (const auto& it : venda.itens) {
    // This label is rich text, so the product's name and code are escaped: a name such as "A<B"
    // would otherwise be read as markup.
    g->addWidget(rico(vsRotulo(QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>")
                                   .arg(it.descricaoProduto.toHtmlEscaped(), it.codigoProduto.toHtmlEscaped()))),
                 linha, 0);
    const QStringList vals = {CurrencyFormatter::formatQuantity(it.quantidade),
                              CurrencyFormatter::formatCentavos(it.precoUnitarioCentavos),
                              CurrencyFormatter::formatCentavos(it.totalCentavos)};
    for (int i = 0; i < vals.size(); ++i) {
      auto* l = vsRotulo(vals[i], i == 2 ? QStringLiteral("font-weight:700;") : QStringLiteral("color:#64748B;"));
      l->setAlignment(Qt::AlignRight);
      // Column 0 is the product's, so the quantity, unit price and total land in columns 1 to 3.
      g->addWidget(l, linha, i + 1);
    }
    ++linha;
  }
  v->addLayout(g);
  // Adds one line of the totals. It captures by reference, which holds only because it is called
  // while this method runs and never stored.
  auto linhaTotal = [&](const QString& a, const QString& b, const QString& css) {
    auto* h = new QHBoxLayout;
    h->addWidget(vsRotulo(a, QStringLiteral("color:#475569;")), 1);
    auto* l = vsRotulo(b, css);
    l->setAlignment(Qt::AlignRight);
    h->addWidget(l);
    v->addLayout(h);
  };
  linhaTotal(QStringLiteral("Subtotal dos itens"), CurrencyFormatter::formatCentavos(venda.subtotalCentavos), {});
  // Discounts and surcharges appear only above zero, with the sign written by hand since the
  // stored amounts are positive here.
  if (venda.descontoCentavos > 0)
    linhaTotal(QStringLiteral("Descontos"),
               QStringLiteral("- ") + CurrencyFormatter::formatCentavos(venda.descontoCentavos),
               QStringLiteral("color:#DC2626;"));
  if (venda.acrescimoCentavos > 0)
    linhaTotal(QStringLiteral("Acréscimos"),
               QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(venda.acrescimoCentavos),
               QStringLiteral("color:#16A34A;"));
  linhaTotal(QStringLiteral("TOTAL DA VENDA"), CurrencyFormatter::formatCentavos(venda.totalCentavos),
             QStringLiteral("font-size:20px;font-weight:800;color:#2563EB;"));
  // A note made only of spaces counts as none, which avoids a heading with nothing after it.
  if (venda.observacao && !venda.observacao->trimmed().isEmpty())
    v->addWidget(vsRotulo(QStringLiteral("Observação: ") + *venda.observacao, QStringLiteral("color:#334155;")));
  const QString criado = venda.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  v->addWidget(
      vsRotulo(QStringLiteral("ID da Venda: %1 • Criado em: %2 • Última alteração: %2").arg(venda.numeroVenda, criado),
               QStringLiteral("color:#94A3B8;font-size:11px;")));
  // The stretch takes the spare height, keeping the content at the top of a tall panel.
  v->addStretch(1);
  return w;
}
