/*
 * Runs the login window from its start to the next screen: it picks a page for the computer's
 * company state, builds it on first use, sends the login to the background and acts on the answer.
 * The constructor fills missing dependencies and lays out a stack of empty pages; the polish event
 * reads the settings and chooses the page, and the first show fills in the remembered user.
 * setViewMode moves between pages. executarLogin hands its result to aposLogin, which shows a
 * refusal, offers a change of company or calls concluirLogin, where the screen is replaced.
 */
#include "screens/login/login_screen.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/icons/material_icon_pixmap.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/rotulo_com_quebra.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "screens/atualizacao/atualizacao_sistema_screen.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/login/aviso_instalacao_automatica_dialog.h"
#include "screens/login/botoes_login.h"
#include "screens/login/login_popup.h"
#include "screens/login/login_side_panel.h"
#include "screens/login/recuperar_senha_modal.h"
#include "screens/main_layout/main_layout.h"
#include "screens/sync/primeiro_acesso_sync_screen.h"
#include "services/auth/central_server_json_client.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/empresa/empresa_configuracoes_hooks.h"
#include "services/empresa/empresa_principal.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/installer/windows_shortcut_service.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/update/system_update_service.h"
#include "widgets/button/app_button.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// A QPointer, so a registry destroyed before a later login screen opens reads as null here, and
// the constructor goes on without one.
QPointer<AppStateRegistry> g_registroPadrao;

// The keys of etapas_: the constructor gives each one an entry of 0, so a lookup finds every step
// from the start.
const QStringList kEtapas{QStringLiteral("acesso"),     QStringLiteral("computador"),    QStringLiteral("produtos"),
                          QStringLiteral("clientes"),   QStringLiteral("estoque"),       QStringLiteral("vendas"),
                          QStringLiteral("financeiro"), QStringLiteral("configuracoes"), QStringLiteral("finalizando")};

QString digitos(const QString& t) { return PrimeiroAcessoService::digitos(t); }

QLabel* rotulo(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new RotuloComQuebra(texto, parent);
  l->setStyleSheet(estilo);
  return l;
}

// Enter is left unconnected here and belongs to the caller: in the login panel it moves from the
// user to the password, and from there it logs in.
QLineEdit* campo(const QString& nome, const QString& hint, QWidget* parent, bool senha = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nome);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(42);
  if (senha) e->setEchoMode(QLineEdit::Password);
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background:white; border:1px solid #CBD5E1; border-radius:8px; "
                     "padding:0 12px; font-size:14px; } QLineEdit:focus { border:2px solid #2563EB; }"));
  return e;
}

QPushButton* link(const QString& nome, const QString& texto, QWidget* parent) {
  auto* b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton { border:none; color:#2563EB; font-size:13px; font-weight:600; "
                     "background:transparent; padding:2px; } QPushButton:hover { color:#1D4ED8; }"));
  // Must come after setStyleSheet: paraTeclado appends its focus rule to the sheet the button
  // already has, and a sheet set later would wipe that rule out.
  BotoesLogin::paraTeclado(b, BotoesLogin::Foco::sublinhado);
  return b;
}

// A button with a layout of labels on it, so that title, badge and description can each have a
// style; the button's own text stays empty. An empty badge adds no label, and corBadge is then not
// used.
QPushButton* cartao(const QString& nome, const QString& titulo, const QString& descricao, const QString& badge,
                    const QString& corBadge, bool recomendado, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(nome);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(74);
  b->setStyleSheet(
      QStringLiteral("QPushButton { text-align:left; background:%1; border:1px solid %2; border-radius:12px; "
                     "padding:0; } QPushButton:hover { background:#F1F5F9; }")
          .arg(recomendado ? QStringLiteral("#EFF6FF") : QStringLiteral("white"),
               recomendado ? QStringLiteral("#93C5FD") : QStringLiteral("#E2E8F0")));
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(16, 10, 14, 10);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  auto* tr = new QHBoxLayout;
  auto* t = new QLabel(titulo, b);
  t->setStyleSheet(QStringLiteral("font-weight:bold; font-size:14px; color:#0F172A; background:transparent;"));
  // The labels on the card let the mouse through, so the press, the hover colour and the cursor
  // belong to the button wherever the pointer is on it.
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  tr->addWidget(t);
  if (!badge.isEmpty()) {
    auto* bd = new QLabel(badge, b);
    bd->setAttribute(Qt::WA_TransparentForMouseEvents);
    bd->setStyleSheet(QStringLiteral("background:%1; color:white; border-radius:6px; padding:1px 6px; font-size:10px; "
                                     "font-weight:bold;")
                          .arg(corBadge));
    tr->addWidget(bd);
  }
  tr->addStretch();
  auto* d = new RotuloComQuebra(descricao, b);
  d->setAttribute(Qt::WA_TransparentForMouseEvents);
  d->setStyleSheet(QStringLiteral("font-size:12px; color:#64748B; background:transparent;"));
  col->addLayout(tr);
  col->addWidget(d);
  row->addLayout(col, 1);
  auto* seta = new QLabel(recomendado ? QStringLiteral("→") : QStringLiteral("›"), b);
  seta->setAttribute(Qt::WA_TransparentForMouseEvents);
  seta->setStyleSheet(QStringLiteral("font-size:20px; color:%1; background:transparent;")
                          .arg(recomendado ? QStringLiteral("#2563EB") : QStringLiteral("#94A3B8")));
  row->addWidget(seta);
  BotoesLogin::paraTeclado(b);
  return b;
}

QLabel* caixaInfo(const QString& texto, const QString& fundo, const QString& cor, QWidget* parent) {
  auto* l = rotulo(
      texto,
      QStringLiteral("background:%1; color:%2; border-radius:8px; padding:10px 12px; font-size:13px;").arg(fundo, cor),
      parent);
  return l;
}

}  // namespace

void LoginScreen::definirRegistroPadrao(AppStateRegistry* registry) { g_registroPadrao = registry; }

LoginScreen::LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, QWidget* parent)
    : LoginScreen(modoPdvCaixa, trocarEmpresa, Dependencies{}, parent) {}

// Dependencies left empty get a default, in an order that matters: the registry comes first
// because the settings provider is looked up in it, and the login service must exist before the
// lock check and the timeout are set on it. Whatever is passed in, cfg_ ends up set, and the other
// methods use it without a null check.
LoginScreen::LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, Dependencies deps, QWidget* parent)
    : QWidget(parent), modoPdvCaixa_(modoPdvCaixa), trocarEmpresa_(trocarEmpresa), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("LoginScreen"));
  PrimeiroAcessoService::instalarTrocaDeEmpresa();
  EmpresaPrincipal::instalarSincronizacao();
  if (!deps_.registry) deps_.registry = g_registroPadrao.data();
  cfg_ = deps_.configuracao;
  if (!cfg_ && deps_.registry) cfg_ = deps_.registry->as<ConfiguracaoProvider>(HolderId::configuracao);
  // The last resort is a provider that is a child of this screen and goes with it. One passed in
  // or found in the registry is not deleted here.
  if (!cfg_) cfg_ = new ConfiguracaoProvider({}, this);
  // servicoProprio_ owns the default service, while deps_.servicoLogin just points at whichever
  // one is in use. An injected service stays its owner's and must live as long as the screen uses
  // it.
  if (!deps_.servicoLogin) {
    servicoProprio_ = std::make_unique<LoginFlowService>();
    deps_.servicoLogin = servicoProprio_.get();
  }
  if (!deps_.verificarBloqueio) {
    // A user without a company is checked under the fixed id "empresa-principal", so the check is
    // not asked about an empty company.
    deps_.verificarBloqueio = [](const UsuarioModel& u) {
      return SessionManagerService::instance().verificarBloqueioAcesso(
          u.empresaId.isEmpty() ? QStringLiteral("empresa-principal") : u.empresaId, u.filialId(), u.id);
    };
  }
  // This also replaces the check of an injected service. The timeout is different: it is touched
  // only when one was given.
  deps_.servicoLogin->setVerificarBloqueio(deps_.verificarBloqueio);
  if (deps_.timeoutMs) deps_.servicoLogin->setTimeoutMs(*deps_.timeoutMs);
  sync_ = deps_.sincronizacao ? deps_.sincronizacao : std::make_shared<SincronizacaoPeloSyncService>();
  if (!deps_.consultaPublica) {
    // The closure may be called when the provider is already gone, so it holds a QPointer and
    // throws in that case instead of following a dead pointer.
    QPointer<ConfiguracaoProvider> c(cfg_);
    deps_.consultaPublica = [c](const QString& d) -> QVariantMap {
      if (!c) throw std::runtime_error("configurações indisponíveis");
      return c->consultarReceitaWS(d);
    };
  }
  for (const QString& k : kEtapas) etapas_[k] = 0;
  construir();
  // Each change in the update service first refreshes the notices and then may open the
  // installation countdown. With `this` as the context, the connection ends with the screen.
  connect(&SystemUpdateService::instance(), &SystemUpdateService::changed, this, [this] {
    atualizarPainelLogin();
    talvezInstalarAutomaticamente();
  });
}

