/*
 * Turns function keys and screen calls into actions on the sale in progress: holding it, discount,
 * customer, item removal, clearing and the cash drawer. A key goes from eventFilter to
 * processarAtalhoGlobal, which drops repeats and judges one press once, and then to
 * executarAtalhoGlobal. Effects outside the cart go through the callbacks in portas_, several of
 * which the constructor fills with the real services when they come in empty. Actions that need a
 * permission settle it first and carry on from the answer. Dialogs, payment providers and the
 * printer answer later, so their callbacks hold a QPointer to this object and test it before
 * touching the sale or the screen.
 */
#include "screens/pdv/pdv_acoes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/impressoras/impressora_backend.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/pagamento_transacao_repository.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/main_layout/module_access.h"
#include "screens/pdv/dialogs/desconto_venda_dialog.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "screens/pdv/dialogs/suspender_venda_dialog.h"
#include "screens/pdv/dialogs/teclado_do_dialogo.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "services/auth/pdv_autorizacao_service.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/printing/impressao_service.h"
#include "services/sound/pdv_sound_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/form/leitor_codigo_guarda.h"

QString rotuloProvedorPagamento(const QString& provedor) { return PagamentoHubService::rotuloProvedor(provedor); }

namespace {

// A yes/no card of the counter: Esc answers no, Enter yes.
class ConfirmacaoBalcao : public AppOverlayDialog {
 public:
  // Escape rejects through the key handler below, whatever value dismissible has.
  ConfirmacaoBalcao(QWidget* context, bool dismissible) : AppOverlayDialog(context, 0.45, dismissible) {
    card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
    // The handler is a child of this dialog and is destroyed with it. The scan rhythm sits behind
    // a shared_ptr because std::function may copy its lambda, and the copies must go on measuring
    // the same series of keys.
    new TecladoDoDialogo(this, [this, ritmo = std::make_shared<RitmoDoLeitor>()](QKeyEvent* e) {
      // a scan that ends in Enter is the next product, not a yes: the question is answered no
      const bool leitura = ritmo->fimDeLeitura(e);
      // This test stands before the one for Enter: a scan's closing Enter would otherwise reach
      // accept().
      if (e->key() == Qt::Key_Escape || leitura) {
        reject();
        return true;
      }
      // Covers the main Enter and the one on the keypad. The handler sees the key before the
      // focused control, so Enter answers yes even while the focus is on the "no" button.
      if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return true;
      }
      // Other keys go on to the focused control, so Tab and Space still work the buttons.
      return false;
    });
  }
};

}  // namespace

