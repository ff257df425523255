// The frame of the main layout: navigation between modules, the content stack, sidebar,
// header and update offers, and the point-of-sale-only mode with its exclusive exit.
#include "core/widgets/rotulos_texto_simples.h"
#include "screens/main_layout/main_layout.h"

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_leave_guard.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/log.h"
#include "core/widgets/app_overlay_dialog.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "providers/notificacao_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/shell_holder_roles.h"
#include "providers/usuario_provider.h"
#include "screens/admin_shared_widgets/operator_switch_dialog.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/login/login_screen.h"
#include "screens/main_layout/main_header.h"
#include "screens/main_layout/main_sidebar.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/module_search_modal.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/notificacoes/notificacoes_popover.h"
#include "screens/notificacoes/notificacoes_screen.h"
#include "screens/pdv/pdv_balcao_acoes.h"
#include "screens/pdv/pdv_screen.h"
#include "services/terminal/terminal_service.h"
#include "services/update/system_update_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Enter on any control of the exclusive-POS card answers "panel".
class EnterAbrePainel : public QObject {
 public:
  EnterAbrePainel(QObject* parent, std::function<void()> acao) : QObject(parent), acao_(std::move(acao)) {}

 protected:
  // Returning true keeps the key from the focused control. Auto-repeats are swallowed without
  // acting, so holding Enter down answers once and the repeats do not press the focused button
  // either.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (!k->isAutoRepeat() && acao_) acao_();
    return true;
  }

 private:
  std::function<void()> acao_;
};

// The dimmed strip beside the open drawer; a click closes the drawer.
class DrawerScrim : public QWidget {
 public:
  DrawerScrim(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.35);"));
  }

 protected:
  // The base handler is not called: it would ignore the event and pass the click on to the layout
  // below.
  void mousePressEvent(QMouseEvent*) override {
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// The icon is a character of the icon font, so the label needs that font to show it. Callers
// append to the style sheet set here, which is why it ends with a semicolon.
QLabel* glyphLabel(const QString& name, int px, const QString& color, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(name), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(color));
  return l;
}

// Selections that fall back to the dashboard when the POS is left; other ones stay selected.
bool resetaAoSairDoPdv(const QString& id) {
  return id == QLatin1String("vendas_pdv") || id == QLatin1String("pdv") || id == QLatin1String("estoque_inventario") ||
         id == QLatin1String("estoque_ajustes_perdas");
}

}  // namespace

// ---------------------------------------------------------------- navigation

void MainLayout::navegarPara(const QString& id) {
  // what the screen holds unsaved is not left (nor built afresh) without a question
  QWidget* atual = modoPdvAtivo_ ? nullptr : telaAtual();
  // In POS mode the frame's screens have already been dropped, so there is nothing to ask about
  // and the navigation runs at once.
  if (!atual) {
    navegarAgora(id);
    return;
  }
  QPointer<MainLayout> self(this);
  // The id is captured by value, since the answer may come after the caller's string is gone.
  AppLeaveGuard::confirmAll(atual, [self, id] {
    if (self) self->navegarAgora(id);
  });
}

// Asks over the whole layout, where navegarPara asks just for the current screen: with unsaved
// forms in two open modules, both count here.
void MainLayout::confirmarSaida(std::function<void()> sair, std::function<void()> ficar) {
  AppLeaveGuard::confirmAll(this, std::move(sair), std::move(ficar));
}

// Asks nothing and just reports. operacaoCritica uses it to make a remote logout wait; the cast is
// there because the guard takes a non-const widget.
bool MainLayout::saidaPerderiaAlgo() const { return AppLeaveGuard::anyLosesWork(const_cast<MainLayout*>(this)); }

