/*
 * Drives the first load of a company's data on this terminal, from the first time the screen is
 * shown until the main screen or the login takes its place. The widgets are built once and then
 * only repainted from the state fields, so a change of state is always a write to those fields
 * followed by a call to atualizar. The load runs in the background through a replaceable function;
 * its progress and its result come back guarded by a QPointer, because the screen may be gone by
 * then. Two flags keep the flow in order: executando_ allows one run at a time and navegando_
 * allows one departure.
 */
#include "screens/sync/primeiro_acesso_sync_screen.h"

#include "core/audit/audit_context.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/icons/material_icons.h"
#include "core/navigation/app_navigator.h"
#include "core/theme/font_catalog.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_spinner.h"
#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/cliente_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/produto_provider.h"
#include "providers/shell_holder_roles.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "screens/login/login_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/empresa/portas_dos_dados.h"
#include "widgets/button/app_button.h"

namespace {

// Used twice: as the page heading until the load is done, and as the progress title until the
// first report replaces it.
const QString kPaTituloPreparando = QStringLiteral("Preparando os dados da sua empresa");
// Shown in the technical detail box of the error page when the terminal's user may not run the
// load.
const QString kPaErroRestrito = QStringLiteral(
    "A sincronização dos dados da empresa é restrita a administradores e gerentes. Solicite ao administrador da sua "
    "empresa para autenticar e liberar a sincronização inicial deste terminal.");

// Kept as text because the same values go both into style sheets through arg() and into QColor for
// the spinners.
const QString kPaVerde = QStringLiteral("#16A34A");
const QString kPaVermelho = QStringLiteral("#DC2626");
const QString kPaPrimaria = QStringLiteral("#2563EB");
const QString kPaCinza = QStringLiteral("#94A3B8");

// The style has no selector, so it holds for this label as a whole. Word wrap is on by default
// here; the percentage and the progress message turn it off again.
QLabel* paRotulo(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  return l;
}

// The icon is a character of the icon font, so its size comes from the font and its colour from
// the style sheet's text colour.
QLabel* paIcone(const QString& nome, int tamanho, const QString& cor, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(cor));
  return l;
}

QFrame* paDivisor(QWidget* parent) {
  auto* d = new QFrame(parent);
  d->setFixedHeight(1);
  d->setStyleSheet(QStringLiteral("background:#E2E8F0;border:none;"));
  return d;
}

// A coloured card with an icon, a title and a text.
QFrame* paCartao(const QString& icone, const QString& cor, const QString& fundo, const QString& borda,
                 const QString& titulo, const QString& texto, QWidget* parent) {
  auto* c = new QFrame(parent);
  // The name ties the border rule to this frame alone. QLabel derives from QFrame, so a bare
  // QFrame rule would also draw a border and a background around the title and the text inside the
  // card.
  c->setObjectName(QStringLiteral("paCartao"));
  c->setStyleSheet(
      QStringLiteral("QFrame#paCartao{background:%1;border:1px solid %2;border-radius:12px;}").arg(fundo, borda));
  auto* h = new QHBoxLayout(c);
  h->setContentsMargins(16, 16, 16, 16);
  h->setSpacing(12);
  // Aligned to the top so that the icon stays beside the title when the text wraps over several
  // lines.
  h->addWidget(paIcone(icone, 28, cor, c), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  col->addWidget(paRotulo(titulo, QStringLiteral("font-size:15px;font-weight:600;color:%1;").arg(cor), c));
  col->addWidget(paRotulo(texto, QStringLiteral("font-size:13px;color:#334155;"), c));
  h->addLayout(col, 1);
  return c;
}

}  // namespace

// Empty dependencies: the other constructor fills each function left unset with the real service
// or screen.
PrimeiroAcessoSyncScreen::PrimeiroAcessoSyncScreen(QWidget* parent)
    : PrimeiroAcessoSyncScreen(Dependencies{}, parent) {}