// The screen is the QObject parent, so this object is destroyed with it and the QPointers in the
// callbacks turn null. carrinho is used without a null test and must be given; caixa, usuarios and
// configuracoes may be null, and the methods here test them before calling into them.
PdvAcoes::PdvAcoes(QWidget* tela, CarrinhoDoBalcao* carrinho, CaixaProvider* caixa, UsuarioProvider* usuarios,
                   ConfiguracaoProvider* configuracoes, ClienteProvider* clientes, AppStateRegistry* registro,
                   PdvAcoesPortas portas)
    : QObject(tela),
      tela_(tela),
      carrinho_(carrinho),
      caixa_(caixa),
      usuarios_(usuarios),
      configuracoes_(configuracoes),
      clientes_(clientes),
      registro_(registro),
      portas_(std::move(portas)) {
  // A callback handed in by the caller is kept, and a default goes in just where the slot is
  // empty. Several of these slots are later called without a test, among them tocarSom,
  // abrirGaveta and supervisor, so they must be filled before the constructor ends.
  if (!portas_.clientePadrao)
    portas_.clientePadrao = [] {
      return std::optional<ClienteModel>(ClientePadraoService::instance().ensureClientePadrao());
    };
  if (!portas_.tocarSom) portas_.tocarSom = [](const QString& e) { PdvSoundService::instance().tocarEvento(e); };
  if (!portas_.pagamentosDaVenda) {
    portas_.pagamentosDaVenda = [](const QString& vendaId) {
      QList<PagamentoAEstornar> r;
      for (const auto& t : PagamentoTransacaoRepository().getBySaleId(vendaId)) {
        // an uncertain or unfinished attempt goes too: the reversal asks about it first
        if (PagamentoHubService::nadaAReverter(t)) continue;
        // The pending TEF flag later weighs in the permission decision of confirmarLimparCarrinho,
        // and the status name travels back to the payment hub when the reversal is requested.
        r << PagamentoAEstornar{t.id,
                                PaymentProviderTypeTexto::nome(t.provider),
                                t.paymentMethodTipo,
                                t.amountCents,
                                t.isPendenteConfirmacaoTef(),
                                PaymentTransactionStatusTexto::nome(t.status)};
      }
      return r;
    };
  }
  if (!portas_.reverterPagamentos) {
    portas_.reverterPagamentos = [this](const QList<PagamentoAEstornar>& ps, const QString& motivo,
                                        std::function<void(bool)> done) {
      QList<TransacaoPagamentoResumo> lote;
      for (const auto& p : ps) {
        TransacaoPagamentoResumo t;
        t.id = p.id;
        t.provider = p.provedor;
        t.amountCents = p.valorCentavos;
        t.paymentMethodType = p.metodo;
        t.status = p.status;
        lote << t;
      }
      // the providers answer on a worker; the cart is cleared only after every reversal succeeded
      PagamentoHubService::instance().reverterLoteTransacoes(motivo, lote, OrigemReversao::vendaEmCurso, this,
                                                             [done](LoteReversaoResultado r) { done(r.sucesso); });
    };
  }
  if (!portas_.abrirGaveta)
    portas_.abrirGaveta = [](const QString& impressora, std::function<void(bool)> done) {
      ImpressaoService::instance().abrirGaveta(impressora, std::move(done));
    };
  if (!portas_.autorizacaoSuperior) {
    // Passes on just the name of whoever authorised; no value means that no release was given.
    portas_.autorizacaoSuperior = [this](const QString& acao, const QString& titulo, const QString& necessaria,
                                         std::function<void(std::optional<QString>)> done) {
      solicitarAutorizacaoSuperior(
          tela_, ModuleAccess(registro_), acao, titulo, necessaria,
          [done](std::optional<UsuarioDoTerminal> u) { done(u ? std::optional<QString>(u->nome) : std::nullopt); });
    };
  }
  if (!portas_.liberarAbaixoDoCusto) {
    portas_.liberarAbaixoDoCusto = [this](const QString& motivo,
                                          std::function<void(std::optional<std::pair<QString, QString>>)> done) {
      SupervisorAuthDialog::Opcoes o;
      o.targetDescription = motivo;
      SupervisorAuthDialog::prompt(tela_, usuarios_, QStringLiteral("Autorização: Venda Abaixo do Custo"),
                                   QStringLiteral("PDV_SELL_BELOW_COST"), o,
                                   [done](std::optional<AutorizacaoSupervisorModel> a) {
                                     // The answer is a pair, the authorisation's id first and the
                                     // authoriser's name second; no value means no release.
                                     done(a ? std::optional(std::pair(a->id, a->autorizadorNome)) : std::nullopt);
                                   });
    };
  }
  if (!portas_.supervisor) {
    portas_.supervisor = [this](const QString& titulo, const QString& permissao, std::function<void(bool)> done) {
      // Reduces the authorisation to yes or no, so callers of this port do not learn who approved.
      SupervisorAuthDialog::prompt(tela_, usuarios_, titulo, permissao, {},
                                   [done](std::optional<AutorizacaoSupervisorModel> a) { done(a.has_value()); });
    };
  }
}

// Late answers ask this before they open a popup or move the focus, because the operator may have
// left the screen while a dialog or a provider was busy.
bool PdvAcoes::telaVisivel() const { return tela_ && tela_->isVisible(); }

// Does nothing on a hidden screen, so callbacks can end with it without testing the visibility
// themselves.
void PdvAcoes::foco() {
  if (telaVisivel() && portas_.requestBarcodeFocus) portas_.requestBarcodeFocus();
}

void PdvAcoes::som(const QString& evento) const { portas_.tocarSom(evento); }

// Takes the title first, while showBlurredPopup takes the message first; the two are swapped here.
void PdvAcoes::avisar(const QString& titulo, const QString& mensagem) const {
  showBlurredPopup(tela_, mensagem, titulo, PopupType::warning);
}

// Gives an id just for a session that is loaded and open. This is stricter than autoSalvarVenda
// and abrirModalVendasEmEspera, which accept the current session whenever its id is not empty.
std::optional<QString> PdvAcoes::caixaAbertoId() const {
  if (!caixa_ || !caixa_->caixaAtual() || !caixa_->caixaAtual()->isAberto()) return std::nullopt;
  return caixa_->caixaAtual()->id;
}

// Asks both Qt and the navigator, and either one reporting a dialog is enough to hold back the
// shortcuts caught by the application-wide filter.
bool PdvAcoes::dialogoAcimaDoBalcao() {
  return QApplication::activeModalWidget() != nullptr || !AppNavigator::observer().openDialogs().isEmpty();
}

