/*
 * Drives one integrated charge on a card terminal from the checkout, as a modal with an initial, a
 * processing, an approved and a failed screen. Charging, tracking, reconciliation and printing go
 * through functions held in portas_, and the constructor fills in service-backed defaults where
 * the caller gave none. The state sits in plain fields such as fluxo_, etapa_, ocupado_ and
 * transacao_; methods change those fields first and then call redesenhar(), which builds a new
 * page from them. An outcome can arrive both as the return of the charge call and as a signal of
 * the tracking service, so handlers check fechado_ and often the current flow before applying it.
 * fechar() is the single exit: it hands the last known transaction to the caller's callback once.
 */
#include "screens/pdv/checkout/pagamento_integrado_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/checkout/selecionar_maquininha_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/printing/impressao_service.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

using namespace CaixaUi;
using StPg = PaymentTransactionStatus;

// Serves as title, message and status text of the uncertain failure. It sends the operator to the
// terminal first, because the customer may have paid already and a new attempt could charge twice.
const QString kPgIncerto =
    QStringLiteral("Não foi possível confirmar o resultado. Confira a maquininha antes de tentar novamente.");
// Fallback for a refusal that came without a usable error message of its own.
const QString kPgRecusadoCartao = QStringLiteral("A transação foi recusada pelo emissor do cartão.");

// True while the charge is still open, so money may yet move. These statuses resume the processing
// screen on opening and are the ones for which a cancellation is requested from the terminal.
bool pgPendente(StPg s) {
  return s == StPg::CREATED || s == StPg::SENDING || s == StPg::WAITING_TERMINAL || s == StPg::PROCESSING;
}
// Neither payment nor refusal can be assumed for these statuses. They lead to falhaIncerta(),
// which offers a check or a reconciliation in place of a retry.
bool pgIncerto(StPg s) { return s == StPg::UNKNOWN || s == StPg::RECONCILIATION_REQUIRED; }

// Looks for the text anywhere and ignores case, so "pix" and "Pix QR" both match while "DEBITO"
// does not. The answer only selects the wording shown to the operator.
bool pgEhPix(const QString& tipo) { return tipo.toUpper().contains(QStringLiteral("PIX")); }

// Works on its own copy and drops the prefix wherever it occurs, not just at the start:
// "Exception: Exception: sem rede " becomes "sem rede".
QString pgSemException(QString t) { return t.remove(QStringLiteral("Exception: ")).trimmed(); }

// Builds one label and value row. Every value label gets the same object name, so the "rotulo"
// property is what tells one row from another. The value has twice the stretch of the gap and
// wraps, which lets long ids or error messages grow downwards instead of widening the card.
QWidget* pgLinhaInfo(const QString& rotulo, const QString& valor, const QColor& cor = kCxTexto) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 0, 2);
  h->addWidget(texto(rotulo, 12, false, kCxCinza), 0, Qt::AlignTop);
  h->addStretch(1);
  auto* v = texto(valor, 12, true, cor);
  v->setObjectName(QStringLiteral("infoValor"));
  v->setProperty("rotulo", rotulo);
  v->setWordWrap(true);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  h->addWidget(v, 2);
  return w;
}

// The manual reconciliation under audit: a justification is required.
class ConciliacaoManualDialog : public AppOverlayDialog {
 public:
  using Resposta = std::function<void(std::optional<bool> aprovar, QString comprovante, QString justificativa)>;
  // The callback receives nullopt when the operator backs out, true for a confirmed approval and
  // false for a confirmed cancellation. The transaction is read here only to show its id and
  // amount; recording the decision is left to the callback.
  ConciliacaoManualDialog(QWidget* context, const PagamentoTransacaoModel& t, Resposta cb)
      : AppOverlayDialog(context, 0.5, false), cb_(std::move(cb)) {
    setObjectName(QStringLiteral("conciliacaoManualDialog"));
    setCardMaxWidth(520);
    card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
    auto* v = new QVBoxLayout(card());
    v->setContentsMargins(22, 20, 22, 20);
    v->setSpacing(10);
    v->addWidget(texto(QStringLiteral("Conciliação Manual sob Auditoria"), 17, true));
    auto* aviso = caixaBorda(QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"));
    auto* av = new QVBoxLayout(aviso);
    auto* at = texto(QStringLiteral("ATENÇÃO: A adquirente não forneceu confirmação definitiva para esta "
                                    "operação.\n\nConfira fisicamente o visor e o comprovante impresso na maquininha "
                                    "antes de tomar qualquer decisão. Toda intervenção manual será registrada com "
                                    "auditoria."),
                     12, false, kCxAmbar);
    at->setWordWrap(true);
    av->addWidget(at);
    v->addWidget(aviso);
    auto* idl = texto(QStringLiteral("Transação: ") + t.id, 12, false, kCxTexto);
    // The rule is appended because setStyleSheet() replaces the whole sheet, which would drop
    // whatever style texto() had put on the label.
    idl->setStyleSheet(idl->styleSheet() + QStringLiteral("font-family:monospace;"));
    idl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(idl);
    v->addWidget(texto(QStringLiteral("Valor: ") + CurrencyFormatter::formatCentavos(t.amountCents), 12, true));
    v->addWidget(texto(QStringLiteral("Justificativa do operador *"), 12, true, kCxCinza));
    justificativa_ = new QPlainTextEdit;
    justificativa_->setObjectName(QStringLiteral("justificativaConciliacao"));
    justificativa_->setPlaceholderText(QStringLiteral("Ex: Comprovante aprovado impresso na maquininha..."));
    justificativa_->setFixedHeight(64);
    v->addWidget(justificativa_);
    erro_ = texto(QString(), 11, true, kCxVermelho);
    erro_->setObjectName(QStringLiteral("erroJustificativa"));
    erro_->hide();
    v->addWidget(erro_);
    v->addWidget(texto(QStringLiteral("NSU / Código do comprovante impresso (opcional)"), 12, true, kCxCinza));
    comprovante_ = new QLineEdit;
    comprovante_->setObjectName(QStringLiteral("comprovanteConciliacao"));
    comprovante_->setPlaceholderText(QStringLiteral("Ex: 123456"));
    v->addWidget(comprovante_);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(AppButton::secondary(QStringLiteral("Voltar"), [this] { responder(std::nullopt); }));
    botoes->addStretch(1);
    auto* cancelar = AppButton::secondary(QStringLiteral("Confirmar Cancelamento"), [this] { decidir(false); });
    cancelar->setForegroundColor(kCxVermelho);
    botoes->addWidget(cancelar);
    botoes->addWidget(AppButton::primary(QStringLiteral("Confirmar Aprovação"), [this] { decidir(true); }));
    v->addLayout(botoes);
  }

 protected:
  // Dismissing the dialog goes through responder() too, so the callback still gets its nullopt
  // instead of being left without an answer.
  void reject() override { responder(std::nullopt); }

 private:
  // Both decisions need a justification. It is tested after trimming, so a text of blanks counts
  // as empty: the error appears and the dialog stays open with what was typed. The receipt number
  // is not checked, as it is optional.
  void decidir(bool aprovar) {
    if (justificativa_->toPlainText().trimmed().isEmpty()) {
      erro_->setText(QStringLiteral("Informe a justificativa."));
      erro_->show();
      return;
    }
    responder(aprovar);
  }
  // Single way out of this dialog. feito_ turns a second call into a no-op, for instance a double
  // click or a reject() after a decision. The texts are read and the callback is moved out before
  // done(), so what runs afterwards depends on locals and no longer on the dialog's fields.
  void responder(std::optional<bool> d) {
    if (feito_) return;
    feito_ = true;
    auto cb = std::move(cb_);
    const QString c = comprovante_->text().trimmed();
    const QString j = justificativa_->toPlainText().trimmed();
    // The test is whether a decision exists, not what it is: responder(false), a confirmed
    // cancellation, still ends as Accepted, and only nullopt ends as Rejected.
    done(d ? Accepted : Rejected);
    if (cb) cb(d, c, j);
  }
  Resposta cb_;
  QPlainTextEdit* justificativa_ = nullptr;
  QLineEdit* comprovante_ = nullptr;
  QLabel* erro_ = nullptr;
  // Goes from false to true at the first answer and is not reset, so one instance serves one
  // decision.
  bool feito_ = false;
};

}  // namespace