// Each function in deps can be replaced by the caller; only the empty ones get a default. The
// defaults capture the pointers they need, never the screen itself, since the load runs on another
// thread and may outlast it.
PrimeiroAcessoSyncScreen::PrimeiroAcessoSyncScreen(Dependencies deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("PrimeiroAcessoSyncScreen"));
  if (!deps_.executarBootstrap) {
    deps_.executarBootstrap = [administrador =
                                   administrador_](const SyncBootstrapService::ProgressoBootstrap& aoProgredir) {
      // the release serves one run: a later one asks again
      const std::optional<LiberacaoDoAdministrador::Credenciais> dado = std::exchange(*administrador, std::nullopt);
      // The credentials were taken out of administrador_ just above, so this run uses them and
      // leaves it empty. With no release given, dado is empty as well and the load runs without
      // one.
      return SyncBootstrapService::instance().executarBootstrapEmLotes(aoProgredir, {}, dado);
    };
  }
  if (!deps_.diagnostico) {
    deps_.diagnostico = [] { return SyncBootstrapService::instance().obterDiagnosticoBootstrap(); };
  }
  // Copied to a local so that the factories below carry the registry pointer and not this. It may
  // be null; the code that uses it here checks for that.
  AppStateRegistry* registry = deps_.registry;
  if (!deps_.criarTelaPrincipal) {
    deps_.criarTelaPrincipal = [registry]() -> QWidget* {
      MainLayout::Dependencies md;
      md.registry = registry;
      return new MainLayout(false, false, md);
    };
  }
  if (!deps_.criarLogin) {
    deps_.criarLogin = [registry]() -> QWidget* {
      LoginScreen::Dependencies ld;
      ld.registry = registry;
      return new LoginScreen(false, false, ld);
    };
  }
  // A member rather than a loose single shot, because concluirEAcessar has to stop it when the
  // button is pressed before the delay ends.
  entrada_ = new QTimer(this);
  entrada_->setSingleShot(true);
  connect(entrada_, &QTimer::timeout, this, &PrimeiroAcessoSyncScreen::concluirEAcessar);
  // The order matters: atualizar writes to labels, pages and step rows that exist only after
  // construir.
  construir();
  atualizar();
}

PrimeiroAcessoSyncScreen::~PrimeiroAcessoSyncScreen() = default;

int PrimeiroAcessoSyncScreen::percentual(double progresso) {
  if (!std::isfinite(progresso)) return 0;
  return static_cast<int>(std::clamp(std::trunc(progresso * 100.0), 0.0, 100.0));
}