// Checks permission, records the choice in the navigation state, lets reconstruir build the
// screen, and then passes on what the requested alias asks of it. A refusal or an unknown id
// leaves before the state changes. Exceptions end in the log, so callers need no handling.
void MainLayout::navegarAgora(const QString& pedido) {
  // a copy: the id may live in the menu row that the rebuild below deletes
  const QString id = pedido;
  try {
    // Both ids switch the layout's mode instead of opening a module, so neither enters the open
    // screens or the history.
    if (id == QLatin1String("pdv") || id == QLatin1String("vendas_pdv")) {
      if (!access_.podeAcessar(QStringLiteral("pdv"))) {
        showBlurredPopup(this, QStringLiteral("O usuário atual não possui permissão para acessar o PDV."),
                         QStringLiteral("Acesso Restrito"), PopupType::warning);
        return;
      }
      // entering the POS again ends a supervisor-approved exit
      saidaPdvAutorizadaPara_.clear();
      modoPdvAtivo_ = true;
      reconstruir();
      fecharDrawer();
      return;
    }
    // The canonical id drives the state and the screen. The requested one is kept, because the
    // steps at the end depend on which alias was used.
    const QString alvo = ModuleRegistry::resolverItemId(id);
    std::optional<NavMatch> match;
    // Notifications have no registry entry, so they skip the lookup and the permission check;
    // buildScreenById makes their screen itself.
    if (alvo != QLatin1String("notificacoes")) {
      match = ModuleRegistry::find(alvo);
      // An id the registry does not know is ignored without a message, and the current screen
      // stays.
      if (!match) return;
      if (!access_.podeAcessar(match->resource())) {
        showBlurredPopup(this,
                         QStringLiteral("O usuário \"%1\" não possui permissão para acessar este recurso.")
                             .arg(access_.nomeParaMensagem()),
                         QStringLiteral("Acesso Restrito"), PopupType::warning);
        return;
      }
    }
    itemSelecionado_ = alvo;
    if (match) {
      gruposExpandidos_.insert(match->group->id);
      // A nested item unfolds its parent; an entry with children of its own unfolds itself. Either
      // way the selected row is visible in the sidebar.
      if (match->parentItem)
        subItensExpandidos_.insert(match->parentItem->id);
      else if (match->entry && match->entry->hasChildren())
        subItensExpandidos_.insert(match->entry->id);
    }
    if (!telasAbertas_.contains(alvo)) telasAbertas_.append(alvo);
    // The count is the screen's identity. The dashboard starts at 0; navigating to it makes 1,
    // which no longer matches the identity it was built with, so sincronizarConteudo builds it
    // afresh. Asking for the current module again therefore resets it.
    contadorAberturas_[alvo] = contadorAberturas_.value(alvo, 0) + 1;
    // Moves the id to the end instead of adding it twice: with [dashboard, a, b], going to "a"
    // gives [dashboard, b, a].
    historicoNavegacao_.removeAll(alvo);
    historicoNavegacao_.append(alvo);
    // Must come before the calls below, because the new screen is created in here. In POS mode no
    // frame screen is built, so telaDe gives null and those calls are skipped.
    reconstruir();
    fecharDrawer();
    // the loss entry opens the movements screen, which is handed its start-up dialog
    if (ModuleRegistry::abreRegistroDePerda(id))
      if (QWidget* tela = telaDe(alvo)) QMetaObject::invokeMethod(tela, "pedirPerdaAoIniciar");
    // the editor's id opens the help centre with the editor over it (the centre checks the user)
    if (id == QLatin1String("admin_ajuda"))
      if (QWidget* tela = telaDe(alvo)) QMetaObject::invokeMethod(tela, "abrirGerenciamento", Qt::QueuedConnection);
    // an alias of a screen with tabs opens it on its tab
    if (const std::optional<int> aba = ModuleRegistry::abaInicialDe(id))
      if (QWidget* tela = telaDe(alvo)) QMetaObject::invokeMethod(tela, "selecionarAba", Q_ARG(int, *aba));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MainLayout] Navegação para \"%1\" falhou: %2").arg(id, QString::fromUtf8(e.what())));
  } catch (...) {
    Log::warn(QStringLiteral("[MainLayout] Navegação para \"%1\" falhou.").arg(id));
  }
}

// Drops the current screen from the history and goes to the one before: [dashboard, a, b] with "b"
// selected leads to "a". An emptied history leads to the dashboard.
void MainLayout::voltarNavegacao() {
  historicoNavegacao_.removeAll(itemSelecionado_);
  const QString alvo = historicoNavegacao_.isEmpty() ? QStringLiteral("dashboard") : historicoNavegacao_.last();
  navegarPara(alvo);
}

// Builds a new screen on each call and gives it no parent; sincronizarConteudo puts it in the
// content stack, which then owns it. The callbacks handed to the screens hold the layout by
// QPointer, so they do nothing once it is gone.
QWidget* MainLayout::buildScreenById(const QString& id) {
  QPointer<MainLayout> self(this);
  auto irParaPedidos = [self] {
    if (self) self->navegarPara(QStringLiteral("compras_pedidos"));
  };
  // screens of their own that no registry entry carries
  if (id == QLatin1String("notificacoes")) {
    NotificacoesScreen::Dependencies d;
    if (deps_.registry) d.provider = deps_.registry->as<NotificacaoProvider>(HolderId::notificacao);
    d.onVoltar = [self] {
      if (self) self->voltarNavegacao();
    };
    d.onNavegar = [self](const QString& rota) {
      if (self) self->navegarPara(rota);
    };
    // Applies the same alias resolution and access check as navigation. A route without a registry
    // entry, which includes "notificacoes", reads as not allowed.
    d.podeAcessar = [self](const QString& rota) {
      if (!self) return false;
      const auto match = ModuleRegistry::find(ModuleRegistry::resolverItemId(rota));
      return match && self->access().podeAcessar(match->resource());
    };
    return new NotificacoesScreen(std::move(d), notificacaoEscolhida_);
  }
  // This id borrows the screen registered as "conf_sincronizacao". It is tested ahead of the
  // registry, so an entry under its own name would not be used.
  if (id == QLatin1String("sincronizacao"))
    return ModuleRegistry::factoryOf(QStringLiteral("conf_sincronizacao"))(nullptr, irParaPedidos);
  if (auto f = ModuleRegistry::factoryOf(id)) return f(nullptr, irParaPedidos);
  // The fallback for ids without a factory; the dashboard must therefore stay registered.
  return ModuleRegistry::factoryOf(QStringLiteral("dashboard"))(nullptr, irParaPedidos);
}

QWidget* MainLayout::telaAtual() const { return content_ ? content_->currentWidget() : nullptr; }

// The map holds QPointers, so an unknown id and a screen deleted elsewhere both give null.
QWidget* MainLayout::telaDe(const QString& id) const { return telas_.value(id).data(); }