LoginScreen::~LoginScreen() = default;

QString LoginScreen::baseUrl() const { return cfg_->obter(QString::fromLatin1(CentralServerJsonClient::kBaseUrlKey)); }

// True for text that starts with TENANT- or TENANT_, in upper or lower case and with outer spaces
// ignored: " tenant-12" is one, "Tenant 12" is not. The company's name and document on the login
// skip such values.
bool LoginScreen::nomeTenant(const QString& nome) {
  const QString n = nome.trimmed().toUpper();
  return n.startsWith(QStringLiteral("TENANT-")) || n.startsWith(QStringLiteral("TENANT_"));
}

// Goes by the number of digits alone and does not check them. 14 digits are laid out as a CNPJ,
// "11222333000181" becoming "11.222.333/0001-81", and 11 as a CPF, "12345678901" becoming
// "123.456.789-01". Another length comes back as bare digits, and blank, tenant or digitless text
// gives the example document.
QString LoginScreen::formatarDocumentoCartao(const QString& cnpjCpf) {
  if (cnpjCpf.trimmed().isEmpty() || nomeTenant(cnpjCpf)) return QStringLiteral("12.345.678/0001-90");
  const QString d = digitos(cnpjCpf);
  if (d.size() == 14)
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
  if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
  return d.isEmpty() ? QStringLiteral("12.345.678/0001-90") : d;
}

// Takes the first of the three names that is neither blank nor a tenant one: with "TENANT-7" as
// nome_fantasia and "Loja Azul" as razao_social, the login shows "Loja Azul". With none left it
// shows the example name.
QString LoginScreen::nomeEmpresaExibido() const {
  for (const QString& n : {cfg_->obter(QStringLiteral("nome_fantasia")), cfg_->obter(QStringLiteral("razao_social")),
                           cfg_->obter(QStringLiteral("nome_estabelecimento"))}) {
    if (!n.trimmed().isEmpty() && !nomeTenant(n)) return n.trimmed();
  }
  return QStringLiteral("Empresa Exemplo Ltda");
}

QString LoginScreen::cnpjExibido() const {
  // a paired company without a document shows none, never an example one
  if (cfg_->cnpjCpf().trimmed().isEmpty() && cfg_->terminalPareado()) return QStringLiteral("Não informado");
  // A blank document gets here only on a computer that is not paired, and there the example
  // document is shown.
  return formatarDocumentoCartao(cfg_->cnpjCpf());
}

// A snapshot by value, taken before the login leaves for the background: the worker reads this
// copy and not cfg_, so settings that change during the login do not reach it.
LoginFlowService::Contexto LoginScreen::contexto() const {
  LoginFlowService::Contexto c;
  c.temEmpresa = cfg_->temEmpresaConfigurada();
  c.empresaTeste = cfg_->isEmpresaTeste();
  c.cnpjDigitos = digitos(cfg_->cnpjCpf());
  c.tenantId = cfg_->obter(QStringLiteral("saas_tenant_id"));
  // No main company is passed on as an empty string.
  c.empresaPrincipalId = EmpresaPrincipal::id().value_or(QString());
  c.filialId = cfg_->obter(QStringLiteral("filial_id"));
  c.senhaEmergencia = cfg_->obter(QStringLiteral("senha_emergencia"));
  c.baseUrl = baseUrl();
  c.terminalPareado = cfg_->terminalPareado();
  return c;
}

// ---------------------------------------------------------------- layout

namespace {
// setVisible(true) on a widget never hidden styles and lays it out at once, before the screen
// is even shown: it shows with its parent anyway
void mostrarSeMudou(QWidget* w, bool visivel) {
  // Hidden here means hidden by an explicit call: a child never shown yet also answers isHidden(),
  // but without ExplicitShowHide. So on a fresh widget visivel=true does nothing and visivel=false
  // hides it, and asking again for the state a widget is already in makes no call.
  const bool escondido = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (visivel != escondido) return;
  w->setVisible(visivel);
}
}  // namespace