// Ports given by the caller are kept and empty ones get a default, except relogio and operador,
// whose fallback is applied where they are used. The tracking service must be settled first,
// because several defaults capture it and inscreverAcompanhamento() connects to it. The state is
// drawn once before the terminals load, so the operator sees the loading text or an empty
// selection rather than a blank card.
PagamentoIntegradoDialog::PagamentoIntegradoDialog(
    QWidget* context, Entrada entrada, std::function<void(std::optional<PagamentoTransacaoModel>)> concluido,
    Portas portas)
    : AppOverlayDialog(context, 0.5, false),
      entrada_(std::move(entrada)),
      portas_(std::move(portas)),
      concluido_(std::move(concluido)) {
  setObjectName(QStringLiteral("pagamentoIntegradoDialog"));
  if (!portas_.acompanhamento) portas_.acompanhamento = &PagamentoAcompanhamentoService::instance();
  // Not owned by the dialog. The defaults below capture this raw pointer and the signals are
  // connected to it, so a service passed in through the ports has to outlive the dialog.
  auto* acomp = portas_.acompanhamento;
  // Copied so that the defaults do not reach entrada_ through this: listar, resolver and cobrar
  // are run by runInBackground, where the dialog may be destroyed before they finish.
  const QString empresa = entrada_.empresaId;
  if (!portas_.listar)
    portas_.listar = [empresa](const QString& tipo) {
      return PagamentoHubService::instance().listarTerminaisCompativeis(empresa, tipo);
    };
  if (!portas_.resolver)
    portas_.resolver = [empresa](const QString& caixa, const QString& tipo) {
      return PagamentoHubService::instance().resolverTerminalParaVenda(empresa, caixa, tipo);
    };
  // Company, register and account are fixed when the dialog is built, while amount, type, sale and
  // terminal are passed at the moment of sending. The call runs in the background, so neither it
  // nor the status function it receives may touch widgets directly.
  if (!portas_.cobrar)
    portas_.cobrar = [empresa, caixa = entrada_.caixaId, conta = entrada_.conta](
                         qint64 valor, std::function<void(QString)> status, const QString& tipo,
                         const std::optional<QString>& venda, const PagamentoTerminalModel& t) {
      return PagamentoHubService::instance().iniciarCobranca(
          valor, [status](const QString& s) { status(s); }, tipo, venda, t, empresa, caixa, conta);
    };
  if (!portas_.naoResolvida)
    portas_.naoResolvida = [acomp](const QString& venda) {
      return acomp->verificarTransacaoNaoResolvidaParaVenda(venda);
    };
  if (!portas_.cancelar)
    portas_.cancelar = [acomp](const PagamentoTransacaoModel& t, std::function<void(bool)> cb) {
      // the charge this checkout started: part of the sale being made
      acomp->cancelarCobrancaExplicitamente(t, OrigemReversao::vendaEmCurso, std::move(cb));
    };
  if (!portas_.seguir) portas_.seguir = [acomp](const PagamentoTransacaoModel& t) { acomp->iniciarAcompanhamento(t); };
  if (!portas_.verificar)
    portas_.verificar = [acomp](const PagamentoTransacaoModel& t, std::function<void(PagamentoTransacaoModel)> cb) {
      acomp->verificarSituacaoManual(t, std::move(cb));
    };
  if (!portas_.conciliar)
    portas_.conciliar = [acomp](bool aprovar, const QString& c, const QString& j, const QString& op,
                                const PagamentoTransacaoModel& t, const QString& autorizador) {
      return acomp->conciliarManualmenteComAuditoria(aprovar, c, j, op, t, autorizador);
    };
  if (!portas_.liberarConciliacao)
    portas_.liberarConciliacao = [this](const PagamentoTransacaoModel& t,
                                        std::function<void(std::optional<QString>)> cb) {
      // without the right, a supervisor releases this reconciliation; the service checks again
      if (!GuardaDeAcesso::recusa({.codigo = PagamentoAcompanhamentoService::kDireitoConciliar})) return cb(QString());
      // Walks up from the dialog's parent until a MainLayout is found, because the supervisor
      // prompt needs its registry. If no ancestor is one, the loop ends with null and ModuleAccess
      // is built from nullptr.
      MainLayout* layout = nullptr;
      for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
      solicitarAutorizacaoSuperior(this, ModuleAccess(layout ? layout->registry() : nullptr),
                                   QStringLiteral("conciliar manualmente a transação de %1")
                                       .arg(CurrencyFormatter::formatCentavos(t.amountCents)),
                                   QStringLiteral("Autorização: Conciliação Manual"),
                                   PagamentoAcompanhamentoService::kDireitoConciliar,
                                   [cb](std::optional<UsuarioDoTerminal> aprovador) {
                                     // The supervisor's id travels on as the authoriser of the
                                     // reconciliation. A prompt that ends without a supervisor
                                     // becomes nullopt, which stops the registration.
                                     cb(aprovador ? std::optional<QString>(aprovador->id) : std::nullopt);
                                   });
    };
  if (!portas_.imprimir) {
    // The configuration is read once here and captured by value, so the background print job works
    // on its own copy and uses the same settings for the receipt text and the printer name.
    const ConfiguracaoImpressao cfg = ImpressaoService::instance().configuracaoAtual();
    portas_.imprimir = [cfg](const std::optional<QString>& venda, const PagamentoTransacaoModel& t) {
      const QString txt = ImpressaoService::gerarTextoComprovantePagamentoEletronico(cfg, venda, t);
      return ImpressaoService::instance().imprimirCupom(txt, cfg.impressoraNome, 1, true);
    };
  }
  if (!portas_.selecionarMaquininha) {
    const qint64 valor = entrada_.valorCentavos;
    const QString tipo = entrada_.tipoPagamento;
    portas_.selecionarMaquininha = [this, valor, tipo](const std::optional<PagamentoTerminalModel>& atual,
                                                       std::function<void(std::optional<PagamentoTerminalModel>)> cb) {
      // The selector lists through the same listar port as this dialog, so a replaced port also
      // governs which terminals are offered there. The port is read when the selector opens, not
      // when this default is created.
      ModalSelecionarMaquininhaDialog::Portas p;
      p.listar = portas_.listar;
      p.empresaId = entrada_.empresaId;
      auto* d = new ModalSelecionarMaquininhaDialog(this, atual, valor, tipo, std::move(cb), p);
      d->openOver();
    };
  }
  setCardMaxWidth(470);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  card()->setMaximumHeight(720);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = new QScrollArea;
  rolagem_->setWidgetResizable(true);
  rolagem_->setFrameShape(QFrame::NoFrame);
  rolagem_->setFocusPolicy(Qt::NoFocus);
  // as tall as the window allows, up to the card's limit; the rest scrolls
  const int altura = context && context->window() ? context->window()->height() - 80 : 680;
  // The height is the window's less 80, kept between 360 and 680. A window 768 high gives 688 and
  // is cut to 680, one of 600 gives 520, and one of 400 gives 320 and is raised to 360. Without a
  // window the value is 680.
  rolagem_->setMinimumHeight(std::clamp(altura, 360, 680));
  auto* conteudo = new QWidget;
  conteudo->setObjectName(QStringLiteral("conteudoPagamentoIntegrado"));
  conteudo->setStyleSheet(QStringLiteral("QWidget#conteudoPagamentoIntegrado{background:white;}"));
  paginas_ = new QVBoxLayout(conteudo);
  paginas_->setContentsMargins(0, 0, 0, 0);
  rolagem_->setWidget(conteudo);
  v->addWidget(rolagem_);
  setFocusPolicy(Qt::StrongFocus);

  // Connected before any lookup or charge can start, so an update that arrives early in the
  // dialog's life is not missed.
  inscreverAcompanhamento();
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  // Runs once control is back in the event loop, after the constructor has finished and the caller
  // has had the chance to open the dialog. The focus is taken explicitly because Enter and Escape
  // are handled in keyPressEvent().
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->setFocus();
    self->inicializarTerminais();
  });
}

PagamentoIntegradoDialog::~PagamentoIntegradoDialog() = default;

// The step times, the elapsed total and the times shown as "now" are all taken here, so an
// injected clock governs them together. The result is local time, ready to be formatted.
QDateTime PagamentoIntegradoDialog::agora() const {
  return (portas_.relogio ? *portas_.relogio : Clock::system()).now().toLocalTime();
}

QString PagamentoIntegradoDialog::rotuloProvedor(PaymentProviderType p) {
  return PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(p));
}

// ---- start ----

void PagamentoIntegradoDialog::inicializarTerminais() {
  if (fechado_) return;
  carregando_ = true;
  // A sale with an unresolved attempt picks that attempt up instead of starting a second charge.
  // Approved ends the dialog with success, pending returns to the waiting screen and uncertain
  // goes to the reconciliation screen. A sale without an id skips the lookup; no attempt found,
  // another status or a failed lookup leads on to loading the terminals.
  if (entrada_.vendaId && !entrada_.vendaId->isEmpty()) {
    std::optional<PagamentoTransacaoModel> t;
    try {
      t = portas_.naoResolvida(*entrada_.vendaId);
    } catch (const std::exception& e) {
      // the machines are still offered; the hub refuses a second charge of an open attempt
      Log::warn(QStringLiteral("[PagamentoDialog] Erro ao procurar cobrança pendente: ") + QString::fromUtf8(e.what()));
    }
    if (t && !fechado_) {
      // Stored before the status is examined, because the screens drawn below and the filter in
      // dizRespeito() read the transaction from this field.
      transacao_ = t;
      if (t->status == StPg::APPROVED) {
        carregando_ = false;
        finalizarComSucesso(*t);
        return;
      }
      // Restores the state that dispararCobranca() reaches after sending, without sending
      // anything. ocupado_ stays true so no new charge can start, and the outcome then comes from
      // the tracking signals, a manual check or a cancellation.
      if (pgPendente(t->status)) {
        fluxo_ = Fluxo::processing;
        ocupado_ = true;
        etapa_ = 4;
        status_ = QStringLiteral("Aguardando pagamento na maquininha...");
        carregando_ = false;
        redesenhar();
        return;
      }
      if (pgIncerto(t->status)) {
        carregando_ = false;
        falhaIncerta();
        return;
      }
    }
  }
  seguirParaTerminais();
}

