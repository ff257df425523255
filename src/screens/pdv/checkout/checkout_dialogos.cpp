/*
 * Builds the modal dialogs of the checkout: change due, manual PIX, credit limit, supervisor
 * release, tax id, leaving with approved payments, and reversal of one payment. Each constructor
 * lays out its card and keeps the caller's callback; a button or key then leads to an answer.
 * Except for the change dialog, which hooks done(), the answer passes through responder(), which
 * sets a flag, moves the callback out, closes the dialog and only then calls back. The dialogs
 * report a choice and leave acting on it to the caller; only the supervisor dialog does work of
 * its own, checking credentials in the background. They share no state, just the small widget
 * builders in the two anonymous namespaces.
 */
#include "screens/pdv/checkout/checkout_dialogos.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "core/utils/currency_formatter.h"
#include "core/utils/input_formatters.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/pdv/checkout/checkout_estorno_dialogos.h"
#include "services/payments/pagamento_hub_service.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

using namespace CaixaUi;

// The selector names the card by object name, so the white fill and the radius stop there and do
// not cascade into the labels and boxes inside it.
const QString kCardBranco = QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}");

// Amounts reach the dialogs as integer centavos and turn into text only here, at the moment of
// display.
QString dinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

}  // namespace

// ---- change due ----

TrocoDevidoDialog::TrocoDevidoDialog(QWidget* context, qint64 troco, std::function<void()> fechou)
    : AppOverlayDialog(context, 0.45, true), fechou_(std::move(fechou)) {
  setObjectName(QStringLiteral("trocoDevidoDialog"));
  setCardMaxWidth(420);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("payments"), kCxVerde));
  cab->addWidget(texto(QStringLiteral("Venda Concluída!"), 18, true), 1);
  v->addLayout(cab);
  v->addWidget(texto(QStringLiteral("Troco a devolver ao cliente"), 13, false, kCxCinza), 0, Qt::AlignHCenter);
  auto* valor = texto(dinheiro(troco), 32, true, kCxVerde);
  valor->setObjectName(QStringLiteral("trocoValor"));
  v->addWidget(valor, 0, Qt::AlignHCenter);
  auto* ok = AppButton::primary(QStringLiteral("OK"), [this] { accept(); });
  // This sets the label only; the key itself is handled in keyPressEvent, which also takes Space
  // and Escape.
  ok->setShortcutLabel(QStringLiteral("Enter"));
  v->addWidget(ok, 0, Qt::AlignRight);
  setFocusPolicy(Qt::StrongFocus);
  // During construction the dialog is not visible yet and tomarTeclado would return at once, so
  // the call waits for the event loop. With this as the timer's context, nothing runs if the
  // dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { tomarTeclado(); });
}

// Brings the keyboard to this dialog. It may be called at any time, since it does nothing unless
// the dialog is on screen and is the topmost modal one.
void TrocoDevidoDialog::tomarTeclado() {
  // A modal dialog opened above this one keeps the keyboard; without this test the two would pull
  // the activation from each other.
  if (!isVisible() || QApplication::activeModalWidget() != this) return;
  // The window is raised and activated before the focus is set, because key events reach a focus
  // widget only while its window is the active one.
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

// The timer lets the deactivation finish before the keyboard is claimed again. tomarTeclado
// repeats its checks at that later moment, so a dialog that was losing activation because it
// closed is left alone.
bool TrocoDevidoDialog::event(QEvent* e) {
  // the checkout that just closed hands the activation back to the main window, which this
  // dialog blocks: the keys would go nowhere. While it is the top dialog it takes them back.
  if (e->type() == QEvent::WindowDeactivate) QTimer::singleShot(0, this, [this] { tomarTeclado(); });
  // The event is only observed: the base class still gets each one, including the deactivation.
  return AppOverlayDialog::event(e);
}

// Any of the usual confirm or dismiss keys closes the dialog, as there is only one possible
// outcome: the operator has seen the amount.
void TrocoDevidoDialog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
      // A key still held down from the previous screen arrives as auto-repeat and must not close
      // the dialog before the change is read. The repeat is swallowed by the return below instead
      // of going to the base class, where QDialog would act on Enter or Escape itself.
      if (!e->isAutoRepeat()) accept();
      return;
    default:
      AppOverlayDialog::keyPressEvent(e);
  }
}

// Both accept() and reject() end here, so the callback runs however the dialog is closed. It is
// taken out first and called last: the dialog is already closed by then, and the local copy does
// not depend on the dialog's members.
void TrocoDevidoDialog::done(int r) {
  auto f = std::move(fechou_);
  // A moved-from std::function has an unspecified content. Clearing it makes sure a second done()
  // finds nothing to call.
  fechou_ = {};
  AppOverlayDialog::done(r);
  if (f) f();
}

// ---- manual PIX ----