// Creates every page at once, the progress, the success and the error ones, in the same card. None
// is removed later; atualizar picks which is visible. The object names serve the style rules and
// let the widgets be looked up.
void PrimeiroAcessoSyncScreen::construir() {
  // Without this attribute a QWidget subclass does not paint the background its style sheet asks
  // for.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#PrimeiroAcessoSyncScreen{background:#F1F5F9;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(16, 12, 16, 12);

  // shown in the error states only
  voltarTopo_ = AppButton::ghost(
      QStringLiteral("arrow_back"), QStringLiteral("Voltar ao Login"), [this] { voltarAoLogin(); }, this);
  voltarTopo_->setObjectName(QStringLiteral("voltarLoginTopo"));
  raiz->addWidget(voltarTopo_, 0, Qt::AlignLeft);

  auto* rolagem = new QScrollArea(this);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* area = new QWidget(rolagem);
  area->setObjectName(QStringLiteral("primeiroAcessoArea"));
  // by name: a bare rule would reach every child, the buttons' own colours too
  area->setStyleSheet(QStringLiteral("QWidget#primeiroAcessoArea{background:transparent;}"));
  auto* centro = new QVBoxLayout(area);
  centro->addStretch();

  auto* cartao = new QFrame(area);
  cartao->setObjectName(QStringLiteral("primeiroAcessoCartao"));
  // With the stretches on both sides, the card takes the width available up to 560 pixels and is
  // then centred; below 320 it stops shrinking and the scroll area takes over.
  cartao->setMaximumWidth(560);
  cartao->setMinimumWidth(320);
  cartao->setStyleSheet(
      QStringLiteral("QFrame#primeiroAcessoCartao{background:white;border:1px solid #E2E8F0;border-radius:16px;}"));
  auto* c = new QVBoxLayout(cartao);
  c->setContentsMargins(28, 28, 28, 28);
  c->setSpacing(16);

  tituloCabecalho_ =
      paRotulo(kPaTituloPreparando, QStringLiteral("font-size:22px;font-weight:700;color:#0F172A;"), cartao);
  tituloCabecalho_->setObjectName(QStringLiteral("tituloCabecalho"));
  subtituloCabecalho_ = paRotulo({}, QStringLiteral("font-size:14px;color:#64748B;"), cartao);
  subtituloCabecalho_->setObjectName(QStringLiteral("subtituloCabecalho"));
  c->addWidget(tituloCabecalho_);
  c->addWidget(subtituloCabecalho_);
  c->addWidget(paDivisor(cartao));

  // progress block and steps
  auto* andamento = new QWidget(cartao);
  paginaAndamento_ = andamento;
  auto* a = new QVBoxLayout(andamento);
  a->setContentsMargins(0, 0, 0, 0);
  a->setSpacing(10);
  auto* linhaTitulo = new QHBoxLayout;
  tituloProgresso_ = paRotulo({}, QStringLiteral("font-size:15px;font-weight:600;color:#0F172A;"), andamento);
  tituloProgresso_->setObjectName(QStringLiteral("tituloProgresso"));
  percentual_ = paRotulo({}, QStringLiteral("font-size:15px;font-weight:700;color:%1;").arg(kPaPrimaria), andamento);
  percentual_->setObjectName(QStringLiteral("percentual"));
  // The number must stay on one line; the title beside it has the stretch and gives way instead.
  percentual_->setWordWrap(false);
  linhaTitulo->addWidget(tituloProgresso_, 1);
  linhaTitulo->addWidget(percentual_, 0, Qt::AlignRight);
  a->addLayout(linhaTitulo);
  barra_ = new QProgressBar(andamento);
  barra_->setObjectName(QStringLiteral("barraProgresso"));
  // A thousand steps make the bar move more finely than the whole percent in the label: 0.375 sets
  // it to 375 while the label shows 37%.
  barra_->setRange(0, 1000);
  barra_->setTextVisible(false);
  barra_->setFixedHeight(8);
  barra_->setStyleSheet(QStringLiteral("QProgressBar{background:#E2E8F0;border:none;border-radius:4px;}"
                                       "QProgressBar::chunk{background:%1;border-radius:4px;}")
                            .arg(kPaPrimaria));
  a->addWidget(barra_);
  auto* linhaMensagem = new QHBoxLayout;
  auto* giro = new AppSpinner(14, andamento);
  giro->setColor(QColor(kPaPrimaria));
  linhaMensagem->addWidget(giro);
  mensagemProgresso_ = paRotulo({}, QStringLiteral("font-size:13px;color:#475569;"), andamento);
  mensagemProgresso_->setObjectName(QStringLiteral("mensagemProgresso"));
  mensagemProgresso_->setWordWrap(false);
  mensagemProgresso_->setMinimumWidth(1);
  // An ignored width keeps a long message from widening the card or pushing its layout about. The
  // label takes what the row leaves over, and atualizar shortens the text to fit.
  mensagemProgresso_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  linhaMensagem->addWidget(mensagemProgresso_, 1);
  a->addLayout(linhaMensagem);
  a->addSpacing(8);

  // The first of each pair is the key that etapasStatus_ also uses. atualizarEtapasStatus writes
  // these same texts, so a key changed in one place must change in the other, or its row stays
  // pending.
  const QList<std::pair<QString, QString>> etapas = {
      {QStringLiteral("empresa"), QStringLiteral("Empresa identificada")},
      {QStringLiteral("sincronizando"), QStringLiteral("Sincronizando informações")},
      {QStringLiteral("preparando"), QStringLiteral("Preparando o sistema")}};
  for (int i = 0; i < etapas.size(); ++i) {
    if (i > 0) a->addWidget(paDivisor(andamento));
    auto* linha = new QWidget(andamento);
    linha->setObjectName(QStringLiteral("etapa_") + etapas[i].first);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    // Each row holds all three indicators, done, running and pending, and atualizar shows exactly
    // one for the statuses 0, 1 and 2.
    LinhaEtapa e;
    e.check = paIcone(QStringLiteral("check_circle"), 20, kPaVerde, linha);
    auto* s = new AppSpinner(16, linha);
    s->setColor(QColor(kPaPrimaria));
    e.spinner = s;
    e.pendente = paIcone(QStringLiteral("radio_button_unchecked"), 20, kPaCinza, linha);
    e.texto = paRotulo(etapas[i].second, {}, linha);
    e.texto->setObjectName(QStringLiteral("textoEtapa"));
    // One fixed size for the three, so that the text beside them does not shift when the row
    // passes from one indicator to another. Hidden widgets take no room in the layout.
    for (QWidget* w : {e.check, e.spinner, e.pendente}) {
      w->setFixedSize(22, 22);
      h->addWidget(w);
    }
    h->addWidget(e.texto, 1);
    a->addWidget(linha);
    // Stored by key so that atualizar can go through the rows and look up the status of each.
    linhasEtapas_.insert(etapas[i].first, e);
  }
  c->addWidget(andamento);

  paginaSucesso_ = paCartao(QStringLiteral("verified"), kPaVerde, QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"),
                            QStringLiteral("Este computador está pronto"),
                            QStringLiteral("Todos os produtos, clientes, configurações e regras fiscais foram baixados "
                                           "com sucesso e estão integrados localmente."),
                            cartao);
  c->addWidget(paginaSucesso_);

  // Holds the fixed explanation on top and the changing technical detail below it; the buttons of
  // the error state are a separate widget, acoesErro_.
  auto* paginaErro = new QWidget(cartao);
  paginaErro_ = paginaErro;
  auto* pe = new QVBoxLayout(paginaErro);
  pe->setContentsMargins(0, 0, 0, 0);
  pe->setSpacing(10);
  pe->addWidget(paCartao(
      QStringLiteral("cloud_off"), kPaVermelho, QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"),
      QStringLiteral("Não foi possível preparar este computador"),
      QStringLiteral("Precisamos acessar o servidor para fazer a sincronização inicial dos dados desta empresa. Já "
                     "salvamos o que foi recebido até aqui e continuaremos de onde parou assim que você clicar em "
                     "tentar novamente."),
      paginaErro));
  detalheErro_ = new QLabel(paginaErro);
  detalheErro_->setObjectName(QStringLiteral("detalheErro"));
  detalheErro_->setWordWrap(true);
  // Lets the user select and copy the technical detail.
  detalheErro_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont mono = FontCatalog::monoespacada();
  mono.setPixelSize(12);
  detalheErro_->setFont(mono);
  detalheErro_->setStyleSheet(
      QStringLiteral("background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;padding:10px;color:#334155;"));
  pe->addWidget(detalheErro_);
  c->addWidget(paginaErro);

  // Skips the wait of entrada_: both lead to concluirEAcessar, and whichever comes first wins.
  comecar_ = AppButton::primary(
      QStringLiteral("Começar a usar"), [this] { concluirEAcessar(); }, cartao);
  comecar_->setObjectName(QStringLiteral("comecarAUsar"));
  comecar_->setIconName(QStringLiteral("arrow_forward"));
  comecar_->setFullWidth(true);
  c->addWidget(comecar_);

  acoesErro_ = new QWidget(cartao);
  auto* ae = new QHBoxLayout(acoesErro_);
  ae->setContentsMargins(0, 0, 0, 0);
  ae->setSpacing(12);
  auto* voltar = AppButton::secondary(
      QStringLiteral("Voltar ao Login"), [this] { voltarAoLogin(); }, acoesErro_);
  voltar->setObjectName(QStringLiteral("voltarLogin"));
  voltar->setFullWidth(true);
  auto* tentar = AppButton::primary(
      QStringLiteral("Tentar novamente"), [this] { tentarNovamente(); }, acoesErro_);
  tentar->setObjectName(QStringLiteral("tentarNovamente"));
  tentar->setIconName(QStringLiteral("refresh"));
  tentar->setFullWidth(true);
  ae->addWidget(voltar, 1);
  ae->addWidget(tentar, 1);
  c->addWidget(acoesErro_);

  auto* linhaCartao = new QHBoxLayout;
  linhaCartao->addStretch();
  // The card has stretch 1 against 0 on its sides, so it grows first; the sides share only the
  // width left beyond its maximum.
  linhaCartao->addWidget(cartao, 1);
  linhaCartao->addStretch();
  centro->addLayout(linhaCartao);
  centro->addStretch();
  rolagem->setWidget(area);
  raiz->addWidget(rolagem, 1);
}

