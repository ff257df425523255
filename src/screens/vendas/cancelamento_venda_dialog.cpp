/*
 * Runs the dialog that cancels a sale: it loads a reversal plan, takes the reason and the
 * authorization, runs the plan and shows the outcome. Loading, running and printing go through
 * runInBackground, with progress events queued back to the application's thread. The state lives
 * in the members, and redesenhar() rebuilds the whole card from them after a change, so a method
 * sets its flags first and redraws last. The stage moves from confirmacao to executando to
 * concluido and does not go back. The outside calls sit in deps_, where completarDeps() fills
 * whatever the caller left empty. However the dialog ends, the caller's callback is run once.
 */
#include "screens/vendas/cancelamento_venda_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/theme/font_catalog.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/produto_provider.h"
#include "providers/venda_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/module_access.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/printing/impressao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

// The one reason that needs free text. The same constant closes the list in motivos() and is
// compared in escolherMotivo(), confirmar(), iniciarExecucao() and vistaConfirmacao(), so the text
// can change here without breaking those tests.
const QString kCvdOutro = QStringLiteral("Outro");

// The css argument must end with a semicolon, because two more declarations are appended straight
// after it. Plain text format makes sale data and exception messages appear literally, even when
// they contain something that looks like HTML. Wrapping is on by default; badges and the fiscal
// key turn it off again.
QLabel* cvdRotulo(const QString& texto, const QString& css, QWidget* pai = nullptr) {
  auto* l = new QLabel(texto, pai);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(css + QStringLiteral("background:transparent;border:none;"));
  return l;
}

// The icon is a text label in the icon font, so tamanho is a font size and the colour is the text
// colour of the style sheet.
QLabel* cvdIcone(const QString& nome, int tamanho, const QString& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(cor));
  return l;
}

// The layout the page that opened the dialog lives in. The dialog itself hangs on the top
// window, which holds the layout rather than sits inside it.
AppStateRegistry* cvdRegistro(QWidget* contexto) {
  // The walk begins at the context itself, so a MainLayout passed directly is found too. The first
  // one met ends the search, even if its registry is null.
  for (QWidget* p = contexto; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  // Reached when no ancestor is a MainLayout, for example when the context is the top window. Here
  // layouts without a registry are passed over.
  if (QWidget* janela = contexto ? contexto->window() : nullptr)
    for (auto* layout : janela->findChildren<MainLayout*>())
      if (layout->registry()) return layout->registry();
  // A null registry is a legal answer: the defaults that read providers in completarDeps() test
  // for it before use.
  return nullptr;
}

// Copies the seven fields that the terminal's user has in common with the model; everything else
// in UsuarioModel keeps its default value. Used for both the operator and the supervisor of a run.
UsuarioModel cvdUsuario(const UsuarioDoTerminal& u) {
  UsuarioModel m;
  m.id = u.id;
  m.nome = u.nome;
  m.login = u.login;
  m.cargo = u.cargo;
  m.isAdmin = u.isAdmin;
  m.ativo = u.ativo;
  return m;
}

// Icon name and colour of a step's status. Both stay empty for a running step, which is drawn with
// a spinner instead.
struct CvdMarca {
  QString icone;
  QString cor;
};

// vistaProgresso() tests for RUNNING before it asks for a mark, so the empty pair returned for
// that status is not drawn. The switch has no default, which lets a compiler warn when a status is
// added to the enum and forgotten here.
CvdMarca cvdMarca(StatusEtapaCancelamentoVenda s) {
  switch (s) {
    case StatusEtapaCancelamentoVenda::PENDING:
      return {QStringLiteral("radio_button_unchecked"), QStringLiteral("#94A3B8")};
    case StatusEtapaCancelamentoVenda::RUNNING:
      return {};
    case StatusEtapaCancelamentoVenda::SUCCESS:
      return {QStringLiteral("check_circle"), QStringLiteral("#16A34A")};
    case StatusEtapaCancelamentoVenda::FAILED:
      return {QStringLiteral("cancel"), QStringLiteral("#DC2626")};
    case StatusEtapaCancelamentoVenda::TIMEOUT_UNKNOWN:
      return {QStringLiteral("help"), QStringLiteral("#D97706")};
    case StatusEtapaCancelamentoVenda::SKIPPED:
      return {QStringLiteral("remove_circle"), QStringLiteral("#94A3B8")};
  }
  return {};
}

}  // namespace

// The texts are values as well as labels: escolherMotivo() accepts a reason only if it is in this
// list, and iniciarExecucao() sends the chosen text as reasonCode. Rewording an entry therefore
// changes what a run receives. The first entry is preselected by the constructor, so the list must
// not be empty.
const QStringList& ModalCancelamentoVendaDialog::motivos() {
  static const QStringList m = {QStringLiteral("Venda lançada incorretamente"),
                                QStringLiteral("Cliente desistiu"),
                                QStringLiteral("Pagamento incorreto"),
                                QStringLiteral("Duplicidade"),
                                QStringLiteral("Erro operacional"),
                                kCvdOutro};
  return m;
}

QString ModalCancelamentoVendaDialog::rotuloTipo(TipoEtapaCancelamentoVenda tipo) {
  switch (tipo) {
    case TipoEtapaCancelamentoVenda::VALIDATION:
      return QStringLiteral("Validação da Operação");
    case TipoEtapaCancelamentoVenda::PAYMENT_CANCEL:
      return QStringLiteral("Cancelamento de Cobrança");
    case TipoEtapaCancelamentoVenda::PAYMENT_REFUND:
      return QStringLiteral("Estorno de Pagamento");
    case TipoEtapaCancelamentoVenda::FISCAL_CANCEL:
      return QStringLiteral("Cancelamento Fiscal SEFAZ");
    case TipoEtapaCancelamentoVenda::STOCK_REVERSAL:
      return QStringLiteral("Reversão de Estoque");
    case TipoEtapaCancelamentoVenda::CASH_REVERSAL:
      return QStringLiteral("Reversão de Caixa");
    case TipoEtapaCancelamentoVenda::RECEIVABLES_REVERSAL:
      return QStringLiteral("Reversão Financeira");
    case TipoEtapaCancelamentoVenda::AUDIT:
      return QStringLiteral("Auditoria e Finalização");
  }
  return {};
}

// Serves both the "Executando" line, in brackets after the step's type, and the tooltip of each
// step in vistaProgresso(). A value outside the enum gives an empty string.
QString ModalCancelamentoVendaDialog::rotuloStatus(StatusEtapaCancelamentoVenda status) {
  switch (status) {
    case StatusEtapaCancelamentoVenda::PENDING:
      return QStringLiteral("Aguardando");
    case StatusEtapaCancelamentoVenda::RUNNING:
      return QStringLiteral("Em execução");
    case StatusEtapaCancelamentoVenda::SUCCESS:
      return QStringLiteral("Concluído");
    case StatusEtapaCancelamentoVenda::FAILED:
      return QStringLiteral("Falhou");
    case StatusEtapaCancelamentoVenda::TIMEOUT_UNKNOWN:
      return QStringLiteral("Status incerto (Timeout)");
    case StatusEtapaCancelamentoVenda::SKIPPED:
      return QStringLiteral("Não aplicável");
  }
  return {};
}

