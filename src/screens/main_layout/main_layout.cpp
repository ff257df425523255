/*
 * Brings a logged-in terminal into service and carries out the session service's remote commands.
 * The constructor builds and draws the frame; the first show connects the change signals and the
 * session hooks, then queues a chain of callbacks: first-access check, terminal, stores, and last
 * the loads that follow the stores. Each link holds the layout through a QPointer, because an
 * answer may arrive after the layout is gone. Holders are looked up by id and cast to the role a
 * step needs, so an absent one costs that step and not the chain. The logout notice and the forced
 * logout share one timer and one flag, which keep a single logout from running twice.
 */
#include "screens/main_layout/main_layout.h"

#include "core/database/escopo_de_operacao.h"

#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/app_info.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "providers/app_state_holder.h"
#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "screens/login/login_screen.h"
#include "screens/sync/primeiro_acesso_sync_screen.h"
#include "services/fiscal/dfe_manifesto_background_service.h"
#include "services/session/session_manager_service.h"
#include "services/sound/pdv_sound_service.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "services/terminal/terminal_service.h"
#include "services/update/system_update_service.h"
#include "widgets/session_notices.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace {
// the layout that filled the session hooks; a layout that goes only empties its own
QPointer<MainLayout> g_donoDosCallbacks;

// Carries no final full stop: encerrarSessao receives it as it is, while the notice on the login
// screen adds the stop itself.
const QString kMotivoPadrao = QStringLiteral("Encerramento forçado por administrador");

// Logs and returns, so the caller goes on to its next step. For "SyncService" and "sincronização
// completa" the line reads "[MainLayout] SyncService indisponível nesta versão; sincronização
// completa ignorado."
void semHolder(const char* nome, const QString& passo) {
  Log::info(QStringLiteral("[MainLayout] %1 indisponível nesta versão; %2 ignorado.").arg(QLatin1String(nome), passo));
}
}  // namespace

MainLayout::MainLayout(bool iniciarNoPdv, bool pdvExclusivo, QWidget* parent)
    : MainLayout(iniciarNoPdv, pdvExclusivo, Dependencies{}, parent) {}

// access_ is built from deps_.registry, not from the parameter, which has been moved from by then.
// This relies on deps_ being declared before access_ in the class, since members are initialised
// in declaration order.
MainLayout::MainLayout(bool iniciarNoPdv, bool pdvExclusivo, Dependencies deps, QWidget* parent)
    : QWidget(parent),
      iniciarNoPdv_(iniciarNoPdv),
      pdvExclusivo_(pdvExclusivo),
      deps_(std::move(deps)),
      access_(deps_.registry) {
  setObjectName(QStringLiteral("MainLayout"));
  // A QWidget subclass does not paint its style sheet's background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#MainLayout { background:#F8FAFC; }"));
  // Filled in when the caller gave no check, so iniciarTerminal can call it without testing;
  // calling an empty std::function would throw.
  if (!deps_.verificarNecessidadeBootstrap) {
    deps_.verificarNecessidadeBootstrap = [](QObject* ctx, std::function<void(bool)> done) {
      SyncBootstrapService::instance().verificarNecessidadeBootstrap(ctx, std::move(done));
    };
  }
  // The widgets must exist before the first rebuild, which uses the page stack, sidebars, header
  // and banners without null checks.
  construirFrame();
  reconstruir();
}

// The two services are singletons that outlive the layout, so the hooks and the connection are
// removed here. Left to ~QObject, the connection would end after this class's members were already
// destroyed.
MainLayout::~MainLayout() {
  if (timerLogoutForcado_) timerLogoutForcado_->stop();
  removerCallbacksSessao();
  disconnect(&SystemUpdateService::instance(), nullptr, this, nullptr);
}

// Gives null without a registry. Callers cast the result, and a cast of null is null, so a missing
// registry, a missing holder and a holder without the wanted role all take the same branch.
QObject* MainLayout::holder(int id) {
  return deps_.registry ? deps_.registry->get(static_cast<HolderId>(id)) : nullptr;
}

// Show events come again whenever the window is hidden and shown. The flag, raised before the work
// starts, keeps the signals from being connected twice and the terminal from being started twice.
void MainLayout::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  aoExibirPrimeiraVez();
}