// Brings the content stack in line with telasAbertas_: builds missing screens, replaces those
// whose opening count has changed, and shows the selected one. A screen whose identity still
// matches is kept with whatever the user has typed in it.
void MainLayout::sincronizarConteudo() {
  for (const QString& id : telasAbertas_) {
    const int identidade = contadorAberturas_.value(id, 0);
    QPointer<QWidget> atual = telas_.value(id);
    // The default of -1 never equals a count, which starts at 0, so a screen without a recorded
    // identity is built.
    if (atual && identidades_.value(id, -1) == identidade) continue;
    if (atual) {
      content_->removeWidget(atual);
      // removeWidget does not delete the page. The deletion is deferred because the navigation may
      // have been started from within this very screen.
      atual->deleteLater();
    }
    QWidget* tela = buildScreenById(id);
    // The id and the opening count, such as "dashboard_2" for the second navigation to it.
    tela->setProperty("identidadeModulo", id + QLatin1Char('_') + QString::number(identidade));
    content_->addWidget(tela);
    telas_.insert(id, tela);
    identidades_.insert(id, identidade);
  }
  if (telasAbertas_.isEmpty()) return;
  // A selection missing from the open screens gives indexOf -1, which is clamped to 0, so the
  // first open screen is shown.
  const int pos = std::clamp(static_cast<int>(telasAbertas_.indexOf(itemSelecionado_)), 0,
                             static_cast<int>(telasAbertas_.size()) - 1);
  if (QWidget* w = telas_.value(telasAbertas_.at(pos))) content_->setCurrentWidget(w);
}

// ---------------------------------------------------------------- frame

bool MainLayout::desktop() const {
  // The window's width decides, not the layout's own. The limit is strict: 1024 px still uses the
  // drawer, 1025 px shows the fixed sidebar.
  const QWidget* w = window();
  return (w ? w->width() : width()) > 1024;
}

// The configured colour counts when it is valid; no registry, no holder or an invalid colour all
// lead to the theme's.
QColor MainLayout::corPrimaria() const {
  if (auto* cfg = deps_.registry ? deps_.registry->as<AparenciaConfigurada>(HolderId::configuracao) : nullptr) {
    const QColor c = cfg->corPrimaria();
    if (c.isValid()) return c;
  }
  return AppColors::primary();
}

bool MainLayout::restauranteModo() const {
  auto* cfg =
      deps_.registry ? qobject_cast<ConfiguracaoProvider*>(deps_.registry->get(HolderId::configuracao)) : nullptr;
  return cfg && cfg->isRestauranteModo();
}

std::optional<QString> MainLayout::terminalAtualId() const {
  // An injected source has the last word, even when it answers with no id. Otherwise an empty
  // terminal id is turned into nullopt, so callers never get an empty string from the service.
  if (deps_.terminalAtualId) return deps_.terminalAtualId();
  if (const auto pc = TerminalService::instance().computadorAtual())
    if (!pc->id.isEmpty()) return pc->id;
  return std::nullopt;
}