// Copies the whole state into the widgets and changes no state itself. It can be called any number
// of times, and must be called after every change of the fields it reads.
void PrimeiroAcessoSyncScreen::atualizar() {
  const bool concluido = estadoUi_ == BootstrapUiState::concluido;
  // Both failure states share one page and the same two actions.
  const bool emErro = estadoUi_ == BootstrapUiState::erroConexao || estadoUi_ == BootstrapUiState::servidorIndisponivel;
  tituloCabecalho_->setText(concluido ? QStringLiteral("Acesso liberado") : kPaTituloPreparando);
  subtituloCabecalho_->setText(concluido ? QStringLiteral("Entrando no sistema automaticamente...")
                                         : QStringLiteral("Estamos preparando o sistema para o primeiro uso."));
  paginaAndamento_->setVisible(!concluido && !emErro);
  paginaSucesso_->setVisible(concluido);
  paginaErro_->setVisible(emErro);

  tituloProgresso_->setText(titulo_);
  percentual_->setText(QString::number(percentual(progresso_)) + u'%');
  // Clamped here because progresso_ is kept just as the load reported it.
  barra_->setValue(static_cast<int>(std::clamp(progresso_, 0.0, 1.0) * 1000));
  mensagemProgresso_->setText(mensagem_);
  // The full message stays reachable in the tooltip, since the label may show only its beginning.
  mensagemProgresso_->setToolTip(mensagem_);
  // The text is shortened for the width the label has at this moment; a later resize alone does
  // not recompute it, the next call does. At least one pixel is assumed for a label with no width.
  const int largura = std::max(1, mensagemProgresso_->width());
  mensagemProgresso_->setText(mensagemProgresso_->fontMetrics().elidedText(mensagem_, Qt::ElideRight, largura));
  for (auto it = linhasEtapas_.begin(); it != linhasEtapas_.end(); ++it) {
    // A step nobody has reported on yet counts as 0, pending. The others are 1, running, and 2,
    // done.
    const int s = etapasStatus_.value(it.key(), 0);
    it->check->setVisible(s == 2);
    it->spinner->setVisible(s == 1);
    it->pendente->setVisible(s == 0);
    it->texto->setStyleSheet(s == 1   ? QStringLiteral("font-size:14px;font-weight:600;color:%1;").arg(kPaPrimaria)
                             : s == 2 ? QStringLiteral("font-size:14px;color:#0F172A;")
                                      : QStringLiteral("font-size:14px;color:%1;").arg(kPaCinza));
  }
  // Both conditions are needed: the state says that the page applies, and erro_ may have no text
  // to show.
  detalheErro_->setVisible(emErro && erro_.has_value());
  detalheErro_->setText(erro_ ? QStringLiteral("Detalhe técnico: ") + *erro_ : QString());
  comecar_->setVisible(concluido);
  acoesErro_->setVisible(emErro);
  voltarTopo_->setVisible(emErro);
}

void PrimeiroAcessoSyncScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget appears again, after being hidden for instance. The
  // load must start by itself only the first time; later runs come from the retry button or from
  // an administrator's release.
  if (iniciado_) return;
  iniciado_ = true;
  // after the first frame
  QTimer::singleShot(0, this, &PrimeiroAcessoSyncScreen::iniciarBootstrap);
}

// Target of the retry button. A press during a run is ignored, and otherwise the whole start is
// repeated, the check of the user's role included.
void PrimeiroAcessoSyncScreen::tentarNovamente() {
  if (executando_) return;
  iniciarBootstrap();
}

// Starts one run: checks the user, resets the visible state, then hands the load to a background
// thread. Runs on the UI thread and returns at once; aplicarProgresso and aoTerminar carry on from
// there.
void PrimeiroAcessoSyncScreen::iniciarBootstrap() {
  if (executando_) return;
  auto* usuarios = deps_.registry ? dynamic_cast<UsuariosDoTerminal*>(deps_.registry->get(HolderId::usuario)) : nullptr;
  if (usuarios) {
    const auto u = usuarios->usuarioDoTerminal();
    // The role is checked only when the terminal has a user. With no registry, no user holder or
    // nobody identified, as after a pairing, the load goes ahead.
    if (u && !u->podeSincronizarOuAdministrar) {
      estadoUi_ = BootstrapUiState::erroConexao;
      erro_ = kPaErroRestrito;
      atualizar();
      // executando_ is still false here, so both buttons of the error page answer.
      return;
    }
  }
  estadoUi_ = BootstrapUiState::emAndamento;
  erro_.reset();
  titulo_ = kPaTituloPreparando;
  mensagem_ = QStringLiteral("Identificando a empresa deste terminal...");
  etapasStatus_[QStringLiteral("empresa")] = 2;
  // Set before the work is handed over: from here on a second start and the return to the login
  // are refused, and progress reports are accepted.
  executando_ = true;
  atualizar();

  QPointer<PrimeiroAcessoSyncScreen> self(this);
  // A copy, so that the worker does not reach into deps_, which dies with the screen.
  auto executar = deps_.executarBootstrap;
  runInBackground<bool>(
      this,
      [executar, self] {
        // the reports cross to the screen's thread; a screen gone by then ignores them
        return executar([self](const BootstrapProgress& p) {
          // Posted to the application object and not to the screen, which might be destroyed while
          // the worker is still reporting; the application outlives both. Whether the screen still
          // exists is then tested on the UI thread, where it cannot vanish between the test and
          // the call.
          QMetaObject::invokeMethod(
              qApp,
              [self, p] {
                if (self) self->aplicarProgresso(p);
              },
              Qt::QueuedConnection);
        });
      },
      [self](bool ok, std::exception_ptr erro) {
        if (self) self->aoTerminar(ok, erro);
      });
}