// Loads the compatible terminals and the one resolved for this register in a single background
// job. Both ports are copied into locals first, so the job does not read the dialog. The redraw at
// the start shows the loading text, as carregando_ is still true until the result arrives.
void PagamentoIntegradoDialog::seguirParaTerminais() {
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  auto listar = portas_.listar;
  auto resolver = portas_.resolver;
  const QString tipo = entrada_.tipoPagamento;
  const QString caixa = entrada_.caixaId.value_or(QString());
  using Par = std::pair<QList<PagamentoTerminalModel>, std::optional<PagamentoTerminalModel>>;
  runInBackground<Par>(
      this,
      [listar, resolver, tipo, caixa] {
        Par r;
        r.first = listar(tipo);
        r.second = resolver(caixa, tipo);
        return r;
      },
      [self](Par r, std::exception_ptr erro) {
        // The operator may have closed the dialog during the loading, and the object itself may be
        // gone, so both are checked before any field is touched.
        if (!self || self->fechado_) return;
        self->carregando_ = false;
        if (erro) {
          Log::warn(QStringLiteral("[PagamentoDialog] Erro ao carregar maquininhas: ") + describeException(erro));
          // A failed load leaves no terminal selected but does not end the dialog: the initial
          // screen still offers the selector.
          self->terminal_.reset();
        } else if (r.second) {
          self->terminal_ = r.second;
        } else if (!r.first.isEmpty()) {
          // Without a resolved terminal, the first of the list is taken only if the whole list
          // belongs to one provider. Two terminals of the same provider select the first; two of
          // different providers select none, and the operator has to choose.
          bool umProvedor = true;
          for (const auto& t : r.first)
            if (t.provider != r.first.first().provider) umProvedor = false;
          if (umProvedor) self->terminal_ = r.first.first();
        }
        self->redesenhar();
        // Honours an Enter pressed while the terminals were loading. The conditions match those of
        // the send button, so the early key press cannot start a charge the button would refuse.
        if (self->enviarAoCarregar_ && self->terminal_ && self->terminal_->isOnline() && !self->ocupado_)
          self->dispararCobranca();
        // Cleared whether or not the charge was sent. Otherwise a key pressed during the loading
        // would remain pending after the operator had moved on.
        self->enviarAoCarregar_ = false;
      });
}

// ---- tracking ----

void PagamentoIntegradoDialog::inscreverAcompanhamento() {
  // The service can report transactions of other sales, so each slot first asks dizRespeito().
  // Passing this as the context disconnects the slots when the dialog is destroyed. An approval
  // may be announced by more than one signal; handling it twice is tolerated, since fechar() acts
  // only the first time.
  auto* a = portas_.acompanhamento;
  connect(a, &PagamentoAcompanhamentoService::pagamentoAprovado, this, [this](const PagamentoTransacaoModel& t) {
    if (fechado_ || !dizRespeito(t)) return;
    transacao_ = t;
    finalizarComSucesso(t);
  });
  connect(a, &PagamentoAcompanhamentoService::transacaoAtualizada, this, [this](const PagamentoTransacaoModel& t) {
    if (fechado_ || !dizRespeito(t)) return;
    aoAtualizar(t);
  });
  connect(a, &PagamentoAcompanhamentoService::actionRequired, this, [this](const PagamentoTransacaoModel& t) {
    if (fechado_ || !dizRespeito(t)) return;
    transacao_ = t;
    falhaIncerta();
  });
}

// Matches by transaction id, or by sale id when the sale has one. The second route matters while
// the charge call is still running: transacao_ is not set yet for that attempt, but an event for
// the sale can already arrive. Without a sale id only the transaction id counts.
bool PagamentoIntegradoDialog::dizRespeito(const PagamentoTransacaoModel& t) const {
  if (transacao_ && transacao_->id == t.id) return true;
  return entrada_.vendaId && !entrada_.vendaId->isEmpty() && t.saleId == entrada_.vendaId;
}

// Turns a transaction status into a screen, for tracking updates and for manual checks alike. A
// DECLINED with an empty errorMessage shows kPgRecusadoCartao, one with a text shows that text.
// Statuses without a case of their own keep the current flow and only redraw with the new data.
void PagamentoIntegradoDialog::aoAtualizar(const PagamentoTransacaoModel& t) {
  transacao_ = t;
  switch (t.status) {
    case StPg::APPROVED:
      finalizarComSucesso(t);
      return;
    case StPg::DECLINED:
    case StPg::EXPIRED:
      falhaDefinitiva(t.errorMessage && !t.errorMessage->isEmpty() ? *t.errorMessage : kPgRecusadoCartao);
      return;
    case StPg::CANCELED:
      falhaDefinitiva(QStringLiteral("Cobrança cancelada."));
      return;
    case StPg::UNKNOWN:
    case StPg::RECONCILIATION_REQUIRED:
      falhaIncerta();
      return;
    default:
      redesenhar();
  }
}

// For outcomes known to be unpaid. With conciliacao_ false, the failure screen offers a retry and
// Enter triggers it. Clearing ocupado_ is what allows dispararCobranca() to run again.
void PagamentoIntegradoDialog::falhaDefinitiva(const QString& mensagem) {
  ocupado_ = false;
  conciliacao_ = false;
  codigoErro_ = QStringLiteral("403");
  erro_ = status_ = mensagem;
  fluxo_ = Fluxo::failed;
  redesenhar();
}

// For outcomes that may have been paid. conciliacao_ replaces the retry buttons with a check, a
// manual reconciliation and closing, and makes Enter do nothing on the failure screen.
void PagamentoIntegradoDialog::falhaIncerta() {
  ocupado_ = false;
  conciliacao_ = true;
  codigoErro_ = QStringLiteral("504");
  erro_ = status_ = kPgIncerto;
  fluxo_ = Fluxo::failed;
  redesenhar();
}

// Shows the approval and closes the dialog after fecharAposAprovacaoMs. Callers set transacao_
// beforehand, because the approved screen reads its details from there. If the operator closes
// first, the timer finds fechado_ set and does nothing. The lambda keeps its own copy of the
// transaction, so the closing result does not depend on later changes to the field.
void PagamentoIntegradoDialog::finalizarComSucesso(const PagamentoTransacaoModel& t) {
  if (fechado_) return;
  ocupado_ = false;
  etapa_ = 7;
  status_ = QStringLiteral("Pagamento aprovado na maquininha.");
  fluxo_ = Fluxo::approved;
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  QTimer::singleShot(portas_.fecharAposAprovacaoMs, this, [self, t] {
    if (self && !self->fechado_) self->fechar(t);
  });
}

// ---- charging ----

void PagamentoIntegradoDialog::pausar(std::function<void()> depois) {
  // The timer belongs to the dialog, so a pending step is dropped if the dialog is destroyed. A
  // dialog that is closed but still exists does not stop it, which is why the steps test fechado_
  // themselves.
  QTimer::singleShot(portas_.pausaEtapaMs, this, std::move(depois));
}