ModalConfirmarPixManualDialog::ModalConfirmarPixManualDialog(QWidget* context, qint64 valor,
                                                             std::function<void(bool)> onResultado)
    : AppOverlayDialog(context, 0.45, false), onResultado_(std::move(onResultado)) {
  setCardMaxWidth(600);  // room for "Sim, Pagamento Confirmado" beside its key in an equal half
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("pix"), QColor(0x0D, 0x94, 0x88)));
  auto* tit = new QVBoxLayout;
  tit->addWidget(texto(QStringLiteral("Confirmar Pix Manual"), 18, true));
  auto* sub = texto(QStringLiteral("Nenhum terminal com Pix integrado conectado. O recebimento será registrado como "
                                   "Pix Manual (balcão/chave externa)."),
                    12, false, kCxCinza);
  sub->setWordWrap(true);
  tit->addWidget(sub);
  cab->addLayout(tit, 1);
  // Closing counts as the answer "not received", the same as Escape and the cancel button.
  auto* fechar = new AppButton(QStringLiteral("Fechar (ESC)"), [this] { responder(false); });
  fechar->setIconName(QStringLiteral("close"));
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  auto* painel = caixaBorda(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"));
  auto* ph = new QHBoxLayout(painel);
  ph->setContentsMargins(16, 12, 16, 12);
  auto* esq = new QVBoxLayout;
  esq->addWidget(texto(QStringLiteral("Valor do PIX"), 12, false, kCxCinza));
  auto* valorLbl = texto(dinheiro(valor), 28, true, kCxVerde);
  valorLbl->setObjectName(QStringLiteral("valorPix"));
  esq->addWidget(valorLbl);
  ph->addLayout(esq, 1);
  auto* div = new QFrame;
  div->setFixedWidth(1);
  div->setStyleSheet(QStringLiteral("background:#BBF7D0;"));
  ph->addWidget(div);
  auto* dir = new QVBoxLayout;
  dir->addWidget(texto(QStringLiteral("Pagamento Manual"), 13, true));
  auto* conf =
      texto(QStringLiteral("Confirme apenas se o pagamento já foi recebido na conta da loja."), 12, false, kCxCinza);
  conf->setWordWrap(true);
  dir->addWidget(conf);
  ph->addLayout(dir, 1);
  v->addWidget(painel);

  auto* aviso = caixaBorda(QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"));
  auto* av = new QVBoxLayout(aviso);
  av->setContentsMargins(14, 10, 14, 10);
  av->addWidget(texto(QStringLiteral("Você confirma que verificou o comprovante"), 13, true, kCxAmbar));
  av->addWidget(texto(QStringLiteral("e o valor caiu na conta da empresa?"), 13, false, kCxAmbar));
  v->addWidget(aviso);

  // Each choice is a plain frame holding two lines of text and its key name, so it has no click
  // signal; eventFilter turns mouse events on it into a selection or an answer. The object names
  // set here are the ones the selectors in pintarBotoes match, so they must change together.
  auto botao = [this](const QString& titulo, const QString& subtitulo, const QString& tecla, bool verde) {
    auto* f = new QFrame;
    f->setObjectName(verde ? QStringLiteral("pixConfirmar") : QStringLiteral("pixCancelar"));
    f->setCursor(Qt::PointingHandCursor);
    // Without this attribute Qt does not send the frame the HoverEnter events that eventFilter
    // looks for.
    f->setAttribute(Qt::WA_Hover);
    f->installEventFilter(this);
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(14, 10, 14, 10);
    auto* col = new QVBoxLayout;
    col->addWidget(texto(titulo, 14, true, verde ? QColor(Qt::white) : kCxTexto));
    col->addWidget(texto(subtitulo, 11, false, verde ? QColor(0xDC, 0xFC, 0xE7) : kCxCinza));
    h->addLayout(col, 1);
    h->addWidget(texto(tecla, 11, true, verde ? QColor(Qt::white) : kCxCinza));
    return f;
  };
  auto* linha = new QHBoxLayout;
  btnCancelar_ = botao(QStringLiteral("Cancelar / Não Recebido"), QStringLiteral("Volta para a tela de pagamento"),
                       QStringLiteral("ESC"), false);
  btnConfirmar_ = botao(QStringLiteral("Sim, Pagamento Confirmado"), QStringLiteral("Registrar pagamento na venda"),
                        QStringLiteral("ENTER"), true);
  linha->addWidget(btnCancelar_, 1);
  linha->addWidget(btnConfirmar_, 1);
  v->addLayout(linha);
  // Must come after both frames exist, because pintarBotoes dereferences the two pointers.
  pintarBotoes();
  setFocusPolicy(Qt::StrongFocus);
  // Focus goes to the dialog itself, so the keys arrive at keyPressEvent. The visibility test
  // covers a dialog that was closed before the event loop got here.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) setFocus();
  });
}

void ModalConfirmarPixManualDialog::pintarBotoes() {
  const bool conf = selecionado_ == Botao::confirmar;
  btnConfirmar_->setStyleSheet(QStringLiteral("QFrame#pixConfirmar{background:#16A34A;border-radius:10px;border:%1px "
                                              "solid %2;}")
                                   .arg(conf ? QStringLiteral("2.2") : QStringLiteral("1.4"),
                                        conf ? QStringLiteral("#14532D") : QStringLiteral("#16A34A")));
  btnCancelar_->setStyleSheet(QStringLiteral("QFrame#pixCancelar{background:white;border-radius:10px;border:%1px "
                                             "solid %2;}")
                                  .arg(conf ? QStringLiteral("1.4") : QStringLiteral("2.2"),
                                       conf ? QStringLiteral("#E2E8F0") : QStringLiteral("#2563EB")));
}

// Hovering can ask for the same choice several times in a row; returning early avoids rebuilding
// both style sheets for nothing.
void ModalConfirmarPixManualDialog::selecionar(Botao b) {
  if (selecionado_ == b) return;
  selecionado_ = b;
  pintarBotoes();
}