// hardware is true for keys caught by the application-wide filter and false for those of a field
// registered with instalarNoCampo. The visibility and dialog tests apply to the first kind alone.
// A true result makes the filter swallow the key.
bool PdvAcoes::processarAtalhoGlobal(QKeyEvent* e, bool hardware) {
  if (e->type() == QEvent::KeyRelease) {
    temUltima_ = false;  // the next press is a new one
    return false;
  }
  // A key held down counts once: holding F5 removes one line, not a run of them. The repeats
  // return false and travel on to the focused control.
  if (e->type() != QEvent::KeyPress || e->isAutoRepeat()) return false;
  if (hardware && (!telaVisivel() || dialogoAcimaDoBalcao())) return false;
  // a stack event's address can be reused by the next press, so the key must match too
  const bool mesma = temUltima_ && ultimaTecla_ == e->key() && (ultimoEvento_ == e || ultimoTs_ == e->timestamp());
  // A press that no widget accepts climbs from child to parent and meets the filter again at each
  // step. The later sightings get the stored answer and do not run the action again.
  if (mesma) return ultimoResultado_;
  // The press is recorded before its action runs, so a further sighting of it during the action
  // does not start the action a second time.
  temUltima_ = true;
  ultimoEvento_ = e;
  ultimoTs_ = e->timestamp();
  ultimaTecla_ = e->key();
  ultimoResultado_ = executarAtalhoGlobal(e->key());
  return ultimoResultado_;
}

// global_ has two uses: it stops a second installation, and it tells eventFilter to treat keys
// outside the registered fields as shortcuts.
void PdvAcoes::instalarTecladoGlobal() {
  if (global_) return;
  global_ = true;
  qApp->installEventFilter(this);
}

// A field listed here gets the shortcuts even without the global filter, and its presses skip the
// visibility and dialog tests.
void PdvAcoes::instalarNoCampo(QWidget* campo) {
  campos_ << campo;
  campo->installEventFilter(this);
}

bool PdvAcoes::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The fields are tried before the global case. With both filters installed, a registered field's
  // press is therefore judged by the field's rules.
  for (const auto& c : campos_) {
    if (c && watched == c) return processarAtalhoGlobal(key, false);
  }
  // Qt also delivers key events to window objects that are not widgets. Those are let through, and
  // the press is judged when it reaches a widget.
  if (global_ && watched->isWidgetType()) return processarAtalhoGlobal(key, true);
  return false;
}

// Answers true for F1 to F12 even when the callback behind the key is empty or the action refuses,
// so such a press is used up here and does not go on to the focused control.
bool PdvAcoes::executarAtalhoGlobal(int tecla) {
  auto chamar = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (tecla) {
    case Qt::Key_F1:
      chamar(portas_.focarQuantidade);
      return true;
    case Qt::Key_F2:
      // The search opens with what is already typed in the code field, trimmed; without a
      // textoCodigo callback it gets an empty text.
      if (portas_.abrirModalPesquisa)
        portas_.abrirModalPesquisa(portas_.textoCodigo ? portas_.textoCodigo().trimmed() : QString());
      return true;
    case Qt::Key_F3:
      abrirBuscaClientePDV();
      return true;
    case Qt::Key_F4:
      chamar(portas_.abrirModalQuantidade);
      return true;
    case Qt::Key_F5:
      removerItemSelecionado();
      return true;
    case Qt::Key_F6:
      abrirModalDesconto();
      return true;
    case Qt::Key_F7:
      abrirModalVendasEmEsperaOuSuspender();
      return true;
    case Qt::Key_F8:
      abrirModalSangria();
      return true;
    case Qt::Key_F9:
      abrirModalSuprimento();
      return true;
    case Qt::Key_F10:
      abrirModalFinalizarVenda();
      return true;
    case Qt::Key_F11:
      abrirModalResumoCaixa();
      return true;
    case Qt::Key_F12:
      acionarAberturaGaveta();
      return true;
    default:
      return false;
  }
}

// When obterSelecao is given its answer counts, even an empty one; selecionada_ serves just where
// that callback is missing.
std::optional<int> PdvAcoes::linhaSelecionada() const {
  return portas_.obterSelecao ? portas_.obterSelecao() : selecionada_;
}

// Writes the local copy and tells the list as well, so both ways of reading the selection agree
// after a change made here.
void PdvAcoes::setLinhaSelecionada(std::optional<int> linha) {
  selecionada_ = linha;
  if (portas_.definirSelecao) portas_.definirSelecao(linha);
}

// Moving down the screen lowers the index. With 4 lines and no selection the steps are 3, 2, 1, 0,
// and then it stays at 0. An outdated index is first cut to the size: 6 with 4 lines becomes 4,
// less 1, so 3, the top row.
void PdvAcoes::moverSelecaoParaBaixo() {
  const int n = static_cast<int>(carrinho_->linhas().size());
  if (n == 0) return;
  if (!linhaSelecionada()) {
    setLinhaSelecionada(n - 1);  // the newest line is the top row
  } else {
    setLinhaSelecionada(std::max(0, std::min(*linhaSelecionada(), n) - 1));
  }
}

