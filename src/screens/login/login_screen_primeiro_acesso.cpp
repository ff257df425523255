// The first-access views of the login screen: no company, the synchronisation wizard,
// terminal linking, company switch and the sign-up placeholder.
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/rotulo_com_quebra.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "platform/computador_local.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/shell_holder_roles.h"
#include "screens/empresa/cadastrar_empresa_screen.h"
#include "screens/login/botoes_login.h"
#include "screens/login/login_popup.h"
#include "screens/login/login_screen.h"

#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "screens/login/recuperar_senha_modal.h"
#include "screens/sync/primeiro_acesso_sync_screen.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/empresa/empresa_configuracoes_hooks.h"
#include "services/empresa/empresa_teste_service.h"
#include "services/empresa/troca_de_empresa.h"
#include "widgets/button/app_button.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// Keys of the checklist rows, in display order. They index the step states in etapas_ and the
// labels in linhasChecklist_, and they end the object names "wizardEtapa_...". atualizarWizard
// compares some of them by literal text and etapaChecklist writes others by literal text, so a
// renamed key has to change there too. The first two places matter: those rows count as done while
// they have no stored state.
const QStringList kEtapasPA{
    QStringLiteral("acesso"),     QStringLiteral("computador"),    QStringLiteral("produtos"),
    QStringLiteral("clientes"),   QStringLiteral("estoque"),       QStringLiteral("vendas"),
    QStringLiteral("financeiro"), QStringLiteral("configuracoes"), QStringLiteral("finalizando")};
// Captions paired with kEtapasPA by position, not by key. atualizarWizard reads kRotulosPA[i] with
// an index bounded by the size of the key list, so both lists must keep the same length and order;
// a key added without a caption would read past the end.
const QStringList kRotulosPA{QStringLiteral("Acesso confirmado"), QStringLiteral("Computador autorizado"),
                             QStringLiteral("Produtos"),          QStringLiteral("Clientes"),
                             QStringLiteral("Estoque"),           QStringLiteral("Vendas"),
                             QStringLiteral("Financeiro"),        QStringLiteral("Configurações"),
                             QStringLiteral("Finalizando")};

// Builds a styled label owned by its parent p. Callers that need a single line, such as badges and
// the percentage, switch word wrap off afterwards.
QLabel* txt(const QString& t, const QString& estilo, QWidget* p) {
  auto* l = new RotuloComQuebra(t, p);
  l->setStyleSheet(estilo);
  return l;
}

// Builds a text field owned by p. The object name is the handle by which style sheets or findChild
// can reach it, and senha hides the typed characters.
QLineEdit* entrada(const QString& nome, const QString& hint, QWidget* p, bool senha = false) {
  auto* e = new QLineEdit(p);
  e->setObjectName(nome);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(42);
  if (senha) e->setEchoMode(QLineEdit::Password);
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background:white; border:1px solid #CBD5E1; border-radius:8px; padding:0 12px; "
                     "font-size:14px; } QLineEdit:focus { border:2px solid #2563EB; }"));
  return e;
}

// Builds a button that looks like a link. The caller still has to connect its click and place it
// in a layout.
QPushButton* botaoTexto(const QString& nome, const QString& t, QWidget* p) {
  auto* b = new QPushButton(t, p);
  b->setObjectName(nome);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(
      QStringLiteral("QPushButton { border:none; color:#2563EB; font-weight:600; font-size:13px; "
                     "background:transparent; padding:4px; }"));
  BotoesLogin::paraTeclado(b, BotoesLogin::Foco::sublinhado);
  return b;
}

// A clickable card whose height follows its wrapped description; a plain QPushButton
// keeps its own size hint and clips the text on narrow columns.
class OpcaoCard : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // Together these three overrides hand the size questions to the card's own layout. The layout is
  // installed after construction, so until then each one falls back: no height for width here, and
  // the plain QPushButton answers below.
  bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
  // The minimum height is a floor. With the 78 set by opcao, a layout that needs 60 at width w
  // gives 78, and one that needs 110 because the description wraps onto more lines gives 110.
  int heightForWidth(int w) const override {
    return layout() ? std::max(minimumHeight(), layout()->totalHeightForWidth(w)) : QPushButton::heightForWidth(w);
  }
  // The layout's hint is widened to the minimum size in both directions, so the preferred size
  // never falls under the minimum that heightForWidth also respects.
  QSize sizeHint() const override {
    return layout() ? layout()->totalSizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
  }
};

// Builds one option card: title and badge on the first row, description below, arrow at the right.
// The badge shows when the card is recommended or a text is given. The demo card passes a text and
// green with recomendado false, so it is white with a green badge; the linking card passes two
// empty strings with true, so it is light blue with "RECOMENDADO" in blue.
QPushButton* opcao(const QString& nome, const QString& titulo, const QString& descricao, const QString& badge,
                   const QString& corBadge, bool recomendado, QWidget* p) {
  auto* b = new OpcaoCard(p);
  {
    // sizePolicy() returns a copy, so the changed policy must be set back on the button to take
    // effect.
    QSizePolicy sp = b->sizePolicy();
    sp.setHeightForWidth(true);
    b->setSizePolicy(sp);
  }
  b->setObjectName(nome);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(78);
  // The two-argument arg() fills background and border in one pass: light blue with a blue border
  // for the recommended card, white with a grey border otherwise.
  b->setStyleSheet(
      QStringLiteral("QPushButton { text-align:left; background:%1; border:1px solid %2; border-radius:12px; } "
                     "QPushButton:hover { background:#F1F5F9; }")
          .arg(recomendado ? QStringLiteral("#EFF6FF") : QStringLiteral("white"),
               recomendado ? QStringLiteral("#60A5FA") : QStringLiteral("#E2E8F0")));
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(16, 10, 14, 10);
  auto* col = new QVBoxLayout;
  auto* tr = new QHBoxLayout;
  auto* t = txt(titulo, QStringLiteral("font-weight:bold; font-size:14px; color:#0F172A; background:transparent;"), b);
  t->setWordWrap(false);
  tr->addWidget(t);
  if (recomendado || !badge.isEmpty()) {
    // An explicit badge text wins over the default, even on a recommended card.
    const QString texto = badge.isEmpty() ? QStringLiteral("RECOMENDADO") : badge;
    // The colour is chosen in the same spirit: the one passed in, else blue for a recommended
    // card, else light blue for a badge that came without a colour.
    const QString cor = !corBadge.isEmpty() ? corBadge
                        : recomendado       ? QStringLiteral("#2563EB")
                                            : QStringLiteral("#0EA5E9");
    auto* selo = txt(texto,
                     QStringLiteral("background:%1; color:white; border-radius:6px; padding:1px 6px; font-size:10px; "
                                    "font-weight:bold;")
                         .arg(cor),
                     b);
    selo->setWordWrap(false);  // a badge stays on one line
    tr->addWidget(selo);
  }
  tr->addStretch();
  col->addLayout(tr);
  col->addWidget(txt(descricao, QStringLiteral("font-size:12px; color:#64748B; background:transparent;"), b));
  row->addLayout(col, 1);
  row->addWidget(txt(recomendado ? QStringLiteral("→") : QStringLiteral("›"),
                     QStringLiteral("font-size:20px; background:transparent; color:%1;")
                         .arg(recomendado ? QStringLiteral("#2563EB") : QStringLiteral("#94A3B8")),
                     b));
  // The labels lie on top of the button, so mouse events are let through them and presses and
  // hover reach the card itself. This has to run after the last label is created, because
  // findChildren sees only the children that exist at that moment.
  for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  BotoesLogin::paraTeclado(b);
  return b;
}

// Puts a document into the one form used for both the wipe marker and the company context. The
// marker is compared as plain text, so both sides of that comparison must pass through here.
QString documentoDigitado(const QString& t) { return PrimeiroAcessoService::digitos(t); }

// Name of this computer for display and for registering the terminal, with a neutral text when the
// system gives none: the registration then reads "Terminal PDV (este computador)". It is also
// called from the background worker, so it must not touch widgets.
QString host() {
  const QString h = ComputadorLocal::nomeHost();
  return h.isEmpty() ? QStringLiteral("este computador") : h;
}

// Joins a number and its unit. The suffixes carry their own leading space: 1 gives "1 registro",
// while 0 and 5 give "0 registros" and "5 registros".
QString plural(qint64 n, const QString& um, const QString& varios) {
  return QString::number(n) + (n == 1 ? um : varios);
}

}  // namespace