// Returns true when the key was used, which keeps it from the base class. Left and Right choose a
// fixed side, so repeating them changes nothing, while Up, Down and the Tab keys switch to the
// other button.
bool ModalConfirmarPixManualDialog::tratarTecla(QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  switch (e->key()) {
    case Qt::Key_Escape:
      responder(false);
      return true;
    case Qt::Key_Left:
      selecionar(Botao::cancelar);
      return true;
    case Qt::Key_Right:
      selecionar(Botao::confirmar);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      selecionar(selecionado_ == Botao::confirmar ? Botao::cancelar : Botao::confirmar);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The confirming keys answer with the highlighted choice, so Enter with cancel selected
      // reports false.
      responder(selecionado_ == Botao::confirmar);
      return true;
    default:
      return false;
  }
}

void ModalConfirmarPixManualDialog::keyPressEvent(QKeyEvent* e) {
  if (!tratarTecla(e)) AppOverlayDialog::keyPressEvent(e);
}

// Hovering moves the same selection the arrow keys use, so there is one highlight and Enter always
// follows what is shown. Events from other watched objects pass on untouched.
bool ModalConfirmarPixManualDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnConfirmar_ || watched == btnCancelar_) {
    const bool conf = watched == btnConfirmar_;
    // One pointer entry may deliver both event types; the second is harmless, since selecionar
    // ignores a choice already made.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter)
      selecionar(conf ? Botao::confirmar : Botao::cancelar);
    // The answer comes from the frame that was clicked, not from the highlight. Returning true
    // ends the event here, because the dialog has just been closed by responder.
    if (event->type() == QEvent::MouseButtonRelease) {
      responder(conf);
      return true;
    }
  }
  return AppOverlayDialog::eventFilter(watched, event);
}

// Dismissals that QDialog routes through reject() become a "no", so the caller still hears back.
// There is no loop, as responder closes with done() and not with reject().
void ModalConfirmarPixManualDialog::reject() { responder(false); }

// The first answer wins. The flag is set before done(), so a further click or key during closing
// cannot answer again, and the callback runs after the dialog has closed, which lets it open the
// next dialog without this one on top.
void ModalConfirmarPixManualDialog::responder(bool sim) {
  if (respondido_) return;
  respondido_ = true;
  auto cb = std::move(onResultado_);
  done(sim ? QDialog::Accepted : QDialog::Rejected);
  if (cb) cb(sim);
}

// ---- limit confirmation ----

ConfirmacaoLimiteFiadoDialog::ConfirmacaoLimiteFiadoDialog(QWidget* context, const DadosLiberacaoFiado& d,
                                                           std::function<void(bool)> onResultado)
    : AppOverlayDialog(context, 0.45, false), onResultado_(std::move(onResultado)) {
  setCardMaxWidth(420);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  v->addWidget(texto(QStringLiteral("LIMITE DE CRÉDITO ULTRAPASSADO"), 16, true, kCxVermelho));
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* b = new QVBoxLayout(box);
  b->setContentsMargins(12, 10, 12, 10);
  b->addWidget(texto(QStringLiteral("Cliente: %1").arg(d.clienteNome), 13, true));
  // Red covers both nothing left and a negative balance: 3000 centavos shows in green, 0 and -500
  // in red.
  b->addWidget(linhaValor(QStringLiteral("O cliente possui disponíveis:"), dinheiro(d.disponivelCentavos), true,
                          d.disponivelCentavos > 0 ? kCxVerde : kCxVermelho));
  b->addWidget(linhaValor(QStringLiteral("Valor solicitado no fiado:"), dinheiro(d.novoFiadoCentavos)));
  // The excess is taken from d as given, not worked out from the two rows above; only the plus
  // sign is added here.
  b->addWidget(
      linhaValor(QStringLiteral("Excedente:"), QStringLiteral("+") + dinheiro(d.excedenteCentavos), true, kCxVermelho));
  b->addWidget(linhaValor(QStringLiteral("Saldo após a venda:"), dinheiro(d.saldoAposVendaCentavos())));
  // The overdue notice depends on the overdue amount alone, separately from the limit, and the row
  // is left out altogether at zero.
  if (d.vencidoCentavos > 0) {
    auto* av = texto(QStringLiteral("Aviso: Cliente possui contas vencidas (%1).").arg(dinheiro(d.vencidoCentavos)), 12,
                     true, kCxAmbar);
    av->setWordWrap(true);
    b->addWidget(av);
  }
  v->addWidget(box);
  v->addWidget(texto(QStringLiteral("Deseja continuar com a venda?"), 13));
  auto* botoes = new QHBoxLayout;
  auto* voltar = AppButton::secondary(QStringLiteral("VOLTAR"), [this] { responder(false); });
  // True only says that the operator wants to go on; no authorisation is asked for or checked in
  // this dialog.
  auto* continuar = AppButton::danger(QStringLiteral("CONTINUAR COM AUTORIZAÇÃO"), [this] { responder(true); });
  continuar->setObjectName(QStringLiteral("continuarComAutorizacao"));
  botoes->addWidget(voltar, 1);
  botoes->addWidget(continuar, 2);
  v->addLayout(botoes);
}

// Same order as in the PIX dialog: latch, take the callback, close, then report. Calling back
// before done() would run the caller's next step with this modal still open.
void ConfirmacaoLimiteFiadoDialog::responder(bool sim) {
  if (respondido_) return;
  respondido_ = true;
  auto cb = std::move(onResultado_);
  done(sim ? QDialog::Accepted : QDialog::Rejected);
  if (cb) cb(sim);
}