// Creates the widgets once; reconstruir fills and shows them afterwards. The page stack has two
// pages, the frame and the counter. The drawer, its scrim and the floating banner belong to no
// layout, so reconstruir, resizeEvent and abrirDrawer must place them by hand.
void MainLayout::construirFrame() {
  modos_ = new QStackedLayout(this);
  modos_->setContentsMargins(0, 0, 0, 0);

  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("mainLayoutFrame"));
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // One of two sidebars: this one stands in the frame on wide windows, the other lives in the
  // drawer. Which of them is rebuilt depends on the width.
  sidebar_ = new MainSidebar(this, false, frame_);
  row->addWidget(sidebar_);
  auto* coluna = new QVBoxLayout;
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  header_ = new MainHeader(this, frame_);
  coluna->addWidget(header_);

  bannerInline_ = new QFrame(frame_);
  bannerInline_->setObjectName(QStringLiteral("bannerAtualizacaoInline"));
  auto* bl = new QHBoxLayout(bannerInline_);
  bl->setContentsMargins(14, 8, 8, 8);
  bl->addWidget(glyphLabel(QStringLiteral("rocket_launch"), 20, corPrimaria().name(), bannerInline_));
  bannerInlineTexto_ = new QLabel(bannerInline_);
  bannerInlineTexto_->setStyleSheet(QStringLiteral("color:#0F172A; font-size:13px; background:transparent;"));
  bl->addWidget(bannerInlineTexto_, 1);
  QPointer<MainLayout> self(this);
  auto* atualizar = AppButton::primary(QStringLiteral("Atualizar Agora"), [self] {
    if (self) self->navegarPara(QStringLiteral("conf_atualizacoes"));
  });
  atualizar->setButtonSize(AppButtonSize::small);
  bl->addWidget(atualizar);
  auto* dispensar = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Dispensar"),
      [self] {
        if (self) self->dispensarBannerAtualizacao();
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, bannerInline_);
  dispensar->setObjectName(QStringLiteral("bannerInlineDispensar"));
  bl->addWidget(dispensar);
  auto* bannerWrap = new QHBoxLayout;
  bannerWrap->setContentsMargins(16, 8, 16, 0);
  bannerWrap->addWidget(bannerInline_);
  coluna->addLayout(bannerWrap);

  content_ = new QStackedWidget(frame_);
  content_->setObjectName(QStringLiteral("mainLayoutConteudoModulos"));
  coluna->addWidget(content_, 1);
  row->addLayout(coluna, 1);

  // A child of the frame but in none of its layouts, so it floats over the content in the bottom
  // right corner.
  bannerFlutuante_ = new QFrame(frame_);
  bannerFlutuante_->setObjectName(QStringLiteral("bannerAtualizacaoFlutuante"));
  bannerFlutuante_->setFixedWidth(320);
  bannerFlutuante_->setStyleSheet(
      QStringLiteral("QFrame#bannerAtualizacaoFlutuante { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:14px; }"));
  auto* fl = new QVBoxLayout(bannerFlutuante_);
  fl->setContentsMargins(16, 12, 12, 14);
  auto* ftop = new QHBoxLayout;
  auto* ficon = glyphLabel(QStringLiteral("download"), 20, QStringLiteral("#FFFFFF"), bannerFlutuante_);
  ficon->setFixedSize(36, 36);
  ficon->setAlignment(Qt::AlignCenter);
  // Appended, because replacing the sheet would lose the glyph's colour set in glyphLabel.
  ficon->setStyleSheet(ficon->styleSheet() +
                       QStringLiteral("background:%1; border-radius:8px;").arg(corPrimaria().name()));
  ftop->addWidget(ficon);
  auto* ftextos = new QVBoxLayout;
  auto* ftitulo = new QLabel(QStringLiteral("Nova versão disponível"), bannerFlutuante_);
  ftitulo->setStyleSheet(QStringLiteral("font-weight:bold; color:#0F172A; background:transparent;"));
  ftextos->addWidget(ftitulo);
  bannerFlutuanteTexto_ = new QLabel(bannerFlutuante_);
  bannerFlutuanteTexto_->setWordWrap(true);
  bannerFlutuanteTexto_->setStyleSheet(QStringLiteral("color:#475569; font-size:12px; background:transparent;"));
  ftextos->addWidget(bannerFlutuanteTexto_);
  ftop->addLayout(ftextos, 1);
  auto* fx = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar"),
      [self] {
        if (self) self->dispensarBannerAtualizacao();
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, bannerFlutuante_);
  fx->setObjectName(QStringLiteral("bannerFlutuanteFechar"));
  ftop->addWidget(fx, 0, Qt::AlignTop);
  fl->addLayout(ftop);
  auto* fatualizar = AppButton::primary(QStringLiteral("Atualizar agora"), [self] {
    if (!self) return;
    // Dismissing puts away both banners for good in this layout. The inline button does not do
    // this, so its banner merely hides on the update screen and comes back on another one.
    self->dispensarBannerAtualizacao();
    self->navegarPara(QStringLiteral("conf_atualizacoes"));
  });
  fatualizar->setObjectName(QStringLiteral("bannerFlutuanteAtualizar"));
  fatualizar->setFullWidth(true);
  fl->addWidget(fatualizar);

  // the whole window's key, also while no control has the focus (a dialog just closed) and
  // while a text field has it: a line edit would take Ctrl+K as "delete to the end of the line"
  auto* ctrlK = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), frame_);
  ctrlK->setContext(Qt::WindowShortcut);
  ctrlK->setAutoRepeat(true);
  connect(ctrlK, &QShortcut::activated, this, [this] {
    // In POS mode the frame is hidden and the shortcut does nothing.
    if (frame_->isVisible()) abrirModalBuscaRapida();
  });
  // Watches the events of the whole application. Before a shortcut fires, Qt offers the key to the
  // focused widget as a ShortcutOverride, and a text field claims it by accepting. Stopping that
  // event unaccepted lets the search shortcut have the key.
  struct CtrlKDaJanela : QObject {
    QPointer<QWidget> frame;
    using QObject::QObject;
    bool eventFilter(QObject* alvo, QEvent* e) override {
      // Reacts to the hiding and lets the event go on, since a Hide is not a ShortcutOverride and
      // returns false at the next test.
      if (e->type() == QEvent::Hide && frame) devolverAtivacao(qobject_cast<QWidget*>(alvo));
      if (e->type() != QEvent::ShortcutOverride || !frame || !frame->isVisible()) return false;
      const auto* k = static_cast<QKeyEvent*>(e);
      auto* w = qobject_cast<QWidget*>(alvo);
      // The modifiers must be exactly Ctrl, so Ctrl+Shift+K passes through, as does Ctrl+K typed
      // in another window such as a dialog.
      if (k->key() != Qt::Key_K || k->modifiers() != Qt::ControlModifier || !w || w->window() != frame->window())
        return false;
      e->ignore();
      return true;
    }
    // A window over this one closed: the window system may leave no window active (none gives
    // the focus back until a click), and then no key, Ctrl+K included, reaches the program.
    void devolverAtivacao(QWidget* fechada) {
      // Goes on just for a window whose parent lives in this window. A hidden ordinary widget, the
      // main window itself or a dialog of some other window is left alone.
      if (!fechada || !fechada->isWindow() || fechada == frame->window() || !fechada->parentWidget() ||
          fechada->parentWidget()->window() != frame->window())
        return;
      QPointer<QWidget> janela = frame->window();
      // Waits one turn of the event loop, so a window that takes the focus by itself is seen first
      // and is not disturbed. If a modal dialog is still open, it is activated instead of the
      // window it blocks.
      QTimer::singleShot(0, janela, [janela] {
        if (!janela || !janela->isVisible() || QGuiApplication::focusWindow()) return;
        QWidget* alvo = QApplication::activeModalWidget();
        (alvo && alvo->isVisible() ? alvo : janela.data())->activateWindow();
      });
    }
  };
  // Owned by the layout; Qt drops an event filter when the filter object is destroyed, so nothing
  // needs removing from qApp.
  auto* filtroCtrlK = new CtrlKDaJanela(this);
  filtroCtrlK->frame = frame_;
  qApp->installEventFilter(filtroCtrlK);
  modos_->addWidget(frame_);

  // the page of the counter: without a cart holder it only carries the exit; the counter
  // screen takes its place the first time the POS mode opens
  pdvPage_ = new QWidget(this);
  pdvPage_->setObjectName(QStringLiteral("mainLayoutPdv"));
  auto* pv = new QVBoxLayout(pdvPage_);
  pv->addStretch();
  conteudo_ = new QLabel(QStringLiteral("Frente de Caixa (PDV)"), pdvPage_);
  conteudo_->setObjectName(QStringLiteral("mainLayoutConteudo"));
  conteudo_->setAlignment(Qt::AlignCenter);
  conteudo_->setStyleSheet(QStringLiteral("font-size:18px; color:#64748B;"));
  pv->addWidget(conteudo_);
  // Goes through tratarSaidaPdv like the counter screen's own exit, so this page offers no way
  // round the exclusive mode.
  auto* sair = AppButton::secondary(QStringLiteral("Sair do PDV"), [self] {
    if (self) self->tratarSaidaPdv();
  });
  sair->setObjectName(QStringLiteral("pdvSair"));
  pv->addWidget(sair, 0, Qt::AlignHCenter);
  pv->addStretch();
  modos_->addWidget(pdvPage_);

  drawerScrim_ = new DrawerScrim(
      [self] {
        if (self) self->fecharDrawer();
      },
      this);
  drawerScrim_->hide();
  drawer_ = new QFrame(this);
  drawer_->setObjectName(QStringLiteral("mainLayoutDrawer"));
  drawer_->setAttribute(Qt::WA_StyledBackground);
  drawer_->setStyleSheet(QStringLiteral("QFrame#mainLayoutDrawer { background:#FFFFFF; }"));
  auto* dl = new QVBoxLayout(drawer_);
  dl->setContentsMargins(0, 0, 0, 0);
  sidebarDrawer_ = new MainSidebar(this, true, drawer_);
  dl->addWidget(sidebarDrawer_);
  drawer_->hide();
}