// Builds the frame shared by all the modes: the top bar, then a scroll area with the side panel,
// the divider and the stack of pages. The pages themselves are filled in later by garantirView, so
// login_, semEmpresaVoltar_ and the other members that belong to a page cannot be used yet when
// this returns.
void LoginScreen::construir() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#LoginScreen { background:white; }"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);

  auto* topo = new QHBoxLayout;
  topo->setContentsMargins(12, 8, 12, 0);
  voltarAoLogin_ = link(QStringLiteral("loginVoltarAoLogin"), QStringLiteral("← Voltar ao Login"), this);
  connect(voltarAoLogin_, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::login); });
  topo->addWidget(voltarAoLogin_);
  topo->addStretch();
  badgeAtualizacao_ = new QPushButton(this);
  badgeAtualizacao_->setObjectName(QStringLiteral("loginBadgeAtualizacao"));
  badgeAtualizacao_->setCursor(Qt::PointingHandCursor);
  badgeAtualizacao_->setStyleSheet(
      QStringLiteral("QPushButton { background:#EEF2FF; color:#4338CA; border:1px solid #C7D2FE; border-radius:12px; "
                     "padding:3px 12px; font-size:12px; font-weight:bold; }"));
  BotoesLogin::paraTeclado(badgeAtualizacao_);
  badgeAtualizacao_->setVisible(false);
  badgeAtualizacao_->setIconSize(QSize(16, 16));
  connect(badgeAtualizacao_, &QPushButton::clicked, this, [this] { abrirTelaAtualizacao(false); });
  topo->addWidget(badgeAtualizacao_);
  auto janela = [this, topo](const QString& nome, const QString& glifo, const QString& tip, std::function<void()> f) {
    auto* b = new QPushButton(MaterialIcons::glyph(glifo), this);
    b->setObjectName(nome);
    b->setToolTip(tip);
    b->setFixedSize(32, 28);
    b->setFlat(true);
    b->setFont(MaterialIcons::font(18));
    // The sheet repeats the family and the size because a style sheet's font wins over setFont.
    // The glyph needs the icon font to be drawn, so the two must be changed together.
    b->setStyleSheet(QStringLiteral("QPushButton { border:none; color:#475569; font-family:'%1'; font-size:18px; } "
                                    "QPushButton:hover { background:#F1F5F9; border-radius:6px; }")
                         .arg(MaterialIcons::family()));
    BotoesLogin::paraTeclado(b, BotoesLogin::Foco::fundo);
    connect(b, &QPushButton::clicked, this, std::move(f));
    topo->addWidget(b);
  };
  janela(QStringLiteral("loginTelaCheia"), QStringLiteral("fullscreen"), QStringLiteral("Tela Cheia (F11)"), [this] {
    // Full screen and maximized are states of the top-level window, which is not this widget once
    // it has a parent. Leaving full screen goes to maximized, whatever the window was before.
    QWidget* w = window();
    if (w->isFullScreen())
      w->showMaximized();
    else
      w->showFullScreen();
  });
  janela(QStringLiteral("loginMinimizar"), QStringLiteral("remove"), QStringLiteral("Minimizar"),
         [this] { window()->showMinimized(); });
  janela(QStringLiteral("loginFechar"), QStringLiteral("close"), QStringLiteral("Fechar"), [this] {
    // A screen without a parent is its own window(), and this button then leaves it open.
    if (window() != this) window()->close();
  });
  raiz_->addLayout(topo);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea { background:white; } QScrollArea > QWidget > QWidget { background:white; }"));
  auto* fundo = new QWidget(scroll);
  auto* centro = new QHBoxLayout(fundo);
  centro->setContentsMargins(16, 8, 16, 16);
  // given to the scroll area while empty: filled, it would be measured here at the narrow
  // size of a widget not yet shown, and again at its own size when the window shows
  scroll->setWidget(fundo);
  corpo_ = new QWidget(fundo);
  corpo_->setMaximumWidth(1040);
  split_ = new QBoxLayout(QBoxLayout::LeftToRight, corpo_);
  split_->setSpacing(24);
  painelLateral_ = new LoginSidePanel(corpo_);
  divisor_ = new QFrame(corpo_);
  divisor_->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
  // A page's index in this stack is the number of its LoginViewMode. The loop below gives each
  // mode an empty page, so the index is right before the real page exists, and trocarVaga has to
  // keep it so.
  views_ = new QStackedWidget(corpo_);
  // the other views are built the first time they are shown: most starts only log in, and
  // building and laying out all of them was most of the start's time
  // the login view too: a computer without a company shows the first access instead
  for (int i = 0; i < static_cast<int>(viewsProntas_.size()); ++i) views_->addWidget(new QWidget(views_));
  split_->addWidget(painelLateral_, 1);
  split_->addWidget(divisor_);
  split_->addWidget(views_, 1);
  centro->addStretch();
  // The stretch factor gives the width to the body first, up to its maximum of 1040; what a wider
  // window has left goes to the two side stretches, which keeps the body centred.
  centro->addWidget(corpo_, 100);
  centro->addStretch();
  raiz_->addWidget(scroll, 1);
  atualizarLayout();
  // the view to show is chosen, and built, once the settings are read when the screen is polished
  aplicarViewMode(LoginViewMode::login);
}

bool LoginScreen::event(QEvent* event) {
  // polished once it has its parent, right before it first shows: the view to show is chosen
  // here, so that only that one is styled and laid out for the first frame (the start's own
  // reading of the settings after it shows stays as it was)
  if (event->type() == QEvent::Polish && !polido_) {
    // Set before setViewMode, which leads to garantirView: with polido_ still false the login
    // panel would be kept aside instead of taking its place in the stack. It also stops a later
    // Polish event from choosing the page again.
    polido_ = true;
    cfg_->carregarConfiguracoes();
    setViewMode(modoInicial());
  }
  return QWidget::event(event);
}

// A missing company wins over the request to change company: with none configured there is nothing
// to change from, so the first access page opens even when trocarEmpresa_ is true.
LoginViewMode LoginScreen::modoInicial() const {
  if (!cfg_->temEmpresaConfigurada()) return LoginViewMode::semEmpresa;
  return trocarEmpresa_ ? LoginViewMode::trocarEmpresa : LoginViewMode::login;
}

// Puts view in the stack as page i and deletes the page that was there, be it the empty one from
// construir or an earlier form. Pointers to widgets of the old page are dead after this, so a
// rebuilt page must set its members again.
void LoginScreen::trocarVaga(int i, QWidget* view) {
  // each view is one form: its last field's Enter goes to its act, past a "Cancelar" or "Voltar"
  // laid before it
  view->setProperty(AppKeyboardNavigation::kFormularioProperty, true);
  QWidget* vaga = views_->widget(i);
  // Asked before the insert, which moves the current page: with page 2 current, inserting at 2
  // pushes the old page to 3 and the current index goes with it.
  const bool eraAtual = views_->currentIndex() == i;
  views_->insertWidget(i, view);
  // Once one page has gone in and one has come out, the count and the indexes of the other pages
  // are what they were. removeWidget takes the page out of the stack without deleting it, hence
  // the delete below.
  views_->removeWidget(vaga);
  delete vaga;
  // When the current page is removed the stack moves to another one by itself, so the new page has
  // to be brought to the front here.
  if (eraAtual) mostrarPagina(i);
}

void LoginScreen::mostrarPagina(int i) {
  QWidget* pagina = views_->widget(i);
  if (views_->currentIndex() == i && !pagina->isHidden()) return;
  QLayout* l = pagina->layout();
  // on a screen already laid out the page gets the stack's size first; on one not yet shown
  // its layout waits for the window: either way it runs once, at the page's own size, and not
  // first at a hidden widget's default size
  const bool esperar = l && !views_->isVisible();
  if (views_->isVisible()) pagina->setGeometry(views_->contentsRect());
  // Only the page's own layout is held back, and it must be enabled again right after the switch,
  // or the page would not be laid out when the window shows.
  if (esperar) l->setEnabled(false);
  views_->setCurrentIndex(i);
  if (esperar) l->setEnabled(true);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  atualizarLayout();
}

void LoginScreen::atualizarLayout() {
  // A resize can arrive before construir has made the layout.
  if (!split_) return;
  const bool lado = width() >= 940;
  split_->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // The divider is 1 pixel thick across the layout's direction. setFixedWidth and setFixedHeight
  // set both the minimum and the maximum, so each branch must release the pair the other one
  // fixed: going from 900 pixels (stacked, height 1) to 1000 (side by side, width 1) would
  // otherwise leave a dot of 1 by 1 instead of a line.
  if (lado) {
    divisor_->setFixedWidth(1);
    divisor_->setMinimumHeight(0);
    divisor_->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    divisor_->setFixedHeight(1);
    divisor_->setMinimumWidth(0);
    divisor_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

namespace {
// Per-computer preference: the user name a ticked "Lembrar meu login" keeps for the next start.
const QString kLoginLembrado = QStringLiteral("login_lembrado");
// whose login it is: another company on this computer (a sign-up over the last one) is not shown it
const QString kLoginLembradoEmpresa = QStringLiteral("login_lembrado_empresa");
}  // namespace

void LoginScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iniciado_) return;
  // Only the first show loads the data: a window hidden or minimized and shown again keeps its
  // page and what was typed. The zero timer lets the show event finish before the work starts.
  iniciado_ = true;
  QTimer::singleShot(0, this, &LoginScreen::carregarDadosIniciais);
}

void LoginScreen::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (verificacaoPendente_) verificarAtualizacoesDaPartida();
}

// Reached from the first paint after the load and from the 1000 ms timer. Whichever comes first
// clears the flag and the other finds nothing to do, so one load starts one check.
void LoginScreen::verificarAtualizacoesDaPartida() {
  if (!verificacaoPendente_) return;
  verificacaoPendente_ = false;
  // after the frame being painted: its answer comes from the network anyway
  QTimer::singleShot(0, this, [] { SystemUpdateService::instance().verificarAtualizacoes(true); });
}