// Returns while the plan is still being built in the background, so the caller gets a dialog whose
// confirm button is not yet usable. The answer arrives through concluido: true from voltarAoPdv(),
// false from fechar() or from the destructor.
ModalCancelamentoVendaDialog* ModalCancelamentoVendaDialog::abrir(QWidget* context, const VendaModel& venda,
                                                                  std::function<void(bool)> concluido,
                                                                  CancelamentoVendaDialogDeps deps) {
  auto* d = new ModalCancelamentoVendaDialog(context, venda, std::move(concluido), std::move(deps));
  d->openOver();
  d->carregarPlano();
  return d;
}

ModalCancelamentoVendaDialog::ModalCancelamentoVendaDialog(QWidget* context, const VendaModel& venda,
                                                           std::function<void(bool)> concluido,
                                                           CancelamentoVendaDialogDeps deps)
    : AppOverlayDialog(context, 0.55, false),
      venda_(venda),
      concluido_(std::move(concluido)),
      deps_(std::move(deps)),
      motivo_(motivos().first()),
      ouvindo_(std::make_shared<std::atomic<bool>>(true)) {
  setObjectName(QStringLiteral("ModalCancelamentoVendaDialog"));
  // Must come before anything that reads deps_: carregarPlano(), which abrir() calls next, copies
  // montarPlano and runs it without testing whether it is set.
  completarDeps(context);
  setCardMaxWidth(820);
  card()->setMaximumHeight(700);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:16px;}"));
  // The layout has to exist before the first redesenhar(), which returns at once while raiz_ is
  // null. Margins and spacing are zero so that header and footer reach the card's edges; each
  // section sets its own margins.
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  redesenhar();
}

// Covers a dialog destroyed without passing through encerrar(), for instance together with its
// parent window. The flag tells a running listener to stop posting, and the caller still gets its
// answer, false. After encerrar() the second line does nothing, so the callback does not run
// twice.
ModalCancelamentoVendaDialog::~ModalCancelamentoVendaDialog() {
  ouvindo_->store(false);
  if (!encerrado_ && concluido_) concluido_(false);
}

// Fills only the functions the caller left empty, so a caller can replace one and keep the rest.
// Several defaults capture the registry as a raw pointer, which must stay valid as long as the
// dialog can call them.
void ModalCancelamentoVendaDialog::completarDeps(QWidget* contexto) {
  AppStateRegistry* registro = cvdRegistro(contexto);
  // This function and executar are called from background work, so a replacement must not touch
  // widgets.
  if (!deps_.montarPlano)
    deps_.montarPlano = [](const QString& id, bool emDinheiro) {
      return CancellationOrchestrator::instance().montarPlanoCancelamento(id, emDinheiro);
    };
  if (!deps_.executar)
    deps_.executar = [](const PedidoCancelamentoVenda& p, const CancellationOrchestrator::Ouvinte& ouvinte) {
      return CancellationOrchestrator::instance().executarCancelamento(
          p.caixaAbertoId, p.plano, p.reasonCode, p.reasonDescription, p.operador, p.supervisor, ouvinte);
    };
  if (!deps_.usuarioAtual) deps_.usuarioAtual = [registro] { return ModuleAccess(registro).usuarioAtual(); };
  if (!deps_.temPermissaoAcao)
    deps_.temPermissaoAcao = [registro](const QString& id, const QString& acao) {
      return ModuleAccess(registro).temPermissaoAcao(id, acao);
    };
  if (!deps_.recusaDoPlano)
    deps_.recusaDoPlano = [](const CancellationPlan& p) { return CancellationOrchestrator::instance().recusa(p); };
  if (!deps_.pedirSupervisor)
    deps_.pedirSupervisor = [registro](QWidget* contexto, const QString& mensagem, const QString& titulo,
                                       const QString& acao,
                                       std::function<void(std::optional<UsuarioDoTerminal>)> done) {
      solicitarAutorizacaoSuperior(contexto, ModuleAccess(registro), mensagem, titulo, acao, std::move(done));
    };
  // Gives an id only for a session that is present and open. Without a registry, a provider, a
  // current session or an open state the answer is nullopt, which the confirmation page shows as
  // waiting for a drawer to be opened.
  if (!deps_.caixaAbertoId)
    deps_.caixaAbertoId = [registro]() -> std::optional<QString> {
      auto* caixa = registro ? registro->as<CaixaProvider>(HolderId::caixa) : nullptr;
      if (!caixa || !caixa->caixaAtual() || !caixa->isCaixaAberto()) return std::nullopt;
      return caixa->caixaAtual()->id;
    };
  if (!deps_.rotuloGaveta)
    deps_.rotuloGaveta = [](const QString& caixaId) {
      OutboxNulo semFila;
      return CaixaRepository(nullptr, semFila).rotuloGaveta(caixaId);
    };
  if (!deps_.imprimirComprovante) {
    // The printer settings are read once, here, and captured by value, because imprimir() calls
    // the function from background work where the provider should not be read. Settings changed
    // while the dialog is open do not reach its receipt. Without a provider the default settings
    // are used.
    ConfiguracaoImpressao config;
    if (auto* cfg = registro ? registro->as<ConfiguracaoProvider>(HolderId::configuracao) : nullptr)
      config = cfg->paraImpressao();
    deps_.imprimirComprovante = [config](const CancelamentoVendaModel& c, const VendaModel& venda) {
      // The receipt is built from the record of the run, not from the plan, so it lists every step
      // with the status it had in the last event received.
      ResumoCancelamentoVenda r;
      r.motivo = c.reasonDescription;
      r.solicitadoPor = c.requestedBy;
      r.autorizadoPor = c.authorizedBy;
      r.iniciadoEm = c.startedAt;
      for (const CancelamentoVendaEtapaModel& e : c.steps)
        r.etapas.append({e.description, CancelamentoVendaTexto::nome(e.status)});
      const QString texto = ImpressaoService::gerarTextoComprovanteCancelamentoVenda(r, config, venda);
      return ImpressaoService::instance().imprimirCupom(texto, config.impressoraNome).sucesso();
    };
  }
  // Called by voltarAoPdv() to bring the cash, product and sale data held by the providers up to
  // date after a run. Without a registry there is nothing to reload.
  if (!deps_.recarregar)
    deps_.recarregar = [registro] {
      if (!registro) return;
      if (auto* caixa = registro->as<CaixaProvider>(HolderId::caixa)) caixa->carregarCaixaAberto();
      if (auto* produtos = registro->as<ProdutoProvider>(HolderId::produto)) produtos->carregarProdutos();
      if (auto* vendas = registro->as<VendaProvider>(HolderId::venda)) {
        vendas->carregarVendas();
        vendas->carregarDevolucoes();
      }
      // the cancellation changed the sale's receivables
      // (a holder not created yet loads them when first shown)
      if (auto* financeiro = qobject_cast<FinanceiroProvider*>(registro->existing(HolderId::financeiro)))
        financeiro->carregarContasReceber();
    };
}

// Used for the first load, for a retry from the error page and after a change of the refund
// choice. Clearing the old error matters as much as setting the flag: corpo() would otherwise
// return to the error page once loading ends.
void ModalCancelamentoVendaDialog::carregarPlano() {
  carregando_ = true;
  erroCarregamento_.clear();
  redesenhar();
  // The id, the function and the choice are copied into locals so that the background lambda
  // captures no pointer to the dialog and reads no member while the user interface may be changing
  // it.
  const QString id = venda_.id;
  auto montar = deps_.montarPlano;
  const bool emDinheiro = outrasEmDinheiro_;
  runInBackground<std::optional<CancellationPlan>>(
      this, [montar, id, emDinheiro]() -> std::optional<CancellationPlan> { return montar(id, emDinheiro); },
      [this](std::optional<CancellationPlan> plano, std::exception_ptr erro) {
        // Has to be cleared before redesenhar(), because corpo() looks at this flag first and
        // would keep drawing the spinner.
        carregando_ = false;
        if (erro) {
          // Only the message is kept. A non-empty text is what makes corpo() choose the error
          // page, and plano_ is left as it was.
          erroCarregamento_ = describeException(erro);
        } else {
          plano_ = std::move(plano);
        }
        redesenhar();
      });
}