// The same rule navegarAgora applies, without its messages. Notifications are open to everyone,
// which gives fecharTelasProibidas a last place to land.
bool MainLayout::podeAbrirTela(const QString& id) const {
  if (id == QLatin1String("notificacoes")) return true;
  const auto match = ModuleRegistry::find(id);
  return match && access_.podeAcessar(match->resource());
}

// Drops each open screen the current user may not open, together with its identity and history,
// then repairs the selection. With [dashboard, a] open, the dashboard selected and just "a"
// allowed, "a" remains and becomes selected.
void MainLayout::fecharTelasProibidas() {
  QStringList mantidas;
  for (const QString& id : std::as_const(telasAbertas_)) {
    if (podeAbrirTela(id)) {
      mantidas.append(id);
      continue;
    }
    // take() removes the map entry and hands over the pointer, which is null if the screen was
    // already deleted or not yet built.
    if (QPointer<QWidget> w = telas_.take(id)) {
      content_->removeWidget(w);
      w->deleteLater();
    }
    identidades_.remove(id);
    historicoNavegacao_.removeAll(id);
  }
  // Replaced after the loop, since changing the list while walking it would upset the iteration.
  telasAbertas_ = mantidas;
  if (podeAbrirTela(itemSelecionado_)) return;
  // The order of choice is the dashboard, then the first screen that was kept, then the
  // notifications.
  itemSelecionado_ = podeAbrirTela(QStringLiteral("dashboard")) ? QStringLiteral("dashboard")
                     : !telasAbertas_.isEmpty()                 ? telasAbertas_.first()
                                                                : QStringLiteral("notificacoes");
  if (!telasAbertas_.contains(itemSelecionado_)) telasAbertas_.append(itemSelecionado_);
}