// Moving up raises the index, and going past the top row clears the selection: with 4 lines, 2
// becomes 3, and 3 becomes none. An emptied cart also ends with no selection, since any index plus
// one is at least 0.
void PdvAcoes::moverSelecaoParaCima() {
  const auto sel = linhaSelecionada();
  if (!sel) return;
  const int n = static_cast<int>(carrinho_->linhas().size());
  setLinhaSelecionada(*sel + 1 >= n ? std::nullopt : std::optional<int>(*sel + 1));
}

// Works in two steps: the first Escape drops the selection, and the next one asks about clearing
// the cart. With no selection and an empty cart it does nothing.
void PdvAcoes::escapeNoCodigo() {
  if (linhaSelecionada()) {
    setLinhaSelecionada(std::nullopt);
    return;
  }
  if (!carrinho_->linhas().isEmpty()) confirmarLimparCarrinho();
}

// ---- drawer ---------------------------------------------------------------------

void PdvAcoes::acionarAberturaGaveta() {
  const auto& u = usuarios_ ? usuarios_->usuarioLogado() : std::optional<UsuarioModel>();
  const QString impressora = configuracoes_ ? configuracoes_->impressoraNome() : ImpressoraBackend::nomePadraoSistema();
  QPointer<PdvAcoes> self(this);
  // Id and name are copied now because the printer and the supervisor answer later, and the audit
  // entry must name the user who was logged in at the request.
  const QString quemId = u ? u->id : QString();
  const QString quemNome = u ? u->nome : QString();
  // supervisor carries the name of whoever released the opening, or nothing when the operator's
  // own right was enough. It selects the wording of both the audit entry and the popup.
  auto enviar = [self, impressora, quemId, quemNome](std::optional<QString> supervisor) {
    if (!self) return;
    self->portas_.abrirGaveta(impressora, [self, impressora, supervisor, quemId, quemNome](bool ok) {
      // the drawer opened outside a sale is in the trail: who asked, who released it
      if (ok) {
        // Runs before the test of self, so an opening is recorded even if the screen has been
        // closed meanwhile. An exception here ends in the log, and the operator still gets the
        // popup.
        try {
          AuditLogEventOptions o;
          if (!quemId.isEmpty()) o.usuarioId = quemId;
          if (!quemNome.isEmpty()) o.usuarioNome = quemNome;
          o.entidadeTipo = QStringLiteral("caixa");
          AuditDetails detalhes{{QStringLiteral("impressora"), impressora}};
          if (supervisor) detalhes.insert(QStringLiteral("autorizador_nome"), *supervisor);
          o.detalhes = detalhes;
          AuditLogRepository().logEvent(QStringLiteral("CAIXA_GAVETA_ABERTA"),
                                        supervisor ? QStringLiteral("Gaveta aberta com autorização de ") + *supervisor
                                                   : QStringLiteral("Gaveta aberta pelo operador"),
                                        o);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[PDV] Abertura de gaveta não auditada: ") + QString::fromUtf8(e.what()));
        }
      }
      if (!self || !self->telaVisivel()) return;
      if (ok) {
        const QString msg =
            supervisor ? QStringLiteral(
                             "Pulso elétrico de abertura enviado para a impressora \"%1\" com autorização "
                             "de %2.")
                             .arg(impressora, *supervisor)
                       : QStringLiteral("Comando de abertura enviado com sucesso para a gaveta de dinheiro (%1).")
                             .arg(impressora);
        showBlurredPopup(self->tela_, msg, QStringLiteral("Gaveta Aberta"), PopupType::success);
      } else {
        showBlurredPopup(self->tela_,
                         QStringLiteral("Não foi possível enviar o comando para a impressora \"%1\". Verifique se o "
                                        "equipamento está conectado e ligado.")
                             .arg(impressora),
                         QStringLiteral("Abertura de Gaveta"), PopupType::warning);
      }
      self->foco();
    });
  };
  // With nobody logged in the request goes to a superior, just as for an operator without the
  // right.
  if (u && (u->isAdmin || u->podeAbrirGaveta())) {
    enviar(std::nullopt);
    return;
  }
  portas_.autorizacaoSuperior(QStringLiteral("abrir a gaveta de dinheiro no PDV"),
                              QStringLiteral("Autorização: Abrir Gaveta"), QStringLiteral("abrir_gaveta"),
                              [self, enviar](std::optional<QString> supervisor) {
                                if (!self) return;
                                if (!supervisor) {
                                  self->foco();
                                  return;
                                }
                                enviar(supervisor);
                              });
}