void PrimeiroAcessoSyncScreen::aplicarProgresso(const BootstrapProgress& p) {
  // A report still in the queue when the run has ended must not overwrite the final texts.
  if (!executando_) return;
  progresso_ = p.progresso;
  titulo_ = QStringLiteral("Sincronizando informações");
  mensagem_ = p.mensagem;
  atualizarEtapasStatus(p.etapa);
  atualizar();
}

// Turns the stage named by the load into the three row statuses. In the order empresa,
// sincronizando, preparando: "finalizando" gives 2, 1 for the last and 2 for the middle one,
// "concluido" gives 2 for all, and any other name, unknown ones too, gives 2, 1, 0.
void PrimeiroAcessoSyncScreen::atualizarEtapasStatus(const QString& etapa) {
  etapasStatus_[QStringLiteral("empresa")] = 2;
  if (etapa == QLatin1String("finalizando")) {
    etapasStatus_[QStringLiteral("sincronizando")] = 2;
    etapasStatus_[QStringLiteral("preparando")] = 1;
  } else if (etapa == QLatin1String("concluido")) {
    etapasStatus_[QStringLiteral("sincronizando")] = 2;
    etapasStatus_[QStringLiteral("preparando")] = 2;
  } else {
    etapasStatus_[QStringLiteral("sincronizando")] = 1;
    etapasStatus_[QStringLiteral("preparando")] = 0;
  }
}