void LoginScreen::carregarDadosIniciais() {
  cfg_->carregarConfiguracoes();
  // the update check starts once the screen has been painted (or soon, should it never be)
  verificacaoPendente_ = true;
  QTimer::singleShot(1000, this, &LoginScreen::verificarAtualizacoesDaPartida);
  if (!cfg_->temEmpresaConfigurada())
    setViewMode(LoginViewMode::semEmpresa);
  else
    setViewMode(trocarEmpresa_ ? LoginViewMode::trocarEmpresa : LoginViewMode::login);
  // What follows fills the login panel's fields, which exist because setViewMode has just built
  // that page. On another page login_ and lembrar_ may not have been built.
  if (viewMode_ != LoginViewMode::login) return;
  QSettings prefs;
  const QString lembradoDe = prefs.value(kLoginLembradoEmpresa).toString();
  // A remembered user holds only for the company it was stored with: when the stored document
  // differs from the current one, both keys are dropped. An entry stored without a company passes
  // this test and is kept.
  if (!lembradoDe.isEmpty() && lembradoDe != DocumentNormalizer::normalizeCpfCnpj(cfg_->cnpjCpf())) {
    prefs.remove(kLoginLembrado);
    prefs.remove(kLoginLembradoEmpresa);
  }
  const QString lembrado = prefs.value(kLoginLembrado).toString();
  // Text already in the field is not overwritten. The demonstration company's "admin" comes after
  // this and also needs an empty field, so a remembered name wins over it.
  if (!lembrado.isEmpty() && login_->text().isEmpty()) {
    login_->setText(lembrado);
    lembrar_->setChecked(true);
  }
  if (cfg_->isEmpresaTeste()) {
    if (login_->text().isEmpty()) login_->setText(QStringLiteral("admin"));
    preencherSenhaDemonstracao();
  }
  focarCampoDoLogin();
}

void LoginScreen::focarCampoDoLogin() {
  if (!login_) return;  // the login view is built when it is first shown
  // The keys go to the first field still to be typed: with the user filled in, as by a remembered
  // name, that is the password.
  if (login_->text().isEmpty())
    login_->setFocus();
  else
    senha_->setFocus();
}

// Makes sure the mode's page is built, without showing it. viewsProntas_ says that a page was
// built, not that it is in the stack: a login panel asked for before the polish is marked ready
// but waits in painelLogin_, a hidden child of the stack that is not one of its pages. setErro and
// setLoading call this too, as they can run before the panel exists.
void LoginScreen::garantirView(LoginViewMode mode) {
  const int i = static_cast<int>(mode);
  // Has to come before the viewsProntas_ test, which is already true for a waiting panel and would
  // leave the empty page in its place. std::exchange clears painelLogin_, so the panel is placed
  // once and later calls go on to the ready test.
  if (mode == LoginViewMode::login && painelLogin_ && polido_) {
    trocarVaga(i, std::exchange(painelLogin_, nullptr));
    return;
  }
  if (viewsProntas_[i]) return;
  if (mode == LoginViewMode::login && !polido_) {
    // asked for before the screen is polished in its window: it takes its place in the stack
    // then (styled before, it would all be styled again when the screen is moved there)
    painelLogin_ = construirPainelLogin();
    painelLogin_->hide();
    viewsProntas_[i] = true;
    return;
  }
  QWidget* view = nullptr;
  switch (mode) {
    case LoginViewMode::login:
      view = construirPainelLogin();
      break;
    case LoginViewMode::semEmpresa:
      view = construirViewSemEmpresa();
      break;
    case LoginViewMode::sincronizarWizard:
      view = construirViewWizard();
      break;
    case LoginViewMode::cadastrarEmpresa:
      view = construirViewCadastrar();
      break;
    case LoginViewMode::trocarEmpresa:
      view = construirViewTrocar();
      break;
    case LoginViewMode::vincularTerminal:
      view = construirViewVincular();
      break;
  }
  trocarVaga(i, view);
  viewsProntas_[i] = true;
}

// Moves to another page: first it is built, then shown. For a sign-up, clearing the ready mark
// makes garantirView build a new form, and trocarVaga deletes the old one with what was typed in
// it. Asking for the sign-up while it is already open keeps the form.
void LoginScreen::setViewMode(LoginViewMode mode) {
  // a sign-up opens on an empty form: the last one's administrator and password stay behind
  if (mode == LoginViewMode::cadastrarEmpresa && viewMode_ != mode) viewsProntas_[static_cast<int>(mode)] = false;
  garantirView(mode);
  aplicarViewMode(mode);
}