// ---- supervisor release ----

LiberacaoSupervisorFiadoDialog::LiberacaoSupervisorFiadoDialog(
    QWidget* context, const DadosLiberacaoFiado& d, UsuarioModel solicitante,
    std::function<void(std::optional<LiberacaoFiado::Concedida>)> onResultado)
    : AppOverlayDialog(context, 0.45, false),
      dados_(d),
      solicitante_(std::move(solicitante)),
      onResultado_(std::move(onResultado)) {
  setCardMaxWidth(420);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  v->addWidget(texto(QStringLiteral("AUTORIZAÇÃO NECESSÁRIA"), 16, true));
  auto* box = caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* b = new QVBoxLayout(box);
  b->setContentsMargins(12, 10, 12, 10);
  b->addWidget(texto(QStringLiteral("Esta venda ultrapassa o limite de crédito do cliente."), 13, true, kCxVermelho));
  b->addWidget(texto(QStringLiteral("Solicite a autorização de um responsável."), 12));
  b->addWidget(texto(QStringLiteral("Cliente: %1").arg(d.clienteNome), 12));
  b->addWidget(texto(QStringLiteral("Limite Disponível: %1").arg(dinheiro(d.disponivelCentavos)), 12));
  b->addWidget(texto(QStringLiteral("Valor no Fiado: %1").arg(dinheiro(d.novoFiadoCentavos)), 12));
  b->addWidget(texto(QStringLiteral("Excedente: +%1").arg(dinheiro(d.excedenteCentavos)), 12, true, kCxVermelho));
  v->addWidget(box);
  AppTextField::Options uo;
  uo.label = QStringLiteral("Usuário");
  uo.hint = QStringLiteral("Informe o usuário do superior");
  uo.autofocus = true;
  usuario_ = new AppTextField(uo);
  v->addWidget(usuario_);
  AppTextField::Options so;
  so.label = QStringLiteral("Senha");
  so.hint = QStringLiteral("••••••");
  // Enter in the password field takes the same path as the button, so the guard at the top of
  // autorizar has to cover both.
  so.onSubmitted = [this](const QString&) { autorizar(); };
  senha_ = new AppPasswordField(so);
  v->addWidget(senha_);
  // Created empty and hidden, the label takes up no room until the first failure. Its visibility
  // is also what erro() reads to tell whether there is a message.
  erro_ = texto(QString(), 12, true, kCxVermelho);
  erro_->setWordWrap(true);
  erro_->hide();
  v->addWidget(erro_);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { responder(std::nullopt); }), 1);
  autorizar_ = AppButton::primary(QStringLiteral("Autorizar"), [this] { autorizar(); });
  botoes->addWidget(autorizar_, 1);
  v->addLayout(botoes);
}

AppTextField* LiberacaoSupervisorFiadoDialog::campoSenha() const { return senha_; }
// isVisible() is true only when the dialog itself is on screen, so this reads empty before showing
// and after closing, even if the label holds text.
QString LiberacaoSupervisorFiadoDialog::erro() const { return erro_->isVisible() ? erro_->text() : QString(); }

// While a check is running, reject() is ignored and the dialog stays open for the result to come
// back to.
void LiberacaoSupervisorFiadoDialog::reject() {
  if (!validando_) responder(std::nullopt);
}

// Starts one credential check. An accepted check closes the dialog through responder; a refused or
// failed one shows a message and leaves it open for another attempt.
void LiberacaoSupervisorFiadoDialog::autorizar() {
  // Disabling the button does not stop Enter in the password field, so the running check is also
  // guarded by this flag.
  if (validando_ || respondido_) return;
  const QString login = usuario_->text().trimmed();
  const QString senha = senha_->text().trimmed();
  // Both texts are trimmed first, so a field holding only spaces counts as missing. No check is
  // started, and the dialog stays ready for input.
  if (login.isEmpty() || senha.isEmpty()) {
    erro_->setText(QStringLiteral("Informe o usuário e a senha do responsável."));
    erro_->show();
    return;
  }
  validando_ = true;
  autorizar_->setEnabled(false);
  // The check can outlast the dialog. The weak pointer becomes null when the dialog is destroyed,
  // which the result handler tests before touching any member.
  QPointer<LiberacaoSupervisorFiadoDialog> self(this);
  // The work function holds its own copies of the credentials, the requester and the sale data, so
  // it reads no widget and no member while running away from the interface thread.
  runInBackground<LiberacaoFiado::ConferenciaSupervisor>(
      this,
      [login, senha, solicitante = solicitante_, dados = dados_]() {
        return LiberacaoFiado::conferirSupervisor(login, senha, solicitante, dados);
      },
      [self](LiberacaoFiado::ConferenciaSupervisor r, std::exception_ptr erro) {
        if (!self) return;
        // Undone before the result is looked at, so that after a failure both the button and Enter
        // work again.
        self->validando_ = false;
        self->autorizar_->setEnabled(true);
        // Two cases end up here. An exception means the check itself broke and gets a fixed
        // message; a result without a user is a refusal and brings its own text. Either way the
        // password field gets the focus for a new try.
        if (erro || !r.usuario) {
          self->erro_->setText(erro ? QString::fromUtf8(LiberacaoFiado::kMsgSemLiberacao) : r.mensagem);
          self->erro_->show();
          self->senha_->input()->setFocus();
          return;
        }
        // The caller receives the name of whoever authorised and the id of the release, not the
        // credentials.
        self->responder(LiberacaoFiado::Concedida{r.usuario->nome, r.liberacaoId});
      });
}