// Builds the start page as a child of views_. Its cards do no work here: three of them only change
// the view mode, and the demonstration card calls iniciarDemonstracao. The computer name in the
// badge is read once, when the page is built.
QWidget* LoginScreen::construirViewSemEmpresa() {
  auto* p = new QWidget(views_);
  p->setObjectName(QStringLiteral("loginViewSemEmpresa"));
  auto* c = new QVBoxLayout(p);
  c->setContentsMargins(16, 16, 16, 16);
  c->setSpacing(10);
  auto* seloTerminal =
      txt(QStringLiteral("●  TERMINAL DESVINCULADO • ") + host().toUpper(),
          QStringLiteral("background:#FFFBEB; color:#92400E; border-radius:12px; padding:4px 10px; font-size:11px; "
                         "font-weight:bold;"),
          p);
  seloTerminal->setWordWrap(false);
  c->addWidget(seloTerminal, 0, Qt::AlignLeft);
  c->addWidget(txt(QStringLiteral("Configuração Inicial do Terminal"),
                   QStringLiteral("font-size:22px; font-weight:800; color:#0F172A;"), p));
  c->addWidget(txt(QStringLiteral("Nenhuma empresa ativa neste computador. Selecione uma opção para iniciar:"),
                   QStringLiteral("font-size:13px; color:#64748B;"), p));
  auto* demo =
      opcao(QStringLiteral("semEmpresaDemo"), QStringLiteral("Testar Empresa (Modo Demonstração)"),
            QStringLiteral("Acesse o PDV agora mesmo com produtos, estoque e frente de caixa pré-carregados para "
                           "testar em 1 clique."),
            QStringLiteral("TESTE RÁPIDO • 1-CLIQUE"), QStringLiteral("#16A34A"), false, p);
  // The one card on this page that acts at once instead of opening another view;
  // iniciarDemonstracao guards itself against a second click.
  connect(demo, &QPushButton::clicked, this, &LoginScreen::iniciarDemonstracao);
  c->addWidget(demo);
  c->addWidget(txt(QStringLiteral("OU CONFIGURE PARA PRODUÇÃO"),
                   QStringLiteral("color:#94A3B8; font-size:11px; font-weight:bold; qproperty-alignment:AlignCenter;"),
                   p));
  auto* vinc =
      opcao(QStringLiteral("semEmpresaVincular"), QStringLiteral("Vincular Terminal por Código"),
            QStringLiteral("Método recomendado para caixas e filiais. Use o código fornecido pelo administrador "
                           "da sua conta."),
            {}, {}, true, p);
  connect(vinc, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::vincularTerminal); });
  c->addWidget(vinc);
  auto* sinc = opcao(QStringLiteral("semEmpresaSincronizar"), QStringLiteral("Sincronizar Empresa Existente (CNPJ)"),
                     QStringLiteral("Informe o CNPJ da sua empresa cadastrada na nuvem e baixe os dados fiscais e "
                                    "produtos para este terminal."),
                     {}, {}, false, p);
  connect(sinc, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::sincronizarWizard); });
  c->addWidget(sinc);
  auto* cad = opcao(QStringLiteral("semEmpresaCadastrar"), QStringLiteral("Cadastrar Nova Empresa"),
                    QStringLiteral("Registre uma nova loja do zero neste computador."), {}, {}, false, p);
  connect(cad, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::cadastrarEmpresa); });
  c->addWidget(cad);
  // Kept as a member, unlike the cards above, so its visibility can be changed after the page is
  // built. The value set below reflects the settings at build time.
  semEmpresaVoltar_ =
      botaoTexto(QStringLiteral("semEmpresaVoltarLogin"), QStringLiteral("← Voltar ao Login da Empresa"), p);
  // without a company in the settings the login card would only show placeholders
  semEmpresaVoltar_->setVisible(cfg_->temEmpresaConfigurada());
  connect(semEmpresaVoltar_, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::login); });
  c->addWidget(semEmpresaVoltar_, 0, Qt::AlignLeft);
  c->addStretch();
  return p;
}

// Wraps the registration screen and supplies what happens on its way out: going back, or
// continuing at the login with the new user.
QWidget* LoginScreen::construirViewCadastrar() {
  CadastrarEmpresaScreen::Callbacks cb;
  cb.onVoltar = [this] {
    // Decided when the user goes back, not when the page is built, so a company configured in the
    // meantime leads to the login view.
    setViewMode(cfg_->temEmpresaConfigurada() ? LoginViewMode::login : LoginViewMode::semEmpresa);
  };
  cb.onLoginCriado = [this](const QString& login) {
    try {
      // A failed reload is logged and does not block the way to the login, where the new user name
      // is still filled in.
      recarregarProviders();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Aviso ao recarregar os dados em memória: ") +
                QString::fromUtf8(e.what()));
    }
    setViewMode(LoginViewMode::login);
    // The name has to be written after recarregarProviders, which clears the login field or puts
    // the demonstration login there. Written earlier, it would be lost.
    login_->setText(login);
    senha_->clear();
    senha_->setFocus();
  };
  auto* tela = new CadastrarEmpresaScreen(std::move(cb), sync_, views_);
  tela->setObjectName(QStringLiteral("loginViewCadastrar"));
  return tela;
}

// Builds the warning page shown before a company change. Confirming removes nothing by itself: it
// opens the start page, and the wipe takes place later in iniciarSincronizacaoFinal, after the
// administrator's release where one is asked for.
QWidget* LoginScreen::construirViewTrocar() {
  auto* p = new QWidget(views_);
  p->setObjectName(QStringLiteral("loginViewTrocarEmpresa"));
  auto* c = new QVBoxLayout(p);
  c->setContentsMargins(16, 16, 16, 16);
  c->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* voltar = botaoTexto(QStringLiteral("trocarVoltar"), QStringLiteral("←"), p);
  voltar->setToolTip(QStringLiteral("Voltar"));
  connect(voltar, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::login); });
  topo->addWidget(voltar);
  topo->addWidget(
      txt(QStringLiteral("TROCAR DE EMPRESA"), QStringLiteral("font-size:18px; font-weight:800; color:#0F172A;"), p),
      1);
  c->addLayout(topo);
  c->addWidget(
      txt(QStringLiteral("⚠"), QStringLiteral("font-size:36px; color:#F59E0B; qproperty-alignment:AlignCenter;"), p));
  c->addWidget(txt(QStringLiteral("Trocar empresa?"),
                   QStringLiteral("font-size:18px; font-weight:bold; qproperty-alignment:AlignCenter;"), p));
  c->addWidget(
      txt(QStringLiteral("Ao continuar, os dados locais da empresa atual serão removidos deste terminal e a nova "
                         "empresa passará a ser utilizada.\nEsta ação não pode ser desfeita."),
          QStringLiteral("font-size:13px; color:#475569; qproperty-alignment:AlignCenter;"), p));
  auto* card = new QFrame(p);
  // QLabel derives from QFrame, so the QFrame rule would also draw the border around each label
  // inside the card. The second rule takes it off again.
  card->setStyleSheet(QStringLiteral(
      "QFrame { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; } QLabel { border:none; }"));
  auto* cc = new QVBoxLayout(card);
  cc->addWidget(txt(QStringLiteral("Empresa atual"), QStringLiteral("font-size:11px; color:#64748B;"), card));
  // Name and document start empty and are kept as members, so they can be filled without
  // rebuilding the page.
  trocarNome_ = txt({}, QStringLiteral("font-size:15px; font-weight:bold; color:#0F172A;"), card);
  trocarNome_->setObjectName(QStringLiteral("trocarEmpresaNome"));
  trocarDoc_ = txt({}, QStringLiteral("font-size:12px; color:#64748B;"), card);
  trocarDoc_->setObjectName(QStringLiteral("trocarEmpresaDocumento"));
  cc->addWidget(trocarNome_);
  cc->addWidget(trocarDoc_);
  c->addWidget(card);
  auto* botoes = new QHBoxLayout;
  auto* cancelar = AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { setViewMode(LoginViewMode::login); }, p);
  cancelar->setObjectName(QStringLiteral("trocarCancelar"));
  // Leads to the same start page as a computer without a company, where the user then picks how
  // the next one is set up.
  auto* trocar = AppButton::danger(
      QStringLiteral("Trocar empresa"), [this] { setViewMode(LoginViewMode::semEmpresa); }, p);
  trocar->setObjectName(QStringLiteral("trocarConfirmar"));
  botoes->addWidget(cancelar, 1);
  botoes->addWidget(trocar, 2);
  c->addLayout(botoes);
  c->addStretch();
  return p;
}