// Sends the charge after two short pauses. The first stages only move the progress display; the
// charge itself goes out in the third, in the background. The guard on ocupado_ is what keeps a
// double click or a repeated Enter from sending twice, so the flag has to be set before the first
// pause.
void PagamentoIntegradoDialog::dispararCobranca() {
  if (fechado_ || !terminal_ || ocupado_) return;
  // Numbers each send. The delayed steps and the result compare their copy with the current
  // number, so leftovers of an older attempt are ignored: a step that carries 1 returns at once
  // after a retry has raised the counter to 2.
  const quint64 geracao = ++geracaoEnvio_;
  // Starting point of the elapsed time on the result screens; a retry starts the count again.
  inicio_ = agora();
  fluxo_ = Fluxo::processing;
  ocupado_ = true;
  cancelando_ = false;
  erro_.clear();
  codigoErro_.clear();
  conciliacao_ = false;
  etapa_ = 1;
  // The first step is timed now and the others are emptied, so a retry does not show the times of
  // the previous attempt.
  horas_[0] = formatarHora(agora());
  horas_[1].clear();
  horas_[2].clear();
  horas_[3].clear();
  status_ = QStringLiteral("Validando configuração da maquininha...");
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  // Handles a charge call that threw. It logs before looking at the dialog, so the error is
  // recorded even if the operator has closed the screen in the meantime.
  auto falhou = [self](const QString& erro) {
    Log::warn(QStringLiteral("[PagamentoDialog] Exceção ao disparar cobrança: ") + erro);
    if (!self || self->fechado_) return;
    self->ocupado_ = false;
    self->codigoErro_ = QStringLiteral("500");
    self->erro_ = pgSemException(erro);
    self->fluxo_ = Fluxo::failed;
    self->redesenhar();
  };
  pausar([self, geracao, falhou] {
    if (!self || self->fechado_ || geracao != self->geracaoEnvio_) return;
    self->etapa_ = 2;
    self->horas_[1] = formatarHora(self->agora());
    self->status_ = QStringLiteral("Conectando com o provedor...");
    self->redesenhar();
    self->pausar([self, geracao, falhou] {
      if (!self || self->fechado_ || geracao != self->geracaoEnvio_) return;
      self->etapa_ = 3;
      self->horas_[2] = formatarHora(self->agora());
      self->status_ = QStringLiteral("Enviando cobrança para o terminal...");
      self->redesenhar();
      // Terminal and input are copied here, on the dialog's side, and the background job works on
      // those copies rather than on fields that may change or disappear.
      const PagamentoTerminalModel t = *self->terminal_;
      const Entrada e = self->entrada_;
      Log::info(QStringLiteral("[PagamentoDialog] Iniciando cobrança: %1 (%2) no terminal %3 (%4)")
                    .arg(CurrencyFormatter::formatCentavos(e.valorCentavos), e.tipoPagamento, t.apelido,
                         t.terminalIdExterno));
      // the provider's progress texts come from the worker
      auto status = [self](QString s) {
        // The text is queued to the application object, which outlives this dialog, and the dialog
        // is looked up only once the queued call runs there. Texts that arrive after the flow has
        // left processing are dropped, so late progress cannot overwrite a result.
        QMetaObject::invokeMethod(
            qApp,
            [self, s] {
              if (!self || self->fechado_ || self->fluxo_ != Fluxo::processing) return;
              self->status_ = s;
              // A progress text from the provider counts as proof that the sending is under way,
              // so the display moves to the waiting step before the charge call has returned.
              self->etapa_ = 4;
              self->redesenhar();
            },
            Qt::QueuedConnection);
      };
      auto cobrar = self->portas_.cobrar;
      runInBackground<PagamentoTransacaoModel>(
          self, [cobrar, status, e, t] { return cobrar(e.valorCentavos, status, e.tipoPagamento, e.vendaId, t); },
          [self, geracao, falhou](PagamentoTransacaoModel r, std::exception_ptr erro) {
            // An exception leaves r without a meaningful result, so it is handled before the
            // returned transaction is read or logged.
            if (erro) {
              falhou(describeException(erro));
              return;
            }
            Log::info(
                QStringLiteral("[PagamentoDialog] Retorno iniciarCobranca: id=%1 | providerOrderId=%2 | status=%3")
                    .arg(r.id, r.providerOrderId.value_or(QStringLiteral("null")),
                         PaymentTransactionStatusTexto::nome(r.status)));
            if (!self || self->fechado_ || geracao != self->geracaoEnvio_) return;
            // a tracking event may have answered for this attempt already
            if (self->transacao_ && self->transacao_->id == r.id && self->fluxo_ != Fluxo::processing) return;
            self->transacao_ = r;
            const bool pix = pgEhPix(self->entrada_.tipoPagamento);
            if (r.status == StPg::APPROVED) {
              self->finalizarComSucesso(r);
            } else if (pgPendente(r.status)) {
              // The call has returned but the customer has not paid yet. ocupado_ stays true on
              // purpose, since clearing it would allow a second charge; the tracking signals bring
              // the final status.
              self->etapa_ = 4;
              self->horas_[3] = formatarHora(self->agora());
              self->status_ = pix ? QStringLiteral(
                                        "QR Code Pix exibido no visor da maquininha. Aguardando "
                                        "pagamento pelo cliente...")
                                  : QStringLiteral("Aguardando pagamento na maquininha...");
              self->redesenhar();
            } else if (pgIncerto(r.status)) {
              self->falhaIncerta();
            } else {
              // What remains is a known refusal, expiry or cancellation. The transaction's own
              // message comes first, then the Pix text or the card text. conciliacao_ was cleared
              // when the sending began, so the failure screen offers a retry.
              self->ocupado_ = false;
              self->codigoErro_ = QStringLiteral("403");
              self->erro_ = r.errorMessage && !r.errorMessage->isEmpty()
                                ? *r.errorMessage
                                : (pix ? QStringLiteral("A cobrança Pix foi cancelada ou não foi concluída.")
                                       : kPgRecusadoCartao);
              self->fluxo_ = Fluxo::failed;
              self->redesenhar();
            }
          });
    });
  });
}

// With a pending transaction on record it asks for confirmation and then requests the
// cancellation; otherwise it just closes the dialog. cancelando_ blocks a second request while one
// is waiting for its answer.
void PagamentoIntegradoDialog::solicitarCancelamentoComConfirmacao() {
  if (fechado_ || cancelando_) return;
  if (!transacao_ || !pgPendente(transacao_->status)) {
    fecharSemCancelar();
    return;
  }
  QPointer<PagamentoIntegradoDialog> self(this);
  // Created with empty handlers because the handlers need the dialog, and the dialog needs the
  // buttons in its constructor. The real handlers are attached further down, once the dialog
  // exists, and hold it through a guarded pointer.
  auto* sim = AppButton::danger(QStringLiteral("Sim, cancelar"), {});
  auto* nao = AppButton::secondary(QStringLiteral("Não, manter cobrança"), {});
  auto* d = new AppConfirmDialog(this, QStringLiteral("Cancelar cobrança na maquininha?"),
                                 QStringLiteral("Deseja realmente solicitar o cancelamento da cobrança no terminal?\n\n"
                                                "Caso o cliente já tenha aproximado ou inserido o cartão, aguarde a "
                                                "conclusão."),
                                 QString(), AppDialogVariant::danger, {nao, sim});
  d->setObjectName(QStringLiteral("confirmarCancelamentoCobranca"));
  QPointer<AppConfirmDialog> dp(d);
  nao->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  sim->setOnPressed([dp, self] {
    if (dp) dp->accept();
    // Checked again because the confirmation may have been open for a while, and the payment
    // dialog can have closed in that time, for example after an approval.
    if (!self || self->fechado_ || !self->transacao_ || self->cancelando_) return;
    self->cancelando_ = true;
    self->status_ = QStringLiteral("Cancelando cobrança na maquininha...");
    self->redesenhar();
    // A copy, because tracking updates may replace transacao_ before the answer to the
    // cancellation arrives.
    const PagamentoTransacaoModel t = *self->transacao_;
    self->portas_.cancelar(t, [self, t](bool aceito) {
      if (!self || self->fechado_) return;
      self->cancelando_ = false;
      // An accepted cancellation changes the screen only while the flow is still processing. If
      // the tracking has already shown an outcome, that outcome stays.
      if (aceito) {
        // the tracking publishes the cancelled copy; without it the dialog still ends here
        if (self->fluxo_ == Fluxo::processing) {
          self->transacao_ = t.copyWith(
              {.status = StPg::CANCELED, .errorMessage = QStringLiteral("Cobrança cancelada pelo operador.")});
          self->falhaDefinitiva(QStringLiteral("Cobrança cancelada."));
        }
        return;
      }
      // refused: the charge may still be paid, so it goes back under the tracking's polling
      self->portas_.seguir(t);
      self->status_ = QStringLiteral("Não foi possível cancelar no terminal. Verifique a maquininha.");
      self->redesenhar();
      AppToast::warning(self, self->status_);
    });
  });
  d->openOver();
}

// Sends again with the terminal and amount already in place. The flow passes through the initial
// state before dispararCobranca(), which clears the old error and times and takes a new send
// number.
void PagamentoIntegradoDialog::tentarNovamente() {
  if (fechado_ || ocupado_) return;
  QPointer<PagamentoIntegradoDialog> self(this);
  auto seguir = [self] {
    if (!self || self->fechado_) return;
    self->fluxo_ = Fluxo::initial;
    self->redesenhar();
    self->dispararCobranca();
  };
  if (transacao_ && pgPendente(transacao_->status)) {
    portas_.cancelar(*transacao_, [seguir](bool) { seguir(); });
    return;
  }
  seguir();
}

// Makes no cancellation request: a charge that is open on the terminal stays open. The caller
// receives the last known transaction, or nullopt if none was recorded.
void PagamentoIntegradoDialog::fecharSemCancelar() { fechar(transacao_); }