// A text outside motivos() and a repeat of the current reason are both ignored, so a change signal
// without a real change costs no rebuild.
void ModalCancelamentoVendaDialog::escolherMotivo(const QString& motivo) {
  if (!motivos().contains(motivo) || motivo == motivo_) return;
  // True only when exactly one of the two reasons is "Outro". From "Duplicidade" to "Outro" it
  // compares true with false, and the page is rebuilt with the text area; from "Duplicidade" to
  // "Cliente desistiu" both sides are false, and only motivo_ changes.
  const bool descricaoMuda = (motivo == kCvdOutro) != (motivo_ == kCvdOutro);
  motivo_ = motivo;
  // the drop-down already shows the pick; rebuilt only for the description field, and then the
  // new drop-down takes the focus the old one had (a keyboard cashier goes on from it)
  if (!descricaoMuda) return;
  QWidget* foco = QApplication::focusWidget();
  // The focus sits on the combo inside the AppDropdown, so it is the parent that carries the
  // object name. The ancestor test keeps a widget of the same name in another window from
  // counting. This must be worked out before redesenhar(), which hides the old control and so
  // takes its focus away.
  const bool focoNoMotivo = foco && isAncestorOf(foco) && foco->parentWidget() &&
                            foco->parentWidget()->objectName() == QLatin1String("cancelamentoMotivo");
  redesenhar();
  if (!focoNoMotivo) return;
  // Right after a rebuild two drop-downs carry this name: the old one, hidden and waiting for
  // deletion, and the new one. The visibility test picks the new one.
  for (AppDropdown* a : findChildren<AppDropdown*>(QStringLiteral("cancelamentoMotivo")))
    if (a->isVisibleTo(this)) a->combo()->setFocus(Qt::OtherFocusReason);
}

// Does not redraw on purpose: it is called while the user types, and a rebuild would replace the
// text area under the cursor. The text is kept as typed; the trimming happens in confirmar() and
// iniciarExecucao().
void ModalCancelamentoVendaDialog::definirDescricao(const QString& descricao) { descricao_ = descricao; }

// The choice changes the plan itself, so it is not enough to redraw: the plan is dropped and built
// again with the new flag. During a run, or after one, the choice is ignored.
void ModalCancelamentoVendaDialog::escolherDevolucaoEmDinheiro(bool emDinheiro) {
  if (emDinheiro == outrasEmDinheiro_ || executando_ || etapa_ != ModalCancelamentoEtapa::confirmacao) return;
  outrasEmDinheiro_ = emDinheiro;
  plano_.reset();  // no confirmation on the plan of the other choice
  carregarPlano();
}

// Ends in one of three ways: a warning with the page unchanged, an immediate run, or a request for
// a supervisor. The first test repeats what the disabled button already prevents, since this
// method is also callable from outside the page, and it guarantees that *plano_ below is valid.
void ModalCancelamentoVendaDialog::confirmar() {
  if (executando_ || !plano_ || carregando_ || etapa_ != ModalCancelamentoEtapa::confirmacao) return;
  // Blanks do not count as a description: three spaces trim to an empty string and are refused
  // with the warning.
  if (motivo_ == kCvdOutro && descricao_.trimmed().isEmpty()) {
    AppToast::warning(this, QStringLiteral("Por favor, descreva o motivo do cancelamento."));
    return;
  }
  // The user is asked for at the moment of confirming, not when the dialog opens, so the operator
  // recorded is whoever is signed in now.
  const std::optional<UsuarioDoTerminal> usuario = deps_.usuarioAtual();
  if (!usuario) {
    AppToast::error(this, QStringLiteral("Nenhum usuário autenticado no PDV."));
    return;
  }
  const UsuarioModel operador = cvdUsuario(*usuario);
  // cancelling a whole sale is its own right: the returns right does not reach it; a refund
  // past the profile's ceiling needs a supervisor whose own ceiling covers it
  QString pedido = QStringLiteral("Autorização necessária para cancelamento da Venda #") + venda_.numeroVenda;
  // An administrator passes without the permission test and without the test of the plan. Another
  // user needs the "cancelar_venda" permission and also a plan that recusaDoPlano does not refuse;
  // failing either leads to the supervisor.
  if (usuario->isAdmin || deps_.temPermissaoAcao(usuario->id, QStringLiteral("cancelar_venda"))) {
    const std::optional<QString> recusa = usuario->isAdmin ? std::nullopt : deps_.recusaDoPlano(*plano_);
    if (!recusa) {
      iniciarExecucao(operador);
      return;
    }
    // Reached when the user has the permission but the plan was refused, so the supervisor reads
    // the amount and the reason instead of the general sentence. All three values go into one
    // arg() call, which replaces the markers in a single pass: a "%2" inside the sale number would
    // stay as text.
    pedido = QStringLiteral("o cancelamento da Venda #%1, que devolve %2 (%3)")
                 .arg(venda_.numeroVenda, CurrencyFormatter::formatCentavos(plano_->valorDevolvidoCentavos()),
                      GuardaDeAcesso::comoOracao(*recusa));
  }
  // The supervisor's answer comes later through a callback, by which time the dialog may have been
  // closed or destroyed. The guarded pointer covers destruction and encerrado_ covers a dialog
  // that is closed but still exists.
  QPointer<ModalCancelamentoVendaDialog> self(this);
  deps_.pedirSupervisor(this, pedido, QStringLiteral("Autorização de Cancelamento"), QStringLiteral("cancelar_venda"),
                        [self, operador](std::optional<UsuarioDoTerminal> aprovador) {
                          // No approver means that no authorization was given, and the
                          // confirmation page simply stays as it is. On approval the operator
                          // remains the one who asked, and the approver is recorded separately in
                          // supervisor_.
                          if (!self || !aprovador || self->encerrado_) return;
                          self->supervisor_ = cvdUsuario(*aprovador);
                          self->iniciarExecucao(operador);
                        });
}