// Brings the page to the front and refreshes what depends on the mode around it. The page must
// already be built, because semEmpresaVoltar_, trocarNome_ and codigoEmpresa_ are used without a
// check. The login mode alone copes with an empty page, and that is the mode construir passes.
void LoginScreen::aplicarViewMode(LoginViewMode mode) {
  viewMode_ = mode;
  mostrarPagina(static_cast<int>(mode));
  // Without a company there is no login to go back to: executarLogin would send the user straight
  // to the first access page again.
  voltarAoLogin_->setVisible(mode != LoginViewMode::login && cfg_->temEmpresaConfigurada());
  if (mode == LoginViewMode::semEmpresa) semEmpresaVoltar_->setVisible(cfg_->temEmpresaConfigurada());
  mostrarSeMudou(painelLateral_, mode != LoginViewMode::cadastrarEmpresa);
  mostrarSeMudou(divisor_, mode != LoginViewMode::cadastrarEmpresa);
  atualizarPainelLogin();
  atualizarWizard();
  if (mode == LoginViewMode::trocarEmpresa) {
    const QString nome = !cfg_->nomeFantasia().trimmed().isEmpty()  ? cfg_->nomeFantasia()
                         : !cfg_->razaoSocial().trimmed().isEmpty() ? cfg_->razaoSocial()
                                                                    : QStringLiteral("Empresa não configurada");
    trocarNome_->setText(nome);
    trocarDoc_->setText(MaskUtils::formatarComRotulo(cfg_->cnpjCpf()));
  }
  if (mode == LoginViewMode::vincularTerminal) codigoEmpresa_->setFocus();
  // the first screen is answered by keyboard too: its first option holds the focus
  if (mode == LoginViewMode::semEmpresa)
    if (auto* primeira = findChild<QPushButton*>(QStringLiteral("semEmpresaDemo"))) primeira->setFocus();
  // the button that led here is hidden with its page, taking the focus with it
  if (mode == LoginViewMode::login) focarCampoDoLogin();
  // any other page opens on its first field, never on its way back: what is typed at once is
  // the field's, and Enter does not leave the page
  if (mode != LoginViewMode::login && mode != LoginViewMode::semEmpresa) {
    QWidget* pagina = views_->currentWidget();
    // The window's focusWidget() answers even while the window is not the active one, so a focus
    // given just above, as to codigoEmpresa_, is found here and not moved when it is a field of
    // this page.
    QWidget* foco = window() ? window()->focusWidget() : nullptr;
    if (pagina && !(foco && pagina->isAncestorOf(foco) && AppKeyboardNavigation::isField(foco)))
      if (QWidget* campo = AppKeyboardNavigation::openingField(pagina)) campo->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------- login panel

QWidget* LoginScreen::construirPainelLogin() {
  // The stack is the parent even while the panel waits outside its pages, so the panel always has
  // an owner. Texts that depend on the company, the PDV mode or an update stay empty here:
  // atualizarPainelLogin fills them in, and aplicarViewMode calls it once the panel is built.
  auto* p = new QWidget(views_);
  p->setObjectName(QStringLiteral("loginPainel"));
  auto* c = new QVBoxLayout(p);
  // tight enough that the page, with the line kept for a refusal, fits the window's default height
  c->setContentsMargins(16, 8, 16, 8);
  c->setSpacing(8);
  c->addWidget(rotulo(QStringLiteral("ACESSO AO SISTEMA"),
                      QStringLiteral("font-size:20px; font-weight:800; color:#0F172A; letter-spacing:1px;"), p));

  auto* card = new QFrame(p);
  card->setStyleSheet(
      QStringLiteral("QFrame { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; }"
                     " QLabel { border:none; background:transparent; }"));
  auto* cr = new QHBoxLayout(card);
  // the building from the icon font: symbols outside the text font send the paint hunting for one
  auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("business")), card);
  ic->setFixedSize(36, 36);
  ic->setAlignment(Qt::AlignCenter);
  ic->setFont(MaterialIcons::font(20));
  ic->setStyleSheet(
      QStringLiteral("background:#DBEAFE; color:#1D4ED8; border-radius:8px; font-family:'%1'; font-size:20px;")
          .arg(MaterialIcons::family()));
  auto* cc = new QVBoxLayout;
  // atualizarPainelLogin takes this pointer being set as the sign that the whole panel exists.
  empresaNome_ = rotulo({}, QStringLiteral("font-weight:bold; font-size:14px; color:#0F172A;"), card);
  empresaNome_->setObjectName(QStringLiteral("loginEmpresaNome"));
  empresaNome_->setWordWrap(false);
  empresaCnpj_ = rotulo({}, QStringLiteral("font-size:12px; color:#64748B;"), card);
  empresaCnpj_->setObjectName(QStringLiteral("loginEmpresaCnpj"));
  cc->addWidget(empresaNome_);
  cc->addWidget(empresaCnpj_);
  cr->addWidget(ic);
  cr->addLayout(cc, 1);
  c->addWidget(card);

  auto* alerta = new QFrame(p);
  alerta->setObjectName(QStringLiteral("loginAlertaAtualizacao"));
  alerta->setStyleSheet(
      QStringLiteral("QFrame#loginAlertaAtualizacao { background:#EEF2FF; border:1px solid #C7D2FE; "
                     "border-radius:10px; } QLabel { border:none; background:transparent; }"));
  auto* ar = new QHBoxLayout(alerta);
  auto* at = new QVBoxLayout;
  alertaAtualizacaoTitulo_ = rotulo({}, QStringLiteral("font-weight:bold; color:#3730A3;"), alerta);
  alertaAtualizacaoTitulo_->setObjectName(QStringLiteral("loginAlertaAtualizacaoTitulo"));
  at->addWidget(alertaAtualizacaoTitulo_);
  at->addWidget(rotulo(QStringLiteral("Atualização pronta para instalação com novas melhorias."),
                       QStringLiteral("font-size:12px; color:#4338CA;"), alerta));
  ar->addLayout(at, 1);
  auto* atualizarAgora = link(QStringLiteral("loginAtualizarAgora"), QStringLiteral("Atualizar Agora"), alerta);
  connect(atualizarAgora, &QPushButton::clicked, this, [this] { abrirTelaAtualizacao(false); });
  ar->addWidget(atualizarAgora);
  alerta->setVisible(false);
  alertaAtualizacao_ = alerta;
  c->addWidget(alerta);

  caixaPdv_ = new QFrame(p);
  caixaPdv_->setObjectName(QStringLiteral("loginCaixaPdv"));
  caixaPdv_->setStyleSheet(
      QStringLiteral("QFrame#loginCaixaPdv { background:#ECFDF5; border:1px solid #A7F3D0; border-radius:10px; }"));
  auto* pr = new QHBoxLayout(caixaPdv_);
  auto* pt = new QVBoxLayout;
  pt->addWidget(rotulo(QStringLiteral("Modo Frente de Caixa (PDV)"), QStringLiteral("font-weight:bold; color:#047857;"),
                       caixaPdv_));
  pt->addWidget(rotulo(QStringLiteral("Acesso direto e exclusivo ao caixa de vendas"),
                       QStringLiteral("font-size:12px; color:#065F46;"), caixaPdv_));
  pr->addLayout(pt, 1);
  auto* modoGeral = link(QStringLiteral("loginModoGeral"), QStringLiteral("Modo Geral"), caixaPdv_);
  // Nothing is stored: the mode is a member of this screen that concluirLogin reads at the end,
  // and what was typed in the fields stays.
  connect(modoGeral, &QPushButton::clicked, this, [this] {
    modoPdvCaixa_ = false;
    atualizarPainelLogin();
  });
  pr->addWidget(modoGeral);
  c->addWidget(caixaPdv_);

  // its rich text is set when it is first shown: most shops never see it, and set now it would be laid
  // out at the font of a label not yet styled and again at its own
  caixaDemo_ = caixaInfo({}, QStringLiteral("#FFFBEB"), QStringLiteral("#92400E"), p);
  caixaDemo_->setObjectName(QStringLiteral("loginCaixaDemo"));
  c->addWidget(caixaDemo_);

  login_ = campo(QStringLiteral("loginUsuario"), QStringLiteral("Usuário"), p);
  senha_ = campo(QStringLiteral("loginSenha"), QStringLiteral("Senha"), p, true);
  // the eye is crossed out while the text is hidden
  auto* olho = new QPushButton(MaterialIcons::glyph(QStringLiteral("visibility_off")), senha_);
  olho->setObjectName(QStringLiteral("loginMostrarSenha"));
  olho->setFlat(true);
  olho->setCursor(Qt::PointingHandCursor);
  olho->setFont(MaterialIcons::font(20));
  olho->setStyleSheet(
      QStringLiteral("border:none; background:transparent; color:#64748B; font-family:'%1'; font-size:20px;")
          .arg(MaterialIcons::family()));
  // A layout on the line edit itself holds the eye against its right edge at any width, with the
  // stretch taking up the rest.
  auto* sl = new QHBoxLayout(senha_);
  sl->setContentsMargins(0, 0, 8, 0);
  sl->addStretch();
  sl->addWidget(olho);
  connect(olho, &QPushButton::clicked, this, [this, olho] {
    // oculta is the state to change to, not the present one: while the password is hidden
    // echoMode() is Password, so oculta is false, the text becomes readable and the button shows
    // the open eye.
    const bool oculta = senha_->echoMode() != QLineEdit::Password;
    senha_->setEchoMode(oculta ? QLineEdit::Password : QLineEdit::Normal);
    olho->setText(MaterialIcons::glyph(oculta ? QStringLiteral("visibility_off") : QStringLiteral("visibility")));
  });
  // qOverload<> picks the setFocus() without arguments, since QWidget also has one that takes a
  // focus reason.
  connect(login_, &QLineEdit::returnPressed, senha_, qOverload<>(&QWidget::setFocus));
  connect(senha_, &QLineEdit::returnPressed, this, [this] { executarLogin(); });
  c->addWidget(login_);
  c->addWidget(senha_);

  erro_ = rotulo({},
                 QStringLiteral("background:#FEF2F2; color:#B91C1C; border:1px solid #FECACA; border-radius:8px; "
                                "padding:8px 10px; font-size:13px;"),
                 p);
  erro_->setObjectName(QStringLiteral("loginErro"));
  // the message's line is kept while there is none (a line of text holds its height): a refusal
  // grows the page no taller, nor gives a page that fitted its window a scroll bar
  erro_->setText(QStringLiteral(" "));
  // sizePolicy() returns a copy, so the change takes effect only when the policy is set back on
  // the label.
  QSizePolicy guardado = erro_->sizePolicy();
  guardado.setRetainSizeWhenHidden(true);
  erro_->setSizePolicy(guardado);
  erro_->hide();
  c->addWidget(erro_);

  auto* linha = new QHBoxLayout;
  lembrar_ = new QCheckBox(QStringLiteral("Lembrar meu login"), p);
  lembrar_->setObjectName(QStringLiteral("loginLembrar"));
  lembrar_->setChecked(true);
  auto* esqueceu = link(QStringLiteral("loginEsqueceuSenha"), QStringLiteral("Esqueceu a senha?"), p);
  connect(esqueceu, &QPushButton::clicked, this, [this] { mostrarAjudaSenha(login_->text().trimmed()); });
  linha->addWidget(lembrar_);
  linha->addStretch();
  linha->addWidget(esqueceu);
  c->addLayout(linha);

  entrar_ = AppButton::primary(
      QStringLiteral("Entrar no Sistema"), [this] { executarLogin(); }, p);
  entrar_->setObjectName(QStringLiteral("loginEntrar"));
  entrar_->setFullWidth(true);
  entrar_->setMinimumHeight(50);
  c->addWidget(entrar_);

  entrarDiretoPdv_ = new QPushButton(QStringLiteral("Entrar Direto no Caixa (PDV)"), p);
  entrarDiretoPdv_->setObjectName(QStringLiteral("loginEntrarDiretoPdv"));
  entrarDiretoPdv_->setMinimumHeight(44);
  entrarDiretoPdv_->setCursor(Qt::PointingHandCursor);
  entrarDiretoPdv_->setStyleSheet(
      QStringLiteral("QPushButton { background:white; color:#047857; border:1px solid #10B981; "
                     "border-radius:8px; font-weight:bold; } QPushButton:hover { background:#ECFDF5; }"));
  BotoesLogin::paraTeclado(entrarDiretoPdv_);
  // The mode changes even when a field is still empty. The focus then goes to the user, and once
  // both fields are filled in the main button enters the till as well.
  connect(entrarDiretoPdv_, &QPushButton::clicked, this, [this] {
    modoPdvCaixa_ = true;
    atualizarPainelLogin();
    if (!login_->text().isEmpty() && !senha_->text().isEmpty())
      executarLogin();
    else
      login_->setFocus();
  });
  c->addWidget(entrarDiretoPdv_);

  {
    // two drawn lines around the word, not box-drawing characters the text font lacks
    auto* separador = new QHBoxLayout;
    auto traco = [p] {
      auto* l = new QFrame(p);
      l->setFixedSize(72, 1);
      l->setStyleSheet(QStringLiteral("background:#CBD5E1; border:none;"));
      return l;
    };
    separador->addStretch();
    separador->addWidget(traco());
    separador->addWidget(rotulo(QStringLiteral("ou"), QStringLiteral("color:#94A3B8;"), p));
    separador->addWidget(traco());
    separador->addStretch();
    c->addLayout(separador);
  }
  auto* cards = new QHBoxLayout;
  auto* cad = cartao(QStringLiteral("loginCadastrarEmpresa"), QStringLiteral("Cadastrar empresa"),
                     QStringLiteral("Configurar nova empresa no PC"), {}, {}, false, p);
  connect(cad, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::cadastrarEmpresa); });
  auto* sinc = cartao(QStringLiteral("loginSincronizarDados"), QStringLiteral("Sincronizar dados"),
                      QStringLiteral("Baixar dados ou vincular terminal"), {}, {}, false, p);
  // The demonstration company counts as none here: from it, as from a computer without a company,
  // the button leads to the first access page, and from a real company to the page for changing
  // it.
  connect(sinc, &QPushButton::clicked, this, [this] {
    setViewMode(cfg_->temEmpresaConfigurada() && !cfg_->isEmpresaTeste() ? LoginViewMode::trocarEmpresa
                                                                         : LoginViewMode::semEmpresa);
  });
  cards->addWidget(cad);
  cards->addWidget(sinc);
  c->addLayout(cards);

  auto* rodape = new QHBoxLayout;
  auto* suporte = link(QStringLiteral("loginSuporte"), QStringLiteral("Falar com o suporte"), p);
  suporte->setIcon(MaterialIcons::glyphIcon(QStringLiteral("headset_mic"), QColor(0x2563EB), 32, 28));
  suporte->setIconSize(QSize(16, 16));
  connect(suporte, &QPushButton::clicked, this, &LoginScreen::abrirSuporte);
  rodape->addStretch();
  rodape->addWidget(suporte);
  rodape->addWidget(rotulo(QStringLiteral("|"), QStringLiteral("color:#CBD5E1;"), p));
  rodape->addWidget(
      rotulo(QStringLiteral("Balcora v2.6.68 • Build 192"), QStringLiteral("color:#94A3B8; font-size:12px;"), p));
  rodape->addStretch();
  c->addLayout(rodape);
  auto* atalho =
      link(QStringLiteral("loginCriarAtalhoPdv"), QStringLiteral("Criar atalho do Caixa na Área de Trabalho"), p);
  connect(atalho, &QPushButton::clicked, this, &LoginScreen::criarAtalhoPdv);
  c->addWidget(atalho, 0, Qt::AlignHCenter);
  c->addStretch();
  return p;
}