// Decides how a run ended, in this order: a refusal that an administrator can lift, any other
// exception, success, and last a plain false, whose reason has to be looked up. The refusal comes
// first because it also arrives as an exception and would otherwise end as a general error.
void PrimeiroAcessoSyncScreen::aoTerminar(bool ok, std::exception_ptr erro) {
  // Cleared before anything else, since the retry paths below go through iniciarBootstrap, which
  // returns at once while it is set.
  executando_ = false;
  if (const std::optional<QString> recusa = recusaDaLiberacao(erro)) {
    // the server answered for another company: nothing was written; its release runs the load again
    Log::warn(QStringLiteral("[BOOTSTRAP-UI] Carga recusada: ") + *recusa);
    // The error page is set before the administrator is asked, so that a cancelled request leaves
    // the reason and the retry button on screen.
    falhar(*recusa);
    QPointer<PrimeiroAcessoSyncScreen> self(this);
    pedirAdministrador(this, PortasDosDados::descricao(PortasDosDados::Porta::primeiraCarga).ato,
                       [self](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
                         // Nothing happens when no credentials came back, or when the retry button
                         // has already started another run while the request was open.
                         if (!self || !admin || self->executando_) return;
                         *self->administrador_ = std::move(admin);
                         // The default executarBootstrap takes the credentials just stored as it
                         // starts and empties the store.
                         self->iniciarBootstrap();
                       });
    return;
  }
  if (erro) {
    const QString texto = describeException(erro);
    Log::error(QStringLiteral("[BOOTSTRAP-UI] Erro não tratado: ") + texto);
    falhar(QStringLiteral("Ocorreu um erro ao preparar os dados: ") + texto);
    return;
  }
  if (ok) {
    // Reloads before the success page appears and the entry timer starts, so the main screen opens
    // over holders that have already been told to read the new data.
    recarregarDadosLocais();
    estadoUi_ = BootstrapUiState::concluido;
    progresso_ = 1.0;
    titulo_ = QStringLiteral("Acesso liberado");
    mensagem_ = QStringLiteral("Seus dados foram sincronizados com sucesso.");
    // Completes the rows even if the load never sent a "concluido" report.
    for (auto it = etapasStatus_.begin(); it != etapasStatus_.end(); ++it) it.value() = 2;
    atualizar();
    // Enters by itself after the delay; the success page and its button stay visible until then.
    entrada_->start(deps_.atrasoEntradaMs);
    return;
  }
  // the reason the load recorded, read off the UI thread
  QPointer<PrimeiroAcessoSyncScreen> self(this);
  auto diagnostico = deps_.diagnostico;
  // Set again while the reason is being read: the state is still emAndamento, and neither a new
  // run nor a departure may start before falhar has shown the result.
  executando_ = true;
  runInBackground<BootstrapDiagnosticInfo>(
      this, [diagnostico] { return diagnostico(); },
      [self](BootstrapDiagnosticInfo d, std::exception_ptr e) {
        if (!self) return;
        self->executando_ = false;
        // The look-up itself can fail; the screen must still leave the progress page, so that
        // error is shown instead.
        if (e) {
          self->falhar(QStringLiteral("Ocorreu um erro ao preparar os dados: ") + describeException(e));
          return;
        }
        // A missing reason and an empty one are treated alike, and both give the general message.
        self->falhar(d.ultimoErro && !d.ultimoErro->isEmpty()
                         ? *d.ultimoErro
                         : QStringLiteral("Não foi possível completar a sincronização inicial."));
      });
}

// The common end of every failed run. It changes only what is shown; releasing executando_ is up
// to the caller, or the buttons would not respond.
void PrimeiroAcessoSyncScreen::falhar(const QString& erro) {
  estadoUi_ = BootstrapUiState::erroConexao;
  erro_ = erro;
  atualizar();
}