// The stage is tested again because the supervisor's answer arrives after confirmar() has
// returned. Of two such answers only the first starts a run; the second finds the stage already
// changed.
void ModalCancelamentoVendaDialog::iniciarExecucao(const UsuarioModel& operador) {
  if (executando_ || etapa_ != ModalCancelamentoEtapa::confirmacao) return;
  // Set before the redraw below, so that the header loses its close button and the footer its
  // actions. From here until the last event or a failure, fechar() refuses to close.
  executando_ = true;
  etapa_ = ModalCancelamentoEtapa::executando;
  logs_.clear();
  PedidoCancelamentoVenda pedido;
  // The open session is asked for again here, on the dialog's own thread, and travels inside the
  // order. It can differ from the one shown on the confirmation page if the drawer was opened or
  // closed meanwhile.
  pedido.caixaAbertoId = deps_.caixaAbertoId();
  // The order holds its own copy of the plan and the users, so the run does not depend on the
  // dialog's members.
  pedido.plano = *plano_;
  pedido.reasonCode = motivo_;
  // For "Outro" the code stays "Outro" and the description is the typed text without outer blanks.
  // For the other reasons both fields hold the same text, such as "Duplicidade" twice.
  pedido.reasonDescription = motivo_ == kCvdOutro ? descricao_.trimmed() : motivo_;
  pedido.operador = operador;
  pedido.supervisor = supervisor_;
  redesenhar();

  QPointer<ModalCancelamentoVendaDialog> self(this);
  // A copy of the shared pointer keeps the flag alive after the dialog is destroyed. The worker
  // can then read it safely at a time when reading a member would mean touching freed memory.
  auto ouvindo = ouvindo_;
  // Called by the run on its own thread. It draws nothing itself: it passes a copy of the event to
  // the user interface and answers whether somebody is still listening, which becomes false once
  // encerrar() or the destructor clears the flag.
  CancellationOrchestrator::Ouvinte ouvinte = [self, ouvindo](const CancellationProgressEvent& e) {
    if (!ouvindo->load()) return false;
    // The application object is the context because it outlives the dialog. The queued call runs
    // on the application's thread, and there self is tested: a QPointer may be checked and used on
    // that thread, where widgets are destroyed, but not on the worker.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, e] {
          if (self) self->receberEvento(e);
        },
        Qt::QueuedConnection);
    return ouvindo->load();
  };
  auto executar = deps_.executar;
  // The bool carries no meaning. A normal end is announced by the event with isFinished, so this
  // answer matters only for an exception thrown by the run.
  runInBackground<bool>(
      this,
      [executar, pedido, ouvinte] {
        executar(pedido, ouvinte);
        return true;
      },
      [this](bool, std::exception_ptr erro) {
        // the events posted before this answer are already delivered: same thread, in order
        if (!erro) return;
        // A run that throws may not have sent a finishing event, so the stage is closed here;
        // without it the dialog would stay on the progress page and refuse to close. If no event
        // came before the failure, registro_ is empty and vistaResultado() shows this message.
        falhaExecucao_ = describeException(erro);
        Log::warn(QStringLiteral("[Cancelamento] Execução encerrada com falha: ") + falhaExecucao_);
        executando_ = false;
        etapa_ = ModalCancelamentoEtapa::concluido;
        redesenhar();
      });
}

// Each event carries the whole state, with the record, the current step and all log lines, so the
// members are replaced and not added to. A skipped event would be made good by the next one.
void ModalCancelamentoVendaDialog::receberEvento(const CancellationProgressEvent& evento) {
  registro_ = evento.cancelamento;
  etapaAtual_ = evento.etapaAtual;
  logs_ = evento.logs;
  if (evento.isFinished) {
    executando_ = false;
    etapa_ = ModalCancelamentoEtapa::concluido;
  }
  redesenhar();
  // redesenhar() clears log_ and only the progress page sets it again, so after the finishing
  // event it is null and there is nothing to scroll.
  if (log_) {
    QScrollBar* barra = log_->verticalScrollBar();
    // The new scroll area has no final range until its layout has been worked out, so maximum() is
    // read on a later turn of the event loop. With log_ as the context, the timer is dropped if
    // another event replaces the area first. No start value is set, so the animation begins at the
    // bar's current position.
    QTimer::singleShot(0, log_, [barra] {
      auto* anim = new QPropertyAnimation(barra, "value", barra);
      anim->setDuration(200);
      anim->setEasingCurve(QEasingCurve::OutCubic);
      anim->setEndValue(barra->maximum());
      anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
  }
}

// Works from copies of the record and the sale, so the print job reads no member in the
// background. Without a record, as after a run that failed before its first event, there is no
// receipt to build and the call does nothing.
void ModalCancelamentoVendaDialog::imprimir() {
  if (!registro_) return;
  const CancelamentoVendaModel registro = *registro_;
  const VendaModel venda = venda_;
  auto imprimir = deps_.imprimirComprovante;
  runInBackground<bool>(
      this, [imprimir, registro, venda] { return imprimir(registro, venda); },
      [this](bool ok, std::exception_ptr erro) {
        // A print can fail in two ways, an answer of false or an exception. Only the second brings
        // a message of its own; the first gets the fixed sentence about the printer.
        if (ok && !erro) {
          AppToast::success(this, QStringLiteral("Comprovante de cancelamento enviado para impressão."));
          return;
        }
        AvisoFalhaImpressao::mostrar(
            this, {QStringLiteral("O comprovante de cancelamento não foi impresso"),
                   erro ? describeException(erro) : QStringLiteral("a impressora não concluiu a impressão."),
                   {},
                   {}});
      });
}

// The reload is a convenience, so a failure there is logged and the dialog still closes. It runs
// before encerrar(), so the providers have been told to reload by the time the caller's callback
// is called.
void ModalCancelamentoVendaDialog::voltarAoPdv() {
  try {
    if (deps_.recarregar) deps_.recarregar();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Cancelamento] Recarga após o cancelamento falhou: ") + QString::fromUtf8(e.what()));
  }
  encerrar(true);
}

// The single way out without a result, shared by the header's cross, the footer's "Voltar" and
// Escape. During a run it does nothing, so the user stays until the outcome is known.
void ModalCancelamentoVendaDialog::fechar() {
  if (executando_) return;
  encerrar(false);
}

// Setting encerrado_ first makes a second call, including one set off from inside done(), return
// at once.
void ModalCancelamentoVendaDialog::encerrar(bool resultado) {
  if (encerrado_) return;
  encerrado_ = true;
  ouvindo_->store(false);
  // The callback is moved to a local variable because done() may lead to the dialog's destruction;
  // after that line no member is read. The member is then emptied explicitly, since the state of a
  // moved-from std::function is not specified.
  auto concluido = std::move(concluido_);
  concluido_ = {};
  done(resultado ? QDialog::Accepted : QDialog::Rejected);
  if (concluido) concluido(resultado);
}

void ModalCancelamentoVendaDialog::reject() {
  // Escape: the same as "Fechar", never while a run is going on
  fechar();
}

// Throws away the three sections and builds them again from the members. Anything a control holds
// must therefore already be in a member, as the typed description is in descricao_, or it is lost
// here.
void ModalCancelamentoVendaDialog::redesenhar() {
  if (!raiz_) return;
  // The old log area is about to be deleted, so the pointer is cleared first. vistaProgresso()
  // sets it again when that page is the one drawn.
  log_ = nullptr;
  while (QLayoutItem* item = raiz_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // nothing finds the old controls while they wait for deletion
      // Deletion is deferred because the rebuild can start from a click on one of these very
      // controls, such as "Tentar Novamente", whose signal is still being handled.
      w->deleteLater();
    }
    // takeAt() hands the layout item to the caller. Deleting it does not delete the widget it
    // held, which is why the two are released separately.
    delete item;
  }
  raiz_->addWidget(cabecalho());
  // The body takes all spare height, which keeps the footer at the bottom of the card.
  raiz_->addWidget(corpo(), 1);
  if (QWidget* r = rodape()) raiz_->addWidget(r);
}