// ---- hold and held sales ----------------------------------------------------------

void PdvAcoes::abrirModalVendasEmEsperaOuSuspender() {
  // A cart with items is offered for holding; an empty one leads to the sales already on hold.
  if (!carrinho_->linhas().isEmpty()) {
    abrirModalSuspenderVenda();
  } else {
    abrirModalVendasEmEspera();
  }
}

void PdvAcoes::abrirModalSuspenderVenda() {
  // The session comes first because the hold is stored under its id. Without an open one the
  // operator is led to opening the till, and this call ends there.
  const auto caixaId = caixaAbertoId();
  if (!caixaId) {
    abrirModalAbrirCaixa();
    return;
  }
  if (carrinho_->linhas().isEmpty()) {
    avisar(QStringLiteral("Carrinho Vazio"),
           QStringLiteral("Adicione pelo menos um item ao carrinho antes de colocar a venda em espera."));
    return;
  }
  SuspenderVendaContexto ctx;
  ctx.venda = carrinho_;
  ctx.caixaId = caixaId;
  ctx.operadorNome = usuarios_ && usuarios_->usuarioLogado() ? usuarios_->usuarioLogado()->nome : QString();
  // The till's name is taken from the first source that has one: the terminal's name, then "Caixa
  // " with the session's label, and last the dialog's own default for an empty name.
  if (portas_.nomeTerminal) ctx.caixaNome = portas_.nomeTerminal();
  if (ctx.caixaNome.isEmpty() && caixa_ && caixa_->caixaAtual())
    ctx.caixaNome = QStringLiteral("Caixa ") + caixa_->caixaAtual()->rotulo();
  if (configuracoes_) ctx.corTotal = configuracoes_->corTotalVenda();
  ctx.clientes = clientes_;
  ctx.tocarSom = portas_.tocarSom;
  QPointer<PdvAcoes> self(this);
  auto* d = new SuspenderVendaDialog(tela_, ctx, [self] {
    if (self) self->abrirModalVendasEmEspera();
  });
  // a hold left with Escape keeps the sale and its customer; a held one leaves the cart empty
  connect(d, &QDialog::finished, this, [self] {
    if (!self || !self->telaVisivel()) return;
    self->mostrarClienteDaVenda();
    self->foco();
  });
  d->openOver();
}

void PdvAcoes::abrirModalVendasEmEspera() {
  // The reload is requested before the page is built. Without a session id it is skipped and the
  // method goes on.
  if (caixa_ && caixa_->caixaAtual() && !caixa_->caixaAtual()->id.isEmpty())
    carrinho_->carregarVendasSuspensas(caixa_->caixaAtual()->id);
  if (!fabricaVendasEmEspera_) {
    showBlurredPopup(tela_, QStringLiteral("A lista de vendas em espera ainda não está disponível neste terminal."),
                     QStringLiteral("Vendas em Espera"), PopupType::info);
    foco();
    return;
  }
  auto* d = new AppOverlayDialog(tela_, 0.6, true);
  // nearly the whole of a 1,366 px window: the list beside its details panel reads a company's name
  d->setCardMaxWidth(1280);
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(0, 0, 0, 0);
  QPointer<AppOverlayDialog> dd(d);
  // The page receives a callback that closes its dialog; the QPointer makes a call that arrives
  // after the dialog is gone harmless.
  v->addWidget(fabricaVendasEmEspera_([dd] {
    if (dd) dd->accept();
  }));
  QPointer<PdvAcoes> self(this);
  // The customer is read again from the cart on closing, since a sale taken up from the list can
  // bring another one.
  connect(d, &QDialog::finished, this, [self] {
    if (!self || !self->telaVisivel()) return;
    self->mostrarClienteDaVenda();
    self->foco();
  });
  d->openOver();
}

// ---- discount, customer, consumer document ------------------------------------------

void PdvAcoes::abrirModalDesconto() {
  // Without a user provider this ends silently. A missing right is announced by verificarOuAvisar
  // through the lambda, which swaps title and message for the popup.
  if (!usuarios_ ||
      !usuarios_->verificarOuAvisar(
          QStringLiteral("desconto_pdv"), QStringLiteral("aplicar descontos na venda"),
          [this](const QString& t, const QString& m) { showBlurredPopup(tela_, m, t, PopupType::error); }))
    return;
  auto* d = DescontoVendaDialog::abrir(tela_, carrinho_, usuarios_);
  QPointer<PdvAcoes> self(this);
  connect(d, &QDialog::finished, this, [self] {
    if (self) self->foco();
  });
}