// An empty optional means that no release was given. The value is tested for the dialog result
// first and moved into the callback last, so the two steps must keep this order.
void LiberacaoSupervisorFiadoDialog::responder(std::optional<LiberacaoFiado::Concedida> r) {
  if (respondido_) return;
  respondido_ = true;
  auto cb = std::move(onResultado_);
  done(r ? QDialog::Accepted : QDialog::Rejected);
  if (cb) cb(std::move(r));
}

// ---- CPF on the receipt ----

CpfNotaDialog::CpfNotaDialog(QWidget* context, const QString& atual, std::function<void(std::optional<QString>)> cb)
    : AppOverlayDialog(context, 0.45, false), cb_(std::move(cb)) {
  setCardMaxWidth(420);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->addWidget(texto(QStringLiteral("CPF/CNPJ na Nota"), 16, true));
  AppTextField::Options o;
  o.label = QStringLiteral("CPF ou CNPJ do consumidor");
  // An empty text is a real answer, to remove the number, and differs from cancelling, which sends
  // nullopt and so carries no new value.
  o.hint = QStringLiteral("Deixe em branco para remover");
  o.initialValue = atual;
  o.autofocus = true;
  o.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  // Enter and the confirm button both hand over the trimmed text of the field, so the two must
  // stay alike.
  o.onSubmitted = [this](const QString& t) { responder(t.trimmed()); };
  campo_ = new AppTextField(o);
  v->addWidget(campo_);
  auto* h = new QHBoxLayout;
  h->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { responder(std::nullopt); }), 1);
  h->addWidget(AppButton::primary(QStringLiteral("Confirmar"), [this] { responder(campo_->text().trimmed()); }), 1);
  v->addLayout(h);
}

// The result depends on whether there is a value, not on its length: an empty string counts as
// Accepted, and only nullopt gives Rejected.
void CpfNotaDialog::responder(std::optional<QString> v) {
  if (feito_) return;
  feito_ = true;
  auto cb = std::move(cb_);
  done(v ? Accepted : Rejected);
  if (cb) cb(v);
}

// ---- leaving with authorised payments ----

namespace {

// The label carries a dummy target. As the label is not set to open links externally, a click just
// emits linkActivated, which runs abrir.
QLabel* linkComprovante(const QString& rotulo, std::function<void()> abrir) {
  // The text goes into markup, so it is escaped: "A & B" becomes "A &amp; B" and still reads as
  // typed.
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(rotulo.toHtmlEscaped()));
  l->setObjectName(QStringLiteral("linkComprovante"));
  // a link, said so: the program shows every other label as plain text
  l->setTextFormat(Qt::RichText);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  l->setStyleSheet(QStringLiteral("font-size:11px;"));
  // With the label as context, the connection ends when the label is destroyed. The lambda keeps
  // its own copy of abrir, since the parameter is gone by the time of a click.
  QObject::connect(l, &QLabel::linkActivated, l, [abrir](const QString&) { abrir(); });
  return l;
}

QWidget* passoEstorno(const QString& numero, const QString& t) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 1, 0, 1);
  auto* n = new QLabel(numero);
  // The fixed 20px square and the 10px radius in the style together make the number badge a
  // circle; change one and the other has to follow.
  n->setFixedSize(20, 20);
  n->setAlignment(Qt::AlignCenter);
  n->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:10px;font-size:11px;font-weight:700;")
                       .arg(kCxVermelho.name()));
  h->addWidget(n, 0, Qt::AlignTop);
  auto* l = texto(t, 12);
  l->setWordWrap(true);
  h->addWidget(l, 1);
  return w;
}

QWidget* marcadorInfo(const QString& t) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 1, 0, 1);
  h->addWidget(texto(QStringLiteral("●"), 9, false, QColor(0x25, 0x63, 0xEB)), 0, Qt::AlignTop);
  auto* l = texto(t, 12);
  l->setWordWrap(true);
  h->addWidget(l, 1);
  return w;
}

QFrame* caixaPassos(const QString& titulo, const QStringList& passos) {
  auto* box = caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* v = new QVBoxLayout(box);
  v->addWidget(texto(titulo, 13, true, kCxVermelho));
  // The numbers come from the position in the list, so a list of three is marked 1, 2, 3 and its
  // order is the order the operator reads.
  for (int i = 0; i < passos.size(); ++i) v->addWidget(passoEstorno(QString::number(i + 1), passos[i]));
  return box;
}