// fechado_ is set first, so anything that done() triggers finds the dialog already closed and
// cannot deliver a second result. The callback is moved into a local and called after done(). A
// pending or failed transaction is handed over as well, with Rejected, so the caller has to look
// at the status and not merely at whether a transaction is present.
void PagamentoIntegradoDialog::fechar(std::optional<PagamentoTransacaoModel> r) {
  if (fechado_) return;
  fechado_ = true;
  auto cb = std::move(concluido_);
  done(r && r->status == StPg::APPROVED ? Accepted : Rejected);
  if (cb) cb(r);
}

// A dismissal handled by the base dialog takes the same exit as the close button, so the caller's
// callback still runs.
void PagamentoIntegradoDialog::reject() { fecharSemCancelar(); }

// Queries the status on request, from the processing screen or from the uncertain failure. The
// flow changes only when the answer arrives, through aoAtualizar(), so an uncertain failure can
// still turn into an approval. Without a transaction there is nothing to query.
void PagamentoIntegradoDialog::verificarSituacao() {
  if (fechado_ || !transacao_) return;
  status_ = QStringLiteral("Consultando situação na adquirente...");
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  portas_.verificar(*transacao_, [self](PagamentoTransacaoModel r) {
    if (!self || self->fechado_) return;
    // the tracking publishes the answer too; the same rules apply once
    if (self->fluxo_ == Fluxo::approved) return;
    self->aoAtualizar(r);
  });
}

// Goes through three stages: the operator's decision, the release by someone with the right, and
// the registration. Backing out of either of the first two leaves the transaction as it was.
void PagamentoIntegradoDialog::abrirDialogConciliacaoManual() {
  if (fechado_ || !transacao_) return;
  QPointer<PagamentoIntegradoDialog> self(this);
  auto registrar = [self](bool aprovar, const QString& comprovante, const QString& justificativa,
                          const QString& autorizador) {
    if (!self || self->fechado_ || !self->transacao_) return;
    // The record needs a name, so a missing port or a name made of blanks is replaced by "Operador
    // PDV".
    QString operador = self->portas_.operador ? self->portas_.operador() : QString();
    if (operador.trimmed().isEmpty()) operador = QStringLiteral("Operador PDV");
    self->status_ = QStringLiteral("Registrando conciliação manual...");
    self->redesenhar();
    PagamentoTransacaoModel r;
    try {
      r = self->portas_.conciliar(aprovar, comprovante, justificativa, operador, *self->transacao_, autorizador);
    } catch (const std::exception& e) {
      // An AppException brings its text in mensagem(); for other exceptions what() is read as
      // UTF-8. The same text goes to the log and to the operator.
      const auto* recusa = dynamic_cast<const AppException*>(&e);
      const QString texto = recusa ? recusa->mensagem() : QString::fromUtf8(e.what());
      Log::warn(QStringLiteral("[PagamentoDialog] Erro ao registrar conciliação manual: ") + texto);
      if (!self || self->fechado_) return;
      // Nothing was decided, so the screen returns to the uncertain state. That replaces the
      // "registering" status and keeps both the check and a new reconciliation within reach.
      self->falhaIncerta();
      AppToast::error(self, QStringLiteral("Não foi possível registrar a conciliação manual."), texto);
      return;
    }
    if (!self || self->fechado_) return;
    // The returned transaction decides which screen follows, not the button the operator pressed.
    self->transacao_ = r;
    if (r.status == StPg::APPROVED)
      self->finalizarComSucesso(r);
    else
      self->falhaDefinitiva(QStringLiteral("Cobrança cancelada."));
  };
  auto* d = new ConciliacaoManualDialog(
      this, *transacao_, [self, registrar](std::optional<bool> aprovar, QString comprovante, QString justificativa) {
        // !aprovar tests for a missing answer, not for a negative one: a confirmed cancellation
        // arrives as an optional holding false and continues.
        if (!aprovar || !self || self->fechado_ || !self->transacao_) return;
        self->portas_.liberarConciliacao(*self->transacao_, [registrar, a = *aprovar, comprovante,
                                                             justificativa](std::optional<QString> autorizador) {
          // An empty string is a valid answer here and means that the operator holds the right, so
          // no supervisor was involved. Only nullopt ends the process.
          if (autorizador) registrar(a, comprovante, justificativa, *autorizador);
        });
      });
  d->openOver();
}

// Refused while processing, because the running charge belongs to the terminal it was sent to. A
// choice made from the failure screen returns to the initial screen, where the operator confirms
// the sending again; dismissing the selector keeps the current terminal and screen.
void PagamentoIntegradoDialog::abrirSeletorMaquininha() {
  if (fechado_ || fluxo_ == Fluxo::processing) return;
  QPointer<PagamentoIntegradoDialog> self(this);
  portas_.selecionarMaquininha(terminal_, [self](std::optional<PagamentoTerminalModel> t) {
    if (!self) return;
    if (t && !self->fechado_) {
      self->terminal_ = t;
      self->fluxo_ = Fluxo::initial;
      self->redesenhar();
    }
    // The selector took the focus. Without giving it back, Enter and Escape would not reach this
    // dialog's keyPressEvent().
    if (!self->fechado_) self->setFocus();
  });
}

// imprimindo_ keeps a second click from printing twice and shows the button as loading. The port,
// the sale and the transaction are copied so the background job does not depend on the dialog.
void PagamentoIntegradoDialog::imprimirComprovante() {
  if (fechado_ || !transacao_ || imprimindo_) return;
  imprimindo_ = true;
  redesenhar();
  QPointer<PagamentoIntegradoDialog> self(this);
  auto imprimir = portas_.imprimir;
  const auto venda = entrada_.vendaId;
  const PagamentoTransacaoModel t = *transacao_;
  runInBackground<ResultadoImpressaoRaw>(
      this, [imprimir, venda, t] { return imprimir(venda, t); },
      [self, venda, t](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        // Only the object's existence is required, not an open dialog: the approved screen closes
        // by itself after a delay, and the outcome of a slower print still has to be reported. The
        // redraw alone is skipped once it is closed.
        if (!self) return;
        self->imprimindo_ = false;
        if (!self->fechado_) self->redesenhar();
        // what the printer did, not merely that the text was handed over
        if (!erro && r.sucesso()) {
          AppToast::success(self, QStringLiteral("Comprovante enviado para a impressora."));
        } else if (!erro && r.aceito()) {
          AppToast::warning(self, QStringLiteral("Comprovante na fila da impressora; confira se foi impresso."));
        } else {
          // Gives the operator a reason and the receipt itself. The reason is the exception if
          // there was one, then the printer's message, then a general text. The receipt text is
          // generated again here, because the print job returned only its result.
          AvisoFalhaImpressao::mostrarCupom(self, QStringLiteral("O comprovante do pagamento não foi impresso"),
                                            erro ? describeException(erro)
                                            : r.mensagem.isEmpty()
                                                ? QStringLiteral("a impressora não concluiu a impressão.")
                                                : r.mensagem,
                                            ImpressaoService::gerarTextoComprovantePagamentoEletronico(
                                                ImpressaoService::instance().configuracaoAtual(), venda, t),
                                            QStringLiteral("comprovante_pagamento.pdf"));
        }
      });
}

// The open or closed state lives in detalhes_ because the page is rebuilt on each redraw and its
// widgets cannot remember it.
void PagamentoIntegradoDialog::alternarDetalhesTecnicos() {
  detalhes_ = !detalhes_;
  redesenhar();
}

// Escape leaves without cancelling the charge. Enter acts according to the current screen, and
// other keys go to the base class.
void PagamentoIntegradoDialog::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_Escape) {
    fecharSemCancelar();
    return;
  }
  if (k != Qt::Key_Return && k != Qt::Key_Enter) {
    AppOverlayDialog::keyPressEvent(e);
    return;
  }
  switch (fluxo_) {
    case Fluxo::initial:
      // While the terminals load there is nothing to send to, so the key press is remembered and
      // seguirParaTerminais() decides about it when the list arrives.
      if (carregando_)
        enviarAoCarregar_ = true;
      else if (terminal_ && terminal_->isOnline() && !ocupado_)
        dispararCobranca();
      break;
    case Fluxo::processing:
      break;
    case Fluxo::approved:
      // Closes ahead of the automatic delay.
      if (transacao_) fechar(transacao_);
      break;
    case Fluxo::failed:
      // Enter retries only after a definite failure. After an uncertain one a reflex key press
      // must not send a new charge, since the first may have been paid.
      if (!conciliacao_ && !ocupado_) tentarNovamente();
      break;
  }
}

// ---- formatters ----

QString PagamentoIntegradoDialog::formatarHora(const QDateTime& m) { return m.toString(QStringLiteral("HH:mm:ss")); }