// Redraws the layout from its state. Methods that change the state call it afterwards, and the
// holders' change signals lead here too, so it must bear being called often and from within
// itself. It settles what the current user may see, then shows either the counter or the frame;
// the counter branch returns early.
void MainLayout::reconstruir() {
  const auto u = access_.usuarioAtual();
  // the screens of the frame are the user's of now: after a change of user nothing of the
  // last one's stays open that this one may not open
  if (u && u->id != usuarioDasTelas_) {
    // taken before the reads below: each one announces a change that rebuilds the frame again
    const bool troca = !usuarioDasTelas_.isEmpty();
    // The first user to appear is no change: from "" to "7" nothing is closed, from "7" to "9" the
    // forbidden screens are. Storing the id first makes a nested rebuild skip this block.
    usuarioDasTelas_ = u->id;
    if (troca) {
      fecharTelasProibidas();
      // a cash session is its operator's: the new one is read, not the last user's kept on screen
      if (auto* caixa = dynamic_cast<CarregaCaixaAberto*>(holder(static_cast<int>(HolderId::caixa))))
        caixa->carregarCaixaAberto();
    }
  }
  // a supervisor-approved exit belongs to the user it was given to
  if (!u || u->id != saidaPdvAutorizadaPara_) saidaPdvAutorizadaPara_.clear();
  // Sends a POS-only user back to the counter unless a supervisor approved the exit. The switch
  // waits for the next turn of the event loop, and the flag keeps several rebuilds from queuing it
  // more than once.
  if (u && u->somentePdv && !modoPdvAtivo_ && saidaPdvAutorizadaPara_.isEmpty() && !verificandoSomentePdv_) {
    verificandoSomentePdv_ = true;
    QTimer::singleShot(0, this, [this] {
      verificandoSomentePdv_ = false;
      // Asked again, because the user, the mode or the approval may have changed between the
      // queuing and this moment.
      const auto atual = access_.usuarioAtual();
      if (atual && atual->somentePdv && !modoPdvAtivo_ && saidaPdvAutorizadaPara_.isEmpty()) {
        modoPdvAtivo_ = true;
        reconstruir();
      }
    });
  }

  if (modoPdvAtivo_) {
    // the frame's screens go; they are built afresh when the POS is left
    for (auto it = telas_.begin(); it != telas_.end(); ++it) {
      // Entries whose screen is already deleted are null and skipped; deleteLater lets a screen
      // finish the handler that led here.
      if (*it) {
        content_->removeWidget(*it);
        (*it)->deleteLater();
      }
    }
    telas_.clear();
    // Cleared together with the screens. telasAbertas_ keeps its ids, so leaving the POS builds
    // those modules again.
    identidades_.clear();
    fecharDrawer();
    // Builds the counter the first time and returns at once later, so a sale on screen is not
    // disturbed by rebuilds.
    construirTelaPdv();
    modos_->setCurrentWidget(pdvPage_);
    return;
  }
  modos_->setCurrentWidget(frame_);
  const bool desk = desktop();
  // Remembered for resizeEvent, which rebuilds when the window crosses the width limit and not on
  // each pixel.
  ultimoDesktop_ = desk;
  sidebar_->setVisible(desk);
  if (desk) {
    fecharDrawer();
    sidebar_->rebuild();
  } else {
    // On narrow windows the drawer's sidebar is refreshed even while closed; abrirDrawer refreshes
    // it again before showing it.
    sidebarDrawer_->rebuild();
  }
  header_->rebuild(desk);

  auto& upd = SystemUpdateService::instance();
  // Both banners follow one condition: an offer exists, it was not dismissed, and the update
  // screen is not the one selected.
  const bool condU =
      upd.updateAvailable() && !bannerAtualizacaoDispensado_ && itemSelecionado_ != QLatin1String("conf_atualizacoes");
  const QString versao = upd.versaoOferecida();
  // The version is escaped because it is placed inside HTML; a "<" in it would otherwise be read
  // as markup. The floating text below carries no markup and takes it as it is.
  rico(bannerInlineTexto_)
      ->setText(QStringLiteral("<b>Nova versão %1 disponível! </b>"
                               "Há novidades e melhorias prontas para atualizar agora.")
                    .arg(versao.toHtmlEscaped()));
  bannerFlutuanteTexto_->setText(QStringLiteral("Balcora %1 já está disponível.").arg(versao));
  bannerInline_->setStyleSheet(QStringLiteral("QFrame#bannerAtualizacaoInline { background:%1; border:1px solid "
                                              "#BFDBFE; border-radius:10px; }")
                                   .arg(AppColors::primaryLight().name()));
  bannerInline_->setVisible(condU);
  bannerFlutuante_->setVisible(condU);
  if (condU) {
    // The size must be settled first, since the position is reckoned from it. In a frame of 1280 x
    // 800 a banner of 320 x 130 goes to x = 1280 - 320 - 24 = 936 and y = 800 - 130 - 24 = 646.
    bannerFlutuante_->adjustSize();
    bannerFlutuante_->move(frame_->width() - bannerFlutuante_->width() - 24,
                           frame_->height() - bannerFlutuante_->height() - 24);
    // Keeps it above the content stack, which is its sibling and covers the same area.
    bannerFlutuante_->raise();
  }
  sincronizarConteudo();
  update();
}

void MainLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The drawer and scrim are outside the layouts, so an open drawer has to be stretched to the new
  // height here.
  if (drawerAberto()) {
    drawer_->setGeometry(0, 0, 280, height());
    drawerScrim_->setGeometry(rect());
  }
  // With the frame showing, going from 1000 to 1100 px rebuilds, from 1100 to 1300 px does not.
  if (modos_ && (!ultimoDesktop_ || *ultimoDesktop_ != desktop())) reconstruir();
  // Comes after the possible rebuild and covers the resizes that cause none, where the banner
  // would stay at its old corner.
  if (bannerFlutuante_ && bannerFlutuante_->isVisible())
    bannerFlutuante_->move(frame_->width() - bannerFlutuante_->width() - 24,
                           frame_->height() - bannerFlutuante_->height() - 24);
}

bool MainLayout::drawerAberto() const { return drawer_ && drawer_->isVisible(); }

void MainLayout::abrirDrawer() {
  // The counter has no menu, and a wide window already shows the fixed sidebar.
  if (modoPdvAtivo_ || desktop()) return;
  sidebarDrawer_->rebuild();
  drawerScrim_->setGeometry(rect());
  drawerScrim_->show();
  // The scrim is raised before the drawer, which must end up on top; the other way round the scrim
  // would cover the menu and take its clicks.
  drawerScrim_->raise();
  drawer_->setGeometry(0, 0, 280, height());
  drawer_->show();
  drawer_->raise();
}

// May be called with the drawer already closed, so navigation and rebuilds call it without asking.
void MainLayout::fecharDrawer() {
  if (drawer_) drawer_->hide();
  if (drawerScrim_) drawerScrim_->hide();
}

void MainLayout::alternarGrupo(const QString& id) {
  // remove() tells whether the id was there: an open group is closed by it, a closed one is then
  // inserted and so opened.
  if (!gruposExpandidos_.remove(id)) gruposExpandidos_.insert(id);
  reconstruir();
}

void MainLayout::alternarSubItem(const QString& id) {
  if (!subItensExpandidos_.remove(id)) subItensExpandidos_.insert(id);
  reconstruir();
}

void MainLayout::setSidebarRecolhida(bool recolhida) {
  sidebarRecolhida_ = recolhida;
  reconstruir();
}