QWidget* ModalCancelamentoVendaDialog::cabecalho() {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("cancelamentoCabecalho"));
  w->setStyleSheet(
      QStringLiteral("#cancelamentoCabecalho{background:#FEF2F2;border-top-left-radius:16px;"
                     "border-top-right-radius:16px;border-bottom:1px solid #FECACA;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 16, 16, 16);
  h->setSpacing(12);
  h->addWidget(cvdIcone(QStringLiteral("cancel"), 28, QStringLiteral("#DC2626")), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* titulo = cvdRotulo(QStringLiteral("Cancelar Venda #") + venda_.numeroVenda,
                           QStringLiteral("font-size:18px;font-weight:800;color:#7F1D1D;"));
  titulo->setObjectName(QStringLiteral("cancelamentoTitulo"));
  col->addWidget(titulo);
  col->addWidget(cvdRotulo(
      QStringLiteral("Plano de reversão • Estorno de adquirentes • Cancelamento fiscal • Devolução ao estoque"),
      QStringLiteral("font-size:12px;color:#991B1B;")));
  h->addLayout(col, 1);
  // Left out during a run to match fechar(), which would ignore the click.
  if (!executando_) {
    auto* fecharBtn = new QToolButton;
    fecharBtn->setObjectName(QStringLiteral("cancelamentoFechar"));
    fecharBtn->setText(MaterialIcons::glyph(QStringLiteral("close")));
    fecharBtn->setFont(MaterialIcons::font(20));
    fecharBtn->setToolTip(QStringLiteral("Fechar"));
    fecharBtn->setCursor(Qt::PointingHandCursor);
    fecharBtn->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:#7F1D1D;}"));
    connect(fecharBtn, &QToolButton::clicked, this, &ModalCancelamentoVendaDialog::fechar);
    h->addWidget(fecharBtn, 0, Qt::AlignTop);
  }
  return w;
}

// The order of the tests is the priority: loading hides an earlier error, and an error hides the
// stage. The stage pages are reached only when neither applies.
QWidget* ModalCancelamentoVendaDialog::corpo() {
  if (carregando_) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 48, 24, 48);
    auto* s = new AppSpinner(36);
    s->setObjectName(QStringLiteral("cancelamentoCarregando"));
    v->addWidget(s, 0, Qt::AlignCenter);
    return w;
  }
  if (!erroCarregamento_.isEmpty()) return vistaErro();
  switch (etapa_) {
    case ModalCancelamentoEtapa::confirmacao:
      return vistaConfirmacao();
    case ModalCancelamentoEtapa::executando:
      return vistaProgresso();
    case ModalCancelamentoEtapa::concluido:
      return vistaResultado();
  }
  return new QWidget;
}

// Shown in the body while header and footer stay, so the user can retry or leave. The retry calls
// carregarPlano(), which clears the error and brings back the spinner.
QWidget* ModalCancelamentoVendaDialog::vistaErro() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(24, 32, 24, 32);
  v->setSpacing(12);
  v->addWidget(cvdIcone(QStringLiteral("error"), 40, QStringLiteral("#DC2626")), 0, Qt::AlignCenter);
  auto* texto = cvdRotulo(QStringLiteral("Erro ao carregar dados da venda: ") + erroCarregamento_,
                          QStringLiteral("font-size:14px;color:#7F1D1D;"));
  texto->setObjectName(QStringLiteral("cancelamentoErro"));
  texto->setAlignment(Qt::AlignCenter);
  v->addWidget(texto);
  QPointer<ModalCancelamentoVendaDialog> self(this);
  auto* tentar = AppButton::secondary(QStringLiteral("Tentar Novamente"), [self] {
    if (self) self->carregarPlano();
  });
  tentar->setObjectName(QStringLiteral("cancelamentoTentarNovamente"));
  v->addWidget(tentar, 0, Qt::AlignCenter);
  return w;
}