// Builds the page for linking by code. The fields, the error box and the button are members
// because executarVinculacao and vincularCom read and change them; the branch code may stay empty,
// the company code may not.
QWidget* LoginScreen::construirViewVincular() {
  auto* p = new QWidget(views_);
  p->setObjectName(QStringLiteral("loginViewVincular"));
  auto* c = new QVBoxLayout(p);
  c->setContentsMargins(16, 16, 16, 16);
  c->setSpacing(10);
  auto* topo = new QHBoxLayout;
  auto* voltar = botaoTexto(QStringLiteral("vincularVoltar"), QStringLiteral("←"), p);
  voltar->setToolTip(QStringLiteral("Voltar"));
  connect(voltar, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::semEmpresa); });
  topo->addWidget(voltar);
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(
      txt(QStringLiteral("Vincular Terminal"), QStringLiteral("font-size:20px; font-weight:800; color:#0F172A;"), p));
  titulos->addWidget(txt(QStringLiteral("Use o código fornecido pelo administrador"),
                         QStringLiteral("font-size:12px; color:#64748B;"), p));
  topo->addLayout(titulos, 1);
  // the icon font: an emoji draws as an empty box where no emoji font is installed
  auto* elo = txt(MaterialIcons::glyph(QStringLiteral("link")), QStringLiteral("color:#16A34A;"), p);
  elo->setFont(MaterialIcons::font(26));
  topo->addWidget(elo);
  c->addLayout(topo);
  c->addWidget(
      txt(QStringLiteral("O Código da Empresa é gerado no painel administrativo. Solicite ao responsável pela conta."),
          QStringLiteral("background:#EFF6FF; color:#1E40AF; border-radius:8px; padding:10px; font-size:13px;"), p));
  // The red asterisk is HTML, so the label goes through rico like the other labels here that carry
  // markup.
  c->addWidget(rico(txt(QStringLiteral("Código da Empresa <span style='color:#DC2626'>*</span>"),
                        QStringLiteral("font-weight:600; font-size:13px;"), p)));
  codigoEmpresa_ =
      entrada(QStringLiteral("vincularCodigoEmpresa"), QStringLiteral("emp_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), p);
  c->addWidget(codigoEmpresa_);
  c->addWidget(
      txt(QStringLiteral("Código da Filial (opcional)"), QStringLiteral("font-weight:600; font-size:13px;"), p));
  codigoFilial_ =
      entrada(QStringLiteral("vincularCodigoFilial"), QStringLiteral("fil_xxx... (deixe vazio para Matriz)"), p);
  c->addWidget(codigoFilial_);
  vinculoErro_ = txt(
      {},
      QStringLiteral("background:#FEF2F2; color:#B91C1C; border:1px solid #FECACA; border-radius:8px; padding:8px;"),
      p);
  vinculoErro_->setObjectName(QStringLiteral("vincularErro"));
  // Hidden until mostrarErroDaVinculacao gets a text that is not empty.
  vinculoErro_->hide();
  c->addWidget(vinculoErro_);
  vincular_ = AppButton::primary(
      QStringLiteral("VINCULAR ESTE TERMINAL"), [this] { executarVinculacao(); }, p);
  vincular_->setObjectName(QStringLiteral("vincularExecutar"));
  vincular_->setFullWidth(true);
  vincular_->setLoadingLabel(QStringLiteral("Vinculando terminal..."));
  c->addWidget(vincular_);
  auto* outro =
      botaoTexto(QStringLiteral("vincularOutroMetodo"), QStringLiteral("Usar outro método (sincronizar por CNPJ)"), p);
  connect(outro, &QPushButton::clicked, this, [this] { setViewMode(LoginViewMode::sincronizarWizard); });
  c->addWidget(outro, 0, Qt::AlignHCenter);
  c->addStretch();
  return p;
}

// Shows an error on the linking page, or clears it: an empty text hides the box, so vincularCom
// calls this with {} at the start of a new attempt. The visibility follows e and not the label
// text, which still holds the warning sign.
void LoginScreen::mostrarErroDaVinculacao(const QString& e) {
  erroVinculacao_ = e;
  vinculoErro_->setText(QStringLiteral("⚠  ") + e);
  vinculoErro_->setVisible(!e.isEmpty());
}

// First half of the linking: checks the code and finds out whether an administrator has to agree.
// The request itself is sent by vincularCom, reached either from the prompt's callback or directly
// when there is nothing to ask.
void LoginScreen::executarVinculacao() {
  if (vinculando_) return;
  const QString codigo = codigoEmpresa_->text().trimmed();
  auto mostrarErro = [this](const QString& e) { mostrarErroDaVinculacao(e); };
  if (codigo.isEmpty()) {
    mostrarErro(QStringLiteral("Informe o Código da Empresa."));
    return;
  }
  // over a registered company its administrator releases the pairing, its unsent changes named,
  // before anything is sent; cancelled, nothing is
  QPointer<LoginScreen> pedido(this);
  // The result tells which way the flow goes. True means a prompt is open and its callback
  // continues the work; false means no release is needed and the last line of this method
  // continues. Running both would send the request twice.
  const bool perguntado = pedirAdministradorDaTroca(
      this, [pedido, mostrarErro](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
        // This test must come first: mostrarErro holds a plain pointer to the screen, which may be
        // gone by the time the prompt is answered.
        if (!pedido) return;
        // No credentials means the prompt ended without a release. The page then says that one is
        // required, and no request is sent.
        if (!admin) {
          mostrarErro(LiberacaoDoAdministrador::mensagemPedido(TrocaDeEmpresa::kAto));
          return;
        }
        pedido->vincularCom(admin);
      });
  // Without a registered company to protect, the link goes ahead with no credentials.
  if (!perguntado) vincularCom(std::nullopt);
}

// Second half of the linking: locks the button, runs the request in the background and opens the
// first-access page on success. The admin credentials travel with the request and are empty when
// no release was needed.
void LoginScreen::vincularCom(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) {
  // Checked again, because time may have passed in the prompt since executarVinculacao made the
  // same test.
  if (vinculando_) return;
  const QString codigo = codigoEmpresa_->text().trimmed();
  auto mostrarErro = [this](const QString& e) { mostrarErroDaVinculacao(e); };
  vinculando_ = true;
  vincular_->setLoading(true);
  vincular_->setActionEnabled(false);
  // Removes the message of an earlier attempt, so an old error does not stand beside the running
  // request.
  mostrarErro({});
  const QString filial = codigoFilial_->text().trimmed();
  // The worker gets its own copies of the service handle and the typed values, because it runs off
  // the UI thread and must not read widgets or members of the screen.
  auto sync = sync_;
  QPointer<LoginScreen> self(this);
  runInBackground<bool>(
      this, [sync, codigo, filial, admin] { return sync->vincularTerminal(codigo, filial, admin); },
      [self, mostrarErro](bool ok, std::exception_ptr e) {
        // The request may outlive the screen. With the screen gone, nothing is left to update and
        // no page is opened.
        if (!self) return;
        // Released before the outcome is examined, so an exception, a refused code and a success
        // all leave the button usable again.
        self->vinculando_ = false;
        self->vincular_->setLoading(false);
        self->vincular_->setActionEnabled(true);
        if (e) {
          // A refused administrator release carries its own message, which is shown as it stands.
          // Other exceptions get the "Erro: " prefix.
          const std::optional<QString> recusa = recusaDaLiberacao(e);
          mostrarErro(recusa ? *recusa : QStringLiteral("Erro: ") + describeException(e));
          return;
        }
        if (!ok) {
          // A false result comes without a cause, so the message names both possibilities: a wrong
          // code or no connection.
          mostrarErro(
              QStringLiteral("Código de empresa inválido ou sem conexão com o servidor. Verifique o código e "
                             "tente novamente."));
          return;
        }
        // Emitted before the navigation below, while this screen is still the one in place.
        emit self->vinculacaoConcluida();
        // A factory given in deps_ takes precedence, so the next page can be swapped without
        // touching this flow; otherwise the screen builds its own.
        QWidget* proxima = self->deps_.criarPrimeiroAcessoSync ? self->deps_.criarPrimeiroAcessoSync()
                                                               : self->novaTelaPrimeiroAcesso();
        // The next page replaces this one instead of being stacked on it, so going back does not
        // return to the linking form. Without a navigator nobody would take the new page, so it is
        // deleted in the else branch.
        if (auto* nav = AppNavigator::currentState())
          nav->replaceTop(proxima, QStringLiteral("/primeiro-acesso"));
        else
          proxima->deleteLater();
      });
}

// ---------------------------------------------------------------- wizard

QWidget* LoginScreen::construirViewWizard() {
  // All four steps are built at once and kept in passos_. The texts that depend on state are left
  // empty here and written by atualizarWizard, so moving between steps means setting wizardStep_
  // and calling that method.
  auto* p = new QWidget(views_);
  p->setObjectName(QStringLiteral("loginViewWizard"));
  auto* c = new QVBoxLayout(p);
  c->setContentsMargins(16, 16, 16, 16);
  c->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* voltar = botaoTexto(QStringLiteral("wizardVoltarTopo"), QStringLiteral("←"), p);
  voltar->setToolTip(QStringLiteral("Voltar"));
  connect(voltar, &QPushButton::clicked, this, [this] {
    // Step 4 is the running synchronisation, so the arrow does nothing there. After a failure the
    // way back is the button in falhaBox_. From steps 2 and 3 the arrow goes back one step, and
    // from step 1 it leaves the wizard.
    if (wizardStep_ == 4) return;
    if (wizardStep_ > 1) {
      --wizardStep_;
      atualizarWizard();
      return;
    }
    setViewMode(cfg_->temEmpresaConfigurada() ? LoginViewMode::login : LoginViewMode::semEmpresa);
  });
  topo->addWidget(voltar);
  topo->addWidget(
      txt(QStringLiteral("SINCRONIZAR EMPRESA"),
          QStringLiteral("font-size:18px; font-weight:800; color:#2563EB; qproperty-alignment:AlignCenter;"), p),
      1);
  // Empty space at the right that offsets the arrow at the left, so the centred title does not sit
  // to one side.
  topo->addSpacing(32);
  c->addLayout(topo);

  stepper_ = new QWidget(p);
  auto* sr = new QHBoxLayout(stepper_);
  sr->setContentsMargins(0, 0, 0, 0);
  const QStringList nomes{QStringLiteral("Empresa"), QStringLiteral("Usuário"), QStringLiteral("Confirmar"),
                          QStringLiteral("Sincronizar")};
  // Creates the four step markers without text. atualizarWizard writes circulos_[0] to
  // circulos_[3], so exactly four must be appended, in step order; the object names count from 1.
  for (int i = 0; i < 4; ++i) {
    auto* circ = new QLabel(stepper_);
    circ->setObjectName(QStringLiteral("wizardPasso%1").arg(i + 1));
    circ->setAlignment(Qt::AlignCenter);
    circ->setTextFormat(Qt::RichText);
    circulos_.append(circ);
    sr->addWidget(circ, 1);
  }
  c->addWidget(stepper_);

  // The order of the addWidget calls below is part of the logic: step n is shown as index n - 1,
  // so pages must not be reordered or inserted without renumbering wizardStep_.
  passos_ = new QStackedWidget(p);
  // step 1
  auto* s1 = new QWidget(passos_);
  auto* c1 = new QVBoxLayout(s1);
  c1->addWidget(
      txt(QStringLiteral("Informe o CNPJ da empresa"), QStringLiteral("font-weight:600; font-size:14px;"), s1));
  cnpjConsulta_ = entrada(QStringLiteral("wizardCnpj"), QStringLiteral("00.000.000/0000-00"), s1);
  // textEdited fires for typing but not for setText, so writing the formatted text back does not
  // call this handler again.
  connect(cnpjConsulta_, &QLineEdit::textEdited, this, [this](const QString& t) {
    // a CNPJ may hold letters (upper-cased as typed); the mask goes on once it is complete
    const QString d = DocumentNormalizer::documentCharacters(t).left(14);
    // Formatting starts from the bare characters each time, cut to 14. Typing 11222333000181 shows
    // plain text at 10 characters, a mask at 11, plain text again at 12 and 13, and the full mask
    // at 14. A fifteenth character is cut, which gives the same text back.
    const QString f = d.size() == 11 || d.size() == 14 ? MaskUtils::formatarCpfCnpj(d) : d;
    // Written only when it differs, because setText moves the cursor to the end of the field.
    if (f != t) cnpjConsulta_->setText(f);
  });
  // Enter does the same as the button. consultarCnpj ignores the call while a query is running,
  // which matters here because Enter still works when the button is disabled.
  connect(cnpjConsulta_, &QLineEdit::returnPressed, this, &LoginScreen::consultarCnpj);
  c1->addWidget(cnpjConsulta_);
  consultaErro_ = txt(
      {},
      QStringLiteral("background:#FEF2F2; color:#B91C1C; border:1px solid #FECACA; border-radius:8px; padding:8px;"),
      s1);
  consultaErro_->setObjectName(QStringLiteral("wizardConsultaErro"));
  consultaErro_->hide();
  c1->addWidget(consultaErro_);
  consultar_ = AppButton::primary(
      QStringLiteral("Consultar empresa"), [this] { consultarCnpj(); }, s1);
  consultar_->setObjectName(QStringLiteral("wizardConsultar"));
  consultar_->setFullWidth(true);
  c1->addWidget(consultar_);
  c1->addWidget(txt(QStringLiteral("Vamos consultar no servidor se esta empresa existe."),
                    QStringLiteral("background:#EFF6FF; color:#1E40AF; border-radius:8px; padding:10px;"), s1));
  c1->addStretch();
  passos_->addWidget(s1);
  // step 2
  auto* s2 = new QWidget(passos_);
  auto* c2 = new QVBoxLayout(s2);
  empresaEncontrada_ =
      txt({}, QStringLiteral("background:#F0FDF4; border:1px solid #BBF7D0; border-radius:10px; padding:10px;"), s2);
  empresaEncontrada_->setObjectName(QStringLiteral("wizardEmpresaEncontrada"));
  c2->addWidget(empresaEncontrada_);
  c2->addWidget(txt(QStringLiteral("Confirmar acesso"), QStringLiteral("font-size:16px; font-weight:bold;"), s2));
  c2->addWidget(txt(QStringLiteral("Para proteger os dados da empresa, entre com um usuário administrador."),
                    QStringLiteral("font-size:13px; color:#64748B;"), s2));
  adminLogin_ = entrada(QStringLiteral("wizardAdminLogin"), QStringLiteral("Digite seu usuário"), s2);
  adminSenha_ = entrada(QStringLiteral("wizardAdminSenha"), QStringLiteral("Digite sua senha"), s2, true);
  // setFocus has two overloads; the empty qOverload picks the one without arguments, which fits a
  // slot that ignores the signal's data.
  connect(adminLogin_, &QLineEdit::returnPressed, adminSenha_, qOverload<>(&QWidget::setFocus));
  connect(adminSenha_, &QLineEdit::returnPressed, this, &LoginScreen::confirmarAdmin);
  c2->addWidget(txt(QStringLiteral("Usuário"), QStringLiteral("font-weight:600;"), s2));
  c2->addWidget(adminLogin_);
  c2->addWidget(txt(QStringLiteral("Senha"), QStringLiteral("font-weight:600;"), s2));
  c2->addWidget(adminSenha_);
  auto* esq = botaoTexto(QStringLiteral("wizardEsqueceuSenha"), QStringLiteral("Esqueceu sua senha?"), s2);
  connect(esq, &QPushButton::clicked, this, [this] { mostrarAjudaSenha(adminLogin_->text().trimmed()); });
  c2->addWidget(esq, 0, Qt::AlignRight);
  auto* b2 = new QHBoxLayout;
  // Going back changes just the step. The typed user, the password and the company found stay in
  // place, so the user can return without typing again.
  auto* v2 = AppButton::secondary(
      QStringLiteral("Voltar"),
      [this] {
        wizardStep_ = 1;
        atualizarWizard();
      },
      s2);
  v2->setObjectName(QStringLiteral("wizardVoltar2"));
  confirmar_ = AppButton::primary(
      QStringLiteral("Confirmar acesso"), [this] { confirmarAdmin(); }, s2);
  confirmar_->setObjectName(QStringLiteral("wizardConfirmarAcesso"));
  b2->addWidget(v2, 1);
  b2->addWidget(confirmar_, 2);
  c2->addLayout(b2);
  c2->addStretch();
  passos_->addWidget(s2);
  // step 3
  auto* s3 = new QWidget(passos_);
  auto* c3 = new QVBoxLayout(s3);
  c3->addWidget(txt(QStringLiteral("Confirmar empresa"), QStringLiteral("font-size:16px; font-weight:bold;"), s3));
  c3->addWidget(txt(QStringLiteral("Verifique as informações antes de iniciar a sincronização."),
                    QStringLiteral("color:#64748B;"), s3));
  // Empty until atualizarWizard fills it with the company, user, computer and status. It holds
  // HTML, so the format is fixed rather than detected from the text.
  resumo_ =
      txt({}, QStringLiteral("background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; padding:12px;"), s3);
  resumo_->setObjectName(QStringLiteral("wizardResumo"));
  resumo_->setTextFormat(Qt::RichText);
  c3->addWidget(resumo_);
  c3->addWidget(
      txt(QStringLiteral("Ao confirmar, este computador será autorizado e seus dados serão baixados do servidor."),
          QStringLiteral("background:#EFF6FF; color:#1E40AF; border-radius:8px; padding:10px;"), s3));
  auto* b3 = new QHBoxLayout;
  auto* v3 = AppButton::secondary(
      QStringLiteral("Voltar"),
      [this] {
        wizardStep_ = 2;
        atualizarWizard();
      },
      s3);
  v3->setObjectName(QStringLiteral("wizardVoltar3"));
  // Starts without credentials. iniciarSincronizacaoFinal decides whether an administrator must be
  // asked first, and the wizard stays on this step until that is settled.
  auto* ok3 = AppButton::primary(
      QStringLiteral("Confirmar e sincronizar"), [this] { iniciarSincronizacaoFinal(); }, s3);
  ok3->setObjectName(QStringLiteral("wizardConfirmarSincronizar"));
  b3->addWidget(v3, 1);
  b3->addWidget(ok3, 2);
  c3->addLayout(b3);
  c3->addStretch();
  passos_->addWidget(s3);
  // step 4
  auto* s4 = new QWidget(passos_);
  auto* c4 = new QVBoxLayout(s4);
  c4->addWidget(txt(QStringLiteral("Preparando sua empresa"), QStringLiteral("font-size:16px; font-weight:bold;"), s4));
  c4->addWidget(
      txt(QStringLiteral("Aguarde enquanto baixamos seus dados do servidor."), QStringLiteral("color:#64748B;"), s4));
  auto* pr = new QHBoxLayout;
  anel_ = new QProgressBar(s4);
  anel_->setObjectName(QStringLiteral("wizardProgresso"));
  // The bar counts whole percent, while progresso_ is a fraction from 0 to 1 that atualizarWizard
  // multiplies by 100.
  anel_->setRange(0, 100);
  anel_->setTextVisible(false);
  anel_->setFixedHeight(10);
  percentual_ = txt(QStringLiteral("0%"), QStringLiteral("font-weight:bold; color:#2563EB;"), s4);
  percentual_->setObjectName(QStringLiteral("wizardPercentual"));
  percentual_->setWordWrap(false);
  pr->addWidget(anel_, 1);
  pr->addWidget(percentual_);
  c4->addLayout(pr);
  c4->addWidget(txt(QStringLiteral("Baixando dados...\nIsso pode levar alguns minutos."),
                    QStringLiteral("font-size:12px; color:#64748B;"), s4));
  auto* lista = new QFrame(s4);
  lista->setStyleSheet(QStringLiteral(
      "QFrame { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; } QLabel { border:none; }"));
  auto* lc = new QVBoxLayout(lista);
  lc->setSpacing(4);
  // One row for each key, stored under that key so atualizarWizard can find the label again. A key
  // added to kEtapasPA gets its row here without further work.
  for (const QString& k : kEtapasPA) {
    auto* l = txt({}, {}, lista);
    l->setObjectName(QStringLiteral("wizardEtapa_") + k);
    l->setTextFormat(Qt::RichText);
    linhasChecklist_[k] = l;
    lc->addWidget(l);
  }
  c4->addWidget(lista);
  falhaBox_ = new QFrame(s4);
  falhaBox_->setObjectName(QStringLiteral("wizardFalha"));
  // The rule names the object, so the red border stays on the box and does not reach the label
  // inside, which is a QFrame as well.
  falhaBox_->setStyleSheet(
      QStringLiteral("QFrame#wizardFalha { background:#FEF2F2; border:1px solid #FECACA; border-radius:8px; }"));
  auto* fl = new QVBoxLayout(falhaBox_);
  falhaTexto_ = txt({}, QStringLiteral("color:#B91C1C; font-size:13px;"), falhaBox_);
  falhaTexto_->setObjectName(QStringLiteral("wizardFalhaTexto"));
  fl->addWidget(falhaTexto_);
  // Runs the same method as the first start. If the wipe already succeeded for this document, the
  // new attempt skips both the prompt and the wipe and goes straight to the download.
  auto* tentar = AppButton::primary(
      QStringLiteral("Tentar novamente"), [this] { iniciarSincronizacaoFinal(); }, falhaBox_);
  tentar->setObjectName(QStringLiteral("wizardTentarNovamente"));
  // Returns to the summary in step 3. The box is hidden here because atualizarWizard does not
  // change its visibility.
  auto* voltarFalha = AppButton::secondary(
      QStringLiteral("Voltar"),
      [this] {
        wizardStep_ = 3;
        falhaBox_->hide();
        atualizarWizard();
      },
      falhaBox_);
  voltarFalha->setObjectName(QStringLiteral("wizardFalhaVoltar"));
  auto* fb = new QHBoxLayout;
  fb->addWidget(voltarFalha, 1);
  fb->addWidget(tentar, 2);
  fl->addLayout(fb);
  falhaBox_->hide();
  c4->addWidget(falhaBox_);
  c4->addWidget(txt(QStringLiteral("Não feche o aplicativo durante a sincronização."),
                    QStringLiteral("background:#FFFBEB; color:#92400E; border-radius:8px; padding:8px;"), s4));
  c4->addStretch();
  passos_->addWidget(s4);
  c->addWidget(passos_);
  c->addStretch();
  return p;
}

// Redraws the whole wizard from the members: step markers, busy buttons, company texts, progress
// and checklist. It changes no state, so it can be called as often as needed, and code that
// changes one of those members calls it afterwards to make the change visible.
void LoginScreen::atualizarWizard() {
  // The stack exists only once the wizard page is built; before that, the other widgets used below
  // do not exist either.
  if (!passos_) return;
  passos_->setCurrentIndex(wizardStep_ - 1);
  const QStringList nomes{QStringLiteral("Empresa"), QStringLiteral("Usuário"), QStringLiteral("Confirmar"),
                          QStringLiteral("Sincronizar")};
  for (int i = 0; i < 4; ++i) {
    const int n = i + 1;
    // At step 3, markers 1 and 2 are done and show a tick on blue, marker 3 is current and shows
    // its number on blue, and marker 4 is grey on white.
    const bool feito = n < wizardStep_, atual = n == wizardStep_;
    const QString fundo = feito || atual ? QStringLiteral("#2563EB") : QStringLiteral("white");
    const QString cor = feito || atual ? QStringLiteral("white") : QStringLiteral("#94A3B8");
    circulos_[i]->setText(
        QStringLiteral(
            "<div><span style='background:%1; color:%2; font-weight:bold; font-size:14px;'>&nbsp;%3&nbsp;</span>"
            "<br><span style='color:%4; font-weight:%5; font-size:12px;'>%6</span></div>")
            .arg(fundo, cor, feito ? QStringLiteral("✓") : QString::number(n),
                 feito || atual ? QStringLiteral("#0F172A") : QStringLiteral("#94A3B8"),
                 feito || atual ? QStringLiteral("bold") : QStringLiteral("normal"), nomes[i]));
  }
  // The busy look follows the two flags, so a request sets or clears its flag and redraws, instead
  // of handling the button itself.
  consultar_->setLoading(consultandoCnpj_);
  consultar_->setActionEnabled(!consultandoCnpj_);
  confirmar_->setLoading(confirmandoAdmin_);
  confirmar_->setActionEnabled(!confirmandoAdmin_);
  // The trade name is optional, so the registered name stands in when it is empty.
  const QString nome = !empresa_.nomeFantasia.isEmpty() ? empresa_.nomeFantasia : empresa_.razaoSocial;
  const QString doc = MaskUtils::formatarCpfCnpj(empresa_.documento);
  // Name and document are escaped because they are put into HTML: a name with "&" or "<" would
  // otherwise break the markup. Both go into one arg() call, so a "%2" inside the name is not
  // taken for a placeholder.
  rico(empresaEncontrada_)
      ->setText(QStringLiteral("<span style='font-size:11px; color:#166534;'>Empresa encontrada</span><br>"
                               "<b style='font-size:15px;'>%1</b><br><span style='color:#475569;'>CNPJ: %2</span>")
                    .arg(nome.toHtmlEscaped(), doc.toHtmlEscaped()));
  // The name confirmed by the server is preferred; before that, the typed login stands in.
  const QString usuario = !adminNomeConfirmado_.isEmpty() ? adminNomeConfirmado_ : adminLogin_->text().trimmed();
  rico(resumo_)->setText(
      QStringLiteral("<b style='font-size:15px;'>%1</b><br><span style='color:#64748B;'>CNPJ: %2</span><hr>"
                     "<span style='color:#64748B; font-size:11px;'>Usuário</span><br><b>%3</b><hr>"
                     "<span style='color:#64748B; font-size:11px;'>Computador</span><br><b>Este computador (%4)</b><hr>"
                     "<span style='color:#64748B; font-size:11px;'>Situação</span><br><b style='color:#16A34A;'>%5</b>")
          .arg(nome.toHtmlEscaped(), doc.toHtmlEscaped(), usuario.toHtmlEscaped(), host().toHtmlEscaped(),
               empresa_.situacao.toHtmlEscaped()));
  // The cast drops the fraction of a percent: 0.65 shows as 65, and 0.999 would show as 99, so 100
  // appears only when progresso_ reaches 1.
  anel_->setValue(static_cast<int>(progresso_ * 100));
  percentual_->setText(QString::number(static_cast<int>(progresso_ * 100)) + QStringLiteral("%"));
  for (int i = 0; i < kEtapasPA.size(); ++i) {
    const QString& k = kEtapasPA[i];
    // The states are 0 waiting, 1 running and 2 done. Without a stored state, "acesso" and
    // "computador" count as done and the others as waiting. Once a synchronisation starts, each
    // key has an explicit value and the default no longer applies.
    const int estado = etapas_.value(k, i < 2 ? 2 : 0);
    QString sub;
    if (k == QLatin1String("produtos") || k == QLatin1String("clientes")) {
      const qint64 n = k == QLatin1String("produtos") ? totais_.produtos : totais_.clientes;
      // Once the totals are loaded, a waiting row shows its count too. While "clientes" is running
      // in the first checklist step, "estoque" is still grey but already reads, for example, "35
      // itens". A running row shows "Sincronizando..." in place of its count.
      if (totaisCarregados_)
        sub = plural(n, QStringLiteral(" registro"), QStringLiteral(" registros"));
      else if (estado == 2)
        sub = QStringLiteral("0 registros");
    } else if (k == QLatin1String("estoque")) {
      if (totaisCarregados_)
        sub = plural(totais_.estoque, QStringLiteral(" item"), QStringLiteral(" itens"));
      else if (estado == 2)
        sub = QStringLiteral("0 itens");
    } else if (k == QLatin1String("vendas")) {
      // Zero sales get no count: the row reads "Concluído" when done and "Aguardando..." before
      // that, where products and clients would read "0 registros".
      if (totaisCarregados_ && totais_.vendas > 0)
        sub = plural(totais_.vendas, QStringLiteral(" registro"), QStringLiteral(" registros"));
      else if (estado == 2)
        sub = QStringLiteral("Concluído");
    }
    QString marca, rotulo, direita;
    if (estado == 2) {
      marca = QStringLiteral("<span style='color:#16A34A;'>✔</span>");
      rotulo = QStringLiteral("<span style='color:#0F172A;'>%1</span>").arg(kRotulosPA[i]);
      direita = sub.isEmpty() ? QStringLiteral("Concluído") : sub;
    } else if (estado == 1) {
      marca = QStringLiteral("<span style='color:#2563EB;'>◌</span>");
      rotulo = QStringLiteral("<b style='color:#2563EB;'>%1</b>").arg(kRotulosPA[i]);
      direita = QStringLiteral("Sincronizando...");
    } else {
      marca = QStringLiteral("<span style='color:#CBD5E1;'>○</span>");
      rotulo = QStringLiteral("<span style='color:#94A3B8;'>%1</span>").arg(kRotulosPA[i]);
      direita = sub.isEmpty() ? QStringLiteral("Aguardando...") : sub;
    }
    // The table puts the mark and caption at the left and the status at the right within one
    // label, which plain text could not align.
    rico(linhasChecklist_[k])
        ->setText(QStringLiteral("<table width='100%'><tr><td>%1&nbsp;&nbsp;%2</td>"
                                 "<td align='right' style='color:#64748B; font-size:12px;'>%3</td></tr></table>")
                      .arg(marca, rotulo, direita));
  }
}

// Step 1 to step 2: checks the document locally, asks the server in the background and keeps the
// company found in empresa_, which the later steps read.
void LoginScreen::consultarCnpj() {
  if (consultandoCnpj_) return;
  const QString digitado = cnpjConsulta_->text().trimmed();
  // Hidden before the check, so the message of an earlier query does not stay beside the new
  // result.
  consultaErro_->hide();
  // An empty text means the document is acceptable. Otherwise the reason is shown and no request
  // is made, so consultandoCnpj_ stays false.
  if (const QString erro = PrimeiroAcessoService::erroDocumento(digitado); !erro.isEmpty()) {
    LoginPopup::mostrar(this, LoginPopup::Tipo::aviso, QStringLiteral("CNPJ Inválido"), erro);
    return;
  }
  consultandoCnpj_ = true;
  atualizarWizard();
  // Shared ownership keeps the service alive for as long as the worker needs it, even if the
  // screen is closed during the query.
  auto servico = std::make_shared<PrimeiroAcessoService>(baseUrl(), deps_.consultaPublica);
  if (deps_.timeoutMs) servico->setTimeoutsMs(*deps_.timeoutMs, *deps_.timeoutMs);
  QPointer<LoginScreen> self(this);
  runInBackground<PrimeiroAcessoService::Consulta>(
      this, [servico, digitado] { return servico->consultarEmpresa(digitado); },
      [self](PrimeiroAcessoService::Consulta r, std::exception_ptr e) {
        if (!self) return;
        self->consultandoCnpj_ = false;
        // An exception is turned into the error text of the result, so it takes the same path as a
        // company that was not found: the message in the box and the wizard still at step 1.
        if (e) r.erro = QStringLiteral("Falha ao consultar a empresa: ") + describeException(e);
        if (r.encontrada) {
          // The state registration already held is set aside before empresa_ is replaced, and it
          // is put back when the answer brings none, so an empty field from the server does not
          // erase it.
          const QString ie = self->empresa_.inscricaoEstadual;
          self->empresa_ = r.empresa;
          // A new query withdraws the permission to skip the wipe, even for the same document. The
          // next synchronisation asks for the administrator again, where one is needed, and clears
          // the data again.
          self->limpoParaDocumento_.clear();
          if (r.empresa.inscricaoEstadual.isEmpty()) self->empresa_.inscricaoEstadual = ie;
          self->wizardStep_ = 2;
          self->atualizarWizard();
          // Focus is given after the redraw, because the field lies on the page that
          // atualizarWizard has just brought to the front.
          self->adminLogin_->setFocus();
          return;
        }
        // the failure is shown and the wizard stays here, so the user can retry
        self->consultaErro_->setText(QStringLiteral("⚠  ") + r.erro);
        self->consultaErro_->show();
        self->atualizarWizard();
      });
}

// Step 2 to step 3: has the server confirm the administrator for the company found. The confirmed
// name, id and e-mail are kept, because the synchronisation later stores this user on the
// computer.
void LoginScreen::confirmarAdmin() {
  if (confirmandoAdmin_) return;
  const QString login = adminLogin_->text().trimmed();
  // The login is trimmed but the password is taken as typed, since spaces may belong to it.
  const QString senha = adminSenha_->text();
  if (login.isEmpty() || senha.isEmpty()) {
    LoginPopup::mostrar(this, LoginPopup::Tipo::aviso, QStringLiteral("Dados Incompletos"),
                        QStringLiteral("Por favor, informe o usuário e a senha do administrador."));
    return;
  }
  confirmandoAdmin_ = true;
  atualizarWizard();
  auto servico = std::make_shared<PrimeiroAcessoService>(baseUrl());
  if (deps_.timeoutMs) servico->setTimeoutsMs(*deps_.timeoutMs, *deps_.timeoutMs);
  // Copied on the UI thread, so the worker does not read empresa_ while the screen may change it.
  const QString doc = empresa_.documento;
  QPointer<LoginScreen> self(this);
  runInBackground<PrimeiroAcessoService::Confirmacao>(
      this, [servico, doc, login, senha] { return servico->confirmarAdministrador(doc, login, senha); },
      [self](PrimeiroAcessoService::Confirmacao r, std::exception_ptr e) {
        if (!self) return;
        self->confirmandoAdmin_ = false;
        if (e) {
          // An exception counts as a communication failure, so the user sees an authentication
          // error and not "Acesso Negado", which is kept for an answer that refused the user.
          r.falhaComunicacao = true;
          r.mensagem = QStringLiteral("Falha ao autenticar administrador no servidor: ") + describeException(e);
        }
        if (r.confirmado) {
          self->adminNomeConfirmado_ = r.nome;
          self->adminIdConfirmado_ = r.id;
          self->adminEmailConfirmado_ = r.email;
          self->wizardStep_ = 3;
        } else if (r.falhaComunicacao) {
          LoginPopup::mostrar(self, LoginPopup::Tipo::erro, QStringLiteral("Erro de Autenticação"), r.mensagem);
        } else {
          LoginPopup::mostrar(self, LoginPopup::Tipo::erro, QStringLiteral("Acesso Negado"), r.mensagem);
        }
        // Runs for each outcome: it moves to step 3 after a success and takes the busy look off
        // the button after a failure.
        self->atualizarWizard();
      });
}

// Runs step 4. It asks for the administrator's release where one is needed, clears the local data
// for the new company, then downloads in the background and hands over to etapaChecklist. Errors
// that end the run go to falhaSincronizacao, while the ones logged as "Aviso" let it go on.
void LoginScreen::iniciarSincronizacaoFinal(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) {
  if (sincronizando_) return;
  const QString documento = documentoDigitado(empresa_.documento);
  // True when the wipe for this same document already succeeded in an earlier attempt. If the wipe
  // worked and the download failed, a retry downloads at once; if the wipe itself failed, the
  // marker was not set and the retry starts from the prompt.
  const bool jaLimpo = !limpoParaDocumento_.isEmpty() && limpoParaDocumento_ == documento;
  // over a registered company, the same one brought back included, its administrator releases
  // the wipe first
  if (!admin && !jaLimpo) {
    QPointer<LoginScreen> self(this);
    // With a prompt open this call ends, and the callback calls the method again with the
    // credentials, which skips this block. If the prompt is cancelled, nothing has changed and the
    // wizard stays where it was. A false result means no release is needed.
    if (pedirAdministradorDaTroca(this, [self](std::optional<LiberacaoDoAdministrador::Credenciais> dado) {
          if (self && dado) self->iniciarSincronizacaoFinal(dado);
        }))
      return;
  }
  // the terminal taken over for the company found, before anyone logs in: the program's own work
  const EscopoDeOperacao primeiroAcesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso"));
  // Set after the prompt and not before it: a cancelled prompt would otherwise leave the flag on
  // and block later attempts.
  sincronizando_ = true;
  falhaBox_->hide();
  wizardStep_ = 4;
  // The progress values are fixed marks for the stages reached, not a measure of the data
  // received: 15% here, 30% before the wipe, 50% once the download is over.
  progresso_ = 0.15;
  totais_ = {};
  totaisCarregados_ = false;
  // Puts each row back to waiting, so a retry does not show ticks from the failed attempt.
  for (const QString& k : kEtapasPA) etapas_[k] = 0;
  etapas_[QStringLiteral("acesso")] = 2;
  etapas_[QStringLiteral("computador")] = 1;
  atualizarWizard();

  const QString d = documentoDigitado(empresa_.documento);
  const QVariantMap configs = PrimeiroAcessoService::configuracoesNovaEmpresa(empresa_);
  try {
    // The periodic synchronisation is stopped before the data is cleared, so its timers do not
    // start new work during the wipe. If stopping fails, that is logged and the run goes on.
    sync_->cancelarTimers();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao parar a sincronização: ") + QString::fromUtf8(e.what()));
  }
  progresso_ = 0.30;
  etapas_[QStringLiteral("computador")] = 2;
  etapas_[QStringLiteral("produtos")] = 1;
  atualizarWizard();
  if (!jaLimpo) {
    try {
      // The settings of the new company go in with the same call that clears the old data. If it
      // throws, nothing is downloaded and the failure box opens on step 4.
      cfg_->limparERedefinirParaNovaEmpresa(configs, admin);
    } catch (const std::exception& e) {
      falhaSincronizacao(QString::fromUtf8(e.what()));
      return;
    }
    // Set only after the wipe returned without an exception, because this marker lets the next
    // attempt skip it.
    limpoParaDocumento_ = documento;
  }
  try {
    EmpresaConfiguracoesHooks::sincronizarDeConfiguracoes(configs);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao sincronizar empresa de configs: ") + QString::fromUtf8(e.what()));
  }

  auto sync = sync_;
  const QString nomeFantasia = empresa_.nomeFantasia;
  // Widgets may be read only on the UI thread, so user and password are copied here for the
  // worker.
  const QString adminLogin = adminLogin_->text();
  const QString adminSenha = adminSenha_->text();
  const QString adminNome = adminNomeConfirmado_;
  const QString adminId = adminIdConfirmado_;
  const QString adminEmail = adminEmailConfirmado_;
  QPointer<LoginScreen> self(this);
  // The background result carries only the totals, so the list of what was not brought travels
  // through this shared object. The worker fills it before it ends, and the callback reads it
  // afterwards.
  auto naoTrazidas = std::make_shared<QStringList>();
  runInBackground<PrimeiroAcessoService::Totais>(
      this,
      [sync, d, nomeFantasia, adminLogin, adminSenha, adminNome, adminId, adminEmail, naoTrazidas]() {
        // The scope opened above ends when the starting call returns, which can happen while the
        // download still runs, so the worker opens one for its own duration.
        const EscopoDeOperacao primeiroAcesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso"));
        try {
          // The company context is set before the registration and the download, which both come
          // after it on the same service.
          sync->definirContextoEmpresa(d);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao definir contexto: ") + QString::fromUtf8(e.what()));
        }
        try {
          // Registering the terminal is not a condition for the download: an exception here is
          // dropped and the work goes on.
          sync->registrarTerminal(sync->deviceId(), QStringLiteral("Terminal PDV (") + host() + QLatin1Char(')'),
                                  sync->storeId(), sync->tenantId(), nomeFantasia);
        } catch (...) {
        }
        // a failed download is a failure: nothing tells the user the company is ready
        *naoTrazidas = sync->limparERessincronizarPorCnpj();
        // the success says "entre com o seu login": without the local administrator that is false
        if (!adminLogin.trimmed().isEmpty()) {
          try {
            PrimeiroAcessoService::gravarAdministradorLocal(adminLogin, adminSenha, adminNome, adminId, adminEmail);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[SYNC_WIZARD] Falha ao gravar admin local: ") + QString::fromUtf8(e.what()));
            // The error is logged and then replaced by one that says what failed. It leaves the
            // worker and reaches falhaSincronizacao through the callback, so the run does not end
            // as a success.
            throw AppException(QStringLiteral("O administrador não pôde ser gravado neste computador: ") +
                               QString::fromUtf8(e.what()));
          }
        }
        try {
          // The counts serve just the checklist. If counting fails, empty totals are returned and
          // the synchronisation still counts as done.
          return PrimeiroAcessoService::contarRegistros();
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao contar registros reais: ") + QString::fromUtf8(e.what()));
          return PrimeiroAcessoService::Totais{};
        }
      },
      [self, naoTrazidas](PrimeiroAcessoService::Totais t, std::exception_ptr e) {
        if (!self) return;
        if (e) {
          self->falhaSincronizacao(describeException(e));
          return;
        }
        // The list and the totals are stored before the checklist starts, because each redraw from
        // there on reads the totals and the closing message reads the list.
        self->naoTrazidas_ = *naoTrazidas;
        self->totais_ = t;
        self->totaisCarregados_ = true;
        self->etapaChecklist(0);
      });
}

// Plays the checklist after the download has finished; no data moves here. Each call shows one
// entry and schedules the next. Index 0 shows 50% with products done and clients running, index 3
// shows 90% with "finalizando" running, and index 4 is past the list and ends the run.
void LoginScreen::etapaChecklist(int indice) {
  struct Passo {
    double progresso;
    QStringList feitos;
    QString rodando;
  };
  // The entries form a chain: what runs in one is marked done in the next, so a row does not stay
  // at "Sincronizando...". "finalizando" has no next entry and is marked done by
  // finalizarSincronizacao. "financeiro" and "configuracoes" go from waiting to done without a
  // running state.
  static const QList<Passo> passos{
      {0.50, {QStringLiteral("produtos")}, QStringLiteral("clientes")},
      {0.65, {QStringLiteral("clientes")}, QStringLiteral("estoque")},
      {0.80, {QStringLiteral("estoque")}, QStringLiteral("vendas")},
      {0.90,
       {QStringLiteral("vendas"), QStringLiteral("financeiro"), QStringLiteral("configuracoes")},
       QStringLiteral("finalizando")}};
  if (indice >= passos.size()) {
    finalizarSincronizacao();
    return;
  }
  const Passo& p = passos[indice];
  progresso_ = p.progresso;
  for (const QString& k : p.feitos) etapas_[k] = 2;
  etapas_[p.rodando] = 1;
  atualizarWizard();
  QPointer<LoginScreen> self(this);
  // The pause applies between entries. After the last one it is 0, which still goes through the
  // event loop, so the 90% state can be drawn before the final step.
  const int pausa = indice + 1 < passos.size() ? deps_.pausaChecklistMs : 0;
  QTimer::singleShot(pausa, this, [self, indice] {
    if (self) self->etapaChecklist(indice + 1);
  });
}

// Closes a successful run: reloads the data in memory, shows 100% for a moment, then opens the
// login with the administrator's name filled in and reports the result.
void LoginScreen::finalizarSincronizacao() {
  try {
    // Must run before the login is filled in below, since it clears that field. If it fails, that
    // is logged and the run still ends as a success, because the data is already stored.
    recarregarProviders();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao recarregar providers: ") + QString::fromUtf8(e.what()));
  }
  progresso_ = 1.0;
  etapas_[QStringLiteral("finalizando")] = 2;
  atualizarWizard();
  QPointer<LoginScreen> self(this);
  QTimer::singleShot(deps_.pausaFinalMs, this, [self] {
    if (!self) return;
    // Released only here, so a second start is refused during the checklist and this last pause as
    // well, not just during the download.
    self->sincronizando_ = false;
    self->login_->setText(self->adminLogin_->text().trimmed());
    // Put back to the first step, so the wizard does not reopen on the finished progress page.
    self->wizardStep_ = 1;
    self->setViewMode(LoginViewMode::login);
    self->senha_->setFocus();
    QString texto = QStringLiteral("Os dados da empresa ") + self->empresa_.nomeFantasia +
                    QStringLiteral(" foram sincronizados e este computador está autorizado.");
    // what the central did not bring is said, never left for the user to find missing
    if (!self->naoTrazidas_.isEmpty())
      texto += QStringLiteral("\n\nO servidor central não trouxe: ") + self->naoTrazidas_.join(QStringLiteral(", ")) +
               QLatin1Char('.');
    LoginPopup::mostrar(self, LoginPopup::Tipo::sucesso, QStringLiteral("Empresa Sincronizada com Sucesso!"), texto);
    emit self->sincronizacaoConcluida();
  });
}

// Ends a failed run. The step stays at 4 with the box visible, from which the user can retry or go
// back to the summary; the flag is released first, because the retry would otherwise be ignored.
void LoginScreen::falhaSincronizacao(const QString& erro) {
  sincronizando_ = false;
  const QString lower = erro.toLower();
  // 40P01 is the SQLSTATE PostgreSQL reports for a deadlock, and the two words catch the same case
  // from the message text. Such a collision usually passes, so the user is told to try again;
  // other errors are shown with their own text.
  const QString msg = erro.contains(QStringLiteral("40P01")) || erro.contains(QStringLiteral("impasse")) ||
                              lower.contains(QStringLiteral("deadlock"))
                          ? QStringLiteral(
                                "O servidor de banco de dados encontrou uma colisão transitória de "
                                "sincronização. A proteção de concorrência foi acionada. Por favor, tente "
                                "novamente.")
                          : QStringLiteral("Falha durante o download dos dados: ") + erro;
  Log::warn(QStringLiteral("[SYNC_WIZARD] ") + msg);
  falhaTexto_->setText(msg);
  falhaBox_->show();
  atualizarWizard();
  LoginPopup::mostrar(this, LoginPopup::Tipo::erro, QStringLiteral("Erro na Sincronização"), msg);
}

// Prepares the demonstration company in the background behind a progress dialog, then opens the
// login with user and password filled in. The flag refuses a second start until the worker has
// reported back.
void LoginScreen::iniciarDemonstracao() {
  if (demonstracaoEmAndamento_) return;
  demonstracaoEmAndamento_ = true;
  // modal: nothing else is started while the set-up runs
  auto* dlg = new QDialog(this);
  dlg->setObjectName(QStringLiteral("demoProgresso"));
  dlg->setModal(true);
  dlg->setWindowTitle(QStringLiteral("Preparando Ambiente de Teste"));
  // Takes the close button off the title bar, since closing the window would not stop the work
  // behind it.
  dlg->setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto* dl = new QVBoxLayout(dlg);
  dl->setContentsMargins(28, 24, 28, 24);
  auto* barra = new QProgressBar(dlg);
  // Equal limits turn the bar into a moving busy indicator; the set-up reports no progress.
  barra->setRange(0, 0);
  dl->addWidget(txt(QStringLiteral("Preparando Ambiente de Teste"),
                    QStringLiteral("font-size:17px; font-weight:bold; color:#0F172A;"), dlg));
  dl->addWidget(barra);
  dl->addWidget(txt(QStringLiteral("Configurando a empresa de demonstração e o catálogo de exemplo..."),
                    QStringLiteral("font-size:13px; color:#64748B;"), dlg));
  dlg->setMinimumWidth(420);
  // show() returns at once, unlike exec(), so the background work below can start while the dialog
  // is open.
  dlg->show();
  // The dialog belongs to the screen and may be destroyed before the worker ends; the guarded
  // pointer then becomes null.
  QPointer<QDialog> dialogo(dlg);
  runInBackground<QString>(
      this,
      [] {
        // The set-up comes first, because the password is read afterwards from the database it
        // prepared.
        EmpresaTesteService::prepararAmbiente();
        return EmpresaTesteService::senhaDemonstracao(*DatabaseHelper::instance().database());
      },
      [this, dialogo](QString senha, std::exception_ptr erro) {
        demonstracaoEmAndamento_ = false;
        // The progress dialog is dismissed before the outcome is examined, so it does not stay
        // behind an error message.
        if (dialogo) dialogo->deleteLater();
        if (erro) {
          const QString texto = describeException(erro);
          LoginPopup::mostrar(this, LoginPopup::Tipo::erro, QStringLiteral("Modo Demonstração"),
                              QStringLiteral("Não foi possível iniciar o ambiente de teste:\n\n") + texto +
                                  QStringLiteral("\n\nConsulte o log detalhado em:\n") +
                                  EmpresaTesteService::caminhoLog());
          return;
        }
        try {
          // Has to run before the fields are filled, because it clears the password. It also
          // starts its own background read of the demonstration password, which finds the field
          // already filled when it returns and leaves it alone.
          recarregarProviders();
        } catch (const std::exception& e) {
          // the set-up is stored, but this screen does not show it: no success is told
          EmpresaTesteService::log(QStringLiteral("[9/9] Falha ao recarregar os dados em memória: ") +
                                   QString::fromUtf8(e.what()));
          EmpresaTesteService::log(QStringLiteral("FLUXO FINALIZADO COM FALHA NO PASSO 9/9."));
          LoginPopup::mostrar(this, LoginPopup::Tipo::erro, QStringLiteral("Modo Demonstração"),
                              QStringLiteral("O ambiente de teste foi gravado, mas esta tela não pôde ser "
                                             "atualizada. Feche e abra o programa novamente.\n\nConsulte o log "
                                             "detalhado em:\n") +
                                  EmpresaTesteService::caminhoLog());
          return;
        }
        setViewMode(LoginViewMode::login);
        login_->setText(EmpresaTesteService::kLogin);
        senha_->setText(senha);
        focarCampoDoLogin();
        atualizarPainelLogin();
        AppToast::successSemMascara(this,
                                    QStringLiteral("Ambiente de testes pronto! Usuário: admin | Senha: ") + senha);
        EmpresaTesteService::log(QStringLiteral("FLUXO FINALIZADO COM SUCESSO TOTAL 100%!"));
      });
}

// Reads settings and users into memory again after the company changed, then resets the login
// form. It overwrites both fields, so callers that want a certain login shown must set it
// afterwards. Exceptions are left to the callers, which differ: the demonstration reports an
// error, the others log a warning.
void LoginScreen::recarregarProviders() {
  // a first access that ends here fills the login view, which a computer without a company has not built
  garantirView(LoginViewMode::login);
  // Comes first, because the demonstration test below depends on the settings just loaded.
  cfg_->carregarConfiguracoes();
  if (deps_.registry) {
    // The users are reloaded only if the registry returns a holder that offers SessaoDeUsuario; a
    // null or another type makes the cast give null, and the step is skipped.
    if (auto* u = dynamic_cast<SessaoDeUsuario*>(deps_.registry->existing(HolderId::usuario))) u->carregarUsuarios();
  }
  if (cfg_->isEmpresaTeste()) {
    login_->setText(EmpresaTesteService::kLogin);
    senha_->clear();
    // Returns before the password is known; the field stays empty until the background read
    // delivers it.
    preencherSenhaDemonstracao();
  } else {
    login_->clear();
    senha_->clear();
  }
  setErro({});
  atualizarPainelLogin();
}

// Fills in the demonstration password when it arrives, provided the form still waits for it.
void LoginScreen::preencherSenhaDemonstracao() {
  // read off the UI thread: the file may live on a server
  runInBackground<QString>(
      this,
      [] {
        auto db = DatabaseHelper::instance().database();
        // Without an open database there is no stored password to read, so the default one is
        // used.
        return db ? EmpresaTesteService::senhaDemonstracao(*db) : EmpresaTesteService::kSenhaPadrao;
      },
      [this](QString senha, std::exception_ptr erro) {
        // Tested when the answer arrives and not when the read starts, because the company may
        // have changed in between. An error ends here in silence: the field stays empty and the
        // user can still type.
        if (erro || !cfg_->isEmpresaTeste()) return;
        // only the demonstration administrator's empty field: never over what the user typed
        if (login_->text().trimmed().compare(EmpresaTesteService::kLogin, Qt::CaseInsensitive) != 0) return;
        if (senha_->text().isEmpty()) senha_->setText(senha);
      });
}