QFrame* caixaInformacoes(const QString& titulo, const QStringList& itens) {
  auto* box = caixaBorda(QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"));
  auto* v = new QVBoxLayout(box);
  v->addWidget(texto(titulo, 13, true, QColor(0x1D, 0x4E, 0xD8)));
  for (const QString& i : itens) v->addWidget(marcadorInfo(i));
  return box;
}

// The acquirer as a badge: the provider's logo and label over "POS".
QWidget* seloAdquirente(const std::optional<QString>& nome, bool compacto) {
  // A missing name is parsed as empty text, so deTexto also decides the type for a payment without
  // a provider.
  const PaymentProviderType p = PaymentProviderTypeTexto::deTexto(nome.value_or(QString()));
  // When the type comes out as MANUAL but a name was given, that name is shown as written, so the
  // operator still sees it. In the other cases the label belongs to the type.
  const QString rotulo = p == PaymentProviderType::MANUAL && nome && !nome->isEmpty()
                             ? *nome
                             : PagamentoHubService::rotuloProvedor(PaymentProviderTypeTexto::nome(p));
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(BrandLogo::payment(p, compacto ? 22 : 28));
  auto* v = new QVBoxLayout;
  v->setSpacing(0);
  auto* r = texto(rotulo, compacto ? 12 : 13, true);
  r->setObjectName(QStringLiteral("rotuloAdquirente"));
  v->addWidget(r);
  v->addWidget(texto(QStringLiteral("POS"), 10, false, kCxCinza));
  h->addLayout(v, 1);
  return w;
}

// Takes the first detail available, counting empty strings as absent. A transaction with last
// digits "1234" gives "Final 1234"; failing that, the brand "VISA" gives "Final VISA"; then, if
// comNsu is set, an NSU of "000123" gives "Final NSU 000123". The generic text closes the chain,
// so the line is never blank.
QString finalDoCartao(const PagamentoItem& l, const std::optional<TransacaoPagamentoResumo>& t, bool comNsu) {
  if (t && t->cardLastFour && !t->cardLastFour->isEmpty()) return QStringLiteral("Final ") + *t->cardLastFour;
  if (l.cardBrand && !l.cardBrand->isEmpty()) return QStringLiteral("Final ") + *l.cardBrand;
  if (comNsu && l.nsu && !l.nsu->isEmpty()) return QStringLiteral("Final NSU ") + *l.nsu;
  return QStringLiteral("Final Cartão");
}

// Longer than 8 characters is cut: "1234567890" becomes "12345678...", while "12345678" stays
// whole.
QString idCurto(const QString& id) { return id.size() > 8 ? id.left(8) + QStringLiteral("...") : id; }

}  // namespace

SairCheckoutDialog::SairCheckoutDialog(QWidget* context, const QList<PagamentoItem>& linhas,
                                       std::function<void(QString)> cb,
                                       QHash<QString, TransacaoPagamentoResumo> transacoes)
    : AppOverlayDialog(context, 0.45, false), cb_(std::move(cb)) {
  setObjectName(QStringLiteral("sairCheckoutDialog"));
  setCardMaxWidth(640);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("warning"), kCxVermelho));
  auto* tit = new QVBoxLayout;
  tit->addWidget(texto(QStringLiteral("Cancelar venda?"), 17, true));
  auto* sub =
      texto(QStringLiteral("Esta venda possui pagamentos já autorizados nas adquirentes.\nPara cancelar a venda "
                           "ou voltar ao PDV, o sistema irá estornar os pagamentos antes de prosseguir."),
            12, false, kCxCinza);
  sub->setWordWrap(true);
  tit->addWidget(sub);
  cab->addLayout(tit, 1);
  // The close button stands for staying in the payment, so dismissing the dialog this way asks for
  // no reversal.
  auto* x = new AppButton(QString(), [this] { responder(QStringLiteral("permanecer")); });
  x->setIconName(QStringLiteral("close"));
  x->setToolTip(QStringLiteral("Continuar no Pagamento"));
  cab->addWidget(x, 0, Qt::AlignTop);
  v->addLayout(cab);
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* b = new QVBoxLayout(box);
  b->addWidget(texto(QStringLiteral("Pagamentos para estorno"), 13, true));
  b->addWidget(texto(QStringLiteral("Os seguintes pagamentos já foram aprovados e precisam ser estornados."), 12, false,
                     kCxCinza));
  auto* grade = new QGridLayout;
  const char* cabecalhos[] = {"FORMA DE PAGAMENTO", "ADQUIRENTE", "VALOR", "STATUS"};
  for (int c = 0; c < 4; ++c) {
    auto* h = texto(QString::fromUtf8(cabecalhos[c]), 10, true, kCxCinza);
    // The last heading is aligned right to sit above the chips and links, which are right-aligned
    // in the rows.
    if (c == 3) h->setAlignment(Qt::AlignRight);
    grade->addWidget(h, 0, c);
  }
  // The stretches add up to 10, so payment and acquirer aim for about 30% of the width each, value
  // and status for 20%, as far as the contents allow.
  grade->setColumnStretch(0, 3);
  grade->setColumnStretch(1, 3);
  grade->setColumnStretch(2, 2);
  grade->setColumnStretch(3, 2);
  // Row 0 holds the headings.
  int linha = 1;
  for (const PagamentoItem& p : linhas) {
    const auto t = p.paymentTransactionId ? std::optional(transacoes.value(*p.paymentTransactionId))
                                          : std::optional<TransacaoPagamentoResumo>();
    // value() gives a default-made summary for an unknown id, which would look like a real
    // transaction with blank fields. The contains() test turns that case into nullopt, so the
    // helpers below fall back to the data of the payment line.
    const auto achada = p.paymentTransactionId && transacoes.contains(*p.paymentTransactionId) ? t : std::nullopt;
    auto* forma = new QVBoxLayout;
    forma->addWidget(texto(p.nome, 13, true));
    forma->addWidget(texto(finalDoCartao(p, achada, true), 11, false, kCxCinza));
    grade->addLayout(forma, linha, 0);
    // The provider on the transaction found wins over the one stored on the line.
    grade->addWidget(seloAdquirente(achada ? std::optional(achada->provider) : p.provider, true), linha, 1);
    grade->addWidget(texto(dinheiro(p.valorCentavos), 13, true), linha, 2);
    auto* st = new QVBoxLayout;
    // The chip is fixed text and no status is looked at here, so linhas must hold only payments
    // that were approved.
    st->addWidget(chip(QStringLiteral("Aprovado"), kCxVerde), 0, Qt::AlignRight);
    QPointer<QWidget> contexto(this);
    // The link copies the line and the transaction, because both loop variables are gone when it
    // is clicked. The weak pointer serves as the receipt dialog's context only while this dialog
    // exists.
    st->addWidget(linkComprovante(QStringLiteral("Comprovante"),
                                  [contexto, p, achada] {
                                    if (contexto) ComprovantePagamentoDialog::exibir(contexto, p, achada);
                                  }),
                  0, Qt::AlignRight);
    grade->addLayout(st, linha, 3);
    ++linha;
  }
  b->addLayout(grade);
  v->addWidget(box);
  // These steps are text for the operator; this dialog sends no reversal itself, it only returns
  // the choice made.
  v->addWidget(caixaPassos(QStringLiteral("O que vai acontecer?"),
                           {QStringLiteral("O sistema irá solicitar o estorno dos pagamentos nas adquirentes."),
                            QStringLiteral("Aguardará a confirmação do estorno."),
                            QStringLiteral("Após a confirmação, o recebimento do cartão será cancelado.")}));
  v->addWidget(caixaInformacoes(
      QStringLiteral("Importante"),
      {QStringLiteral("O estorno será realizado automaticamente pelo sistema."),
       QStringLiteral("Não é necessário cancelar a operação na maquininha."),
       QStringLiteral("Se houver algum problema no estorno, a operação não será cancelada e ficará em pendência para "
                      "resolução.")}));
  auto* h = new QHBoxLayout;
  auto* voltar =
      AppButton::secondary(QStringLiteral("Voltar à Venda"), [this] { responder(QStringLiteral("voltar_venda")); });
  voltar->setIconName(QStringLiteral("arrow_back"));
  h->addWidget(voltar);
  auto* estornar = AppButton::danger(QStringLiteral("Estornar e Cancelar Venda"),
                                     [this] { responder(QStringLiteral("cancelar_tudo")); });
  estornar->setIconName(QStringLiteral("sync"));
  h->addWidget(estornar);
  v->addLayout(h);
}