// Needs a loaded plan, since it dereferences plano_ at once. The references into the plan are used
// only while the page is being built; the callbacks kept by the controls hold self instead and go
// through the public methods.
QWidget* ModalCancelamentoVendaDialog::vistaConfirmacao() {
  const CancellationPlan& p = *plano_;
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("cancelamentoConfirmacao"));
  w->setStyleSheet(QStringLiteral("#cancelamentoConfirmacao{background:#FFFFFF;}"));
  scroll->viewport()->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  if (supervisor_)
    v->addWidget(cvdRotulo(QStringLiteral("Operação autorizada pelo supervisor: ") + supervisor_->nome,
                           QStringLiteral("font-size:12px;font-weight:700;color:#1D4ED8;")));
  auto* aviso = new QFrame;
  aviso->setObjectName(QStringLiteral("cancelamentoAviso"));
  aviso->setStyleSheet(
      QStringLiteral("#cancelamentoAviso{background:#FFFBEB;border:1px solid #FDE68A;border-radius:10px;}"));
  auto* av = new QHBoxLayout(aviso);
  av->setContentsMargins(12, 10, 12, 10);
  av->addWidget(cvdIcone(QStringLiteral("warning"), 22, QStringLiteral("#D97706")), 0, Qt::AlignTop);
  auto* avt = new QVBoxLayout;
  avt->addWidget(cvdRotulo(QStringLiteral("Atenção ao impacto da operação"),
                           QStringLiteral("font-weight:800;color:#92400E;font-size:13px;")));
  avt->addWidget(cvdRotulo(
      QStringLiteral("O cancelamento não é uma simples exclusão de banco. O Balcora executará estornos reais junto aos "
                     "provedores de pagamento, homologará o cancelamento fiscal na SEFAZ e devolverá o estoque."),
      QStringLiteral("color:#78350F;font-size:12px;")));
  av->addLayout(avt, 1);
  v->addWidget(aviso);

  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(20);
  auto* esquerda = new QVBoxLayout;
  esquerda->setSpacing(8);
  esquerda->addWidget(cvdRotulo(QStringLiteral("PAGAMENTOS A SEREM REVERTIDOS"),
                                QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
  auto* caixaPg = new QFrame;
  caixaPg->setObjectName(QStringLiteral("cancelamentoPagamentos"));
  caixaPg->setStyleSheet(
      QStringLiteral("#cancelamentoPagamentos{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* pv = new QVBoxLayout(caixaPg);
  pv->setContentsMargins(12, 10, 12, 10);
  pv->setSpacing(6);
  // Adds one row to the payments box: text, optional badge and, pushed to the right, the amount
  // given in cents. An empty selo draws no badge. The last argument names the text label, so that
  // refunds and open charges can be told apart by object name.
  auto linhaValor = [pv](const QString& rotulo, qint64 valor, const QString& selo, const QString& corSelo, bool negrito,
                         const QString& nome = QStringLiteral("cancelamentoLinhaPagamento")) {
    auto* h = new QHBoxLayout;
    auto* l = cvdRotulo(rotulo, negrito ? QStringLiteral("font-weight:800;color:#0F172A;font-size:13px;")
                                        : QStringLiteral("color:#334155;font-size:13px;"));
    l->setObjectName(nome);
    h->addWidget(l);
    if (!selo.isEmpty()) {
      auto* s = cvdRotulo(selo, QStringLiteral("font-size:10px;font-weight:700;color:%1;").arg(corSelo));
      s->setWordWrap(false);
      h->addWidget(s);
    }
    h->addStretch(1);
    h->addWidget(cvdRotulo(CurrencyFormatter::formatCentavos(valor),
                           negrito ? QStringLiteral("font-weight:800;color:#0F172A;font-size:13px;")
                                   : QStringLiteral("color:#0F172A;font-size:13px;")));
    pv->addLayout(h);
  };
  linhaValor(QStringLiteral("Total da Venda"), p.venda.totalCentavos, {}, {}, true);
  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::HLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  pv->addWidget(divisor);
  if (p.valorCaixaCentavos > 0) {
    // the drawer the run will pay from: this computer's open session; a closed one never pays
    const std::optional<QString> aberto = deps_.caixaAbertoId ? deps_.caixaAbertoId() : std::nullopt;
    // A missing id and an empty one are treated alike, as no open session.
    const QString sessao = aberto && !aberto->isEmpty() ? *aberto : QString();
    QString gaveta;
    // The drawer's name is only information, so a failed lookup is logged and the page is still
    // drawn, with "Caixa Local" as the badge.
    try {
      if (!sessao.isEmpty() && deps_.rotuloGaveta) gaveta = deps_.rotuloGaveta(sessao);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[Cancelamento] Gaveta não identificada: ") + QString::fromUtf8(e.what()));
    }
    // Three cases: without a session the badge says the money waits for a drawer to be opened;
    // with a session but no name it says "Caixa Local"; with the name "02" it says "Gaveta: 02".
    linhaValor(QStringLiteral("Dinheiro (Saída de Caixa)"), p.valorCaixaCentavos,
               sessao.isEmpty()   ? QStringLiteral("Sem caixa aberto: aguarda abertura")
               : gaveta.isEmpty() ? QStringLiteral("Caixa Local")
                                  : QStringLiteral("Gaveta: ") + gaveta,
               QStringLiteral("#0369A1"), false);
  }
  // Left out when the plan returns this money in cash, because the badge of this row says it stays
  // outside the drawer.
  if (p.valorOutrasFormasCentavos > 0 && !p.outrasFormasEmDinheiro)
    linhaValor(QStringLiteral("Cartão / PIX (Estorno na Maquininha)"), p.valorOutrasFormasCentavos,
               QStringLiteral("Fora do Caixa"), QStringLiteral("#7C3AED"), false);
  // money back is only what the run refunds; a charge still open is cancelled, apart, and
  // declined, cancelled or refunded attempts give nothing back
  auto daEtapa = [&p](const CancelamentoVendaEtapaModel& e) -> const PagamentoTransacaoModel* {
    // Finds the transaction a step refers to. The pointer leads into the plan and is null when the
    // step has no reference or the plan holds no such transaction; the callers then draw no row
    // for it.
    for (const PagamentoTransacaoModel& t : p.transacoes)
      if (e.referenceId && t.id == *e.referenceId) return &t;
    return nullptr;
  };
  auto rotuloTransacao = [](const PagamentoTransacaoModel& t) {
    return CancellationOrchestrator::rotuloProvedor(t.provider) + QStringLiteral(" (") + t.paymentMethodTipo +
           QLatin1Char(')');
  };
  // Filled in the same pass that draws the refunds, so the heading for open charges appears only
  // when the plan has at least one step that cancels a charge.
  bool temCobranca = false;
  for (const CancelamentoVendaEtapaModel& e : p.etapas) {
    if (e.type == TipoEtapaCancelamentoVenda::PAYMENT_CANCEL) temCobranca = true;
    if (e.type != TipoEtapaCancelamentoVenda::PAYMENT_REFUND) continue;
    // The badge depends on the transaction's own status: an approved payment is shown as an
    // official refund, any other status as one still to be confirmed.
    if (const PagamentoTransacaoModel* t = daEtapa(e))
      linhaValor(rotuloTransacao(*t), t->amountCents,
                 t->status == PaymentTransactionStatus::APPROVED ? QStringLiteral("Estorno Oficial")
                                                                 : QStringLiteral("Estorno a Confirmar"),
                 QStringLiteral("#7C3AED"), false);
  }
  if (p.pendenteQuitadoPeloEstornoCentavos > 0) {
    auto* q = cvdRotulo(QStringLiteral("O estorno do cartão quita o reembolso de devolução pendente de ") +
                            CurrencyFormatter::formatCentavos(p.pendenteQuitadoPeloEstornoCentavos) + QLatin1Char('.'),
                        QStringLiteral("color:#475569;font-size:11px;"));
    q->setObjectName(QStringLiteral("cancelamentoQuitaDevolucao"));
    pv->addWidget(q);
  }
  if (temCobranca) {
    auto* titulo = cvdRotulo(QStringLiteral("COBRANÇAS PENDENTES A CANCELAR (SEM ESTORNO)"),
                             QStringLiteral("font-size:10px;font-weight:800;color:#64748B;"));
    titulo->setObjectName(QStringLiteral("cancelamentoTituloCobrancas"));
    pv->addWidget(titulo);
    for (const CancelamentoVendaEtapaModel& e : p.etapas)
      if (e.type == TipoEtapaCancelamentoVenda::PAYMENT_CANCEL)
        if (const PagamentoTransacaoModel* t = daEtapa(e))
          linhaValor(rotuloTransacao(*t), t->amountCents, QStringLiteral("Cancelar no Terminal"),
                     QStringLiteral("#64748B"), false, QStringLiteral("cancelamentoLinhaCobranca"));
  }
  if (p.valorCrediarioCentavos > 0)
    linhaValor(QStringLiteral("Crediário / Fiado"), p.valorCrediarioCentavos, QStringLiteral("Anulação Título"),
               QStringLiteral("#B45309"), false);
  esquerda->addWidget(caixaPg);
  esquerda->addSpacing(6);
  esquerda->addWidget(cvdRotulo(QStringLiteral("DOCUMENTO FISCAL VINCULADO"),
                                QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
  // The key is read from documentoFiscal only inside this branch, so the field is not dereferenced
  // for a sale without an authorized document.
  if (p.temFiscalAutorizado()) {
    esquerda->addWidget(cvdRotulo(QStringLiteral("NFC-e Autorizada na SEFAZ"),
                                  QStringLiteral("font-weight:800;color:#16A34A;font-size:13px;")));
    auto* chave = cvdRotulo(QStringLiteral("Chave: ") + p.documentoFiscal->chaveAcesso,
                            QStringLiteral("color:#334155;font-size:11px;"));
    chave->setWordWrap(false);
    esquerda->addWidget(chave);
  } else {
    esquerda->addWidget(cvdRotulo(QStringLiteral("Venda Sem Documento Fiscal Autorizado"),
                                  QStringLiteral("color:#64748B;font-size:13px;")));
  }
  esquerda->addStretch(1);

  auto* direita = new QVBoxLayout;
  direita->setSpacing(8);
  direita->addWidget(cvdRotulo(QStringLiteral("MOTIVO DO CANCELAMENTO (OBRIGATÓRIO)"),
                               QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
  AppDropdown::Options dop;
  dop.value = motivo_;
  for (const QString& m : motivos()) dop.items.append({m, m, {}});
  QPointer<ModalCancelamentoVendaDialog> self(this);
  // The choice is handled on the next turn of the event loop, since escolherMotivo() may rebuild
  // the page and so remove the drop-down that is still emitting this change. The text is copied
  // into the lambda, and self is tested again when the timer fires.
  dop.onChanged = [self](const QVariant& v) {
    if (self)
      QTimer::singleShot(0, self, [self, t = v.toString()] {
        if (self) self->escolherMotivo(t);
      });
  };
  auto* motivo = new AppDropdown(dop);
  motivo->setObjectName(QStringLiteral("cancelamentoMotivo"));
  direita->addWidget(motivo);
  if (motivo_ == kCvdOutro) {
    AppTextArea::Options to;
    // Gives the text back after a rebuild. A user who types a description, picks another reason
    // and then returns to "Outro" finds it again, because changing the reason leaves descricao_
    // alone.
    to.initialValue = descricao_;
    to.hint = QStringLiteral("Descreva detalhadamente o motivo...");
    to.minLines = 3;
    to.maxLines = 3;
    to.onChanged = [self](const QString& t) {
      if (self) self->definirDescricao(t);
    };
    auto* descricao = new AppTextArea(to);
    descricao->setObjectName(QStringLiteral("cancelamentoDescricao"));
    direita->addWidget(descricao);
  }
  if (p.valorOutrasFormasCentavos > 0) {
    direita->addWidget(cvdRotulo(QStringLiteral("DEVOLUÇÃO DO CARTÃO / PIX SEM INTEGRAÇÃO"),
                                 QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
    AppDropdown::Options fop;
    // Read from the plan, not from outrasEmDinheiro_, so the drop-down agrees with the amounts
    // drawn beside it.
    fop.value = p.outrasFormasEmDinheiro ? QStringLiteral("CAIXA") : QStringLiteral("MAQUININHA");
    fop.items.append({QStringLiteral("MAQUININHA"), QStringLiteral("Estorno na própria maquininha"), {}});
    fop.items.append({QStringLiteral("CAIXA"), QStringLiteral("Devolver em dinheiro do caixa"), {}});
    // Deferred for the same reason as the drop-down above: a new choice reloads the plan and
    // redraws the page at once. "CAIXA" becomes true and the other value false.
    fop.onChanged = [self](const QVariant& v) {
      if (self)
        QTimer::singleShot(0, self, [self, emDinheiro = v.toString() == QLatin1String("CAIXA")] {
          if (self) self->escolherDevolucaoEmDinheiro(emDinheiro);
        });
    };
    auto* forma = new AppDropdown(fop);
    forma->setObjectName(QStringLiteral("cancelamentoDevolucaoCartao"));
    direita->addWidget(forma);
    direita->addWidget(
        cvdRotulo(p.outrasFormasEmDinheiro
                      ? QStringLiteral("%1 sairão do caixa em dinheiro; o título do cartão/PIX é cancelado.")
                            .arg(CurrencyFormatter::formatCentavos(p.valorOutrasFormasCentavos))
                      : QStringLiteral("Faça o estorno de %1 na maquininha; o título do cartão/PIX é cancelado.")
                            .arg(CurrencyFormatter::formatCentavos(p.valorOutrasFormasCentavos)),
                  QStringLiteral("color:#475569;font-size:12px;")));
  }
  // Counts the entries of the sale, not their quantities: a sale with one line of 5 units and one
  // of 3 reads "2 produto(s)".
  auto* info = cvdRotulo(
      QStringLiteral("%1 produto(s) serão devolvidos ao estoque local automaticamente.").arg(p.venda.itens.size()),
      QStringLiteral("color:#475569;font-size:12px;"));
  info->setObjectName(QStringLiteral("cancelamentoInfoItens"));
  direita->addWidget(info);
  direita->addStretch(1);

  colunas->addLayout(esquerda, 1);
  colunas->addLayout(direita, 1);
  v->addLayout(colunas);
  v->addStretch(1);
  scroll->setWidget(w);
  return scroll;
}

QWidget* ModalCancelamentoVendaDialog::vistaProgresso() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(24, 20, 24, 20);
  h->setSpacing(20);

  auto* esquerda = new QVBoxLayout;
  esquerda->setSpacing(8);
  esquerda->addWidget(cvdRotulo(QStringLiteral("PROGRESSO DA OPERAÇÃO"),
                                QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
  // Empty until the first event arrives, so the page opens with the list of steps alone.
  if (etapaAtual_) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(new AppSpinner(14));
    auto* atual = cvdRotulo(QStringLiteral("Executando: ") + rotuloTipo(etapaAtual_->type) + QStringLiteral(" (") +
                                rotuloStatus(etapaAtual_->status) + QLatin1Char(')'),
                            QStringLiteral("font-size:12px;color:#1D4ED8;font-weight:700;"));
    atual->setObjectName(QStringLiteral("cancelamentoEtapaAtual"));
    linha->addWidget(atual, 1);
    esquerda->addLayout(linha);
  }
  // Before the first event the steps come from the plan; afterwards they come from the record of
  // the run, whose statuses change. The empty list covers the case where neither exists.
  const QList<CancelamentoVendaEtapaModel> etapas =
      registro_ ? registro_->steps : (plano_ ? plano_->etapas : QList<CancelamentoVendaEtapaModel>{});
  for (const CancelamentoVendaEtapaModel& e : etapas) {
    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    if (e.status == StatusEtapaCancelamentoVenda::RUNNING) {
      linha->addWidget(new AppSpinner(16));
    } else {
      const CvdMarca m = cvdMarca(e.status);
      linha->addWidget(cvdIcone(m.icone, 18, m.cor));
    }
    auto* d = cvdRotulo(e.description, e.status == StatusEtapaCancelamentoVenda::RUNNING
                                           ? QStringLiteral("font-size:12px;color:#0F172A;font-weight:800;")
                                           : QStringLiteral("font-size:12px;color:#334155;"));
    d->setObjectName(QStringLiteral("cancelamentoEtapa"));
    d->setToolTip(rotuloStatus(e.status));
    linha->addWidget(d, 1);
    esquerda->addLayout(linha);
  }
  esquerda->addStretch(1);

  auto* direita = new QVBoxLayout;
  direita->setSpacing(8);
  direita->addWidget(cvdRotulo(QStringLiteral("LOG DE OPERAÇÃO EM TEMPO REAL"),
                               QStringLiteral("font-size:11px;font-weight:800;color:#64748B;")));
  log_ = new QScrollArea;
  log_->setObjectName(QStringLiteral("cancelamentoLog"));
  log_->setWidgetResizable(true);
  log_->setMinimumHeight(320);
  log_->setStyleSheet(QStringLiteral("QScrollArea{background:#0F172A;border-radius:10px;border:none;}"));
  auto* console = new QWidget;
  console->setStyleSheet(QStringLiteral("background:#0F172A;"));
  auto* cv = new QVBoxLayout(console);
  cv->setContentsMargins(12, 10, 12, 10);
  cv->setSpacing(4);
  const QString fixa = FontCatalog::monoespacada().family();
  for (const CancellationLogEntry& l : logs_) {
    // An entry marked both as error and as success is drawn as an error, because that flag is
    // tested first.
    const QString cor = l.isError     ? QStringLiteral("#F87171")
                        : l.isSuccess ? QStringLiteral("#4ADE80")
                                      : QStringLiteral("#CBD5E1");
    auto* linha = new QHBoxLayout;
    linha->addWidget(
        cvdRotulo(l.formattedTime(), QStringLiteral("font-family:'%1';font-size:11px;color:#64748B;").arg(fixa)), 0,
        Qt::AlignTop);
    auto* texto = cvdRotulo(l.message, QStringLiteral("font-size:12px;color:%1;").arg(cor));
    texto->setObjectName(QStringLiteral("cancelamentoLinhaLog"));
    linha->addWidget(texto, 1);
    cv->addLayout(linha);
  }
  cv->addStretch(1);
  log_->setWidget(console);
  direita->addWidget(log_, 1);

  h->addLayout(esquerda, 1);
  h->addLayout(direita, 1);
  return w;
}

// Three outcomes: a completed record, a record with any other status, and no record at all. The
// second shows what is still pending, so that the user does not take a partial reversal for a
// finished one.
QWidget* ModalCancelamentoVendaDialog::vistaResultado() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(24, 32, 24, 28);
  v->setSpacing(12);
  const bool completo = registro_ && registro_->status == StatusCancelamentoVenda::COMPLETED;
  QString titulo;
  QString texto;
  if (completo) {
    v->addWidget(cvdIcone(QStringLiteral("check_circle"), 56, QStringLiteral("#16A34A")), 0, Qt::AlignCenter);
    titulo = QStringLiteral("Venda #") + venda_.numeroVenda + QStringLiteral(" cancelada com sucesso!");
    texto = QStringLiteral("Todos os pagamentos foram estornados, fiscal cancelado e o estoque retornou.");
  } else if (registro_) {
    // never "concluded": the sale is not cancelled in full, and the card's money may not be back
    v->addWidget(cvdIcone(QStringLiteral("warning"), 56, QStringLiteral("#D97706")), 0, Qt::AlignCenter);
    switch (registro_->status) {
      case StatusCancelamentoVenda::RECONCILIATION_REQUIRED:
        titulo = QStringLiteral("Cancelamento pendente: estorno não confirmado");
        texto = QStringLiteral(
            "A adquirente não confirmou a devolução do dinheiro ao cliente. O estoque e o caixa só voltam depois da "
            "confirmação: use \"Reconciliar / Retentar\" no detalhe da venda.");
        break;
      case StatusCancelamentoVenda::PARTIALLY_REVERSED:
        titulo = QStringLiteral("Cancelamento incompleto");
        texto = QStringLiteral(
            "Uma etapa foi recusada ou falhou e a venda não foi cancelada por inteiro. Use \"Reconciliar / "
            "Retentar\" no detalhe da venda.");
        break;
      case StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION:
        titulo = QStringLiteral("Cancelamento com pendência fiscal");
        texto = QStringLiteral("O documento fiscal ainda precisa ser cancelado.");
        break;
      // Takes the statuses not named above, including any added to the enum later, and says
      // plainly that the sale was not cancelled.
      default:
        titulo = QStringLiteral("Cancelamento não concluído");
        texto = QStringLiteral("A venda não foi cancelada.");
        break;
    }
  } else {
    // failed before anything was stored (another run of the sale going on, a database failure)
    v->addWidget(cvdIcone(QStringLiteral("error"), 56, QStringLiteral("#DC2626")), 0, Qt::AlignCenter);
    titulo = QStringLiteral("Cancelamento não executado");
    texto = falhaExecucao_.isEmpty() ? QStringLiteral("Nenhuma alteração foi feita nesta venda.")
                                     : falhaExecucao_ + QStringLiteral(" Nenhuma alteração foi feita nesta venda.");
  }
  auto* t = cvdRotulo(titulo, QStringLiteral("font-size:18px;font-weight:800;color:#0F172A;"));
  t->setObjectName(QStringLiteral("cancelamentoResultadoTitulo"));
  t->setAlignment(Qt::AlignCenter);
  v->addWidget(t);
  auto* d = cvdRotulo(texto, QStringLiteral("font-size:13px;color:#475569;"));
  d->setObjectName(QStringLiteral("cancelamentoResultadoTexto"));
  d->setAlignment(Qt::AlignCenter);
  v->addWidget(d);
  // what each step that did not go through saw
  if (!completo && registro_)
    for (const CancelamentoVendaEtapaModel& e : registro_->steps) {
      using StE = StatusEtapaCancelamentoVenda;
      const bool falhou = e.status == StE::FAILED || e.status == StE::TIMEOUT_UNKNOWN;
      // A skipped step is listed only when it carries a message, which says why it was held back;
      // one that merely did not apply is left out. Held steps are grey and failed or uncertain
      // ones red. A failed step without a message reads as its description followed by "falhou".
      const bool retida = e.status == StE::SKIPPED && e.errorMessage && !e.errorMessage->isEmpty();
      if (!falhou && !retida) continue;
      auto* l = cvdRotulo(e.description + QStringLiteral(": ") + e.errorMessage.value_or(QStringLiteral("falhou")),
                          QStringLiteral("font-size:12px;color:%1;")
                              .arg(falhou ? QStringLiteral("#B91C1C") : QStringLiteral("#475569")));
      l->setObjectName(QStringLiteral("cancelamentoResultadoEtapa"));
      l->setAlignment(Qt::AlignCenter);
      v->addWidget(l);
    }
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  QPointer<ModalCancelamentoVendaDialog> self(this);
  auto* imprimirBtn = AppButton::secondary(QStringLiteral("Imprimir Comprovante"), [self] {
    if (self) self->imprimir();
  });
  imprimirBtn->setObjectName(QStringLiteral("cancelamentoImprimir"));
  imprimirBtn->setIconName(QStringLiteral("receipt"));
  botoes->addWidget(imprimirBtn);
  auto* voltar = AppButton::primary(QStringLiteral("Voltar ao PDV"), [self] {
    if (self) self->voltarAoPdv();
  });
  voltar->setObjectName(QStringLiteral("cancelamentoVoltarPdv"));
  voltar->setIconName(QStringLiteral("point_of_sale"));
  botoes->addWidget(voltar);
  botoes->addStretch(1);
  v->addSpacing(8);
  v->addLayout(botoes);
  v->addStretch(1);
  return w;
}

// Returns null on the result page, which has its own buttons; redesenhar() then adds no footer.
// During a run the footer has only a spinner and a text, so neither leaving nor confirming again
// is offered.
QWidget* ModalCancelamentoVendaDialog::rodape() {
  if (etapa_ == ModalCancelamentoEtapa::concluido) return nullptr;
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("cancelamentoRodape"));
  w->setStyleSheet(
      QStringLiteral("#cancelamentoRodape{background:#F8FAFC;border-top:1px solid #E2E8F0;"
                     "border-bottom-left-radius:16px;border-bottom-right-radius:16px;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 12, 20, 12);
  if (executando_) {
    h->addWidget(new AppSpinner(16));
    auto* l = cvdRotulo(QStringLiteral("Processando reversões..."), QStringLiteral("color:#334155;font-size:13px;"));
    l->setObjectName(QStringLiteral("cancelamentoProcessando"));
    h->addWidget(l);
    h->addStretch(1);
    return w;
  }
  h->addStretch(1);
  QPointer<ModalCancelamentoVendaDialog> self(this);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [self] {
    if (self) self->fechar();
  });
  voltar->setObjectName(QStringLiteral("cancelamentoVoltar"));
  h->addWidget(voltar);
  auto* confirmarBtn = AppButton::danger(QStringLiteral("Confirmar e Executar Cancelamento"), [self] {
    if (self) self->confirmar();
  });
  confirmarBtn->setObjectName(QStringLiteral("cancelamentoConfirmar"));
  confirmarBtn->setIconName(QStringLiteral("check"));
  // the run needs a loaded plan
  confirmarBtn->setActionEnabled(plano_.has_value() && !carregando_);
  h->addWidget(confirmarBtn);
  return w;
}

void abrirCancelamentoDaPagina(QWidget* pagina, const VendaModel& venda, std::function<void(bool)> aoEncerrar,
                               CancelamentoVendaDialogDeps deps) {
  // The page that asked can be destroyed while the dialog is still open, because the dialog is
  // attached to the top window. The callback is then dropped, so aoEncerrar may use its page
  // without a test of its own. An empty aoEncerrar is accepted as well.
  QPointer<QWidget> guarda(pagina);
  ModalCancelamentoVendaDialog::abrir(
      pagina, venda,
      [guarda, aoEncerrar](bool cancelou) {
        if (guarda && aoEncerrar) aoEncerrar(cancelou);
      },
      std::move(deps));
}