void MainLayout::aoExibirPrimeiraVez() {
  // the banner and the badges read the offer alone; download progress must not rebuild the frame
  connect(&SystemUpdateService::instance(), &SystemUpdateService::changed, this,
          [this, visto = std::make_shared<std::pair<bool, QString>>()] {
            const auto& upd = SystemUpdateService::instance();
            const std::pair<bool, QString> agora{upd.updateAvailable(), upd.versaoOferecida()};
            // The last pair seen starts as {false, ""}. An offer of "2.0" makes it {true, "2.0"}
            // and rebuilds once; later signals with the same pair stop here. It lives behind a
            // shared_ptr because the lambda is not mutable and must keep it between calls.
            if (agora == *visto) return;
            *visto = agora;
            reconstruir();
          });
  // the frame follows the user, the settings, the stores, the cart, the cash and the bell
  for (HolderId id : {HolderId::usuario, HolderId::configuracao, HolderId::filial, HolderId::pdv, HolderId::caixa,
                      HolderId::notificacao})
    if (auto* h = qobject_cast<AppStateHolder*>(holder(static_cast<int>(id))))
      connect(h, &AppStateHolder::changed, this, &MainLayout::reconstruir);
  configurarCallbacksSessao();
  // Can switch the mode on but never off, so a POS mode entered before the first show is kept.
  if (iniciarNoPdv_) modoPdvAtivo_ = true;
  itemSelecionado_ = QStringLiteral("dashboard");
  if (!telasAbertas_.contains(itemSelecionado_)) telasAbertas_.append(itemSelecionado_);
  reconstruir();
  // Runs after the rebuild and draws again just when the stored flags differ from the defaults
  // already on screen.
  carregarStatusFiscal();
  // after the first frame: the layout is on screen while the terminal loads
  QTimer::singleShot(0, this, &MainLayout::iniciarTerminal);
}

// The step is stored before the signal goes out, so a slot that reads etapaInicializacao() sees
// the new value.
void MainLayout::concluir(const QString& etapa) {
  etapa_ = etapa;
  emit inicializacaoTerminalConcluida(etapa);
}

void MainLayout::iniciarTerminal() {
  // the sounds' output was left out of the login's start-up
  PdvSoundService::instance().prepararSaida();
  QPointer<MainLayout> self(this);
  deps_.verificarNecessidadeBootstrap(this, [self](bool necessario) {
    if (!self) return;
    if (necessario) {
      // The layout gives way to the first-access screen just when the navigator holds it; a layout
      // shown outside the navigator stays where it is.
      if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(self) >= 0) {
        QWidget* primeiroAcesso = nullptr;
        if (self->deps_.criarPrimeiroAcessoSync) {
          primeiroAcesso = self->deps_.criarPrimeiroAcessoSync();
        } else {
          PrimeiroAcessoSyncScreen::Dependencies pd;
          pd.registry = self->deps_.registry;
          primeiroAcesso = new PrimeiroAcessoSyncScreen(pd);
        }
        if (primeiroAcesso) nav->replaceTop(primeiroAcesso, QStringLiteral("/primeiro-acesso"));
      }
      // Start-up ends here when a first access is needed: terminal, stores and the loads after
      // them are not started by this layout. The step is reported even if no screen took its
      // place.
      self->concluir(QStringLiteral("bootstrap"));
      return;
    }
    TerminalService::instance().inicializar([self] {
      if (self) self->aposTerminal();
    });
  });
}

// Loads the stores for the company and store this terminal is registered to. Empty ids are left
// out, so the request keeps its defaults for them. Without a stores holder the chain goes straight
// on to aposLojas.
void MainLayout::aposTerminal() {
  auto* lojas = dynamic_cast<FonteDeLoja*>(holder(static_cast<int>(HolderId::filial)));
  if (!lojas) {
    semHolder("FilialProvider", QStringLiteral("carregamento das lojas"));
    aposLojas();
    return;
  }
  FonteDeLoja::Carga carga;
  if (const auto pc = TerminalService::instance().computadorAtual()) {
    if (!pc->empresaId.isEmpty()) carga.empresaId = pc->empresaId;
    if (!pc->filialId.isEmpty()) carga.filialDoTerminalId = pc->filialId;
  }
  QPointer<MainLayout> self(this);
  lojas->carregarLojas(carga, [self] {
    if (self) self->aposLojas();
  });
}

