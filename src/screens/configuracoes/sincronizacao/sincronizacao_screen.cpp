/*
 * Runs the synchronisation screen: the constructor builds a fixed frame, the first show finds the
 * service and starts the loads, and from then on service notices and finished loads ask for a
 * redraw. Redraws are gathered into one for each turn of the event loop, and one snapshot of the
 * service feeds all the areas. Blocking work runs on workers that hold copies and never touch the
 * screen; their callbacks check a QPointer first, as the screen may be gone by then. Most user
 * actions pass through executarAcao(), which reports its end with acaoConcluida: empty text for
 * success, the error otherwise.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/escopo_de_operacao.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/sync_holder.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_diagnostico_dialog.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_pecas.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/empresa/portas_dos_dados.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

using namespace SincronizacaoPecas;

namespace {

// The three loads of the tabs, taken together on a worker.
struct CargaAbasSinc {
  // The worker fills the whole struct and the callback moves it into the screen's fields in one
  // go, so a redraw never sees the lists of two different loads mixed.
  QList<QVariantMap> pendencias;
  QList<QVariantMap> enviados;
  QList<QVariantMap> conflitos;
  QList<QVariantMap> titulosAMaior;
  BootstrapDiagnosticInfo diagnostico;
};

}  // namespace

SincronizacaoScreen::SincronizacaoScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("SincronizacaoScreen"));
  sync_ = deps_.sync;
  // With a parent and no injected service, sync_ stays null until the first show. retrato() then
  // answers a default snapshot, which lets the redraw at the end of this constructor work.
  if (!sync_ && !parent) sync_ = &SyncService::instance();  // re-resolved from the main layout when shown

  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("corpoSincronizacao"));
  corpo->setStyleSheet(QStringLiteral("QWidget#corpoSincronizacao{background:#F8FAFC;}"));
  auto* col = new QVBoxLayout(corpo);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(16);

  kpis_ = new QWidget;
  kpis_->setObjectName(QStringLiteral("linhaKpis"));
  auto* kl = new QHBoxLayout(kpis_);
  kl->setContentsMargins(0, 0, 0, 0);
  kl->setSpacing(12);
  col->addWidget(kpis_);

  auto* meio = new QHBoxLayout;
  meio->setSpacing(16);
  etapas_ = cartaoSinc(QStringLiteral("cartaoEtapas"));
  // The layout belongs to the card and is reached later through layout(). It has to exist:
  // esvaziarSinc() and mostrarSinc() do nothing on a widget without one.
  new QVBoxLayout(etapas_);
  acao_ = cartaoSinc(QStringLiteral("cartaoAcao"));
  new QVBoxLayout(acao_);
  meio->addWidget(etapas_, 3);  // the step bar slightly wider
  meio->addWidget(acao_, 2);
  col->addLayout(meio);

  auto* baixo = new QHBoxLayout;
  baixo->setSpacing(16);
  auto* abas = cartaoSinc(QStringLiteral("cartaoAbas"));
  auto* al = new QVBoxLayout(abas);
  al->setContentsMargins(16, 12, 16, 16);
  al->setSpacing(12);
  auto* rolagemAbas = new QScrollArea;
  rolagemAbas->setFrameShape(QFrame::NoFrame);
  rolagemAbas->setWidgetResizable(true);
  rolagemAbas->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  rolagemAbas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is fixed because only sideways scrolling is allowed: on a narrow window the tab
  // buttons scroll instead of widening the page.
  rolagemAbas->setFixedHeight(46);
  rolagemAbas->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  barraAbas_ = new QWidget;
  barraAbas_->setObjectName(QStringLiteral("barraAbas"));
  barraAbas_->setStyleSheet(QStringLiteral("QWidget#barraAbas{background:transparent;}"));
  auto* bl = new QHBoxLayout(barraAbas_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(6);
  rolagemAbas->setWidget(barraAbas_);
  al->addWidget(rolagemAbas);
  pilhaAbas_ = new QWidget;
  auto* pl = new QVBoxLayout(pilhaAbas_);
  pl->setContentsMargins(0, 0, 0, 0);
  // The tables tab is built once and kept, while abaDinamica_ is a separate, empty container
  // beside it.
  abaTabelas_ = construirAbaTabelas();
  pl->addWidget(abaTabelas_);
  abaDinamica_ = new QWidget;
  abaDinamica_->setObjectName(QStringLiteral("abaConteudo"));
  auto* dl = new QVBoxLayout(abaDinamica_);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setAlignment(Qt::AlignTop);
  pl->addWidget(abaDinamica_);
  // An explicit hide, because otherwise the child would appear together with its parent.
  abaDinamica_->hide();
  al->addWidget(pilhaAbas_);
  al->addStretch();
  // Top alignment keeps the tabs card at its own height when the right column is taller.
  baixo->addWidget(abas, 2, Qt::AlignTop);

  auto* direita = new QVBoxLayout;
  direita->setSpacing(16);
  auto* logs = cartaoSinc(QStringLiteral("cartaoLogs"));
  // Maximum stops the card from growing beyond its size hint; the spare height goes to the stretch
  // at the end of the column.
  logs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* ll = new QVBoxLayout(logs);
  ll->setContentsMargins(16, 12, 16, 16);
  auto* topoLogs = new QHBoxLayout;
  topoLogs->addWidget(
      rotuloSinc(QStringLiteral("Logs da sincronização"), QStringLiteral("font-weight:700;font-size:14px;")));
  topoLogs->addStretch();
  // Capturing `this` is enough here, since the button is a descendant of the screen and is
  // destroyed with it.
  auto* limpar =
      AppButton::ghost(QStringLiteral("delete_sweep"), QStringLiteral("Limpar logs"), [this] { limparLogs(); });
  limpar->setObjectName(QStringLiteral("botaoLimparLogs"));
  limpar->setForegroundColor(corSinc(SincronizacaoModelo::Tom::vermelho));
  limpar->setButtonSize(AppButtonSize::small);
  topoLogs->addWidget(limpar);
  ll->addLayout(topoLogs);
  listaLogs_ = new QListWidget;
  listaLogs_->setObjectName(QStringLiteral("listaLogs"));
  listaLogs_->setFixedHeight(260);
  listaLogs_->setWordWrap(true);
  listaLogs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listaLogs_->setResizeMode(QListView::Adjust);
  // The list is for reading only: no selection and no focus, so Tab passes it by.
  listaLogs_->setSelectionMode(QAbstractItemView::NoSelection);
  listaLogs_->setFocusPolicy(Qt::NoFocus);
  listaLogs_->setStyleSheet(
      QStringLiteral("QListWidget{border:none;background:transparent;font-size:12px;color:#334155;}"
                     "QListWidget::item{padding:3px 0;border-bottom:1px solid #F1F5F9;}"));
  ll->addWidget(listaLogs_);
  direita->addWidget(logs);
  resumo_ = cartaoSinc(QStringLiteral("cartaoResumo"));
  resumo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  new QVBoxLayout(resumo_);
  direita->addWidget(resumo_);
  direita->addStretch();
  baixo->addLayout(direita, 1);
  col->addLayout(baixo);
  col->addStretch();

  auto* rolagem = new QScrollArea;
  rolagem->setObjectName(QStringLiteral("rolagemSincronizacao"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(corpo);

  auto* pagina = new AppPage(construirCabecalho(), nullptr, rolagem);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(pagina);
  // Called directly, not scheduled, so the page has its empty state before it is first shown. It
  // must stay last, as it uses widgets created above, the header's button included.
  redesenhar();
}

SincronizacaoScreen::~SincronizacaoScreen() = default;

AppPageHeader* SincronizacaoScreen::construirCabecalho() {
  auto* instalacao =
      AppButton::secondary(QStringLiteral("Diagnóstico de Instalação"), [this] { exibirDialogBootstrap(); });
  instalacao->setObjectName(QStringLiteral("botaoDiagnosticoInstalacao"));
  instalacao->setIconName(QStringLiteral("fact_check"));
  // Kept in a field because redesenhar() switches its label and loading state while a diagnostic
  // runs.
  botaoDiagnostico_ =
      AppButton::secondary(QStringLiteral("Configurações de Sincronização"), [this] { rodarDiagnosticoCompleto(); });
  botaoDiagnostico_->setObjectName(QStringLiteral("botaoDiagnosticoIntegridade"));
  botaoDiagnostico_->setIconName(QStringLiteral("settings"));
  botaoDiagnostico_->setLoadingLabel(QStringLiteral("Verificando..."));
  AppPageHeader::Options o;
  o.title = QStringLiteral("Sincronização de Dados");
  o.subtitle = QStringLiteral("Configurações > Sincronização de Dados");
  // read at press time: the main layout's back action is found only once the screen is shown
  o.onBack = [this] {
    if (deps_.onVoltar) deps_.onVoltar();
  };
  o.extraActions = {instalacao, botaoDiagnostico_};
  return new AppPageHeader(o);
}

// Qt sends a show event each time the screen reappears. aberto_ limits the opening work to the
// first one; without it the signals would be connected again and each notice handled twice.
void SincronizacaoScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (aberto_) return;
  aberto_ = true;
  // Must come before aoAbrir(), which hands sync_ to its workers without a null check.
  resolverDependencias();
  // after the first frame, as the page shows its empty state first
  QPointer<SincronizacaoScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->aoAbrir();
  });
}

// Fills what the caller did not inject: first from the main layout's registry, then from a
// fallback. It waits for the first show because the main layout is found by walking up the
// parents, which need not be in place during construction.
void SincronizacaoScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    // Tests the injected dependency, not sync_: the constructor may have put the global instance
    // there, and the registry's service has to replace it.
    if (!deps_.sync)
      if (auto* holder = layout->registry()->as<SyncHolder>(HolderId::syncService)) sync_ = &holder->service();
    if (!deps_.configuracoes)
      deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!deps_.financeiro) deps_.financeiro = layout->registry()->as<FinanceiroProvider>(HolderId::financeiro);
  }
  // From here on sync_ is not null, which the connect below relies on.
  if (!sync_) sync_ = &SyncService::instance();
  if (!deps_.configuracoes) {
    // shown outside a main layout: a settings holder of its own for the settings tab
    auto* proprio = new ConfiguracaoProvider({}, this);
    proprio->carregarConfiguracoes();
    deps_.configuracoes = proprio;
  }
  if (!deps_.onVoltar && layout) {
    // The closure is stored and runs at a later press, so it holds the layout weakly and does
    // nothing once that is gone.
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
  if (!deps_.diagnosticoBootstrap)
    deps_.diagnosticoBootstrap = [] { return SyncBootstrapService::instance().obterDiagnosticoBootstrap(); };
  // A notice emitted on a worker thread is queued to the screen's thread, so agendarRedesenho()
  // can use a plain flag without a lock.
  connect(sync_, &SyncService::changed, this, &SincronizacaoScreen::agendarRedesenho);
  if (deps_.configuracoes)
    connect(deps_.configuracoes.data(), &AppStateHolder::changed, this, &SincronizacaoScreen::agendarRedesenho);
}

void SincronizacaoScreen::aoAbrir() {
  // three loads, none waiting for the others; each notice of the service redraws the page
  SyncService* sync = sync_;
  runInBackground<bool>(
      this,
      [sync] {
        sync->carregarContagens();
        return true;
      },
      [](bool, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[SYNC] Contagens não carregadas: ") + describeException(erro));
      });
  runInBackground<bool>(
      this,
      [sync] {
        sync->carregarLogsPersistidos();
        return true;
      },
      [](bool, std::exception_ptr) {});
  carregarDadosAbas();
}

SincronizacaoModelo::Retrato SincronizacaoScreen::retrato() const {
  // Taken once for each redraw, so that cards, steps, tabs and logs agree with each other even
  // while a cycle is moving on.
  return sync_ ? SincronizacaoModelo::Retrato::de(*sync_) : SincronizacaoModelo::Retrato{};
}

// Reads the tabs' lists and the bootstrap diagnostic on a worker. It runs on opening, on choosing
// tab 1 or 3 and after actions; loads may overlap. Without a service it returns at once and
// dadosAbasCarregados is not emitted.
void SincronizacaoScreen::carregarDadosAbas() {
  if (!sync_) return;
  carregandoAbas_ = true;
  agendarRedesenho();
  SyncService* sync = sync_;
  // Copied before the worker starts, so that the worker does not read deps_. The fallback serves a
  // call made before resolverDependencias() has run.
  auto diagnostico =
      deps_.diagnosticoBootstrap ? deps_.diagnosticoBootstrap : std::function<BootstrapDiagnosticInfo()>([] {
        return SyncBootstrapService::instance().obterDiagnosticoBootstrap();
      });
  QPointer<SincronizacaoScreen> self(this);
  runInBackground<CargaAbasSinc>(
      this,
      [sync, diagnostico] {
        CargaAbasSinc c;
        c.pendencias = sync->obterPendenciasDetalhadas();
        c.enviados = sync->obterDadosEnviadosRecentes();
        c.conflitos = sync->obterConflitosCampos();
        c.titulosAMaior = sync->obterTitulosPagosAMaior();
        // the tab's count and the action card read the service's counts: as the lists just read
        sync->atualizarContadorPendentes();
        c.diagnostico = diagnostico();
        return c;
      },
      [self](CargaAbasSinc c, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // the loaders answer empty lists and an error diagnostic instead of throwing
          Log::warn(QStringLiteral("[SYNC] Dados das abas não carregados: ") + describeException(erro));
          // The lists of the previous load stay on the screen; only the loading mark is taken
          // away, and dadosAbasCarregados is not emitted.
          self->carregandoAbas_ = false;
          self->agendarRedesenho();
          return;
        }
        // the last load to finish wins
        self->pendencias_ = std::move(c.pendencias);
        self->dadosEnviados_ = std::move(c.enviados);
        self->conflitosCampos_ = std::move(c.conflitos);
        self->titulosAMaior_ = std::move(c.titulosAMaior);
        self->diagnosticoBootstrap_ = std::move(c.diagnostico);
        // Goes up by one for each load that is stored, so new data can be told from old without
        // comparing the lists.
        ++self->geracaoDados_;
        self->carregandoAbas_ = false;
        self->agendarRedesenho();
        emit self->dadosAbasCarregados();
      });
}

// Runs `trabalho` on a worker. A non-empty `ato` names an act that needs the company management
// right, and a refusal ends here before any work starts. With `recarregar` the tabs are read again
// after success. While the screen lives, each way out emits acaoConcluida.
void SincronizacaoScreen::executarAcao(std::function<void()> trabalho, bool recarregar, const QString& ato) {
  QStringList direitos;
  if (!ato.isEmpty()) {
    try {
      // asked here, as the user is stored now; the worker opens the act granted
      const GuardaDeAcesso::Resultado concedido = GuardaDeAcesso::exigirGestaoDaEmpresa(ato);
      // A non-empty list also serves as the sign, inside the worker, that a granted scope has to
      // be opened.
      direitos << QStringLiteral("COMPANY_MANAGE");
    } catch (const std::exception&) {
      const QString texto = describeException(std::current_exception());
      Log::warn(QStringLiteral("[SYNC] Ação da tela de sincronização recusada: ") + texto);
      AppToast::error(this, texto);
      emit acaoConcluida(texto);
      return;
    }
  }
  QPointer<SincronizacaoScreen> self(this);
  runInBackground<bool>(
      this,
      [trabalho = std::move(trabalho), direitos, ato] {
        // Declared outside the `if` so that the scope stays open during trabalho(); it closes when
        // the lambda ends, by an exception too.
        std::optional<EscopoDeOperacao> escopo;
        if (!direitos.isEmpty()) escopo.emplace(EscopoDeOperacao::concedido(direitos, ato));
        trabalho();
        return true;
      },
      [self, recarregar](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // the queue stays as it was: say so instead of a silent list
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[SYNC] Ação da tela de sincronização falhou: ") + texto);
          AppToast::error(self, QStringLiteral("Não foi possível concluir a operação na fila de sincronização."),
                          texto);
          emit self->acaoConcluida(texto);
          return;
        }
        // The reload only starts here: acaoConcluida comes before the fresh lists, whose arrival
        // dadosAbasCarregados announces.
        if (recarregar) self->carregarDadosAbas();
        emit self->acaoConcluida({});
      });
}

// ---- actions ----------------------------------------------------------------------------

void SincronizacaoScreen::selecionarAba(int indice) {
  abaSelecionada_ = indice;
  agendarRedesenho();
  // These two tabs read their data again each time they are chosen; the others show what is
  // already held. The redraw asked for above and the one the load asks for merge into one.
  if (indice == 1 || indice == 3) carregarDadosAbas();
}

void SincronizacaoScreen::verMais() {
  abaSelecionada_ = 0;
  agendarRedesenho();
}

// A cycle, or one from cursor zero, asks no right: it writes nothing of the user's own, only the
// program's sync under its own named operations (the cursor reset included).
void SincronizacaoScreen::sincronizarAgora() {
  // A press during a cycle is dropped without emitting acaoConcluida.
  if (!sync_ || sync_->sincronizando()) return;
  SyncService* sync = sync_;
  executarAcao([sync] {
    // a cycle already running (the timer's) is waited for instead of a second one
    sync->sincronizarCompleto();
    sync->aguardarCiclo();
  });
}

void SincronizacaoScreen::baixarTodosOsDados() {
  if (!sync_ || sync_->sincronizando()) return;
  QPointer<SincronizacaoScreen> self(this);
  auto* d = AppConfirmDialog::show(
      this, QStringLiteral("Baixar todos os dados"),
      QStringLiteral("Isso irá resetar o cursor de sincronização e baixar TODOS os dados do servidor (vendas, "
                     "produtos, clientes, etc.).\n\nUse quando o banco local estiver vazio ou desatualizado."),
      QStringLiteral("Baixar tudo"), [self](bool confirmado) {
        // The first attempt goes without credentials; they are asked for only if that attempt is
        // refused.
        if (confirmado && self) self->baixarTudoCom(std::nullopt);
      });
  if (d) d->setObjectName(QStringLiteral("dialogoBaixarTudo"));
}

// Downloads everything from cursor zero, in up to two rounds. The first call has no `admin`; if it
// is refused, the administrator is asked and the method calls itself with the credentials given. A
// refusal of that second round is shown as an error, so the question is not repeated endlessly.
void SincronizacaoScreen::baixarTudoCom(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) {
  // Checked again because a cycle may have started while a dialog was open.
  if (!sync_ || sync_->sincronizando()) return;
  SyncService* sync = sync_;
  QPointer<SincronizacaoScreen> self(this);
  runInBackground<bool>(
      this,
      [sync, admin] {
        sync->sincronizacaoCompletaDesdeZero(admin);
        sync->aguardarCiclo();
        return true;
      },
      [self, admin](bool, std::exception_ptr erro) {
        if (!self) return;
        // A refusal is told apart from other failures before the general error branch, as it alone
        // can lead to the administrator's dialog.
        if (const std::optional<QString> recusa = recusaDaLiberacao(erro)) {
          Log::warn(QStringLiteral("[SYNC] Baixar todos os dados recusado: ") + *recusa);
          // the server answers for another company: its data only under the administrator's release
          if (!admin) {
            pedirAdministrador(self, PortasDosDados::descricao(PortasDosDados::Porta::baixarTudo).ato,
                               [self](std::optional<LiberacaoDoAdministrador::Credenciais> dado) {
                                 if (!self) return;
                                 if (!dado) {
                                   // The dialog was closed without credentials: the action still
                                   // ends with a message, so whoever waits for acaoConcluida is
                                   // not left hanging.
                                   emit self->acaoConcluida(LiberacaoDoAdministrador::mensagemPedido(
                                       PortasDosDados::descricao(PortasDosDados::Porta::baixarTudo).ato));
                                   return;
                                 }
                                 self->baixarTudoCom(dado);
                               });
            return;
          }
          AppToast::error(self, *recusa);
          emit self->acaoConcluida(*recusa);
          return;
        }
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[SYNC] Baixar todos os dados falhou: ") + texto);
          AppToast::error(self, QStringLiteral("Não foi possível baixar todos os dados."), texto);
          emit self->acaoConcluida(texto);
          return;
        }
        self->carregarDadosAbas();
        emit self->acaoConcluida({});
      });
}

void SincronizacaoScreen::reprocessarPendencia(const QString& id) {
  if (!sync_) return;
  SyncService* sync = sync_;
  executarAcao(
      [sync, id] {
        sync->reprocessarPendencia(id);
        // Waiting for the cycle here means the reload that follows shows the entry's outcome, not
        // its state halfway through.
        sync->aguardarCiclo();
      },
      true, QStringLiteral("reprocessar uma pendência da sincronização"));
}

void SincronizacaoScreen::descartarPendencia(const QString& id) {
  if (!sync_) return;
  SyncService* sync = sync_;
  // No wait for a cycle, unlike reprocessing: the work is the removal itself, and the reload then
  // reads the lists without it.
  executarAcao([sync, id] { sync->excluirPendencia(id); }, true,
               QStringLiteral("descartar uma pendência da sincronização"));
}

void SincronizacaoScreen::dispensarConflitoCampo(const QString& id) {
  if (!sync_) return;
  SyncService* sync = sync_;
  executarAcao([sync, id] { sync->dispensarConflitoCampo(id); }, true,
               QStringLiteral("dispensar um conflito de campo da sincronização"));
}

void SincronizacaoScreen::reprocessarTodas() {
  if (!sync_) return;
  SyncService* sync = sync_;
  executarAcao(
      [sync] {
        sync->reprocessarTodasPendencias();
        sync->aguardarCiclo();
      },
      true, QStringLiteral("reprocessar as pendências da sincronização"));
}

void SincronizacaoScreen::forcarSincronizacao() {
  if (!sync_) return;
  // started, not awaited: the outcome shows in the KPIs, the step bar and the log
  sync_->sincronizarCompleto();
}

void SincronizacaoScreen::limparLogs() {
  if (!sync_) return;
  SyncService* sync = sync_;
  // No reload of the tabs: the log lines are not among the data carregarDadosAbas() reads.
  executarAcao([sync] { sync->limparLogs(); }, false, QStringLiteral("limpar os logs da sincronização"));
}

void SincronizacaoScreen::rodarDiagnosticoCompleto() {
  if (diagnosticando_) return;
  QPointer<SincronizacaoScreen> self(this);
  // The diagnostic reports its own start and end through this callback. diagnosticando_ is set
  // only here, so a runner has to call it with true to block a second press and with false to
  // release the button.
  auto andamento = [self](bool emAndamento) {
    if (!self) return;
    self->diagnosticando_ = emAndamento;
    self->agendarRedesenho();
  };
  if (deps_.rodarDiagnostico)
    deps_.rodarDiagnostico(this, andamento);
  else
    SincronizacaoDiagnostico::_rodarDiagnosticoCompleto(this, andamento);
}

QStringList SincronizacaoScreen::linhasLogMostradas() const {
  QStringList out;
  // Rows with a true UserRole are not log lines and are left out; a row without that role reads as
  // false and is included.
  for (int i = 0; i < listaLogs_->count(); ++i)
    if (!listaLogs_->item(i)->data(Qt::UserRole).toBool()) out << listaLogs_->item(i)->text();
  return out;
}

// ---- drawing ----------------------------------------------------------------------------

void SincronizacaoScreen::agendarRedesenho() {
  // With five notices in one turn of the event loop, the first sets the timer, the other four
  // return here, and the page is drawn once.
  if (redesenhoAgendado_) return;
  redesenhoAgendado_ = true;
  // notices come in bursts during a cycle: one redraw for each burst
  QPointer<SincronizacaoScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before drawing, so that a notice raised during the redraw schedules another one
    // instead of being lost.
    self->redesenhoAgendado_ = false;
    self->redesenhar();
  });
}

// Draws all the areas from one snapshot. It must run on the GUI thread; apart from the
// constructor, changes reach it through agendarRedesenho().
void SincronizacaoScreen::redesenhar() {
  const SincronizacaoModelo::Retrato r = retrato();
  // each setter of the button lays it out again: only when the state changed
  const QString chaveBotao = diagnosticando_ ? QStringLiteral("1") : QStringLiteral("0");
  // Compares with the state last applied: "0" to "1" starts the loading look, "1" to "0" restores
  // the label, and redraws in between leave the button alone.
  if (botaoDiagnostico_ && chaveBotao != chaveBotaoDiagnostico_) {
    chaveBotaoDiagnostico_ = chaveBotao;
    botaoDiagnostico_->setLoading(diagnosticando_);
    botaoDiagnostico_->setLabel(diagnosticando_ ? QStringLiteral("Verificando...")
                                                : QStringLiteral("Configurações de Sincronização"));
  }
  desenharKpis(r);
  desenharEtapasEAcao(r);
  desenharAbas(r);
  desenharConteudoAba(r);
  desenharLogs(r);
  desenharResumo(r);
}