void PdvAcoes::abrirBuscaClientePDV() {
  QPointer<PdvAcoes> self(this);
  auto* m = new ModalSelecaoClientePDV(tela_, clientes_, [self](const std::optional<ClienteModel>& c) {
    if (!c || !self || !self->telaVisivel()) return;
    // definirCliente answers with a reason when it refuses, and with no value when it accepts.
    // Display and autosave come afterwards, so a refused customer is neither shown nor saved.
    if (const auto recusa = self->carrinho_->definirCliente(c)) {
      showBlurredPopup(self->tela_, *recusa, QStringLiteral("Cliente Não Alterado"), PopupType::error);
      self->foco();
      return;
    }
    if (self->portas_.mostrarCliente) self->portas_.mostrarCliente(c, c->nome);
    self->autoSalvarVenda();
    self->foco();
  });
  m->openOver();
}

// Shows the customer if there is one, else the sale's identification, else falls back to the
// default customer. A sale identified as "Mesa 4" without a customer shows "Mesa 4". The last case
// also sets the customer in the cart, so this method can change the sale.
void PdvAcoes::mostrarClienteDaVenda() {
  if (!telaVisivel()) return;
  if (const auto c = carrinho_->cliente()) {
    if (portas_.mostrarCliente) portas_.mostrarCliente(c, c->nome);
  } else if (const auto id = carrinho_->identificador(); !id) {
    redefinirClientePadrao();
  } else if (portas_.mostrarCliente) {
    // id, declared in the condition above, is still in scope in this branch and holds a value
    // here, because the branch before it took the case without one.
    portas_.mostrarCliente(std::nullopt, *id);
  }
}

void PdvAcoes::redefinirClientePadrao() {
  // An exception while fetching or setting the default customer is logged and goes no further, so
  // limparDeVez can still finish its remaining steps.
  try {
    const auto padrao = portas_.clientePadrao();
    if (!telaVisivel() || !padrao) return;
    if (const auto recusa = carrinho_->definirCliente(padrao)) {
      showBlurredPopup(tela_, *recusa, QStringLiteral("Cliente Não Removido"), PopupType::error);
      return;
    }
    if (portas_.mostrarCliente) portas_.mostrarCliente(padrao, padrao->nome);
    // Cleared last, so a refusal above leaves the identification in place.
    carrinho_->definirIdentificador(std::nullopt);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Erro ao redefinir cliente padrao: ") + QString::fromUtf8(e.what()));
  }
}

// The dialog has three answers: no value leaves the document as it is, an empty text removes it,
// and any other text is stored.
void PdvAcoes::abrirIdentificacaoNfce() {
  QPointer<PdvAcoes> self(this);
  IdentificacaoNfceDialog::exibir(tela_, carrinho_->cpfAvulso(), [self](std::optional<QString> r) {
    if (!self || !self->telaVisivel()) return;
    if (r && !r->isEmpty()) {
      self->carrinho_->definirCpfAvulso(*r);
      // the document shown is the one the sale now holds
      const std::optional<QString> lido = self->carrinho_->cpfAvulso();
      if (lido && !lido->isEmpty())
        AppToast::success(self->tela_,
                          QStringLiteral("CPF/CNPJ na nota registrado: ") + MaskUtils::formatarCpfCnpj(*lido));
      else
        AppToast::error(self->tela_, QStringLiteral("O CPF/CNPJ na nota não foi registrado na venda."));
    } else if (r) {
      self->carrinho_->definirCpfAvulso(std::nullopt);
    }
    self->foco();
  });
}

// ---- removal ---------------------------------------------------------------------

void PdvAcoes::removerLinha(int indice) {
  // indice must be a line of the cart. Removal, sound and autosave come before the visibility
  // test, so the saved draft follows the cart even on a hidden screen; just the selection depends
  // on the screen.
  carrinho_->removerItem(indice);
  som(QStringLiteral("venda_item_cancelado"));
  autoSalvarVenda();
  if (!telaVisivel()) return;
  const int n = static_cast<int>(carrinho_->linhas().size());
  const auto sel = linhaSelecionada();
  if (n == 0) {
    setLinhaSelecionada(std::nullopt);
  } else if (sel && *sel >= n) {
    // With 3 lines and index 2 selected, removing it leaves 2 lines, and the selection moves to 1.
    // A smaller index keeps its number and may then point at the line that came after the removed
    // one.
    setLinhaSelecionada(n - 1);
  }
}