void MainLayout::dispensarBannerAtualizacao() {
  bannerAtualizacaoDispensado_ = true;
  reconstruir();
}

// Both of the panel's answers lead to the notifications screen. Each navigation raises that
// screen's opening count, so it is built anew and receives the current choice.
void MainLayout::abrirPopoverNotificacoes(QWidget* sino) {
  auto* provider = deps_.registry ? deps_.registry->as<NotificacaoProvider>(HolderId::notificacao) : nullptr;
  QPointer<MainLayout> self(this);
  auto* painel = new NotificacoesPopover(
      provider,
      [self] {
        if (!self) return;
        // The choice is set or cleared before navigating, because buildScreenById copies it into
        // the new screen.
        self->notificacaoEscolhida_.reset();
        self->navegarPara(QStringLiteral("notificacoes"));
      },
      [self](const NotificacaoModel& n) {
        if (!self) return;
        self->notificacaoEscolhida_ = n;
        self->navegarPara(QStringLiteral("notificacoes"));
      },
      nullptr, this);
  painel->abrirSob(sino);
}

void MainLayout::abrirModalBuscaRapida() {
  if (modoPdvAtivo_) return;
  QPointer<MainLayout> self(this);
  ModuleSearchModal::open(this, [self](const QString& id) {
    // the screen chosen is shown, never changed beneath a page laid over the window
    if (!self) return;
    // Navigation waits for this callback; if a page laid over the window does not close, the
    // module underneath should not change.
    fecharPaginasSobrepostas(self, [self, id] {
      if (!self) return;
      self->navegarPara(id);
      // the screen asked for by name has the keys, not the menu or the screen the search was
      // opened over: after the search's own hand-back of the keys, queued as it closed
      QTimer::singleShot(0, self, [self] {
        if (!self) return;
        QWidget* tela = self->telaAtual();
        QWidget* foco = QApplication::focusWidget();
        // The focus is left alone when it is already inside the new screen, for instance in a
        // field that took it while opening.
        if (tela && tela->isVisible() && !(foco && tela->isAncestorOf(foco)))
          AppKeyboardNavigation::focusOnOpening(tela);
      });
    });
  });
}

void MainLayout::mostrarTrocaUsuario() {
  // the switch may end with the login screen: nothing pending is lost on the way
  QPointer<MainLayout> self(this);
  // The switch dialog opens once the open screens have let go of their work; if one holds, it does
  // not open.
  confirmarSaida([self] {
    if (self) mostrarModalTrocarUsuario(self, self->access_);
  });
}

// ---------------------------------------------------------------- point of sale

void MainLayout::tratarSaidaPdv() {
  const auto u = access_.usuarioAtual();
  // Three cases lock the exit: a POS-only user, a layout started as POS-exclusive, and a user who
  // may neither synchronise nor administer. Without a user and without the exclusive mode, the
  // counter is left at once.
  const bool travada = (u && u->somentePdv) || pdvExclusivo_ || (u && !u->podeSincronizarOuAdministrar);
  if (!travada) {
    sairDoPdv();
    return;
  }
  mostrarExclusivoPdv();
}

PDVScreen* MainLayout::telaPdv() const { return qobject_cast<PDVScreen*>(telaPdv_.data()); }

void MainLayout::construirTelaPdv() {
  // Without a registry or a cart holder the placeholder page stays and a later rebuild tries
  // again. Once built, the screen is kept.
  if (telaPdv_ || !deps_.registry) return;
  auto* pdv = deps_.registry->as<PDVProvider>(HolderId::pdv);
  if (!pdv) return;
  PDVScreen::Dependencias d;
  d.pdv = pdv;
  d.caixa = deps_.registry->as<CaixaProvider>(HolderId::caixa);
  d.configuracao = deps_.registry->as<ConfiguracaoProvider>(HolderId::configuracao);
  d.usuarios = deps_.registry->as<UsuarioProvider>(HolderId::usuario);
  d.produtos = deps_.registry->as<ProdutoProvider>(HolderId::produto);
  d.filiais = deps_.registry->as<FilialProvider>(HolderId::filial);
  QPointer<MainLayout> self(this);
  auto* tela = new PDVScreen(
      [self] {
        if (self) self->tratarSaidaPdv();
      },
      d, pdvPage_);
  instalarAcoesDoBalcao(tela, PdvBalcaoHolders::doRegistro(deps_.registry));
  telaPdv_ = tela;
  auto* layout = pdvPage_->layout();
  // takeAt passes the layout item to the caller, hence the delete. It does not delete the widget,
  // so the placeholder's label and button stay children of the page and are hidden; the stretches
  // have no widget.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide();
    delete item;
  }
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tela);
}

// The mode is switched off first, because reconstruir reads it to choose the page and then builds
// the open screens again.
void MainLayout::sairDoPdv() {
  modoPdvAtivo_ = false;
  if (resetaAoSairDoPdv(itemSelecionado_)) itemSelecionado_ = QStringLiteral("dashboard");
  // the counter is left for a screen this user may open (a POS-only cashier has no dashboard)
  if (access_.usuarioAtual()) fecharTelasProibidas();
  reconstruir();
}