QString PagamentoIntegradoDialog::formatarUltimaComunicacao(const PagamentoTerminalModel& t) {
  if (!t.ultimaVerificacao) return QStringLiteral("Indisponível");
  return t.ultimaVerificacao->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Measures whole minutes since the last check, rounded down. 59 seconds give 0 and read "Poucos
// segundos", 150 seconds give "2 minutos", and 7500 seconds are 125 minutes and give "2 horas".
// The current time is a parameter, so the caller's clock applies. An offline terminal is answered
// first, whatever its last check.
QString PagamentoIntegradoDialog::formatarTempoConexao(const PagamentoTerminalModel& t, const QDateTime& agora) {
  if (!t.isOnline()) return QStringLiteral("Sem conexão");
  if (!t.ultimaVerificacao) return QStringLiteral("-");
  const qint64 m = t.ultimaVerificacao->secsTo(agora) / 60;
  if (m < 1) return QStringLiteral("Poucos segundos");
  if (m < 60) return QStringLiteral("%1 minutos").arg(m);
  return QStringLiteral("%1 horas").arg(m / 60);
}

// Takes the first identifier that is present and not empty, in this order. With an empty
// providerTransactionId, no providerPaymentId and the nsu "123456", the result is "123456". If all
// three are missing, the first 12 characters of the transaction's own id stand in.
QString PagamentoIntegradoDialog::codigoTransacao(const PagamentoTransacaoModel& t) {
  for (const auto& c : {t.providerTransactionId, t.providerPaymentId, t.nsu})
    if (c && !c->isEmpty()) return *c;
  return t.id.left(12);
}

// Has no value when this dialog did not send the charge itself, as with a resumed attempt; the
// screens then show a dash. The end point is the moment of the call, so a redraw measures again.
std::optional<qint64> PagamentoIntegradoDialog::tempoTotalSegundos() const {
  if (!inicio_) return std::nullopt;
  return inicio_->secsTo(agora());
}

// ---- screens ----

void PagamentoIntegradoDialog::redesenhar() {
  // Once closed, the page already shown stays as it is. Otherwise the page is rebuilt from the
  // fields rather than patched, so state has to be changed before this call, and whatever must
  // survive a redraw has to live in a field and not in a widget.
  if (fechado_ && pagina_) return;
  auto* pagina = new QWidget;
  pagina->setObjectName(QStringLiteral("paginaPagamentoIntegrado"));
  pagina->setStyleSheet(QStringLiteral("QWidget#paginaPagamentoIntegrado{background:white;}"));
  auto* v = new QVBoxLayout(pagina);
  v->setContentsMargins(20, 16, 20, 18);
  v->setSpacing(12);
  v->addWidget(cabecalho());
  switch (fluxo_) {
    case Fluxo::initial:
      v->addWidget(telaInicial());
      break;
    case Fluxo::processing:
      v->addWidget(telaProcessando());
      break;
    case Fluxo::approved:
      v->addWidget(telaAprovado());
      break;
    case Fluxo::failed:
      v->addWidget(telaFalha());
      break;
  }
  v->addStretch(1);
  if (pagina_) {
    paginas_->removeWidget(pagina_);
    // out of the tree at once; deleted later, as one of its buttons may be running the click that redraws
    pagina_->hide();
    pagina_->setParent(nullptr);
    pagina_->deleteLater();
  }
  pagina_ = pagina;
  paginas_->addWidget(pagina);
  pagina->show();
}

QWidget* PagamentoIntegradoDialog::cabecalho() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  auto* t = new QVBoxLayout;
  t->addWidget(texto(entrada_.titulo, 17, true));
  t->addWidget(texto(QStringLiteral("Pagamento integrado via maquininha"), 12, false, kCxCinza));
  h->addLayout(t, 1);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), QString(), [this] { fecharSemCancelar(); });
  fechar->setObjectName(QStringLiteral("fecharPagamentoIntegrado"));
  fechar->setTooltipText(QStringLiteral("Fechar tela (o pagamento continuará sendo acompanhado)"));
  // The buttons on these pages refuse the focus, so Enter stays with the dialog's keyPressEvent()
  // instead of pressing whichever button was clicked last.
  fechar->setFocusPolicy(Qt::NoFocus);
  h->addWidget(fechar, 0, Qt::AlignTop);
  return w;
}

QWidget* PagamentoIntegradoDialog::cartaoValor() {
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(14, 10, 14, 10);
  h->addWidget(texto(QStringLiteral("Valor a cobrar:"), 13, false, kCxCinza));
  h->addStretch(1);
  auto* valor = texto(CurrencyFormatter::formatCentavos(entrada_.valorCentavos), 24, true);
  valor->setObjectName(QStringLiteral("valorCobrar"));
  h->addWidget(valor);
  return box;
}