// The two notices are tested apart because the badge belongs to the top bar and the alert to the
// login panel, which may not be built yet. The panel sets alertaAtualizacaoTitulo_ before
// alertaAtualizacao_, so the test of the second covers both.
void LoginScreen::atualizarAvisosAtualizacao() {
  const SystemUpdateService& u = SystemUpdateService::instance();
  const bool nova = u.updateAvailable();
  if (badgeAtualizacao_) {
    badgeAtualizacao_->setText(QStringLiteral("Nova Versão ") + u.versaoOferecida());
    // drawn the first time the badge shows: most starts never show it, and the first glyph
    // drawn loads the icon font at that size
    if (nova && badgeAtualizacao_->icon().isNull())
      badgeAtualizacao_->setIcon(MaterialIcons::glyphIcon(QStringLiteral("rocket_launch"), QColor(0x4338CA), 32, 28));
    badgeAtualizacao_->setVisible(nova);
  }
  if (alertaAtualizacao_) {
    alertaAtualizacaoTitulo_->setText(QStringLiteral("Nova Versão %1 Disponível!").arg(u.versaoOferecida()));
    alertaAtualizacao_->setVisible(nova);
  }
}

// The overlay passes in the function that closes it, and that becomes the page's way back. The
// installation countdown calls this with true, the badge and the alert with false.
void LoginScreen::abrirTelaAtualizacao(bool iniciarAutomaticamente) {
  abrirPaginaSobreposta(this, [iniciarAutomaticamente](std::function<void()> fechar) -> QWidget* {
    AtualizacaoSistemaScreen::Dependencias d;
    d.onVoltar = std::move(fechar);
    d.iniciarAutomaticamente = iniciarAutomaticamente;
    // no sale can be in a cart before anyone logged in
    d.temVendaAtiva = [] { return false; };
    return new AtualizacaoSistemaScreen(d);
  });
}

void LoginScreen::talvezInstalarAutomaticamente() {
  // The service's changed signal can come many times and each one asks again. The flag keeps a
  // second countdown from opening over the first, and none opens while the screen is hidden or a
  // login is running, because a yes would put the update page over it.
  if (avisoInstalacaoAberto_ || !isVisible() || isLoading_) return;
  SystemUpdateService& u = SystemUpdateService::instance();
  if (!u.deveInstalarAutomaticamente()) return;
  // only while the login itself is in front: not over a page opened on it
  if (window()->findChild<QWidget*>(QStringLiteral("paginaSobreposta"))) return;
  avisoInstalacaoAberto_ = true;
  // The answer may take the whole countdown to come, and the screen may be gone by then, so the
  // callback holds a QPointer and not `this`.
  QPointer<LoginScreen> self(this);
  AvisoInstalacaoAutomatica::abrir(
      this, u.versaoOferecida(),
      [self](bool instalar) {
        if (!self) return;
        // Cleared on a yes and on a no, or no later change could open the countdown again. The
        // postponement below is also called for both answers, before the update page opens.
        self->avisoInstalacaoAberto_ = false;
        SystemUpdateService::instance().adiarInstalacaoAutomatica();
        if (instalar) self->abrirTelaAtualizacao(true);
      },
      deps_.intervaloAvisoInstalacaoMs);
}