void MainLayout::mostrarExclusivoPdv() {
  // A second exit request while the card is open is ignored, so two cards cannot stack.
  if (exclusivoAberto_) return;
  // These are the dialog's result codes. The close button rejects, which gives 0 and matches
  // neither, so the operator simply stays in the POS.
  constexpr int kSair = 1;
  constexpr int kPainel = 2;
  auto* dialog = new AppOverlayDialog(this, 0.45, true);
  dialog->setObjectName(QStringLiteral("FrenteCaixaExclusivoDialog"));
  dialog->setCardMaxWidth(580);
  QWidget* card = dialog->card();
  card->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* root = new QVBoxLayout(card);
  root->setContentsMargins(24, 20, 24, 22);
  root->setSpacing(14);
  // The button actions hold the dialog through this pointer and do nothing once it has been
  // deleted.
  QPointer<AppOverlayDialog> d(dialog);

  auto* header = new QHBoxLayout;
  auto* icon = glyphLabel(QStringLiteral("point_of_sale"), 24, corPrimaria().name(), card);
  icon->setFixedSize(44, 44);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(icon->styleSheet() +
                      QStringLiteral("background:%1; border-radius:10px;").arg(AppColors::primaryLight().name()));
  header->addWidget(icon);
  auto* textos = new QVBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Frente de Caixa (PDV)"), card);
  titulo->setStyleSheet(QStringLiteral("font-size:17px; font-weight:bold; color:#0F172A; background:transparent;"));
  textos->addWidget(titulo);
  auto* sub = new QLabel(QStringLiteral("Você está operando no modo Frente de Caixa exclusivo."), card);
  sub->setStyleSheet(QStringLiteral("color:#64748B; font-size:13px; background:transparent;"));
  textos->addWidget(sub);
  header->addLayout(textos, 1);
  auto* fechar = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar"),
      [d] {
        if (d) d->reject();
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, card);
  fechar->setObjectName(QStringLiteral("exclusivoFechar"));
  header->addWidget(fechar, 0, Qt::AlignTop);
  root->addLayout(header);
  auto* linha = new QFrame(card);
  linha->setFixedHeight(1);
  linha->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
  root->addWidget(linha);
  auto* selecione = new QLabel(QStringLiteral("Selecione uma das opções abaixo:"), card);
  selecione->setStyleSheet(QStringLiteral("color:#334155; font-size:14px; background:transparent;"));
  root->addWidget(selecione);
  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(12);
  auto* sair = AppButton::secondary(
      QStringLiteral("Bloquear / Sair"),
      [d] {
        if (d) d->done(kSair);
      },
      card);
  sair->setObjectName(QStringLiteral("exclusivoSair"));
  sair->setShortcutLabel(QStringLiteral("ESC"));
  sair->setForegroundColor(QColor(0xDC, 0x26, 0x26));
  sair->setMinimumHeight(52);
  auto* painel = AppButton::primary(
      QStringLiteral("Acessar Painel Admin"),
      [d] {
        if (d) d->done(kPainel);
      },
      card);
  painel->setObjectName(QStringLiteral("exclusivoPainel"));
  painel->setShortcutLabel(QStringLiteral("ENTER"));
  painel->setMinimumHeight(52);
  botoes->addWidget(sair, 1);
  botoes->addWidget(painel, 1);
  root->addLayout(botoes);
  // The two actions end with the same codes as the two buttons. Leaving by the key is thus not the
  // same as the close button, which rejects and keeps the POS open.
  new AppFocusTrap(dialog, AppAction([d] {
                     if (d) d->done(kSair);
                   }),
                   AppAction([d] {
                     if (d) d->done(kPainel);
                   }));
  // Enter answers "panel" whichever control of the card has the focus: a focused button
  // would otherwise take the key for itself (the close button closing, "Sair" leaving)
  auto* enterPainel = new EnterAbrePainel(dialog, [d] {
    if (d) d->done(kPainel);
  });
  // Runs after the card's controls are created, as controls added later would not be covered.
  // Those that cannot take the focus get no keys and need no filter.
  for (QWidget* w : card->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(enterPainel);

  exclusivoAberto_ = true;
  QPointer<MainLayout> self(this);
  connect(dialog, &QDialog::finished, this, [self](int code) {
    if (!self) return;
    // Lowered for each outcome before any branch returns; otherwise the card could not be opened
    // again.
    self->exclusivoAberto_ = false;
    if (code == kSair) {
      // The login screen takes the layout's place just when the navigator holds the layout;
      // otherwise the counter stays on screen.
      if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(self) >= 0)
        nav->replaceTop(new LoginScreen(true, false, nav));
      return;
    }
    if (code != kPainel) return;
    // Kept as a copy of who asked, because the supervisor's answer comes later and the approval
    // must be tied to this operator.
    const auto antes = self->access_.usuarioAtual();
    // whoever may run the back office passes; only an operator without that right needs
    // a supervisor
    if (antes && antes->ativo && !antes->somentePdv && (antes->isAdmin || antes->podeSincronizarOuAdministrar)) {
      self->sairDoPdv();
      return;
    }
    solicitarAutorizacaoSuperior(
        self, self->access_, QStringLiteral("Acesso ao Painel Administrativo / ERP por terminal de caixa"),
        QStringLiteral("Acesso Administrativo"), std::nullopt, [self, antes](std::optional<UsuarioDoTerminal> sup) {
          // No supervisor in the answer means the request was not approved, and the POS stays as
          // it is.
          if (!self || !sup) return;
          // a POS-only operator keeps the back office until the operator changes or the
          // POS is entered again; the rights stay the operator's own
          if (antes && antes->somentePdv) self->saidaPdvAutorizadaPara_ = antes->id;
          // Runs after the approval is stored. In the other order, the rebuild in sairDoPdv would
          // find a POS-only user without approval and queue the return to the counter.
          self->sairDoPdv();
        });
  });
  dialog->openOver();
  card->setFocus();
}