// The string is the whole answer: "permanecer", "voltar_venda" or "cancelar_tudo".
void SairCheckoutDialog::responder(const QString& r) {
  if (feito_) return;
  feito_ = true;
  auto cb = std::move(cb_);
  // The result is Rejected for all three answers, so a caller cannot tell them apart by the
  // dialog's return code.
  done(Rejected);
  if (cb) cb(r);
}

// ---- reversal of one integrated payment ----

ConfirmarEstornoDialog::ConfirmarEstornoDialog(QWidget* context, const PagamentoItem& linha,
                                               const std::optional<TransacaoPagamentoResumo>& t,
                                               std::function<void(bool)> cb)
    : AppOverlayDialog(context, 0.45, false), cb_(std::move(cb)) {
  setObjectName(QStringLiteral("confirmarEstornoDialog"));
  setCardMaxWidth(620);
  card()->setStyleSheet(kCardBranco);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("reply"), kCxVermelho));
  auto* tit = new QVBoxLayout;
  tit->addWidget(texto(QStringLiteral("Estornar pagamento integrado?"), 17, true));
  auto* sub = texto(QStringLiteral("Este pagamento já foi autorizado na maquininha e será estornado na adquirente."),
                    12, false, kCxCinza);
  sub->setWordWrap(true);
  tit->addWidget(sub);
  cab->addLayout(tit, 1);
  auto* x = new AppButton(QString(), [this] { responder(false); });
  x->setIconName(QStringLiteral("close"));
  cab->addWidget(x, 0, Qt::AlignTop);
  v->addLayout(cab);

  auto* cartao = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* ch = new QHBoxLayout(cartao);
  ch->addWidget(icone(QStringLiteral("credit_card"), 22, kCxCinza));
  auto* nome = new QVBoxLayout;
  nome->addWidget(texto(linha.nome, 13, true));
  // The NSU is left out of this line, as the details below give it a column of its own.
  nome->addWidget(texto(finalDoCartao(linha, t, false), 11, false, kCxCinza));
  ch->addLayout(nome, 2);
  ch->addWidget(seloAdquirente(t ? std::optional(t->provider) : linha.provider, false), 2);
  auto* valor = new QVBoxLayout;
  valor->addWidget(texto(QStringLiteral("Valor"), 11, false, kCxCinza));
  valor->addWidget(texto(dinheiro(linha.valorCentavos), 14, true));
  ch->addLayout(valor, 1);
  auto* st = new QVBoxLayout;
  st->addWidget(chip(QStringLiteral("Aprovado"), kCxVerde), 0, Qt::AlignRight);
  // The time is shown only when the transaction has one, turned into local time, as in "Hoje,
  // 14:05"; otherwise the word stands alone.
  st->addWidget(texto(t && t->criadoEm ? QStringLiteral("Hoje, ") + t->criadoEm->toLocalTime().toString("HH:mm")
                                       : QStringLiteral("Hoje"),
                      11, false, kCxCinza),
                0, Qt::AlignRight);
  QPointer<QWidget> contexto(this);
  st->addWidget(linkComprovante(QStringLiteral("Ver comprovante"),
                                [contexto, linha, t] {
                                  if (contexto) ComprovantePagamentoDialog::exibir(contexto, linha, t);
                                }),
                0, Qt::AlignRight);
  ch->addLayout(st, 1);
  v->addWidget(cartao);

  auto* det = caixaBorda();
  auto* dv = new QVBoxLayout(det);
  dv->addWidget(texto(QStringLiteral("Detalhes da transação"), 13, true));
  auto* cols = new QHBoxLayout;
  // Adds one labelled column. Equal stretch keeps the widths even, and the order of the calls is
  // the order from left to right.
  auto coluna = [cols](const QString& rotulo, QWidget* valor) {
    auto* c = new QVBoxLayout;
    c->addWidget(texto(rotulo, 11, false, kCxCinza));
    c->addWidget(valor);
    cols->addLayout(c, 1);
  };
  // Prefers the transaction's value, then the line's, and treats an empty string like a missing
  // one. With a empty and b "000123" the result is "000123"; with neither it is "-".
  const auto escolher = [](const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a && !a->isEmpty()) return *a;
    if (b && !b->isEmpty()) return *b;
    return QStringLiteral("-");
  };
  const QString nsu = escolher(t ? t->nsu : std::nullopt, linha.nsu);
  auto* nsuW = new QWidget;
  auto* nh = new QHBoxLayout(nsuW);
  nh->setContentsMargins(0, 0, 0, 0);
  auto* nsuL = texto(nsu, 13, true);
  nsuL->setObjectName(QStringLiteral("nsuEstorno"));
  nh->addWidget(nsuL);
  // The dash from escolher doubles as the sign that there is no NSU, so the copy button appears
  // only beside a real value.
  if (nsu != QStringLiteral("-")) {
    auto* copiar = AppButton::ghost(QStringLiteral("content_copy"), QString(), [this, nsu] {
      if (auto* cb = QGuiApplication::clipboard()) cb->setText(nsu);
      AppToast::info(this, QStringLiteral("NSU copiado!"));
    });
    copiar->setTooltipText(QStringLiteral("Copiar NSU"));
    nh->addWidget(copiar);
  }
  nh->addStretch(1);
  coluna(QStringLiteral("NSU"), nsuW);
  coluna(QStringLiteral("Autorização"),
         texto(escolher(t ? t->authorizationCode : std::nullopt, linha.authorizationCode), 13, true));
  // A transaction's id is shown shortened. Without a transaction, the line's own id is used only
  // when it has more than 8 characters, otherwise the column shows the dash.
  const QString idTx = t ? idCurto(t->id)
                       : linha.paymentTransactionId && linha.paymentTransactionId->size() > 8
                           ? idCurto(*linha.paymentTransactionId)
                           : QStringLiteral("-");
  auto* idL = texto(idTx, 13, true);
  idL->setObjectName(QStringLiteral("idEstorno"));
  coluna(QStringLiteral("ID da transação"), idL);
  coluna(QStringLiteral("Data e hora"),
         texto((t && t->criadoEm ? t->criadoEm->toLocalTime() : QDateTime::currentDateTime())
                   .toString(QStringLiteral("dd/MM/yyyy HH:mm")),
               13, true));
  // Only now do the columns join the box: attaching the finished layout gives the labels made
  // above their parent widget.
  dv->addLayout(cols);
  v->addWidget(det);

  const QString provedor =
      t ? PagamentoHubService::rotuloProvedor(t->provider) : linha.provider.value_or(QStringLiteral("Mercado Pago"));
  v->addWidget(caixaPassos(
      QStringLiteral("O que vai acontecer?"),
      {QStringLiteral("O sistema irá solicitar o estorno deste pagamento na adquirente ") + provedor + '.',
       QStringLiteral("Aguardará a confirmação do estorno."),
       QStringLiteral("Após a confirmação, o pagamento será marcado como estornado e a venda poderá ser cancelada.")}));
  v->addWidget(caixaInformacoes(
      QStringLiteral("Informações importantes"),
      {QStringLiteral("O estorno será realizado automaticamente pelo sistema."),
       QStringLiteral("Não é necessário realizar nenhuma operação na maquininha."),
       QStringLiteral("Se houver algum problema no estorno, o pagamento ficará em pendência para resolução manual."),
       QStringLiteral("O comprovante do estorno ficará registrado no sistema.")}));
  auto* h = new QHBoxLayout;
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [this] { responder(false); });
  voltar->setIconName(QStringLiteral("arrow_back"));
  h->addWidget(voltar);
  // True is consent only; the request to the acquirer is left to the callback's owner.
  auto* estornar = AppButton::danger(QStringLiteral("Estornar na Adquirente"), [this] { responder(true); });
  estornar->setIconName(QStringLiteral("sync"));
  h->addWidget(estornar);
  v->addLayout(h);
}

// Here the dialog result and the callback agree, true with Accepted and false with Rejected. The
// flag again lets only the first answer through, and the callback comes after closing.
void ConfirmarEstornoDialog::responder(bool sim) {
  if (feito_) return;
  feito_ = true;
  auto cb = std::move(cb_);
  done(sim ? Accepted : Rejected);
  if (cb) cb(sim);
}