void PdvAcoes::removerItemSelecionado() {
  const int n = static_cast<int>(carrinho_->linhas().size());
  if (n == 0 || !usuarios_ || !usuarios_->usuarioLogado()) return;
  const auto decisao = PdvAutorizacaoService::instance().evaluateRemoveItem(*usuarios_->usuarioLogado());
  const auto sel = linhaSelecionada();
  // Without a usable selection the newest line goes: with 4 lines, both no selection and an
  // outdated 5 give index 3.
  const int indice = sel && *sel < n ? *sel : n - 1;
  if (decisao.allowed) {
    removerLinha(indice);
    return;
  }
  if (decisao.requiresSupervisor) {
    if (!telaVisivel()) return;
    QPointer<PdvAcoes> self(this);
    portas_.supervisor(QStringLiteral("Remover Item do Carrinho"), QStringLiteral("PDV_REMOVE_ITEM"),
                       [self, indice](bool ok) {
                         if (!ok || !self || !self->telaVisivel()) return;
                         // The index was fixed before the supervisor was asked, and the cart may
                         // have shrunk since, so it is compared with the current size.
                         if (indice < self->carrinho_->linhas().size()) self->removerLinha(indice);
                       });
    return;
  }
  showBlurredPopup(tela_, decisao.message, QStringLiteral("Remoção Não Permitida"), PopupType::error);
}

// The draft is stored under the current session's id; without one the call does nothing.
void PdvAcoes::autoSalvarVenda() {
  if (caixa_ && caixa_->caixaAtual() && !caixa_->caixaAtual()->id.isEmpty())
    carrinho_->autoSalvarVendaEmAberto(caixa_->caixaAtual()->id);
}

// ---- clearing the sale ----------------------------------------------------------------

void PdvAcoes::limparDeVez() {
  // The cart is emptied before the default customer is set, and the autosave comes after both, so
  // it sees the sale without its items and with the customer already reset.
  carrinho_->limparCarrinho();
  som(QStringLiteral("venda_cancelada"));
  if (portas_.limparCodigo) portas_.limparCodigo();
  if (portas_.resetQuantidade) portas_.resetQuantidade();
  setLinhaSelecionada(std::nullopt);
  redefinirClientePadrao();
  autoSalvarVenda();
  foco();
}