// An injected creator takes the place of the Windows one, and both report through the same
// callback. That may come later, so a screen destroyed or hidden in the meantime drops the result
// instead of putting a toast on it.
void LoginScreen::criarAtalhoPdv() {
  auto criar = deps_.criarAtalhoPdv ? deps_.criarAtalhoPdv : [](QObject* ctx, std::function<void(bool)> done) {
    WindowsShortcutService::criarAtalhoPdvDesktop(ctx, std::move(done));
  };
  QPointer<LoginScreen> self(this);
  criar(this, [self](bool ok) {
    if (!self || !self->isVisible()) return;
    if (ok)
      AppToast::success(self, QStringLiteral("Atalho \"Balcora - Caixa PDV\" criado na Área de Trabalho com sucesso!"));
    else
      AppToast::error(self, QStringLiteral("Não foi possível criar o atalho."));
  });
}

void LoginScreen::atualizarPainelLogin() {
  atualizarAvisosAtualizacao();
  // Can be called before the login panel exists: the update notices are refreshed first, because
  // the badge lives outside the panel, and the rest waits until there are labels to fill.
  if (!empresaNome_) return;
  empresaNome_->setText(nomeEmpresaExibido());
  empresaCnpj_->setText(QStringLiteral("CNPJ: ") + cnpjExibido());
  caixaPdv_->setVisible(modoPdvCaixa_);
  const bool demonstracao = cfg_->isEmpresaTeste();
  caixaDemo_->setTextFormat(Qt::RichText);
  if (demonstracao && caixaDemo_->text().isEmpty())
    caixaDemo_->setText(
        QStringLiteral("<b>Ambiente de Demonstração Ativo</b><br>Acesso padrão: Usuário: <b>admin</b>"));
  caixaDemo_->setVisible(demonstracao);
  entrarDiretoPdv_->setVisible(!modoPdvCaixa_);
  // A login in progress keeps the button's label as it is; a call made after it ends sets the
  // label for the current mode.
  if (!isLoading_)
    entrar_->setLabel(modoPdvCaixa_ ? QStringLiteral("Entrar no Caixa (PDV)") : QStringLiteral("Entrar no Sistema"));
}

// An empty message hides the label but leaves its last text there, so the hidden label still has a
// height to keep on the page.
void LoginScreen::setErro(const QString& msg) {
  garantirView(LoginViewMode::login);
  errorMessage_ = msg;
  if (!msg.isEmpty()) erro_->setText(QStringLiteral("⚠  ") + msg);
  erro_->setVisible(!msg.isEmpty());
}

// isLoading_ is what stops a second login: a disabled button does not stop Enter in the password
// field, which calls executarLogin directly. A path that ends with the user still on this screen
// has to come back here with false, or no further login can start.
void LoginScreen::setLoading(bool loading) {
  garantirView(LoginViewMode::login);
  isLoading_ = loading;
  entrar_->setLoading(loading);
  entrar_->setActionEnabled(!loading);
}

// ---------------------------------------------------------------- login

void LoginScreen::executarLogin(bool trocaEmpresaAplicada) {
  // The main button, Enter in the password and the direct PDV button all end up here, and so does
  // the second run after a change of company. That run passes trocaEmpresaAplicada=true, which
  // goes on to the service with the same user and password.
  if (!cfg_->temEmpresaConfigurada()) {
    setViewMode(LoginViewMode::semEmpresa);
    return;
  }
  garantirView(LoginViewMode::login);
  const QString login = login_->text().trimmed();
  const QString senha = senha_->text().trimmed();
  if (login.isEmpty()) {
    setErro(QStringLiteral("Por favor, digite seu usuário."));
    login_->setFocus();
    return;
  }
  if (senha.isEmpty()) {
    setErro(QStringLiteral("Por favor, digite sua senha."));
    senha_->setFocus();
    return;
  }
  // Comes after the field checks, so an empty field is reported even during a login, and before
  // setLoading, so a repeated Enter does not start a second one.
  if (isLoading_) return;
  setLoading(true);
  setErro({});
  const LoginFlowService::Contexto ctx = contexto();
  LoginFlowService* servico = deps_.servicoLogin;
  // The first function runs in the background and gets the service and copies of the texts and the
  // context, but no widget, since Qt allows widgets only on the UI thread. The second one touches
  // the screen and belongs on that thread.
  runInBackground<LoginFlowService::Resultado>(
      this,
      [servico, login, senha, ctx, trocaEmpresaAplicada] {
        return servico->executar(login, senha, ctx, trocaEmpresaAplicada);
      },
      [this](LoginFlowService::Resultado r, std::exception_ptr e) {
        // An exception is turned into a result of type erro, so aposLogin has a single shape to
        // deal with. Something thrown that is not a std::exception gets a fixed text, because
        // mensagemDeErro needs an exception to read.
        if (e) {
          r.tipo = LoginFlowService::Tipo::erro;
          try {
            std::rethrow_exception(e);
          } catch (const std::exception& ex) {
            r.mensagem = LoginFlowService::mensagemDeErro(ex);
          } catch (...) {
            r.mensagem = LoginFlowService::mensagemDeErro(std::runtime_error("falha desconhecida"));
          }
        }
        aposLogin(r);
      });
}

void LoginScreen::aposLogin(const LoginFlowService::Resultado& r) {
  using T = LoginFlowService::Tipo;
  // A success without a user falls through and is treated as a refusal with r.mensagem. With a
  // user the loading state stays on, as concluirLogin still has the bootstrap check to wait for.
  if (r.tipo == T::sucesso && r.usuario) {
    concluirLogin(*r.usuario);
    return;
  }
  // Cleared before the other outcomes are handled: with isLoading_ still true, the
  // executarLogin(true) that follows a change of company would return without doing anything.
  setLoading(false);
  if (r.tipo == T::semEmpresa) {
    setViewMode(LoginViewMode::semEmpresa);
    return;
  }
  if (r.tipo == T::confirmarTrocaEmpresa) {
    QPointer<LoginScreen> self(this);
    const QVariantMap nova = r.novaEmpresa;
    AppConfirmDialog::show(
        this, QStringLiteral("Trocar de empresa?"),
        QStringLiteral("Este usuário pertence à empresa ") + r.nomeNovaEmpresa +
            QStringLiteral(". Ao continuar, os dados locais da empresa atual serão removidos deste terminal e a nova "
                           "empresa passará a ser utilizada. Esta ação não pode ser desfeita."),
        QStringLiteral("Trocar empresa"),
        [self, nova](bool ok) {
          if (!self) return;
          // Declining counts as a refused login, and nothing has been changed at this point.
          if (!ok) {
            self->setErro(LoginFlowService::kMsgIncorretos);
            return;
          }
          // Changes the company and then logs in again with what is still in the fields. An
          // exception shows its message and returns, so the second login runs only after the
          // change went through. admin is empty when no administrator was asked for.
          const auto trocar = [self, nova](const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) {
            if (!self) return;
            try {
              // the terminal changes company before the login: the program's own work, under the
              // registered company's administrator's release
              const EscopoDeOperacao troca = EscopoDeOperacao::sistema(QStringLiteral("troca de empresa no login"));
              self->cfg_->limparERedefinirParaNovaEmpresa(nova, admin);
              EmpresaConfiguracoesHooks::sincronizarDeConfiguracoes(nova);
            } catch (const std::exception& ex) {
              self->setErro(LoginFlowService::mensagemDeErro(ex));
              return;
            }
            // The operation scope ended with the try block, so the new login does not start inside
            // the scope of the change.
            self->executarLogin(true);
          };
          // A false return means that nobody is being asked, and the change runs at once without
          // credentials. Otherwise the callback decides: with credentials it runs the change, and
          // without them it shows an error and leaves the company as it was. Only one of the two
          // ways may run trocar, or the data would be reset twice.
          if (!pedirAdministradorDaTroca(
                  self, [self, trocar](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                    if (!self) return;
                    if (!admin) {
                      self->setErro(LiberacaoDoAdministrador::mensagemPedido(TrocaDeEmpresa::kAto));
                      return;
                    }
                    trocar(admin);
                  }))
            trocar(std::nullopt);
        },
        {}, true);
    return;
  }
  setErro(r.mensagem);
  // The user field goes first: when the result asks for it, the password is neither focused nor
  // selected.
  if (r.focarLogin) {
    login_->setFocus();
    return;
  }
  // a refusal keeps the keys on the password, selected: the retype replaces it, never follows it
  if (r.focarSenha || !senha_->text().isEmpty()) {
    senha_->setFocus();
    senha_->selectAll();
  }
}