// Tells the app's holders to read the local database again after the load. It raises nothing to
// the caller: an error is logged and ends the reloads, and aoTerminar still goes on to the success
// page.
void PrimeiroAcessoSyncScreen::recarregarDadosLocais() {
  AppStateRegistry* r = deps_.registry;
  if (!r) return;
  // Each step: the holder (none when its feature has not landed: nothing to reload) and its
  // reload; a holder that does not answer its reload ends the sequence like a failure.
  struct Passo {
    // recarregar answers false when the holder lacks the expected type, which the loop turns into
    // an error; nome serves the log only.
    HolderId id;
    const char* nome;
    std::function<bool(QObject*)> recarregar;
  };
  // Runs from top to bottom. As the first error stops the sequence, a failure at cliente leaves
  // fornecedor and those after it not reloaded.
  const QList<Passo> passos = {
      {HolderId::configuracao, "ConfiguracaoProvider",
       [](QObject* h) {
         // The registry gives a plain QObject; the cast finds the loading role on it, and null
         // means that the holder does not offer it.
         auto* p = dynamic_cast<CarregaConfiguracoes*>(h);
         if (p) p->carregarConfiguracoes();
         return p != nullptr;
       }},
      {HolderId::usuario, "UsuarioProvider",
       [](QObject* h) {
         auto* p = dynamic_cast<SessaoDeUsuario*>(h);
         if (p) p->carregarUsuarios();
         return p != nullptr;
       }},
      {HolderId::produto, "ProdutoProvider",
       [](QObject* h) {
         auto* p = qobject_cast<ProdutoProvider*>(h);
         if (p) p->carregarProdutos();
         return p != nullptr;
       }},
      {HolderId::categoria, "CategoriaProvider",
       [](QObject* h) {
         auto* p = qobject_cast<CategoriaProvider*>(h);
         if (p) p->carregarCategorias();
         return p != nullptr;
       }},
      {HolderId::cliente, "ClienteProvider",
       [](QObject* h) {
         auto* p = qobject_cast<ClienteProvider*>(h);
         if (p) p->carregarClientes();
         return p != nullptr;
       }},
      {HolderId::fornecedor, "FornecedorProvider",
       [](QObject* h) {
         auto* p = dynamic_cast<CarregaFornecedores*>(h);
         if (p) p->carregarFornecedores();
         return p != nullptr;
       }},
      {HolderId::formaPagamento, "FormaPagamentoProvider",
       [](QObject* h) {
         auto* p = qobject_cast<FormaPagamentoProvider*>(h);
         if (p) p->carregarFormas();
         return p != nullptr;
       }},
      {HolderId::caixa, "CaixaProvider",
       [](QObject* h) {
         auto* p = dynamic_cast<CarregaCaixaAberto*>(h);
         if (p) p->carregarCaixaAberto();
         return p != nullptr;
       }},
      {HolderId::financeiro, "FinanceiroProvider",
       [](QObject* h) {
         auto* p = dynamic_cast<CarregaFinanceiro*>(h);
         if (p) p->carregarTudo();
         return p != nullptr;
       }},
      {HolderId::livroCaixa, "LivroCaixaProvider",
       [](QObject* h) {
         auto* p = dynamic_cast<CarregaLivroCaixa*>(h);
         if (p) p->carregarLancamentos();
         return p != nullptr;
       }},
  };
  for (const Passo& passo : passos) {
    try {
      QObject* h = r->get(passo.id);
      // An absent holder is a normal case and skips just this step, unlike a holder of the wrong
      // type, which stops the rest.
      if (!h) {
        Log::info(QStringLiteral("[BOOTSTRAP-UI] %1 indisponível nesta versão; recarga ignorada.")
                      .arg(QLatin1String(passo.nome)));
        continue;
      }
      if (!passo.recarregar(h))
        throw AppException(QStringLiteral("%1 não oferece a recarga.").arg(QLatin1String(passo.nome)));
    } catch (...) {
      Log::error(QStringLiteral("[BOOTSTRAP-UI] Erro ao recarregar providers: ") +
                 describeException(std::current_exception()));
      // The steps already done keep their effect; nothing is undone.
      return;
    }
  }
}

// Leaves the screen after a successful load, called by the button or by entrada_. The user in the
// audit context decides the destination: the main screen with someone logged in, the login
// otherwise.
void PrimeiroAcessoSyncScreen::concluirEAcessar() {
  // The button and the timer can both fire; the second call must not build and push another
  // screen.
  if (navegando_) return;
  navegando_ = true;
  entrada_->stop();
  // the load after a pairing, with nobody logged in: the shop's data open only after a login
  if (const std::optional<QString> logado = AuditContext::current().usuarioId(); !logado || logado->isEmpty()) {
    QWidget* login = deps_.criarLogin ? deps_.criarLogin() : nullptr;
    if (!login) return;
    // Navigates only if this screen is still in the current navigator. Otherwise the new screen
    // would have nobody to take it, so it is deleted.
    if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(this) >= 0)
      nav->pushAndRemoveAll(login, QStringLiteral("/login"));
    else
      login->deleteLater();
    return;
  }
  QWidget* principal = deps_.criarTelaPrincipal ? deps_.criarTelaPrincipal() : nullptr;
  if (!principal) return;
  // Same rule as for the login above: a main screen that cannot be pushed is discarded.
  if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(this) >= 0)
    nav->pushAndRemoveAll(principal, QStringLiteral("/main"));
  else
    principal->deleteLater();
}

// Reached from both back buttons of the error state. Refused during a run, so the load is not left
// without the screen that handles its result, and refused once a departure has begun.
void PrimeiroAcessoSyncScreen::voltarAoLogin() {
  if (executando_ || navegando_) return;
  navegando_ = true;
  QWidget* login = deps_.criarLogin ? deps_.criarLogin() : nullptr;
  if (!login) return;
  // Only the top screen is replaced here, whereas a completed load clears the whole stack.
  if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(this) >= 0)
    nav->replaceTop(login, QStringLiteral("/login"));
  else
    login->deleteLater();
}