// The steps are independent of one another: a missing holder is logged and the next step runs.
void MainLayout::aposLojas() {
  SystemUpdateService::instance().verificarAtualizacoes(true);

  if (auto* caixa = dynamic_cast<CarregaCaixaAberto*>(holder(static_cast<int>(HolderId::caixa))))
    caixa->carregarCaixaAberto();
  else
    semHolder("CaixaProvider", QStringLiteral("caixa aberto"));
  if (auto* cfg = dynamic_cast<CarregaConfiguracoes*>(holder(static_cast<int>(HolderId::configuracao))))
    cfg->carregarConfiguracoes();
  else
    semHolder("ConfiguracaoProvider", QStringLiteral("recarga das configurações"));
  if (auto* usuarios = dynamic_cast<SessaoDeUsuario*>(holder(static_cast<int>(HolderId::usuario))))
    usuarios->carregarUsuarios();
  else
    semHolder("UsuarioProvider", QStringLiteral("carregamento dos usuários"));
  if (auto* formas = dynamic_cast<GaranteFormasPagamento*>(holder(static_cast<int>(HolderId::formaPagamento))))
    formas->garantirCarregadas();
  else
    semHolder("FormaPagamentoProvider", QStringLiteral("formas de pagamento"));
  try {
    // The scope object has a name so that it lives to the end of the try block and covers the
    // whole re-send; a temporary would be gone after its own line.
    const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("reenvio das formas de pagamento"));
    FormaPagamentoRepository(DatabaseHelper::instance().database(), SyncOutboxPort::padrao(), [] {
      return SyncService::instance().isTenantConfigurado();
    }).reenviarTodasUmaVez();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FormaPagamentoRepository] Reenvio não concluído: %1").arg(QString::fromUtf8(e.what())));
    // the one-time re-send is retried at the next login
  }
  if (auto* sync = dynamic_cast<SincronizacaoCompleta*>(holder(static_cast<int>(HolderId::syncService))))
    sync->sincronizarCompleto();
  else
    semHolder("SyncService", QStringLiteral("sincronização completa"));
  DfeManifestoBackgroundService::instance().inicializar();
  // Tells that the steps were asked for. Nothing here waits for what the holders load.
  concluir(QStringLiteral("concluida"));
}

// The two flags are taken together or not at all: with CT-e read as true and NFS-e unknown, both
// keep their values. A read equal to what is held causes no rebuild, and a failed read leaves the
// sidebar as it was.
void MainLayout::carregarStatusFiscal() {
  try {
    FiscalConfigRepository repo(DatabaseHelper::instance().database());
    const auto cte = repo.emiteCte();
    const auto nfse = repo.emiteNfse();
    if (!cte || !nfse) return;  // unknown: keep the defaults
    if (*cte != emiteCte_ || *nfse != emiteNfse_) {
      emiteCte_ = *cte;
      emiteNfse_ = *nfse;
      reconstruir();
    }
  } catch (...) {
    // the sidebar keeps its defaults
  }
}

// The climb starts at the widget itself and stops at the nearest layout above it. If there is
// none, the widget's window is searched downwards instead. Null does nothing.
void MainLayout::recarregarStatusFiscalDe(QWidget* dentro) {
  for (QWidget* w = dentro; w; w = w->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(w)) {
      layout->carregarStatusFiscal();
      return;
    }
  // a page laid over the whole window is no child of the layout
  if (dentro && dentro->window())
    if (auto* layout = dentro->window()->findChild<MainLayout*>()) layout->carregarStatusFiscal();
}