// Finishes an accepted login in a fixed order: the remembered name, the current user, the
// bootstrap check and then the next screen. The user is set before the check starts and before a
// screen is created, so both find it in place.
void LoginScreen::concluirLogin(const UsuarioModel& u) {
  {
    QSettings prefs;
    const QString digitado = login_->text().trimmed();
    // The name and the company's document are written and removed together, because
    // carregarDadosIniciais compares the document to decide whether the name still applies. An
    // unticked box also forgets a name kept by an earlier login.
    if (lembrar_->isChecked() && !digitado.isEmpty()) {
      prefs.setValue(kLoginLembrado, digitado);
      prefs.setValue(kLoginLembradoEmpresa, DocumentNormalizer::normalizeCpfCnpj(cfg_->cnpjCpf()));
    } else {
      prefs.remove(kLoginLembrado);
      prefs.remove(kLoginLembradoEmpresa);
    }
  }
  auto* usuarios = deps_.registry ? deps_.registry->as<UsuarioProvider>(HolderId::usuario) : nullptr;
  // Only the first way available is used: the injected function, the user provider, or the audit
  // context alone when there is neither. In that last case an empty company or branch is passed as
  // no value, not as an empty string.
  if (deps_.selecionarUsuario) {
    deps_.selecionarUsuario(u);
  } else if (usuarios) {
    usuarios->selecionarUsuarioDireto(u);  // audit context and the login session
  } else {
    AuditContext::setUsuario(u.empresaId.isEmpty() ? std::nullopt : std::optional<QString>(u.empresaId),
                             u.filialId().isEmpty() ? std::nullopt : std::optional<QString>(u.filialId()), u.id,
                             u.nome);
  }
  auto verificar = deps_.verificarNecessidadeBootstrap;
  if (!verificar) {
    verificar = [](QObject* ctx, std::function<void(bool)> done) {
      SyncBootstrapService::instance().verificarNecessidadeBootstrap(ctx, std::move(done));
    };
  }
  QPointer<LoginScreen> self(this);
  verificar(this, [self, u](bool precisa) {
    if (!self) return;
    if (precisa) {
      // A terminal that still needs its first synchronization goes on only with a user who may do
      // it. Another user is already set as the current one by now, and the next accepted login
      // replaces it.
      if (!u.podeSincronizarOuAdministrar()) {
        // The screen stays open for somebody else to log in, so the loading state must end here:
        // isLoading_ would otherwise block that attempt.
        self->setLoading(false);
        self->setErro(QStringLiteral(
            "A sincronização inicial deste terminal requer a autorização de um Administrador ou Gerente da empresa. "
            "Por favor, solicite a um administrador para efetuar o primeiro acesso e sincronizar este terminal."));
        LoginPopup::mostrar(
            self, LoginPopup::Tipo::aviso, QStringLiteral("Permissão Administrativa Necessária"),
            QStringLiteral("Este terminal ainda não possui a base de dados sincronizada.\n\n"
                           "A primeira sincronização da empresa é uma operação restrita e deve ser "
                           "realizada pelo Administrador ou Gerente responsável.\n\n"
                           "Peça ao administrador da sua loja para entrar com as credenciais dele neste "
                           "computador para concluir a preparação."));
        return;
      }
      QWidget* proxima =
          self->deps_.criarPrimeiroAcessoSync ? self->deps_.criarPrimeiroAcessoSync() : self->novaTelaPrimeiroAcesso();
      // The navigator puts the new page in the place of this one. Without a navigator nothing
      // would take the page over, so it is deleted.
      if (auto* nav = AppNavigator::currentState())
        nav->replaceTop(proxima, QStringLiteral("/primeiro-acesso"));
      else
        proxima->deleteLater();
      return;
    }
    // The mode of the main screen depends on the user as well as on what was chosen at the login,
    // so both go into the decision. The signal goes out before the main screen is created.
    const bool pdv = LoginFlowService::decidirModoPdv(u, self->modoPdvCaixa_);
    emit self->loginConcluido(pdv);
    QWidget* proxima = nullptr;
    if (self->deps_.criarTelaPrincipal) {
      proxima = self->deps_.criarTelaPrincipal(pdv);
    } else {
      MainLayout::Dependencies md;
      md.registry = self->deps_.registry;
      proxima = new MainLayout(pdv, pdv, md);
    }
    // An injected factory may return null, and then nothing is replaced and this screen stays
    // where it is.
    if (!proxima) return;
    if (auto* nav = AppNavigator::currentState())
      nav->replaceTop(proxima, QStringLiteral("/main"));
    else
      proxima->deleteLater();
  });
}

QWidget* LoginScreen::novaTelaPrimeiroAcesso() {
  PrimeiroAcessoSyncScreen::Dependencies pd;
  pd.registry = deps_.registry;
  return new PrimeiroAcessoSyncScreen(pd);
}

void LoginScreen::mostrarAjudaSenha(const QString& email) {
  auto* modal = RecuperarSenhaModal::show(this, email, baseUrl());
  // The timeout is passed on only when one was configured; otherwise the modal keeps its own. A
  // null modal is accepted and leaves nothing to set.
  if (modal && deps_.timeoutMs) modal->setTimeoutMs(*deps_.timeoutMs);
}

void LoginScreen::abrirSuporte() {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(20, 0, 20, 12);
  col->addWidget(rico(rotulo(QStringLiteral("<b>Precisa de ajuda com o acesso ao PDV?</b>"), {}, content)));
  col->addWidget(rotulo(QStringLiteral("• WhatsApp Suporte: ") +
                            cfg_->obter(QStringLiteral("suporte_telefone"), QStringLiteral("não informado")),
                        {}, content));
  col->addWidget(rotulo(
      QStringLiteral("• Email: ") + cfg_->obter(QStringLiteral("suporte_email"), QStringLiteral("não informado")), {},
      content));
  col->addWidget(rotulo(QStringLiteral("• Horário de atendimento: Segunda a Sábado das 08h às 20h"), {}, content));
  AppDialog::Options o;
  // the button's action is set once the dialog exists
  auto* fechar = AppButton::primary(
      QStringLiteral("FECHAR"), [] {}, content);
  o.actions = {fechar};
  auto* dlg = new AppDialog(this, QStringLiteral("Central de Suporte"), content, o);
  dlg->setObjectName(QStringLiteral("loginSuporteDialog"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close, so the button holds a QPointer: a press that arrives after
  // that finds null and does not call accept().
  QPointer<AppDialog> d(dlg);
  fechar->setOnPressed([d] {
    if (d) d->accept();
  });
  dlg->openOver();
}