// Collects the draft's payments, settles the permission, asks the operator, has the payments
// reversed if there are some, and then empties the cart. Each step waits for the answer of the one
// before, and a no along the way leaves the items in the cart.
void PdvAcoes::confirmarLimparCarrinho() {
  using namespace CaixaUi;
  if (carrinho_->linhas().isEmpty() || !usuarios_ || !usuarios_->usuarioLogado()) return;
  QList<PagamentoAEstornar> estornar;
  // Payments are looked up by the id of the stored draft, so a sale without a draft counts as
  // having none.
  const auto rascunho = carrinho_->vendaEmAbertoId();
  if (rascunho && !rascunho->isEmpty()) {
    for (const auto& p : portas_.pagamentosDaVenda(*rascunho)) estornar << p;
  }
  bool tef = false;
  // One payment with a pending TEF confirmation is enough to set the flag for the whole sale.
  for (const auto& p : estornar) tef = tef || p.pendenteConfirmacaoTef;
  const auto decisao = PdvAutorizacaoService::instance().evaluateCancelCurrentSale(!estornar.isEmpty(), tef,
                                                                                   *usuarios_->usuarioLogado());
  QPointer<PdvAcoes> self(this);

  // Runs at once or after the supervisor's answer. The payments are captured by value, so the list
  // shown and the list sent for reversal are the same one that the permission was judged on.
  auto seguir = [self, estornar] {
    if (!self || !self->telaVisivel()) return;
    if (!estornar.isEmpty()) {
      auto* d = new ConfirmacaoBalcao(self->tela_, false);
      d->setCardMaxWidth(520);
      auto* v = new QVBoxLayout(d->card());
      v->setContentsMargins(24, 20, 24, 20);
      auto* cab = new QHBoxLayout;
      cab->addWidget(icone(QStringLiteral("warning"), 28, kCxVermelho));
      cab->addWidget(texto(QStringLiteral("CANCELAR VENDA COM PAGAMENTOS?"), 17, true, kCxVermelho), 1);
      v->addLayout(cab);
      auto* t = texto(QStringLiteral("Esta venda possui pagamentos já autorizados nas adquirentes que precisam ser "
                                     "estornados antes de descartar o carrinho:"),
                      13);
      t->setWordWrap(true);
      v->addWidget(t);
      auto* lista = new QWidget;
      auto* lv = new QVBoxLayout(lista);
      lv->setContentsMargins(0, 0, 0, 0);
      for (int i = 0; i < estornar.size(); ++i) {
        if (i > 0) lv->addWidget(divisor());
        const auto& p = estornar[i];
        auto* linha = linhaValor(rotuloProvedorPagamento(p.provedor) + QStringLiteral(" • ") + p.metodo,
                                 CurrencyFormatter::formatCentavos(p.valorCentavos));
        linha->setObjectName(QStringLiteral("pagamentoAEstornar"));
        lv->addWidget(linha);
      }
      auto* scroll = new QScrollArea;
      scroll->setWidget(lista);
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      // A long list scrolls inside this height, so the card does not grow with the number of
      // payments.
      scroll->setMaximumHeight(180);
      v->addWidget(scroll);
      auto* nota =
          texto(QStringLiteral("Ao continuar, o Balcora solicitará o estorno oficial de cada transação junto às "
                               "adquirentes."),
                12, false, kCxVermelho);
      nota->setWordWrap(true);
      v->addWidget(nota);
      auto* botoes = new QHBoxLayout;
      // The buttons live inside the dialog's card and go with it, so the raw pointer d holds for
      // as long as they can be clicked.
      botoes->addWidget(AppButton::secondary(QStringLiteral("Voltar à Venda"), [d] { d->reject(); }));
      auto* sim = AppButton::danger(QStringLiteral("Estornar e Cancelar Venda"), [d] { d->accept(); });
      sim->setIconName(QStringLiteral("undo"));
      botoes->addWidget(sim);
      v->addLayout(botoes);
      d->setObjectName(QStringLiteral("dialogoEstornoPagamentos"));
      connect(d, &QDialog::finished, self, [self, estornar](int r) {
        if (!self) return;
        // Nothing has been requested from the providers up to here, so going back leaves the
        // payments as they were.
        if (r != QDialog::Accepted) {
          self->foco();
          return;
        }
        self->portas_.reverterPagamentos(
            estornar, QStringLiteral("Cancelamento de venda pelo operador na tela do carrinho"), [self](bool ok) {
              if (!self) return;
              // If one of three payments fails, the cart keeps its items. A new attempt reads the
              // payments again, and the default callback leaves out those with nothing more to
              // revert.
              if (!ok) {
                if (self->telaVisivel())
                  showBlurredPopup(self->tela_,
                                   QStringLiteral("Um ou mais pagamentos não puderam ser estornados pela "
                                                  "adquirente. A venda permanece aberta para segurança "
                                                  "do caixa."),
                                   QStringLiteral("Não foi possível cancelar a venda"), PopupType::error);
                self->foco();
                return;
              }
              self->limparDeVez();
            });
      });
      d->openOver();
      return;
    }
    // Reached just when there are no payments to reverse, so a yes empties the cart without
    // waiting for a provider.
    auto* d = new ConfirmacaoBalcao(self->tela_, true);
    d->setObjectName(QStringLiteral("dialogoLimparCarrinho"));
    d->setCardMaxWidth(440);
    auto* v = new QVBoxLayout(d->card());
    v->setContentsMargins(24, 20, 24, 20);
    auto* cab = new QHBoxLayout;
    cab->addWidget(selo(QStringLiteral("delete"), kCxVermelho));
    cab->addWidget(texto(QStringLiteral("Limpar Carrinho?"), 18, true), 1);
    v->addLayout(cab);
    auto* t =
        texto(QStringLiteral("Todos os itens adicionados na venda atual serão removidos.\nDeseja continuar?"), 13);
    t->setWordWrap(true);
    v->addWidget(t);
    auto* info = new QHBoxLayout;
    info->addWidget(icone(QStringLiteral("info"), 16, kCxCinza));
    info->addWidget(texto(QStringLiteral("Essa ação não pode ser desfeita."), 12, false, kCxCinza), 1);
    v->addLayout(info);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(AppButton::secondary(QStringLiteral("CANCELAR (ESC)"), [d] { d->reject(); }));
    auto* sim = AppButton::danger(QStringLiteral("SIM, LIMPAR"), [d] { d->accept(); });
    sim->setIconName(QStringLiteral("delete"));
    botoes->addWidget(sim);
    v->addLayout(botoes);
    // Enter answers yes here: the focus stands where Enter goes
    sim->setFocus(Qt::OtherFocusReason);
    connect(d, &QDialog::finished, self, [self](int r) {
      if (!self) return;
      if (r == QDialog::Accepted) {
        self->limparDeVez();
      } else {
        self->foco();
      }
    });
    d->openOver();
  };

  // The decision has three outcomes: go on, go on after a supervisor's yes, or refuse with the
  // decision's own message. The question to the operator comes after this, so it does not appear
  // to someone who may not cancel.
  if (decisao.allowed) {
    seguir();
    return;
  }
  if (decisao.requiresSupervisor) {
    portas_.supervisor(QStringLiteral("Cancelar Venda em Aberto"), QStringLiteral("PDV_SALE_CANCEL_CURRENT"),
                       [seguir](bool ok) {
                         if (ok) seguir();
                       });
    return;
  }
  showBlurredPopup(tela_, decisao.message, QStringLiteral("Cancelamento Não Permitido"), PopupType::error);
}