// The hooks sit in a singleton, so they capture a QPointer rather than this. A layout set up later
// overwrites them and becomes their owner.
void MainLayout::configurarCallbacksSessao() {
  auto& s = SessionManagerService::instance();
  QPointer<MainLayout> self(this);
  g_donoDosCallbacks = this;
  s.onMensagemRecebida = [self](const QString& mensagem, const QString& remetente) {
    if (self) self->exibirDialogoMensagemRecebida(mensagem, remetente);
  };
  s.onSolicitacaoLogout = [self](const QString& motivo, bool revogada) {
    if (self) self->exibirAvisoSolicitacaoLogout(motivo, revogada);
  };
  s.onLogoutRemoto = [self] {
    if (self) self->executarLogoutRemoto();
  };
  // the account is off: its session is over, the login says why once
  s.onContaDesativada = [self](const QString& motivo) {
    if (self) self->executarLogoutRemoto(motivo, true);
  };
  s.verificarOperacaoCritica = [self] { return self ? self->operacaoCritica() : false; };
}

void MainLayout::removerCallbacksSessao() {
  // When a new layout has filled the hooks before the old one is destroyed, the old one finds
  // another owner here and leaves them alone. With no owner left, they are emptied.
  if (g_donoDosCallbacks.data() != this && !g_donoDosCallbacks.isNull()) return;
  auto& s = SessionManagerService::instance();
  s.onMensagemRecebida = nullptr;
  s.onSolicitacaoLogout = nullptr;
  s.onLogoutRemoto = nullptr;
  s.onContaDesativada = nullptr;
  s.verificarOperacaoCritica = nullptr;
}

// Answers the session service's question whether a logout should wait: yes for unsaved work, a
// cart with items, or a sale being finalised even if the cart is already empty. Without a cart
// holder, or when a check throws, the answer is no.
bool MainLayout::operacaoCritica() {
  try {
    // a requested logout waits for lines not sent, as for a sale under way
    if (saidaPerderiaAlgo()) return true;
    auto* pdv = dynamic_cast<CarrinhoPdv*>(holder(static_cast<int>(HolderId::pdv)));
    if (!pdv) return false;
    if (!pdv->carrinhoVazio()) return true;
    return pdv->finalizandoVenda();
  } catch (...) {
    return false;
  }
}

// Suspends the sale, ends the session, logs the user out and goes to the login screen, in that
// order, so the sale is held while its user and session are still in place. Each of the first
// three has its own try block, so a failure in one does not keep the terminal from reaching the
// login.
void MainLayout::executarLogoutRemoto(const std::optional<QString>& motivoAviso, bool contaDesativada) {
  if (timerLogoutForcado_) {
    timerLogoutForcado_->stop();
    // deleteLater and not delete, because this may be running inside the timer's own timeout.
    timerLogoutForcado_->deleteLater();
    timerLogoutForcado_ = nullptr;
  }
  // Lowered before the dialogs are rejected below: the notice's closing handler finds the flag
  // down and does not start a second logout.
  avisoLogoutExibido_ = false;

  try {
    auto* pdv = dynamic_cast<CarrinhoPdv*>(holder(static_cast<int>(HolderId::pdv)));
    if (pdv && !pdv->carrinhoVazio())
      pdv->suspenderVendaAtual(pdv->caixaAtualId(), QStringLiteral("Venda Suspensa - Sessão Revogada"), {});
  } catch (...) {
    // the logout goes on without holding the sale
  }
  try {
    SessionManagerService::instance().encerrarSessao(motivoAviso.value_or(kMotivoPadrao));
  } catch (...) {
  }
  try {
    if (auto* usuarios = dynamic_cast<SessaoDeUsuario*>(holder(static_cast<int>(HolderId::usuario))))
      usuarios->logout();
  } catch (...) {
  }

  AppNavigatorView* nav = AppNavigator::currentState();
  // whatever was open over the layout goes with it
  for (QWidget* w : AppNavigator::observer().openDialogs())
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  if (!nav) {
    Log::warn(QStringLiteral("[MainLayout] Sem navegador para voltar ao login após o logout remoto."));
    return;
  }
  // This clears the layout off the navigator, so the code after it uses the navigator and local
  // copies, no members.
  nav->pushAndRemoveAll(new LoginScreen(false, false, nav));
  const QString aviso = motivoAviso ? *motivoAviso : kMotivoPadrao + QLatin1Char('.');
  // Queued so that the notice opens over the login screen; the navigator is looked up again
  // because it may have gone by then.
  QTimer::singleShot(0, nav, [aviso, contaDesativada] {
    AppNavigatorView* n = AppNavigator::currentState();
    if (!n) return;
    if (contaDesativada)
      showContaDesativadaAvisoModal(n->top(), aviso);
    else
      showSessaoRevogadaAvisoModal(n->top(), true, aviso);
  });
}