// Loading is tested before the missing terminal, because terminal_ is empty in both cases and the
// prompt to choose would appear too early. With permitirTrocar false, the button to select is left
// out and the one to change is shown disabled.
QWidget* PagamentoIntegradoDialog::cartaoMaquininha(bool permitirTrocar) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(texto(QStringLiteral("Maquininha selecionada"), 12, true, kCxCinza));
  auto* box = caixaBorda();
  box->setProperty("papel", QStringLiteral("cartaoMaquininha"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(12, 10, 12, 10);
  if (carregando_) {
    h->addWidget(texto(QStringLiteral("Carregando maquininhas..."), 12, false, kCxCinza));
  } else if (!terminal_) {
    auto* p = texto(QStringLiteral("Selecione a maquininha desejada para processar esta cobrança:"), 12, false);
    p->setWordWrap(true);
    h->addWidget(p, 1);
    if (permitirTrocar) {
      auto* b = AppButton::secondary(QStringLiteral("Selecionar"), [this] { abrirSeletorMaquininha(); });
      b->setFocusPolicy(Qt::NoFocus);
      h->addWidget(b);
    }
  } else {
    const auto& t = *terminal_;
    h->addWidget(BrandLogo::payment(t.provider, 30));
    auto* n = new QVBoxLayout;
    n->addWidget(texto(t.apelido, 14, true));
    n->addWidget(texto(QStringLiteral("ID: ") + t.terminalIdExterno, 11, false, kCxCinza));
    const bool on = t.isOnline();
    auto* st =
        texto(on ? QStringLiteral("● Conectada") : QStringLiteral("● Offline"), 11, true, on ? kCxVerde : kCxCinza);
    st->setObjectName(QStringLiteral("estadoMaquininha"));
    n->addWidget(st);
    h->addLayout(n, 1);
    auto* trocar = AppButton::secondary(QStringLiteral("Trocar"), [this] { abrirSeletorMaquininha(); });
    trocar->setObjectName(QStringLiteral("trocarMaquininha"));
    trocar->setFocusPolicy(Qt::NoFocus);
    trocar->setActionEnabled(permitirTrocar);
    h->addWidget(trocar);
  }
  v->addWidget(box);
  return w;
}

QWidget* PagamentoIntegradoDialog::telaInicial() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(cartaoValor());
  v->addWidget(cartaoMaquininha(true));
  // One condition for the whole screen: it picks the colours, icon and texts of the connection box
  // and later enables the send button. A missing terminal is drawn like an offline one.
  const bool on = terminal_ && terminal_->isOnline();
  v->addWidget(texto(QStringLiteral("Status da conexão"), 12, true, kCxCinza));
  // online or offline as the register knows it; no signal strength is known, so none is shown
  auto* st = on ? caixaBorda(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"))
                : caixaBorda(QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"));
  st->setProperty("papel", QStringLiteral("statusConexao"));
  auto* sh = new QHBoxLayout(st);
  sh->setContentsMargins(12, 8, 12, 8);
  sh->addWidget(icone(on ? QStringLiteral("wifi") : QStringLiteral("wifi_off"), 20, on ? kCxVerde : kCxCinza));
  auto* sv = new QVBoxLayout;
  sv->addWidget(texto(on ? QStringLiteral("Terminal pronto para uso") : QStringLiteral("Terminal offline"), 13, true,
                      on ? kCxVerde : kCxCinza));
  sv->addWidget(texto(on ? QStringLiteral("Conexão ativa e estável.") : QStringLiteral("Sem comunicação recente."), 11,
                      false, kCxCinza));
  sh->addLayout(sv, 1);
  v->addWidget(st);

  v->addWidget(texto(QStringLiteral("Informações do terminal"), 12, true, kCxCinza));
  auto* info = caixaBorda();
  auto* iv = new QVBoxLayout(info);
  iv->setContentsMargins(12, 6, 12, 6);
  const QString traco = QStringLiteral("-");
  iv->addWidget(pgLinhaInfo(QStringLiteral("Nome"), terminal_ ? terminal_->apelido : traco));
  iv->addWidget(pgLinhaInfo(QStringLiteral("Provedor"), terminal_ ? rotuloProvedor(terminal_->provider) : traco));
  iv->addWidget(pgLinhaInfo(QStringLiteral("Modelo"),
                            terminal_ ? terminal_->modelo.value_or(terminal_->provider == PaymentProviderType::STONE
                                                                       ? QStringLiteral("S920")
                                                                       : QStringLiteral("Point Smart"))
                                      : traco));
  iv->addWidget(pgLinhaInfo(QStringLiteral("ID do Terminal"), terminal_ ? terminal_->terminalIdExterno : traco));
  iv->addWidget(pgLinhaInfo(QStringLiteral("Última comunicação"),
                            terminal_ ? formatarUltimaComunicacao(*terminal_) : QStringLiteral("Indisponível")));
  iv->addWidget(pgLinhaInfo(QStringLiteral("Tempo de conexão"),
                            terminal_ ? formatarTempoConexao(*terminal_, agora()) : QStringLiteral("Sem conexão")));
  v->addWidget(info);
  auto* aviso = texto(QStringLiteral("Em caso de falha no pagamento, a transação será verificada automaticamente e "
                                     "você será notificado."),
                      11, false, kCxCinza);
  aviso->setWordWrap(true);
  v->addWidget(aviso);
  auto* enviar = AppButton::primary(
      QStringLiteral("Enviar cobrança de ") + CurrencyFormatter::formatCentavos(entrada_.valorCentavos),
      [this] { dispararCobranca(); });
  enviar->setObjectName(QStringLiteral("enviarCobranca"));
  enviar->setShortcutLabel(QStringLiteral("ENTER"));
  enviar->setFullWidth(true);
  enviar->setFocusPolicy(Qt::NoFocus);
  // Same conditions as for Enter in keyPressEvent(); the two have to change together, or the key
  // would send what the button refuses.
  enviar->setActionEnabled(on && !ocupado_);
  v->addWidget(enviar);
  return w;
}

QWidget* PagamentoIntegradoDialog::telaProcessando() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(cartaoValor());
  v->addWidget(cartaoMaquininha(false));
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* bv = new QVBoxLayout(box);
  bv->setContentsMargins(14, 12, 14, 12);
  auto* topo = new QHBoxLayout;
  topo->addWidget(icone(QStringLiteral("autorenew"), 22, palette().color(QPalette::Highlight)));
  auto* st = texto(status_.isEmpty() ? QStringLiteral("Enviando cobrança...") : status_, 14, true);
  st->setObjectName(QStringLiteral("statusCobranca"));
  st->setWordWrap(true);
  topo->addWidget(st, 1);
  bv->addLayout(topo);
  bv->addWidget(texto(QStringLiteral("Aguarde enquanto processamos o pagamento na maquininha."), 11, false, kCxCinza));
  // The position in this list is the meaning of etapa_: step k stands at index k - 1. Adding or
  // moving an entry therefore means adapting the numbers set in the charging methods and the loop
  // below.
  const std::pair<const char*, const char*> passos[] = {
      {"Validando configuração", "Credenciais e terminal"},
      {"Conectando com o provedor", "Iniciando comunicação"},
      {"Enviando cobrança", "Transmitindo dados para o terminal"},
      {"Aguardando resposta da maquininha", "Processando no terminal"},
      {"Finalizando pagamento", "Confirmando transação"},
      {"Registrando no sistema", "Salvando informações"},
      {"Concluindo", "Aguarde"}};
  const QColor primaria = palette().color(QPalette::Highlight);
  for (int i = 0; i < 7; ++i) {
    const int k = i + 1;
    // A step is done once etapa_ has passed it. With etapa_ at 3, steps 1 and 2 are done, step 3
    // is current and step 4 is pending. Nothing follows step 7, so it needs its own test and is
    // done as soon as it is reached.
    const bool feito = k == 7 ? etapa_ == 7 : etapa_ > k;
    const bool atual = !feito && etapa_ == k;
    QString hora;
    // Steps 1 to 4 show the times noted by dispararCobranca() at indexes 0 to 3 of horas_. A step
    // that has no time yet is drawn as "...".
    if (k <= 4)
      hora = horas_[i];
    else if (k == 5 && etapa_ >= 6)
      hora = formatarHora(agora());
    else if (k == 6 && etapa_ >= 7)
      hora = formatarHora(agora());
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("etapaCobranca"));
    linha->setProperty("estado", feito ? "feito" : atual ? "atual" : "pendente");
    auto* lh = new QHBoxLayout(linha);
    lh->setContentsMargins(0, 2, 0, 2);
    auto* marca = new QLabel(feito ? QStringLiteral("✓") : atual ? QStringLiteral("●") : QString());
    marca->setFixedSize(20, 20);
    marca->setAlignment(Qt::AlignCenter);
    marca->setStyleSheet(
        feito   ? QStringLiteral("background:%1;color:white;border-radius:10px;font-weight:700;").arg(kCxVerde.name())
        : atual ? QStringLiteral("border:2px solid %1;color:%1;border-radius:10px;font-size:9px;").arg(primaria.name())
                : QStringLiteral("border:2px solid #CBD5E1;border-radius:10px;"));
    lh->addWidget(marca, 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(0);
    auto* tt = texto(QString::fromUtf8(passos[i].first), atual ? 13 : 12, atual || feito,
                     feito || atual ? kCxTexto : kCxCinza);
    tv->addWidget(tt);
    tv->addWidget(texto(QString::fromUtf8(passos[i].second), 10, false, kCxCinza));
    lh->addLayout(tv, 1);
    lh->addWidget(texto(k == 7 ? QString() : (hora.isEmpty() ? QStringLiteral("...") : hora), 11, false, kCxCinza), 0,
                  Qt::AlignTop);
    bv->addWidget(linha);
  }
  v->addWidget(box);
  auto* botoes = new QHBoxLayout;
  // Does the same as the close button in the header: the dialog goes away while the charge stays
  // open on the terminal.
  auto* fundo = AppButton::secondary(QStringLiteral("Acompanhar em 2º plano"), [this] { fecharSemCancelar(); });
  fundo->setFocusPolicy(Qt::NoFocus);
  botoes->addWidget(fundo, 1);
  auto* verificar = AppButton::secondary(QStringLiteral("Verificar situação"), [this] { verificarSituacao(); });
  verificar->setObjectName(QStringLiteral("verificarSituacao"));
  verificar->setFocusPolicy(Qt::NoFocus);
  botoes->addWidget(verificar, 1);
  v->addLayout(botoes);
  auto* cancelar = AppButton::ghost(QStringLiteral("close"), QStringLiteral("Cancelar cobrança no terminal"),
                                    [this] { solicitarCancelamentoComConfirmacao(); });
  cancelar->setObjectName(QStringLiteral("cancelarCobranca"));
  cancelar->setForegroundColor(kCxVermelho);
  cancelar->setLoadingLabel(QStringLiteral("Cancelando..."));
  // Taken from cancelando_ on each redraw, so the button keeps its loading state when a status
  // text rebuilds the page during the cancellation.
  cancelar->setLoading(cancelando_);
  cancelar->setFocusPolicy(Qt::NoFocus);
  v->addWidget(cancelar, 0, Qt::AlignHCenter);
  return w;
}

// Mixes two sources: amount and method come from the input of the dialog, code and authorisation
// from the transaction. The terminal rows show a dash after a resumed attempt, because that path
// does not load the terminals.
QWidget* PagamentoIntegradoDialog::telaAprovado() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* ok = new QLabel(QStringLiteral("✓"));
  ok->setFixedSize(64, 64);
  ok->setAlignment(Qt::AlignCenter);
  ok->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:32px;font-size:32px;font-weight:700;")
                        .arg(kCxVerde.name()));
  v->addWidget(ok, 0, Qt::AlignHCenter);
  auto* t1 = texto(QStringLiteral("Pagamento aprovado!"), 20, true, kCxVerde);
  t1->setAlignment(Qt::AlignHCenter);
  v->addWidget(t1);
  auto* t2 = texto(QStringLiteral("A cobrança foi processada com sucesso na maquininha."), 12, false, kCxCinza);
  t2->setAlignment(Qt::AlignHCenter);
  v->addWidget(t2);
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* bv = new QVBoxLayout(box);
  bv->setContentsMargins(12, 6, 12, 6);
  const QString traco = QStringLiteral("-");
  bv->addWidget(pgLinhaInfo(QStringLiteral("Valor"), CurrencyFormatter::formatCentavos(entrada_.valorCentavos)));
  bv->addWidget(pgLinhaInfo(QStringLiteral("Método"), entrada_.titulo));
  bv->addWidget(pgLinhaInfo(QStringLiteral("Provedor"), terminal_ ? rotuloProvedor(terminal_->provider) : traco));
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Terminal"),
                  terminal_ ? terminal_->apelido + QStringLiteral(" (") + terminal_->terminalIdExterno + ')' : traco));
  bv->addWidget(pgLinhaInfo(QStringLiteral("Código da transação"), transacao_ ? codigoTransacao(*transacao_) : traco));
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Autorização"), transacao_ ? transacao_->authorizationCode.value_or(traco) : traco));
  // Shows when the transaction was created, converted to local time, and not when it was approved.
  // The dialog's clock is used only if there is no transaction.
  bv->addWidget(pgLinhaInfo(
      QStringLiteral("Data/Hora"),
      (transacao_ ? transacao_->criadoEm.toLocalTime() : agora()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
  const auto tt = tempoTotalSegundos();
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Tempo total"), tt ? QString::number(*tt) + QStringLiteral(" segundos") : traco));
  v->addWidget(box);
  auto* botoes = new QHBoxLayout;
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir comprovante"), [this] { imprimirComprovante(); });
  imprimir->setObjectName(QStringLiteral("imprimirComprovante"));
  imprimir->setIconName(QStringLiteral("print"));
  imprimir->setLoading(imprimindo_);
  imprimir->setFocusPolicy(Qt::NoFocus);
  botoes->addWidget(imprimir, 1);
  auto* detalhes = AppButton::secondary(QStringLiteral("Ver detalhes"), [this] {
    if (!transacao_) return;
    const auto& t = *transacao_;
    const QString msg =
        QStringLiteral("ID: %1\nNSU: %2\nAutorização: %3\nStatus: Aprovada")
            .arg(t.id.isEmpty() ? QStringLiteral("-") : t.id, t.nsu && !t.nsu->isEmpty() ? *t.nsu : QStringLiteral("-"),
                 t.authorizationCode.value_or(QStringLiteral("-")));
    auto* conteudo = texto(msg, 12);
    conteudo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The close button has to exist before the dialog that receives it, so its handler gets a
    // shared slot that is filled after the dialog is built. The QPointer inside becomes null if
    // the dialog is destroyed, and the click then does nothing.
    auto alvo = std::make_shared<QPointer<AppDialog>>();
    auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [alvo] {
      if (*alvo) (*alvo)->reject();
    });
    AppDialog::Options o;
    o.maxWidth = 420;
    o.actions = {fechar};
    auto* d = new AppDialog(this, QStringLiteral("Detalhes da Transação"), conteudo, o);
    d->setObjectName(QStringLiteral("detalhesTransacao"));
    *alvo = d;
    d->openOver();
  });
  detalhes->setFocusPolicy(Qt::NoFocus);
  botoes->addWidget(detalhes, 1);
  v->addLayout(botoes);
  auto* concluir = AppButton::primary(QStringLiteral("Concluir"), [this] {
    if (transacao_) fechar(transacao_);
  });
  concluir->setObjectName(QStringLiteral("concluirPagamento"));
  concluir->setShortcutLabel(QStringLiteral("ENTER"));
  concluir->setFullWidth(true);
  concluir->setFocusPolicy(Qt::NoFocus);
  v->addWidget(concluir);
  return w;
}

// conciliacao_ selects between two versions of this screen: amber, with the advice to check the
// terminal, for an unknown outcome, and red for a definite failure. It also decides the buttons at
// the end, so the wording and the actions offered always belong together.
QWidget* PagamentoIntegradoDialog::telaFalha() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const QColor cor = conciliacao_ ? kCxAmbar : kCxVermelho;
  auto* ic = new QLabel(conciliacao_ ? QStringLiteral("?") : QStringLiteral("✕"));
  ic->setFixedSize(64, 64);
  ic->setAlignment(Qt::AlignCenter);
  ic->setStyleSheet(
      QStringLiteral("background:%1;color:white;border-radius:32px;font-size:30px;font-weight:700;").arg(cor.name()));
  v->addWidget(ic, 0, Qt::AlignHCenter);
  auto* titulo =
      texto(conciliacao_ ? kPgIncerto : QStringLiteral("Não foi possível processar o pagamento"), 16, true, cor);
  titulo->setObjectName(QStringLiteral("tituloFalha"));
  titulo->setWordWrap(true);
  titulo->setAlignment(Qt::AlignHCenter);
  v->addWidget(titulo);
  auto* sub =
      texto(conciliacao_ ? QStringLiteral("O pagamento pode ter sido concluído pelo cliente na maquininha. "
                                          "Verifique o visor ou o comprovante impresso.")
                         : QStringLiteral("Ocorreu um erro na comunicação com a maquininha.\nTente novamente ou "
                                          "utilize outra forma de pagamento."),
            12, false, kCxCinza);
  sub->setWordWrap(true);
  sub->setAlignment(Qt::AlignHCenter);
  v->addWidget(sub);
  auto* box = conciliacao_ ? caixaBorda(QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"))
                           : caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* bv = new QVBoxLayout(box);
  bv->setContentsMargins(12, 6, 12, 6);
  const QString traco = QStringLiteral("-");
  bv->addWidget(pgLinhaInfo(
      QStringLiteral("Situação"),
      conciliacao_ ? QStringLiteral("Conferência necessária") : QStringLiteral("Transação não autorizada"), cor));
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Código do provedor"), codigoErro_.isEmpty() ? QStringLiteral("403") : codigoErro_));
  bv->addWidget(pgLinhaInfo(QStringLiteral("Mensagem"), erro_.isEmpty() ? kPgRecusadoCartao : erro_));
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Terminal"),
                  terminal_ ? terminal_->apelido + QStringLiteral(" (") + terminal_->terminalIdExterno + ')' : traco));
  bv->addWidget(pgLinhaInfo(QStringLiteral("Data/Hora"), agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
  const auto tt = tempoTotalSegundos();
  bv->addWidget(
      pgLinhaInfo(QStringLiteral("Tempo total"), tt ? QString::number(*tt) + QStringLiteral(" segundos") : traco));
  v->addWidget(box);
  auto* tecnico = AppButton::ghost(detalhes_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                   QStringLiteral("Ver detalhes técnicos"), [this] { alternarDetalhesTecnicos(); });
  tecnico->setObjectName(QStringLiteral("verDetalhesTecnicos"));
  tecnico->setFocusPolicy(Qt::NoFocus);
  v->addWidget(tecnico, 0, Qt::AlignLeft);
  if (detalhes_) {
    auto* tb = caixaBorda(QStringLiteral("#F1F5F9"));
    tb->setProperty("papel", QStringLiteral("detalhesTecnicos"));
    auto* tv = new QVBoxLayout(tb);
    // The values go into a single arg() call, which replaces all the markers in one pass. Chained
    // calls would treat something like "%4" inside an error text as a marker. "local" as the id
    // means that no transaction was recorded.
    const QString txt =
        QStringLiteral("Transação ID: %1\nProvedor: %2\nOrder ID: %3\nRaw Code: %4\nErro técnico: %5")
            .arg(transacao_ ? transacao_->id : QStringLiteral("local"),
                 terminal_ ? PaymentProviderTypeTexto::nome(terminal_->provider) : traco,
                 transacao_ && transacao_->providerOrderId ? *transacao_->providerOrderId : QStringLiteral("N/A"),
                 codigoErro_, erro_);
    auto* l = texto(txt, 11, false, kCxTexto);
    l->setStyleSheet(l->styleSheet() + QStringLiteral("font-family:monospace;"));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tv->addWidget(l);
    v->addWidget(tb);
  }
  // For an unknown outcome there is no retry button. The ways on are a status check, a manual
  // reconciliation or closing to look at the terminal, and closing is the highlighted one.
  if (conciliacao_) {
    auto* h = new QHBoxLayout;
    auto* verificar = AppButton::secondary(QStringLiteral("Verificar situação"), [this] { verificarSituacao(); });
    verificar->setObjectName(QStringLiteral("verificarSituacao"));
    verificar->setFocusPolicy(Qt::NoFocus);
    h->addWidget(verificar, 1);
    auto* conciliar =
        AppButton::secondary(QStringLiteral("Conciliar manual"), [this] { abrirDialogConciliacaoManual(); });
    conciliar->setObjectName(QStringLiteral("conciliarManual"));
    conciliar->setFocusPolicy(Qt::NoFocus);
    h->addWidget(conciliar, 1);
    v->addLayout(h);
    auto* fechar =
        AppButton::primary(QStringLiteral("Fechar e conferir na maquininha"), [this] { fecharSemCancelar(); });
    fechar->setFullWidth(true);
    fechar->setFocusPolicy(Qt::NoFocus);
    v->addWidget(fechar);
  } else {
    // Nothing was paid here, so the operator can send again at once or choose another terminal,
    // which leads back to the initial screen without sending.
    auto* h = new QHBoxLayout;
    auto* denovo = AppButton::primary(QStringLiteral("Tentar novamente"), [this] { tentarNovamente(); });
    denovo->setObjectName(QStringLiteral("tentarNovamente"));
    denovo->setFocusPolicy(Qt::NoFocus);
    h->addWidget(denovo, 1);
    auto* trocar = AppButton::secondary(QStringLiteral("Trocar maquininha"), [this] { abrirSeletorMaquininha(); });
    trocar->setFocusPolicy(Qt::NoFocus);
    h->addWidget(trocar, 1);
    v->addLayout(h);
  }
  return w;
}