// While one notice is open, further requests return at once. A revoked session gets a countdown to
// the forced logout; a mere request leaves the choice to the operator.
void MainLayout::exibirAvisoSolicitacaoLogout(const QString& motivo, bool revogada) {
  if (avisoLogoutExibido_) return;
  avisoLogoutExibido_ = true;
  try {
    PdvSoundService::instance().tocarEvento(QStringLiteral("prod_adicionado"));
  } catch (...) {
  }
  QWidget* ctx = AppNavigator::currentContext();
  if (!ctx) ctx = this;
  if (timerLogoutForcado_) timerLogoutForcado_->stop();

  QPointer<MainLayout> self(this);
  // Shared by the notice's button, the countdown and the closing of the notice. Whichever comes
  // first lowers the flag, and the countdown and the closing test it before calling.
  auto desconectarAgora = [self, motivo] {
    if (!self) return;
    if (self->timerLogoutForcado_) {
      self->timerLogoutForcado_->stop();
      self->timerLogoutForcado_->deleteLater();
      self->timerLogoutForcado_ = nullptr;
    }
    self->avisoLogoutExibido_ = false;
    self->executarLogoutRemoto(motivo);
  };

  if (revogada) {
    timerLogoutForcado_ = new QTimer(this);
    timerLogoutForcado_->setSingleShot(true);
    // With the default of 10000 ms the forced logout comes ten seconds after the notice, unless
    // the operator acts sooner.
    timerLogoutForcado_->setInterval(deps_.logoutForcadoMs);
    // the logout closes the notice itself (it closes every dialog over the layout)
    connect(timerLogoutForcado_, &QTimer::timeout, this, [self, desconectarAgora] {
      if (self && self->avisoLogoutExibido_) desconectarAgora();
    });
    timerLogoutForcado_->start();
  }
  showSessaoRevogadaAvisoModal(ctx, revogada, motivo,
                               revogada ? std::function<void()>(desconectarAgora) : std::function<void()>(),
                               [self, revogada, desconectarAgora](std::optional<bool>) {
                                 if (!self) return;
                                 if (revogada) {
                                   // Closing a revocation notice also logs out; closing a plain
                                   // request just allows the next notice.
                                   if (self->avisoLogoutExibido_) desconectarAgora();
                                 } else {
                                   self->avisoLogoutExibido_ = false;
                                 }
                               });
}

void MainLayout::exibirDialogoMensagemRecebida(const QString& mensagem, const QString& remetente) {
  try {
    PdvSoundService::instance().tocarEvento(QStringLiteral("prod_adicionado"));
  } catch (...) {
  }
  QWidget* ctx = AppNavigator::currentContext();
  if (!ctx) ctx = this;

  auto* box = new QLabel(mensagem);
  box->setObjectName(QStringLiteral("mensagemRecebidaTexto"));
  box->setWordWrap(true);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setStyleSheet(
      QStringLiteral("background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; padding:14px; color:#0F172A; "
                     "font-size:14px;"));
  // The button must exist before the dialog that takes it in its options, so its action reads the
  // dialog through this shared pointer, filled in once the dialog is built.
  auto holderDialog = std::make_shared<QPointer<AppDialog>>();
  auto* ciente = AppButton::primary(QStringLiteral("Ciente / Fechar"), [holderDialog] {
    if (*holderDialog) (*holderDialog)->accept();
  });
  ciente->setIconName(QStringLiteral("check"));
  ciente->setObjectName(QStringLiteral("mensagemRecebidaCiente"));
  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Enviada por: ") + remetente;
  opts.actions = {ciente};
  opts.maxWidth = 480;
  opts.dismissible = false;
  auto* dialog = new AppDialog(ctx, QStringLiteral("Mensagem da Administração"), box, opts);
  dialog->setObjectName(QStringLiteral("MensagemRecebidaDialog"));
  *holderDialog = dialog;
  dialog->openOver();
}
